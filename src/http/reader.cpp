/*
 * Buffers bytes from an attached Transport and hands them out either as lines or as raw blocks.
 * The unread bytes are m_buf[m_begin, m_end). readLine and readSome take bytes from the front of
 * that range, while fill appends at most one block at the back. When less than a block of room is
 * left, fill first moves the unread bytes down to offset 0. receive records the peer's close in
 * m_eof, and after that every read returns at once until reset. Without attach, any read that
 * reaches the transport throws.
 */
#include "http/reader.h"

#include "http/socket_error.h"

#include <algorithm>
#include <cstring>

namespace velmora::http {

// Sized so that a full line, one block and one byte always fit: 8192 and 4096 give max(65536,
// 12289) = 65536. A block size of 0 becomes 1, so fill always asks for at least one byte.
Reader::Reader(std::size_t maxLineLength, std::size_t blockSize)
    : m_buf(std::max<std::size_t>(65536, maxLineLength + blockSize + 1))
    , m_maxLine(maxLineLength)
    , m_blockSize(blockSize ? blockSize : 1) {}

void Reader::attach(Transport* transport) {
    m_transport = transport;
}

void Reader::reset() {
    m_begin = m_end = 0;
    m_eof = false;
}

long Reader::receive(char* data, std::size_t size, int timeoutMs, bool dataWaiting) {
    // Once the close has been seen, the transport is not asked again.
    if (m_eof)
        return 0;
    if (!m_transport)
        throw Error(kNotConnected);
    long n;
    try {
        n = m_transport->receive(data, size, timeoutMs);
    } catch (const SocketError& e) {
        // An aborted or shut down connection with data still waiting counts as the peer's close.
        if ((e.code() == kErrConnAborted || e.code() == kErrShutdown) && dataWaiting) {
            m_eof = true;
            return 0;
        }
        throw;
    }
    if (n < 0)
        throw Error(kReadTimeout);
    if (n == 0)
        m_eof = true;
    return n;
}

bool Reader::fill(int timeoutMs) {
    if (m_begin == m_end)
        m_begin = m_end = 0;
    // Compacts only when less than a block is free past m_end. Since readLine keeps the unread
    // bytes within the line limit, the moved bytes always leave room for a block.
    if (m_buf.size() - m_end < m_blockSize) {
        std::memmove(m_buf.data(), m_buf.data() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    std::size_t room = std::min(m_buf.size() - m_end, m_blockSize);
    long n = receive(m_buf.data() + m_end, room, timeoutMs, m_end > m_begin);
    if (n <= 0)
        return false;
    m_end += static_cast<std::size_t>(n);
    return true;
}

bool Reader::readLine(std::string& line, int timeoutMs, bool* partial) {
    // After each refill, only the newly arrived bytes are searched for a LF.
    std::size_t scanned = 0;
    for (;;) {
        const char* start = m_buf.data() + m_begin;
        std::size_t have = m_end - m_begin;
        const void* lf = std::memchr(start + scanned, '\n', have - scanned);
        if (lf) {
            std::size_t len = static_cast<const char*>(lf) - start;
            // len counts a CR before the LF: with a limit of 10, "0123456789\r\n" has len 11 and
            // throws.
            if (len > m_maxLine)
                throw Error("Max line length exceeded.");
            std::size_t keep = len > 0 && start[len - 1] == '\r' ? len - 1 : len;
            line.assign(start, keep);
            m_begin += len + 1;
            if (partial)
                *partial = false;
            return true;
        }
        if (have > m_maxLine)
            throw Error("Max line length exceeded.");
        scanned = have;
        if (!fill(timeoutMs)) {
            if (partial)
                *partial = m_end > m_begin;
            // The bytes of the unfinished line are dropped, so the next call does not return them.
            m_begin = m_end;
            line.clear();
            return false;
        }
    }
}

std::size_t Reader::readSome(char* data, std::size_t size, int timeoutMs) {
    // Buffered bytes are handed out without touching the transport, even when fewer than `size`
    // are there.
    if (std::size_t have = std::min(size, buffered()); have > 0) {
        std::memcpy(data, bufferedData(), have);
        m_begin += have;
        return have;
    }
    long n = receive(data, size, timeoutMs, false);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

} // namespace velmora::http
