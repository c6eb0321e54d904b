/*
 * Password dialog in front of the lock-list erase. The OK button runs checkPassword, which
 * compares the typed text with the receiver password fetched through the callback at each click.
 * On a match it asks for confirmation, empties the lock list file and closes the window. The file
 * path comes from the ParentalLockWindow held by reference, and the outcome goes to that window's
 * status line, so that window must outlive this one.
 */
#include "parental/authorization_window.h"

#include "parental/dialog_frame.h"
#include "parental/lock_list.h"
#include "parental/parental_lock_window.h"
#include "ui/dialogs.h"
#include "ui/window_placement.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <utility>

namespace velmora {

AuthorizationWindow::AuthorizationWindow(Platform& platform, std::function<QString()> receiverPassword,
                                         ParentalLockWindow& parentalLockWindow, QWidget* parent)
    : QDialog(parent)
    , m_platform(platform)
    , m_receiverPassword(std::move(receiverPassword))
    , m_parentalLockWindow(parentalLockWindow) {
    setObjectName(QStringLiteral("AuthorizationWindow"));
    setWindowTitle(QStringLiteral("Authorization"));

    passwordGroup = new QGroupBox(QStringLiteral("Please Put Password:"), this);
    passwordGroup->setObjectName(QStringLiteral("passwordGroup"));
    passwordEdit = new QLineEdit(passwordGroup);
    passwordEdit->setObjectName(QStringLiteral("passwordEdit"));
    passwordEdit->setEchoMode(QLineEdit::Password);
    passwordEdit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // '*'
    okButton = new QPushButton(QStringLiteral("OK"), passwordGroup);
    okButton->setObjectName(QStringLiteral("okButton"));
    // As the default button, OK also fires when Enter is pressed in the password edit.
    okButton->setDefault(true);
    auto* row = new QHBoxLayout(passwordGroup);
    row->addWidget(passwordEdit, 1);
    row->addWidget(okButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(passwordGroup);
    parental::makeFixedDialog(*this, 300, 90);

    // A throw from the erase, such as IoFailure from lock_list::erase, leaves checkPassword before
    // close(), and the guard receives it.
    connect(okButton, &QPushButton::clicked, this, [this] { ui::guarded([this] { checkPassword(); }); });
}

void AuthorizationWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only a show the program asks for recenters the window; a spontaneous one, such as restoring
    // from minimized, keeps its place.
    if (!event->spontaneous())
        ui::centerOnDesktop(*this);
}

void AuthorizationWindow::checkPassword() {
    // Exact comparison, case included; two empty texts are equal. A failed
    // erase leaves the window open.
    if (passwordEdit->text() == m_receiverPassword()) {
        // A declined confirmation returns normally, so the window closes in that case too.
        eraseLockList();
        close();
    } else {
        ui::Dialogs::message(QStringLiteral("Wrong Password"));
    }
}

void AuthorizationWindow::eraseLockList() {
    if (!ui::Dialogs::confirm(QStringLiteral("Erase Data List ?! "))) {
        m_parentalLockWindow.showStatus(QStringLiteral("Operation Aborted By User!"));
        return;
    }
    // Writes zero bytes over the file; the lock window's stored list is not reloaded here.
    lock_list::erase(m_platform.files, m_parentalLockWindow.lockListPath());
    m_parentalLockWindow.showStatus(QStringLiteral("Done"));
}

} // namespace velmora
