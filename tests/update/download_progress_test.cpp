/*
 * Tests DownloadProgress, which turns HTTP work notifications into a gauge position and the texts
 * of three status panels. The fixture wires it to a real gauge and status bar, a fake clock
 * counted in days, and an AntiFreeze whose callback counts how often messages were processed. Time
 * is moved explicitly with at(). This lets each test place counts before or after the first whole
 * second, which is when the rate panel and message processing start.
 */
#include "fake_platform.h"

#include "http/anti_freeze.h"
#include "http/client.h"
#include "ui/gauge.h"
#include "ui/status_bar.h"
#include "update/download_progress.h"

#include <gtest/gtest.h>

namespace velmora::update {
namespace {

using http::WorkMode;

// roundHalfEven returns text: halves go to the even neighbour (2.5 → "2", 3.5 → "4"), everything
// else to the nearest integer.
TEST(RoundHalfEven, RoundsHalvesToTheEvenNeighbour) {
    const std::pair<double, const char*> cases[] = {
        {0.0, "0"}, {0.5, "0"},    {1.5, "2"},    {2.5, "2"},
        {3.5, "4"}, {1.4999, "1"}, {1.5001, "2"}, {2147483.647, "2147484"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(roundHalfEven(value), QString::fromLatin1(text)) << value;
}

class Progress : public ::testing::Test {
protected:
    // The clock counts days, so a time in seconds is divided by 86400 and added to the fixed start
    // day.
    void at(double seconds) { clock.days = kStart + seconds / 86400.0; }
    QString panel(int i) const { return bar.panelText(i); }
    void begin(std::int64_t size) {
        at(0);
        progress.workBegin(WorkMode::Read, size);
    }

    static constexpr double kStart = 40000.25;
    testing::FakeClock clock;
    int processed = 0;
    // `processed` counts each time the download let pending messages run.
    http::AntiFreeze antiFreeze{[this] { ++processed; }};
    ui::Gauge gauge;
    // A status bar with three panels, which panel(0) to panel(2) read.
    ui::PanelStatusBar bar{{240, 160, 50}};
    // The last argument is the text that panel 0 shows once a read transfer ends.
    DownloadProgress progress{gauge, bar, clock, antiFreeze, QStringLiteral("Download Complete")};
};

// begin sets the gauge maximum to the announced size and the position to 0, and resets the rate
// panel. Panels 0 and 2 keep whatever they held before.
TEST_F(Progress, BeginResetsTheGaugeAndTheRateAndKeepsTheOtherPanels) {
    bar.setPanelText(0, QStringLiteral("last download"));
    bar.setPanelText(2, QStringLiteral("Progress: 77"));
    gauge.setMaximum(50);
    gauge.setPosition(50);
    begin(10000);
    EXPECT_EQ(gauge.maximum(), 10000);
    EXPECT_EQ(gauge.position(), 0);
    EXPECT_EQ(panel(0), QStringLiteral("last download"));
    EXPECT_EQ(panel(1), QStringLiteral("Download @ 0 ko/s"));
    EXPECT_EQ(panel(2), QStringLiteral("Progress: 77"));
}

// Panel 0 shows count / 1000 rounded half to even: 1500 → 2, 2500 → 2, 3500 → 4 and 499 → 0. The
// gauge follows the count even when it goes down. At 0.99 s no whole second has passed, so the
// rate, panel 2 and message processing stay untouched.
TEST_F(Progress, WithinTheFirstSecondOnlyTheSizesAndTheGaugeMove) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {1500, "Download Progress: 2 ko / 10 ko."},
        {2500, "Download Progress: 2 ko / 10 ko."},
        {3500, "Download Progress: 4 ko / 10 ko."},
        {499, "Download Progress: 0 ko / 10 ko."},
    };
    bar.setPanelText(2, QStringLiteral("Progress: 77"));
    begin(10000);
    at(0.99);
    for (const auto& [count, text] : cases) {
        progress.work(WorkMode::Read, count);
        EXPECT_EQ(panel(0), QString::fromLatin1(text));
        EXPECT_EQ(gauge.position(), count);
    }
    EXPECT_EQ(panel(1), QStringLiteral("Download @ 0 ko/s"));
    EXPECT_EQ(panel(2), QStringLiteral("Progress: 77"));
    EXPECT_EQ(processed, 0);
}

// The rate is count / 1024 / whole seconds elapsed: at 1.9 s that is 3072 / 1024 / 1 = 3, so
// "3Kb/s". Each count after the first second processes messages once.
TEST_F(Progress, AfterTheFirstSecondTheRateAndThePreviousPositionShowAndMessagesRun) {
    begin(100000);
    at(0.5);
    progress.work(WorkMode::Read, 1000);
    at(1.9); // one whole second
    progress.work(WorkMode::Read, 3072);
    EXPECT_EQ(panel(1), QStringLiteral("Download rate @ 3Kb/s"));
    EXPECT_EQ(panel(2), QStringLiteral("Progress: 1000")); // the position before this count
    EXPECT_EQ(processed, 1);

    at(2.5); // two whole seconds: 6000 / 1024 / 2 = 2.93
    progress.work(WorkMode::Read, 6000);
    EXPECT_EQ(panel(1), QStringLiteral("Download rate @ 3Kb/s"));
    EXPECT_EQ(panel(2), QStringLiteral("Progress: 3072"));
    // 6000 / 1000 = 6 ko of 100000 / 1000 = 100 ko.
    EXPECT_EQ(panel(0), QStringLiteral("Download Progress: 6 ko / 100 ko."));
    EXPECT_EQ(processed, 2);
}

// With no earlier count, the previous position is the 0 set by begin.
TEST_F(Progress, TheFirstCountAfterASecondShowsPositionZero) {
    begin(100000);
    at(1.9);
    progress.work(WorkMode::Read, 3072);
    EXPECT_EQ(panel(1), QStringLiteral("Download rate @ 3Kb/s"));
    EXPECT_EQ(panel(2), QStringLiteral("Progress: 0"));
}

// With a maximum of 0 the gauge clamps every position to 0 and shows 0%. Panel 0 still reports the
// raw count, and workEnd leaves the position at 0.
TEST_F(Progress, WithoutAnAnnouncedSizeTheGaugeStaysAtZero) {
    begin(0);
    at(2);
    progress.work(WorkMode::Read, 5000);
    EXPECT_EQ(gauge.maximum(), 0);
    EXPECT_EQ(gauge.text(), QStringLiteral("0%"));
    EXPECT_EQ(panel(0), QStringLiteral("Download Progress: 5 ko / 0 ko."));
    at(3);
    progress.work(WorkMode::Read, 9000);
    EXPECT_EQ(panel(2), QStringLiteral("Progress: 0"));
    progress.workEnd(WorkMode::Read);
    EXPECT_EQ(gauge.position(), 0);
    EXPECT_EQ(panel(0), QStringLiteral("Download Complete"));
}

// The gauge is clamped at 1000, but panel 0 uses the raw count: 2500 / 1000 = 2.5, which rounds to
// the even 2. Panel 2 shows the previous position, 1500, as clamped by the gauge.
TEST_F(Progress, ACountAboveTheSizeClampsTheGauge) {
    begin(1000);
    at(2);
    progress.work(WorkMode::Read, 1500);
    at(3);
    progress.work(WorkMode::Read, 2500);
    EXPECT_EQ(gauge.position(), 1000);
    EXPECT_EQ(gauge.percent(), 100);
    EXPECT_EQ(panel(0), QStringLiteral("Download Progress: 2 ko / 1 ko."));
    EXPECT_EQ(panel(2), QStringLiteral("Progress: 1000"));
}

// workEnd moves the gauge to its maximum: after 15 of 20, the position becomes 20.
TEST_F(Progress, EachChunkIsATransferOfItsOwn) {
    begin(10);
    progress.work(WorkMode::Read, 10);
    progress.workEnd(WorkMode::Read);
    EXPECT_EQ(gauge.position(), 10);
    EXPECT_EQ(panel(0), QStringLiteral("Download Complete"));

    // The second chunk begins five seconds later: its clock starts anew.
    at(5);
    progress.workBegin(WorkMode::Read, 20);
    EXPECT_EQ(gauge.maximum(), 20);
    EXPECT_EQ(gauge.position(), 0);
    at(5.5);
    progress.work(WorkMode::Read, 15);
    EXPECT_EQ(gauge.position(), 15);
    EXPECT_EQ(panel(1), QStringLiteral("Download @ 0 ko/s"));
    EXPECT_EQ(processed, 0);
    progress.workEnd(WorkMode::Read);
    EXPECT_EQ(gauge.position(), 20);
}

// Notifications in Write mode leave the gauge, the panels, the clock start and message processing
// untouched.
TEST_F(Progress, NotificationsOfSendingChangeNothing) {
    begin(1000);
    at(0.5);
    progress.work(WorkMode::Read, 400);
    const QString before[] = {panel(0), panel(1), panel(2)};
    at(5);
    progress.workBegin(WorkMode::Write, 99);
    progress.work(WorkMode::Write, 50);
    progress.workEnd(WorkMode::Write);
    EXPECT_EQ(gauge.maximum(), 1000);
    EXPECT_EQ(gauge.position(), 400);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(panel(i), before[i]);
    EXPECT_EQ(processed, 0);
    // ...and the start time is still the read transfer's.
    progress.work(WorkMode::Read, 600);
    // The read began at 0 s, so at 5 s: 600 / 1024 / 5 ≈ 0.12, which shows as 0.
    EXPECT_EQ(panel(1), QStringLiteral("Download rate @ 0Kb/s"));
}

} // namespace
} // namespace velmora::update
