// Start-up of the main window: the folders when it is created, the settings,
// the update check, the player profile and the player library gate when it is
// first shown, and the idle page (and in automatic connect mode the
// connection) when it is first activated.
#include "app/main_window.h"

#include "receiver/recordings_window.h"

#include "platform/program_files.h"
#include "playback/player_profile.h"
#include "playback/programs.h"
#include "settings/settings_file.h"
#include "settings/settings_window.h"
#include "ui/dialogs.h"
#include "ui/effect_label.h"
#include "ui/log.h"
#include "ui/radio_group.h"
#include "update/module_installer_window.h"
#include "update/player_detection.h"
#include "update/program_update_window.h"
#include "update/update_check.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QWebEngineView>

#include <exception>
#include <regex>

namespace velmora {

namespace {

constexpr const char* kCaptionPrefix = "DreamBox Velmora Player PluS Ultra Light Edition By TORMIVEN ";

bool supportedPlayerLibrary(const std::string& label) {
    if (label == "Lib version: 1.0.5" || label == "Lib version: 0.8.6b")
        return true;
    static const std::regex series("Lib version: 3\\.0\\.[0-9]+");
    return distributionPlayerSeriesAccepted() && std::regex_match(label, series);
}

QString local(const std::string& bytes) {
    return ui::fromBytes(bytes);
}

} // namespace

void MainWindow::prepareFolders() {
    m_exeFolder = m_platform.folders.exeFolder();
    const std::string backup = program_files::backup(m_exeFolder);
    if (m_platform.files.fileExists(backup))
        m_platform.files.removeFile(backup); // a backup that stays is deleted at a later start
    m_programFilesFolder = m_platform.folders.programFilesFolder();
    m_tempFolder = m_platform.folders.tempFolder();
    m_playerProfileFolder = m_platform.folders.appDataFolder() + "vlc/";
    m_link.setFolders(m_exeFolder, m_tempFolder);
}

void MainWindow::startUp() {
    setWindowTitle(QString::fromLatin1(kCaptionPrefix) + programVersion());
    startMediaControls();

    m_link.loadLockText();
    // Before the settings, which stop the start-up where they do not read.
    loadLocalTimers();
    m_windows.settingsWindow->setRecorderInstalled(
        !m_platform.launcher.findProgram(kRecorderProgram).empty());

    detectPlayer();
    loadSettings();
    m_windows.programUpdateWindow->offerUpdate(
        update::checkForUpdate(m_platform, m_httpClient, ui::toBytes(programVersion())));
    // A completed self-replacement has closed this window: the program ends.
    if (m_link.closing())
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
    // "Channel List" 1 shows the channel list; missing or anything else hides it.
    m_channelListShownAtStart = readSetting(m_exeFolder, "Channel List") == "1";
    setChannelListShown(m_channelListShownAtStart);
    // "Copy Folder": where the recordings window copies to; missing or empty: Record/.
    m_copyFolderAtStart = readSetting(m_exeFolder, "Copy Folder");
    if (m_recordingsWindow && !m_copyFolderAtStart.empty())
        m_recordingsWindow->setCopyFolder(m_copyFolderAtStart.back() == '/' ? m_copyFolderAtStart
                                                                            : m_copyFolderAtStart + "/");
    SettingsWindow& settingsWindow = *m_windows.settingsWindow;
    velmora::loadSettings(
        settingsPath(m_exeFolder), *receiverAddressEdit, *receiverPasswordEdit, *videoModeCombo,
        [&](int index) { settingsWindow.setRecordMode(index); },
        [&](int index) { settingsWindow.setConnectMode(index); });
    m_videoModeAtStart = videoModeCombo->currentText();
}

void MainWindow::writePlayerProfile() {
    // Only "Normal" and "Desktop", exactly, have a profile; any other text writes none.
    std::string keptCopy;
    playback::writePlayerProfile(m_platform.files, m_playerProfileFolder,
                                 ui::toBytes(videoModeCombo->currentText()), &keptCopy);
    if (!keptCopy.empty())
        qCWarning(lcVelmora).noquote()
            << QStringLiteral("The player profile %1 was not the program's: a copy of it is kept in %2")
                   .arg(QString::fromLocal8Bit(playback::profilePath(m_playerProfileFolder)),
                        QString::fromLocal8Bit(keptCopy));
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
    const bool autoConnect = m_windows.settingsWindow->connectMode() == 1;
    if (autoConnect)
        connectToReceiver();
    if (autoConnect)
        playCurrentChannel();
}

} // namespace velmora
