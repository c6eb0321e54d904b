#pragma once

#include <cstddef>
#include <functional>

namespace velmora::http {

// Keeps the windows alive while a request waits: `process` dispatches every
// pending window message. One anti-freeze is in effect per process: the last
// one created, until it is destroyed.
class AntiFreeze {
public:
    explicit AntiFreeze(std::function<void()> process);
    ~AntiFreeze();
    AntiFreeze(const AntiFreeze&) = delete;
    AntiFreeze& operator=(const AntiFreeze&) = delete;
    bool active = true;
    int idleTimeOutMs = 250;
    void process() const;
    static AntiFreeze* inEffect();
    // Puts this one in effect again: a wait that watches something of its own
    // creates an anti-freeze for its time, which leaves none in effect when
    // it is destroyed.
    void reinstate();
    // Waits keep the windows alive only on the thread that created the anti-freeze.
    bool actsOnThisThread() const;

private:
    std::function<void()> m_process;
    std::size_t m_thread = 0;
};

} // namespace velmora::http
