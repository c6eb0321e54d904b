#include "update/module_installer_window.h"

#include "ui/dialogs.h"
#include "ui/effect_label.h"
#include "ui/gauge.h"
#include "ui/status_bar.h"
#include "update/download_progress.h"
#include "update/player_detection.h"
#include "update/signed_download.h"
#include "update/update_server.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace velmora {

namespace {

const QString kVlc = QStringLiteral("VLC");
const QString kWget = QStringLiteral("WGET");
constexpr const char* kVlcInstaller = "vlc-1.0.5-win32.exe";
constexpr const char* kWgetInstaller = "wget-1.11.4-1-setup.exe";

// The player's cone, drawn rather than shipped as a picture.
QPixmap conePicture() {
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath cone;
    cone.moveTo(24, 4);
    cone.lineTo(38, 40);
    cone.lineTo(10, 40);
    cone.closeSubpath();
    p.fillPath(cone, QColor(255, 136, 0));
    p.fillRect(QRectF(17.5, 16, 13, 5), Qt::white);
    p.fillRect(QRectF(13.5, 27, 21, 5), Qt::white);
    p.setBrush(QColor(255, 136, 0));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(4, 39, 40, 6), 2, 2);
    return pixmap;
}

void endApplication() {
    QCoreApplication::exit(0);
    // When the event loop has not started yet, stop it as soon as it does.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
}

} // namespace

ModuleInstallerWindow::ModuleInstallerWindow(Platform& platform, QWidget* parent)
    : QDialog(parent)
    , m_platform(platform)
    , m_endProgram(endApplication) {
    setObjectName(QStringLiteral("ModuleInstallerWindow"));
    setWindowTitle(QStringLiteral("Update Client"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    m_antiFreeze = std::make_unique<http::AntiFreeze>([] { QCoreApplication::processEvents(); });
    buildControls();
    m_progress = std::make_unique<update::DownloadProgress>(
        *progressGauge, *statusBar, m_platform.clock, *m_antiFreeze, QStringLiteral("Download Complete!"));
    m_httpClient.onWorkBegin = [this](http::WorkMode mode, std::int64_t announced) {
        onDownloadBegin(mode, announced);
    };
    m_httpClient.onWork = [this](http::WorkMode mode, std::int64_t count) {
        onDownloadProgress(mode, count);
    };
    m_httpClient.onWorkEnd = [this](http::WorkMode mode) { onDownloadEnd(mode); };
    connect(moduleCombo, &QComboBox::currentTextChanged, this,
            [this] { ui::guarded([this] { onModuleChanged(); }); });
    connect(downloadButton, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { downloadModule(); }); });
    connect(checkVersionButton, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { showLibraryVersion(); }); });
}

ModuleInstallerWindow::~ModuleInstallerWindow() = default;

void ModuleInstallerWindow::buildControls() {
    auto* layout = new QVBoxLayout(this);
    downloadGroup = new QGroupBox(QStringLiteral("Download Interface"), this);
    auto* grid = new QGridLayout(downloadGroup);

    libraryVersionLabel = new ui::EffectLabel(downloadGroup);
    libraryVersionLabel->setLabelText(QStringLiteral("----------------------------------"));
    QFont big = libraryVersionLabel->font();
    big.setPointSize(16);
    libraryVersionLabel->setFont(big);
    grid->addWidget(libraryVersionLabel, 0, 0, 1, 2);

    playerLogoImage = new QLabel(downloadGroup);
    playerLogoImage->setPixmap(conePicture());
    playerLogoImage->hide();
    grid->addWidget(playerLogoImage, 0, 2, 2, 1);

    auto* moduleGroup = new QGroupBox(QStringLiteral("Select Module/Option:"), downloadGroup);
    auto* moduleLayout = new QVBoxLayout(moduleGroup);
    moduleCombo = new QComboBox(moduleGroup);
    moduleCombo->setEditable(true);
    moduleCombo->addItems({kVlc, kWget});
    moduleLayout->addWidget(moduleCombo);
    grid->addWidget(moduleGroup, 1, 0, 1, 2);

    m_downloadAddress = new QLineEdit(downloadGroup);
    m_downloadAddress->setReadOnly(true);
    m_downloadAddress->hide();

    downloadButton = new QPushButton(QStringLiteral("Download>>"), downloadGroup);
    downloadButton->setEnabled(false);
    checkVersionButton = new QPushButton(QStringLiteral("Check"), downloadGroup);
    grid->addWidget(downloadButton, 2, 0);
    grid->addWidget(checkVersionButton, 2, 1);

    progressGauge = new ui::Gauge(downloadGroup);
    progressGauge->setBarColor(QColor(255, 215, 0));
    grid->addWidget(progressGauge, 3, 0, 1, 3);
    layout->addWidget(downloadGroup, 1);

    statusBar = new ui::PanelStatusBar({220, 160, 50}, this);
    layout->addWidget(statusBar);
}

void ModuleInstallerWindow::attach(QLineEdit* programFilesFolder, QLineEdit* recorderInstalled) {
    m_programFilesFolder = programFilesFolder;
    m_recorderInstalled = recorderInstalled;
}

void ModuleInstallerWindow::setEndProgram(std::function<void()> endProgram) {
    m_endProgram = std::move(endProgram);
}

bool ModuleInstallerWindow::playerInstalled() const {
    return !m_platform.launcher.findProgram("vlc").empty();
}

std::string ModuleInstallerWindow::installerName(const QString& module) {
    if (module == kVlc)
        return kVlcInstaller;
    if (module == kWget)
        return kWgetInstaller;
    return {};
}

void ModuleInstallerWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        ui::guarded([this] { preselectModule(); });
}

void ModuleInstallerWindow::done(int result) {
    // Closing the window abandons a download that is still running.
    if (m_httpClient.busy()) {
        m_cancelled = true;
        m_httpClient.disconnect();
    }
    QDialog::done(result);
}

void ModuleInstallerWindow::preselectModule() {
    const bool recorderMissing =
        m_recorderInstalled && m_recorderInstalled->text() == QStringLiteral("False");
    {
        const QSignalBlocker quiet(moduleCombo);
        moduleCombo->setCurrentText(recorderMissing && playerInstalled() ? kWget : kVlc);
    }
    const QString module = moduleCombo->currentText();
    const std::string name = installerName(module);
    if (!name.empty())
        m_downloadAddress->setText(QString::fromStdString(update::updateServerUrl(m_platform, name)));
    // Without an update server there is nothing to download from.
    downloadButton->setEnabled(!module.isEmpty() && !m_downloadAddress->text().isEmpty());
    if (m_downloadAddress->text().isEmpty())
        statusBar->setPanelText(0, QStringLiteral("No update server is set"));
}

void ModuleInstallerWindow::onModuleChanged() {
    const std::string name = installerName(moduleCombo->currentText());
    if (!name.empty())
        m_downloadAddress->setText(QString::fromStdString(update::updateServerUrl(m_platform, name)));
    downloadButton->setEnabled(!m_downloadAddress->text().isEmpty());
}

void ModuleInstallerWindow::showLibraryVersion() {
    libraryVersionLabel->setLabelText(QString());
    libraryVersionLabel->repaint();
    try {
        libraryVersionLabel->setBytes("Lib version: " + m_platform.playerLibrary.version());
        libraryVersionLabel->repaint();
        if (libraryVersionLabel->bytes() == "Lib version: ")
            libraryVersionLabel->setLabelText(QStringLiteral("Lib version: Not Found "));
    } catch (...) {
        libraryVersionLabel->setLabelText(libraryFailureText(std::current_exception()));
    }
}

void ModuleInstallerWindow::downloadModule() {
    if (m_downloading)
        return;
    const std::string exeFolder = m_platform.folders.exeFolder();
    // The module box is locked during the download, so this is also the module at its end.
    const std::string name = installerName(moduleCombo->currentText());
    const std::string url = m_downloadAddress->text().toStdString();

    m_downloading = true;
    m_cancelled = false;
    downloadButton->setEnabled(false);
    downloadButton->setText(QStringLiteral("Busy..."));
    moduleCombo->setEnabled(false);
    playerLogoImage->show();
    std::exception_ptr failure;
    try {
        if (url.empty())
            throw Failure("No update server is set (\"Update Server\" in config.ini)");
        if (name.empty()) {
            // Not a module of ours: fetched, but nothing is saved or opened.
            http::MemoryDestination discarded;
            m_httpClient.get(url, discarded);
        } else {
            // Downloaded beside its final name; only a verified installer takes that name.
            const std::string target = exeFolder + name;
            const std::string partial = target + ".part";
            update::downloadSigned(m_httpClient, m_platform.files, url, partial,
                                   update::updateKey(m_platform));
            m_platform.files.removeFile(target);
            if (!m_platform.files.renameFile(partial, target)) {
                m_platform.files.removeFile(partial);
                throw IoFailure("Unable to save " + target);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    m_httpClient.disconnect();
    m_downloading = false;
    downloadButton->setEnabled(true);
    downloadButton->setText(QStringLiteral("Download>>"));
    moduleCombo->setEnabled(true);
    if (failure) {
        if (m_cancelled)
            return; // the user closed the window: nothing to report
        // Nothing was saved: no installer to open and no reason to restart.
        std::rethrow_exception(failure);
    }

    if (ui::Dialogs::confirm(QStringLiteral("Do you want to Install Now?! ")) && !name.empty())
        m_platform.launcher.shellOpen(exeFolder + name);
    ui::Dialogs::message(QStringLiteral("Press OK After Fenish Install Waiting Job..."));
    if (m_endProgram)
        m_endProgram();
    m_platform.launcher.startInstance(m_platform.folders.exePath());
}

void ModuleInstallerWindow::onDownloadBegin(http::WorkMode mode, std::int64_t announced) {
    m_progress->workBegin(mode, announced);
}

void ModuleInstallerWindow::onDownloadProgress(http::WorkMode mode, std::int64_t count) {
    m_progress->work(mode, count);
}

void ModuleInstallerWindow::onDownloadEnd(http::WorkMode mode) {
    m_progress->workEnd(mode);
}

} // namespace velmora
