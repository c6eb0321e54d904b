// The receiver's recordings and timers opened from the main window, against
// the receiver simulator: where the user finds them, the receiver address
// and Record folder they work with, a recording played through the live
// player's path, and the main window's client shared with the channel
// changes.
#include "env_guard.h"
#include "find_child.h"
#include "gui_wait.h"
#include "simulator_main_window_fixture.h"

#include "http/client.h"
#include "platform/ini.h"
#include "receiver/channel_list_panel.h"
#include "receiver/channel_view.h"
#include "receiver/receiver_disk.h"
#include "receiver/recordings_window.h"
#include "receiver/timer_list_window.h"
#include "ui/radio_group.h"
#include "ui/status_bar.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <sys/stat.h>

#include <ctime>
#include <memory>

namespace velmora::testing {
namespace {

const std::string kTagesschauStream = "/hdd/movie/25-01-15%20-%20Das%20Erste%20-%20Tagesschau.ts";

class DiskWindowsInMainWindowTest : public MainWindowOnSimulatorTest {
protected:
    std::string url(const std::string& path) const { return "http://root:dreambox@" + receiver() + path; }
    void pageCompletes() {
        Q_EMIT child<ChannelView>(*mainWindow, "channelView")
            ->documentComplete(QStringLiteral("http://box/body"));
    }

    RecordingsWindow& recordings() const { return windows->recordingsWindow; }
    TimerListWindow& timers() const { return windows->timerListWindow; }
    ChannelListPanel& panel() const { return windows->channelListPanel; }
    QTreeWidget* recordingsTable() const { return child<QTreeWidget>(recordings(), "recordingsTable"); }
    std::vector<Launch> vlcLaunches() const {
        std::vector<Launch> found;
        for (const Launch& launch : fake.launcher.launches)
            if (launch.program.find("vlc") != std::string::npos)
                found.push_back(launch);
        return found;
    }
};

// Two buttons in the frame's title line beside "Channels", with their keys:
// each opens its window read anew from the receiver the main window names,
// and copies go into the Record folder beside the program, byte for byte as
// the receiver sends them.
TEST_F(DiskWindowsInMainWindowTest, TitleLineOpensTheRecordingsAndTheTimers) {
    showWindow();
    auto* group = child<QGroupBox>(*mainWindow, "mainGroup");
    for (const char* name : {"recordingsButton", "timersButton"}) {
        SCOPED_TRACE(name);
        auto* button = child<QToolButton>(*mainWindow, name);
        EXPECT_TRUE(button->isVisibleTo(mainWindow));
        const QRect place = button->geometry();
        EXPECT_LE(place.bottom(), 15);
        for (QWidget* other : group->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (other != button && other->objectName() != QLatin1String("channelListPanel")) {
                EXPECT_FALSE(other->geometry().intersects(place)) << other->objectName().toStdString();
            }
        }
    }
    EXPECT_TRUE(
        child<QToolButton>(*mainWindow, "recordingsButton")->toolTip().contains(QStringLiteral("(F4)")));
    EXPECT_TRUE(child<QToolButton>(*mainWindow, "timersButton")->toolTip().contains(QStringLiteral("(F5)")));
    EXPECT_FALSE(recordings().isVisible());
    EXPECT_FALSE(timers().isVisible());

    connectToSimulator();
    QTest::keyClick(mainWindow, Qt::Key_F4);
    ASSERT_TRUE(recordings().isVisible());
    EXPECT_TRUE(recordings().isWindow());
    ASSERT_EQ(recordingsTable()->topLevelItemCount(), 4);
    EXPECT_EQ(recordings().copyFolder(), exe + "Record/");

    QTest::mouseClick(child<QToolButton>(*mainWindow, "timersButton"), Qt::LeftButton);
    ASSERT_TRUE(timers().isVisible());
    EXPECT_TRUE(timers().isWindow());
    EXPECT_EQ(child<QTreeWidget>(timers(), "timerTable")->topLevelItemCount(), 3);

    // A copy of the first recording: into Record/ (made when missing), the
    // bytes of the receiver's own download.
    child<QPushButton>(recordings(), "copyButton")->click();
    http::Client direct;
    direct.request.basicAuthentication = true;
    const RecordingsAnswer listed = loadRecordings(direct, [this](const std::string& p) { return url(p); });
    ASSERT_EQ(listed.recordings.size(), 4u);
    const std::string original = direct.get(url(recordingDownloadPath(listed.recordings[0])));
    ASSERT_EQ(original.size(), 3645696u);
    EXPECT_EQ(read(exe + "Record/" + recordingCopyName(listed.recordings[0]) + ".ts"), original);
    EXPECT_TRUE(ui::Dialogs::shown().empty());
}

// Play ends the live player as a zap does and starts it on the receiver's
// movie stream, at the host the main window's address names; the status bar
// and the channel list say that the receiver's stream carries the
// recording. The next zap brings live TV back.
TEST_F(DiskWindowsInMainWindowTest, PlayGoesThroughTheLivePlayersPath) {
    writeProfileString(exe + "config.ini", "Settings", "Channel List", "1");
    showWindow();
    connectToSimulator();
    ASSERT_TRUE(panel().knowsPlaying());
    ASSERT_TRUE(fake.processes.isRunning("vlc"));
    const std::uint32_t livePid = fake.launcher.nextPid - 1;
    const std::size_t launches = vlcLaunches().size();

    QTest::keyClick(mainWindow, Qt::Key_F4);
    ASSERT_EQ(recordingsTable()->topLevelItemCount(), 4);
    recordingsTable()->setCurrentItem(recordingsTable()->topLevelItem(0));
    child<QPushButton>(recordings(), "playButton")->click();

    ASSERT_EQ(vlcLaunches().size(), launches + 1);
    EXPECT_EQ(vlcLaunches().back().parameters,
              "-I dummy http://127.0.0.1:" + std::to_string(m_sim->moviePort()) + kTagesschauStream);
    EXPECT_NE(std::find(fake.processes.terminated.begin(), fake.processes.terminated.end(), livePid),
              fake.processes.terminated.end());
    EXPECT_EQ(fake.processes.count("vlc"), 1);
    EXPECT_EQ(statusPanel(0), QStringLiteral("Recording plays"));
    EXPECT_TRUE(child<ui::PanelStatusBar>(*mainWindow, "statusBar")
                    ->panelToolTip(0)
                    .contains(QStringLiteral("live TV there is interrupted")));
    EXPECT_EQ(statusPanel(1), QStringLiteral("Recording: Tagesschau"));
    EXPECT_FALSE(panel().knowsPlaying());
    EXPECT_EQ(child<QLabel>(panel(), "panelMessage")->text(),
              QStringLiteral("The receiver plays the recording \"Tagesschau\"; a zap brings live TV back."));
    EXPECT_TRUE(ui::Dialogs::shown().empty());

    // A zap on the receiver's page: the live player again, the list follows.
    pageCompletes();
    ASSERT_TRUE(waitFor([&] { return vlcLaunches().size() == launches + 2; }));
    EXPECT_EQ(vlcLaunches().back().parameters.find("http://"), std::string::npos);
    EXPECT_TRUE(panel().knowsPlaying());
    EXPECT_EQ(child<QLabel>(panel(), "panelMessage")->text(), QString());
}

// The windows ask on the main window's client, which takes one request at a
// time: a page's channel change that comes while a window waits runs once
// the answer is in, and a window asked to read while a channel change waits
// says so and sends nothing.
TEST_F(DiskWindowsInMainWindowTest, TheSharedClientIsWaitedForNeverFailedAtOnce) {
    showWindow();
    connectToSimulator();
    QTest::keyClick(mainWindow, Qt::Key_F4);
    QTest::keyClick(mainWindow, Qt::Key_F5);
    ASSERT_EQ(recordingsTable()->topLevelItemCount(), 4);
    control("slow_ms=400");

    struct Case {
        const char* window;
        std::function<bool()> waiting;
        QWidget* shown;
    };
    const Case cases[] = {
        {"recordings", [this] { return recordings().waitingForReceiver(); }, &recordings()},
        {"timers", [this] { return timers().waitingForReceiver(); }, &timers()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        const std::size_t launches = vlcLaunches().size();
        bool completed = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!completed && c.waiting() && mainWindow->httpClient().busy()) {
                completed = true;
                pageCompletes();
            }
        });
        watch.start(5);
        child<QPushButton>(*c.shown, "refreshButton")->click();
        watch.stop();
        ASSERT_TRUE(completed);
        ASSERT_TRUE(waitFor([&] { return vlcLaunches().size() == launches + 1; }));
        EXPECT_TRUE(ui::Dialogs::shown().empty()) << ui::Dialogs::shown().front().text.toStdString();
        EXPECT_NE(child<QLabel>(*c.shown, "messageLabel")->text(),
                  QStringLiteral("The receiver is busy with another request; try again in a moment."));
    }

    // The other way round: a channel change waits on the client.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        bool clicked = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!clicked && mainWindow->httpClient().busy()) {
                clicked = true;
                child<QPushButton>(*c.shown, "refreshButton")->click();
            }
        });
        watch.start(5);
        const std::size_t launches = vlcLaunches().size();
        pageCompletes();
        ASSERT_TRUE(waitFor([&] { return vlcLaunches().size() == launches + 1; }));
        watch.stop();
        ASSERT_TRUE(clicked);
        EXPECT_EQ(child<QLabel>(*c.shown, "messageLabel")->text(),
                  QStringLiteral("The receiver is busy with another request; try again in a moment."));
        EXPECT_TRUE(ui::Dialogs::shown().empty()) << ui::Dialogs::shown().front().text.toStdString();
    }
    EXPECT_EQ(recordingsTable()->topLevelItemCount(), 4);
}

// On an event of the guide: "Record on the receiver" and "Switch to it at
// start" send the channel and the event's own start and length, after the
// check against the receiver's timers; the timer list opens with the answer,
// which the channel list repeats. An event that has ended offers neither.
TEST_F(DiskWindowsInMainWindowTest, TimersFromTheGuide) {
    struct TimeZoneBack {
        ~TimeZoneBack() { ::tzset(); }
    } timeZoneBack;
    const EnvGuard berlin("TZ", std::string("CET-1CEST,M3.5.0,M10.5.0/3"));
    ::tzset();
    // The simulator's timers and guide on the program's clock: 20:25 in Berlin.
    m_sim->stop();
    sim::Options options;
    options.behaviour.guideTime = fake.clock.utcMs / 1000;
    m_sim = std::make_unique<sim::Simulator>(options);
    m_sim->start();
    writeProfileString(exe + "config.ini", "Settings", "Channel List", "1");
    showWindow();
    connectToSimulator();
    QTest::mouseClick(child<QPushButton>(panel(), "guideButton"), Qt::LeftButton);
    auto* guide = child<QTreeWidget>(panel(), "guideTable");
    ASSERT_GE(guide->topLevelItemCount(), 5);
    auto* record = child<QPushButton>(panel(), "recordOnReceiverButton");
    auto* switchTo = child<QPushButton>(panel(), "switchAtStartButton");
    auto* timerTable = child<QTreeWidget>(timers(), "timerTable");
    const auto timerRows = [&] {
        std::vector<std::string> rows;
        for (int i = 0; i < timerTable->topLevelItemCount(); ++i) {
            QStringList cells;
            for (int column = 0; column < 5; ++column)
                cells << timerTable->topLevelItem(i)->text(column);
            rows.push_back(cells.join(QStringLiteral(" | ")).toStdString());
        }
        return rows;
    };

    // Tagesschau 20:00 to 20:15 has ended; Tatort is on air and chosen.
    guide->setCurrentItem(guide->topLevelItem(0));
    EXPECT_FALSE(record->isEnabled());
    EXPECT_FALSE(switchTo->isEnabled());
    guide->setCurrentItem(guide->topLevelItem(1));
    ASSERT_EQ(guide->currentItem()->text(1), QStringLiteral("Tatort"));
    ASSERT_TRUE(record->isEnabled());
    record->click();
    ASSERT_TRUE(timers().isVisible());
    const QString created = QStringLiteral("The receiver set the timer for \"Tatort\".");
    EXPECT_EQ(child<QLabel>(timers(), "messageLabel")->text(), created);
    EXPECT_EQ(child<QLabel>(panel(), "panelMessage")->text(), created);
    const std::vector<std::string> expected = {
        "Mo Tu We Th Fr 20:00 | 15 | Das Erste | Tagesschau | Record",
        "20.04.2010 19:30 | 1 | Das Erste | Sportschau | Switch",
        "21.04.2010 20:15 | 90 | Das Erste | Tatort | Record",
        "22.04.2010 20:45 | 110 | ZDF | Tom & Jerry's Party | Record, then Standby"};
    EXPECT_EQ(timerRows(), expected);

    // The same again is in the way of the timer just set: nothing is sent.
    record->click();
    const QString conflict = QStringLiteral(
        "Nothing was sent: \"Tatort\" overlaps the timer \"Tatort\" on Das Erste (21.04.2010 20:15).");
    EXPECT_EQ(child<QLabel>(timers(), "messageLabel")->text(), conflict);
    EXPECT_EQ(child<QLabel>(panel(), "panelMessage")->text(), conflict);
    EXPECT_EQ(timerRows(), expected);

    // The guide's menu offers the same: a switch at 23:00.
    guide->setCurrentItem(guide->topLevelItem(4));
    const QList<QAction*> menu = guide->actions();
    ASSERT_EQ(menu.size(), 3);
    EXPECT_EQ(menu[1]->text(), QStringLiteral("Switch to it at start"));
    EXPECT_EQ(menu[2]->text(), QStringLiteral("Record here"));
    menu[1]->trigger();
    EXPECT_EQ(child<QLabel>(panel(), "panelMessage")->text(),
              QStringLiteral("The receiver set the timer for \"Tagesschau\"."));
    ASSERT_EQ(timerTable->topLevelItemCount(), 5);
    EXPECT_EQ(timerRows()[3], "21.04.2010 23:00 | 15 | Das Erste | Tagesschau | Switch");
    EXPECT_TRUE(ui::Dialogs::shown().empty());
}

// "Copy Folder" in config.ini: where the copies go, Record/ beside the
// program while there is none; written at close only once the user chose a
// folder, so that an existing file keeps its bytes.
TEST_F(DiskWindowsInMainWindowTest, TheCopyFolderIsASetting) {
    struct Case {
        const char* stored; // nullptr: no such key
        const char* chosen; // nullptr: the user chose none
        std::string folder; // where copies go after the choice
        const char* written;
    };
    const std::string elsewhere = m_dir.path() + "elsewhere/";
    const Case cases[] = {
        {nullptr, nullptr, exe + "Record/", ""},
        {nullptr, "/srv/films/", "/srv/films/", "/srv/films/"},
        {"/srv/films", nullptr, "/srv/films/", "/srv/films"},
        {"/srv/films/", "/srv/films/", "/srv/films/", "/srv/films/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(missing)");
        systemPlatform().files.removeFile(exe + "config.ini");
        if (c.stored)
            writeProfileString(exe + "config.ini", "Settings", "Copy Folder", c.stored);
        const std::string before = exists(exe + "config.ini") ? read(exe + "config.ini") : std::string();
        openWindows(fake.platform);
        showWindow();
        QTest::keyClick(mainWindow, Qt::Key_F4);
        if (c.chosen) {
            recordings().setCopyFolder(c.chosen);
            Q_EMIT recordings().copyFolderChosen(QString::fromStdString(c.chosen));
        }
        EXPECT_EQ(recordings().copyFolder(), c.folder);
        ui::guarded([this] { mainWindow->shutDown(); });
        EXPECT_EQ(readProfileString(exe + "config.ini", "Settings", "Copy Folder"), c.written);
        if (c.stored && c.chosen && std::string(c.stored) == c.chosen) {
            EXPECT_EQ(read(exe + "config.ini").find("Copy Folder"), before.find("Copy Folder"));
        }
    }
}

// Closing the program while a copy runs asks first: No keeps the program and
// the copy going; Yes stops the copy, which never looks complete.
TEST_F(DiskWindowsInMainWindowTest, ClosingDuringACopyAsksFirst) {
    showWindow();
    connectToSimulator();
    QTest::keyClick(mainWindow, Qt::Key_F4);
    ASSERT_EQ(recordingsTable()->topLevelItemCount(), 4);
    control("slow_ms=500");
    const std::string copied = exe + "Record/25-01-15 - Das Erste - Tagesschau.ts";
    for (const bool answer : {false, true}) {
        SCOPED_TRACE(answer ? "Yes" : "No");
        ui::Dialogs::clearShown();
        ui::Dialogs::setNextAnswer(answer);
        systemPlatform().files.removeFile(copied);
        bool asked = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!asked && recordings().copying()) {
                asked = true;
                mainWindow->close();
            }
        });
        watch.start(5);
        child<QPushButton>(recordings(), "copyButton")->click();
        watch.stop();
        ASSERT_TRUE(asked);
        ASSERT_EQ(ui::Dialogs::shown().size(), 1u);
        EXPECT_EQ(ui::Dialogs::shown()[0].text,
                  QStringLiteral("A recording is being copied. Close the program all the same? The copy "
                                 "stops; what came so far stays as a .part file."));
        EXPECT_EQ(mainWindow->closing(), answer);
        EXPECT_EQ(exists(copied), !answer);
        if (answer) {
            EXPECT_TRUE(child<QLabel>(recordings(), "messageLabel")
                            ->text()
                            .startsWith(QStringLiteral("Copy cancelled.")))
                << child<QLabel>(recordings(), "messageLabel")->text().toStdString();
        }
    }
}

} // namespace
} // namespace velmora::testing

namespace velmora::testing {
namespace {

const std::string kDasErste = "1:0:1:6dca:44d:1:c00000:0:0:0:";
const std::string kZdf = "1:0:1:6d66:437:1:c00000:0:0:0:";

class LocalTimerTest : public DiskWindowsInMainWindowTest {
protected:
    void SetUp() override {
        DiskWindowsInMainWindowTest::SetUp();
        ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        ::tzset();
        // The simulator's guide on the program's clock: 20:25 in Berlin.
        m_sim->stop();
        sim::Options options;
        options.behaviour.guideTime = fake.clock.utcMs / 1000;
        m_sim = std::make_unique<sim::Simulator>(options);
        m_sim->start();
        writeProfileString(exe + "config.ini", "Settings", "Channel List", "1");
    }
    void TearDown() override {
        DiskWindowsInMainWindowTest::TearDown();
        ::unsetenv("TZ");
        ::tzset();
    }
    void startProgram() {
        showWindow();
        connectToSimulator();
        // Silent recording: the recorder alone.
        child<ui::RadioGroup>(*settingsWindow, "recordModeGroup")->setItemIndex(1);
    }
    std::string playing() {
        http::Client c;
        c.request.basicAuthentication = true;
        c.onAuthorization = [](http::Client&, bool& handled) { handled = true; };
        return c.get(url("/cgi-bin/currentService"));
    }
    void zapInList(int row) {
        auto* channels = child<QTreeWidget>(panel(), "channelTable");
        channels->setCurrentItem(channels->topLevelItem(row));
        QTest::keyClick(channels, Qt::Key_Return);
    }
    // "Record here" on the guide's row `row` of the list's channel `channel`.
    void recordHere(int channel, int row) {
        auto* channels = child<QTreeWidget>(panel(), "channelTable");
        channels->setCurrentItem(channels->topLevelItem(channel));
        QTest::mouseClick(child<QPushButton>(panel(), "guideButton"), Qt::LeftButton);
        auto* guide = child<QTreeWidget>(panel(), "guideTable");
        ASSERT_GT(guide->topLevelItemCount(), row);
        guide->setCurrentItem(guide->topLevelItem(row));
        auto* button = child<QPushButton>(panel(), "recordHereButton");
        ASSERT_TRUE(button->isEnabled());
        button->click();
    }
    QString panelMessage() const { return child<QLabel>(panel(), "panelMessage")->text(); }
    std::size_t recorderLaunches() const {
        std::size_t found = 0;
        for (const Launch& launch : fake.launcher.launches)
            found += launch.program.find("wget") != std::string::npos;
        return found;
    }
    // Moves the program's clock and gives the timers' tick its turn.
    void clockAt(std::int64_t seconds) {
        fake.clock.utcMs = seconds * 1000;
        settle(std::chrono::milliseconds(1300));
    }
    QStringList localRows() const {
        QStringList rows;
        auto* table = child<QTreeWidget>(timers(), "localTimerTable");
        for (int i = 0; i < table->topLevelItemCount(); ++i)
            rows << table->topLevelItem(i)->text(3) + QStringLiteral(" | ") + table->topLevelItem(i)->text(4);
        return rows;
    }
};

// "Record here" while another channel plays: the conflict is asked about
// and the timer kept in timers.lst (owner only); a second one in its time
// is refused. After a restart the timer is read back; at its start less two
// minutes the program zaps and starts the recorder, at its end plus two
// minutes it stops it, and the timer is gone from the list and the file.
TEST_F(LocalTimerTest, RecordHereZapsRecordsAndStopsOnItsOwnAcrossARestart) {
    startProgram();
    zapInList(1); // ZDF
    ASSERT_EQ(playing(), kZdf);
    ui::Dialogs::clearShown();
    ui::Dialogs::setNextAnswer(true);
    EXPECT_TRUE(child<QPushButton>(panel(), "recordHereButton")
                    ->toolTip()
                    .contains(QStringLiteral("from 2 minutes before its start to 2 minutes after its end")));
    // Das Erste's Tagesthemen, 21:45 to 22:15 in Berlin.
    recordHere(0, 2);
    const std::vector<ShownDialog> asked = dialogs(DialogKind::Confirm);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].text.startsWith(QStringLiteral("You watch another channel;")))
        << asked[0].text.toStdString();
    EXPECT_TRUE(asked[0].text.contains(QStringLiteral("At 21:43 it then takes over")))
        << asked[0].text.toStdString();
    EXPECT_EQ(panelMessage(),
              QStringLiteral("Set on this computer: \"Tagesthemen\" on Das Erste is recorded into "
                             "Record/ from 21:43 to 22:17, 2 minutes before and after the event, "
                             "while the program runs."));
    ASSERT_EQ(mainWindow->localTimers().timers().size(), 1u);
    const LocalTimer timer = mainWindow->localTimers().timers()[0];
    EXPECT_EQ(timer.reference, kDasErste);
    EXPECT_TRUE(timer.overrides);
    struct stat file {};
    ASSERT_EQ(::stat((exe + "timers.lst").c_str(), &file), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(read(exe + "timers.lst"), localTimersText({timer}));

    // The same event again, and Sportschau right after it (the margins
    // meet): one tuner, refused without a question.
    ui::Dialogs::clearShown();
    for (int row : {2, 3}) {
        recordHere(0, row);
        EXPECT_TRUE(panelMessage().startsWith(QStringLiteral("Not set: "))) << panelMessage().toStdString();
        EXPECT_TRUE(
            panelMessage().contains(QStringLiteral("overlaps the timer for \"Tagesthemen\" on Das Erste")));
    }
    EXPECT_TRUE(ui::Dialogs::shown().empty());
    EXPECT_EQ(mainWindow->localTimers().timers().size(), 1u);

    // A restart: the second program reads the timer back and shows it.
    destroyWindows();
    openWindows(fake.platform);
    startProgram();
    ASSERT_EQ(mainWindow->localTimers().timers().size(), 1u);
    EXPECT_EQ(mainWindow->localTimers().timers()[0], timer);
    EXPECT_EQ(localRows(), QStringList{QStringLiteral("Tagesthemen | Waiting")});
    ASSERT_EQ(playing(), kZdf);

    const std::size_t launched = recorderLaunches();
    clockAt(timer.start - kLocalTimerMarginSeconds - 2);
    EXPECT_EQ(recorderLaunches(), launched);
    clockAt(timer.start - kLocalTimerMarginSeconds);
    ASSERT_TRUE(waitFor([&] { return recorderLaunches() == launched + 1; }));
    EXPECT_EQ(playing(), kDasErste);
    EXPECT_TRUE(fake.processes.isRunning("wget"));
    EXPECT_EQ(localRows(), QStringList{QStringLiteral("Tagesthemen | Recording")});
    EXPECT_TRUE(child<ui::PanelStatusBar>(*mainWindow, "statusBar")
                    ->panelToolTip(0)
                    .startsWith(QStringLiteral("The timer for \"Tagesthemen\" on Das Erste takes over")));

    clockAt(timer.start + timer.duration + kLocalTimerMarginSeconds - 2);
    EXPECT_TRUE(fake.processes.isRunning("wget"));
    clockAt(timer.start + timer.duration + kLocalTimerMarginSeconds);
    ASSERT_TRUE(waitFor([&] { return !fake.processes.isRunning("wget"); }));
    EXPECT_EQ(recorderLaunches(), launched + 1);
    EXPECT_TRUE(mainWindow->localTimers().timers().empty());
    EXPECT_TRUE(localRows().isEmpty());
    EXPECT_EQ(read(exe + "timers.lst"), "");
}

// A timer on a channel that is locked when it starts records nothing, and
// the user is told; one set without a conflict gives way to a recording the
// user runs at its start.
TEST_F(LocalTimerTest, ALockedChannelOrAConflictArisenSinceIsNotRecorded) {
    startProgram();
    ASSERT_EQ(playing(), kDasErste);
    recordHere(0, 2); // Tagesthemen: Das Erste plays, nothing to ask
    EXPECT_TRUE(dialogs(DialogKind::Confirm).empty());
    ASSERT_EQ(mainWindow->localTimers().timers().size(), 1u);
    const LocalTimer timer = mainWindow->localTimers().timers()[0];
    EXPECT_FALSE(timer.overrides);
    write(exe + "lst.lck", "  Das Erste\r\n\r\n");
    const std::size_t launched = recorderLaunches();
    clockAt(timer.start - kLocalTimerMarginSeconds);
    EXPECT_EQ(recorderLaunches(), launched);
    EXPECT_TRUE(mainWindow->localTimers().timers().empty());
    EXPECT_EQ(
        child<ui::PanelStatusBar>(*mainWindow, "statusBar")->panelToolTip(0),
        QStringLiteral("The timer for \"Tagesthemen\" on Das Erste did not start: the channel is locked."));

    // Sportschau, set quietly; at its start the user watches ZDF.
    write(exe + "lst.lck", "");
    recordHere(0, 3);
    ASSERT_EQ(mainWindow->localTimers().timers().size(), 1u);
    const LocalTimer later = mainWindow->localTimers().timers()[0];
    zapInList(1);
    ASSERT_EQ(playing(), kZdf);
    clockAt(later.start - kLocalTimerMarginSeconds);
    EXPECT_EQ(recorderLaunches(), launched);
    EXPECT_EQ(playing(), kZdf);
    EXPECT_TRUE(child<ui::PanelStatusBar>(*mainWindow, "statusBar")
                    ->panelToolTip(0)
                    .startsWith(QStringLiteral(
                        "The timer for \"Sportschau\" on Das Erste did not start: You watch")));
}

} // namespace
} // namespace velmora::testing
