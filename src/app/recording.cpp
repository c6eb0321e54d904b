// Automatic recording of every channel the user zaps to, with the recorder,
// optionally played back from the file while it is written.
#include "app/main_window.h"

#include "playback/programs.h"
#include "receiver/recording_name.h"
#include "settings/settings_window.h"
#include "ui/blinking_label.h"
#include "ui/dialogs.h"
#include "ui/radio_group.h"
#include "update/module_installer_window.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QToolButton>

namespace velmora {

namespace {
// Record modes of the settings window.
constexpr int kRecordAndPlay = 0;
constexpr int kSilentRecord = 1;
} // namespace

void MainWindow::startRecording() {
    recordingLabel->show();
    recordingLabel->setBlinking(true);

    const std::string streamAddress = m_httpClient.get(receiverUrl("/video.m3u"));
    // An answer that would not reach the recorder as one unchanged argument
    // ends here like a failed request: nothing stopped, nothing started.
    checkRecorderAddress(streamAddress);
    // Recording may have been switched off while the receiver answered: then
    // nothing is stopped and nothing is started, so no recorder runs unseen.
    if (!autoRecordCheck->isChecked())
        return;
    m_platform.clock.sleepMs(100);

    reapProcesses(m_platform.processes, kRecorderImage);
    reapProcesses(m_platform.processes, kSecondPlayerImage);
    reapProcesses(m_platform.processes, kPlayerImage);
    m_platform.clock.sleepMs(200);

    // The time is read first, the date after it.
    const LocalTime time = m_platform.clock.localTime();
    const LocalTime date = m_platform.clock.localTime();
    const std::string name = recordingName(time, date);
    const std::string recorderParameters = recorderArguments(streamAddress, name);
    const std::string playbackParameters = recordingPlayerParameters(name);
    m_platform.clock.sleepMs(200);

    const int mode = m_windows.settingsWindow ? m_windows.settingsWindow->recordModeGroup->itemIndex() : -1;
    if (mode == kRecordAndPlay) {
        try {
            launchRecorder(m_platform, recorderParameters);
            m_platform.clock.sleepMs(400);
            launchPlayer(m_platform, playbackParameters, m_exeFolder);
        } catch (const std::exception&) {
            // A launch that fails is not reported.
        }
        QCoreApplication::processEvents();
    } else if (mode == kSilentRecord) {
        try {
            launchRecorder(m_platform, recorderParameters);
        } catch (const std::exception&) {
        }
        QCoreApplication::processEvents();
    }
}

void MainWindow::onAutoRecordToggled() {
    const QString wgetInstalled =
        m_windows.settingsWindow ? m_windows.settingsWindow->m_recorderInstalled->text() : QString();
    if (autoRecordCheck->isChecked() && wgetInstalled == QLatin1String("True")) {
        stopRecordingButton->setEnabled(true);
    } else if (autoRecordCheck->isChecked() && wgetInstalled == QLatin1String("False")) {
        // The recorder is missing: offer its installer, then disarm.
        if (m_windows.moduleInstallerWindow)
            ui::Dialogs::showModal(*m_windows.moduleInstallerWindow);
        autoRecordCheck->setChecked(false);
    } else if (!autoRecordCheck->isChecked()) {
        recordingLabel->hide();
        recordingLabel->setBlinking(false);
        stopRecordingButton->setEnabled(false);
        reapProcesses(m_platform.processes, kRecorderImage);
    }
}

void MainWindow::stopRecording() {
    stopRecordingButton->setEnabled(false);
    recordingLabel->hide();
    autoRecordCheck->setChecked(false);
    reapProcesses(m_platform.processes, kRecorderImage);
}

} // namespace velmora
