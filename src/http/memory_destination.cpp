#include "http/memory_destination.h"

#include <algorithm>

namespace velmora::http {

namespace {
// A size announced by a server is only a hint: never set aside more than this at once.
constexpr std::int64_t kMaxReserve = 64 * 1024 * 1024;
} // namespace

std::int64_t MemoryDestination::position() const {
    return static_cast<std::int64_t>(m_pos);
}

void MemoryDestination::seek(std::int64_t position) {
    m_pos = static_cast<std::size_t>(std::max<std::int64_t>(0, position));
}

void MemoryDestination::write(const char* data, std::size_t size) {
    if (m_pos == m_bytes.size()) {
        m_bytes.append(data, size);
    } else {
        if (m_pos > m_bytes.size())
            m_bytes.resize(m_pos);
        std::size_t overlap = std::min(size, m_bytes.size() - m_pos);
        m_bytes.replace(m_pos, overlap, data, size);
    }
    m_pos += size;
}

void MemoryDestination::reserve(std::int64_t size) {
    if (size > 0)
        m_bytes.reserve(m_pos + static_cast<std::size_t>(std::min(size, kMaxReserve)));
}

void MemoryDestination::truncate() {
    if (m_pos < m_bytes.size())
        m_bytes.resize(m_pos);
}

} // namespace velmora::http
