// The "REC" label alternates 700 ms drawn and 700 ms left out while blinking.
#include "gui_wait.h"
#include "ui/blinking_label.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

// Waits until the label's phase differs from `from`; the elapsed milliseconds.
qint64 untilPhaseChanges(const ui::BlinkingLabel& label, bool from) {
    QElapsedTimer t;
    t.start();
    waitFor([&] { return label.lit() != from; }, std::chrono::seconds(5));
    return t.elapsed();
}

TEST(BlinkingLabel, AlternatesEverySevenHundredMilliseconds) {
    ui::BlinkingLabel label;
    label.setText(QStringLiteral("REC"));
    label.show();
    EXPECT_TRUE(label.lit());
    label.setBlinking(true);
    ASSERT_TRUE(label.blinking());

    const qint64 shown = untilPhaseChanges(label, true);
    const qint64 hidden = untilPhaseChanges(label, false);
    // Generous bounds: the machine is shared.
    EXPECT_GE(shown, 600);
    EXPECT_LT(shown, 2000);
    EXPECT_GE(hidden, 600);
    EXPECT_LT(hidden, 2000);
    EXPECT_TRUE(label.isVisible()); // only the drawing alternates

    label.setBlinking(false);
    EXPECT_FALSE(label.blinking());
    EXPECT_TRUE(label.lit());
}

} // namespace
} // namespace velmora::testing
