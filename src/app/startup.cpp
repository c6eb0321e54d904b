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
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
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
    {
        // What was read before a setting that is not valid is shown all the same.
        const auto show = qScopeGuard([this] { showSettings(); });
        readSettings(settingsPath(m_exeFolder), m_settings);
    }
    QCoreApplication::processEvents();
    m_videoModeAtStart = ui::fromBytes(m_settings.videoModeText);
}

void MainWindow::showSettings() {
    setChannelListShown(m_settings.channelListShown);
    const std::string& copyFolder = m_settings.copyFolder;
    if (m_recordingsWindow && !copyFolder.empty())
        m_recordingsWindow->setCopyFolder(copyFolder.back() == '/' ? copyFolder : copyFolder + "/");
    receiverAddressEdit->setText(ui::fromBytes(m_settings.receiverAddress));
    receiverPasswordEdit->setText(ui::fromBytes(m_settings.receiverPassword));
    showVideoMode(ui::fromBytes(m_settings.videoModeText));
    if (m_windows.settingsWindow)
        m_windows.settingsWindow->showModes();
}

void MainWindow::showVideoMode(const QString& text) {
    // Loading is not a choice of the user: the change that restarts the
    // program must not fire.
    // The selected item follows the text, so that the list and the keys move
    // from the mode shown; a text that is no item is shown as it is.
    const QSignalBlocker quiet(videoModeCombo);
    const int item = videoModeCombo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (item >= 0 || !videoModeCombo->isEditable())
        videoModeCombo->setCurrentIndex(item);
    if (videoModeCombo->isEditable())
        videoModeCombo->setEditText(text);
}

void MainWindow::writePlayerProfile() {
    // Only "Normal" and "Desktop", exactly, have a profile; any other text writes none.
    std::string keptCopy;
    playback::writePlayerProfile(m_platform.files, m_playerProfileFolder, m_settings.videoModeText,
                                 &keptCopy);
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
    const bool autoConnect = m_settings.connectMode == ConnectMode::Automatic;
    if (autoConnect)
        connectToReceiver();
    if (autoConnect)
        playCurrentChannel();
}

} // namespace velmora
