#pragma once

// The recordings on the receiver's disk: their list (title, channel, date,
// size where known), playing one, copying one to this computer with
// progress, rate and time left, and deleting one after a confirmation. It
// only shows: the work is done by the receiver's disk requests, the
// recording copy and the download session's client.

#include "platform/platform.h"
#include "receiver/receiver_disk.h"
#include "receiver/recording_copy.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace velmora {

namespace ui {
class Gauge;
class PanelStatusBar;
} // namespace ui
namespace update {
class DownloadSession;
}
namespace http {
class Client;
}

class RecordingsWindow : public QWidget {
    Q_OBJECT
public:
    // `receiverHost` is the address the receiver is reached at (the movie
    // stream is asked there); `copyFolder` where copies go, with its
    // trailing separator (the program's Record folder).
    RecordingsWindow(Platform& platform, ReceiverUrl url, std::string receiverHost, std::string copyFolder,
                     QWidget* parent = nullptr);
    ~RecordingsWindow() override;

    // Reads the list from the receiver and shows it.
    void reload();
    // The host the receiver is reached at, as the main window's address names it.
    void setReceiverHost(const std::string& host) { m_host = host; }
    void setCopyFolder(const std::string& folder);
    const std::string& copyFolder() const { return m_copyFolder; }
    // The list, the deletes and the stream's name are asked on `client` (the
    // program's client, shared with the channel changes); without one, on the
    // copy's. A copy always has a connection of its own: it lasts minutes.
    void shareClient(http::Client& client) { m_shared = &client; }
    // A request of the window's own waits on the shared client.
    bool waitingForReceiver() const { return m_asking; }
    // A copy runs.
    bool copying() const;
    // Stops the copy that runs; what came stays as "<name>.ts.part".
    void cancelCopy();

Q_SIGNALS:
    // Play this recording's stream (its title for the user): the live
    // player ends first, as for a zap.
    void playRequested(const QString& url, const QString& title);
    // The user chose another folder for the copies (with its trailing separator).
    void copyFolderChosen(const QString& folder);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    const ReceiverRecording* selected() const;
    void showRecordings();
    void play();
    void copySelected();
    void chooseFolder();
    void deleteSelected();
    void showCopyProgress(std::int64_t received, std::int64_t announced);
    void setMessage(const QString& text);
    void setCopying(bool copying);
    // Runs a request on the shared client (false, and says so, while another
    // part of the program waits on it) or on the copy's; false also when the
    // window closed meanwhile.
    bool ask(const std::function<void(http::Client&)>& request);

    Platform& m_platform;
    ReceiverUrl m_url;
    std::string m_host;
    std::string m_copyFolder;
    std::vector<ReceiverRecording> m_recordings;
    std::map<std::string, std::int64_t> m_sizes; // by reference: the length a download announced
    double m_copyStartDays = 0;
    http::Client* m_shared = nullptr;
    bool m_asking = false;

    QTreeWidget* m_table;
    QPushButton* m_refreshButton;
    QPushButton* m_playButton;
    QPushButton* m_copyButton;
    QPushButton* m_folderButton;
    QPushButton* m_deleteButton;
    QPushButton* m_cancelButton;
    QLabel* m_folderLabel;
    QLabel* m_message;
    QLabel* m_timeLeft;
    ui::Gauge* m_gauge;
    ui::PanelStatusBar* m_statusBar;
    std::unique_ptr<update::DownloadSession> m_session;
    std::unique_ptr<RecordingCopy> m_copy;
};

} // namespace velmora
