/*
 * Drives the module installer dialog: the module box picks the player or the recorder,
 * showInstallerAddress turns that choice into m_downloadAddress and enables the download button
 * only for a non-empty address, and downloadModule runs the fetch through the DownloadSession,
 * which reports into the gauge and the status bar. A show the program asks for preselects the
 * module the program most needs, and closing abandons a running download. After a completed
 * download the user may open the installer; then the program is ended through m_endProgram and
 * started again so that the new module is found.
 */
#include "update/module_installer_window.h"

#include "ui/dialogs.h"
#include "ui/effect_label.h"
#include "ui/gauge.h"
#include "ui/status_bar.h"
#include "update/download_session.h"
#include "update/module_download.h"
#include "update/player_detection.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace velmora {

namespace {

// The player's cone, drawn rather than shipped as a picture.
QPixmap conePicture() {
    // Draws on a 48 by 48 transparent pixmap: a filled triangle, two white stripes across it and a
    // rounded slab along its base.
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

// The default way to end the program after a download; exit only asks the running loop to stop and
// returns, so the caller goes on to its next step.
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
    buildControls();
    // Made only after buildControls, since the session is handed the gauge and the status bar,
    // which must exist first.
    m_download = std::make_unique<update::DownloadSession>(*progressGauge, *statusBar, m_platform.clock,
                                                           QStringLiteral("Download Complete!"));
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
    downloadGroup->setObjectName(QStringLiteral("downloadGroup"));
    auto* grid = new QGridLayout(downloadGroup);

    libraryVersionLabel = new ui::EffectLabel(downloadGroup);
    libraryVersionLabel->setObjectName(QStringLiteral("libraryVersionLabel"));
    libraryVersionLabel->setLabelText(QStringLiteral("----------------------------------"));
    QFont big = libraryVersionLabel->font();
    big.setPointSize(16);
    libraryVersionLabel->setFont(big);
    grid->addWidget(libraryVersionLabel, 0, 0, 1, 2);

    playerLogoImage = new QLabel(downloadGroup);
    playerLogoImage->setObjectName(QStringLiteral("playerLogoImage"));
    playerLogoImage->setPixmap(conePicture());
    playerLogoImage->hide();
    grid->addWidget(playerLogoImage, 0, 2, 2, 1);

    auto* moduleGroup = new QGroupBox(QStringLiteral("Select Module/Option:"), downloadGroup);
    auto* moduleLayout = new QVBoxLayout(moduleGroup);
    moduleCombo = new QComboBox(moduleGroup);
    moduleCombo->setObjectName(QStringLiteral("moduleCombo"));
    // Editable, so the box can hold text that names no module; showInstallerAddress and
    // update::downloadModule both accept such text.
    moduleCombo->setEditable(true);
    moduleCombo->addItems(
        {QString::fromLatin1(update::kPlayerModule), QString::fromLatin1(update::kRecorderModule)});
    moduleLayout->addWidget(moduleCombo);
    grid->addWidget(moduleGroup, 1, 0, 1, 2);

    downloadButton = new QPushButton(QStringLiteral("Download>>"), downloadGroup);
    downloadButton->setObjectName(QStringLiteral("downloadButton"));
    downloadButton->setEnabled(false);
    checkVersionButton = new QPushButton(QStringLiteral("Check"), downloadGroup);
    checkVersionButton->setObjectName(QStringLiteral("checkVersionButton"));
    grid->addWidget(downloadButton, 2, 0);
    grid->addWidget(checkVersionButton, 2, 1);

    progressGauge = new ui::Gauge(downloadGroup);
    progressGauge->setObjectName(QStringLiteral("progressGauge"));
    progressGauge->setBarColor(QColor(255, 215, 0));
    grid->addWidget(progressGauge, 3, 0, 1, 3);
    layout->addWidget(downloadGroup, 1);

    statusBar = new ui::PanelStatusBar({220, 160, 50}, this);
    statusBar->setObjectName(QStringLiteral("statusBar"));
    layout->addWidget(statusBar);
}

void ModuleInstallerWindow::attach(std::function<bool()> recorderMissing) {
    m_recorderMissing = std::move(recorderMissing);
}

void ModuleInstallerWindow::setEndProgram(std::function<void()> endProgram) {
    m_endProgram = std::move(endProgram);
}

void ModuleInstallerWindow::selectPlayerModule() {
    moduleCombo->setCurrentText(QString::fromLatin1(update::kPlayerModule));
}

bool ModuleInstallerWindow::downloading() const {
    return m_download->downloading();
}

http::Client& ModuleInstallerWindow::httpClient() {
    return m_download->client();
}

void ModuleInstallerWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only a show the program asks for runs the preselection; a spontaneous one from the window
    // system, such as a restore from minimized, leaves the user's choice alone.
    if (!event->spontaneous())
        ui::guarded([this] { preselectModule(); });
}

void ModuleInstallerWindow::done(int result) {
    // Closing the window abandons a download that is still running.
    m_download->abandon();
    QDialog::done(result);
}

void ModuleInstallerWindow::preselectModule() {
    // An unset callback counts as the recorder not missing, so the player is offered.
    const bool recorderMissing = m_recorderMissing && m_recorderMissing();
    const QString module = QString::fromStdString(update::moduleToOffer(m_platform, recorderMissing));
    {
        // Blocks currentTextChanged so that onModuleChanged does not also run; the address is then
        // set once, by the explicit call below.
        const QSignalBlocker quiet(moduleCombo);
        moduleCombo->setCurrentText(module);
    }
    showInstallerAddress(module);
    // Without an update server there is nothing to download from.
    if (m_downloadAddress.isEmpty())
        statusBar->setPanelText(0, QStringLiteral("No update server is set"));
}

void ModuleInstallerWindow::onModuleChanged() {
    showInstallerAddress(moduleCombo->currentText());
}

void ModuleInstallerWindow::showInstallerAddress(const QString& module) {
    // A module with no server set yields an empty address, which disables the button; text that
    // names no module yields no address, so the previous one is kept and the button keeps its
    // state. Example: after "VLC" gave an address, typing "XY" leaves that address and the button
    // enabled.
    if (const auto address = update::installerAddress(m_platform, module.toStdString()))
        m_downloadAddress = QString::fromStdString(*address);
    downloadButton->setEnabled(!m_downloadAddress.isEmpty());
}

void ModuleInstallerWindow::showLibraryVersion() {
    // Blanked and painted at once, since repaint does not wait for the event loop, so the old text
    // is gone while the library lookup runs.
    libraryVersionLabel->setLabelText(QString());
    libraryVersionLabel->repaint();
    try {
        libraryVersionLabel->setBytes(update::playerLibraryLabel(m_platform));
        libraryVersionLabel->repaint();
        // An empty library version leaves exactly the prefix, which is shown as not found.
        if (libraryVersionLabel->bytes() == "Lib version: ")
            libraryVersionLabel->setLabelText(QStringLiteral("Lib version: Not Found "));
    } catch (...) {
        // Any exception from the lookup becomes its display text here instead of leaving the
        // handler.
        libraryVersionLabel->setLabelText(update::libraryFailureText(std::current_exception()));
    }
}

void ModuleInstallerWindow::downloadModule() {
    if (m_download->downloading())
        return;
    // The module box is locked during the download, so this is also the module at its end.
    const std::string module = moduleCombo->currentText().toStdString();
    const std::string address = m_downloadAddress.toStdString();
    std::string installer;
    {
        showDownloading(true);
        // Frees the controls however the block is left: normal end, the early return or an
        // exception; the block closes before the dialogs below, so the controls are free while
        // they wait.
        const auto unlock = qScopeGuard([this] { showDownloading(false); });
        const bool completed = m_download->download([&](http::Client& client) {
            // installer stays empty when the text names no module, and openInstaller then does
            // nothing.
            installer = update::downloadModule(m_platform, client, address, module);
        });
        if (!completed)
            return; // the user closed the window: nothing to report
    }

    if (ui::Dialogs::confirm(QStringLiteral("Do you want to Install Now?! ")))
        update::openInstaller(m_platform, installer);
    // Reached whether or not the user chose to install: after a completed download the program
    // ends and restarts either way.
    ui::Dialogs::message(QStringLiteral("Press OK After Fenish Install Waiting Job..."));
    if (m_endProgram)
        m_endProgram();
    // With the default end callback the event loop is only asked to stop, so this restart still
    // runs.
    update::restartProgram(m_platform);
}

void ModuleInstallerWindow::showDownloading(bool downloading) {
    downloadButton->setEnabled(!downloading);
    downloadButton->setText(downloading ? QStringLiteral("Busy...") : QStringLiteral("Download>>"));
    moduleCombo->setEnabled(!downloading);
    // The logo is only shown here and never hidden, so it stays visible once a download has begun.
    if (downloading)
        playerLogoImage->show();
}

} // namespace velmora
