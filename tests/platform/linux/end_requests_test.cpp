// The end-request watch puts back whatever handled the signals before it.
#include "platform/end_requests.h"

#include <gtest/gtest.h>

#include <csignal>

namespace velmora {
namespace {

// Does nothing; its address marks the test's own SIGTERM handler so it can be told apart from the
// watch's.
void noteSignal(int) {}

TEST(EndRequestsLinux, EndingTheWatchPutsBackTheEarlierHandlers) {
    // before keeps what handled each signal when the test began, so both can be put back at its
    // end.
    struct sigaction own {
    }, before[2]{};
    own.sa_handler = noteSignal;
    sigemptyset(&own.sa_mask);
    ASSERT_EQ(::sigaction(SIGTERM, &own, &before[0]), 0);
    // SIGINT is set to be ignored rather than handled, so the two signals start out differently.
    own.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGINT, &own, &before[1]), 0);
    {
        // While the watch lives it holds SIGTERM; leaving this block destroys it, which must
        // restore both earlier dispositions.
        const EndRequestWatch watch([] {});
        struct sigaction now {};
        ::sigaction(SIGTERM, nullptr, &now);
        EXPECT_NE(now.sa_handler, noteSignal);
    }
    struct sigaction term {
    }, interrupt{};
    ::sigaction(SIGTERM, nullptr, &term);
    ::sigaction(SIGINT, nullptr, &interrupt);
    EXPECT_EQ(term.sa_handler, noteSignal);
    EXPECT_EQ(interrupt.sa_handler, SIG_IGN);
    ::sigaction(SIGTERM, &before[0], nullptr);
    ::sigaction(SIGINT, &before[1], nullptr);
}

} // namespace
} // namespace velmora
