#include "find_child.h"
#include "loopback_server.h"
#include "program_fixture.h"
#include "velmora_warnings.h"
#include "wait.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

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
        QTimer::singleShot(0, mainWindow, action);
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
        child<QLineEdit>(*mainWindow, "receiverAddressEdit")->setText(QStringLiteral("dreambox.local:8080"));
        child<QLineEdit>(*mainWindow, "receiverPasswordEdit")->setText(QString::fromUtf8("p\xc3\xa4ss word"));
        child<QComboBox>(*mainWindow, "videoModeCombo")->setEditText(QString::fromLatin1(c.selector));

        EXPECT_TRUE(endsEventLoop([this] { mainWindow->close(); }));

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
    EXPECT_TRUE(endsEventLoop([this] { mainWindow->close(); }));
    // Tivra first, then the players, then the recorders; our own process is
    // not named by its full path in the list, so it is left to end by itself.
    EXPECT_EQ(fake.processes.terminated, (std::vector<std::uint32_t>{13, 18, 11, 14, 12, 15}));
    ASSERT_EQ(fake.processes.running.size(), 3u);
    EXPECT_EQ(fake.processes.running[0].image, "bash");
    EXPECT_EQ(fake.processes.running[1].image, "vlc-wrapper");
    EXPECT_EQ(fake.processes.running[2].image, "Velmora Player Ultra Light By TORMIVEN");
}

// A peer that answers one request on a connection it keeps open, and tells
// when the client has closed that connection.
class KeptConnection {
public:
    std::string url() const { return m_server.url("/"); }
    // Waits up to `timeout` for the client to close the connection.
    bool closedWithin(std::chrono::milliseconds timeout) const {
        return pollUntil([this] { return m_closed.load(); }, timeout);
    }

private:
    std::atomic<bool> m_closed{false};
    LoopbackServer m_server{[this](Peer& peer, int) {
        peer.readRequest();
        peer.send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: keep-alive\r\n\r\nok");
        m_closed = peer.waitForClose();
    }};
};

// The processes are ended while the connection is still open; the connection
// is closed before the settings file is opened. The settings file here is a
// pipe: opening it waits until the peer has seen the close, or long enough to
// tell that it did not come.
TEST_F(Shutdown, CloseEndsTheProcessesThenDisconnectsThenWritesTheSettings) {
    KeptConnection peer;
    EXPECT_EQ(mainWindow->httpClient().get(peer.url()), "ok");
    ASSERT_TRUE(mainWindow->httpClient().connected());
    fake.processes.running = {{41, "Tivra"}, {42, "vlc"}, {43, "wget"}};
    std::vector<bool> connectedAtEnds;
    fake.events.onEntry = [&](const std::string&) {
        connectedAtEnds.push_back(mainWindow->httpClient().connected());
    };

    std::filesystem::remove(iniPath());
    ASSERT_EQ(::mkfifo(iniPath().c_str(), 0600), 0);
    bool closedBeforeSettings = false;
    std::thread settingsReader([&] {
        closedBeforeSettings = peer.closedWithin(std::chrono::seconds(3));
        // Lets the close go on: the opening ends, and the pipe is refused as a settings file.
        int fd = -1;
        pollUntil([&] { return (fd = ::open(iniPath().c_str(), O_WRONLY | O_NONBLOCK)) >= 0; },
                  std::chrono::seconds(20));
        ::close(fd);
    });

    const bool ended = endsEventLoop([this] { mainWindow->close(); });
    settingsReader.join();
    EXPECT_TRUE(ended);

    EXPECT_EQ(fake.events.entries, (std::vector<std::string>{"end Tivra", "end vlc", "end wget"}));
    EXPECT_EQ(connectedAtEnds, (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(mainWindow->httpClient().connected());
    EXPECT_TRUE(closedBeforeSettings);
    EXPECT_EQ(count(DialogKind::Error, QString::fromStdString("Unable to write to " + iniPath() + ".")), 1)
        << dialogs();
}

TEST_F(Shutdown, RefusedSettingsWriteIsReportedAndTheProgramStillEnds) {
    std::filesystem::remove(iniPath());
    std::filesystem::create_directories(iniPath()); // a folder where the file belongs
    fake.processes.running = {{21, "vlc"}};
    VelmoraWarnings warnings;

    EXPECT_TRUE(endsEventLoop([this] { mainWindow->close(); }));

    EXPECT_EQ(count(DialogKind::Error, QString::fromStdString("Unable to write to " + iniPath() + ".")), 1)
        << dialogs();
    EXPECT_EQ(fake.processes.terminated, (std::vector<std::uint32_t>{21}));
    EXPECT_EQ(warnings.messages,
              std::vector<QString>{QString::fromStdString(
                  "The setting \"IP\" could not be saved: Unable to write to " + iniPath())});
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
        child<QComboBox>(*mainWindow, "videoModeCombo")
            ->setCurrentIndex(
                child<QComboBox>(*mainWindow, "videoModeCombo")->findText(QStringLiteral("Desktop")));
        Q_EMIT child<QComboBox>(*mainWindow, "videoModeCombo")
            ->activated(child<QComboBox>(*mainWindow, "videoModeCombo")->currentIndex());
    }));

    EXPECT_EQ(setting("VidMode"), "Desktop");
    EXPECT_EQ(fake.processes.terminated, (std::vector<std::uint32_t>{31, 32}));
    // The same executable, by its full path (blanks and all), without arguments.
    EXPECT_EQ(fake.launcher.instances, std::vector<std::string>{fake.folders.exeFile});

    // The new instance starts with the mode just saved.
    createWindows();
    show();
    EXPECT_EQ(child<QComboBox>(*mainWindow, "videoModeCombo")->currentText(), QStringLiteral("Desktop"));
    EXPECT_NE(read(profile), normalProfile);
    EXPECT_TRUE(ui::Dialogs::shown().empty()) << dialogs();
}

// The new instance starts once this window is closed: its players ended and
// the new mode saved for the new instance to read.
TEST_F(Shutdown, RestartClosesTheWindowBeforeTheNewInstanceStarts) {
    writeSettings({{"VidMode", "Normal"}});
    createWindows();
    mainWindow->show();
    fake.processes.running = {{51, "vlc"}};
    bool visibleAtStart = true;
    std::string modeAtStart;
    fake.events.onEntry = [&](const std::string& entry) {
        if (entry == "start instance") {
            visibleAtStart = mainWindow->isVisible();
            modeAtStart = setting("VidMode");
        }
    };
    EXPECT_TRUE(endsEventLoop([this] {
        child<QComboBox>(*mainWindow, "videoModeCombo")
            ->setCurrentIndex(
                child<QComboBox>(*mainWindow, "videoModeCombo")->findText(QStringLiteral("Desktop")));
        Q_EMIT child<QComboBox>(*mainWindow, "videoModeCombo")
            ->activated(child<QComboBox>(*mainWindow, "videoModeCombo")->currentIndex());
    }));
    EXPECT_EQ(fake.events.entries, (std::vector<std::string>{"end vlc", "start instance"}));
    EXPECT_FALSE(visibleAtStart);
    EXPECT_EQ(modeAtStart, "Desktop");
}

// The selector shows the stored mode as its chosen item: its keys and its
// list move from there, and only the other mode restarts the program.
TEST_F(Shutdown, TheVideoModeChangesEitherWayAndOnlyToTheOtherMode) {
    struct Case {
        const char* stored;
        Qt::Key key;
        const char* restartsInto; // nullptr: no restart
    };
    const Case cases[] = {
        {"Desktop", Qt::Key_Up, "Normal"},
        {"Desktop", Qt::Key_Down, nullptr},
        {"Normal", Qt::Key_Down, "Desktop"},
        {"Normal", Qt::Key_Up, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + (c.key == Qt::Key_Up ? " up" : " down"));
        writeSettings({{"VidMode", c.stored}});
        fake.launcher.instances.clear();
        createWindows();
        show();
        auto* selector = child<QComboBox>(*mainWindow, "videoModeCombo");
        const QString stored = QString::fromLatin1(c.stored);
        EXPECT_EQ(selector->currentText(), stored);
        EXPECT_EQ(selector->itemText(selector->currentIndex()), stored);
        if (c.restartsInto != nullptr) {
            EXPECT_TRUE(endsEventLoop([&] { QTest::keyClick(selector, c.key); }));
            EXPECT_EQ(setting("VidMode"), c.restartsInto);
            EXPECT_EQ(fake.launcher.instances, std::vector<std::string>{fake.folders.exeFile});
            continue;
        }
        QTest::keyClick(selector, c.key);
        // Picking the mode it runs in from the list.
        Q_EMIT selector->activated(selector->findText(stored));
        QCoreApplication::processEvents();
        EXPECT_TRUE(fake.launcher.instances.empty());
        EXPECT_EQ(selector->currentText(), stored);
    }
}

TEST_F(Shutdown, AClickOnTheSelectorsArrowOpensTheListAtTheStoredMode) {
    mainWindow->show();
    auto* selector = child<QComboBox>(*mainWindow, "videoModeCombo");
    ASSERT_EQ(selector->currentText(), QStringLiteral("Desktop"));
    QTest::mouseClick(selector, Qt::LeftButton, {}, QPoint(selector->width() - 6, selector->height() / 2));
    QCoreApplication::processEvents();
    EXPECT_TRUE(fake.launcher.instances.empty());
    EXPECT_TRUE(selector->view()->isVisible());
    EXPECT_EQ(selector->view()->currentIndex().row(), selector->findText(QStringLiteral("Desktop")));
    selector->hidePopup();
}

TEST_F(Shutdown, TypingIntoTheSelectorRestartsAtOnceWithoutSavingTheText) {
    writeSettings({{"VidMode", "Normal"}});
    createWindows();
    show();
    EXPECT_TRUE(endsEventLoop([this] {
        child<QComboBox>(*mainWindow, "videoModeCombo")->lineEdit()->setFocus();
        QTest::keyClick(child<QComboBox>(*mainWindow, "videoModeCombo")->lineEdit(), Qt::Key_X);
    }));
    EXPECT_EQ(setting("VidMode"), "Normal");
    EXPECT_EQ(fake.launcher.instances.size(), 1u);
}

} // namespace
} // namespace velmora::testing
