#pragma once

#include "platform/platform.h"
#include "settings/program_settings.h"

#include <QDialog>

#include <optional>
#include <string>

class QGroupBox;
class QLabel;
class QPushButton;

namespace velmora {
namespace ui {
class RadioGroup;
}

// The settings window: record mode and connect mode, the size of the record
// folder, and whether the recorder is installed. Its two groups show the
// modes of the program's settings and write the user's choice into them.
class SettingsWindow : public QDialog {
    Q_OBJECT
public:
    SettingsWindow(Platform& platform, ProgramSettings& settings, QWidget* parent = nullptr);

    // config.ini beside the executable.
    std::string settingsFile() const;

    // Shows the modes of the settings in the two groups.
    void showModes();
    // Whether the recorder program was found; none until the start-up looked.
    std::optional<bool> recorderInstalled() const { return m_recorderInstalled; }
    void setRecorderInstalled(bool installed) { m_recorderInstalled = installed; }

    void refreshRecordOptions();
    void saveModes();
    void saveAndClose();
    void warnIfRecorderMissing();

    // Every close (button, close box, Escape) runs saveModes once.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QGroupBox* optionsGroup = nullptr;
    ui::RadioGroup* recordModeGroup = nullptr;  // record mode
    ui::RadioGroup* connectModeGroup = nullptr; // connect mode
    QPushButton* saveButton = nullptr;
    QGroupBox* recordFolderGroup = nullptr;
    QLabel* topLevelSizeLabel = nullptr;  // entries directly in the record folder
    QLabel* recursiveSizeLabel = nullptr; // the record folder with its sub-folders

    Platform& m_platform;
    ProgramSettings& m_settings;
    std::optional<bool> m_recorderInstalled;
};

} // namespace velmora
