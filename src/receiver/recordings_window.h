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
    void setCopyFolder(const std::string& folder);
    const std::string& copyFolder() const { return m_copyFolder; }

Q_SIGNALS:
    // Play this recording's stream: the live player ends first, as for a zap.
    void playRequested(const QString& url);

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

    Platform& m_platform;
    ReceiverUrl m_url;
    std::string m_host;
    std::string m_copyFolder;
    std::vector<ReceiverRecording> m_recordings;
    std::map<std::string, std::int64_t> m_sizes; // by reference: the length a download announced
    double m_copyStartDays = 0;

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
