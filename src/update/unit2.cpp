/*
 * Builds the module installer dialog and runs one download at a time. FormShow and
 * sComboBox1Change map the module box text to an installer name and turn that name into an update
 * server address held in the hidden sEdit1, and sButton1Click downloads from that address. The
 * client's work notifications pass through the IdHTTP1Work* handlers to a DownloadProgress that
 * drives the gauge and the status bar, and the anti-freeze is given a callback that processes
 * pending events. m_downloading and m_cancelled are shared by sButton1Click and done, so closing
 * the window during a download disconnects the client and the failure that follows is not
 * reported. After a download the user may open the installer, then the program ends and a new
 * instance is started.
 */
#include "update/unit2.h"

#include "ui/dialogs.h"
#include "ui/effect_label.h"
#include "ui/gauge.h"
#include "ui/status_bar.h"
#include "update/player_detection.h"
#include "update/progress.h"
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

// The two item texts of the module box; installerName matches exactly these texts, letter case
// included, so any other text gives no installer name.
const QString kVlc = QStringLiteral("VLC");
const QString kWget = QStringLiteral("WGET");
// These file names serve both as the name asked from the server folder and as the name of the
// saved file beside the executable.
constexpr const char* kVlcInstaller = "vlc-1.0.5-win32.exe";
constexpr const char* kWgetInstaller = "wget-1.11.4-1-setup.exe";

// The player's cone, drawn rather than shipped as a picture.
QPixmap conePicture() {
    // A 48x48 transparent pixmap: an orange triangle from (24,4) down to a base 28 pixels wide at
    // y=40, two white stripes across it, and a rounded orange foot from y=39 to y=45.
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

// Default for m_endProgram; exit asks the running event loop to return 0 rather than stopping at
// once.
void endApplication() {
    QCoreApplication::exit(0);
    // When the event loop has not started yet, stop it as soon as it does.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
}

} // namespace

TForm2::TForm2(Platform& platform, QWidget* parent)
    : QDialog(parent)
    , m_platform(platform)
    , m_endProgram(endApplication) {
    setObjectName(QStringLiteral("TForm2"));
    setWindowTitle(QStringLiteral("Update Client"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // The anti-freeze and the controls must exist before m_progress, which is given the gauge, the
    // status bar and the anti-freeze by reference.
    IdAntiFreeze1 = std::make_unique<http::AntiFreeze>([] { QCoreApplication::processEvents(); });
    buildControls();
    m_progress = std::make_unique<update::DownloadProgress>(
        *pb, *sStatusBar1, m_platform.clock, *IdAntiFreeze1, QStringLiteral("Download Complete!"));
    // The client's notifications call the public handlers, which only forward to m_progress, so
    // m_progress is created before these are hooked up.
    IdHTTP1.onWorkBegin = [this](http::WorkMode mode, std::int64_t announced) {
        IdHTTP1WorkBegin(mode, announced);
    };
    IdHTTP1.onWork = [this](http::WorkMode mode, std::int64_t count) { IdHTTP1Work(mode, count); };
    IdHTTP1.onWorkEnd = [this](http::WorkMode mode) { IdHTTP1WorkEnd(mode); };
    // Each slot wraps its handler in ui::guarded; sButton1Click relies on this, since it rethrows
    // download failures to its caller.
    connect(sComboBox1, &QComboBox::currentTextChanged, this,
            [this] { ui::guarded([this] { sComboBox1Change(); }); });
    connect(sButton1, &QPushButton::clicked, this, [this] { ui::guarded([this] { sButton1Click(); }); });
    connect(sButton2, &QPushButton::clicked, this, [this] { ui::guarded([this] { sButton2Click(); }); });
}

TForm2::~TForm2() = default;

void TForm2::buildControls() {
    auto* layout = new QVBoxLayout(this);
    sGroupBox1 = new QGroupBox(QStringLiteral("Download Interface"), this);
    auto* grid = new QGridLayout(sGroupBox1);

    sLabelFX1 = new ui::EffectLabel(sGroupBox1);
    sLabelFX1->setLabelText(QStringLiteral("----------------------------------"));
    QFont big = sLabelFX1->font();
    big.setPointSize(16);
    sLabelFX1->setFont(big);
    grid->addWidget(sLabelFX1, 0, 0, 1, 2);

    Image1 = new QLabel(sGroupBox1);
    Image1->setPixmap(conePicture());
    Image1->hide();
    grid->addWidget(Image1, 0, 2, 2, 1);

    auto* moduleGroup = new QGroupBox(QStringLiteral("Select Module/Option:"), sGroupBox1);
    auto* moduleLayout = new QVBoxLayout(moduleGroup);
    sComboBox1 = new QComboBox(moduleGroup);
    // Editable, so the user may type any text; text that names no module gives an empty installer
    // name, and sComboBox1Change then leaves the previous address in sEdit1.
    sComboBox1->setEditable(true);
    sComboBox1->addItems({kVlc, kWget});
    moduleLayout->addWidget(sComboBox1);
    grid->addWidget(moduleGroup, 1, 0, 1, 2);

    // Holds the download address; it stays hidden and read-only, and only the code sets it.
    sEdit1 = new QLineEdit(sGroupBox1);
    sEdit1->setReadOnly(true);
    sEdit1->hide();

    sButton1 = new QPushButton(QStringLiteral("Download>>"), sGroupBox1);
    // Starts disabled; FormShow or a module change enables it once an address is found.
    sButton1->setEnabled(false);
    sButton2 = new QPushButton(QStringLiteral("Check"), sGroupBox1);
    grid->addWidget(sButton1, 2, 0);
    grid->addWidget(sButton2, 2, 1);

    pb = new ui::Gauge(sGroupBox1);
    pb->setBarColor(QColor(255, 215, 0));
    grid->addWidget(pb, 3, 0, 1, 3);
    layout->addWidget(sGroupBox1, 1);

    sStatusBar1 = new ui::PanelStatusBar({220, 160, 50}, this);
    layout->addWidget(sStatusBar1);
}

void TForm2::attach(QLineEdit* programFilesEdit, QLineEdit* wgetFlagEdit) {
    m_programFilesEdit = programFilesEdit;
    m_wgetFlagEdit = wgetFlagEdit;
}

void TForm2::setEndProgram(std::function<void()> endProgram) {
    m_endProgram = std::move(endProgram);
}

// The player counts as installed when the launcher finds a program named vlc; an empty result
// means it was not found.
bool TForm2::playerInstalled() const {
    return !m_platform.launcher.findProgram("vlc").empty();
}

std::string TForm2::installerName(const QString& module) {
    if (module == kVlc)
        return kVlcInstaller;
    if (module == kWget)
        return kWgetInstaller;
    return {};
}

// Only non-spontaneous show events, those caused by the program rather than by the window system
// restoring the window, run FormShow, so un-minimising does not reset the module choice.
void TForm2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        ui::guarded([this] { FormShow(); });
}

void TForm2::done(int result) {
    // Closing the window abandons a download that is still running.
    if (IdHTTP1.busy()) {
        // Set before disconnecting, so sButton1Click, whose request then fails inside the
        // still-running call, returns quietly instead of reporting.
        m_cancelled = true;
        IdHTTP1.disconnect();
    }
    QDialog::done(result);
}

void TForm2::FormShow() {
    // Only the exact text "False" counts as the recorder missing; without an attached edit it
    // never does.
    const bool recorderMissing = m_wgetFlagEdit && m_wgetFlagEdit->text() == QStringLiteral("False");
    {
        // Blocked so that setting the text does not also run sComboBox1Change; the address is set
        // just below instead.
        const QSignalBlocker quiet(sComboBox1);
        // WGET is preselected only when the recorder is missing and the player is already
        // installed; otherwise VLC comes first.
        sComboBox1->setCurrentText(recorderMissing && playerInstalled() ? kWget : kVlc);
    }
    const QString module = sComboBox1->currentText();
    const std::string name = installerName(module);
    // With no server set, updateServerUrl gives an empty string, which clears sEdit1 and so
    // disables the button below.
    if (!name.empty())
        sEdit1->setText(QString::fromStdString(update::updateServerUrl(m_platform, name)));
    // Without an update server there is nothing to download from.
    sButton1->setEnabled(!module.isEmpty() && !sEdit1->text().isEmpty());
    if (sEdit1->text().isEmpty())
        sStatusBar1->setPanelText(0, QStringLiteral("No update server is set"));
}

void TForm2::sComboBox1Change() {
    const std::string name = installerName(sComboBox1->currentText());
    if (!name.empty())
        sEdit1->setText(QString::fromStdString(update::updateServerUrl(m_platform, name)));
    // Unlike FormShow, the module text is not checked here: an unknown typed text keeps the old
    // address and leaves the button enabled.
    sButton1->setEnabled(!sEdit1->text().isEmpty());
}

void TForm2::sButton2Click() {
    // repaint draws at once rather than waiting for the event loop, so the old text is gone before
    // the library is asked.
    sLabelFX1->setLabelText(QString());
    sLabelFX1->repaint();
    try {
        sLabelFX1->setBytes("Lib version: " + m_platform.playerLibrary.version());
        sLabelFX1->repaint();
        // An empty version from the library leaves exactly the prefix, which is then shown as Not
        // Found.
        if (sLabelFX1->bytes() == "Lib version: ")
            sLabelFX1->setLabelText(QStringLiteral("Lib version: Not Found "));
    } catch (...) {
        sLabelFX1->setLabelText(libraryFailureText(std::current_exception()));
    }
}

void TForm2::sButton1Click() {
    // The anti-freeze processes events while the request runs, so this stops the handler from
    // starting a second download inside the first.
    if (m_downloading)
        return;
    const std::string exeFolder = m_platform.folders.exeFolder();
    // The module box is locked during the download, so this is also the module at its end.
    const std::string name = installerName(sComboBox1->currentText());
    const std::string url = sEdit1->text().toStdString();

    m_downloading = true;
    m_cancelled = false;
    sButton1->setEnabled(false);
    sButton1->setText(QStringLiteral("Busy..."));
    sComboBox1->setEnabled(false);
    Image1->show();
    std::exception_ptr failure;
    try {
        // Thrown inside the try so that this case also passes through the unlocking below.
        if (url.empty())
            throw Failure("No update server is set (\"Update Server\" in config.ini)");
        if (name.empty()) {
            // Not a module of ours: fetched, but nothing is saved or opened.
            http::MemoryDestination discarded;
            // The unlocking, the install question and the restart below still run in this case,
            // with name empty.
            IdHTTP1.get(url, discarded);
        } else {
            // Downloaded beside its final name; only a verified installer takes that name.
            const std::string target = exeFolder + name;
            // With exeFolder "C:/V/" and VLC chosen, target is C:/V/vlc-1.0.5-win32.exe and
            // partial is C:/V/vlc-1.0.5-win32.exe.part.
            const std::string partial = target + ".part";
            // downloadSigned removes the file itself when it throws, so only a failed rename needs
            // its own cleanup below.
            update::downloadSigned(IdHTTP1, m_platform.files, url, partial, update::updateKey(m_platform));
            // Any earlier installer of that name is removed before the rename takes the name.
            m_platform.files.removeFile(target);
            if (!m_platform.files.renameFile(partial, target)) {
                m_platform.files.removeFile(partial);
                throw IoFailure("Unable to save " + target);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Disconnecting and unlocking run on both paths before any rethrow, so the dialog can be used
    // again whatever happened.
    IdHTTP1.disconnect();
    m_downloading = false;
    sButton1->setEnabled(true);
    sButton1->setText(QStringLiteral("Download>>"));
    sComboBox1->setEnabled(true);
    if (failure) {
        if (m_cancelled)
            return; // the user closed the window: nothing to report
        // Nothing was saved: no installer to open and no reason to restart.
        std::rethrow_exception(failure);
    }

    // Declining still ends the program and starts a new instance; only the opening of the
    // installer depends on the answer.
    if (ui::Dialogs::confirm(QStringLiteral("Do you want to Install Now?! ")) && !name.empty())
        m_platform.launcher.shellOpen(exeFolder + name);
    ui::Dialogs::message(QStringLiteral("Press OK After Fenish Install Waiting Job..."));
    // The default only asks the event loop to stop, so this call returns and startInstance below
    // still runs.
    if (m_endProgram)
        m_endProgram();
    // The running executable is started again so the newly installed module is detected at
    // start-up.
    m_platform.launcher.startInstance(m_platform.folders.exePath());
}

// These three handlers only forward to m_progress, which the constructor creates before it
// connects them to the client.
void TForm2::IdHTTP1WorkBegin(http::WorkMode mode, std::int64_t announced) {
    m_progress->workBegin(mode, announced);
}

void TForm2::IdHTTP1Work(http::WorkMode mode, std::int64_t count) {
    m_progress->work(mode, count);
}

void TForm2::IdHTTP1WorkEnd(http::WorkMode mode) {
    m_progress->workEnd(mode);
}

} // namespace velmora
