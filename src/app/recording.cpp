// Automatic recording of every channel the user zaps to, with the recorder,
// optionally played back from the file while it is written.
#include "app/unit1.h"

#include "playback/programs.h"
#include "receiver/recording_name.h"
#include "settings/unit6.h"
#include "ui/blinking_label.h"
#include "ui/dialogs.h"
#include "ui/radio_group.h"
#include "update/unit2.h"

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

void TForm1::startRecording() {
    LMDLabel1->show();
    LMDLabel1->setBlinking(true);

    const std::string streamAddress = IdHTTP1.get(receiverUrl("/video.m3u"));
    // An answer that would not reach the recorder as one unchanged argument
    // ends here like a failed request: nothing stopped, nothing started.
    checkRecorderAddress(streamAddress);
    // Recording may have been switched off while the receiver answered: then
    // nothing is stopped and nothing is started, so no recorder runs unseen.
    if (!rec->isChecked())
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

    const int mode = m_windows.form6 ? m_windows.form6->sRadioGroup1->itemIndex() : -1;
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

void TForm1::recClick() {
    const QString wgetInstalled = m_windows.form6 ? m_windows.form6->Edit1->text() : QString();
    if (rec->isChecked() && wgetInstalled == QLatin1String("True")) {
        sSpeedButton3->setEnabled(true);
    } else if (rec->isChecked() && wgetInstalled == QLatin1String("False")) {
        // The recorder is missing: offer its installer, then disarm.
        if (m_windows.form2)
            ui::Dialogs::showModal(*m_windows.form2);
        rec->setChecked(false);
    } else if (!rec->isChecked()) {
        LMDLabel1->hide();
        LMDLabel1->setBlinking(false);
        sSpeedButton3->setEnabled(false);
        reapProcesses(m_platform.processes, kRecorderImage);
    }
}

void TForm1::sSpeedButton3Click() {
    sSpeedButton3->setEnabled(false);
    LMDLabel1->hide();
    rec->setChecked(false);
    reapProcesses(m_platform.processes, kRecorderImage);
}

} // namespace velmora
