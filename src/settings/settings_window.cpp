/*
 * Builds the settings dialog at a fixed size and keeps the program's settings object in step with
 * it. Picking a radio item writes that mode into the settings at once, and showModes copies the
 * settings back into the groups. Each show that is not spontaneous centres the window, shows the
 * modes again, and refreshes the record folder sizes and which record modes can be chosen. The
 * modes reach config.ini through saveModes, which runs from the save button and from done;
 * failures are logged and then reported through guarded.
 */
#include "settings/settings_window.h"

#include "platform/program_files.h"
#include "settings/record_folder.h"
#include "settings/settings_file.h"
#include "settings/settings_saving.h"
#include "ui/dialogs.h"
#include "ui/radio_group.h"
#include "ui/window_placement.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>

namespace velmora {

namespace {
constexpr int kWidth = 628;
constexpr int kHeight = 263;
const QString kConvertItem = QStringLiteral("Record && Convert Instant");
} // namespace

SettingsWindow::SettingsWindow(Platform& platform, ProgramSettings& settings, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_platform(platform)
    , m_settings(settings) {
    setObjectName(QStringLiteral("SettingsWindow"));
    setWindowTitle(QStringLiteral("settings"));
    setFixedSize(kWidth, kHeight);

    optionsGroup = new QGroupBox(QStringLiteral("MAIN OPTIONS:"), this);
    optionsGroup->setObjectName(QStringLiteral("optionsGroup"));
    optionsGroup->setGeometry(8, 6, kWidth - 16, kHeight - 14);

    recordModeGroup = new ui::RadioGroup(
        QStringLiteral("File Options :"),
        {QStringLiteral("Record && Play On Air File Localy"), QStringLiteral("Silent Record"), kConvertItem},
        optionsGroup);
    recordModeGroup->setObjectName(QStringLiteral("recordModeGroup"));
    recordModeGroup->setGeometry(12, 22, 290, 110);

    connectModeGroup = new ui::RadioGroup(
        QStringLiteral("DB Mode :"),
        {QStringLiteral("Manual Connect DB Device"), QStringLiteral("Auto Connect DB Device")}, optionsGroup);
    connectModeGroup->setObjectName(QStringLiteral("connectModeGroup"));
    connectModeGroup->setGeometry(12, 140, 290, 86);

    recordFolderGroup = new QGroupBox(QStringLiteral("Current Record Folder  Size :"), optionsGroup);
    recordFolderGroup->setObjectName(QStringLiteral("recordFolderGroup"));
    recordFolderGroup->setGeometry(316, 22, 280, 110);

    topLevelSizeLabel = new QLabel(QStringLiteral("sLabel1"), recordFolderGroup);
    topLevelSizeLabel->setObjectName(QStringLiteral("topLevelSizeLabel"));
    topLevelSizeLabel->setGeometry(14, 30, 252, 22);
    recursiveSizeLabel = new QLabel(QStringLiteral("sLabel2"), recordFolderGroup);
    recursiveSizeLabel->setObjectName(QStringLiteral("recursiveSizeLabel"));
    recursiveSizeLabel->setGeometry(14, 64, 252, 22);

    saveButton = new QPushButton(QStringLiteral("Save Settings>>"), optionsGroup);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    saveButton->setGeometry(436, 186, 160, 32);
    saveButton->setAutoDefault(false);

    // Each handler runs inside ui::guarded, so an exception becomes an error box instead of
    // leaving the slot.
    connect(saveButton, &QPushButton::clicked, this, [this] { ui::guarded([this] { saveAndClose(); }); });
    connect(recordModeGroup, &ui::RadioGroup::entered, this,
            [this] { ui::guarded([this] { warnIfRecorderMissing(); }); });
    // A choice is stored the moment it changes, so the settings object holds it even if writing
    // the file later fails.
    connect(recordModeGroup, &ui::RadioGroup::itemIndexChanged, this,
            [this](int index) { m_settings.recordMode = recordModeAt(index); });
    connect(connectModeGroup, &ui::RadioGroup::itemIndexChanged, this,
            [this](int index) { m_settings.connectMode = connectModeAt(index); });
    showModes();
}

std::string SettingsWindow::settingsFile() const {
    return settingsPath(m_platform.folders.exeFolder());
}

void SettingsWindow::showModes() {
    recordModeGroup->setItemIndex(static_cast<int>(m_settings.recordMode));
    connectModeGroup->setItemIndex(static_cast<int>(m_settings.connectMode));
}

void SettingsWindow::refreshRecordOptions() {
    const std::string record = program_files::recordFolder(m_platform.folders.exeFolder());
    topLevelSizeLabel->setText(megabytesText(folderSize(m_platform.files, record, false)));
    recursiveSizeLabel->setText(megabytesText(folderSize(m_platform.files, record, true)));
    // Only an engaged false disables the group. While the start-up has not looked yet (no value),
    // the group stays usable.
    if (m_recorderInstalled == false)
        recordModeGroup->setEnabled(false);
    // The convert item is found by its text and is disabled each time this runs, whatever the
    // recorder state.
    for (int i = 0; i < recordModeGroup->count(); ++i)
        if (recordModeGroup->itemText(i) == kConvertItem)
            recordModeGroup->setItemEnabled(i, false);
}

void SettingsWindow::saveModes() {
    saveSettings([this] { writeModes(settingsFile(), m_settings); });
}

// If saveModes throws, close is skipped and the window stays open; the click handler's guard then
// shows the error.
void SettingsWindow::saveAndClose() {
    saveModes();
    close();
}

void SettingsWindow::warnIfRecorderMissing() {
    if (m_recorderInstalled == false) {
        ui::Dialogs::message(QStringLiteral("WGET MODLUE NOT Installed!"));
        recordModeGroup->setEnabled(false);
    }
}

void SettingsWindow::done(int result) {
    // A failed save is reported, and the window closes all the same: the
    // user must never be held in it.
    if (isVisible())
        ui::guarded([this] { saveModes(); });
    // The base call runs whether or not the guarded save succeeded, so the result is still set and
    // the window still goes away.
    QDialog::done(result);
}

void SettingsWindow::showEvent(QShowEvent* event) {
    // The window is centred before the base showEvent runs, so it appears in its final place.
    ui::centerOnDesktop(*this);
    QDialog::showEvent(event);
    if (!event->spontaneous()) { // a window coming back from the task bar is not shown anew
        showModes();
        // A failure while refreshing shows an error box but does not stop the window from showing.
        ui::guarded([this] { refreshRecordOptions(); });
    }
}

} // namespace velmora
