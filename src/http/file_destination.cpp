#include "http/file_destination.h"

namespace velmora::http {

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
