/*
 * Builds the program update dialog: each showing fetches the server's feature notes into the memo,
 * and the button downloads the new program into the upd folder, puts it in place of the executable
 * and restarts. The server version is given through setServerVersion, and the client's work
 * notifications reach a DownloadProgress that drives the gauge and the status bar. m_cancelled is
 * shared by done, FormShow and Button1Click, so closing the window during a request disconnects
 * the client and the exception that follows ends the handler quietly. During the swap the old
 * executable is kept as a .bak file, restored when the new one cannot be placed, and deleted after
 * a success or on closing.
 */
#include "update/unit7.h"

#include "ui/dialogs.h"
#include "ui/gauge.h"
#include "ui/status_bar.h"
#include "update/cp1256.h"
#include "update/progress.h"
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

// CRLF pairs are replaced before lone CRs, so "a\r\nb\rc" becomes "a\nb\nc"; the other order would
// turn each CRLF into two line feeds.
QString lineBreaksAsLf(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Adds execute permission for owner, current user, group and others to the permissions the file
// already has.
void makeExecutable(const std::string& path) {
    const QString file = QString::fromStdString(path);
    QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::ExeOwner | QFileDevice::ExeUser |
                                    QFileDevice::ExeGroup | QFileDevice::ExeOther);
}

} // namespace

TForm7::TForm7(Platform& platform, QWidget* parent)
    : QDialog(parent)
    , m_platform(platform) {
    setObjectName(QStringLiteral("TForm7"));
    setWindowTitle(QStringLiteral("UPDATE CLIENT"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    IdAntiFreeze1 = std::make_unique<http::AntiFreeze>([] { QCoreApplication::processEvents(); });
    buildControls();
    // Created after buildControls and the anti-freeze, whose objects it is given by reference.
    m_progress = std::make_unique<update::DownloadProgress>(
        *sGauge1, *sStatusBar1, m_platform.clock, *IdAntiFreeze1, QStringLiteral("Download Complete"));
    IdHTTP1.onWorkBegin = [this](http::WorkMode mode, std::int64_t announced) {
        IdHTTP1WorkBegin(mode, announced);
    };
    IdHTTP1.onWork = [this](http::WorkMode mode, std::int64_t count) { IdHTTP1Work(mode, count); };
    IdHTTP1.onWorkEnd = [this](http::WorkMode mode) { IdHTTP1WorkEnd(mode); };
    // The handler runs inside ui::guarded, which receives the failures Button1Click rethrows.
    connect(Button1, &QPushButton::clicked, this, [this] { ui::guarded([this] { Button1Click(); }); });
}

TForm7::~TForm7() = default;

void TForm7::buildControls() {
    auto* layout = new QVBoxLayout(this);

    auto* versionRow = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("Current Avaible Update:"), this);
    Label1->setStyleSheet(QStringLiteral("color: green; font-weight: bold;"));
    Label2 = new QLabel(QStringLiteral("-----------------------------"), this);
    Label2->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    // Plain text, so whatever the server sends is shown as characters and never read as markup.
    Label2->setTextFormat(Qt::PlainText);
    // The server decides what this label holds; its length must not size the window.
    Label2->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The Ignored policy drops the text's own size hint, so this floor keeps room for the version.
    Label2->setMinimumWidth(220);
    versionRow->addWidget(Label1);
    versionRow->addWidget(Label2, 1);
    layout->addLayout(versionRow);

    sGroupBox1 = new QGroupBox(QStringLiteral("Update Features:"), this);
    auto* groupLayout = new QVBoxLayout(sGroupBox1);
    sMemo1 = new QPlainTextEdit(sGroupBox1);
    sMemo1->setReadOnly(true);
    sMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    sMemo1->setStyleSheet(QStringLiteral("QPlainTextEdit { color: aqua; background-color: black; }"));
    groupLayout->addWidget(sMemo1);
    layout->addWidget(sGroupBox1, 1);

    auto* downloadRow = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("Download>>"), this);
    sGauge1 = new ui::Gauge(this);
    downloadRow->addWidget(Button1);
    downloadRow->addWidget(sGauge1, 1);
    layout->addLayout(downloadRow);

    sStatusBar1 = new ui::PanelStatusBar({240, 160, 50}, this);
    layout->addWidget(sStatusBar1);
    resize(480, 360);
}

void TForm7::setCloseMainWindow(std::function<void()> closeMainWindow) {
    m_closeMainWindow = std::move(closeMainWindow);
}

// Keeps the server's bytes unchanged in m_serverVersion and shows their converted text in Label2.
void TForm7::setServerVersion(const std::string& bytes) {
    m_serverVersion = bytes;
    Label2->setText(ui::fromBytes(bytes));
}

// Only non-spontaneous show events run FormShow, so restoring a minimised window does not fetch
// the features again.
void TForm7::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        ui::guarded([this] { FormShow(); });
}

void TForm7::done(int result) {
    // Closing the window abandons a request that is still running (the
    // features or the new program), so a stalled server cannot hold it open.
    if (IdHTTP1.busy()) {
        m_cancelled = true;
        IdHTTP1.disconnect();
    }
    // Runs on every closing, including the close() at the end of installNewProgram, and deletes
    // any backup left behind.
    ui::guarded([this] { FormClose(); });
    QDialog::done(result);
}

void TForm7::FormShow() {
    const std::string url = update::updateServerUrl(m_platform, "features.fts");
    // With no server set no request is made and the memo keeps its text.
    if (url.empty())
        return;
    m_cancelled = false;
    std::string features;
    try {
        // A blocking request; the anti-freeze keeps events flowing, so done may set m_cancelled
        // while this waits.
        features = IdHTTP1.get(url);
    } catch (...) {
        if (m_cancelled)
            return; // the user closed the window: nothing to report
        throw;
    }
    // Appended, not replaced: each showing adds the features once more under the earlier text,
    // decoded from Windows-1256 with every line break made LF.
    sMemo1->setPlainText(sMemo1->toPlainText() + lineBreaksAsLf(update::fromWindows1256(features)) +
                         QLatin1Char('\n'));
}

void TForm7::Button1Click() {
    if (m_downloading)
        return;
    const std::string exeFolder = m_platform.folders.exeFolder();
    // Taken before the replacement renames the running program's file.
    const std::string runningProgram = m_platform.folders.exePath();
    const std::string url = update::updateServerUrl(m_platform, update::kProgramServerName);
    // Thrown before any state changes, so nothing needs undoing.
    if (url.empty())
        throw Failure("No update server is set (\"Update Server\" in config.ini)");

    m_downloading = true;
    m_cancelled = false;
    Button1->setEnabled(false);
    // Run by ScopeExit when the function is left, so the flag and the button come back after a
    // success, a throw or the quiet return.
    update::ScopeExit enable([this] {
        m_downloading = false;
        Button1->setEnabled(true);
    });
    try {
        // Saved as upd/ plus the program name beside the executable; checkForUpdate removes this
        // copy at the next start.
        update::downloadSigned(IdHTTP1, m_platform.files, url, exeFolder + "upd/" + update::kProgramName,
                               update::updateKey(m_platform));
    } catch (...) {
        // The client is disconnected on both the cancelled and the failing path before the
        // decision to report.
        IdHTTP1.disconnect();
        if (m_cancelled)
            return; // the user closed the window: nothing to report
        throw;
    }
    IdHTTP1.disconnect();
    m_downloading = false;
    installNewProgram(exeFolder, runningProgram);
}

// Swaps the downloaded program in place of the executable, then starts the new instance and closes
// this dialog and the main window.
void TForm7::installNewProgram(const std::string& exeFolder, const std::string& runningProgram) {
    Files& files = m_platform.files;
    const std::string program = exeFolder + update::kProgramName;
    const std::string backup = program + ".bak";
    const std::string download = exeFolder + "upd/" + update::kProgramName;

    // renamed records whether a backup exists that can be put back if the new program cannot be
    // placed.
    const bool renamed = files.renameFile(program, backup);
    // The copy leaves the download in "upd" (deleted by the next update check);
    // the move is the fallback when the copy cannot be made.
    bool installed = files.copyFile(download, program);
    if (!installed)
        installed = files.moveFile(download, program);
    if (!installed) {
        // Never leave the folder without a working program: put the old one back.
        if (renamed) {
            // Whatever the failed copy or move left under the program's name is removed before the
            // backup takes the name back.
            files.removeFile(program);
            files.renameFile(backup, program);
        }
        throw Failure("The new version could not be put in place in " + exeFolder +
                      "; the program was left as it was");
    }
    makeExecutable(program);
    // The backup is removed only after the new program is in place and marked executable.
    if (files.fileExists(backup))
        files.removeFile(backup);

    // runningProgram was taken before the swap; 1500 ms pass between starting it and closing this
    // dialog and the main window.
    m_platform.launcher.startInstance(runningProgram);
    m_platform.clock.sleepMs(1500);
    close();
    if (m_closeMainWindow)
        m_closeMainWindow();
}

// Runs from done on each closing and deletes a backup of the program if one is present.
void TForm7::FormClose() {
    const std::string backup = m_platform.folders.exeFolder() + update::kProgramName + ".bak";
    if (m_platform.files.fileExists(backup))
        m_platform.files.removeFile(backup);
}

// These handlers only forward to m_progress, which the constructor creates before connecting them
// to the client.
void TForm7::IdHTTP1WorkBegin(http::WorkMode mode, std::int64_t announced) {
    m_progress->workBegin(mode, announced);
}

void TForm7::IdHTTP1Work(http::WorkMode mode, std::int64_t count) {
    m_progress->work(mode, count);
}

void TForm7::IdHTTP1WorkEnd(http::WorkMode mode) {
    m_progress->workEnd(mode);
}

} // namespace velmora
