/*
 * Passes Ctrl+C and Ctrl+Break from the console to a callback. The constructor stores the
 * callback, publishes a pointer to it under a mutex and registers the handler; the destructor
 * unregisters it and clears the pointer. The handler holds the lock while calling, so destruction
 * waits for a running callback, and the callback must not create or destroy a watch.
 */
#define WIN32_LEAN_AND_MEAN
#include "platform/end_requests.h"

#include <windows.h>

#include <mutex>

namespace velmora {

namespace {

// The system calls the console's handlers on a thread it starts for each event.
std::mutex g_watchMutex;
std::function<void()>* g_onRequest = nullptr;

BOOL WINAPI onConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE; // closing the console, logging off: the system's way
    const std::lock_guard lock(g_watchMutex);
    if (!g_onRequest)
        return FALSE;
    (*g_onRequest)();
    return TRUE;
}

} // namespace

struct EndRequestWatch::State {
    std::function<void()> onRequest;
};

EndRequestWatch::EndRequestWatch(std::function<void()> onRequest) {
    // On the heap so that the published pointer stays valid when the unique_ptr moves into
    // m_state.
    auto state = std::make_unique<State>(State{std::move(onRequest)});
    {
        const std::lock_guard lock(g_watchMutex);
        g_onRequest = &state->onRequest;
    }
    // On failure m_state stays empty, so watching() is false and the destructor does nothing.
    if (!::SetConsoleCtrlHandler(onConsoleEvent, TRUE)) {
        const std::lock_guard lock(g_watchMutex);
        g_onRequest = nullptr;
        return;
    }
    m_state = std::move(state);
}

EndRequestWatch::~EndRequestWatch() {
    if (!m_state)
        return;
    ::SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    const std::lock_guard lock(g_watchMutex);
    g_onRequest = nullptr;
}

bool EndRequestWatch::watching() const {
    return m_state != nullptr;
}

} // namespace velmora
