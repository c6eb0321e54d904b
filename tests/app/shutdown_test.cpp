#include "program_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace velmora::testing {
namespace {

using ui::DialogKind;

class Shutdown : public ProgramTest {
protected:
    Shutdown() {
        writeSettings({{"IP", "10.0.0.1"},
                       {"Pass", "old"},
                       {"VidMode", "Desktop"},
                       {"Rec Mode", "1"},
                       {"Connect Mode", "0"},
                       {"Update Key", "kept"}});
        createWindows();
        show();
        ui::Dialogs::clearShown();
    }

    // Runs `action` inside the program's event loop; true when the loop was
    // ended by the program (and not by the safety timer).
    bool endsEventLoop(const std::function<void()>& action) {
        QTimer::singleShot(0, form1, action);
        QTimer safety;
        safety.setSingleShot(true);
        QObject::connect(&safety, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        safety.start(20000);
        return QApplication::exec() == 0;
    }
};

TEST_F(Shutdown, CloseSavesTheConnectionAndKeepsVideoModeUnlessExactlyNormalOrDesktop) {
    struct Case {
        const char* selector;
        const char* saved;
    };
    for (const Case& c : {Case{"Normal", "Normal"}, Case{"Desktop", "Desktop"}, Case{"normal", "Desktop"},
                          Case{"Desktop ", "Desktop"}, Case{"", "Desktop"}, Case{"Norm", "Desktop"}}) {
        SCOPED_TRACE(std::string("selector '") + c.selector + "'");
        writeSettings({{"VidMode", "Desktop"}});
        createWindows();
        show();
        form1->FtpServerEdit->setText(QStringLiteral("dreambox.local:8080"));
        form1->PasswordEdit->setText(QString::fromUtf8("p\xc3\xa4ss word"));
        form1->sComboBox1->setEditText(QString::fromLatin1(c.selector));

        EXPECT_TRUE(endsEventLoop([this] { form1->close(); }));

        EXPECT_EQ(setting("IP"), "dreambox.local:8080");
        EXPECT_EQ(setting("Pass"), "p\xc3\xa4ss word");
        EXPECT_EQ(setting("VidMode"), c.saved);
        // The other keys are left as they were.
        EXPECT_EQ(setting("Rec Mode"), "1");
        EXPECT_EQ(setting("Update Key"), "kept");
        EXPECT_TRUE(ui::Dialogs::shown().empty()) << dialogs();
    }
}

TEST_F(Shutdown, CloseEndsEveryPlayerAndRecorderByNameButNothingElse) {
    fake.processes.running = {
        {10, "bash"}, {11, "vlc"},  {12, "wget"},        {13, "Tivra"},
        {14, "VLC"},  {15, "WGET"}, {16, "vlc-wrapper"}, {17, "Velmora Player Ultra Light By TORMIVEN"},
        {18, "tivra"}};
    EXPECT_TRUE(endsEventLoop([this] { form1->close(); }));
    // Tivra first, then the players, then the recorders; our own process is
    // not named by its full path in the list, so it is left to end by itself.
    EXPECT_EQ(fake.processes.terminated, (std::vector<std::uint32_t>{13, 18, 11, 14, 12, 15}));
    ASSERT_EQ(fake.processes.running.size(), 3u);
    EXPECT_EQ(fake.processes.running[0].image, "bash");
    EXPECT_EQ(fake.processes.running[1].image, "vlc-wrapper");
    EXPECT_EQ(fake.processes.running[2].image, "Velmora Player Ultra Light By TORMIVEN");
}

TEST_F(Shutdown, RefusedSettingsWriteIsReportedAndTheProgramStillEnds) {
    std::filesystem::remove(iniPath());
    std::filesystem::create_directories(iniPath()); // a folder where the file belongs
    fake.processes.running = {{21, "vlc"}};

    EXPECT_TRUE(endsEventLoop([this] { form1->close(); }));

    EXPECT_EQ(count(DialogKind::Error, QString::fromStdString("Unable to write to " + iniPath() + ".")), 1)
        << dialogs();
    EXPECT_EQ(fake.processes.terminated, (std::vector<std::uint32_t>{21}));
}

TEST_F(Shutdown, ChangingTheVideoModeSavesItEndsAndStartsANewInstanceThatWritesItsProfile) {
    fake.folders.exeFile = exe + "My Programs/Velmora Player Ultra Light By TORMIVEN";
    writeSettings({{"VidMode", "Normal"}});
    createWindows();
    show();
    const std::string profile = fake.folders.appData + "vlc/vlcrc";
    const std::string normalProfile = read(profile);
    ASSERT_FALSE(normalProfile.empty());
    fake.processes.running = {{31, "vlc"}, {32, "wget"}};

    // The user picks "Desktop" in the selector.
    EXPECT_TRUE(endsEventLoop([this] {
        form1->sComboBox1->setCurrentIndex(form1->sComboBox1->findText(QStringLiteral("Desktop")));
        Q_EMIT form1->sComboBox1->activated(form1->sComboBox1->currentIndex());
    }));

    EXPECT_EQ(setting("VidMode"), "Desktop");
    EXPECT_EQ(fake.processes.terminated, (std::vector<std::uint32_t>{31, 32}));
    // The same executable, by its full path (blanks and all), without arguments.
    EXPECT_EQ(fake.launcher.instances, std::vector<std::string>{fake.folders.exeFile});

    // The new instance starts with the mode just saved.
    createWindows();
    show();
    EXPECT_EQ(form1->sComboBox1->currentText(), QStringLiteral("Desktop"));
    EXPECT_NE(read(profile), normalProfile);
    EXPECT_TRUE(ui::Dialogs::shown().empty()) << dialogs();
}

TEST_F(Shutdown, TypingIntoTheSelectorRestartsAtOnceWithoutSavingTheText) {
    writeSettings({{"VidMode", "Normal"}});
    createWindows();
    show();
    EXPECT_TRUE(endsEventLoop([this] {
        form1->sComboBox1->lineEdit()->setFocus();
        QTest::keyClick(form1->sComboBox1->lineEdit(), Qt::Key_X);
    }));
    EXPECT_EQ(setting("VidMode"), "Normal");
    EXPECT_EQ(fake.launcher.instances.size(), 1u);
}

} // namespace
} // namespace velmora::testing
