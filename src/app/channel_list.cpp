// The channel list beside the channel view: shown on demand, read from the
// receiver once per Connect, and its zaps run the channel change a zap on the
// receiver's own page runs. The previous and next channel keys work whether
// the list is shown or not.
#include "app/main_window.h"

#include "receiver/channel_list_panel.h"
#include "receiver/current_service.h"
#include "receiver/guide_line.h"
#include "receiver/recordings_window.h"
#include "receiver/timer_list_window.h"
#include "ui/dialogs.h"
#include "ui/effect_label.h"
#include "ui/log.h"
#include "ui/window_placement.h"

#include <algorithm>

#include <QCheckBox>
#include <QGroupBox>
#include <QTimer>
#include <QToolButton>

namespace velmora {

namespace {
// The main window as it always was, and the list's room beside it.
constexpr int kWindowWidth = 702;
constexpr int kWindowHeight = 454;
constexpr int kChannelListWidth = 600;
// On a narrow screen the list takes the room the screen leaves, down to this.
constexpr int kChannelListMinWidth = 420;
// How often a channel change that found the client busy looks again.
constexpr int kClientFreeRetryMs = 20;
// The list's room beside the window: as planned, or what the screen leaves
// (the window's frame counted), but never less than the least that serves.
int channelListWidth(const QWidget& window) {
    const QRect area = ui::freeDesktopArea(window);
    if (area.isEmpty())
        return kChannelListWidth;
    const int frame = window.frameGeometry().width() - window.geometry().width();
    const int room = area.width() - frame - kWindowWidth;
    return std::clamp(room, kChannelListMinWidth, kChannelListWidth);
}
} // namespace

void MainWindow::attachChannelList(ChannelListPanel& panel) {
    m_channelList = &panel;
    panel.setParent(this);
    panel.setGeometry(kWindowWidth, 4, channelListWidth(*this) - 6, kWindowHeight - 8);
    panel.hide();
    connect(&panel, &ChannelListPanel::channelZapped, this,
            [this](const QString& reference) { ui::guarded([&] { onChannelZapped(reference); }); });
    connect(&panel, &ChannelListPanel::zapNotDone, this,
            [this](const QString& message) { showNotice(message, message); });
}

void MainWindow::setChannelListShown(bool shown) {
    if (!m_channelList)
        return;
    m_settings.channelListShown = shown;
    channelListButton->setChecked(shown);
    const int listWidth = channelListWidth(*this);
    m_channelList->resize(listWidth - 6, kWindowHeight - 8);
    setFixedSize(shown ? kWindowWidth + listWidth : kWindowWidth, kWindowHeight);
    if (shown)
        ui::keepRightEdgeOnScreen(*this);
    m_channelList->setVisible(shown);
    if (shown && m_connected && !m_channelListsRead)
        readChannelLists();
}

void MainWindow::toggleChannelList() {
    setChannelListShown(!m_settings.channelListShown);
}

void MainWindow::readChannelLists() {
    if (!m_channelList || m_link.closing())
        return;
    m_channelListsRead = true;
    m_channelList->reload();
    followPlayingChannel();
}

void MainWindow::followPlayingChannel() {
    if (!m_channelList || !m_channelList->loaded() || m_link.closing() || m_httpClient.busy())
        return;
    try {
        const std::optional<std::string> reference =
            parseCurrentService(m_httpClient.get(m_link.url(kCurrentServicePath)));
        if (reference)
            m_channelList->showPlaying(*reference);
    } catch (const std::exception& e) {
        // The list then steps from the row chosen in it.
        qCWarning(lcVelmora).noquote() << QStringLiteral("The receiver did not say which channel plays: %1")
                                              .arg(ui::fromBytes(e.what()));
    }
}

void MainWindow::stepChannel(int step) {
    if (!m_channelList || !m_connected || m_link.closing())
        return;
    if (!m_channelListsRead)
        readChannelLists();
    else if (!m_channelList->knowsPlaying())
        followPlayingChannel();
    if (m_channelList->loaded())
        m_channelList->stepChannel(step);
}

void MainWindow::onChannelZapped(const QString& reference) {
    // The list has marked it already. A local timer records its own channel.
    const LocalTimer* timer = m_localTimers.running();
    const bool record = autoRecordCheck->isChecked() ||
                        (m_localRecording && timer && timer->reference == ui::toBytes(reference));
    // Made in this window (a key, the list): the user goes on here, so the
    // player's new window does not keep the keyboard focus. The media keys
    // of another window and a zap on the receiver's page leave it as it was.
    const bool fromHere = isActiveWindow();
    m_guideLine->channelChange([this, fromHere, record] {
        ui::guarded([this, fromHere, record] {
            m_focusStaysHere = fromHere;
            try {
                changeChannel(record);
            } catch (...) {
                m_focusStaysHere = false;
                throw;
            }
            m_focusStaysHere = false;
        });
    });
}

void MainWindow::setReceiverBusy(bool busy) {
    if (m_channelList)
        m_channelList->setReceiverBusy(busy);
}

void MainWindow::whenClientFree(std::function<void()> work) {
    // Only a request of the list or of the recordings and timer windows is
    // waited for; the others are as they always were.
    const bool othersWait = (m_channelList && m_channelList->waitingForReceiver()) ||
                            (m_recordingsWindow && m_recordingsWindow->waitingForReceiver()) ||
                            (m_timerListWindow && m_timerListWindow->waitingForReceiver());
    if (!othersWait || !m_httpClient.busy()) {
        work();
        return;
    }
    QTimer::singleShot(kClientFreeRetryMs, this,
                       [this, work = std::move(work)]() mutable { whenClientFree(std::move(work)); });
}

} // namespace velmora

namespace velmora {

void MainWindow::startMediaControls() {
    std::string why;
    const bool offered = m_platform.mediaControls.start(
        [this](MediaControls::Command command) { ui::guarded([&] { onMediaCommand(command); }); }, why);
    if (!offered)
        qCInfo(lcVelmora).noquote() << QStringLiteral("The desktop's media controls are not offered: %1")
                                           .arg(QString::fromStdString(why));
}

void MainWindow::publishMediaState() {
    MediaControls::State state;
    state.playing = m_playerRunning;
    // The label holds two blanks and the receiver's bytes.
    const std::string& label = channelLabel->bytes();
    if (m_connected && label.size() > 2) {
        state.channel = ui::fromBytes(label).trimmed().toStdString();
        state.trackKey = label.substr(2);
        state.nowOn = m_guideLine->currentTitle().toStdString();
    }
    m_platform.mediaControls.publish(state);
}

void MainWindow::onMediaCommand(MediaControls::Command command) {
    if (!m_connected || m_link.closing())
        return;
    using Command = MediaControls::Command;
    if (command == Command::PlayPause)
        command = m_playerRunning ? Command::Stop : Command::Play;
    switch (command) {
    case Command::Next:
        stepChannel(1);
        break;
    case Command::Previous:
        stepChannel(-1);
        break;
    case Command::Play:
        // The whole channel change without recording: the lock test decides.
        if (!m_playerRunning)
            m_guideLine->channelChange([this] { ui::guarded([this] { changeChannel(false); }); });
        break;
    case Command::Pause:
    case Command::Stop:
        m_link.stopPlayers();
        publishMediaState();
        break;
    case Command::PlayPause:
        break;
    }
}

} // namespace velmora
