#include "settings/settings_file.h"

#include "platform/failure.h"
#include "platform/ini.h"
#include "platform/program_files.h"
#include "ui/dialogs.h"
#include "ui/log.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QSignalBlocker>

#include <charconv>
#include <cstdint>

namespace velmora {

namespace {
// A setting that cannot be written is also said on standard error.
void writeSettingTo(const std::string& iniPath, const std::string& key, const std::string& value) {
    try {
        writeProfileString(iniPath, kSettingsSection, key, value);
    } catch (const std::exception& e) {
        qCWarning(lcVelmora).noquote() << QStringLiteral("The setting \"%1\" could not be saved: %2")
                                              .arg(ui::fromBytes(key), ui::fromBytes(e.what()));
        throw;
    }
}
} // namespace

std::string settingsPath(const std::string& exeFolder) {
    return program_files::settingsFile(exeFolder);
}

std::string readSetting(const std::string& exeFolder, const std::string& key) {
    return readProfileString(settingsPath(exeFolder), kSettingsSection, key);
}

void writeSetting(const std::string& exeFolder, const std::string& key, const std::string& value) {
    writeSettingTo(settingsPath(exeFolder), key, value);
}

int parseInteger(const std::string& text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    long long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || digits.front() < '0' || digits.front() > '9' || error != std::errc() ||
        end != digits.data() + digits.size())
        throw ConvertFailure(text);
    if (negative)
        value = -value;
    if (value < INT32_MIN || value > INT32_MAX)
        throw ConvertFailure(text);
    return static_cast<int>(value);
}

namespace {

void showVideoMode(QComboBox& vidMode, const QString& text) {
    // Loading is not a choice of the user: the change that restarts the
    // program must not fire.
    // The selected item follows the text, so that the list and the keys move
    // from the mode shown; a text that is no item is shown as it is.
    const QSignalBlocker quiet(vidMode);
    const int item = vidMode.findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (item >= 0 || !vidMode.isEditable())
        vidMode.setCurrentIndex(item);
    if (vidMode.isEditable())
        vidMode.setEditText(text);
}

} // namespace

void loadSettings(const std::string& iniPath, QLineEdit& ip, QLineEdit& pass, QComboBox& vidMode,
                  const std::function<void(int)>& setRecordMode,
                  const std::function<void(int)>& setConnectMode) {
    ip.setText(ui::fromBytes(readProfileString(iniPath, kSettingsSection, "IP")));
    pass.setText(ui::fromBytes(readProfileString(iniPath, kSettingsSection, "Pass")));
    showVideoMode(vidMode, ui::fromBytes(readProfileString(iniPath, kSettingsSection, "VidMode")));
    setRecordMode(parseInteger(readProfileString(iniPath, kSettingsSection, "Rec Mode")));
    setConnectMode(parseInteger(readProfileString(iniPath, kSettingsSection, "Connect Mode")));
    QCoreApplication::processEvents();
}

void writeModes(const std::string& iniPath, int recordMode, int connectMode) {
    writeSettingTo(iniPath, "Rec Mode", std::to_string(recordMode));
    writeSettingTo(iniPath, "Connect Mode", std::to_string(connectMode));
}

std::string updateServer(const std::string& exeFolder) {
    return readSetting(exeFolder, "Update Server");
}

std::string updateKey(const std::string& exeFolder) {
    return readSetting(exeFolder, "Update Key");
}

} // namespace velmora
