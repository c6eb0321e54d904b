#pragma once

#include "platform/platform.h"

#include <QDialog>

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace velmora {
class TForm3;

// "Authorization": erasing the lock list needs the receiver password, the one
// the main window holds in its password edit.
class TForm4 : public QDialog {
    Q_OBJECT
public:
    TForm4(Platform& platform, QLineEdit& passwordEdit, TForm3& lockWindow, QWidget* parent = nullptr);

    // Handler (entered through the event guard).
    void sButton1Click();
    // Asks for confirmation and empties the lock list; the outcome goes to the
    // lock window's status line.
    void eraseList();

    QGroupBox* sGroupBox1 = nullptr; // "Please Put Password:"
    QLineEdit* sEdit1 = nullptr;     // masked; keeps its text between openings
    QPushButton* sButton1 = nullptr; // "OK"

protected:
    void showEvent(QShowEvent* event) override;

private:
    Platform& m_platform;
    QLineEdit& m_passwordEdit;
    TForm3& m_lockWindow;
};

} // namespace velmora
