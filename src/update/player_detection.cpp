#include "update/player_detection.h"

#include "ui/dialogs.h"
#include "ui/effect_label.h"
#include "update/unit2.h"

#include <QComboBox>

namespace velmora {

QString libraryFailureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const IoFailure& e) {
        return QStringLiteral("IO error : ") + QString::fromLocal8Bit(e.what());
    } catch (const DivByZeroFailure& e) {
        return QStringLiteral("Div by zero error : ") + QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

void playerDetection(Platform& platform, TForm2& form2, ui::EffectLabel& mainLabel) {
    try {
        mainLabel.setBytes("Lib version: " + platform.playerLibrary.version());
        const bool playerMissing = platform.launcher.findProgram("vlc").empty();
        if (playerMissing)
            form2.sComboBox1->setCurrentText(QStringLiteral("VLC"));
        if (playerMissing)
            ui::Dialogs::showModal(form2);
    } catch (...) {
        ui::Dialogs::message(libraryFailureText(std::current_exception()));
    }
}

} // namespace velmora
