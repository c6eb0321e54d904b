#pragma once

#include "platform/platform.h"

#include <QDialog>

#include <functional>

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
    // `receiverPassword` gives the password the main window holds.
    AuthorizationWindow(Platform& platform, std::function<QString()> receiverPassword,
                        ParentalLockWindow& parentalLockWindow, QWidget* parent = nullptr);

    // Handler (entered through the event guard).
    void checkPassword();
    // Asks for confirmation and empties the lock list; the outcome goes to the
    // lock window's status line.
    void eraseLockList();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QGroupBox* passwordGroup = nullptr; // "Please Put Password:"
    QLineEdit* passwordEdit = nullptr;  // masked; keeps its text between openings
    QPushButton* okButton = nullptr;    // "OK"

    Platform& m_platform;
    std::function<QString()> m_receiverPassword;
    ParentalLockWindow& m_parentalLockWindow;
};

} // namespace velmora
