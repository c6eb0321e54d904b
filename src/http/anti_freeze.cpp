/*
 * Tracks the one AntiFreeze in effect through a process-wide atomic pointer. Construction and
 * reinstate set the pointer, and destruction clears it only if it still points at the object being
 * destroyed, so destroying an older one leaves a newer one in effect.
 */
#include "http/anti_freeze.h"

#include <atomic>
#include <thread>

namespace velmora::http {

namespace {
std::atomic<AntiFreeze*> g_inEffect{nullptr};

std::size_t currentThread() {
    // Threads are compared by the hash of their id, which is recorded at construction.
    return std::hash<std::thread::id>{}(std::this_thread::get_id());
}
} // namespace

AntiFreeze::AntiFreeze(std::function<void()> process)
    : m_process(std::move(process))
    , m_thread(currentThread()) {
    g_inEffect = this;
}

AntiFreeze::~AntiFreeze() {
    AntiFreeze* self = this;
    g_inEffect.compare_exchange_strong(self, nullptr);
}

void AntiFreeze::process() const {
    if (m_process)
        m_process();
}

void AntiFreeze::reinstate() {
    g_inEffect = this;
}

AntiFreeze* AntiFreeze::inEffect() {
    return g_inEffect.load();
}

bool AntiFreeze::actsOnThisThread() const {
    return m_thread == currentThread();
}

} // namespace velmora::http
