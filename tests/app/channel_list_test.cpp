// The channel list beside the main window's channel view, against the
// receiver simulator: shown on demand and remembered, its zaps running the
// channel change a zap on the receiver's page runs (the lock test included),
// the previous and next channel keys, and a receiver without its pages.
#include "find_child.h"
#include "gui_wait.h"
#include "simulator_main_window_fixture.h"

#include "http/client.h"
#include "platform/ini.h"
#include "receiver/channel_list_panel.h"
#include "receiver/channel_view.h"
#include "ui/effect_label.h"
#include "ui/status_bar.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <memory>

namespace velmora::testing {
namespace {

const std::string kDasErste = "1:0:1:6dca:44d:1:c00000:0:0:0:";
const std::string kZdf = "1:0:1:6d66:437:1:c00000:0:0:0:";
const std::string kSport = "1:0:1:3a9c:3fb:1:c00000:0:0:0:";

class ChannelListTest : public MainWindowOnSimulatorTest {
protected:
    std::string playing() {
        http::Client c;
        c.request.basicAuthentication = true;
        c.onAuthorization = [](http::Client&, bool& handled) { handled = true; };
        return c.get("http://root:dreambox@" + receiver() + "/cgi-bin/currentService");
    }

    ChannelListPanel* panel() const { return &windows->channelListPanel; }
    QTreeWidget* channels() const { return child<QTreeWidget>(*panel(), "channelTable"); }
    QToolButton* switchButton() const { return child<QToolButton>(*mainWindow, "channelListButton"); }
    void zapInList(int row) {
        channels()->setCurrentItem(channels()->topLevelItem(row));
        QTest::keyClick(channels(), Qt::Key_Return);
    }
    std::string channelLabel() const { return child<ui::EffectLabel>(*mainWindow, "channelLabel")->bytes(); }
    bool lockedShown() const { return child<QLabel>(*mainWindow, "lockedLabel")->isVisibleTo(mainWindow); }
    std::size_t vlcLaunches() const {
        std::size_t n = 0;
        for (const Launch& launch : fake.launcher.launches)
            n += launch.program.find("vlc") != std::string::npos;
        return n;
    }
};

// Without the setting the window is as it always was, the list reads nothing
// and a zap on the receiver's page works as before.
TEST_F(ChannelListTest, HiddenListLeavesTheWindowAsItWas) {
    showWindow();
    EXPECT_EQ(mainWindow->size(), QSize(702, 454));
    EXPECT_EQ(mainWindow->minimumSize(), mainWindow->maximumSize());
    EXPECT_FALSE(panel()->isVisibleTo(mainWindow));
    EXPECT_FALSE(switchButton()->isChecked());
    // The switch stays inside the frame's title line, clear of every other control.
    const QRect place = switchButton()->geometry();
    EXPECT_LE(place.bottom(), 15);
    for (QWidget* other : child<QGroupBox>(*mainWindow, "mainGroup")
                              ->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (other != switchButton() && other->objectName() != QLatin1String("channelListPanel")) {
            EXPECT_FALSE(other->geometry().intersects(place)) << other->objectName().toStdString();
        }
    }

    connectToSimulator();
    EXPECT_EQ(child<QListWidget>(*panel(), "bouquetList")->count(), 0); // nothing asked for
    const std::size_t before = vlcLaunches();
    Q_EMIT child<ChannelView>(*mainWindow, "channelView")
        ->documentComplete(QStringLiteral("http://box/body"));
    EXPECT_EQ(vlcLaunches(), before + 1);
    EXPECT_EQ(channelLabel(), "  Das Erste");
    EXPECT_EQ(child<QListWidget>(*panel(), "bouquetList")->count(), 0);
    EXPECT_TRUE(ui::Dialogs::shown().empty());
}

// "Channel List" in config.ini: 1 shows the list at start; written at close
// only once the user changed it, so that an existing file keeps its look.
TEST_F(ChannelListTest, TheChoiceIsRememberedInTheSettings) {
    struct Case {
        const char* stored; // nullptr: no such key
        bool shownAtStart;
        bool toggle;
        const char* written; // what the file holds after the close
    };
    const Case cases[] = {
        {nullptr, false, false, ""}, {nullptr, false, true, "1"}, {"1", true, false, "1"},
        {"1", true, true, "0"},      {"0", false, false, "0"},    {"yes", false, false, "yes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(missing)");
        systemPlatform().files.removeFile(exe + "config.ini");
        if (c.stored)
            writeProfileString(exe + "config.ini", "Settings", "Channel List", c.stored);
        openWindows(fake.platform);
        showWindow();
        EXPECT_EQ(panel()->isVisibleTo(mainWindow), c.shownAtStart);
        EXPECT_EQ(mainWindow->width() > 702, c.shownAtStart);
        if (c.toggle)
            QTest::keyClick(mainWindow, Qt::Key_F3);
        EXPECT_EQ(switchButton()->isChecked(), c.shownAtStart != c.toggle);
        ui::guarded([this] { mainWindow->shutDown(); });
        EXPECT_EQ(readProfileString(exe + "config.ini", "Settings", "Channel List"), c.written);
    }
    // The switch button does what F3 does.
    openWindows(fake.platform);
    showWindow();
    QTest::mouseClick(switchButton(), Qt::LeftButton);
    EXPECT_TRUE(panel()->isVisibleTo(mainWindow));
    // The window with its list stays on the screen: on a narrow screen the
    // list takes the room there is, down to the least it needs, and the
    // window moves left rather than past the screen's right edge.
    const QRect area = mainWindow->screen()->availableGeometry();
    const QRect frame = mainWindow->frameGeometry();
    EXPECT_GE(mainWindow->width(), 702 + 420);
    EXPECT_LE(mainWindow->width(), std::max(area.width(), 702 + 420));
    EXPECT_TRUE(frame.right() <= area.right() || frame.left() == area.left())
        << frame.left() << ".." << frame.right() << " on " << area.left() << ".." << area.right();
    EXPECT_LE(panel()->geometry().right(), mainWindow->width());
    QTest::mouseClick(switchButton(), Qt::LeftButton);
    EXPECT_FALSE(panel()->isVisibleTo(mainWindow));
    EXPECT_EQ(mainWindow->size(), QSize(702, 454));
}

// A zap from the list runs the whole channel change: the name, the player,
// the status bar; a channel on the lock list is refused as after a zap on
// the page; a channel the receiver keeps away leaves the player alone.
TEST_F(ChannelListTest, ListZapRunsTheChannelChangeWithItsLockTest) {
    writeProfileString(exe + "config.ini", "Settings", "Channel List", "1");
    showWindow();
    connectToSimulator();
    ASSERT_EQ(channels()->topLevelItemCount(), 7);
    EXPECT_EQ(channels()->currentItem()->text(0), QStringLiteral("Das Erste")); // what plays is marked

    std::size_t launches = vlcLaunches();
    zapInList(1);
    EXPECT_EQ(playing(), kZdf);
    EXPECT_EQ(vlcLaunches(), launches + 1);
    EXPECT_EQ(channelLabel(), "  ZDF");
    EXPECT_EQ(statusPanel(1), QStringLiteral("Channel:   ZDF"));
    EXPECT_FALSE(lockedShown());
    EXPECT_TRUE(fake.processes.isRunning("vlc"));

    // On the lock list: the player is ended again and LOCKED shows.
    write(exe + "lst.lck", "  Das Erste\r\n\r\n");
    launches = vlcLaunches();
    zapInList(0);
    EXPECT_EQ(playing(), kDasErste);
    EXPECT_EQ(vlcLaunches(), launches + 1);
    EXPECT_TRUE(lockedShown());
    EXPECT_FALSE(fake.processes.isRunning("vlc"));
    EXPECT_TRUE(ui::Dialogs::shown().empty());

    // The next channel is not locked: it plays, LOCKED goes.
    zapInList(1);
    EXPECT_FALSE(lockedShown());
    EXPECT_TRUE(fake.processes.isRunning("vlc"));

    // The receiver keeps its channel: the status bar says so, the player runs on untouched.
    control("locked=" + kSport);
    launches = vlcLaunches();
    const std::size_t ended = fake.processes.terminated.size();
    zapInList(6);
    EXPECT_EQ(playing(), kZdf);
    EXPECT_EQ(vlcLaunches(), launches);
    EXPECT_EQ(fake.processes.terminated.size(), ended);
    const QString said = child<ui::PanelStatusBar>(*mainWindow, "statusBar")->panelToolTip(0);
    EXPECT_TRUE(said.startsWith(QStringLiteral("The receiver did not change to Sport 1")))
        << said.toStdString();
    EXPECT_TRUE(statusPanel(0).startsWith(QStringLiteral("The receiver did not")))
        << statusPanel(0).toStdString();
    EXPECT_EQ(channelLabel(), "  ZDF");
}

// A document of the receiver's page that completes while the list waits for
// an answer (the guide) runs its channel change once the answer is in:
// the shared client takes one request at a time, and a second one would
// fail at once.
TEST_F(ChannelListTest, PageZapWhileTheListWaitsRunsOnceTheClientIsFree) {
    writeProfileString(exe + "config.ini", "Settings", "Channel List", "1");
    showWindow();
    connectToSimulator();
    control("slow_ms=600");
    const std::size_t launches = vlcLaunches();
    bool completed = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!completed && panel()->waitingForReceiver() && mainWindow->httpClient().busy()) {
            completed = true;
            Q_EMIT child<ChannelView>(*mainWindow, "channelView")
                ->documentComplete(QStringLiteral("http://box/body"));
        }
    });
    watch.start(5);
    // The list asks for the guide of the chosen channel.
    QTest::mouseClick(child<QPushButton>(*panel(), "guideButton"), Qt::LeftButton);
    ASSERT_TRUE(completed);
    ASSERT_TRUE(waitFor([&] { return vlcLaunches() == launches + 1; }));
    EXPECT_EQ(channelLabel(), "  Das Erste");
    EXPECT_TRUE(ui::Dialogs::shown().empty()) << ui::Dialogs::shown().front().text.toStdString();
}

// Ctrl+Up and Ctrl+Down step through the tuned channel's bouquet, wrapping
// around, with the list hidden (it is read when first needed) or shown.
TEST_F(ChannelListTest, PreviousAndNextKeysStepThroughTheTunedChannelsBouquet) {
    showWindow();
    connectToSimulator();
    // A zap on the receiver's own page to the last channel of the first bouquet.
    http::Client c;
    c.request.basicAuthentication = true;
    c.onAuthorization = [](http::Client&, bool& handled) { handled = true; };
    c.get("http://root:dreambox@" + receiver() + "/cgi-bin/zapTo?path=" + kSport);
    ASSERT_TRUE(waitFor([&] { return playing() == kSport; }));

    std::size_t launches = vlcLaunches();
    QTest::keyClick(mainWindow, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(playing(), kDasErste); // around the end
    EXPECT_EQ(vlcLaunches(), launches + 1);
    EXPECT_EQ(channelLabel(), "  Das Erste");
    EXPECT_FALSE(panel()->isVisibleTo(mainWindow));
    QTest::keyClick(mainWindow, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(playing(), kZdf);
    QTest::keyClick(mainWindow, Qt::Key_F3);
    QTest::keyClick(mainWindow, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(playing(), kDasErste);
    QTest::keyClick(mainWindow, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(playing(), kSport); // around the start
    EXPECT_EQ(channels()->currentItem()->text(0), QStringLiteral("Sport 1"));
    EXPECT_EQ(vlcLaunches(), launches + 4);
}

// A receiver without the channel pages: the list says so; the rest works as ever.
TEST_F(ChannelListTest, ReceiverWithoutTheListPagesIsToldInTheList) {
    control("channel_pages=0");
    writeProfileString(exe + "config.ini", "Settings", "Channel List", "1");
    showWindow();
    connectToSimulator();
    EXPECT_EQ(child<QLabel>(*panel(), "panelMessage")->text(),
              QStringLiteral("This receiver offers no channel lists."));
    EXPECT_TRUE(ui::Dialogs::shown().empty());
    const std::size_t launches = vlcLaunches();
    QTest::keyClick(mainWindow, Qt::Key_Down, Qt::ControlModifier); // nothing to step through
    Q_EMIT child<ChannelView>(*mainWindow, "channelView")
        ->documentComplete(QStringLiteral("http://box/body"));
    EXPECT_EQ(vlcLaunches(), launches + 1);
    EXPECT_EQ(channelLabel(), "  Das Erste");
    EXPECT_TRUE(ui::Dialogs::shown().empty());
}

// The desktop's media controls: Next and Previous step as the keys do, Stop
// and Pause end the player, Play starts it through the lock test, and what
// plays is told to the desktop.
TEST_F(ChannelListTest, MediaControlsDriveThePlayerAndHearWhatPlays) {
    using Command = MediaControls::Command;
    showWindow();
    ASSERT_TRUE(fake.mediaControls.started());
    connectToSimulator();
    ASSERT_FALSE(fake.mediaControls.published.empty());
    EXPECT_TRUE(fake.mediaControls.published.back().playing);
    EXPECT_EQ(fake.mediaControls.published.back().channel, "Das Erste");

    fake.mediaControls.command(Command::Next);
    EXPECT_EQ(playing(), kZdf);
    EXPECT_EQ(fake.mediaControls.published.back().channel, "ZDF");
    EXPECT_EQ(fake.mediaControls.published.back().trackKey, "ZDF");
    // What is on now follows once the guide line has asked.
    EXPECT_TRUE(waitFor([&] { return !fake.mediaControls.published.back().nowOn.empty(); }));
    fake.mediaControls.command(Command::Previous);
    EXPECT_EQ(playing(), kDasErste);

    fake.mediaControls.command(Command::Stop);
    EXPECT_FALSE(fake.processes.isRunning("vlc"));
    EXPECT_FALSE(fake.mediaControls.published.back().playing);
    EXPECT_EQ(fake.mediaControls.published.back().channel, "Das Erste");
    fake.mediaControls.command(Command::Play);
    EXPECT_TRUE(waitFor([&] { return fake.processes.isRunning("vlc"); }));
    EXPECT_TRUE(fake.mediaControls.published.back().playing);
    fake.mediaControls.command(Command::Pause);
    EXPECT_FALSE(fake.processes.isRunning("vlc"));

    // Play on a locked channel: refused as any channel change refuses it.
    write(exe + "lst.lck", "  Das Erste\r\n\r\n");
    fake.mediaControls.command(Command::PlayPause);
    EXPECT_TRUE(waitFor([&] { return lockedShown(); }));
    EXPECT_FALSE(fake.processes.isRunning("vlc"));
    EXPECT_FALSE(fake.mediaControls.published.back().playing);

    ui::guarded([this] { mainWindow->shutDown(); });
    EXPECT_FALSE(fake.mediaControls.started());
}

// A player the user closes plays no more: the media controls say so (Play
// starts it again, and so does any zap). The ends of players the program
// ended itself (a zap, Stop) are no news.
TEST_F(ChannelListTest, APlayerClosedByTheUserIsStoppedForTheMediaControls) {
    using Command = MediaControls::Command;
    auto* watch = mainWindow->findChild<QTimer*>(QStringLiteral("recorderWatch"));
    ASSERT_NE(watch, nullptr);
    const auto player = [&] {
        for (const ProcessEntry& p : fake.processes.running)
            if (p.image == "vlc")
                return static_cast<int>(p.pid);
        return 0;
    };
    // The user closes the player: its process is gone and its end is known.
    const auto closeByUser = [&](int pid) {
        fake.launcher.exits[pid] = {ProgramExit::Kind::Code, 0};
        std::erase_if(fake.processes.running,
                      [&](const ProcessEntry& p) { return p.pid == std::uint32_t(pid); });
    };
    // One more look of the watch has run (from the next one on: a look
    // may have begun before).
    int looks = 0;
    QObject::connect(watch, &QTimer::timeout, mainWindow, [&] { ++looks; });
    const auto watched = [&] {
        const int now = looks;
        return waitFor([&] { return looks >= now + 2; });
    };
    showWindow();
    connectToSimulator();
    ASSERT_TRUE(fake.mediaControls.published.back().playing);

    // A zap ends the old player itself: its end changes nothing.
    const int before = player();
    QTest::keyClick(mainWindow, Qt::Key_Down, Qt::ControlModifier);
    ASSERT_NE(player(), before);
    fake.launcher.exits[before] = {ProgramExit::Kind::Signal, 15};
    ASSERT_TRUE(watched());
    EXPECT_TRUE(fake.mediaControls.published.back().playing);

    // Closed by the user: Stopped, with the channel still named.
    closeByUser(player());
    EXPECT_TRUE(waitFor([&] { return !fake.mediaControls.published.back().playing; }));
    EXPECT_EQ(fake.mediaControls.published.back().channel, "ZDF");
    // Play starts it again.
    fake.mediaControls.command(Command::Play);
    EXPECT_TRUE(waitFor([&] { return player() != 0; }));
    EXPECT_TRUE(waitFor([&] { return fake.mediaControls.published.back().playing; }));

    // Closed again, then a zap: a player as usual, and Playing.
    closeByUser(player());
    EXPECT_TRUE(waitFor([&] { return !fake.mediaControls.published.back().playing; }));
    const std::size_t launches = vlcLaunches();
    QTest::keyClick(mainWindow, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(vlcLaunches(), launches + 1);
    EXPECT_NE(player(), 0);
    EXPECT_TRUE(fake.mediaControls.published.back().playing);

    // Stopped by the program and played again: the stopped one's end is no news.
    const int stopped = player();
    fake.mediaControls.command(Command::Stop);
    EXPECT_TRUE(waitFor([&] { return !fake.mediaControls.published.back().playing; }));
    fake.mediaControls.command(Command::Play);
    EXPECT_TRUE(waitFor([&] { return fake.mediaControls.published.back().playing; }));
    fake.launcher.exits[stopped] = {ProgramExit::Kind::Signal, 15};
    ASSERT_TRUE(watched());
    EXPECT_TRUE(fake.mediaControls.published.back().playing);
}

// A zap made in the window (Enter in its list, its keys) asks the player's
// new window to give the focus back, so that the next key comes here too.
// A zap on the receiver's page, one while another window is active (the
// desktop's media keys) and one in the Desktop mode (its background gives
// the focus back itself) leave the focus as it was.
TEST_F(ChannelListTest, ZapsMadeInTheWindowKeepTheFocusThere) {
    using Command = MediaControls::Command;
    writeProfileString(exe + "config.ini", "Settings", "Channel List", "1");
    showWindow();
    connectToSimulator();
    const std::vector<std::uint32_t>& returns = fake.desktopBackground.focusReturns;
    EXPECT_TRUE(returns.empty()) << "the page's zaps at Connect";

    zapInList(1);
    ASSERT_EQ(returns.size(), 1u);
    EXPECT_EQ(returns.back(), fake.launcher.nextPid - 1) << "the new player's";
    QTest::keyClick(mainWindow, Qt::Key_Down, Qt::ControlModifier);
    ASSERT_EQ(returns.size(), 2u);
    EXPECT_EQ(returns.back(), fake.launcher.nextPid - 1);

    const std::size_t launches = vlcLaunches();
    Q_EMIT child<ChannelView>(*mainWindow, "channelView")
        ->documentComplete(QStringLiteral("http://box/body"));
    EXPECT_TRUE(waitFor([&] { return vlcLaunches() == launches + 1; }));
    EXPECT_EQ(returns.size(), 2u);

    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    QApplication::setActiveWindow(&elsewhere);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    fake.mediaControls.command(Command::Next);
    EXPECT_TRUE(waitFor([&] { return vlcLaunches() == launches + 2; }));
    EXPECT_EQ(returns.size(), 2u);
    elsewhere.hide();

    showWindow();
    child<QComboBox>(*mainWindow, "videoModeCombo")->setEditText(QStringLiteral("Desktop"));
    zapInList(3);
    EXPECT_EQ(vlcLaunches(), launches + 3);
    EXPECT_EQ(returns.size(), 2u);
    EXPECT_EQ(fake.desktopBackground.started.back(), fake.launcher.nextPid - 1);
}

// Without a place for the controls (no session bus) the program runs as before.
TEST_F(ChannelListTest, WithoutMediaControlsTheProgramRunsAsBefore) {
    fake.mediaControls.available = false;
    showWindow();
    connectToSimulator();
    EXPECT_TRUE(fake.processes.isRunning("vlc"));
    EXPECT_TRUE(ui::Dialogs::shown().empty());
    QTest::keyClick(mainWindow, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(playing(), kZdf);
}

} // namespace
} // namespace velmora::testing
