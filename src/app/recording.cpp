// Automatic recording of every channel the user zaps to: arming and stopping.
// The recording itself starts with each channel change of the receiver link.
#include "app/main_window.h"

#include "settings/settings_window.h"
#include "ui/blinking_label.h"
#include "ui/dialogs.h"
#include "update/module_installer_window.h"

#include <QCheckBox>
#include <QToolButton>

namespace velmora {

void MainWindow::onAutoRecordToggled() {
    const std::optional<bool> recorderInstalled =
        m_windows.settingsWindow ? m_windows.settingsWindow->recorderInstalled() : std::nullopt;
    if (autoRecordCheck->isChecked() && recorderInstalled == true) {
        stopRecordingButton->setEnabled(true);
    } else if (autoRecordCheck->isChecked() && recorderInstalled == false) {
        // The recorder is missing: offer its installer, then disarm.
        if (m_windows.moduleInstallerWindow)
            ui::Dialogs::showModal(*m_windows.moduleInstallerWindow);
        autoRecordCheck->setChecked(false);
    } else if (!autoRecordCheck->isChecked()) {
        recordingLabel->hide();
        recordingLabel->setBlinking(false);
        stopRecordingButton->setEnabled(false);
        m_link.stopRecorder();
    }
}

void MainWindow::stopRecording() {
    // A local timer's recording ends with it.
    if (m_localRecording && m_localTimers.running())
        endLocalTimer(*m_localTimers.running(), QStringLiteral("the recording was stopped"));
    stopRecordingButton->setEnabled(false);
    recordingLabel->hide();
    autoRecordCheck->setChecked(false);
    m_link.stopRecorder();
}

} // namespace velmora
