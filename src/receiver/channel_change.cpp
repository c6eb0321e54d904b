// Every completed document of the channel view may be a channel change: the
// player is restarted on the receiver's current channel.
#include "app/unit1.h"

#include "parental/lock_list.h"
#include "playback/programs.h"
#include "ui/dialogs.h"
#include "ui/effect_label.h"
#include "ui/status_bar.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace velmora {

namespace {
void stopPlayers(Processes& processes) {
    reapProcesses(processes, kSecondPlayerImage);
    reapProcesses(processes, kPlayerImage);
}
} // namespace

void TForm1::web1DocumentComplete(const QString& address) {
    (void)address; // any document counts; its address is not looked at
    sLabel4->hide();
    Memo6 = lock_list::readLockText(m_platform.files, lock_list::path(m_exeFolder));
    const std::string tempFolder = ui::toBytes(Edit2->text());

    stopPlayers(m_platform.processes);
    sLabelFX1->repaint();
    sLabelFX1->setBytes("  " + IdHTTP1.get(receiverUrl("/channels/getcurrent")));
    launchPlayer(m_platform, livePlayerParameters(tempFolder), std::string());
    sStatusBar1->setPanelText(1, QStringLiteral("Channel: ") + ui::fromBytes(sLabelFX1->bytes()));

    if (rec->isChecked())
        startRecording();

    if (lock_list::isLocked(sLabelFX1->bytes(), Memo6)) {
        sLabel4->show();
        stopPlayers(m_platform.processes);
    }
}

void TForm1::automaticStart() {
    const std::string tempFolder = ui::toBytes(Edit2->text());
    stopPlayers(m_platform.processes);
    sLabelFX1->repaint();
    sLabelFX1->setBytes("  " + IdHTTP1.get(receiverUrl("/channels/getcurrent")));
    launchPlayer(m_platform, livePlayerParameters(tempFolder), std::string());
}

} // namespace velmora
