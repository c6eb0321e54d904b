// Connect against a receiver on loopback.
#include "find_child.h"
#include "gui_wait.h"
#include "main_window_fixture.h"
#include "velmora_warnings.h"
#include "web_server.h"

#include "receiver/channel_view.h"
#include "ui/effect_label.h"
#include "ui/status_bar.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::testing {
namespace {

class ConnectTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        box.requirePassword("dreambox");
        box.answer("/version", {200, "text/plain", "release 1.0.9, 15.01.2006"});
        child<QLineEdit>(*mainWindow, "receiverAddressEdit")->setText(QString::fromStdString(box.address()));
        child<QLineEdit>(*mainWindow, "receiverPasswordEdit")->setText(QStringLiteral("dreambox"));
        child<QPushButton>(*mainWindow, "connectButton")->setEnabled(true);
        child<ui::EffectLabel>(*mainWindow, "channelLabel")->setBytes("Lib version: 3.0.18");
    }
    QString panel(int i) const { return child<ui::PanelStatusBar>(*mainWindow, "statusBar")->panelText(i); }
    std::string playlist() const { return read(temp + "lst.m3u"); }
    // The view's address is set once its load has begun.
    bool waitForUrl() {
        return waitFor([this] { return !child<ChannelView>(*mainWindow, "channelView")->url().isEmpty(); },
                       std::chrono::seconds(10));
    }

    WebServer box;
};

TEST_F(ConnectTest, WritesThePlaylistShowsTheVersionAndLoadsTheChannelPage) {
    mainWindow->connectToReceiver();

    EXPECT_EQ(playlist(), "http://root:dreambox@" + box.address() + "/video.m3u\r\n");
    EXPECT_EQ(panel(2), QStringLiteral("Db: release 1.0.9, 15.01.2006"));
    EXPECT_EQ(panel(1), QStringLiteral("Lib version: 3.0.18"));
    EXPECT_EQ(box.count("/version"), 2);
    EXPECT_TRUE(ui::Dialogs::shown().empty());

    EXPECT_TRUE(exists(exe + "lst.lck"));
    EXPECT_EQ(read(exe + "lst.lck"), "");
    EXPECT_TRUE(child<QWebEngineView>(*mainWindow, "idleView")->isHidden());
    EXPECT_TRUE(child<QLabel>(*mainWindow, "logoImage")->isHidden());
    EXPECT_FALSE(child<ui::EffectLabel>(*mainWindow, "channelLabel")->isHidden());
    EXPECT_TRUE(child<ChannelView>(*mainWindow, "channelView")->browserVisible());
    EXPECT_TRUE(child<ChannelView>(*mainWindow, "channelView")->silent());
    EXPECT_TRUE(child<QToolButton>(*mainWindow, "parentalLockButton")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(*mainWindow, "connectButton")->isEnabled());
    // The view gets the page without the credentials in its address.
    EXPECT_TRUE(waitForUrl());
    EXPECT_EQ(child<ChannelView>(*mainWindow, "channelView")->url().toString().toStdString(),
              "http://" + box.address() + "/body?mode=zap&zapmode=0&zapsubmode=4");
}

// Hidden for the rest of the run, the idle view lets go of its page's renderer
// once the page has loaded, and keeps its address; the channel view goes on.
TEST_F(ConnectTest, TheHiddenIdleViewReleasesItsPageOnceLoaded) {
    write(exe + "main.htm", "<html><body>idle</body></html>");
    const QUrl idle = QUrl::fromLocalFile(QString::fromStdString(exe + "main.htm"));
    for (const bool loadedFirst : {true, false}) {
        SCOPED_TRACE(loadedFirst ? "idle page loaded before Connect"
                                 : "idle page asked for right before Connect");
        auto program = std::make_unique<ProgramWindows>(fake.platform);
        MainWindow* window = &program->mainWindow;
        child<QLineEdit>(*window, "receiverAddressEdit")->setText(QString::fromStdString(box.address()));
        child<QLineEdit>(*window, "receiverPasswordEdit")->setText(QStringLiteral("dreambox"));
        QWebEnginePage* page = child<QWebEngineView>(*window, "idleView")->page();
        child<QWebEngineView>(*window, "idleView")->load(idle);
        if (loadedFirst) {
            ASSERT_TRUE(waitFor([&] { return page->renderProcessPid() > 0 && !page->isLoading(); }));
        }

        window->connectToReceiver();

        EXPECT_TRUE(
            waitFor([&] { return page->lifecycleState() == QWebEnginePage::LifecycleState::Discarded; }));
        EXPECT_EQ(page->renderProcessPid(), 0);
        EXPECT_EQ(page->url().toString(), idle.toString());
        EXPECT_EQ(child<ChannelView>(*window, "channelView")->page()->lifecycleState(),
                  QWebEnginePage::LifecycleState::Active);
        EXPECT_TRUE(waitFor(
            [&] { return child<ChannelView>(*window, "channelView")->page()->renderProcessPid() > 0; }));
    }
}

TEST_F(ConnectTest, RepeatedConnectKeepsOneLineAndAnExistingLockList) {
    write(exe + "lst.lck", "  News Channel\r\n\r\n");
    mainWindow->connectToReceiver();
    child<QLineEdit>(*mainWindow, "receiverPasswordEdit")->setText(QStringLiteral("other"));
    mainWindow->connectToReceiver();
    EXPECT_EQ(playlist(), "http://root:other@" + box.address() + "/video.m3u\r\n");
    EXPECT_EQ(read(exe + "lst.lck"), "  News Channel\r\n\r\n");
}

// The playlist carries the password: whatever stood at its name before (an
// old readable playlist, a link to another file), a new owner-only file takes
// its place and nothing is written through the old one.
TEST_F(ConnectTest, PlaylistIsANewFileOnlyItsOwnerCanRead) {
    const std::string path = temp + "lst.m3u";
    const std::string elsewhere = exe + "elsewhere.txt";
    struct Case {
        const char* before;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"nothing", [] {}},
        {"a readable playlist",
         [&] {
             write(path, "old\r\n");
             ::chmod(path.c_str(), 0644);
         }},
        {"a link to another file",
         [&] {
             write(elsewhere, "kept");
             ::symlink(elsewhere.c_str(), path.c_str());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        ::unlink(path.c_str());
        c.make();
        mainWindow->connectToReceiver();
        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(playlist(), "http://root:dreambox@" + box.address() + "/video.m3u\r\n");
        EXPECT_TRUE(ui::Dialogs::shown().empty());
    }
    EXPECT_EQ(read(elsewhere), "kept");
    // No scratch file is left beside it.
    int files = 0;
    for (const auto& entry : systemPlatform().files.listFolder(temp))
        files += !entry.isFolder;
    EXPECT_EQ(files, 1);
}

// A name that cannot be replaced (here a folder) ends the first block like a
// failed request, and nothing is left behind.
TEST_F(ConnectTest, PlaylistThatCannotBePutInPlaceIsReported) {
    ASSERT_TRUE(systemPlatform().files.createFolder(temp + "lst.m3u"));
    mainWindow->connectToReceiver();
    ASSERT_EQ(dialogs(DialogKind::Message).size(), 1u);
    EXPECT_EQ(ui::Dialogs::shown().at(0).text, QStringLiteral("CONNECT YOUR DB"));
    EXPECT_EQ(box.count("/version"), 0);
    EXPECT_EQ(systemPlatform().files.listFolder(temp).size(), 3u); // ".", ".." and the folder
    EXPECT_TRUE(waitForUrl());
}

// Without a temp folder that is safe to use there is nowhere to write the
// playlist: Connect goes on as after any failed write, and nothing is
// written anywhere else (not into the folder we happen to run in).
TEST_F(ConnectTest, NoSafeTempFolderIsReportedAsAFailedWrite) {
    const QString ourFolder = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(exe)));
    fake.folders.temp.clear();
    mainWindow->prepareFolders();
    VelmoraWarnings warnings;
    mainWindow->connectToReceiver();
    QDir::setCurrent(ourFolder);
    ASSERT_EQ(dialogs(DialogKind::Message).size(), 1u);
    EXPECT_EQ(ui::Dialogs::shown().at(0).text, QStringLiteral("CONNECT YOUR DB"));
    // The box does not say why; standard error does.
    ASSERT_EQ(warnings.messages.size(), 1u);
    EXPECT_TRUE(warnings.messages[0].startsWith(
        QStringLiteral("The playlist could not be written: Cannot create file")))
        << warnings.messages[0].toStdString();
    EXPECT_TRUE(
        warnings.messages[0].contains(QStringLiteral("no temporary folder that only this user can enter")))
        << warnings.messages[0].toStdString();
    EXPECT_EQ(box.count("/version"), 0);
    EXPECT_FALSE(exists(exe + "lst.m3u"));
    EXPECT_FALSE(exists(temp + "lst.m3u"));
    EXPECT_TRUE(waitForUrl());
}

TEST_F(ConnectTest, FirstRequestAfterEmptyCredentialsGetsTheRefusalThenTheVersion) {
    // The update check's request made the client's credential record, empty.
    WebServer updateServer;
    updateServer.answer("/_Brivolt/DMB/VelmoraUltraLight/version.vrs",
                        {200, "text/plain", "v3.0 Build 21042010"});
    mainWindow->httpClient().get("http://" + updateServer.address() +
                                 "/_Brivolt/DMB/VelmoraUltraLight/version.vrs");

    mainWindow->connectToReceiver();

    const auto requests = box.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].authorization, "Basic Og=="); // empty user and password
    EXPECT_EQ(requests[1].authorization, "Basic cm9vdDpkcmVhbWJveA==");
    EXPECT_EQ(panel(2), QStringLiteral("Db: release 1.0.9, 15.01.2006"));
    EXPECT_TRUE(ui::Dialogs::shown().empty()); // a refusal is no failure
    EXPECT_EQ(fake.clock.sleeps, std::vector<int>{100});
    // The second answer took the password: nothing says it was refused.
    EXPECT_NE(panel(0), QStringLiteral("Receiver refused password"));
}

// A password with the marks a URL gives meaning to: the playlist carries it
// escaped, the requests carry it whole, and a later Connect's password is
// the one sent from then on, also when the earlier one was let in.
TEST_F(ConnectTest, EveryPasswordReachesTheReceiverWhole) {
    const std::string password = "a/b@c#d:e%f g";
    box.requirePassword(password);
    child<QLineEdit>(*mainWindow, "receiverPasswordEdit")->setText(QString::fromStdString(password));
    mainWindow->connectToReceiver();
    EXPECT_EQ(playlist(), "http://root:a%2Fb%40c%23d:e%25f%20g@" + box.address() + "/video.m3u\r\n");
    EXPECT_EQ(panel(2), QStringLiteral("Db: release 1.0.9, 15.01.2006"));
    ASSERT_EQ(box.requests().size(), 2u);
    EXPECT_EQ(box.requests()[1].authorization, "Basic " + base64("root:" + password));
    EXPECT_TRUE(ui::Dialogs::shown().empty());

    child<QLineEdit>(*mainWindow, "receiverPasswordEdit")->setText(QStringLiteral("other"));
    mainWindow->connectToReceiver();
    std::vector<std::string> sent; // by the version requests
    for (const WebRequest& r : box.requests())
        if (r.path == "/version")
            sent.push_back(r.authorization);
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[2], "Basic " + base64("root:other"));
    EXPECT_EQ(sent[3], "Basic " + base64("root:other"));
    EXPECT_EQ(panel(2), QStringLiteral("Db: ") + QString::fromLatin1(WebServer::kRefusalBody));
}

// The refusal page stays where it was shown; the status bar says in words
// what it means, and the version panel's tip shows the whole answer.
TEST_F(ConnectTest, WrongPasswordShowsTheRefusalPageAndSaysThePasswordWasRefused) {
    child<QLineEdit>(*mainWindow, "receiverPasswordEdit")->setText(QStringLiteral("wrong"));
    mainWindow->connectToReceiver();
    const QString refusal = QStringLiteral("Db: ") + QString::fromLatin1(WebServer::kRefusalBody);
    EXPECT_EQ(panel(2), refusal);
    EXPECT_EQ(child<ui::PanelStatusBar>(*mainWindow, "statusBar")->panelToolTip(2), refusal);
    EXPECT_EQ(panel(0), QStringLiteral("Receiver refused password"));
    EXPECT_TRUE(child<ui::PanelStatusBar>(*mainWindow, "statusBar")
                    ->panelToolTip(0)
                    .startsWith(QStringLiteral("The receiver refused the password (401 Unauthorized)")));
    EXPECT_TRUE(ui::Dialogs::shown().empty());
    EXPECT_TRUE(child<QToolButton>(*mainWindow, "parentalLockButton")->isEnabled());

    // Corrected and connected again: the word goes.
    child<QLineEdit>(*mainWindow, "receiverPasswordEdit")->setText(QStringLiteral("dreambox"));
    mainWindow->connectToReceiver();
    EXPECT_EQ(panel(2), QStringLiteral("Db: release 1.0.9, 15.01.2006"));
    EXPECT_EQ(child<ui::PanelStatusBar>(*mainWindow, "statusBar")->panelToolTip(2),
              QStringLiteral("Db: release 1.0.9, 15.01.2006"));
    EXPECT_EQ(panel(0), QString());
}

TEST_F(ConnectTest, UnreachableReceiverIsReportedOnceAndConnectGoesOn) {
    child<ui::PanelStatusBar>(*mainWindow, "statusBar")->setPanelText(2, QStringLiteral("before"));
    child<QLineEdit>(*mainWindow, "receiverAddressEdit")
        ->setText(QStringLiteral("127.0.0.1:%1").arg(unusedLoopbackPort()));
    mainWindow->connectToReceiver();

    EXPECT_EQ(dialogs(DialogKind::Message).size(), 1u);
    EXPECT_EQ(ui::Dialogs::shown().at(0).text, QStringLiteral("CONNECT YOUR DB"));
    EXPECT_EQ(ui::Dialogs::shown().size(), 1u);
    EXPECT_EQ(panel(2), QStringLiteral("before"));
    EXPECT_FALSE(playlist().empty()); // written before the request
    EXPECT_TRUE(child<QToolButton>(*mainWindow, "parentalLockButton")->isEnabled());
    EXPECT_TRUE(waitForUrl());
}

TEST_F(ConnectTest, SecondVersionRequestFailingKeepsTheFirstAnswer) {
    box.answerOnce("/version", {200, "text/plain", "release 1.0.9, 15.01.2006"});
    box.answerOnce("/version", {200, "text/plain", "", 0, true});
    child<ui::PanelStatusBar>(*mainWindow, "statusBar")->setPanelText(1, QStringLiteral("untouched"));
    mainWindow->connectToReceiver();
    EXPECT_EQ(panel(2), QStringLiteral("Db: release 1.0.9, 15.01.2006"));
    EXPECT_EQ(panel(1), QStringLiteral("untouched"));
    ASSERT_EQ(ui::Dialogs::shown().size(), 1u);
    EXPECT_EQ(ui::Dialogs::shown()[0].text, QStringLiteral("CONNECT YOUR DB"));
}

TEST_F(ConnectTest, EmptyAddressOrPasswordDisablesConnectForGood) {
    child<QLineEdit>(*mainWindow, "receiverPasswordEdit")->clear();
    mainWindow->connectToReceiver();
    EXPECT_FALSE(child<QPushButton>(*mainWindow, "connectButton")->isEnabled());
    EXPECT_EQ(playlist(), "http://root:@" + box.address() + "/video.m3u\r\n");
    EXPECT_TRUE(child<QToolButton>(*mainWindow, "parentalLockButton")->isEnabled());

    child<QLineEdit>(*mainWindow, "receiverPasswordEdit")->setText(QStringLiteral("dreambox"));
    child<QLineEdit>(*mainWindow, "receiverAddressEdit")->clear();
    ui::Dialogs::clearShown();
    mainWindow->connectToReceiver();
    EXPECT_FALSE(child<QPushButton>(*mainWindow, "connectButton")->isEnabled());
    // No host: the request fails rather than going to an earlier host.
    EXPECT_EQ(box.count("/version"), 2);
    EXPECT_EQ(dialogs(DialogKind::Message).size(), 1u);
}

TEST_F(ConnectTest, UnwritableExeFolderEndsConnectInTheErrorBox) {
    fake.folders.exe = exe + "missing/folder/";
    auto program = std::make_unique<ProgramWindows>(fake.platform);
    MainWindow* other = &program->mainWindow;
    child<QLineEdit>(*other, "receiverAddressEdit")->setText(QString::fromStdString(box.address()));
    ui::Dialogs::clearShown();
    ui::guarded([&] { other->connectToReceiver(); });
    ASSERT_EQ(ui::Dialogs::shown().size(), 1u);
    EXPECT_EQ(ui::Dialogs::shown()[0].kind, DialogKind::Error);
    EXPECT_FALSE(
        child<QWebEngineView>(*other, "idleView")->isHidden()); // stopped before the views were swapped
    EXPECT_EQ(box.count("/version"), 0);
}

} // namespace
} // namespace velmora::testing
