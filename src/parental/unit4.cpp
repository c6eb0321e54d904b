/*
 * TForm4 is the password dialog in front of the lock-list erase. sButton1Click compares sEdit1
 * with the text the main window's QLineEdit holds at that moment, and on a match runs eraseList
 * and closes. eraseList asks for confirmation, clears TForm3's Memo1, writes an empty list at
 * TForm3's lockListPath and reports the outcome in TForm3's sLabel1. The referenced TForm3 and
 * QLineEdit must therefore outlive this dialog.
 */
#include "parental/unit4.h"

#include "parental/dialog_frame.h"
#include "parental/lock_list.h"
#include "parental/unit3.h"
#include "ui/dialogs.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace velmora {

TForm4::TForm4(Platform& platform, QLineEdit& passwordEdit, TForm3& lockWindow, QWidget* parent)
    : QDialog(parent)
    , m_platform(platform)
    , m_passwordEdit(passwordEdit)
    , m_lockWindow(lockWindow) {
    setObjectName(QStringLiteral("TForm4"));
    setWindowTitle(QStringLiteral("Authorization"));

    sGroupBox1 = new QGroupBox(QStringLiteral("Please Put Password:"), this);
    sEdit1 = new QLineEdit(sGroupBox1);
    sEdit1->setObjectName(QStringLiteral("sEdit1"));
    sEdit1->setEchoMode(QLineEdit::Password);
    sEdit1->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // '*'
    sButton1 = new QPushButton(QStringLiteral("OK"), sGroupBox1);
    sButton1->setObjectName(QStringLiteral("sButton1"));
    // As the default button, sButton1 also fires when Enter is pressed in sEdit1.
    sButton1->setDefault(true);
    auto* row = new QHBoxLayout(sGroupBox1);
    row->addWidget(sEdit1, 1);
    row->addWidget(sButton1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sGroupBox1);
    parental::makeFixedDialog(*this, 300, 90);

    connect(sButton1, &QPushButton::clicked, this, [this] { ui::guarded([this] { sButton1Click(); }); });
}

void TForm4::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only program-requested shows recenter; a spontaneous show, such as restoring from minimized,
    // keeps the position.
    if (!event->spontaneous())
        parental::centerOnDesktop(*this);
}

void TForm4::sButton1Click() {
    // Exact comparison, case included; two empty texts are equal. A failed
    // erase leaves the window open.
    if (sEdit1->text() == m_passwordEdit.text()) {
        // A declined confirmation returns normally, so the dialog closes then as well.
        eraseList();
        close();
    } else {
        ui::Dialogs::message(QStringLiteral("Wrong Password"));
    }
}

void TForm4::eraseList() {
    if (!ui::Dialogs::confirm(QStringLiteral("Erase Data List ?! "))) {
        m_lockWindow.sLabel1->setText(QStringLiteral("Operation Aborted By User!"));
        return;
    }
    // The lock window's memo is always empty; its lines are the empty list.
    m_lockWindow.Memo1->clear();
    // On IoFailure, sLabel1 keeps its earlier text and close() in sButton1Click is skipped.
    lock_list::erase(m_platform.files, m_lockWindow.lockListPath());
    m_lockWindow.sLabel1->setText(QStringLiteral("Done"));
}

} // namespace velmora
