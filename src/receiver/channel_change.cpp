// Every completed document of the channel view may be a channel change: the
// player is restarted on the receiver's current channel.
#include "app/main_window.h"

#include "parental/lock_list.h"
#include "playback/programs.h"
#include "receiver/guide_line.h"
#include "ui/dialogs.h"
#include "ui/effect_label.h"
#include "ui/status_bar.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace velmora {

namespace {
// Both programs are stopped by image name, so instances that this program did not start end too.
void stopPlayers(Processes& processes) {
    reapProcesses(processes, kSecondPlayerImage);
    reapProcesses(processes, kPlayerImage);
}
} // namespace

// The old players stop, the current channel name is read from the receiver, and the player starts
// on the playlist; only then is the lock checked. A locked channel is stopped again after it has
// started.
void MainWindow::onDocumentComplete(const QString& address) {
    (void)address; // any document counts; its address is not looked at
    lockedLabel->hide();
    // The lock list is read anew on each document, so edits to it apply from the next channel
    // change.
    m_lockText = lock_list::readLockText(m_platform.files, lock_list::path(m_exeFolder));
    const std::string tempFolder = ui::toBytes(m_tempFolder->text());

    stopPlayers(m_platform.processes);
    channelLabel->repaint();
    channelLabel->setBytes("  " + m_httpClient.get(receiverUrl("/channels/getcurrent")));
    launchPlayer(m_platform, livePlayerParameters(tempFolder), std::string());
    statusBar->setPanelText(1, QStringLiteral("Channel: ") + ui::fromBytes(channelLabel->bytes()));

    if (autoRecordCheck->isChecked())
        startRecording();

    if (lock_list::isLocked(channelLabel->bytes(), m_lockText)) {
        lockedLabel->show();
        stopPlayers(m_platform.processes);
    }
    // A shown label means the channel is locked.
    m_guideLine->channelChanged(!lockedLabel->isHidden());
}

// This is the first half of onDocumentComplete, without the lock check, automatic recording or
// status bar update.
void MainWindow::playCurrentChannel() {
    const std::string tempFolder = ui::toBytes(m_tempFolder->text());
    stopPlayers(m_platform.processes);
    channelLabel->repaint();
    channelLabel->setBytes("  " + m_httpClient.get(receiverUrl("/channels/getcurrent")));
    launchPlayer(m_platform, livePlayerParameters(tempFolder), std::string());
}

} // namespace velmora
