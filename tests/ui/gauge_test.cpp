// The progress gauge: its position kept within its range, its percentage truncated.
#include "ui/gauge.h"

#include <gtest/gtest.h>

#include <climits>

namespace velmora::ui {
namespace {

TEST(Gauge, KeepsThePositionWithinItsRangeAndTruncatesThePercentage) {
    struct Case {
        int maximum;
        int position;
        int expectedPosition;
        int expectedPercent;
    };
    const Case cases[] = {
        {1000, 999, 999, 99},                    // truncated, not rounded
        {3, 2, 2, 66},                           //
        {1000, 1500, 1000, 100},                 // clamped at the maximum
        {1000, -5, 0, 0},                        // clamped at 0
        {0, 500, 0, 0},                          // no maximum: 0 %
        {INT_MAX, INT_MAX - 1, INT_MAX - 1, 99}, // no overflow on large sizes
    };
    for (const Case& c : cases) {
        ui::Gauge gauge;
        gauge.setMaximum(c.maximum);
        gauge.setPosition(c.position);
        EXPECT_EQ(gauge.position(), c.expectedPosition) << c.maximum << " " << c.position;
        EXPECT_EQ(gauge.percent(), c.expectedPercent) << c.maximum << " " << c.position;
        EXPECT_EQ(gauge.text(), QString::number(c.expectedPercent) + QLatin1Char('%'));
    }
}

TEST(Gauge, AMaximumBelowThePositionLowersIt) {
    ui::Gauge gauge;
    gauge.setMaximum(1000);
    gauge.setPosition(800);
    gauge.setMaximum(200);
    EXPECT_EQ(gauge.position(), 200);
    EXPECT_EQ(gauge.percent(), 100);
}

} // namespace
} // namespace velmora::ui
