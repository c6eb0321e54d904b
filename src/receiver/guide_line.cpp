/*
 * Holds what the tuned channel shows now and next, and decides when the receiver is asked for it.
 * channelChange() and channelChanged() reset the state and, on an unlocked channel, start the ask
 * timer. ask() fetches the page through the client, parses it, keeps the events and arms the
 * refresh timer at the current event's end, and onRefreshTimer() waits for that moment and asks
 * again. Every forget() and stop() raises a generation count, so an answer that returns after a
 * change, or after closing began, is dropped. The text methods build the panel line and the
 * tooltip from the kept events, and changed() tells the window to read them again.
 */
#include "receiver/guide_line.h"

#include "http/client.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>

Q_LOGGING_CATEGORY(lcGuide, "velmora.guide", QtInfoMsg)

namespace velmora {

namespace {

// One QTimer wait is capped at a day: 86,400 s × 1000 gives 86,400,000 ms, well inside the int
// that QTimer::start takes.
constexpr std::int64_t kMaxTimerSeconds = 24 * 60 * 60;

// Hours and minutes in the local time zone, since QDateTime::fromSecsSinceEpoch gives local time
// by default.
QString localClock(std::int64_t secondsSince1970) {
    return QDateTime::fromSecsSinceEpoch(secondsSince1970).toString(QStringLiteral("HH:mm"));
}

// The receiver's own time text wins; otherwise the start is formatted here, and an empty result
// means neither is known.
QString startText(const ServiceEvent& event) {
    if (!event.time.empty())
        return QString::fromStdString(event.time);
    return event.start ? localClock(*event.start) : QString();
}

QString endText(const ServiceEvent& event) {
    if (const std::string end = event.endTime(); !end.empty())
        return QString::fromStdString(end);
    return event.end() ? localClock(*event.end()) : QString();
}

// "Now: 20:15–21:45 Tatort"; the span is as much as is known of it.
QString eventLine(const QString& label, const ServiceEvent& event) {
    // The dash joins only two known ends: start 20:15 with no end gives "Now: 20:15 Title", and
    // with no span and no title the trimmed result is "Now:".
    QString span = startText(event);
    if (const QString end = endText(event); !span.isEmpty() && !end.isEmpty())
        span += QChar(0x2013) + end;
    QString line = label + QStringLiteral(": ");
    if (!span.isEmpty())
        line += span + QLatin1Char(' ');
    return (line + QString::fromStdString(event.title)).trimmed();
}

} // namespace

GuideLine::GuideLine(http::Client& client, ReceiverUrl receiverUrl, QObject* parent)
    : QObject(parent)
    , now([] { return static_cast<std::int64_t>(QDateTime::currentSecsSinceEpoch()); })
    , m_client(client)
    , m_receiverUrl(std::move(receiverUrl)) {
    m_askTimer.setObjectName(QStringLiteral("guideAsk"));
    m_askTimer.setSingleShot(true);
    m_refreshTimer.setObjectName(QStringLiteral("guideRefresh"));
    m_refreshTimer.setSingleShot(true);
    m_askTimer.setParent(this);
    m_refreshTimer.setParent(this);
    // A busy client is not asked a second time; the ask is retried every kBusyRetryMs until the
    // client is free.
    connect(&m_askTimer, &QTimer::timeout, this, [this] {
        if (m_client.busy())
            m_askTimer.start(kBusyRetryMs);
        else
            ask();
    });
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] { onRefreshTimer(); });
}

void GuideLine::channelChange(const std::function<void()>& change) {
    if (m_waiting) {
        // Nested inside our own request: end it, and change once it has returned.
        forget();
        // The client is disconnected only once per request, however many changes nest; ask()
        // clears the mark for the next request.
        if (!m_steppedAside) {
            m_steppedAside = true;
            m_client.disconnect();
        }
        // The queued call checks m_waiting again, and while the request still has not returned it
        // queues itself once more.
        QTimer::singleShot(0, this, [this, change] { channelChange(change); });
        return;
    }
    forget();
    change();
}

// Ignored once closing began. forget() comes first, so a refresh or an answer still due for the
// old channel is dropped; a locked channel leaves m_playing false, so nothing is asked.
void GuideLine::channelChanged(bool locked) {
    if (m_stopped)
        return;
    forget();
    m_playing = !locked;
    if (m_playing)
        m_askTimer.start(kSettleMs);
}

// Unlike forget(), it keeps the texts shown and emits nothing; nothing here clears m_stopped, so
// asking ends for good.
void GuideLine::stop() {
    m_stopped = true;
    m_playing = false;
    ++m_generation;
    m_askTimer.stop();
    m_refreshTimer.stop();
    m_refreshAt = 0;
}

void GuideLine::forget() {
    ++m_generation;
    m_playing = false;
    m_askTimer.stop();
    m_refreshTimer.stop();
    m_refreshAt = 0;
    // changed() is emitted only when something was shown, so repeated changes do not make the
    // window redraw for nothing.
    if (m_events.current || m_events.next) {
        m_events = {};
        Q_EMIT changed();
    }
}

void GuideLine::ask() {
    if (m_stopped || !m_playing)
        return;
    // The generation and the QPointer are taken before the call because events can run while the
    // client waits: when it returns, the object may be gone or the channel changed.
    const std::uint64_t generation = m_generation;
    const QPointer<GuideLine> self(this);
    m_waiting = true;
    m_steppedAside = false;
    // Set before the request, because armRefresh() measures the minimum interval from here.
    m_lastAsked = now();
    std::string page;
    std::string failure;
    try {
        page = m_client.get(m_receiverUrl(kPagePath), http::kPageBodyLimit);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!self)
        return;
    m_waiting = false;
    if (m_stopped || generation != m_generation) {
        // The channel changed, or closing began, while the answer was on its way.
        qCDebug(lcGuide) << "guide answer dropped";
        return;
    }
    ServiceEvents events;
    if (failure.empty()) {
        try {
            events = parseServiceEvents(page);
        } catch (const ServiceEventsError& e) {
            failure = e.what();
        }
    }
    // A failure clears the texts and arms no refresh, so the receiver is asked again only after
    // the next channel change.
    if (!failure.empty()) {
        qCWarning(lcGuide, "No guide for the channel: %s", failure.c_str());
        m_events = {};
        Q_EMIT changed();
        return;
    }
    m_events = std::move(events);
    armRefresh();
    Q_EMIT changed();
}

void GuideLine::armRefresh() {
    m_refreshTimer.stop();
    m_refreshAt = 0;
    const std::optional<std::int64_t> end = m_events.current ? m_events.current->end() : std::nullopt;
    if (!end)
        return;
    // At the end of the current event; an event that has ended already (the
    // receiver has not moved on yet) is asked for again a minute later.
    m_refreshAt = std::max(*end, m_lastAsked + kMinIntervalSeconds);
    // Example: asked at 1000 with the current event ending at 1030 gives 1060; ending at 2000
    // gives 2000. Calling onRefreshTimer() starts the wait at once.
    onRefreshTimer();
}

void GuideLine::onRefreshTimer() {
    if (m_stopped || !m_playing || m_refreshAt == 0)
        return;
    // The remaining time is worked out anew on each timeout, so a wait of 100,000 s runs as 86,400
    // s and then 13,600 s.
    const std::int64_t left = m_refreshAt - now();
    if (left > 0) {
        // Long waits go in steps of a day at most.
        m_refreshTimer.start(static_cast<int>(std::min(left, kMaxTimerSeconds) * 1000));
        return;
    }
    // m_refreshAt stays set, so the busy retry comes back here and asks once the client is free.
    if (m_client.busy()) {
        m_refreshTimer.start(kBusyRetryMs);
        return;
    }
    // Cleared before ask(), because a successful answer arms the next refresh itself.
    m_refreshAt = 0;
    ask();
}

QString GuideLine::panelText() const {
    if (!m_events.current)
        return {};
    const ServiceEvent& e = *m_events.current;
    QString text = QStringLiteral("Now: ");
    if (const QString start = startText(e); !start.isEmpty())
        text += start + QLatin1Char(' ');
    return (text + QString::fromStdString(e.title)).trimmed();
}

QString GuideLine::currentTitle() const {
    return m_events.current ? QString::fromStdString(m_events.current->title).trimmed() : QString();
}

QString GuideLine::toolTip() const {
    QStringList lines;
    if (m_events.current)
        lines << eventLine(QStringLiteral("Now"), *m_events.current);
    if (m_events.next)
        lines << eventLine(QStringLiteral("Next"), *m_events.next);
    if (m_events.current && !m_events.current->details.empty()) {
        QString details = QString::fromStdString(m_events.current->details);
        // The limit counts UTF-16 units; when the last kept unit is a high surrogate, the cut
        // comes one earlier, so no half pair stays before the ellipsis.
        if (details.size() > kMaxDetails) {
            const qsizetype cut =
                details.at(kMaxDetails - 1).isHighSurrogate() ? kMaxDetails - 1 : kMaxDetails;
            details = details.left(cut).trimmed() + QChar(0x2026);
        }
        lines << QString() << details;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace velmora
