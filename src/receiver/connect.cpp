// Connect: the playlist, the receiver's version and its channel page.
#include "app/unit1.h"

#include "parental/lock_list.h"
#include "parental/unit3.h"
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
} // namespace

void TForm1::Button1Click() {
    // A lock list must exist before the first channel change reads it.
    const std::string lockPath = lock_list::path(m_exeFolder);
    if (!m_platform.files.fileExists(lockPath)) {
        if (m_windows.form3)
            m_windows.form3->Memo1->clear();
        lock_list::createIfMissing(m_platform.files, lockPath);
    }

    sLabelFX1->setVisible(true);
    Image1->hide();
    WebBrowser1->hide();

    web1->setBrowserVisible(true);
    web1->setSilent(true);
    Memo1->clear();

    try {
        Memo1->appendPlainText(ui::fromBytes(receiverUrl("/video.m3u")));
        // The playlist holds the receiver password and the temp folder may be
        // shared with other users: a new owner-only file each time.
        m_platform.files.writePrivateFile(ui::toBytes(Edit2->text()) + "lst.m3u", listFileBytes(*Memo1));
        // The first request after the credentials changed gets the
        // receiver's refusal page; the second one carries them.
        sStatusBar1->setPanelText(2, QStringLiteral("Db: ") +
                                         ui::fromBytes(IdHTTP1.get(receiverUrl("/version"))));
        m_platform.clock.sleepMs(100);
        sStatusBar1->setPanelText(2, QStringLiteral("Db: ") +
                                         ui::fromBytes(IdHTTP1.get(receiverUrl("/version"))));
        sStatusBar1->setPanelText(1, sLabelFX1->text());
    } catch (const std::exception&) {
        ui::Dialogs::message(QString::fromLatin1(kConnectFailed));
    }

    if (FtpServerEdit->text().isEmpty())
        Button1->setEnabled(false);
    else
        QCoreApplication::processEvents();
    if (PasswordEdit->text().isEmpty())
        Button1->setEnabled(false);
    else
        QCoreApplication::processEvents();

    try {
        web1->setSilent(true);
        web1->navigate(ui::fromBytes(receiverUrl(kChannelPage)));
        sSpeedButton2->setEnabled(true);
    } catch (const std::exception&) {
        ui::Dialogs::message(QString::fromLatin1(kConnectFailed));
    }
}

} // namespace velmora
