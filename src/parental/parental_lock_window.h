#pragma once

#include "platform/platform.h"

#include <QDialog>

#include <functional>
#include <string>

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace velmora {
class AuthorizationWindow;

// "Parental Lock System": adds the channel the main window shows to the lock
// list, shows the stored list and leads to the password-guarded erase.
class ParentalLockWindow : public QDialog {
    Q_OBJECT
public:
    // `channelName` gives the name of the channel the main window shows (its bytes are the entry).
    ParentalLockWindow(Platform& platform, std::function<std::string()> channelName,
                       QWidget* parent = nullptr);

    // The authorization window shown by "Erase List" (created after this one).
    void setAuthorizationWindow(AuthorizationWindow* authorizationWindow);

    // The lock list file beside the executable.
    std::string lockListPath() const;

    // Handlers (each entered through the event guard).
    void offerCurrentChannel();
    void addToLockList();
    void openAuthorization();
    // The status line under the stored list.
    void showStatus(const QString& text);

    // Role of the list rows that holds the row's exact bytes (QByteArray).
    static constexpr int BytesRole = Qt::UserRole + 1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QGroupBox* channelGroup = nullptr;     // "Select Channel For Parental Lock List to be Added"
    QListWidget* channelList = nullptr;    // the channel label, one row
    QPushButton* addButton = nullptr;      // "Add to List>> +"
    QPushButton* eraseButton = nullptr;    // "Erase List"
    QPushButton* retrieveButton = nullptr; // "Retrive List From Server", hidden, no action
    QGroupBox* storedGroup = nullptr;      // "Stored List:"
    QListWidget* storedList = nullptr;     // lines of the list after the last addition
    QLabel* statusLabel = nullptr;         // status line
    QPushButton* okButton = nullptr;       // "OK"

    Platform& m_platform;
    std::function<std::string()> m_channelName;
    AuthorizationWindow* m_authorizationWindow = nullptr;
};

} // namespace velmora
