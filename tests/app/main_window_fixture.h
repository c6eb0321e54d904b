#pragma once

// The program's windows, wired as the program wires them, on fake platform services (real
// files in a temporary exe folder, recorded launches, a scripted process list).

#include "fake_platform.h"
#include "find_child.h"
#include "temp_folder.h"
#include "ui/dialogs.h"
#include "ui/status_bar.h"
#include "windows_under_test.h"

#include <QDir>

#include <gtest/gtest.h>

#include <memory>

namespace velmora::testing {

using ui::DialogKind;
using ui::ShownDialog;

class MainWindowTest : public ::testing::Test, public WindowsUnderTest {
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
        openWindows(fake.platform);
        ui::Dialogs::clearShown();
    }

    void TearDown() override {
        ui::Dialogs::setModalHook({});
        destroyWindows();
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

    // The text of one panel of the main window's status bar.
    QString statusPanel(int i) const {
        return child<ui::PanelStatusBar>(*mainWindow, "statusBar")->panelText(i);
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
};

} // namespace velmora::testing
