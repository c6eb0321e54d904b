// Requests from outside to end the program reach the watch's handler on every
// system, once each, without ending the process.
#include "platform/end_requests.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <csignal>
#endif

namespace velmora {
namespace {

using testing::pollUntil;

// The two ways a user asks from outside: kill or the session's end, and Ctrl+C
// (Linux); Ctrl+C and Ctrl+Break (Windows). False when this system cannot send
// them to a test: Wine's consoles take no events, with a terminal or without.
bool sendEndRequest(bool interrupt) {
#ifdef _WIN32
    // A console of this process's own, so that the event reaches no other
    // program (a test run from a shell shares the shell's console).
    static const bool ownConsole = (::FreeConsole(), ::AllocConsole());
    return ownConsole && ::GenerateConsoleCtrlEvent(interrupt ? CTRL_C_EVENT : CTRL_BREAK_EVENT, 0);
#else
    return ::raise(interrupt ? SIGINT : SIGTERM) == 0;
#endif
}

#define SEND_END_REQUEST(interrupt)                                                                          \
    if (!sendEndRequest(interrupt))                                                                          \
    GTEST_SKIP() << "this system sends no end requests to a test here"

struct Counter {
    std::atomic<int> calls{0};
    std::atomic<bool> onCallersThread{false};
    std::thread::id caller = std::this_thread::get_id();
    std::function<void()> handler() {
        return [this] {
            if (std::this_thread::get_id() == caller)
                onCallersThread = true;
            ++calls;
        };
    }
};

TEST(EndRequestsContract, EachRequestCallsTheHandlerOnceOnAnotherThread) {
    Counter counter;
    const EndRequestWatch watch(counter.handler());
    ASSERT_TRUE(watch.watching());
    SEND_END_REQUEST(false);
    ASSERT_TRUE(pollUntil([&] { return counter.calls >= 1; }));
    SEND_END_REQUEST(true);
    ASSERT_TRUE(pollUntil([&] { return counter.calls >= 2; }));
    // Nothing more arrives than was sent, and this process goes on.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(counter.calls, 2);
    EXPECT_FALSE(counter.onCallersThread);
}

TEST(EndRequestsContract, AnEndedWatchCallsNothingAndTheNextOneTakesOver) {
    Counter first, second;
    { const EndRequestWatch watch(first.handler()); }
    const EndRequestWatch watch(second.handler());
    ASSERT_TRUE(watch.watching());
    SEND_END_REQUEST(false);
    ASSERT_TRUE(pollUntil([&] { return second.calls >= 1; }));
    EXPECT_EQ(first.calls, 0);
}

} // namespace
} // namespace velmora
