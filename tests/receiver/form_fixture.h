#pragma once

// The main window with the windows it opens, on fake platform services (real
// files in a temporary exe folder, recorded launches, a scripted process list).

#include "about/unit8.h"
#include "app/unit1.h"
#include "fake_platform.h"
#include "parental/unit3.h"
#include "parental/unit4.h"
#include "settings/unit6.h"
#include "ui/dialogs.h"
#include "update/unit2.h"
#include "update/unit7.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace velmora::testing {

using ui::DialogKind;
using ui::ShownDialog;

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        exe = m_dir.path().toStdString() + "/";
        temp = exe + "tmp/";
        QDir().mkpath(QString::fromStdString(temp));
        fake.folders.exe = exe;
        fake.folders.exeFile = exe + "Velmora Player Ultra Light By TORMIVEN";
        fake.folders.temp = temp;
        fake.launcher.processes = &fake.processes;
        ui::Dialogs::clearShown();
        ui::Dialogs::setModalHook({});
        form = std::make_unique<TForm1>(fake.platform);
        form2 = new TForm2(fake.platform, form.get());
        form3 = new TForm3(fake.platform, *form->sLabelFX1, form.get());
        form4 = new TForm4(fake.platform, *form->PasswordEdit, *form3, form.get());
        form6 = new TForm6(fake.platform, form.get());
        form7 = new TForm7(fake.platform, form.get());
        form8 = new TForm8(*form->currentupd, form.get());
        form2->attach(form->Edit1, form6->Edit1);
        form3->setAuthorizationWindow(form4);
        form->attachWindows({form2, form3, form4, form6, form7, form8});
        ui::Dialogs::clearShown();
    }

    void TearDown() override {
        ui::Dialogs::setModalHook({});
        form.reset();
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

    QTemporaryDir m_dir;
    std::string exe;
    std::string temp;
    FakePlatform fake;
    std::unique_ptr<TForm1> form;
    TForm2* form2 = nullptr;
    TForm3* form3 = nullptr;
    TForm4* form4 = nullptr;
    TForm6* form6 = nullptr;
    TForm7* form7 = nullptr;
    TForm8* form8 = nullptr;
};

} // namespace velmora::testing
