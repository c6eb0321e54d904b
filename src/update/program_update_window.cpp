#include "update/program_update_window.h"

#include "ui/dialogs.h"
#include "ui/gauge.h"
#include "ui/status_bar.h"
#include "update/cp1256.h"
#include "update/download_progress.h"
#include "update/scope_exit.h"
#include "update/signed_download.h"
#include "update/update_server.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

QString lineBreaksAsLf(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

void makeExecutable(const std::string& path) {
    const QString file = QString::fromStdString(path);
    QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::ExeOwner | QFileDevice::ExeUser |
                                    QFileDevice::ExeGroup | QFileDevice::ExeOther);
}

} // namespace

ProgramUpdateWindow::ProgramUpdateWindow(Platform& platform, QWidget* parent)
    : QDialog(parent)
    , m_platform(platform) {
    setObjectName(QStringLiteral("ProgramUpdateWindow"));
    setWindowTitle(QStringLiteral("UPDATE CLIENT"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    m_antiFreeze = std::make_unique<http::AntiFreeze>([] { QCoreApplication::processEvents(); });
    buildControls();
    m_progress = std::make_unique<update::DownloadProgress>(
        *progressGauge, *statusBar, m_platform.clock, *m_antiFreeze, QStringLiteral("Download Complete"));
    m_httpClient.onWorkBegin = [this](http::WorkMode mode, std::int64_t announced) {
        onDownloadBegin(mode, announced);
    };
    m_httpClient.onWork = [this](http::WorkMode mode, std::int64_t count) {
        onDownloadProgress(mode, count);
    };
    m_httpClient.onWorkEnd = [this](http::WorkMode mode) { onDownloadEnd(mode); };
    connect(downloadButton, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { downloadUpdate(); }); });
}

ProgramUpdateWindow::~ProgramUpdateWindow() = default;

void ProgramUpdateWindow::buildControls() {
    auto* layout = new QVBoxLayout(this);

    auto* versionRow = new QHBoxLayout;
    versionCaptionLabel = new QLabel(QStringLiteral("Current Avaible Update:"), this);
    versionCaptionLabel->setStyleSheet(QStringLiteral("color: green; font-weight: bold;"));
    serverVersionLabel = new QLabel(QStringLiteral("-----------------------------"), this);
    serverVersionLabel->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    serverVersionLabel->setTextFormat(Qt::PlainText);
    // The server decides what this label holds; its length must not size the window.
    serverVersionLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    serverVersionLabel->setMinimumWidth(220);
    versionRow->addWidget(versionCaptionLabel);
    versionRow->addWidget(serverVersionLabel, 1);
    layout->addLayout(versionRow);

    featuresGroup = new QGroupBox(QStringLiteral("Update Features:"), this);
    auto* groupLayout = new QVBoxLayout(featuresGroup);
    featuresText = new QPlainTextEdit(featuresGroup);
    featuresText->setReadOnly(true);
    featuresText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    featuresText->setStyleSheet(QStringLiteral("QPlainTextEdit { color: aqua; background-color: black; }"));
    groupLayout->addWidget(featuresText);
    layout->addWidget(featuresGroup, 1);

    auto* downloadRow = new QHBoxLayout;
    downloadButton = new QPushButton(QStringLiteral("Download>>"), this);
    progressGauge = new ui::Gauge(this);
    downloadRow->addWidget(downloadButton);
    downloadRow->addWidget(progressGauge, 1);
    layout->addLayout(downloadRow);

    statusBar = new ui::PanelStatusBar({240, 160, 50}, this);
    layout->addWidget(statusBar);
    resize(480, 360);
}

void ProgramUpdateWindow::setCloseMainWindow(std::function<void()> closeMainWindow) {
    m_closeMainWindow = std::move(closeMainWindow);
}

void ProgramUpdateWindow::setServerVersion(const std::string& bytes) {
    m_serverVersion = bytes;
    serverVersionLabel->setText(ui::fromBytes(bytes));
}

void ProgramUpdateWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        ui::guarded([this] { loadFeatures(); });
}

void ProgramUpdateWindow::done(int result) {
    // Closing the window abandons a request that is still running (the
    // features or the new program), so a stalled server cannot hold it open.
    if (m_httpClient.busy()) {
        m_cancelled = true;
        m_httpClient.disconnect();
    }
    ui::guarded([this] { removeBackup(); });
    QDialog::done(result);
}

void ProgramUpdateWindow::loadFeatures() {
    const std::string url = update::updateServerUrl(m_platform, "features.fts");
    if (url.empty())
        return;
    m_cancelled = false;
    std::string features;
    try {
        features = m_httpClient.get(url);
    } catch (...) {
        if (m_cancelled)
            return; // the user closed the window: nothing to report
        throw;
    }
    featuresText->setPlainText(featuresText->toPlainText() +
                               lineBreaksAsLf(update::fromWindows1256(features)) + QLatin1Char('\n'));
}

void ProgramUpdateWindow::downloadUpdate() {
    if (m_downloading)
        return;
    const std::string exeFolder = m_platform.folders.exeFolder();
    // Taken before the replacement renames the running program's file.
    const std::string runningProgram = m_platform.folders.exePath();
    const std::string url = update::updateServerUrl(m_platform, update::kProgramServerName);
    if (url.empty())
        throw Failure("No update server is set (\"Update Server\" in config.ini)");

    m_downloading = true;
    m_cancelled = false;
    downloadButton->setEnabled(false);
    update::ScopeExit enable([this] {
        m_downloading = false;
        downloadButton->setEnabled(true);
    });
    try {
        update::downloadSigned(m_httpClient, m_platform.files, url, exeFolder + "upd/" + update::kProgramName,
                               update::updateKey(m_platform));
    } catch (...) {
        m_httpClient.disconnect();
        if (m_cancelled)
            return; // the user closed the window: nothing to report
        throw;
    }
    m_httpClient.disconnect();
    m_downloading = false;
    installNewProgram(exeFolder, runningProgram);
}

void ProgramUpdateWindow::installNewProgram(const std::string& exeFolder, const std::string& runningProgram) {
    Files& files = m_platform.files;
    const std::string program = exeFolder + update::kProgramName;
    const std::string backup = program + ".bak";
    const std::string download = exeFolder + "upd/" + update::kProgramName;

    const bool renamed = files.renameFile(program, backup);
    // The copy leaves the download in "upd" (deleted by the next update check);
    // the move is the fallback when the copy cannot be made.
    bool installed = files.copyFile(download, program);
    if (!installed)
        installed = files.moveFile(download, program);
    if (!installed) {
        // Never leave the folder without a working program: put the old one back.
        if (renamed) {
            files.removeFile(program);
            files.renameFile(backup, program);
        }
        throw Failure("The new version could not be put in place in " + exeFolder +
                      "; the program was left as it was");
    }
    makeExecutable(program);
    if (files.fileExists(backup))
        files.removeFile(backup);

    m_platform.launcher.startInstance(runningProgram);
    m_platform.clock.sleepMs(1500);
    close();
    if (m_closeMainWindow)
        m_closeMainWindow();
}

void ProgramUpdateWindow::removeBackup() {
    const std::string backup = m_platform.folders.exeFolder() + update::kProgramName + ".bak";
    if (m_platform.files.fileExists(backup))
        m_platform.files.removeFile(backup);
}

void ProgramUpdateWindow::onDownloadBegin(http::WorkMode mode, std::int64_t announced) {
    m_progress->workBegin(mode, announced);
}

void ProgramUpdateWindow::onDownloadProgress(http::WorkMode mode, std::int64_t count) {
    m_progress->work(mode, count);
}

void ProgramUpdateWindow::onDownloadEnd(http::WorkMode mode) {
    m_progress->workEnd(mode);
}

} // namespace velmora
