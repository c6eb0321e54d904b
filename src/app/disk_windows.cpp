// The receiver's recordings and timers, opened from the main window: built
// with its receiver address and password, asking on its client, copying into
// its Record folder, and playing a recording through the live player's path.
#include "app/main_window.h"

#include "platform/program_files.h"
#include "receiver/channel_list_panel.h"
#include "receiver/recordings_window.h"
#include "receiver/timer_list_window.h"
#include "ui/dialogs.h"
#include "ui/log.h"
#include "ui/status_bar.h"

#include <QLineEdit>

namespace velmora {

namespace {
// Shows the window first, then lifts it above the other windows and asks for it to be activated,
// so the raise and the activation act on a window that is on screen.
void bringUp(QWidget& window) {
    window.show();
    window.raise();
    window.activateWindow();
}
} // namespace

// Stores the addresses of both windows, through which openRecordings, openTimers,
// setReceiverTimer, deleteLocalTimer and closeDuringCopy reach them later, and gives the
// recordings window the main window's HTTP client to ask the receiver with.
void MainWindow::attachDiskWindows(RecordingsWindow& recordings, TimerListWindow& timers) {
    m_recordingsWindow = &recordings;
    m_timerListWindow = &timers;
    recordings.shareClient(m_httpClient);
    connect(&recordings, &RecordingsWindow::playRequested, this,
            [this](const QString& url, const QString& title) {
                ui::guarded([&] { playRecording(url, title); });
            });
    connect(&recordings, &RecordingsWindow::copyFolderChosen, this,
            [this](const QString& folder) { m_settings.copyFolder = ui::toBytes(folder); });
    // The two timer requests of the channel list are connected only if the channel list exists at
    // this call; if m_channelList is still null here, this method never connects them.
    if (m_channelList) {
        connect(m_channelList, &ChannelListPanel::receiverTimerRequested, this,
                [this](const TimerRequest& request) { ui::guarded([&] { setReceiverTimer(request); }); });
        connect(m_channelList, &ChannelListPanel::localTimerRequested, this,
                [this](const TimerRequest& request) { ui::guarded([&] { setLocalTimer(request); }); });
    }
    connect(&timers, &TimerListWindow::localTimerDeleteRequested, this,
            [this](int index) { ui::guarded([&] { deleteLocalTimer(index); }); });
}

void MainWindow::openRecordings() {
    // Does nothing before attachDiskWindows has run, or while the receiver link is closing.
    if (!m_recordingsWindow || m_link.closing())
        return;
    // The movie stream is asked at the address the receiver is reached at now.
    m_recordingsWindow->setReceiverHost(receiverHost(m_settings.receiverAddress));
    // Only an empty copy folder is filled in, so a folder the window already holds stays; the
    // default is the Record folder beside the program, with a trailing slash.
    if (m_recordingsWindow->copyFolder().empty())
        m_recordingsWindow->setCopyFolder(program_files::recordFolder(m_exeFolder) + "/");
    bringUp(*m_recordingsWindow);
    // The list is reloaded after the window is brought up, so it is already visible while the
    // receiver is asked.
    m_recordingsWindow->reload();
}

// Returns true when the close may go on: no recordings window, no copy running, or the user
// agreed, in which case the copy is cancelled first. False only when the user declines; closeEvent
// then ignores the close.
bool MainWindow::closeDuringCopy() {
    if (!m_recordingsWindow || !m_recordingsWindow->copying())
        return true;
    if (!ui::Dialogs::confirm(QStringLiteral("A recording is being copied. Close the program all the same? "
                                             "The copy stops; what came so far stays as a .part file.")))
        return false;
    m_recordingsWindow->cancelCopy();
    return true;
}

void MainWindow::openTimers() {
    if (!m_timerListWindow || m_link.closing())
        return;
    bringUp(*m_timerListWindow);
    m_timerListWindow->reload();
}

void MainWindow::setReceiverTimer(const TimerRequest& request) {
    if (!m_timerListWindow || m_link.closing())
        return;
    bringUp(*m_timerListWindow);
    // The timer window's message is read right after addTimer and repeated in the channel list, if
    // there is one.
    m_timerListWindow->addTimer(request);
    if (m_channelList)
        m_channelList->tell(m_timerListWindow->message());
}

void MainWindow::playRecording(const QString& url, const QString& title) {
    // If the link does not take the stream, nothing changes: the flags, the status bar and the
    // channel list stay as they were.
    if (!m_link.playStream(ui::toBytes(url)))
        return;
    // Not the tuned channel: the media controls and the list hear nothing of it.
    m_playerRunning = false;
    // Published after m_playerRunning is cleared, so the media state no longer shows the tuned
    // channel as playing.
    publishMediaState();
    const QString what = QStringLiteral("the recording \"%1\"").arg(title);
    if (m_channelList)
        m_channelList->showPlayingElsewhere(what);
    // Status bar panel 1 names the recording; panel 0 gets the notice below.
    statusBar->setPanelText(1, QStringLiteral("Recording: ") + title);
    showNotice(QStringLiteral("Recording plays"),
               QStringLiteral("The receiver's stream now carries %1: live TV there is interrupted until "
                              "the next zap.")
                   .arg(what));
}

} // namespace velmora
