#pragma once

// The program's windows, wired as the program wires them, on fake platform services (real
// files in a temporary exe folder, recorded launches, a scripted process list).

#include "app/program_windows.h"
#include "fake_platform.h"
#include "find_child.h"
#include "temp_folder.h"
#include "ui/dialogs.h"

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
        windows = std::make_unique<ProgramWindows>(fake.platform);
        mainWindow = &windows->mainWindow;
        moduleInstallerWindow = &windows->moduleInstallerWindow;
        parentalLockWindow = &windows->parentalLockWindow;
        authorizationWindow = &windows->authorizationWindow;
        settingsWindow = &windows->settingsWindow;
        programUpdateWindow = &windows->programUpdateWindow;
        aboutWindow = &windows->aboutWindow;
        ui::Dialogs::clearShown();
    }

    void TearDown() override {
        ui::Dialogs::setModalHook({});
        destroyWindows();
    }

    void destroyWindows() {
        windows.reset();
        mainWindow = nullptr;
        moduleInstallerWindow = nullptr;
        parentalLockWindow = nullptr;
        authorizationWindow = nullptr;
        settingsWindow = nullptr;
        programUpdateWindow = nullptr;
        aboutWindow = nullptr;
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
    // The program's windows; the pointers name them while they exist.
    std::unique_ptr<ProgramWindows> windows;
    MainWindow* mainWindow = nullptr;
    ModuleInstallerWindow* moduleInstallerWindow = nullptr;
    ParentalLockWindow* parentalLockWindow = nullptr;
    AuthorizationWindow* authorizationWindow = nullptr;
    SettingsWindow* settingsWindow = nullptr;
    ProgramUpdateWindow* programUpdateWindow = nullptr;
    AboutWindow* aboutWindow = nullptr;
};

} // namespace velmora::testing
