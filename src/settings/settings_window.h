#pragma once

#include "platform/platform.h"

#include <QDialog>

#include <string>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {
namespace ui {
class RadioGroup;
}

// The settings window: record mode and connect mode, the size of the record
// folder, and the wget installed flag. Its two groups are the live store of
// both modes for the whole run, shown or not.
class SettingsWindow : public QDialog {
    Q_OBJECT
public:
    explicit SettingsWindow(Platform& platform, QWidget* parent = nullptr);

    // config.ini beside the executable.
    std::string settingsFile() const;

    void refreshRecordOptions();
    void saveModes();
    void saveAndClose();
    void warnIfRecorderMissing();

    QGroupBox* optionsGroup = nullptr;
    ui::RadioGroup* recordModeGroup = nullptr;  // record mode
    ui::RadioGroup* connectModeGroup = nullptr; // connect mode
    QPushButton* saveButton = nullptr;
    QLineEdit* m_recorderInstalled = nullptr; // wget installed flag, "True" or "False"; never visible
    QGroupBox* recordFolderGroup = nullptr;
    QLabel* topLevelSizeLabel = nullptr;  // entries directly in the record folder
    QLabel* recursiveSizeLabel = nullptr; // the record folder with its sub-folders

    // Every close (button, close box, Escape) runs saveModes once.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    Platform& m_platform;
};

} // namespace velmora
