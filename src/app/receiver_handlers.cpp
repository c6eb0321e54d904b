// The main window's side of the receiver link: Connect, the channel change
// that every completed document of the channel view may be, and playing the
// current channel. The link does the work; these show it.
#include "app/main_window.h"

#include "platform/failure.h"
#include "receiver/channel_list_panel.h"
#include "receiver/channel_view.h"
#include "receiver/guide_line.h"
#include "settings/settings_window.h"
#include "ui/blinking_label.h"
#include "ui/dialogs.h"
#include "ui/effect_label.h"
#include "ui/log.h"
#include "ui/status_bar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace velmora {

namespace {
constexpr const char* kConnectFailed = "CONNECT YOUR DB";
constexpr const char* kRecordingEnded = "Recording ended";
// How often the program looks whether the recorder is still running.
constexpr int kRecorderWatchMs = 500;

// A view hidden for the rest of the run lets go of its page's renderer and
// memory, once its page has loaded (a load asked for starts a moment later):
// the page keeps its address. Showing the view again would load it anew.
void releaseHiddenView(QWebEngineView& view) {
    QWebEnginePage* page = view.page();
    const auto discard = [page] {
        if (!page->isVisible() && page->lifecycleState() != QWebEnginePage::LifecycleState::Discarded)
            page->setLifecycleState(QWebEnginePage::LifecycleState::Discarded);
    };
    if (page->isLoading() || page->url().isEmpty())
        QObject::connect(page, &QWebEnginePage::loadFinished, page, discard, Qt::SingleShotConnection);
    else
        discard();
}
} // namespace

void MainWindow::showLinkEvents() {
    ReceiverLink::Events& events = m_link.events;
    events.playersEnded = [this] {
        m_playerRunning = false;
        channelLabel->repaint();
    };
    events.playerStarted = [this] { m_playerRunning = true; };
    events.channelAnswered = [this](const std::string& label) { channelLabel->setBytes(label); };
    events.channelChanged = [this](const std::string& label) {
        statusBar->setPanelText(1, QStringLiteral("Channel: ") + ui::fromBytes(label));
    };
    events.versionAnswered = [this](const std::string& version) {
        const QString text = QStringLiteral("Db: ") + ui::fromBytes(version);
        statusBar->setPanelText(2, text);
        // The panel shows a few letters; its tip the whole answer.
        statusBar->setPanelToolTip(2, text);
    };
    events.receiverAnswered = [this](bool refused) { showPasswordRefusal(refused); };
    events.recordingRequested = [this] {
        recordingLabel->show();
        recordingLabel->setBlinking(true);
    };
    events.recordingArmed = [this] { return autoRecordCheck->isChecked() || m_localRecording; };
    events.recordMode = [this] { return m_settings.recordMode; };
    events.recordingLaunched = [] { QCoreApplication::processEvents(); };
    // What the windows do not show goes to standard error; never the password.
    events.programNotStarted = [this](const char* role, const char* program) {
        qCWarning(lcVelmora).noquote() << QStringLiteral("The %1 (%2) could not be started: %3")
                                              .arg(QLatin1String(role), QLatin1String(program),
                                                   m_platform.launcher.findProgram(program).empty()
                                                       ? QStringLiteral("it is not on PATH")
                                                       : QStringLiteral("its start failed"));
    };
    events.requestFailed = [this](const std::string& path, const std::string& message) {
        qCWarning(lcVelmora).noquote() << QStringLiteral("Request to the receiver %1 for %2 failed: %3")
                                              .arg(ui::fromBytes(m_settings.receiverAddress),
                                                   ui::fromBytes(path), ui::fromBytes(message).simplified());
    };
    events.playerLaunched = [this](std::uint32_t pid) {
        if (m_settings.videoMode() == VideoMode::Desktop)
            makePlayerTheBackground(pid);
        else if (m_focusStaysHere)
            m_platform.desktopBackground.returnFocus(pid, [](DesktopBackground::Outcome) {});
    };
    // A recorder that ends by itself (the disk is full, the stream was cut)
    // ends the recording: REC stops, and the status bar and standard error say why.
    events.recorderEnded = [this](const std::string& recordingName, const std::string& why) {
        recordingLabel->setBlinking(false);
        recordingLabel->hide();
        const QString story = QStringLiteral("The recording %1 has ended: %2.")
                                  .arg(ui::fromBytes(recordingName), ui::fromBytes(why));
        showNotice(QString::fromLatin1(kRecordingEnded), story);
        qCWarning(lcVelmora).noquote() << story;
    };
    // A player closed by the user plays no more: the media controls say
    // Stopped, and Play (or any zap) starts it again.
    events.playerEnded = [this] {
        m_playerRunning = false;
        publishMediaState();
    };
    // The recorder's and the player's ends are looked for on one timer.
    auto* recorderWatch = new QTimer(this);
    recorderWatch->setObjectName(QStringLiteral("recorderWatch"));
    connect(recorderWatch, &QTimer::timeout, this, [this] {
        ui::guarded([this] {
            m_link.watchRecorder();
            m_link.watchPlayer();
        });
    });
    recorderWatch->start(kRecorderWatchMs);
}

void MainWindow::connectToReceiver() {
    // A lock list must exist before the first channel change reads it.
    m_link.createLockListIfMissing();

    channelLabel->setVisible(true);
    logoImage->hide();
    idleView->hide();
    releaseHiddenView(*idleView);
    channelView->setBrowserVisible(true);
    channelView->setSilent(true);

    try {
        m_link.connect();
        statusBar->setPanelText(1, channelLabel->text());
    } catch (const IoFailure& failure) {
        // The box does not say why; the playlist could not be written.
        qCWarning(lcVelmora).noquote() << QStringLiteral("The playlist could not be written: %1")
                                              .arg(QString::fromLocal8Bit(failure.what()));
        ui::Dialogs::message(QString::fromLatin1(kConnectFailed));
    } catch (const std::exception&) {
        ui::Dialogs::message(QString::fromLatin1(kConnectFailed));
    }
    if (m_settings.receiverAddress.empty())
        connectButton->setEnabled(false);
    else
        QCoreApplication::processEvents();
    if (m_settings.receiverPassword.empty())
        connectButton->setEnabled(false);
    else
        QCoreApplication::processEvents();

    // The program may have begun to close meanwhile (while the box was open,
    // say): then the channel page is not loaded, so no player starts.
    if (m_link.closing())
        return;
    // The lists are read before the channel page loads (the receiver answers
    // one request at a time); a hidden list reads them when it is first needed.
    m_connected = true;
    m_channelListsRead = false;
    if (m_settings.channelListShown)
        readChannelLists();
    if (m_link.closing())
        return;
    try {
        channelView->setSilent(true);
        channelView->navigate(ui::fromBytes(m_link.url(kChannelPagePath)));
        parentalLockButton->setEnabled(true);
    } catch (const std::exception&) {
        ui::Dialogs::message(QString::fromLatin1(kConnectFailed));
    }
}

void MainWindow::onDocumentComplete(const QString& address) {
    (void)address; // any document counts; its address is not looked at
    changeChannel(autoRecordCheck->isChecked());
    // A zap on the receiver's page: the channel list marks the new channel.
    if (m_channelList && m_channelList->loaded())
        followPlayingChannel();
}

void MainWindow::changeChannel(bool record) {
    lockedLabel->hide();
    setReceiverBusy(true);
    ChannelChange change;
    try {
        change = m_link.changeChannel(record);
    } catch (...) {
        setReceiverBusy(false);
        publishMediaState();
        throw;
    }
    setReceiverBusy(false);
    if (change.locked) {
        lockedLabel->show();
        m_playerRunning = false;
        // A local timer does not record a locked channel.
        if (m_localRecording && m_localTimers.running())
            endLocalTimer(*m_localTimers.running(), QStringLiteral("the channel is locked"));
    }
    publishMediaState();
    if (change.done)
        m_guideLine->channelChanged(change.locked);
    if (change.recordingFailure)
        std::rethrow_exception(change.recordingFailure);
}

void MainWindow::playCurrentChannel() {
    m_link.playCurrentChannel();
}

} // namespace velmora
