#pragma once

// The guide line: what the tuned channel shows now and next, asked from the
// receiver after each channel change and again when the current event ends.
// It decides when to ask and what to say; the window only shows it.

#include "receiver/service_events.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <string>

namespace velmora {

namespace http {
class Client;
}

class GuideLine : public QObject {
    Q_OBJECT
public:
    // The receiver URL of a path, credentials included, built at each use.
    using ReceiverUrl = std::function<std::string(const std::string& path)>;

    // The receiver's page of the current and next event.
    static constexpr const char* kPagePath = "/xml/currentservicedata";
    // A channel change settles (its documents complete one after another)
    // before the receiver is asked.
    static constexpr int kSettleMs = 250;
    // Never asked more often than this, refreshes included.
    static constexpr int kMinIntervalSeconds = 60;
    // When the client is busy at refresh time, it is tried again after this.
    static constexpr int kBusyRetryMs = 1000;
    // Details longer than this are cut in the tooltip.
    static constexpr int kMaxDetails = 600;

    GuideLine(http::Client& client, ReceiverUrl receiverUrl, QObject* parent = nullptr);

    // Seconds since 1970 (UTC); the system clock unless a test sets another.
    std::function<std::int64_t()> now;

    // Runs a channel change: the events shown so far are forgotten first. A
    // change that comes while a request of ours waits (nested in it) would
    // find the client busy: that request is ended and the change runs as
    // soon as it has returned.
    void channelChange(const std::function<void()>& change);
    // The channel change has done all its work, the lock test included:
    // unless the channel is locked, the receiver is asked shortly.
    void channelChanged(bool locked);
    // Closing has begun: nothing more is asked, a waiting answer is dropped.
    void stop();

    // "Now: 20:15 Tatort"; empty when there is nothing to show.
    QString panelText() const;
    // "Tatort": the title of what is on now; empty when unknown.
    QString currentTitle() const;
    // Both events in full, "Now: 20:15–21:45 Tatort" and "Next: 21:45–22:15
    // Tagesthemen" on lines of their own, then the details of the current one.
    QString toolTip() const;
    // Seconds since 1970 of the next refresh; 0 when none is due.
    std::int64_t refreshAt() const { return m_refreshAt; }
    bool waiting() const { return m_waiting; }

Q_SIGNALS:
    // The texts changed.
    void changed();

private:
    void ask();
    void onRefreshTimer();
    void armRefresh();
    void forget();

    http::Client& m_client;
    ReceiverUrl m_receiverUrl;
    QTimer m_askTimer;
    QTimer m_refreshTimer;
    ServiceEvents m_events;
    std::uint64_t m_generation = 0; // raised by every channel change: older answers are dropped
    bool m_playing = false;         // a channel change finished on an unlocked channel
    bool m_stopped = false;
    bool m_waiting = false;
    bool m_steppedAside = false;
    std::int64_t m_lastAsked = 0;
    std::int64_t m_refreshAt = 0;
};

} // namespace velmora
