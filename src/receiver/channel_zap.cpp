/*
 * Switches the receiver to a channel, then polls it until it plays that channel with known stream
 * PIDs, all within one time bound. zapTo sends the zap request and then loops: it asks for the
 * current service and the stream address, pausing between looks. ask and pause both keep the outer
 * anti-freeze handling window events while they wait. The deadline and the cancelled and overdue
 * flags are shared: ask cuts the request once the clock passes m_deadlineMs or cancel disconnects
 * the client, and both cases surface as ZapEnded, which zapTo turns into Cancelled or TimedOut.
 */
#include "receiver/channel_zap.h"

#include "http/anti_freeze.h"
#include "http/client.h"
#include "receiver/current_service.h"
#include "receiver/service_reference.h"

#include <algorithm>
#include <optional>

namespace velmora {

namespace {

// A zap that ran over its bound, or was cancelled: the request was cut.
class ZapEnded {};

// pause sleeps in slices this short, so a cancel or a window event is seen within about 20 ms.
constexpr int kPauseSliceMs = 20;
constexpr int kWatchSliceMs = 100;

} // namespace

ChannelZap::ChannelZap(Clock& clock, http::Client& client, ReceiverUrl url)
    : m_clock(clock)
    , m_client(client)
    , m_url(std::move(url)) {}

// Does nothing unless a zap runs and has not been cancelled yet; disconnecting a busy client cuts
// the request that ask waits on.
void ChannelZap::cancel() {
    if (!m_running || m_cancelled)
        return;
    m_cancelled = true;
    if (m_client.busy())
        m_client.disconnect();
}

std::string ChannelZap::ask(const std::string& path) {
    // While the request waits, the windows are kept alive as always, and the
    // zap's bound is watched: past it the request is cut.
    http::AntiFreeze* outer = http::AntiFreeze::inEffect();
    std::string answer;
    {
        // Runs while the request waits: it passes window handling to the outer anti-freeze, then
        // cuts the request once the deadline has passed, only once thanks to m_overdue.
        http::AntiFreeze watch([&] {
            if (outer && outer->active && outer->actsOnThisThread())
                outer->process();
            if (!m_overdue && !m_cancelled && m_clock.utcMilliseconds() >= m_deadlineMs) {
                m_overdue = true;
                m_client.disconnect();
            }
        });
        // Never longer than the outer timeout: an outer 250 gives 100, an outer 50 stays 50.
        watch.idleTimeOutMs = outer ? std::min(outer->idleTimeOutMs, kWatchSliceMs) : kWatchSliceMs;
        try {
            answer = m_client.get(m_url(path));
        } catch (const std::exception& e) {
            // The outer anti-freeze is reinstated on every exit path, before a rethrow as before
            // the return.
            if (outer)
                outer->reinstate();
            // A cut caused by the bound or by cancel is no request failure, so requestFailed is
            // not told.
            if (m_overdue || m_cancelled)
                throw ZapEnded();
            if (requestFailed)
                requestFailed(path, e.what());
            throw;
        }
    }
    if (outer)
        outer->reinstate();
    return answer;
}

bool ChannelZap::pause(int ms) {
    // Example: ms 50 sleeps 20, 20, then 10, checking for cancel between slices.
    const std::int64_t until = m_clock.utcMilliseconds() + ms;
    while (!m_cancelled) {
        const std::int64_t left = until - m_clock.utcMilliseconds();
        if (left <= 0)
            break;
        if (http::AntiFreeze* antiFreeze = http::AntiFreeze::inEffect();
            antiFreeze && antiFreeze->active && antiFreeze->actsOnThisThread())
            antiFreeze->process();
        m_clock.sleepMs(static_cast<int>(std::min<std::int64_t>(left, kPauseSliceMs)));
    }
    // False only on cancel; a pause that simply ran out returns true.
    return !m_cancelled;
}

ZapOutcome ChannelZap::zapTo(const std::string& reference) {
    ZapOutcome outcome;
    // A zapTo reached from events handled during another zap's waits is refused here.
    if (m_running) {
        outcome.message = "a zap is already running";
        return outcome;
    }
    const std::optional<ServiceReference> parsed = parseServiceReference(reference);
    if (!parsed || !parsed->isChannel()) {
        outcome.message = "not a channel: " + reference;
        return outcome;
    }
    m_running = true;
    m_cancelled = false;
    m_overdue = false;
    const std::int64_t start = m_clock.utcMilliseconds();
    // The bound covers the zap request too: a start of 1000 and totalMs 20000 give a deadline of
    // 21000.
    m_deadlineMs = start + timing.totalMs;
    try {
        // 204 with an empty body; a receiver that a PDA opened answers a short
        // page that closes itself. Anything else (the refusal of the
        // credentials, an error page) is no zap.
        const std::string answer = ask("/cgi-bin/zapTo?path=" + referenceQueryValue(reference));
        // An empty answer (204) or the self-closing page containing "Please wait" lets the zap go
        // on.
        if (!answer.empty() && answer.find("Please wait") == std::string::npos) {
            outcome.message = "the receiver answered the zap with another page";
            const std::size_t title = answer.find("<title>");
            const std::size_t titleEnd = answer.find("</title>");
            // The title is added only when both tags are found in order and it is short; the 7
            // skips the "<title>" tag.
            if (title != std::string::npos && titleEnd != std::string::npos && titleEnd > title &&
                titleEnd - title < 100)
                outcome.message += ": " + answer.substr(title + 7, titleEnd - title - 7);
            // This early return skips the reset at the end, so it is done here.
            m_running = false;
            return outcome;
        }
        const std::int64_t answered = m_clock.utcMilliseconds();
        std::optional<std::int64_t> playsSince; // the receiver first named the channel as its current one
        while (true) {
            int pace = timing.paceMs;
            const std::optional<std::string> current = parseCurrentService(ask(kCurrentServicePath));
            // A nullopt (the receiver's "E:" answer) never equals the reference, so it counts as
            // not playing yet.
            if (current == reference) {
                const std::string address = ask("/video.m3u");
                if (streamPidsKnown(address, parsed->isRadio())) {
                    outcome.kind = ZapOutcome::Kind::Changed;
                    outcome.streamAddress = address;
                    break;
                }
                if (!playsSince)
                    playsSince = m_clock.utcMilliseconds();
                // Example: within 2000 ms of first seeing the channel, the pace is min(250, 50) =
                // 50 ms.
                if (m_clock.utcMilliseconds() - *playsSince < timing.pidsQuickForMs)
                    pace = std::min(pace, timing.pidsPaceMs);
            } else if (m_clock.utcMilliseconds() - answered >= timing.refusedAfterMs) {
                // The receiver still names another service 1000 ms or more after the answer, so it
                // kept its channel.
                outcome.kind = ZapOutcome::Kind::NotChanged;
                break;
            }
            // Gives up before waiting when the next look would land past the deadline: at 20800
            // with pace 250 and deadline 21000.
            if (m_clock.utcMilliseconds() + pace > m_deadlineMs) {
                outcome.kind = ZapOutcome::Kind::TimedOut;
                break;
            }
            if (!pause(pace))
                throw ZapEnded();
        }
    } catch (const ZapEnded&) {
        // Thrown by ask on a cut request or by a pause ended by cancel; a cut without cancel is
        // the bound.
        outcome.kind = m_cancelled ? ZapOutcome::Kind::Cancelled : ZapOutcome::Kind::TimedOut;
    } catch (const std::exception& e) {
        // A failed request or an unreadable answer ends the zap with its message.
        outcome.kind = ZapOutcome::Kind::Failed;
        outcome.message = e.what();
    }
    m_running = false;
    return outcome;
}

} // namespace velmora
