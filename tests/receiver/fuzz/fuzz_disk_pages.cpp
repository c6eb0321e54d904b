// libFuzzer target: the receiver's timer list, its recordings list and its
// answers about them. Mode byte 0: any bytes as a timer list (and the overlap
// check over what was read); 1: as a recordings list; 2: as a movie playlist
// line and as the answer to a new timer. Mode byte 3: the bytes are a title and
// a channel name (separated by a NUL byte) sent in an add request to the
// simulator's timer list; its list must give them back.

#include "fuzz_support.h"
#include "net.h"
#include "receiver/receiver_recordings.h"
#include "receiver/receiver_text.h"
#include "receiver/receiver_timers.h"
#include "timers.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace velmora;

using fuzz::fail;

namespace {

bool noControl(std::string_view text) {
    for (unsigned char c : text)
        if (c < ' ' || c == 0x7f)
            return false;
    return true;
}

void timerList(std::string_view bytes) {
    std::vector<ReceiverTimer> timers;
    try {
        timers = parseTimerList(bytes);
    } catch (const TimerListError&) {
        return;
    }
    if (timers.size() > kMaxTimers)
        fail();
    for (const ReceiverTimer& t : timers) {
        if (t.duration < 0 || t.weekdays() < 0 || t.weekdays() > 127 || t.utcOffset % 60 != 0 ||
            t.utcOffset <= -86400 || t.utcOffset >= 86400)
            fail();
        if (!noControl(t.title) || !noControl(t.channel))
            fail();
        // The request that deletes it keeps to one query.
        const std::string path = deleteTimerPath(t);
        if (!noControl(path) || path.find(' ') != std::string::npos || path.find('#') != std::string::npos)
            fail();
    }
    for (const ReceiverTimer& t : timers) {
        // A waiting single timer is in its own way, unless it lasts no time at all.
        if (!t.repeating && t.state == TimerState::Waiting && t.duration > 0 &&
            !findTimerConflict(timers, t.start, t.duration))
            fail();
    }
}

void recordingList(std::string_view bytes) {
    std::vector<ReceiverRecording> list;
    try {
        list = parseRecordingList(bytes);
    } catch (const RecordingListError&) {
        return;
    }
    for (const ReceiverRecording& r : list) {
        if (r.file.empty() || r.file.find('/') != std::string::npos ||
            r.reference.find("/hdd/movie/" + r.file) == std::string::npos || !noControl(r.title))
            fail();
        const std::string path = recordingDownloadPath(r);
        if (path.rfind("/rootX/hdd/movie/", 0) != 0 || path.find('/', 17) != std::string::npos ||
            path.find_first_of(" +#?&") != std::string::npos)
            fail();
        const std::string name = recordingCopyName(r);
        if (name.empty() || name.find_first_of("/\\:*?\"<>|") != std::string::npos || name.front() == '.' ||
            !noControl(name))
            fail();
    }
}

void answers(std::string_view bytes) {
    if (auto url = movieStreamUrl(bytes, "box")) {
        if (url->rfind("http://box:", 0) != 0 || url->find(' ') != std::string::npos || !noControl(*url) ||
            url->find("/hdd/movie/") == std::string::npos)
            fail();
    }
    const TimerAnswer answer = classifyTimerAnswer(bytes);
    if (answer.kind == TimerAnswer::Kind::Created && answer.text != "Timer event was created successfully.")
        fail();
    if (answer.text.size() > 303)
        fail();
}

void roundTrip(std::string_view bytes) {
    const std::size_t nul = bytes.find('\0');
    const std::string title(bytes.substr(0, nul));
    const std::string channel(nul == std::string_view::npos ? std::string_view() : bytes.substr(nul + 1));
    // What the receiver itself changes: '~' into '&', the text split at the
    // first '/', a "(...) " prefix of the channel dropped, and nothing escaped
    // but '&' (so a tag in a text ends its element).
    for (const std::string& text : {title, channel})
        if (text.empty() || text.find_first_of(std::string_view("~/<>\0", 5)) != std::string::npos ||
            text.find("&#39;") != text.npos || text.find("&quot;") != text.npos ||
            receiverText(text, false) != text)
            return;
    if (channel.front() == '(')
        return;
    TimerRequest request{
        "1:0:1:6dca:44d:1:c00000:0:0:0:", channel, title, 1271874300, 1800, TimerAction::Record};
    const std::string path = addTimerPath(request);
    sim::Lineup lineup;
    sim::TimerList list;
    const auto answer = list.add(sim::parseQuery(path.substr(path.find('?') + 1)), lineup);
    if (!answer || *answer != sim::kTimerCreated)
        fail();
    for (bool early : {false, true}) {
        const std::vector<ReceiverTimer> read = parseTimerList(list.page(early));
        if (read.size() != 1 || read[0].start != request.start || read[0].duration != request.duration ||
            read[0].title != title || read[0].channel != channel)
            fail();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
    case 0:
        timerList(bytes);
        break;
    case 1:
        recordingList(bytes);
        break;
    case 2:
        answers(bytes);
        break;
    default:
        roundTrip(bytes);
        break;
    }
    return 0;
}
