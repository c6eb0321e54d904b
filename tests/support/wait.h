#pragma once

// Waiting for something another thread or process does, without Qt: the
// condition is polled until it holds or the time runs out. Window tests wait
// through gui_wait.h instead, which keeps the event loop turning.

#include <chrono>
#include <thread>

namespace velmora::testing {

// Polls `done` until it holds or `timeout` has passed; returns `done()` then.
template <typename Predicate>
bool pollUntil(Predicate done, std::chrono::milliseconds timeout = std::chrono::seconds(20),
               std::chrono::milliseconds interval = std::chrono::milliseconds(5)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return done();
        std::this_thread::sleep_for(interval);
    }
    return true;
}

} // namespace velmora::testing
