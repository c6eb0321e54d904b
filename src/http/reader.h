#pragma once

#include "http/transport.h"

#include <cstddef>
#include <string>
#include <vector>

namespace velmora::http {

// The receive buffer of a connection: answer lines are cut from it, body blocks pass through it.
class Reader {
public:
    Reader(std::size_t maxLineLength, std::size_t blockSize);

    void attach(Transport* transport);
    // Forgets buffered bytes and the peer's close (a new connection).
    void reset();

    // Reads one line up to LF, without the LF and one CR before it. Returns false when the peer
    // closed before a LF; `partial` then says whether bytes of an unfinished line were dropped.
    // Throws "Max line length exceeded." for a line longer than the limit (a CR counted).
    bool readLine(std::string& line, int timeoutMs, bool* partial = nullptr);

    std::size_t buffered() const { return m_end - m_begin; }
    const char* bufferedData() const { return m_buf.data() + m_begin; }
    void consume(std::size_t n) { m_begin += n; }

    // Reads at most `size` bytes, buffered ones first, else what the connection has (waiting for
    // some). Returns 0 when the peer closed. Throws "Read Timeout" when a wait runs out.
    std::size_t readSome(char* data, std::size_t size, int timeoutMs);

    // Takes into the buffer what has already arrived; false when the peer has closed.
    bool fetch() { return fill(0); }
    // True once the peer has closed.
    bool peerClosed() const { return m_eof; }
    void markClosed() { m_eof = true; }

    std::size_t blockSize() const { return m_blockSize; }
    std::size_t maxLineLength() const { return m_maxLine; }

private:
    // Appends received bytes to the buffer; false when the peer closed.
    bool fill(int timeoutMs);
    long receive(char* data, std::size_t size, int timeoutMs, bool dataWaiting);

    Transport* m_transport = nullptr;
    std::vector<char> m_buf;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    std::size_t m_maxLine;
    std::size_t m_blockSize;
    bool m_eof = false;
};

} // namespace velmora::http
