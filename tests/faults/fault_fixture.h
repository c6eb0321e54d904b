#pragma once

// The program's windows, wired as the program entry wires them, in a scratch
// exe folder, against the receiver simulator running in this process. Files
// are real; launches and the process list are recorded (a launched program
// joins the list, the reaper takes it out), so "how many players run" is
// exact whatever else runs on the machine.

#include "fake_platform.h"
#include "find_child.h"
#include "gui_wait.h"
#include "platform/ini.h"
#include "receiver/channel_view.h"
#include "simulator.h"
#include "temp_folder.h"
#include "ui/dialogs.h"
#include "ui/effect_label.h"
#include "windows_under_test.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velmora::testing {

class FaultTest : public ::testing::Test, public WindowsUnderTest {
protected:
    static constexpr const char* kProgramBytes = "#!/bin/sh\n# the running program\n";
    static constexpr const char* kLockList = "  News Channel\r\n";
    static constexpr const char* kRecording = "\x47 a recording that must survive";

    TempFolder scratch;
    FakePlatform fake;
    std::string exe;
    std::unique_ptr<sim::Simulator> sim;

    int documents = 0; // completed documents of the channel view, counted after the handler ran

    FaultTest() {
        exe = scratch.path();
        fake.folders.exe = exe;
        fake.folders.exeFile = exe + "Velmora Player Ultra Light By TORMIVEN";
        fake.folders.temp = exe + "tmp/";
        fake.folders.appData = exe + "config/";
        fake.launcher.processes = &fake.processes;
        fake.playerLibrary.value = "3.0.24";
        std::filesystem::create_directories(exe + "tmp");
        std::filesystem::create_directories(exe + "config/vlc");
        std::filesystem::create_directories(exe + "Record");
        write(fake.folders.exeFile, kProgramBytes);
        write(exe + "lst.lck", kLockList);
        write(exe + "Record/21.05.09_2010-04-21.ts", kRecording);
        ui::Dialogs::clearShown();
        ui::Dialogs::setModalHook({});
    }

    ~FaultTest() override {
        ui::Dialogs::setModalHook({});
        destroyWindows();
        if (sim)
            sim->stop();
    }

    void startSim(sim::Options options = {}) {
        sim = std::make_unique<sim::Simulator>(std::move(options));
        sim->start();
    }
    std::string receiverAddress() const { return "127.0.0.1:" + std::to_string(sim->receiverPort()); }

    // config.ini for a receiver at `address` and the simulator's update server.
    void writeSettings(const std::string& address, const std::string& password) {
        const std::string ini = exe + "config.ini";
        writeProfileString(ini, "Settings", "IP", address);
        writeProfileString(ini, "Settings", "Pass", password);
        writeProfileString(ini, "Settings", "VidMode", "Normal");
        writeProfileString(ini, "Settings", "Rec Mode", "1");
        writeProfileString(ini, "Settings", "Connect Mode", "0");
        if (sim) {
            writeProfileString(ini, "Settings", "Update Server",
                               "http://127.0.0.1:" + std::to_string(sim->updatePort()));
            writeProfileString(ini, "Settings", "Update Key", sim->updateKey());
        }
    }

    void createWindows() {
        openWindows(fake.platform);
        QObject::connect(child<ChannelView>(*mainWindow, "channelView"), &ChannelView::documentComplete,
                         [this] { ++documents; });
    }

    // Shows the main window: the show handler runs the start-up (settings,
    // update check, player library gate).
    void start() {
        createWindows();
        mainWindow->resize(720, 520);
        mainWindow->show();
    }

    // Connect, clicked as the user clicks it.
    void connect() { child<QPushButton>(*mainWindow, "connectButton")->click(); }

    std::string label() const { return child<ui::EffectLabel>(*mainWindow, "channelLabel")->bytes(); }
    int playerStarts() const {
        int n = 0;
        for (const auto& l : fake.launcher.launches)
            n += l.program == "vlc";
        return n;
    }
    int playersRunning() const { return fake.processes.count("vlc"); }

    static std::vector<QString> shown(ui::DialogKind kind) {
        std::vector<QString> out;
        for (const auto& d : ui::Dialogs::shown())
            if (d.kind == kind)
                out.push_back(d.text);
        return out;
    }
    static std::string allShown() {
        std::string all;
        for (const auto& d : ui::Dialogs::shown())
            all += std::to_string(static_cast<int>(d.kind)) + ": " + d.text.left(200).toStdString() + "\n";
        return all;
    }

    static void write(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static bool exists(const std::string& path) { return std::filesystem::exists(path); }

    // The files a fault must never cost the user.
    std::map<std::string, std::string> keptFiles() const {
        std::map<std::string, std::string> files;
        for (const std::string name : {"config.ini", "lst.lck", "Record/21.05.09_2010-04-21.ts",
                                       "Velmora Player Ultra Light By TORMIVEN"})
            files[name] = exists(exe + name) ? read(exe + name) : std::string("<missing>");
        return files;
    }
    void expectFilesKept(const std::map<std::string, std::string>& before) const {
        const auto after = keptFiles();
        for (const auto& [name, bytes] : before)
            EXPECT_EQ(after.at(name), bytes) << name;
    }

    // Closing the main window saves the settings: they must come back as they were.
    void closeAndExpectSettingsKept(const std::string& address, const std::string& password) {
        mainWindow->close();
        const std::string ini = exe + "config.ini";
        EXPECT_EQ(readProfileString(ini, "Settings", "IP"), address);
        EXPECT_EQ(readProfileString(ini, "Settings", "Pass"), password);
        EXPECT_EQ(read(exe + "lst.lck"), kLockList);
        EXPECT_EQ(read(exe + "Record/21.05.09_2010-04-21.ts"), kRecording);
        EXPECT_EQ(read(fake.folders.exeFile), kProgramBytes);
    }
};

} // namespace velmora::testing
