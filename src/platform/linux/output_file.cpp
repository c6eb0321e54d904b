/*
 * Writes a file through a POSIX descriptor: the constructor creates or empties it, seek, write and
 * truncate then act on that descriptor, and the destructor closes it. Every failure throws
 * IoFailure with the path and strerror's text for errno.
 */
#include "platform/output_file.h"

#include "platform/failure.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

std::string reason() {
    return std::strerror(errno);
}

} // namespace

OutputFile::OutputFile(const std::string& path)
    : m_path(path) {
    // O_CLOEXEC keeps the descriptor out of programs this process starts, and the umask further
    // narrows the 0644 mode.
    m_handle = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (m_handle < 0)
        throw IoFailure("Cannot create file \"" + path + "\". " + reason());
}

OutputFile::~OutputFile() {
    if (m_handle >= 0)
        ::close(static_cast<int>(m_handle));
}

void OutputFile::seek(std::int64_t position) {
    if (::lseek(static_cast<int>(m_handle), position, SEEK_SET) < 0)
        throw IoFailure("Cannot seek in file \"" + m_path + "\". " + reason());
}

void OutputFile::write(const char* data, std::size_t size) {
    // A write may take fewer bytes than asked, so the loop resumes where it stopped and retries a
    // call cut short by a signal.
    while (size > 0) {
        const ssize_t n = ::write(static_cast<int>(m_handle), data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw IoFailure("Cannot write file \"" + m_path + "\". " + reason());
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void OutputFile::truncate(std::int64_t size) {
    struct stat st {};
    const int fd = static_cast<int>(m_handle);
    // Only a regular file longer than `size` is cut: a 100-byte file becomes 60 with truncate(60),
    // and truncate(200) leaves it alone. A failed fstat also leaves it alone.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > size) {
        if (::ftruncate(fd, size) != 0)
            throw IoFailure("Cannot write file \"" + m_path + "\". " + reason());
    }
}

} // namespace velmora
