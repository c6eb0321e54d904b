#pragma once

// Waiting in window tests: events are dispatched while the condition is
// checked (QTest::qWaitFor, which turns the event loop by hand, not through a
// nested loop: closing the main window ends every event loop, and a nested
// one started after it would return at once).

#include <QTest>

#include <chrono>

namespace velmora::testing {

// Dispatches events until `done` holds or `timeout` has passed; returns `done()` then.
template <typename Predicate>
bool waitFor(Predicate done, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    return QTest::qWaitFor(done, static_cast<int>(timeout.count()));
}

// Dispatches events for `duration`: lets what a step set going run its course.
inline void settle(std::chrono::milliseconds duration) {
    QTest::qWait(static_cast<int>(duration.count()));
}

} // namespace velmora::testing
