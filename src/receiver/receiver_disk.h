#pragma once

// The requests behind the recordings window and the timer list: reading the
// lists, deleting, and setting a timer with the overlap check before it is
// sent. Each takes the HTTP client and the receiver's URL of a path; none
// throws. Standard library only.

#include "receiver/channel_directory.h"
#include "receiver/receiver_recordings.h"
#include "receiver/receiver_timers.h"

#include <optional>
#include <string>
#include <vector>

namespace velmora {

namespace http {
class Client;
}

// How reading a list from the receiver went.
enum class ListStatus {
    Loaded,
    NotOffered, // the receiver has no such page (404): an older image
    Failed,
};

struct RecordingsAnswer {
    ListStatus status = ListStatus::Failed;
    std::vector<ReceiverRecording> recordings; // empty also on a receiver without a disk
    std::string message;                       // for Failed
};

// The recordings; a receiver built in June or July 2005 (whose later list
// page answers empty) is asked at its own place as well.
RecordingsAnswer loadRecordings(http::Client& client, const ReceiverUrl& url);

struct TimersAnswer {
    ListStatus status = ListStatus::Failed;
    std::vector<ReceiverTimer> timers;
    std::string message;
};
TimersAnswer loadTimers(http::Client& client, const ReceiverUrl& url);

// Asks the receiver to delete a recording; empty when it took the request,
// else what went wrong. The receiver removes the files in the background.
std::string deleteRecording(http::Client& client, const ReceiverUrl& url, const ReceiverRecording& recording);

struct SetTimerResult {
    enum class Outcome {
        Created,
        Conflict, // a timer of the list is in the way: nothing was sent
        Refused,  // the receiver said it overlaps
        Unknown,  // the receiver answered something else (shown as it is)
        Failed,   // no answer, or the list could not be read
    };
    Outcome outcome = Outcome::Failed;
    std::optional<ReceiverTimer> conflict; // for Conflict
    std::string text;                      // the receiver's answer, or what went wrong
};

// Reads the timer list, checks the new timer against it, and sends it only
// when nothing is in the way.
SetTimerResult setTimer(http::Client& client, const ReceiverUrl& url, const TimerRequest& request);

// Deletes a timer and reads the list again (the receiver says it succeeded
// whether or not anything matched): empty when the timer is gone, else what
// went wrong.
std::string deleteTimer(http::Client& client, const ReceiverUrl& url, const ReceiverTimer& timer);

// Removes the timers that finished or failed; empty when the receiver took it.
std::string cleanUpTimers(http::Client& client, const ReceiverUrl& url);

} // namespace velmora
