#pragma once

// The program's windows on fake platform services, wired as the program entry
// wires them, in a scratch exe folder of their own.

#include "about/unit8.h"
#include "app/unit1.h"
#include "fake_platform.h"
#include "parental/unit3.h"
#include "parental/unit4.h"
#include "platform/ini.h"
#include "scratch_folder.h"
#include "settings/unit6.h"
#include "ui/dialogs.h"
#include "update/unit2.h"
#include "update/unit7.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace velmora::testing {

class ProgramTest : public ::testing::Test {
public:
    ScratchFolder scratch;
    FakePlatform fake;
    std::string exe;

    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TForm2> form2;
    std::unique_ptr<TForm3> form3;
    std::unique_ptr<TForm4> form4;
    std::unique_ptr<TForm6> form6;
    std::unique_ptr<TForm7> form7;
    std::unique_ptr<TForm8> form8;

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

    void destroyWindows() {
        form8.reset();
        form7.reset();
        form6.reset();
        form4.reset();
        form3.reset();
        form2.reset();
        form1.reset();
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
    void createWindows() {
        destroyWindows();
        form1 = std::make_unique<TForm1>(fake.platform);
        form2 = std::make_unique<TForm2>(fake.platform);
        form3 = std::make_unique<TForm3>(fake.platform, *form1->sLabelFX1);
        form4 = std::make_unique<TForm4>(fake.platform, *form1->PasswordEdit, *form3);
        form6 = std::make_unique<TForm6>(fake.platform);
        form7 = std::make_unique<TForm7>(fake.platform);
        form8 = std::make_unique<TForm8>(*form1->currentupd);
        form2->attach(form1->Edit1, form6->Edit1);
        form3->setAuthorizationWindow(form4.get());
        form7->setCloseMainWindow([this] { form1->close(); });
        form1->attachWindows({form2.get(), form3.get(), form4.get(), form6.get(), form7.get(), form8.get()});
    }

    // The show and activation handlers, entered as the window's events enter them.
    void show() {
        ui::guarded([this] { form1->FormShow(); });
    }
    void activate() {
        ui::guarded([this] { form1->FormActivate(); });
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
