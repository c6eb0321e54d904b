/*
 * Checks the system platform's clock against std::chrono: the local day count with its fraction,
 * the UTC millisecond stamp, and sleeping.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace velmora {
namespace {

// The system's clock.
Clock& systemClock() {
    return systemPlatform().clock;
}

// nowDays counts local days from 30 December 1899. Its integer part is the date and its fraction
// the time of day: for example, 1.5 means 31 December 1899 at 12:00:00.
TEST(Clock, DaysValueCountsLocalTimeFromTheEndOf1899) {
    using namespace std::chrono;
    Clock& clock = systemClock();
    // Read both within one second; try again when a second boundary fell between.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const LocalTime before = clock.localTime();
        const double days = clock.nowDays();
        const LocalTime after = clock.localTime();
        // If a second boundary fell between the reads, nowDays could belong to either second, so
        // the check is retried.
        if (before.second != after.second)
            continue;
        const sys_days date =
            sys_days(year{1899} / December / 30) + std::chrono::days(static_cast<int>(std::floor(days)));
        const year_month_day ymd(date);
        EXPECT_EQ(static_cast<int>(ymd.year()), after.year);
        EXPECT_EQ(static_cast<unsigned>(ymd.month()), static_cast<unsigned>(after.month));
        EXPECT_EQ(static_cast<unsigned>(ymd.day()), static_cast<unsigned>(after.day));
        // The fraction times 86400 gives seconds since midnight, for example 0.5 gives 43200,
        // which is 12:00:00.
        const double secondsOfDay = (days - std::floor(days)) * 86400.0;
        const int expected = after.hour * 3600 + after.minute * 60 + after.second;
        EXPECT_NEAR(secondsOfDay, expected, 1.0);
        return;
    }
    FAIL() << "the clock never held still for a second";
}

TEST(Clock, UtcMillisecondsCountFrom1970InUtc) {
    using namespace std::chrono;
    const auto before = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const std::int64_t utc = systemClock().utcMilliseconds();
    const auto after = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    // The stamp must lie between two system_clock readings taken around the call.
    EXPECT_GE(utc, before);
    EXPECT_LE(utc, after);
}

TEST(Clock, SleepLastsAtLeastTheAskedTime) {
    Clock& clock = systemClock();
    const auto start = std::chrono::steady_clock::now();
    clock.sleepMs(120);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(120));
    // For zero and negative times the test only checks that the call returns.
    clock.sleepMs(0);
    clock.sleepMs(-5);
}

} // namespace
} // namespace velmora
