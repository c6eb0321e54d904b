#include "http/client.h"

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

FileDestination::FileDestination(const std::string& path)
    : m_file(path) {}

FileDestination::~FileDestination() = default;

std::int64_t FileDestination::position() const {
    return m_pos;
}

void FileDestination::seek(std::int64_t position) {
    if (position == m_pos)
        return;
    m_file.seek(position);
    m_pos = position;
}

void FileDestination::write(const char* data, std::size_t size) {
    m_file.write(data, size);
    m_pos += static_cast<std::int64_t>(size);
}

void FileDestination::truncate() {
    // Only a regular file can be cut; a device or a pipe simply ends here.
    m_file.truncate(m_pos);
}

} // namespace velmora::http
