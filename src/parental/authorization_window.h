#pragma once

#include "platform/platform.h"

#include <QDialog>

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace velmora {
class ParentalLockWindow;

// "Authorization": erasing the lock list needs the receiver password, the one
// the main window holds in its password edit.
class AuthorizationWindow : public QDialog {
    Q_OBJECT
public:
    AuthorizationWindow(Platform& platform, QLineEdit& receiverPasswordEdit,
                        ParentalLockWindow& parentalLockWindow, QWidget* parent = nullptr);

    // Handler (entered through the event guard).
    void checkPassword();
    // Asks for confirmation and empties the lock list; the outcome goes to the
    // lock window's status line.
    void eraseLockList();

    QGroupBox* passwordGroup = nullptr; // "Please Put Password:"
    QLineEdit* passwordEdit = nullptr;  // masked; keeps its text between openings
    QPushButton* okButton = nullptr;    // "OK"

protected:
    void showEvent(QShowEvent* event) override;

private:
    Platform& m_platform;
    QLineEdit& m_receiverPasswordEdit;
    ParentalLockWindow& m_parentalLockWindow;
};

} // namespace velmora
