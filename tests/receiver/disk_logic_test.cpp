// The recordings and timers on the receiver, against the receiver simulator:
// copying a recording through the program's HTTP client (complete, cut
// half-way, cancelled, a write failure, refused), deleting one, and setting,
// checking and deleting timers.
#include "receiver/receiver_disk.h"
#include "receiver/receiver_recordings.h"
#include "receiver/receiver_timers.h"
#include "receiver/recording_copy.h"

#include "http/client.h"
#include "platform/linux/linux_platform.h"
#include "simulator.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

namespace velmora {
namespace {

using Outcome = RecordingCopyResult::Outcome;

// 2010-04-21 18:25 UTC, a Wednesday.
constexpr std::int64_t kNow = 1271874300;
// Runs the receiver code against a simulator started fresh for each test, with its guide clock
// fixed at kNow and the process time zone set to Central European rules. Every test shares one
// authenticated client whose URLs carry the root credentials. Tests change simulator behaviour
// through control(), then copy recordings with RecordingCopy into a temporary folder and check the
// outcome, the path, the written count and exactly which files remain. Timer tests send requests
// built by the receiver helpers and compare the local overlap check with what the simulator
// answers.
const std::string kDasErste = "1:0:1:6dca:44d:1:c00000:0:0:0:";
const std::string kZdf = "1:0:1:6d66:437:1:c00000:0:0:0:";
// The full length the simulator serves for Tagesschau, rounded down to a multiple of 188: 3645728
// / 188 is 19392 in integer division, and 19392 * 188 gives 3645696, 32 bytes under the unrounded
// sum.
constexpr std::int64_t kTagesschauSize = (3 * 1048576 + 500000) / 188 * 188;
// One mebibyte rounded down the same way: 1048576 / 188 = 5577, and 5577 * 188 = 1048476. The cut
// and cancel tests measure their bounds in these slices.
constexpr std::int64_t kSlice = 1048576 / 188 * 188;

// Reads a whole file in binary mode into a string; a file that cannot be opened gives an empty
// string, so the size checks fail instead of throwing.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class DiskLogicTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saves any existing TZ before replacing it, so TearDown can either restore it or unset it
        // again; tzset makes the C library's local-time functions use the new zone at once.
        if (const char* tz = std::getenv("TZ"))
            m_oldTz = tz;
        ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        ::tzset();
        // The main window's client: Basic credentials from the start.
        m_client.request.basicAuthentication = true;
        // Marks every authorization challenge as handled without setting new credentials;
        // RefusedCopiesLeaveNoFile builds a second client the same way.
        m_client.onAuthorization = [](http::Client&, bool& handled) { handled = true; };
        sim::Options options;
        // Pins the simulator's guide clock to kNow, so timer times in the tests are relative to a
        // fixed moment.
        options.behaviour.guideTime = kNow;
        m_sim = std::make_unique<sim::Simulator>(options);
        m_sim->start();
    }
    void TearDown() override {
        // Stops the simulator before TZ is put back, which reverses SetUp's order.
        m_sim->stop();
        if (m_oldTz)
            ::setenv("TZ", m_oldTz->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    // Builds a URL with user root and the given password embedded. Tests pass another password to
    // provoke a 401.
    std::string url(const std::string& path, const std::string& password = "dreambox") {
        return "http://root:" + password + "@127.0.0.1:" + std::to_string(m_sim->receiverPort()) + path;
    }
    // Changes simulator behaviour through its control path, which includes this run's token. A
    // fresh client without credentials sends it, so m_client is untouched, and the answer is
    // ignored.
    void control(const std::string& query) {
        http::Client plain;
        plain.get("http://127.0.0.1:" + std::to_string(m_sim->receiverPort()) + "/_sim/" +
                  m_sim->controlToken() + "/set?" + query);
    }
    std::vector<ReceiverRecording> recordings() {
        return parseRecordingList(m_client.get(url(kRecordingsPath)));
    }
    // Looks a recording up by exact title in a freshly loaded list. When none matches, it records
    // a non-fatal failure and returns an empty recording, so the test goes on and fails at its
    // later checks.
    ReceiverRecording recording(const std::string& title) {
        for (const ReceiverRecording& r : recordings())
            if (r.title == title)
                return r;
        ADD_FAILURE() << "no recording " << title;
        return {};
    }
    std::vector<ReceiverTimer> timers() { return parseTimerList(m_client.get(url(kTimerListPath))); }
    // Copies into the temporary folder, under the name recordingCopyName derives, from a download
    // URL that carries the given password.
    RecordingCopyResult copy(RecordingCopy& copier, const ReceiverRecording& r,
                             const std::string& password = "dreambox") {
        return copier.copy(url(recordingDownloadPath(r), password), m_folder.path(), recordingCopyName(r));
    }
    // Lists the folder's file names sorted, so comparisons with expected vectors do not depend on
    // directory order.
    std::vector<std::string> filesInFolder() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    http::Client m_client;
    // Real Linux file operations handed to RecordingCopy; one test swaps in a subclass that
    // reports less free space.
    linuxos::LinuxFiles m_files;
    testing::TempFolder m_folder;
    std::unique_ptr<sim::Simulator> m_sim;

private:
    std::optional<std::string> m_oldTz;
};

// Checks the copy against the bytes served to a player through the playlist, checks the name built
// from date, channel and title, and checks that progress never moves backwards.
TEST_F(DiskLogicTest, CompleteCopyIsTheRecordingByteForByteUnderItsOwnName) {
    const ReceiverRecording tagesschau = recording("Tagesschau");
    EXPECT_EQ(tagesschau.channel, "Das Erste");
    EXPECT_EQ(tagesschau.date, "2025-01-15");
    // What a player gets from the movie stream server is the reference to compare with.
    const std::optional<std::string> stream =
        movieStreamUrl(m_client.get(url(moviePlaylistPath(tagesschau.reference))), "127.0.0.1");
    ASSERT_TRUE(stream);
    // A separate client without credentials fetches the stream URL that the playlist names.
    const std::string played = http::Client().get(*stream);
    ASSERT_EQ(static_cast<std::int64_t>(played.size()), kTagesschauSize);

    RecordingCopy copier(m_client, m_files);
    std::int64_t lastReceived = 0, lastAnnounced = 0;
    int reports = 0;
    // Keeps the last pair reported and requires received to be non-decreasing; more than ten
    // reports are expected for a file of about 3.5 MiB.
    copier.progress = [&](std::int64_t received, std::int64_t announced) {
        EXPECT_GE(received, lastReceived);
        lastReceived = received;
        lastAnnounced = announced;
        ++reports;
    };
    RecordingCopyResult result = copy(copier, tagesschau);
    EXPECT_EQ(result.outcome, Outcome::Complete) << result.message;
    // The recording's date 2025-01-15 appears as 25-01-15 at the front of the copy's name.
    EXPECT_EQ(result.path, m_folder.path() + "25-01-15 - Das Erste - Tagesschau.ts");
    EXPECT_EQ(result.written, kTagesschauSize);
    EXPECT_EQ(result.announced, kTagesschauSize);
    EXPECT_EQ(lastReceived, kTagesschauSize);
    EXPECT_EQ(lastAnnounced, kTagesschauSize);
    EXPECT_GT(reports, 10);
    const std::string copied = fileBytes(result.path);
    ASSERT_EQ(copied.size(), played.size());
    EXPECT_TRUE(copied == played);

    // A second copy never replaces the first.
    lastReceived = 0;
    // The same copier copies again; the existing file makes it choose a '(2)' suffix before the
    // extension.
    result = copy(copier, tagesschau);
    EXPECT_EQ(result.outcome, Outcome::Complete) << result.message;
    EXPECT_EQ(result.path, m_folder.path() + "25-01-15 - Das Erste - Tagesschau (2).ts");
    EXPECT_EQ(filesInFolder(), (std::vector<std::string>{"25-01-15 - Das Erste - Tagesschau (2).ts",
                                                         "25-01-15 - Das Erste - Tagesschau.ts"}));
}

TEST_F(DiskLogicTest, CopyCutHalfWayStaysAPartFile) {
    // Makes the simulator end the transfer after three slices, so fewer bytes arrive than the
    // announced length.
    control("slice_vanishes=1");
    RecordingCopy copier(m_client, m_files);
    const RecordingCopyResult result = copy(copier, recording("Tagesschau"));
    EXPECT_EQ(result.outcome, Outcome::Incomplete);
    EXPECT_EQ(result.announced, kTagesschauSize);
    // The receiver stopped after three slices; the client keeps whole blocks of what came.
    EXPECT_LE(result.written, 3 * kSlice);
    // 3 * kSlice is 3145428 bytes; the lower bound allows up to 65536 bytes of the last received
    // block to be dropped.
    EXPECT_GT(result.written, 3 * kSlice - 65536);
    // An incomplete copy keeps the .part suffix, and the file on disk holds exactly the written
    // count.
    EXPECT_EQ(result.path, m_folder.path() + "25-01-15 - Das Erste - Tagesschau.ts.part");
    EXPECT_EQ(static_cast<std::int64_t>(fileBytes(result.path).size()), result.written);
    // The message must carry the two counts as 'written of announced', for example '3145428 of
    // 3645696'.
    EXPECT_NE(result.message.find(std::to_string(result.written) + " of " + std::to_string(kTagesschauSize)),
              std::string::npos)
        << result.message;
    EXPECT_EQ(filesInFolder(), (std::vector<std::string>{"25-01-15 - Das Erste - Tagesschau.ts.part"}));

    // The next copy of it takes a name of its own beside the part.
    control("slice_vanishes=0");
    // The complete copy takes '(2)' although only the .part file exists, so a part file also
    // blocks the final name it would become.
    const RecordingCopyResult again = copy(copier, recording("Tagesschau"));
    EXPECT_EQ(again.outcome, Outcome::Complete) << again.message;
    EXPECT_EQ(again.path, m_folder.path() + "25-01-15 - Das Erste - Tagesschau (2).ts");
}

TEST_F(DiskLogicTest, CancelLeavesThePartAndTheClientWorksOn) {
    RecordingCopy copier(m_client, m_files);
    // Cancels from inside the progress callback once more than one slice has arrived; the copy
    // must stop somewhere between that report and the end.
    copier.progress = [&](std::int64_t received, std::int64_t) {
        if (received > kSlice)
            copier.cancel();
    };
    const RecordingCopyResult result = copy(copier, recording("Tagesschau"));
    EXPECT_EQ(result.outcome, Outcome::Cancelled) << result.message;
    EXPECT_GT(result.written, kSlice);
    EXPECT_LT(result.written, kTagesschauSize);
    EXPECT_EQ(result.path, m_folder.path() + "25-01-15 - Das Erste - Tagesschau.ts.part");
    EXPECT_EQ(filesInFolder(), (std::vector<std::string>{"25-01-15 - Das Erste - Tagesschau.ts.part"}));

    // Clearing the callback lets the same copier and client finish a different recording
    // afterwards.
    copier.progress = nullptr;
    EXPECT_EQ(copy(copier, recording("Tom & Jerry")).outcome, Outcome::Complete);
}

TEST_F(DiskLogicTest, WriteFailureIsReportedAndNeverLooksComplete) {
    // Files may grow to 1 MiB only: the write past it fails as on a full disk.
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with an error instead of killing the
    // test process.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered, to 1 MiB; the hard limit stays, so the old value can be set
    // again.
    small.rlim_cur = 1048576;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    RecordingCopy copier(m_client, m_files);
    const RecordingCopyResult result = copy(copier, recording("Tagesschau"));
    ::setrlimit(RLIMIT_FSIZE, &old);
    // The limit and the handler are restored before any check runs, so a failing EXPECT and
    // TearDown work without the limit.
    std::signal(SIGXFSZ, oldHandler);

    // A failed write names the .part file in its message and leaves only that file, never the
    // final name.
    EXPECT_EQ(result.outcome, Outcome::Failed);
    EXPECT_NE(result.message.find("Tagesschau.ts.part"), std::string::npos) << result.message;
    EXPECT_LE(result.written, 1048576);
    EXPECT_EQ(filesInFolder(), (std::vector<std::string>{"25-01-15 - Das Erste - Tagesschau.ts.part"}));
}

// A folder without room for the length the receiver announces: the copy is
// not begun, no file is left, and the message says what is needed; with
// just enough room it is copied whole.
TEST_F(DiskLogicTest, NoRoomForTheAnnouncedLengthWritesNothing) {
    // LinuxFiles with freeSpace replaced by a settable value, so the free-space check can be
    // tested without filling a disk.
    struct Cramped : linuxos::LinuxFiles {
        std::uint64_t room = 0;
        std::optional<std::uint64_t> freeSpace(const std::string&) const override { return room; }
    };
    Cramped cramped;
    RecordingCopy copier(m_client, cramped);
    // One byte short of kTagesschauSize. The expected message shows both 3645696 and 3645695 bytes
    // as 4 MiB, so sizes are rounded up to whole MiB there.
    cramped.room = kTagesschauSize - 1;
    RecordingCopyResult result = copy(copier, recording("Tagesschau"));
    EXPECT_EQ(result.outcome, Outcome::Failed);
    EXPECT_EQ(result.message,
              "the recording has 4 MiB, but " + m_folder.path() + " has only 4 MiB free; nothing was copied");
    EXPECT_EQ(result.written, 0);
    EXPECT_EQ(result.path, "");
    EXPECT_TRUE(filesInFolder().empty());

    // Exactly the announced length is enough: the check needs room of at least that many bytes.
    cramped.room = kTagesschauSize;
    result = copy(copier, recording("Tagesschau"));
    EXPECT_EQ(result.outcome, Outcome::Complete);
    EXPECT_EQ(filesInFolder(), (std::vector<std::string>{"25-01-15 - Das Erste - Tagesschau.ts"}));
}

TEST_F(DiskLogicTest, RefusedCopiesLeaveNoFile) {
    const ReceiverRecording tagesschau = recording("Tagesschau");
    RecordingCopy copier(m_client, m_files);
    // A client like the main window's, which answers a refusal with the same credentials.
    http::Client other;
    other.request.basicAuthentication = true;
    other.onAuthorization = [](http::Client&, bool& handled) { handled = true; };
    RecordingCopy wrongPassword(other, m_files);
    // A wrong password gives a failed copy whose message holds the 401 status. The callback is
    // still set afterwards, as checked next.
    RecordingCopyResult result = copy(wrongPassword, tagesschau, "wrong");
    EXPECT_TRUE(other.onAuthorization);
    EXPECT_EQ(result.outcome, Outcome::Failed);
    EXPECT_NE(result.message.find("401"), std::string::npos) << result.message;

    // With the disk switched off, the list is empty, and a copy of the recording fetched earlier
    // is answered 404, leaving no path and no file.
    control("disk=0");
    EXPECT_TRUE(recordings().empty());
    result = copy(copier, tagesschau);
    EXPECT_EQ(result.outcome, Outcome::Failed);
    EXPECT_NE(result.message.find("404"), std::string::npos) << result.message;
    EXPECT_EQ(result.path, "");
    EXPECT_TRUE(filesInFolder().empty());
}

TEST_F(DiskLogicTest, DeletedRecordingLeavesTheList) {
    // The title is given as UTF-8 bytes; its reference is what the delete request carries.
    const ReceiverRecording meteo = recording("M\xc3\xa9t\xc3\xa9o");
    m_client.get(url(deleteRecordingPath(meteo.reference)));
    for (const ReceiverRecording& r : recordings())
        EXPECT_NE(r.reference, meteo.reference);
    // Three remain of the four the simulator lists; loadRecordings also reports four later.
    EXPECT_EQ(recordings().size(), 3u);
}

TEST_F(DiskLogicTest, TimersSetCheckedAndDeletedAsTheReceiverJudgesThem) {
    // Titles and channels arrive as they were sent.
    TimerRequest request{kZdf,       "ZDF", "100% Tom+Jerry & \"Co\" / Teil 2",
                         1272312000, 1800,  TimerAction::Record};
    // The title mixes '%', '+', '&', quotes and '/', and must come back from the timer list
    // unchanged.
    EXPECT_EQ(classifyTimerAnswer(m_client.get(url(addTimerPath(request)))).kind, TimerAnswer::Kind::Created);
    std::vector<ReceiverTimer> list = timers();
    const auto added = std::find_if(list.begin(), list.end(),
                                    [&](const ReceiverTimer& t) { return t.start == request.start; });
    ASSERT_NE(added, list.end());
    EXPECT_EQ(added->title, request.title);
    EXPECT_EQ(added->channel, "ZDF");
    EXPECT_EQ(added->reference, kZdf);
    EXPECT_EQ(added->action, TimerAction::Record);
    // The offset expected is two hours, the summer offset of Central European time for a
    // late-April start.
    EXPECT_EQ(added->utcOffset, 7200);

    // The check before sending agrees with the receiver's own judgement.
    const std::int64_t friday20h = 1272045600; // 2010-04-23 20:00 in Berlin
    // Pairs one second apart probe each boundary: a new timer that ends exactly at another timer's
    // start versus one second into it, and one that starts exactly at its end versus inside it.
    // This is done for the timer just added and for the repeating one on a Friday.
    const struct {
        std::int64_t start;
        std::int64_t duration;
    } candidates[] = {
        {request.start - 600, 600}, {request.start - 600, 601}, {request.start + 1800, 60},
        {friday20h + 899, 60},      {friday20h + 900, 60},      {friday20h + 86400 + 300, 60},
        {friday20h - 3600, 3600},   {friday20h - 3600, 3601},   {1271961900 + 6599, 1},
        {1271784600, 60},
    };
    // The list is read again on each round because every candidate the receiver accepts becomes a
    // timer that later candidates are checked against.
    for (const auto& c : candidates) {
        list = timers();
        const bool predicted = findTimerConflict(list, c.start, c.duration).has_value();
        const TimerAnswer answer = classifyTimerAnswer(m_client.get(
            url(addTimerPath({kDasErste, "Das Erste", "Probe", c.start, c.duration, TimerAction::Switch}))));
        // The receiver must answer Overlaps exactly when the local check predicted a conflict, and
        // Created otherwise.
        EXPECT_EQ(answer.kind, predicted ? TimerAnswer::Kind::Overlaps : TimerAnswer::Kind::Created)
            << c.start << "+" << c.duration;
    }

    // Deleted by what the list says of it; the finished ones go with the clean-up.
    list = timers();
    // The first timer listed must be the repeating one. It is deleted by the reference, start and
    // type the list gives it.
    const ReceiverTimer working = list.front();
    ASSERT_TRUE(working.repeating);
    m_client.get(url(deleteTimerPath(working)));
    // After the clean-up, everything left must be a single timer still waiting.
    m_client.get(url(kCleanupTimersPath));
    for (const ReceiverTimer& t : timers()) {
        EXPECT_FALSE(t.repeating);
        EXPECT_EQ(t.state, TimerState::Waiting);
    }
}

TEST_F(DiskLogicTest, ListsTimersAndRecordingsThroughTheRequests) {
    // Wraps the fixture's url so the request helpers get URLs with the credentials.
    const ReceiverUrl receiver = [this](const std::string& path) { return url(path); };
    // A conflict is found before anything is sent.
    const std::size_t before = timers().size();
    // The new timer starts 60 seconds into the party timer, so setTimer reports a conflict naming
    // it and sends nothing, as the unchanged count shows.
    SetTimerResult result =
        setTimer(m_client, receiver, {kZdf, "ZDF", "In the way", 1271961900 + 60, 60, TimerAction::Record});
    EXPECT_EQ(result.outcome, SetTimerResult::Outcome::Conflict);
    ASSERT_TRUE(result.conflict);
    EXPECT_EQ(result.conflict->title, "Tom & Jerry's Party");
    EXPECT_EQ(timers().size(), before);

    // A start 6600 seconds after the party's is accepted, and the receiver's own text is handed
    // back.
    result = setTimer(m_client, receiver, {kZdf, "ZDF", "Free", 1271961900 + 6600, 60, TimerAction::Switch});
    EXPECT_EQ(result.outcome, SetTimerResult::Outcome::Created);
    EXPECT_EQ(result.text, "Timer event was created successfully.");
    TimersAnswer list = loadTimers(m_client, receiver);
    ASSERT_EQ(list.status, ListStatus::Loaded);
    ASSERT_EQ(list.timers.size(), before + 1);
    const ReceiverTimer added = list.timers.back();
    EXPECT_EQ(added.title, "Free");
    EXPECT_EQ(added.action, TimerAction::Switch);
    // An empty string is expected from a delete the receiver accepts.
    EXPECT_EQ(deleteTimer(m_client, receiver, added), "");
    EXPECT_EQ(loadTimers(m_client, receiver).timers.size(), before);
    // Deleting it again: the receiver says it did, the list says it was not there any more either.
    EXPECT_EQ(deleteTimer(m_client, receiver, added), "");
    // The count ends one below the original because the clean-up also removes a timer that was
    // present from the start.
    EXPECT_EQ(cleanUpTimers(m_client, receiver), "");
    EXPECT_EQ(loadTimers(m_client, receiver).timers.size(), before - 1);

    EXPECT_EQ(loadRecordings(m_client, receiver).recordings.size(), 4u);
    control("disk=0");
    RecordingsAnswer recordings = loadRecordings(m_client, receiver);
    EXPECT_EQ(recordings.status, ListStatus::Loaded);
    EXPECT_TRUE(recordings.recordings.empty());
    // With the channel pages turned off, the list counts as not offered rather than failed.
    control("channel_pages=0");
    EXPECT_EQ(loadRecordings(m_client, receiver).status, ListStatus::NotOffered);
    // The pages are back on, but the simulator's password changes, so m_client's requests with the
    // old one fail with 401.
    control("channel_pages=1&password=other");
    recordings = loadRecordings(m_client, receiver);
    EXPECT_EQ(recordings.status, ListStatus::Failed);
    EXPECT_NE(recordings.message.find("401"), std::string::npos) << recordings.message;
}

} // namespace
} // namespace velmora
