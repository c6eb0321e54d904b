#pragma once

// The main window with the windows it opens, on fake platform services (real
// files in a temporary exe folder, recorded launches, a scripted process list).

#include "about/about_window.h"
#include "app/main_window.h"
#include "fake_platform.h"
#include "parental/authorization_window.h"
#include "parental/parental_lock_window.h"
#include "settings/settings_window.h"
#include "temp_folder.h"
#include "ui/dialogs.h"
#include "update/module_installer_window.h"
#include "update/program_update_window.h"

#include <QDir>

#include <gtest/gtest.h>

#include <memory>

namespace velmora::testing {

using ui::DialogKind;
using ui::ShownDialog;

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        exe = m_dir.path();
        temp = exe + "tmp/";
        QDir().mkpath(QString::fromStdString(temp));
        fake.folders.exe = exe;
        fake.folders.exeFile = exe + "Velmora Player Ultra Light By TORMIVEN";
        fake.folders.temp = temp;
        fake.launcher.processes = &fake.processes;
        ui::Dialogs::clearShown();
        ui::Dialogs::setModalHook({});
        mainWindow = std::make_unique<MainWindow>(fake.platform);
        moduleInstallerWindow = new ModuleInstallerWindow(fake.platform, mainWindow.get());
        parentalLockWindow =
            new ParentalLockWindow(fake.platform, *mainWindow->channelLabel, mainWindow.get());
        authorizationWindow = new AuthorizationWindow(fake.platform, *mainWindow->receiverPasswordEdit,
                                                      *parentalLockWindow, mainWindow.get());
        settingsWindow = new SettingsWindow(fake.platform, mainWindow.get());
        programUpdateWindow = new ProgramUpdateWindow(fake.platform, mainWindow.get());
        aboutWindow = new AboutWindow([this] { return mainWindow->programVersion(); }, mainWindow.get());
        moduleInstallerWindow->attach([this] { return settingsWindow->recorderInstalled() == false; });
        parentalLockWindow->setAuthorizationWindow(authorizationWindow);
        mainWindow->attachWindows({moduleInstallerWindow, parentalLockWindow, authorizationWindow,
                                   settingsWindow, programUpdateWindow, aboutWindow});
        ui::Dialogs::clearShown();
    }

    void TearDown() override {
        ui::Dialogs::setModalHook({});
        mainWindow.reset();
    }

    std::string read(const std::string& path) const { return systemPlatform().files.readFile(path); }
    void write(const std::string& path, const std::string& bytes) {
        systemPlatform().files.writeFile(path, bytes);
    }
    bool exists(const std::string& path) const { return systemPlatform().files.fileExists(path); }

    // A running process as the process list shows it.
    void running(std::uint32_t pid, const std::string& image) {
        fake.processes.running.push_back({pid, image});
    }

    std::vector<ShownDialog> dialogs(DialogKind kind) const {
        std::vector<ShownDialog> out;
        for (const auto& d : ui::Dialogs::shown())
            if (d.kind == kind)
                out.push_back(d);
        return out;
    }

    TempFolder m_dir;
    std::string exe;
    std::string temp;
    FakePlatform fake;
    std::unique_ptr<MainWindow> mainWindow;
    ModuleInstallerWindow* moduleInstallerWindow = nullptr;
    ParentalLockWindow* parentalLockWindow = nullptr;
    AuthorizationWindow* authorizationWindow = nullptr;
    SettingsWindow* settingsWindow = nullptr;
    ProgramUpdateWindow* programUpdateWindow = nullptr;
    AboutWindow* aboutWindow = nullptr;
};

} // namespace velmora::testing
