#pragma once

#include "platform/platform.h"

#include <QDialog>

#include <string>

class QGroupBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace velmora {
class TForm4;
namespace ui {
class EffectLabel;
}

// "Parental Lock System": adds the channel the main window shows to the lock
// list, shows the stored list and leads to the password-guarded erase.
class TForm3 : public QDialog {
    Q_OBJECT
public:
    // mainLabel is the main window's channel label; its bytes are the entry.
    TForm3(Platform& platform, const ui::EffectLabel& mainLabel, QWidget* parent = nullptr);

    // The authorization window shown by "Erase List" (created after this one).
    void setAuthorizationWindow(TForm4* form4);

    // The lock list file beside the executable.
    std::string lockListPath() const;

    // Handlers (each entered through the event guard).
    void FormShow();
    void sButton2Click();
    void sButton1Click();
    void sButton3Click();

    QGroupBox* sGroupBox1 = nullptr; // "Select Channel For Parental Lock List to be Added"
    QListWidget* lst1 = nullptr;     // the channel label, one row
    QPushButton* sButton2 = nullptr; // "Add to List>> +"
    QPushButton* sButton3 = nullptr; // "Erase List"
    QPushButton* sButton4 = nullptr; // "Retrive List From Server", hidden, no action
    QGroupBox* sGroupBox2 = nullptr; // "Stored List:"
    QListWidget* lst2 = nullptr;     // lines of the list after the last addition
    QLabel* sLabel1 = nullptr;       // status line
    QPushButton* sButton1 = nullptr; // "OK"
    QPlainTextEdit* Memo1 = nullptr; // hidden, always empty: its lines are the empty list

    // Role of the list rows that holds the row's exact bytes (QByteArray).
    static constexpr int BytesRole = Qt::UserRole + 1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    Platform& m_platform;
    const ui::EffectLabel& m_mainLabel;
    TForm4* m_form4 = nullptr;
};

} // namespace velmora
