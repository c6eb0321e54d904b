#pragma once

// The program's windows on fake platform services, wired as the program entry
// wires them, in a scratch exe folder of their own.

#include "fake_platform.h"
#include "platform/ini.h"
#include "temp_folder.h"
#include "ui/dialogs.h"
#include "windows_under_test.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace velmora::testing {

class ProgramTest : public ::testing::Test, public WindowsUnderTest {
public:
    TempFolder scratch;
    FakePlatform fake;
    std::string exe;

    ProgramTest() {
        exe = scratch.path();
        fake.folders.exe = exe;
        fake.folders.exeFile = exe + "Velmora Player Ultra Light By TORMIVEN";
        fake.folders.temp = exe + "tmp/";
        fake.folders.appData = exe + "config/";
        std::filesystem::create_directories(exe + "tmp");
        std::filesystem::create_directories(exe + "config/vlc");
        fake.playerLibrary.value = "3.0.24";
        ui::Dialogs::clearShown();
        ui::Dialogs::setModalHook({});
    }

    ~ProgramTest() override {
        ui::Dialogs::setModalHook({});
        destroyWindows();
    }

    std::string iniPath() const { return exe + "config.ini"; }

    // A config.ini with these keys of the section "Settings".
    void writeSettings(const std::map<std::string, std::string>& keys) {
        for (const auto& [key, value] : keys)
            writeProfileString(iniPath(), "Settings", key, value);
    }
    std::string setting(const std::string& key) const {
        return readProfileString(iniPath(), "Settings", key);
    }

    // The windows in the program's order; the main window's creation handler runs first.
    void createWindows() { openWindows(fake.platform); }

    // The show and activation handlers, entered as the window's events enter them.
    void show() {
        ui::guarded([this] { mainWindow->startUp(); });
    }
    void activate() {
        ui::guarded([this] { mainWindow->finishStartUp(); });
    }

    static int count(ui::DialogKind kind, const QString& text) {
        int n = 0;
        for (const auto& d : ui::Dialogs::shown())
            n += d.kind == kind && d.text == text;
        return n;
    }
    static int countKind(ui::DialogKind kind) {
        int n = 0;
        for (const auto& d : ui::Dialogs::shown())
            n += d.kind == kind;
        return n;
    }
    static std::string dialogs() {
        std::string all;
        for (const auto& d : ui::Dialogs::shown())
            all += std::to_string(static_cast<int>(d.kind)) + ":" + d.text.toStdString() + "\n";
        return all;
    }

    static bool exists(const std::string& path) { return std::filesystem::exists(path); }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

} // namespace velmora::testing
