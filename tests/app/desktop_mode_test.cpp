// The Desktop video mode: every player start hands the player's window to the
// desktop background; what cannot be done is said once in the status bar.
#include "find_child.h"
#include "main_window_fixture.h"
#include "service_data_page.h"
#include "web_server.h"

#include "receiver/channel_view.h"
#include "receiver/guide_line.h"
#include "settings/settings_window.h"
#include "ui/radio_group.h"
#include "ui/status_bar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <thread>

namespace velmora::testing {
namespace {

using Outcome = DesktopBackground::Outcome;

// Fixture whose fake receiver answers the current-channel and video playlist requests, with the
// address and password filled in, so that each completed channel page can start a player.
class DesktopModeTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        box.answer("/channels/getcurrent", {200, "text/plain", "Das Erste"});
        box.answer("/video.m3u", {200, "video/mpegfile", "http://127.0.0.1:31339/0,0064,00a2,0058"});
        child<QLineEdit>(*mainWindow, "receiverAddressEdit")->setText(QString::fromStdString(box.address()));
        child<QLineEdit>(*mainWindow, "receiverPasswordEdit")->setText(QStringLiteral("dreambox"));
        // Writes an empty lst.lck before any page completes; the other tests here write a channel
        // name into this file to lock that channel.
        write(exe + "lst.lck", "");
        // Marks the recorder as installed, which the auto-record test needs before a recording can
        // start.
        settingsWindow->setRecorderInstalled(true);
    }
    void setVideoMode(const char* mode) {
        child<QComboBox>(*mainWindow, "videoModeCombo")->setEditText(QString::fromLatin1(mode));
    }
    // Emits the channel view's page-complete signal and runs pending events, so that each call
    // counts as one channel change.
    void complete() {
        Q_EMIT child<ChannelView>(*mainWindow, "channelView")
            ->documentComplete(QStringLiteral("http://box/body"));
        QCoreApplication::processEvents();
    }
    // The process ids of the players started so far.
    std::vector<std::uint32_t> playerPids() const {
        std::vector<std::uint32_t> pids;
        // Each launch of any program takes the next pid, so the counter advances for every launch.
        // For example, launches vlc, vlc, wget, vlc give pids 1000, 1001 and 1003, and 1002 is
        // skipped.
        std::uint32_t pid = 1000; // the fake launcher counts from there
        for (const auto& launch : fake.launcher.launches) {
            if (launch.program == "vlc")
                pids.push_back(pid);
            ++pid;
        }
        return pids;
    }
    // A report as the service sends it: from a thread of its own.
    void reportFromAnotherThread(Outcome outcome) {
        bool delivered = false;
        // The thread is joined before `delivered` is read, so the reference capture stays valid.
        // processEvents then lets the main thread handle the report that came from the other
        // thread.
        std::thread([&] { delivered = fake.desktopBackground.finish(outcome); }).join();
        EXPECT_TRUE(delivered);
        QCoreApplication::processEvents();
    }
    QString notice() const { return child<ui::PanelStatusBar>(*mainWindow, "statusBar")->panelText(0); }

    WebServer box;
};

TEST_F(DesktopModeTest, EveryPlayerStartHandsThePlayerToTheBackground) {
    setVideoMode("Desktop");
    complete();
    // The second complete checks that a second start is handed over too, not only the first.
    complete();
    mainWindow->playCurrentChannel();
    // Recording with playback: the recording's player, not the recorder.
    child<ui::RadioGroup>(*settingsWindow, "recordModeGroup")->setItemIndex(0);
    child<QCheckBox>(*mainWindow, "autoRecordCheck")->setChecked(true);
    complete();

    // Of the six launches, only the fifth is the recorder, wget. The other five are players, and
    // all of them must reach the background in launch order.
    ASSERT_EQ(fake.launcher.launches.size(), 6u);
    EXPECT_EQ(fake.launcher.launches[4].program, "wget");
    EXPECT_EQ(fake.desktopBackground.started, playerPids());
    EXPECT_EQ(fake.desktopBackground.started.size(), 5u);
    EXPECT_EQ(notice(), QString()) << "nothing to say while it works";
}

TEST_F(DesktopModeTest, OtherVideoModesLeaveThePlayerAlone) {
    // Only the exact string "Desktop" counts. A different case, a trailing space or an empty
    // string leaves the player alone.
    for (const char* mode : {"Normal", "desktop", "Desktop ", ""}) {
        setVideoMode(mode);
        complete();
        EXPECT_TRUE(fake.desktopBackground.started.empty()) << mode;
    }
    // One launch per complete in the loop: four players, none of them handed over.
    EXPECT_EQ(fake.launcher.launches.size(), 4u);
}

TEST_F(DesktopModeTest, WhatCannotBeDoneIsSaidOnceInTheFirstPanel) {
    setVideoMode("Desktop");
    // A working background and a player that ended are no news.
    for (const Outcome outcome : {Outcome::Done, Outcome::PlayerEnded}) {
        complete();
        reportFromAnotherThread(outcome);
        EXPECT_EQ(notice(), QString());
    }
    complete();
    reportFromAnotherThread(Outcome::Ignored);
    EXPECT_EQ(notice(), QStringLiteral("Desktop mode unavailable"));
    EXPECT_EQ(child<ui::PanelStatusBar>(*mainWindow, "statusBar")->panelToolTip(0),
              QStringLiteral("The window manager did not put the player's window behind the others."));

    // Once a run: the next failure leaves the panel as it is now.
    child<ui::PanelStatusBar>(*mainWindow, "statusBar")->setPanelText(0, QString());
    // The panel was cleared by hand above, so it stays empty only if the second failure is not
    // reported again.
    complete();
    reportFromAnotherThread(Outcome::NoSession);
    EXPECT_EQ(notice(), QString());
    // Two starts in the loop, then one for Ignored and one for NoSession, make four.
    EXPECT_EQ(fake.desktopBackground.started.size(), 4u);
}

class DesktopModeReasonTest : public DesktopModeTest,
                              public ::testing::WithParamInterface<std::pair<Outcome, const char*>> {};

TEST_P(DesktopModeReasonTest, EachFailureHasItsReason) {
    const auto& [outcome, reason] = GetParam();
    setVideoMode("Desktop");
    // With an answer set, the fake reports the outcome during the start itself instead of waiting
    // for finish().
    fake.desktopBackground.answer = outcome; // reported at once
    complete();
    EXPECT_EQ(notice(), QStringLiteral("Desktop mode unavailable"));
    EXPECT_EQ(child<ui::PanelStatusBar>(*mainWindow, "statusBar")->panelToolTip(0),
              QString::fromLatin1(reason));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, DesktopModeReasonTest,
    ::testing::Values(
        std::pair{Outcome::NoSession,
                  "The desktop background needs an X11 session; the player keeps its own window."},
        std::pair{Outcome::NoWindowManager,
                  "No window manager here takes EWMH requests; the player keeps its own window."},
        std::pair{Outcome::NoWindow, "The player showed no video window in time."}));

// The panel also shows what is on the channel: the notice keeps it for a
// while, then the guide line has it back.
TEST_F(DesktopModeTest, TheNoticeKeepsThePanelForAWhileThenTheGuideLineHasItBack) {
    box.answer(GuideLine::kPagePath, {200, "text/xml; charset=utf-8", page(kTatort, kTagesthemen)});
    auto* guide = mainWindow->findChild<GuideLine*>(QStringLiteral("guideLine"));
    ASSERT_NE(guide, nullptr);
    // Pins the guide's clock to a fixed time, so that the fetched page makes Tatort the running
    // event.
    guide->now = [] { return std::int64_t{1271879100 - 600}; };
    setVideoMode("Desktop");
    fake.desktopBackground.answer = Outcome::NoWindowManager;
    complete();
    // Waits until the guide page has been fetched and the guide is no longer waiting, so its text
    // is ready.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return box.count(GuideLine::kPagePath) >= 1 && !guide->waiting(); }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(guide->panelText(), QStringLiteral("Now: 20:15 Tatort"));
    EXPECT_EQ(notice(), QStringLiteral("Desktop mode unavailable"));

    auto* noticeTime = mainWindow->findChild<QTimer*>(QStringLiteral("noticeTimer"));
    ASSERT_NE(noticeTime, nullptr);
    ASSERT_TRUE(noticeTime->isActive());
    // Restarting the timer with a zero interval makes it fire on the next turn of the event loop.
    noticeTime->start(0); // its time is up
    EXPECT_TRUE(QTest::qWaitFor([&] { return notice() == QStringLiteral("Now: 20:15 Tatort"); }, 5000));
    EXPECT_TRUE(child<ui::PanelStatusBar>(*mainWindow, "statusBar")
                    ->panelToolTip(0)
                    .startsWith(QStringLiteral("Now: 20:15")));
}

TEST_F(DesktopModeTest, ARequestStillRunningEndsWithTheWindow) {
    setVideoMode("Desktop");
    complete();
    destroyWindows();
    // Destroying the windows ends the pending request, so a later finish finds nothing to deliver
    // and returns false.
    EXPECT_FALSE(fake.desktopBackground.finish(Outcome::NoSession)) << "cancelled before the window went";
}

} // namespace
} // namespace velmora::testing
