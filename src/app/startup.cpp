// Start-up of the main window: the folders when it is created, the settings,
// the update check, the player profile and the player library gate when it is
// first shown, and the idle page (and in automatic connect mode the
// connection) when it is first activated.
#include "app/main_window.h"

#include "playback/player_profile.h"
#include "settings/settings_file.h"
#include "settings/settings_window.h"
#include "ui/dialogs.h"
#include "ui/effect_label.h"
#include "ui/radio_group.h"
#include "update/module_installer_window.h"
#include "update/player_detection.h"
#include "update/program_update_window.h"
#include "update/update_check.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QWebEngineView>

#include <exception>
#include <regex>

namespace velmora {

namespace {

// What the self-update leaves behind: the previous program.
constexpr const char* kBackupName = "Velmora Player Ultra Light By TORMIVEN.bak";
// Set by the close handler; a window closed during its own showing ends the program.
constexpr const char* kClosingProperty = "velmoraClosing";
constexpr const char* kCaptionPrefix = "DreamBox Velmora Player PluS Ultra Light Edition By TORMIVEN ";

// Linux distributions ship the 3.0 series of the player; its library is as
// good as the two versions the program was made for.
#if defined(__linux__)
constexpr bool kAcceptDistributionSeries = true;
#else
constexpr bool kAcceptDistributionSeries = false;
#endif

bool supportedPlayerLibrary(const std::string& label) {
    if (label == "Lib version: 1.0.5" || label == "Lib version: 0.8.6b")
        return true;
    static const std::regex series("Lib version: 3\\.0\\.[0-9]+");
    return kAcceptDistributionSeries && std::regex_match(label, series);
}

QString local(const std::string& bytes) {
    return ui::fromBytes(bytes);
}

} // namespace

void MainWindow::prepareFolders() {
    m_exeFolder = m_platform.folders.exeFolder();
    const std::string backup = m_exeFolder + kBackupName;
    if (m_platform.files.fileExists(backup))
        m_platform.files.removeFile(backup); // a backup that stays is deleted at a later start
    m_programFilesFolder->setText(local(m_platform.folders.programFilesFolder()));
    m_tempFolder->setText(local(m_platform.folders.tempFolder()));
    m_playerProfileFolder->setText(local(m_platform.folders.appDataFolder() + "vlc/"));
}

void MainWindow::startUp() {
    setWindowTitle(QString::fromLatin1(kCaptionPrefix) + m_programVersion->text());

    const std::string lockList = m_exeFolder + "lst.lck";
    if (m_platform.files.fileExists(lockList))
        m_lockText = m_platform.files.readFile(lockList);

    m_windows.settingsWindow->m_recorderInstalled->setText(
        m_platform.launcher.findProgram("wget").empty() ? QStringLiteral("False") : QStringLiteral("True"));

    detectPlayer();
    loadSettings();
    m_windows.programUpdateWindow->offerUpdate(
        update::checkForUpdate(m_platform, m_httpClient, ui::toBytes(m_programVersion->text())));
    // A completed self-replacement has closed this window: the program ends.
    if (property(kClosingProperty).toBool())
        return;
    writePlayerProfile();
    applyPlayerLibraryGate();
}

void MainWindow::detectPlayer() {
    try {
        const update::PlayerDetection found = update::detectPlayer(m_platform);
        channelLabel->setBytes(found.libraryLabel);
        if (found.playerMissing) {
            m_windows.moduleInstallerWindow->selectPlayerModule();
            ui::Dialogs::showModal(*m_windows.moduleInstallerWindow);
        }
    } catch (...) {
        ui::Dialogs::message(update::libraryFailureText(std::current_exception()));
    }
}

void MainWindow::loadSettings() {
    velmora::loadSettings(settingsPath(m_exeFolder), *receiverAddressEdit, *receiverPasswordEdit,
                          *videoModeCombo, *m_windows.settingsWindow->recordModeGroup,
                          *m_windows.settingsWindow->connectModeGroup);
}

void MainWindow::writePlayerProfile() {
    // Only "Normal" and "Desktop", exactly, have a profile; any other text writes none.
    playback::writePlayerProfile(ui::toBytes(m_playerProfileFolder->text()),
                                 ui::toBytes(videoModeCombo->currentText()));
}

void MainWindow::applyPlayerLibraryGate() {
    try {
        if (supportedPlayerLibrary(channelLabel->bytes())) {
            connectButton->setEnabled(true);
        } else {
            connectButton->setEnabled(false);
            libraryWarningImage->show();
            ui::Dialogs::showModal(*m_windows.moduleInstallerWindow);
        }
    } catch (...) {
        ui::Dialogs::message(update::libraryFailureText(std::current_exception()));
    }
}

void MainWindow::finishStartUp() {
    idleView->load(QUrl::fromLocalFile(local(m_exeFolder + "main.htm")));
    const bool autoConnect = m_windows.settingsWindow->connectModeGroup->itemIndex() == 1;
    if (autoConnect)
        connectToReceiver();
    if (autoConnect)
        playCurrentChannel();
}

} // namespace velmora
