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
class TForm6 : public QDialog {
    Q_OBJECT
public:
    explicit TForm6(Platform& platform, QWidget* parent = nullptr);

    // config.ini beside the executable.
    std::string settingsFile() const;

    void FormShow();
    void FormClose();
    void sButton1Click();
    void sRadioGroup1Enter();

    QGroupBox* sGroupBox1 = nullptr;
    ui::RadioGroup* sRadioGroup1 = nullptr; // record mode
    ui::RadioGroup* sRadioGroup2 = nullptr; // connect mode
    QPushButton* sButton1 = nullptr;
    QLineEdit* Edit1 = nullptr; // wget installed flag, "True" or "False"; never visible
    QGroupBox* sGroupBox2 = nullptr;
    QLabel* sLabel1 = nullptr; // entries directly in the record folder
    QLabel* sLabel2 = nullptr; // the record folder with its sub-folders

    // Every close (button, close box, Escape) runs FormClose once.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    Platform& m_platform;
};

} // namespace velmora
