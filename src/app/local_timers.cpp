// "Record here": timers the program runs itself. At an event's start less
// the margin the program switches to the channel as a zap from the list
// does (the lock test included) and records it with the recorder into
// Record/, until the event's end plus the margin. The timers are kept in
// timers.lst beside config.ini.
#include "app/main_window.h"

#include "parental/lock_list.h"
#include "platform/program_files.h"
#include "receiver/channel_list_panel.h"
#include "receiver/guide_line.h"
#include "receiver/timer_list_window.h"
#include "ui/blinking_label.h"
#include "ui/dialogs.h"
#include "ui/log.h"

#include <QCheckBox>
#include <QDateTime>
#include <QTimer>
#include <QToolButton>

namespace velmora {

namespace {

// runLocalTimers is polled once a second, so a timer starts or stops at most about a second after
// its time.
constexpr int kLocalTimerTickMs = 1000;

// Seconds since the epoch as local clock time, hours and minutes only, e.g. a start at 20:58 local
// reads "20:58".
QString clockTime(std::int64_t seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds).toLocalTime().toString(QStringLiteral("HH:mm"));
}

// The timer as the messages name it, e.g. "News" on Channel 1, with title and channel turned from
// bytes to text.
QString described(const LocalTimer& timer) {
    return QStringLiteral("\"%1\" on %2").arg(ui::fromBytes(timer.title), ui::fromBytes(timer.channel));
}

} // namespace

void MainWindow::loadLocalTimers() {
    // The tick timer is created only once, however often this runs; it is started before the file
    // is read, so timers set later are run even if no file exists or reading fails.
    if (!m_localTimerTick) {
        m_localTimerTick = new QTimer(this);
        m_localTimerTick->setObjectName(QStringLiteral("localTimerTick"));
        connect(m_localTimerTick, &QTimer::timeout, this,
                [this] { ui::guarded([this] { runLocalTimers(); }); });
        m_localTimerTick->start(kLocalTimerTickMs);
    }
    const std::string path = program_files::localTimers(m_exeFolder);
    // No file: the timers in memory are left as they are and nothing is written.
    if (!m_platform.files.fileExists(path))
        return;
    std::string text;
    try {
        // A read failure is only logged; the timers in memory are left as they are.
        text = m_platform.files.readFile(path);
    } catch (const std::exception& e) {
        qCWarning(lcVelmora).noquote() << QStringLiteral("The timers on this computer could not be read: %1")
                                              .arg(ui::fromBytes(e.what()));
        return;
    }
    // The clock's UTC milliseconds are turned into whole seconds, the unit of the timers' start,
    // e.g. 1700000000500 ms gives 1700000000.
    LocalTimersRead read = readLocalTimers(text, m_platform.clock.utcMilliseconds() / 1000);
    for (const std::string& why : read.skipped)
        qCWarning(lcVelmora).noquote()
            << QStringLiteral("timers.lst: a timer was skipped, %1").arg(ui::fromBytes(why));
    for (const LocalTimer& timer : read.passed)
        qCInfo(lcVelmora).noquote() << QStringLiteral(
                                           "The timer for %1 at %2 passed while the program was off.")
                                           .arg(described(timer), clockTime(timer.start));
    // Overlapping lines (written by hand) keep the first.
    LocalTimerSchedule schedule;
    // schedule.add returns true for a timer it does not take because it overlaps one already
    // taken; the file's order decides which one stays.
    for (const LocalTimer& timer : read.timers)
        if (schedule.add(timer))
            qCWarning(lcVelmora).noquote()
                << QStringLiteral("timers.lst: the timer for %1 overlaps another; skipped.")
                       .arg(described(timer));
    m_localTimers.setTimers(schedule.timers());
    // The file is rewritten only when something was dropped: a skipped line, a passed timer, or an
    // overlap (the schedule then holds fewer timers than were read). Otherwise it stays untouched.
    if (!read.skipped.empty() || !read.passed.empty() || schedule.timers().size() != read.timers.size())
        saveLocalTimers();
    showLocalTimers();
}

// Writes the whole list each time. A write failure goes no further than this method: it becomes a
// notice and a warning, and the timers in memory stay as they are.
void MainWindow::saveLocalTimers() {
    try {
        m_platform.files.writePrivateFile(program_files::localTimers(m_exeFolder),
                                          localTimersText(m_localTimers.timers()));
    } catch (const std::exception& e) {
        const QString story =
            QStringLiteral("The timers on this computer could not be kept: %1").arg(ui::fromBytes(e.what()));
        showNotice(QStringLiteral("Timers not kept"), story);
        qCWarning(lcVelmora).noquote() << story;
    }
}

void MainWindow::showLocalTimers() {
    if (m_timerListWindow)
        m_timerListWindow->showLocalTimers(m_localTimers.timers(), m_localTimers.running());
}

// An empty result means no conflict. While a local timer records, none is reported. Otherwise a
// running recorder is one, and so is a player on another channel than the timer's; a player whose
// channel the list does not know is none.
QString MainWindow::localTimerConflict(const LocalTimer& timer) const {
    if (m_localRecording)
        return {};
    if (m_link.recorderRunning())
        return QStringLiteral("A recording runs now; %1 would end it.").arg(described(timer));
    if (m_playerRunning && m_channelList) {
        const std::optional<std::string> playing = m_channelList->playingReference();
        if (playing && *playing != timer.reference)
            return QStringLiteral("You watch another channel; %1 would switch to %2.")
                .arg(described(timer), ui::fromBytes(timer.channel));
    }
    return {};
}

// Checks in order: the link closing, an overlap with the timers already set (checked first because
// it cannot be overridden), then a conflict with what plays or records now, which the user may
// accept.
void MainWindow::setLocalTimer(const TimerRequest& request) {
    if (m_link.closing())
        return;
    LocalTimer timer;
    timer.reference = request.reference;
    timer.channel = request.channel;
    timer.title = request.title;
    timer.start = request.start;
    timer.duration = request.duration;
    // Every outcome, set or not, ends in this: the channel list hears the text and the timer
    // window is redrawn.
    const auto tell = [this](const QString& text) {
        if (m_channelList)
            m_channelList->tell(text);
        showLocalTimers();
    };
    if (const std::optional<std::size_t> other = overlappingTimer(m_localTimers.timers(), timer)) {
        const LocalTimer& there = m_localTimers.timers()[*other];
        tell(QStringLiteral("Not set: %1 overlaps the timer for %2 at %3 on this computer, which records one "
                            "channel at a time.")
                 .arg(described(timer), described(there), clockTime(there.start)));
        return;
    }
    const QString conflict = localTimerConflict(timer);
    if (!conflict.isEmpty()) {
        if (!ui::Dialogs::confirm(conflict +
                                  QStringLiteral(" Set the timer all the same? At %1 it then takes "
                                                 "over what plays or records.")
                                      .arg(clockTime(timer.recordFrom())))) {
            tell(QStringLiteral("Not set: %1.").arg(described(timer)));
            return;
        }
        // Marks the timer as accepted despite the conflict; startLocalTimer goes ahead for such a
        // timer where it would otherwise refuse.
        timer.overrides = true;
    }
    m_localTimers.add(timer);
    saveLocalTimers();
    tell(QStringLiteral("Set on this computer: %1 is recorded into Record/ from %2 to %3, 2 minutes before "
                        "and after the event, while the program runs.")
             .arg(described(timer), clockTime(timer.recordFrom()), clockTime(timer.recordUntil())));
    // Run at once rather than on the next tick, so a timer whose recording time has already begun
    // starts now.
    runLocalTimers();
}

void MainWindow::deleteLocalTimer(int index) {
    // An index outside the list, negative included, is ignored.
    if (index < 0 || static_cast<std::size_t>(index) >= m_localTimers.timers().size())
        return;
    // A copy: removing the entry from the list afterwards cannot touch it.
    const LocalTimer timer = m_localTimers.timers()[static_cast<std::size_t>(index)];
    // The timer that records now is ended through endLocalTimer, which also stops the recorder,
    // instead of being only removed.
    if (m_localTimers.running() && *m_localTimers.running() == timer) {
        endLocalTimer(timer, QStringLiteral("the timer was deleted"));
        return;
    }
    m_localTimers.remove(static_cast<std::size_t>(index));
    saveLocalTimers();
    showLocalTimers();
}

void MainWindow::runLocalTimers() {
    // The flag keeps this from running inside itself: a tick that arrives while a step is still
    // being worked through, as dialogs and requests may handle events, returns at once.
    if (m_runningLocalTimers || m_link.closing())
        return;
    m_runningLocalTimers = true;
    // Done clears the flag on every way out of this method, an exception included, as its
    // destructor runs when the method is left.
    struct Done {
        bool& running;
        ~Done() { running = false; }
    } done{m_runningLocalTimers};
    // One step per call: anything else due waits for the next tick, a second later.
    const LocalTimerStep step = m_localTimers.due(m_platform.clock.utcMilliseconds() / 1000);
    switch (step.kind) {
    case LocalTimerStep::Kind::Nothing:
        return;
    case LocalTimerStep::Kind::Start:
        startLocalTimer(step.timer);
        return;
    case LocalTimerStep::Kind::Stop:
        endLocalTimer(step.timer, QStringLiteral("its time is over"));
        return;
    // A timer whose time passed without a start is only logged and finished, with no notice.
    case LocalTimerStep::Kind::Drop:
        qCInfo(lcVelmora).noquote() << QStringLiteral("The timer for %1 at %2 passed unstarted.")
                                           .arg(described(step.timer), clockTime(step.timer.start));
        m_localTimers.finished(step.timer);
        saveLocalTimers();
        showLocalTimers();
        return;
    }
}

void MainWindow::startLocalTimer(const LocalTimer& timer) {
    // Each refusal tells the user in a notice, the log and the channel list, then finishes the
    // timer, saves and redraws.
    const auto refuse = [&](const QString& story) {
        showNotice(QStringLiteral("Timer not started"), story);
        qCWarning(lcVelmora).noquote() << story;
        if (m_channelList)
            m_channelList->tell(story);
        m_localTimers.finished(timer);
        saveLocalTimers();
        showLocalTimers();
    };
    // The checks run in order: connection, a conflict the timer was not set to override, then the
    // lock; a locked channel is refused even for an overriding timer.
    if (!m_connected || !m_channelList) {
        refuse(QStringLiteral("The timer for %1 did not start: the program is not connected to the receiver.")
                   .arg(described(timer)));
        return;
    }
    const QString conflict = localTimerConflict(timer);
    if (!conflict.isEmpty() && !timer.overrides) {
        refuse(QStringLiteral("The timer for %1 did not start: %2 (it was set without taking over).")
                   .arg(described(timer), conflict));
        return;
    }
    // A locked channel is not recorded: the lock list as it is now.
    m_link.loadLockText();
    if (lock_list::isLocked("  " + timer.channel, m_link.lockText())) {
        refuse(
            QStringLiteral("The timer for %1 did not start: the channel is locked.").arg(described(timer)));
        return;
    }
    // Here a remaining conflict is one the timer was set to override; it is reported and the timer
    // goes on.
    if (!conflict.isEmpty()) {
        const QString story =
            QStringLiteral("The timer for %1 takes over: %2").arg(described(timer), conflict);
        showNotice(QStringLiteral("Timer takes over"), story);
        qCInfo(lcVelmora).noquote() << story;
    }
    // The timer is marked started and m_localRecording set before any channel change, so the
    // change records, and localTimerConflict reports nothing from now on.
    m_localTimers.started(timer);
    m_localRecording = true;
    stopRecordingButton->setEnabled(true);
    showLocalTimers();
    qCInfo(lcVelmora).noquote() << QStringLiteral("The timer for %1 records until %2.")
                                       .arg(described(timer), clockTime(timer.recordUntil()));
    const std::optional<std::string> playing = m_channelList->playingReference();
    // The channel lists are read first if they are not loaded, so the zap below can find the
    // timer's channel.
    if (!m_channelList->loaded())
        readChannelLists();
    if (m_playerRunning && playing == timer.reference) {
        // The channel plays already: the same channel change, recording.
        m_guideLine->channelChange([this] { ui::guarded([this] { changeChannel(true); }); });
        return;
    }
    // The zap's channel change (onChannelZapped) records while m_localRecording holds.
    if (!m_channelList->zapToChannel(timer.reference))
        endLocalTimer(timer, QStringLiteral("the receiver did not switch to the channel"));
}

// Takes the timer by value, so it stays whole while finished changes the list it may have come
// from.
void MainWindow::endLocalTimer(LocalTimer timer, const QString& why) {
    m_localRecording = false;
    if (m_link.recorderRunning())
        m_link.stopRecorder();
    recordingLabel->setBlinking(false);
    recordingLabel->hide();
    // With automatic recording checked, the stop button is left enabled.
    if (!autoRecordCheck->isChecked())
        stopRecordingButton->setEnabled(false);
    m_localTimers.finished(timer);
    saveLocalTimers();
    showLocalTimers();
    const QString story = QStringLiteral("The timer for %1 has ended: %2.").arg(described(timer), why);
    showNotice(QStringLiteral("Timer ended"), story);
    qCInfo(lcVelmora).noquote() << story;
}

} // namespace velmora
