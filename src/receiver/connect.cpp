// Connect: the playlist, the receiver's version and its channel page.
#include "app/main_window.h"

#include "parental/lock_list.h"
#include "parental/parental_lock_window.h"
#include "receiver/channel_view.h"
#include "ui/dialogs.h"
#include "ui/effect_label.h"
#include "ui/status_bar.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace velmora {

namespace {
constexpr const char* kChannelPage = "/body?mode=zap&zapmode=0&zapsubmode=4";
constexpr const char* kConnectFailed = "CONNECT YOUR DB";

// A text list saved as a file: every line followed by CR LF.
std::string listFileBytes(const QPlainTextEdit& list) {
    std::string bytes;
    const QString text = list.toPlainText();
    if (text.isEmpty())
        return bytes;
    for (const QString& line : text.split(QLatin1Char('\n')))
        bytes += ui::toBytes(line) + "\r\n";
    return bytes;
}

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

void MainWindow::connectToReceiver() {
    // A lock list must exist before the first channel change reads it.
    const std::string lockPath = lock_list::path(m_exeFolder);
    if (!m_platform.files.fileExists(lockPath)) {
        if (m_windows.parentalLockWindow)
            m_windows.parentalLockWindow->m_emptyList->clear();
        lock_list::createIfMissing(m_platform.files, lockPath);
    }

    channelLabel->setVisible(true);
    logoImage->hide();
    idleView->hide();
    releaseHiddenView(*idleView);

    channelView->setBrowserVisible(true);
    channelView->setSilent(true);
    m_playlistLines->clear();

    try {
        m_playlistLines->appendPlainText(ui::fromBytes(receiverUrl("/video.m3u")));
        // The playlist holds the receiver password and the temp folder may be
        // shared with other users: a new owner-only file each time.
        m_platform.files.writePrivateFile(ui::toBytes(m_tempFolder->text()) + "lst.m3u",
                                          listFileBytes(*m_playlistLines));
        // The first request after the credentials changed gets the
        // receiver's refusal page; the second one carries them.
        statusBar->setPanelText(2, QStringLiteral("Db: ") +
                                       ui::fromBytes(m_httpClient.get(receiverUrl("/version"))));
        m_platform.clock.sleepMs(100);
        statusBar->setPanelText(2, QStringLiteral("Db: ") +
                                       ui::fromBytes(m_httpClient.get(receiverUrl("/version"))));
        statusBar->setPanelText(1, channelLabel->text());
    } catch (const std::exception&) {
        ui::Dialogs::message(QString::fromLatin1(kConnectFailed));
    }

    if (receiverAddressEdit->text().isEmpty())
        connectButton->setEnabled(false);
    else
        QCoreApplication::processEvents();
    if (receiverPasswordEdit->text().isEmpty())
        connectButton->setEnabled(false);
    else
        QCoreApplication::processEvents();

    try {
        channelView->setSilent(true);
        channelView->navigate(ui::fromBytes(receiverUrl(kChannelPage)));
        parentalLockButton->setEnabled(true);
    } catch (const std::exception&) {
        ui::Dialogs::message(QString::fromLatin1(kConnectFailed));
    }
}

} // namespace velmora
