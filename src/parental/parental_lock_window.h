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
class AuthorizationWindow;
namespace ui {
class EffectLabel;
}

// "Parental Lock System": adds the channel the main window shows to the lock
// list, shows the stored list and leads to the password-guarded erase.
class ParentalLockWindow : public QDialog {
    Q_OBJECT
public:
    // channelLabel is the main window's channel label; its bytes are the entry.
    ParentalLockWindow(Platform& platform, const ui::EffectLabel& channelLabel, QWidget* parent = nullptr);

    // The authorization window shown by "Erase List" (created after this one).
    void setAuthorizationWindow(AuthorizationWindow* authorizationWindow);

    // The lock list file beside the executable.
    std::string lockListPath() const;

    // Handlers (each entered through the event guard).
    void offerCurrentChannel();
    void addToLockList();
    void openAuthorization();

    QGroupBox* channelGroup = nullptr;     // "Select Channel For Parental Lock List to be Added"
    QListWidget* channelList = nullptr;    // the channel label, one row
    QPushButton* addButton = nullptr;      // "Add to List>> +"
    QPushButton* eraseButton = nullptr;    // "Erase List"
    QPushButton* retrieveButton = nullptr; // "Retrive List From Server", hidden, no action
    QGroupBox* storedGroup = nullptr;      // "Stored List:"
    QListWidget* storedList = nullptr;     // lines of the list after the last addition
    QLabel* statusLabel = nullptr;         // status line
    QPushButton* okButton = nullptr;       // "OK"
    QPlainTextEdit* m_emptyList = nullptr; // hidden, always empty: its lines are the empty list

    // Role of the list rows that holds the row's exact bytes (QByteArray).
    static constexpr int BytesRole = Qt::UserRole + 1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    Platform& m_platform;
    const ui::EffectLabel& m_channelLabel;
    AuthorizationWindow* m_authorizationWindow = nullptr;
};

} // namespace velmora
