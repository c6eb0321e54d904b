#pragma once

#include <functional>
#include <memory>

namespace velmora {

// Requests from outside to end the program the way its user does, by closing
// the main window: SIGTERM (kill, the session ending) and SIGINT (Ctrl+C in
// the terminal) on Linux, Ctrl+C and Ctrl+Break in the console on Windows.
// While a watch lives such a request no longer ends the process at once: the
// watch calls onRequest, on a thread that is not the caller's, once for each
// request, and the caller hands it on to its event loop. Ending the watch puts
// back the handling the process had before it. One watch at a time.
class EndRequestWatch {
public:
    explicit EndRequestWatch(std::function<void()> onRequest);
    ~EndRequestWatch();
    EndRequestWatch(const EndRequestWatch&) = delete;
    EndRequestWatch& operator=(const EndRequestWatch&) = delete;

    // False when the system refused the watch; requests then end the process as before.
    bool watching() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace velmora
