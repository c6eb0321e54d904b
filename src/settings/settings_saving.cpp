/*
 * Runs a settings writer. When a SettingNotSaved escapes, its key and message are logged, and the
 * same exception is rethrown for the caller to report.
 */
#include "settings/settings_saving.h"

#include "settings/settings_file.h"
#include "ui/dialogs.h"
#include "ui/log.h"

namespace velmora {

void saveSettings(const std::function<void()>& write) {
    try {
        write();
    } catch (const SettingNotSaved& e) {
        qCWarning(lcVelmora).noquote() << QStringLiteral("The setting \"%1\" could not be saved: %2")
                                              .arg(ui::fromBytes(e.key()), ui::fromBytes(e.what()));
        throw;
    }
}

} // namespace velmora
