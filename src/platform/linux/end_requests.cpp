#include "platform/end_requests.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <thread>
#include <unistd.h>

namespace velmora {

namespace {

constexpr char kRequest = 1;
constexpr int kSignals[] = {SIGTERM, SIGINT};

// The signal handler may only write to a pipe; the watch's thread reads it.
std::atomic<int> g_requestPipe{-1};

void onEndSignal(int) {
    const int savedErrno = errno;
    const int pipe = g_requestPipe.load();
    if (pipe >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(pipe, &kRequest, 1);
    }
    errno = savedErrno;
}

} // namespace

struct EndRequestWatch::State {
    int readEnd = -1;
    int writeEnd = -1;
    struct sigaction before[std::size(kSignals)]{};
    std::thread reader;
};

EndRequestWatch::EndRequestWatch(std::function<void()> onRequest) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return;
    // A full pipe drops a request rather than block the handler: requests
    // waiting to be read already say the same.
    ::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK);
    auto state = std::make_unique<State>();
    state->readEnd = ends[0];
    state->writeEnd = ends[1];
    state->reader = std::thread([readEnd = ends[0], onRequest = std::move(onRequest)] {
        for (;;) {
            char byte;
            const ssize_t got = ::read(readEnd, &byte, 1);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) // the write end closed: the watch ends
                return;
            onRequest();
        }
    });
    g_requestPipe.store(ends[1]);
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &action, &state->before[i]);
    m_state = std::move(state);
}

EndRequestWatch::~EndRequestWatch() {
    if (!m_state)
        return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &m_state->before[i], nullptr);
    g_requestPipe.store(-1);
    ::close(m_state->writeEnd);
    m_state->reader.join();
    ::close(m_state->readEnd);
}

bool EndRequestWatch::watching() const {
    return m_state != nullptr;
}

} // namespace velmora
