/*
 * Runs the receiver's list, delete and timer requests through the http client and turns each
 * result or exception into an answer or a message. Every request holds a RefusalsFail while it
 * runs, which takes the client's authorization handler away and gives it back at the end of the
 * scope. loadList() reads a page into an answer with a status. setTimer() reads the timer list to
 * check for conflicts before adding, and deleteTimer() reads it again afterward to see the timer
 * gone.
 */
#include "receiver/receiver_disk.h"

#include "http/client.h"

#include <utility>

namespace velmora {

namespace {

// The credentials go with every request: for its time, a refusal is not
// answered with the same credentials again (the client would then take the
// refusal's page for the answer).
class RefusalsFail {
public:
    explicit RefusalsFail(http::Client& client)
        : m_client(client)
        , m_handler(std::exchange(client.onAuthorization, nullptr)) {}
    ~RefusalsFail() { m_client.onAuthorization = std::move(m_handler); }
    RefusalsFail(const RefusalsFail&) = delete;
    RefusalsFail& operator=(const RefusalsFail&) = delete;

private:
    http::Client& m_client;
    decltype(http::Client::onAuthorization) m_handler;
};

template <typename Answer, typename Read>
Answer loadList(http::Client& client, const std::string& address, Read read) {
    const RefusalsFail refusalsFail(client);
    Answer answer;
    try {
        read(answer, client.get(address));
        answer.status = ListStatus::Loaded;
    } catch (const http::Error& e) {
        // A 404 means the receiver does not offer the list, and any other http::Error means the
        // request failed. Other exceptions leave the status at Answer's default, with the message
        // set.
        answer.status = e.status() == 404 ? ListStatus::NotOffered : ListStatus::Failed;
        answer.message = e.what();
    } catch (const std::exception& e) {
        answer.message = e.what();
    }
    return answer;
}

// Runs a request whose answer says nothing; empty, or what went wrong.
std::string ask(http::Client& client, const std::string& address) {
    const RefusalsFail refusalsFail(client);
    try {
        client.get(address);
        return {};
    } catch (const std::exception& e) {
        return e.what();
    }
}

} // namespace

RecordingsAnswer loadRecordings(http::Client& client, const ReceiverUrl& url) {
    auto read = [](RecordingsAnswer& answer, const std::string& page) {
        answer.recordings = parseRecordingList(page);
    };
    RecordingsAnswer answer = loadList<RecordingsAnswer>(client, url(kRecordingsPath), read);
    // The second path is tried only when the first one loaded empty, and kept only if it loaded;
    // otherwise the empty answer stands.
    if (answer.status == ListStatus::Loaded && answer.recordings.empty()) {
        // Builds of June and July 2005 list the recordings at the intended place only.
        RecordingsAnswer early = loadList<RecordingsAnswer>(client, url(kEarlyRecordingsPath), read);
        if (early.status == ListStatus::Loaded)
            answer = std::move(early);
    }
    return answer;
}

TimersAnswer loadTimers(http::Client& client, const ReceiverUrl& url) {
    return loadList<TimersAnswer>(
        client, url(kTimerListPath),
        [](TimersAnswer& answer, const std::string& page) { answer.timers = parseTimerList(page); });
}

std::string deleteRecording(http::Client& client, const ReceiverUrl& url,
                            const ReceiverRecording& recording) {
    return ask(client, url(deleteRecordingPath(recording.reference)));
}

SetTimerResult setTimer(http::Client& client, const ReceiverUrl& url, const TimerRequest& request) {
    SetTimerResult result;
    const TimersAnswer list = loadTimers(client, url);
    // A list that did not load stops here with its message, and the outcome is left at its
    // default.
    if (list.status != ListStatus::Loaded) {
        result.text = list.message;
        return result;
    }
    result.conflict = findTimerConflict(list.timers, request.start, request.duration);
    if (result.conflict) {
        result.outcome = SetTimerResult::Outcome::Conflict;
        return result;
    }
    try {
        const RefusalsFail refusalsFail(client);
        const TimerAnswer answer = classifyTimerAnswer(client.get(url(addTimerPath(request))));
        result.text = answer.text;
        // Only a created or an overlapping answer is named; anything else counts as Unknown, with
        // its text kept.
        result.outcome = answer.kind == TimerAnswer::Kind::Created    ? SetTimerResult::Outcome::Created
                         : answer.kind == TimerAnswer::Kind::Overlaps ? SetTimerResult::Outcome::Refused
                                                                      : SetTimerResult::Outcome::Unknown;
    } catch (const std::exception& e) {
        result.text = e.what();
    }
    return result;
}

std::string deleteTimer(http::Client& client, const ReceiverUrl& url, const ReceiverTimer& timer) {
    // The delete request's answer says nothing, so success is judged by reading the list again: a
    // timer with the same start, reference and type data still there means the receiver kept it.
    if (std::string failure = ask(client, url(deleteTimerPath(timer))); !failure.empty())
        return failure;
    const TimersAnswer list = loadTimers(client, url);
    if (list.status != ListStatus::Loaded)
        return list.message;
    for (const ReceiverTimer& t : list.timers)
        if (t.start == timer.start && t.reference == timer.reference && t.typeData == timer.typeData)
            return "the receiver kept the timer";
    return {};
}

std::string cleanUpTimers(http::Client& client, const ReceiverUrl& url) {
    return ask(client, url(kCleanupTimersPath));
}

} // namespace velmora
