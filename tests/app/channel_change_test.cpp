// What a completed document of the channel view does: reload the lock list,
// restart the player on the current channel, refuse a locked channel.
#include "find_child.h"
#include "main_window_fixture.h"
#include "velmora_warnings.h"
#include "web_server.h"

#include "receiver/channel_view.h"
#include "ui/effect_label.h"
#include "ui/status_bar.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>

namespace velmora::testing {
namespace {

class ChannelChangeTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        box.answer("/channels/getcurrent", {200, "text/plain", "Das Erste"});
        child<QLineEdit>(*mainWindow, "receiverAddressEdit")->setText(QString::fromStdString(box.address()));
        child<QLineEdit>(*mainWindow, "receiverPasswordEdit")->setText(QStringLiteral("dreambox"));
        write(exe + "lst.lck", "");
        running(10, "vlc");
        running(11, "Tivra");
        running(12, "bash");
        running(13, "vlc");
    }
    // A document completes, entering the handler as the view's event does.
    void complete() {
        Q_EMIT child<ChannelView>(*mainWindow, "channelView")
            ->documentComplete(QStringLiteral("http://box/body"));
    }
    void setChannel(const std::string& name) {
        box.answer("/channels/getcurrent", {200, "text/plain", name});
    }
    std::string liveParameters() const { return "-I dummy " + temp + "lst.m3u"; }

    WebServer box;
};

TEST_F(ChannelChangeTest, RestartsThePlayerOnTheCurrentChannel) {
    complete();
    QCoreApplication::processEvents();

    EXPECT_TRUE(ui::Dialogs::shown().empty());
    EXPECT_EQ(fake.processes.terminated, (std::vector<std::uint32_t>{11, 10, 13}));
    ASSERT_EQ(fake.launcher.launches.size(), 1u);
    EXPECT_EQ(fake.launcher.launches[0].program, "vlc");
    EXPECT_EQ(fake.launcher.launches[0].parameters, liveParameters());
    EXPECT_EQ(fake.launcher.launches[0].workingFolder, "");
    EXPECT_EQ(child<ui::EffectLabel>(*mainWindow, "channelLabel")->bytes(), "  Das Erste");
    EXPECT_EQ(child<ui::PanelStatusBar>(*mainWindow, "statusBar")->panelText(1),
              QStringLiteral("Channel:   Das Erste"));
    EXPECT_TRUE(child<QLabel>(*mainWindow, "lockedLabel")->isHidden());
    EXPECT_EQ(fake.processes.count("vlc"), 1);
    EXPECT_EQ(fake.processes.count("bash"), 1);
}

TEST_F(ChannelChangeTest, AnswerBytesAreKeptUntrimmed) {
    const std::string name = "Caf\xe9 TV\r\n"; // not UTF-8, with a line end
    setChannel(name);
    write(exe + "lst.lck", "  Caf\xe9 TV\r\n\r\n");
    complete();
    QCoreApplication::processEvents();
    EXPECT_EQ(child<ui::EffectLabel>(*mainWindow, "channelLabel")->bytes(), "  " + name);
    // The line end is part of the label; the stored entry's own line end matches it.
    EXPECT_TRUE(child<QLabel>(*mainWindow, "lockedLabel")->isVisibleTo(mainWindow));
}

TEST_F(ChannelChangeTest, LockTestIsAPlainCaseSensitiveSubstring) {
    struct Case {
        const char* channel;
        const char* lockFile;
        bool refused;
    };
    const Case cases[] = {
        {"News Channel", "  News Channel\r\n\r\n", true},
        {"News", "  News Channel\r\n\r\n", true}, // inside a longer entry
        {"", "  Sport\r\n\r\n", true},            // two blanks are in every entry
        {"", "", false},                          // empty list refuses nothing
        {"news", "  News\r\n\r\n", false},        // letter case counts
        {"News", "News\r\n\r\n", false},          // entry without the two blanks
        {"Sport", "  Movies\r\n\r\n  Sport\r\n\r\n", true},
        {"A\r\nB", "  A\nB", true}, // line breaks reloaded as CR LF
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("channel '") + c.channel + "' list '" + c.lockFile + "'");
        setChannel(c.channel);
        write(exe + "lst.lck", c.lockFile);
        fake.processes.running = {{20, "vlc"}};
        fake.launcher.launches.clear();
        complete();
        QCoreApplication::processEvents();
        EXPECT_TRUE(ui::Dialogs::shown().empty());
        EXPECT_EQ(child<QLabel>(*mainWindow, "lockedLabel")->isVisibleTo(mainWindow), c.refused);
        ASSERT_EQ(fake.launcher.launches.size(), 1u); // the player is started before the test
        EXPECT_EQ(fake.processes.count("vlc"), c.refused ? 0 : 1);
    }
}

// A locked channel ends the second player, then the player, as the change
// itself does before the player is started.
TEST_F(ChannelChangeTest, LockedChannelEndsTheSecondPlayerBeforeThePlayer) {
    write(exe + "lst.lck", "  Das Erste\r\n\r\n");
    fake.processes.running = {{20, "vlc"}, {21, "Tivra"}};
    fake.processes.removeOnTerminate = false; // the refusal meets both programs again
    complete();
    QCoreApplication::processEvents();
    ASSERT_TRUE(child<QLabel>(*mainWindow, "lockedLabel")->isVisibleTo(mainWindow));
    EXPECT_EQ(fake.events.entries, (std::vector<std::string>{"end Tivra", "end vlc", "launch vlc", //
                                                             "end Tivra", "end vlc", "end vlc"}));
}

TEST_F(ChannelChangeTest, LockTextIsReloadedWithCrLfLineBreaks) {
    write(exe + "lst.lck", "  One\n  Two\r  Three\r\n");
    complete();
    QCoreApplication::processEvents();
    EXPECT_EQ(mainWindow->lockText(), "  One\r\n  Two\r\n  Three\r\n");
}

TEST_F(ChannelChangeTest, NextDocumentHidesLocked) {
    write(exe + "lst.lck", "  Das Erste\r\n\r\n");
    complete();
    QCoreApplication::processEvents();
    ASSERT_TRUE(child<QLabel>(*mainWindow, "lockedLabel")->isVisibleTo(mainWindow));
    setChannel("ZDF");
    complete();
    QCoreApplication::processEvents();
    EXPECT_TRUE(child<QLabel>(*mainWindow, "lockedLabel")->isHidden());
    EXPECT_EQ(fake.processes.count("vlc"), 1);
}

TEST_F(ChannelChangeTest, FailingRequestLeavesThePlayerEndedAndIsReported) {
    child<ui::EffectLabel>(*mainWindow, "channelLabel")->setBytes("  Before");
    child<ui::PanelStatusBar>(*mainWindow, "statusBar")->setPanelText(1, QStringLiteral("Channel:   Before"));
    box.answer("/channels/getcurrent", {200, "text/plain", "", 0, true});
    child<QCheckBox>(*mainWindow, "autoRecordCheck")->blockSignals(true);
    child<QCheckBox>(*mainWindow, "autoRecordCheck")->setChecked(true); // no recording starts after a failure
    child<QCheckBox>(*mainWindow, "autoRecordCheck")->blockSignals(false);
    complete();
    QCoreApplication::processEvents();

    ASSERT_EQ(ui::Dialogs::shown().size(), 1u);
    EXPECT_EQ(ui::Dialogs::shown()[0].kind, DialogKind::Error);
    EXPECT_FALSE(fake.processes.isRunning("vlc"));
    EXPECT_TRUE(fake.launcher.launches.empty());
    EXPECT_EQ(child<ui::EffectLabel>(*mainWindow, "channelLabel")->bytes(), "  Before");
    EXPECT_EQ(child<ui::PanelStatusBar>(*mainWindow, "statusBar")->panelText(1),
              QStringLiteral("Channel:   Before"));
    EXPECT_EQ(box.count("/video.m3u"), 0);

    // The program goes on: the next document runs the handler afresh.
    ui::Dialogs::clearShown();
    child<QCheckBox>(*mainWindow, "autoRecordCheck")->blockSignals(true);
    child<QCheckBox>(*mainWindow, "autoRecordCheck")->setChecked(false);
    child<QCheckBox>(*mainWindow, "autoRecordCheck")->blockSignals(false);
    setChannel("Das Erste");
    complete();
    QCoreApplication::processEvents();
    EXPECT_TRUE(ui::Dialogs::shown().empty());
    EXPECT_EQ(fake.launcher.launches.size(), 1u);
}

// What the windows do not show goes to standard error: a player that cannot
// be started, a request that failed (without the password). A change that
// works says nothing.
TEST_F(ChannelChangeTest, APlayerThatDidNotStartAndAFailedRequestAreSaidOnStandardError) {
    VelmoraWarnings warnings;
    complete();
    EXPECT_TRUE(warnings.messages.empty());

    fake.launcher.onPath = {"wget"};
    complete();
    QCoreApplication::processEvents();
    EXPECT_TRUE(ui::Dialogs::shown().empty());
    ASSERT_EQ(warnings.messages.size(), 1u);
    EXPECT_EQ(warnings.messages[0],
              QStringLiteral("The player (vlc) could not be started: it is not on PATH"));

    warnings.messages.clear();
    box.answer("/channels/getcurrent", {200, "text/plain", "", 0, true});
    complete();
    QCoreApplication::processEvents();
    EXPECT_EQ(ui::Dialogs::shown().size(), 1u); // the error box, as before
    ASSERT_EQ(warnings.messages.size(), 1u);
    const QString expected = QStringLiteral("Request to the receiver %1 for /channels/getcurrent failed: ")
                                 .arg(QString::fromStdString(box.address()));
    EXPECT_TRUE(warnings.messages[0].startsWith(expected)) << warnings.messages[0].toStdString();
    EXPECT_GT(warnings.messages[0].size(), expected.size());
    EXPECT_FALSE(warnings.messages[0].contains(QStringLiteral("dreambox")));
}

// Without a temp folder that is safe to use there is no playlist of ours: the
// player must not be handed a bare "lst.m3u", which it would look for in the
// folder it runs in (that may be /tmp, holding somebody else's playlist).
// Both ways a player starts fail as a write there would, and nothing starts.
TEST_F(ChannelChangeTest, NoSafeTempFolderStartsNoPlayer) {
    const QString ourFolder = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(exe)));
    write(exe + "lst.m3u", "http://127.0.0.1:9/not-ours\r\n");
    fake.folders.temp.clear();
    mainWindow->prepareFolders();

    complete();
    QCoreApplication::processEvents();
    ui::guarded([this] { mainWindow->playCurrentChannel(); });
    QDir::setCurrent(ourFolder);

    EXPECT_TRUE(fake.launcher.launches.empty());
    EXPECT_FALSE(fake.processes.isRunning("vlc"));
    const std::vector<ShownDialog> errors = dialogs(DialogKind::Error);
    ASSERT_EQ(errors.size(), 2u);
    for (const ShownDialog& error : errors)
        EXPECT_TRUE(error.text.contains(QStringLiteral("lst.m3u"))) << error.text.toStdString();
}

TEST_F(ChannelChangeTest, MissingLockListStopsBeforeAnyPlayerIsEnded) {
    systemPlatform().files.removeFile(exe + "lst.lck");
    complete();
    QCoreApplication::processEvents();
    ASSERT_EQ(ui::Dialogs::shown().size(), 1u);
    EXPECT_EQ(ui::Dialogs::shown()[0].kind, DialogKind::Error);
    EXPECT_TRUE(fake.processes.terminated.empty());
    EXPECT_EQ(box.count("/channels/getcurrent"), 0);
}

TEST_F(ChannelChangeTest, AutomaticStartPlaysWithoutLockTestOrStatus) {
    write(exe + "lst.lck", "  Das Erste\r\n\r\n");
    child<ui::PanelStatusBar>(*mainWindow, "statusBar")->setPanelText(1, QStringLiteral("idle"));
    child<QCheckBox>(*mainWindow, "autoRecordCheck")->blockSignals(true);
    child<QCheckBox>(*mainWindow, "autoRecordCheck")->setChecked(true);
    child<QCheckBox>(*mainWindow, "autoRecordCheck")->blockSignals(false);
    mainWindow->playCurrentChannel();

    EXPECT_EQ(fake.processes.terminated, (std::vector<std::uint32_t>{11, 10, 13}));
    ASSERT_EQ(fake.launcher.launches.size(), 1u);
    EXPECT_EQ(fake.launcher.launches[0].parameters, liveParameters());
    EXPECT_EQ(child<ui::EffectLabel>(*mainWindow, "channelLabel")->bytes(), "  Das Erste");
    EXPECT_EQ(child<ui::PanelStatusBar>(*mainWindow, "statusBar")->panelText(1), QStringLiteral("idle"));
    EXPECT_TRUE(child<QLabel>(*mainWindow, "lockedLabel")->isHidden());
    EXPECT_TRUE(fake.processes.isRunning("vlc")); // a locked channel plays until the next document
    EXPECT_EQ(box.count("/video.m3u"), 0);
}

} // namespace
} // namespace velmora::testing
