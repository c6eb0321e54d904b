// Shut-down and restart: the close of the main window ends the outside
// programs, closes the connections, saves the main window's settings and ends
// the program; a change of the video mode does the same and starts a fresh
// instance, which writes the player profile of the new mode at its start.
#include "app/main_window.h"

#include "playback/programs.h"
#include "receiver/channel_list_panel.h"
#include "receiver/guide_line.h"
#include "settings/settings_file.h"
#include "ui/dialogs.h"
#include "update/module_installer_window.h"
#include "update/program_update_window.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QSignalBlocker>

namespace velmora {

namespace {

void disconnectIfConnected(http::Client& client) {
    if (client.connected())
        client.disconnect();
}

} // namespace

void MainWindow::shutDown() {
    m_guideLine->stop();
    m_platform.mediaControls.stop();
    if (m_channelList)
        m_channelList->stop();
    // From here on nothing starts a player or a recorder, whatever a handler
    // was waiting for.
    m_link.beginClosing();

    disconnectIfConnected(m_httpClient);
    if (m_windows.moduleInstallerWindow)
        disconnectIfConnected(m_windows.moduleInstallerWindow->httpClient());
    if (m_windows.programUpdateWindow)
        disconnectIfConnected(m_windows.programUpdateWindow->httpClient());

    // A refused write is reported, and the program still ends: the user must
    // always be able to close it.
    try {
        writeSetting(m_exeFolder, "IP", ui::toBytes(receiverAddressEdit->text()));
        writeSetting(m_exeFolder, "Pass", ui::toBytes(receiverPasswordEdit->text()));
        const QString mode = videoModeCombo->currentText();
        if (mode == QLatin1String("Normal"))
            writeSetting(m_exeFolder, "VidMode", "Normal");
        if (mode == QLatin1String("Desktop"))
            writeSetting(m_exeFolder, "VidMode", "Desktop");
        // Written only once changed: an existing file keeps its look.
        if (m_channelListShown != m_channelListShownAtStart)
            writeSetting(m_exeFolder, "Channel List", m_channelListShown ? "1" : "0");
        if (!m_copyFolderChosen.empty() && m_copyFolderChosen != m_copyFolderAtStart)
            writeSetting(m_exeFolder, "Copy Folder", m_copyFolderChosen);
    } catch (const std::exception& e) {
        ui::Dialogs::error(QString::fromLocal8Bit(e.what()));
    }

    // Every event loop stops once the event at hand is finished; the other
    // windows are not asked to close (quit() would run their close handlers).
    QCoreApplication::exit(0);

    // Matches only where the process list names full paths; on Linux it names
    // file names, so this ends nothing and the event loop ends the program.
    reapProcesses(m_platform.processes, m_platform.folders.exePath());
}

void MainWindow::chooseVideoMode(int index) {
    // Picking the mode the program already runs in changes nothing.
    if (videoModeCombo->itemText(index) == m_videoModeAtStart) {
        const QSignalBlocker quiet(videoModeCombo);
        videoModeCombo->setEditText(m_videoModeAtStart);
        return;
    }
    restartForVideoMode();
}

void MainWindow::restartForVideoMode() {
    close();
    m_platform.launcher.startInstance(m_platform.folders.exePath());
}

} // namespace velmora
