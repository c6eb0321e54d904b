#include "update/player_detection.h"

#include "ui/dialogs.h"
#include "ui/effect_label.h"
#include "update/module_installer_window.h"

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

void detectPlayer(Platform& platform, ModuleInstallerWindow& moduleInstallerWindow,
                  ui::EffectLabel& mainLabel) {
    try {
        mainLabel.setBytes("Lib version: " + platform.playerLibrary.version());
        const bool playerMissing = platform.launcher.findProgram("vlc").empty();
        if (playerMissing)
            moduleInstallerWindow.moduleCombo->setCurrentText(QStringLiteral("VLC"));
        if (playerMissing)
            ui::Dialogs::showModal(moduleInstallerWindow);
    } catch (...) {
        ui::Dialogs::message(libraryFailureText(std::current_exception()));
    }
}

} // namespace velmora
