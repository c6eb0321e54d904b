#pragma once

// The receiver's timers: their list (when, channel, title, what, state),
// deleting one, cleaning up the finished ones, and setting one from the
// guide with the overlap check before anything is sent. It only shows: the
// work is done by the receiver's disk requests.

#include "receiver/local_timers.h"
#include "receiver/receiver_disk.h"

#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace velmora {

namespace http {
class Client;
}

class TimerListWindow : public QWidget {
    Q_OBJECT
public:
    TimerListWindow(http::Client& client, ReceiverUrl url, QWidget* parent = nullptr);

    // Reads the list from the receiver and shows it.
    void reload();
    // Sets a timer (from the guide: "Record on the receiver", "Switch to it
    // at start"), says how it went and shows the list again.
    SetTimerResult addTimer(const TimerRequest& request);
    // What the message line says (how the last request went).
    QString message() const;
    // A request of the window's own waits for the receiver's answer.
    bool waitingForReceiver() const { return m_asking; }
    // The section "On this computer": the timers the program runs itself
    // ("Record here"), the one that records marked.
    void showLocalTimers(const std::vector<LocalTimer>& timers, const LocalTimer* running);

Q_SIGNALS:
    // "Delete" under the timers on this computer: the index of the chosen one.
    void localTimerDeleteRequested(int index);

private:
    const ReceiverTimer* selected() const;
    void showTimers();
    void deleteSelected();
    void cleanUp();
    void setMessage(const QString& text);
    // The client is shared with the rest of the program, and fails a second
    // request at once: false (and says so) while another part waits for the
    // receiver.
    bool receiverFree();
    // Runs `work`, a request of the window's own.
    template <typename Work> auto asking(Work work) {
        m_asking = true;
        struct Done {
            bool& asking;
            ~Done() { asking = false; }
        } done{m_asking};
        return work();
    }

    http::Client& m_client;
    ReceiverUrl m_url;
    std::vector<ReceiverTimer> m_timers;
    bool m_asking = false;

    QTreeWidget* m_table;
    QPushButton* m_refreshButton;
    QPushButton* m_deleteButton;
    QPushButton* m_cleanUpButton;
    QLabel* m_message;
    QTreeWidget* m_localTable;
    QPushButton* m_deleteLocalButton;
};

// When a timer runs, on the receiver's clock: "DD.MM.YYYY HH:MM" (a
// repeating timer: its days and the time).
QString timerWhenText(const ReceiverTimer& timer);

} // namespace velmora
