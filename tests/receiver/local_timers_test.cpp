// The timers the program runs itself: the file (written and read back,
// malformed lines, passed timers), the overlap check with the margin, and
// the schedule stepped through a timer's life with a moving "now".
#include "receiver/local_timers.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velmora {
namespace {

// 2010-04-21 18:25 UTC.
constexpr std::int64_t kNow = 1271874300;
constexpr std::int64_t kMargin = kLocalTimerMarginSeconds;

LocalTimer timerAt(std::int64_t start, std::int64_t duration, const std::string& title = "News") {
    LocalTimer timer;
    timer.reference = "1:0:1:6dca:44d:1:c00000:0:0:0:";
    timer.channel = "Das Erste";
    timer.title = title;
    timer.start = start;
    timer.duration = duration;
    return timer;
}

TEST(LocalTimerFile, WrittenTimersReadBackWholeAndTextsStayOneLine) {
    LocalTimer plain = timerAt(kNow + 600, 900);
    LocalTimer odd = timerAt(kNow + 3600, 1800, "Tab\there\nand a break\r");
    odd.channel = "ZDF\tHD";
    odd.overrides = true;
    const std::string text = localTimersText({plain, odd});
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    const LocalTimersRead read = readLocalTimers(text, kNow);
    ASSERT_EQ(read.timers.size(), 2u);
    EXPECT_EQ(read.timers[0], plain);
    EXPECT_EQ(read.timers[1].title, "Tab here and a break ");
    EXPECT_EQ(read.timers[1].channel, "ZDF HD");
    EXPECT_TRUE(read.timers[1].overrides);
    EXPECT_TRUE(read.skipped.empty());
    EXPECT_TRUE(read.passed.empty());
}

TEST(LocalTimerFile, MalformedLinesAreSkippedWithTheirNumberAndTheRestRead) {
    const std::string good = "1271875000\t900\t0\t1:0:1:6dca:44d:1:c00000:0:0:0:\tDas Erste\tNews";
    struct Case {
        const char* line;
        const char* why;
    };
    const Case cases[] = {
        {"garbage", "6 fields expected, 1 found"},
        {"1271875000\t900\t0\tref\tchannel", "6 fields expected, 5 found"},
        {"1271875000\t900\t0\tref\tchannel\ttitle\textra", "6 fields expected, 7 found"},
        {"12x\t900\t0\tref\tchannel\ttitle", "the start is no time"},
        {"-5\t900\t0\tref\tchannel\ttitle", "the start is no time"},
        {"\t900\t0\tref\tchannel\ttitle", "the start is no time"},
        {"99999999999999999999\t900\t0\tref\tchannel\ttitle", "the start is no time"},
        {"1271875000\t0\t0\tref\tchannel\ttitle", "the duration is no length"},
        {"1271875000\t-60\t0\tref\tchannel\ttitle", "the duration is no length"},
        {"1271875000\t99999999\t0\tref\tchannel\ttitle", "the duration is no length"},
        {"1271875000\t900\tyes\tref\tchannel\ttitle", "the conflict mark is neither 0 nor 1"},
        {"1271875000\t900\t0\t\tchannel\ttitle", "no channel reference"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The bad line between two good ones, CR LF line ends and an empty line.
        const std::string text = good + "\r\n" + c.line + "\r\n\r\n" + good + "\n";
        const LocalTimersRead read = readLocalTimers(text, kNow);
        EXPECT_EQ(read.timers.size(), 2u);
        ASSERT_EQ(read.skipped.size(), 1u);
        EXPECT_EQ(read.skipped[0], std::string("line 2: ") + c.why);
    }
}

TEST(LocalTimerFile, TimersWhoseWholeTimePassedAreDroppedOthersKept) {
    // The recording time ends at start + duration + margin.
    const LocalTimer over = timerAt(kNow - 900 - kMargin, 900, "over");
    const LocalTimer lastSecond = timerAt(kNow - 900 - kMargin + 1, 900, "last second");
    const LocalTimer running = timerAt(kNow - 60, 900, "running");
    const LocalTimersRead read = readLocalTimers(localTimersText({over, lastSecond, running}), kNow);
    ASSERT_EQ(read.passed.size(), 1u);
    EXPECT_EQ(read.passed[0].title, "over");
    ASSERT_EQ(read.timers.size(), 2u);
    EXPECT_EQ(read.timers[0].title, "last second");
    EXPECT_EQ(read.timers[1].title, "running");
}

TEST(LocalTimerFile, AnEmptyFileHasNoTimers) {
    const LocalTimersRead read = readLocalTimers("", kNow);
    EXPECT_TRUE(read.timers.empty());
    EXPECT_TRUE(read.skipped.empty());
}

TEST(LocalTimerOverlap, TheMarginsCountOnBothSides) {
    // A timer 18:40 - 19:00; its recording time 18:38 - 19:02.
    const std::vector<LocalTimer> timers = {timerAt(kNow + 900, 1200)};
    struct Case {
        std::int64_t start, duration;
        bool overlaps;
    };
    const Case cases[] = {
        {kNow + 900, 1200, true},                         // the same event
        {kNow + 900 + 1200, 600, true},                   // right after: the margins meet
        {kNow + 900 + 1200 + 2 * kMargin, 600, false},    // after the two margins
        {kNow + 900 + 1200 + 2 * kMargin - 1, 600, true}, // a second short of them
        {kNow, 900 - 2 * kMargin, false},                 // before, ending where the margins meet
        {kNow, 900 - 2 * kMargin + 1, true},
        {kNow + 1000, 60, true}, // inside
        {kNow, 7200, true},      // around
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start - kNow);
        EXPECT_EQ(overlappingTimer(timers, timerAt(c.start, c.duration)).has_value(), c.overlaps);
    }
}

TEST(LocalTimerSchedule, ATimerStartsAtStartLessTheMarginAndStopsAtEndPlusIt) {
    LocalTimerSchedule schedule;
    const LocalTimer timer = timerAt(kNow + 600, 900);
    ASSERT_FALSE(schedule.add(timer));
    EXPECT_EQ(schedule.secondsToNext(kNow), 600 - kMargin);
    EXPECT_EQ(schedule.due(kNow + 600 - kMargin - 1).kind, LocalTimerStep::Kind::Nothing);
    LocalTimerStep step = schedule.due(kNow + 600 - kMargin);
    ASSERT_EQ(step.kind, LocalTimerStep::Kind::Start);
    EXPECT_EQ(step.timer, timer);
    schedule.started(step.timer);
    ASSERT_NE(schedule.running(), nullptr);
    EXPECT_EQ(schedule.due(kNow + 1500 + kMargin - 1).kind, LocalTimerStep::Kind::Nothing);
    EXPECT_EQ(schedule.secondsToNext(kNow + 1500), kMargin);
    step = schedule.due(kNow + 1500 + kMargin);
    ASSERT_EQ(step.kind, LocalTimerStep::Kind::Stop);
    schedule.finished(step.timer);
    EXPECT_EQ(schedule.running(), nullptr);
    EXPECT_TRUE(schedule.timers().empty());
    EXPECT_EQ(schedule.due(kNow + 99999).kind, LocalTimerStep::Kind::Nothing);
    EXPECT_EQ(schedule.secondsToNext(kNow), -1);
}

TEST(LocalTimerSchedule, TheSecondOverlappingTimerIsRefusedALaterOneKeptInOrder) {
    LocalTimerSchedule schedule;
    ASSERT_FALSE(schedule.add(timerAt(kNow + 7200, 600, "late")));
    ASSERT_FALSE(schedule.add(timerAt(kNow + 600, 600, "early")));
    const std::optional<std::size_t> refused = schedule.add(timerAt(kNow + 7500, 600, "clash"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(schedule.timers()[*refused].title, "late");
    ASSERT_EQ(schedule.timers().size(), 2u);
    EXPECT_EQ(schedule.timers()[0].title, "early");
    // The earlier one is due first.
    EXPECT_EQ(schedule.due(kNow + 600).timer.title, "early");
}

TEST(LocalTimerSchedule, ATimerMissedWhileTheComputerSleptIsDroppedNotStarted) {
    LocalTimerSchedule schedule;
    schedule.setTimers({timerAt(kNow + 600, 600, "missed"), timerAt(kNow + 3600, 600, "next")});
    const LocalTimerStep step = schedule.due(kNow + 1800);
    ASSERT_EQ(step.kind, LocalTimerStep::Kind::Drop);
    EXPECT_EQ(step.timer.title, "missed");
    schedule.finished(step.timer);
    EXPECT_EQ(schedule.due(kNow + 1800).kind, LocalTimerStep::Kind::Nothing);
    EXPECT_EQ(schedule.due(kNow + 3600 - kMargin).kind, LocalTimerStep::Kind::Start);
}

TEST(LocalTimerSchedule, RemovingTheRunningTimerLeavesNoneRunning) {
    LocalTimerSchedule schedule;
    schedule.setTimers({timerAt(kNow, 600, "now"), timerAt(kNow + 3600, 600, "later")});
    const LocalTimerStep step = schedule.due(kNow);
    ASSERT_EQ(step.kind, LocalTimerStep::Kind::Start);
    schedule.started(step.timer);
    // While one records, a later one waits even when due.
    EXPECT_EQ(schedule.due(kNow + 300).kind, LocalTimerStep::Kind::Nothing);
    schedule.remove(0);
    EXPECT_EQ(schedule.running(), nullptr);
    ASSERT_EQ(schedule.timers().size(), 1u);
    EXPECT_EQ(schedule.timers()[0].title, "later");
    schedule.remove(5); // out of range: nothing
    EXPECT_EQ(schedule.timers().size(), 1u);
}

} // namespace
} // namespace velmora
