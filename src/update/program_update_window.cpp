/*
 * Runs the program update dialog: offerUpdate turns an update check's result into the server
 * version label and, for a new version, a chime and a modal show, and each show the program asks
 * for appends the server's features, fetched through the DownloadSession. Download replaces the
 * program through update::replaceProgram and, once that completes, closes this window and then the
 * main window. done is where every close abandons running requests and removes a leftover backup,
 * unless this window has just made one.
 */
#include "update/program_update_window.h"

#include "ui/dialogs.h"
#include "ui/gauge.h"
#include "ui/status_bar.h"
#include "update/chime.h"
#include "update/download_session.h"
#include "update/program_update.h"
#include "update/update_check.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QVBoxLayout>

namespace velmora {

ProgramUpdateWindow::ProgramUpdateWindow(Platform& platform, QWidget* parent)
    : QDialog(parent)
    , m_platform(platform) {
    setObjectName(QStringLiteral("ProgramUpdateWindow"));
    setWindowTitle(QStringLiteral("UPDATE CLIENT"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    buildControls();
    // Made after buildControls because it is handed the gauge and the status bar, which must exist
    // first.
    m_download = std::make_unique<update::DownloadSession>(*progressGauge, *statusBar, m_platform.clock,
                                                           QStringLiteral("Download Complete"));
    connect(downloadButton, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { downloadUpdate(); }); });
}

ProgramUpdateWindow::~ProgramUpdateWindow() = default;

void ProgramUpdateWindow::buildControls() {
    auto* layout = new QVBoxLayout(this);

    auto* versionRow = new QHBoxLayout;
    versionCaptionLabel = new QLabel(QStringLiteral("Current Avaible Update:"), this);
    versionCaptionLabel->setObjectName(QStringLiteral("versionCaptionLabel"));
    versionCaptionLabel->setStyleSheet(QStringLiteral("color: green; font-weight: bold;"));
    serverVersionLabel = new QLabel(QStringLiteral("-----------------------------"), this);
    serverVersionLabel->setObjectName(QStringLiteral("serverVersionLabel"));
    serverVersionLabel->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    serverVersionLabel->setTextFormat(Qt::PlainText);
    // The server decides what this label holds; its length must not size the window.
    serverVersionLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    serverVersionLabel->setMinimumWidth(220);
    versionRow->addWidget(versionCaptionLabel);
    versionRow->addWidget(serverVersionLabel, 1);
    layout->addLayout(versionRow);

    featuresGroup = new QGroupBox(QStringLiteral("Update Features:"), this);
    featuresGroup->setObjectName(QStringLiteral("featuresGroup"));
    auto* groupLayout = new QVBoxLayout(featuresGroup);
    featuresText = new QPlainTextEdit(featuresGroup);
    featuresText->setObjectName(QStringLiteral("featuresText"));
    featuresText->setReadOnly(true);
    featuresText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    featuresText->setStyleSheet(QStringLiteral("QPlainTextEdit { color: aqua; background-color: black; }"));
    groupLayout->addWidget(featuresText);
    layout->addWidget(featuresGroup, 1);

    auto* downloadRow = new QHBoxLayout;
    downloadButton = new QPushButton(QStringLiteral("Download>>"), this);
    downloadButton->setObjectName(QStringLiteral("downloadButton"));
    progressGauge = new ui::Gauge(this);
    progressGauge->setObjectName(QStringLiteral("progressGauge"));
    downloadRow->addWidget(downloadButton);
    downloadRow->addWidget(progressGauge, 1);
    layout->addLayout(downloadRow);

    statusBar = new ui::PanelStatusBar({240, 160, 50}, this);
    statusBar->setObjectName(QStringLiteral("statusBar"));
    layout->addWidget(statusBar);
    // A window of fixed size, as the program's other windows: a resizable one
    // gets the window manager's resize handle along its bottom edge, and a
    // maximize button the window does not have.
    setFixedSize(480, 360);
}

void ProgramUpdateWindow::setCloseMainWindow(std::function<void()> closeMainWindow) {
    m_closeMainWindow = std::move(closeMainWindow);
}

void ProgramUpdateWindow::setServerVersion(const std::string& bytes) {
    // The exact bytes are kept because they become part of the signed message checked during the
    // replacement; the label only shows them converted to text.
    m_serverVersion = bytes;
    serverVersionLabel->setText(ui::fromBytes(bytes));
}

void ProgramUpdateWindow::offerUpdate(const update::UpdateCheckResult& found) {
    using Found = update::UpdateCheckResult::Found;
    switch (found.found) {
    // No server: nothing is shown at all, and the label keeps its dashes.
    case Found::NoServer:
        return;
    case Found::Failure:
        // A failed check shows only the message; this window stays hidden.
        ui::Dialogs::message(QStringLiteral("ERROR: ") + QString::fromLocal8Bit(found.failure));
        return;
    case Found::SameVersion:
        // Same version: the label is filled but the window is not shown.
        setServerVersion(found.serverVersion);
        return;
    case Found::NewVersion:
        setServerVersion(found.serverVersion);
        m_platform.sound.playWave(update::chimeWave());
        ui::Dialogs::showModal(*this);
        return;
    }
}

bool ProgramUpdateWindow::downloading() const {
    return m_download->downloading();
}

http::Client& ProgramUpdateWindow::httpClient() {
    return m_download->client();
}

void ProgramUpdateWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only a show the program asks for loads the features; a restore from minimized does not
    // append them again.
    if (!event->spontaneous())
        ui::guarded([this] { loadFeatures(); });
}

void ProgramUpdateWindow::done(int result) {
    // Closing the window abandons a request that is still running (the
    // features or the new program), so a stalled server cannot hold it open.
    m_download->abandon();
    // After a replacement the backup stays until the new program has started.
    if (!m_replaced)
        ui::guarded([this] { removeBackup(); });
    QDialog::done(result);
}

void ProgramUpdateWindow::loadFeatures() {
    QString features;
    const bool completed = m_download->fetch(
        [&](http::Client& client) { features = update::fetchFeatures(m_platform, client); });
    // Without an update server there are no features to show.
    if (completed && !features.isEmpty())
        featuresText->setPlainText(featuresText->toPlainText() + features);
}

void ProgramUpdateWindow::downloadUpdate() {
    if (m_download->downloading())
        return;
    downloadButton->setEnabled(false);
    // Re-enables the button however the handler is left, the early return included.
    const auto enable = qScopeGuard([this] { downloadButton->setEnabled(true); });
    const bool completed = m_download->download([this](http::Client& client) {
        update::replaceProgram(m_platform, client, m_serverVersion);
        // Set only after replaceProgram returns, which happens once the new program is in place
        // and started; a throw leaves it false.
        m_replaced = true;
    });
    if (!completed)
        return; // the user closed the window: nothing to report
    // close ends in done, which sees m_replaced and so keeps the backup for the new program to
    // remove.
    close();
    if (m_closeMainWindow)
        m_closeMainWindow();
}

void ProgramUpdateWindow::removeBackup() {
    update::removeBackup(m_platform);
}

} // namespace velmora
