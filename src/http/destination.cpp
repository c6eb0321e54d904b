#include "http/client.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    : m_path(path) {
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (m_fd < 0)
        throw IoFailure("Cannot create file \"" + path + "\". " + std::strerror(errno));
}

FileDestination::~FileDestination() {
    if (m_fd >= 0)
        ::close(m_fd);
}

std::int64_t FileDestination::position() const {
    return m_pos;
}

void FileDestination::seek(std::int64_t position) {
    if (position == m_pos)
        return;
    if (::lseek(m_fd, position, SEEK_SET) < 0)
        throw IoFailure("Cannot seek in file \"" + m_path + "\". " + std::strerror(errno));
    m_pos = position;
}

void FileDestination::write(const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(m_fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw IoFailure("Cannot write file \"" + m_path + "\". " + std::strerror(errno));
        }
        data += n;
        size -= static_cast<std::size_t>(n);
        m_pos += n;
    }
}

void FileDestination::truncate() {
    struct stat st {};
    // Only a regular file can be cut; a device or a pipe simply ends here.
    if (::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > m_pos) {
        if (::ftruncate(m_fd, m_pos) != 0)
            throw IoFailure("Cannot write file \"" + m_path + "\". " + std::strerror(errno));
    }
}

} // namespace velmora::http
