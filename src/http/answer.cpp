/*
 * Parses an HTTP answer read through a Reader. readHead collects the status line and header block,
 * bounded in line count and bytes. readBody then copies the body into a Destination by
 * Content-Length, by chunks, or up to the peer's close. Header lookups go through Head, which
 * matches names without case. Body bytes pass through pumpBlocks and readCounted, which report
 * progress to a WorkSink in blocks of the reader's receive size, with each transfer bracketed by a
 * Transfer that calls begin and end. readHead must run first, because readBody picks its mode from
 * the Head it returns.
 */
#include "http/answer.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace velmora::http {

namespace {

// The buffer holds this many receive blocks, so a block of 4096 bytes would give a 32768-byte
// buffer.
constexpr std::size_t kBlocksPerRead = 8;

// ASCII-only case folding that does not depend on the locale, used for header names and tokens.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Ends a transfer on every path out of the body reading.
class Transfer {
public:
    Transfer(WorkSink& sink, std::int64_t max)
        : m_sink(sink) {
        m_sink.begin(max);
    }
    // Ends the transfer both on normal exit and while unwinding. On the normal path a failing end
    // can still reach the caller, since the destructor is noexcept(false); during unwinding that
    // failure is swallowed so that two exceptions never meet.
    ~Transfer() noexcept(false) {
        if (std::uncaught_exceptions() > m_uncaught) {
            try {
                m_sink.end();
            } catch (...) {
                // The failure already on its way is the one the caller sees.
            }
        } else {
            m_sink.end();
        }
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

private:
    WorkSink& m_sink;
    // Counts the exceptions already in flight at construction, so the destructor can tell whether
    // it runs because of a new one.
    int m_uncaught = std::uncaught_exceptions();
};

// Takes `total` bytes (all up to the peer's close when negative) in blocks of the receive size,
// after what is already buffered. Each complete block, the shorter last one included, goes to the
// destination and is reported; the connection is read in pieces of several blocks at once. When the
// peer closes first, returns false with the incomplete block left in `buffer`'s first `tail` bytes.
// With `allowance` not negative, more than that many bytes fail (as a body past `limit`) before any of
// them is written.
bool pumpBlocks(Reader& reader, std::int64_t total, Destination& destination, WorkSink& sink, int timeoutMs,
                std::vector<char>& buffer, std::size_t& tail, std::int64_t allowance = -1,
                std::int64_t limit = -1) {
    const std::size_t block = reader.blockSize();
    // A negative total means no length: INT64_MAX lets the loop run until readSome reports the
    // close.
    std::int64_t left = total < 0 ? INT64_MAX : total;
    std::int64_t written = 0;
    std::size_t filled = 0;
    tail = 0;
    while (left > 0) {
        // Never asks for more than the remaining count, so bytes of a following answer stay in the
        // reader. Here filled is always below one block, because each pass keeps only the
        // remainder of a partial block.
        std::size_t room = static_cast<std::size_t>(std::min<std::int64_t>(left, buffer.size())) - filled;
        std::size_t n = reader.readSome(buffer.data() + filled, room, timeoutMs);
        if (n == 0) {
            tail = filled;
            return false;
        }
        filled += n;
        // The limit counts both flushed bytes and bytes still held, and is checked before anything
        // is written, so no byte past the allowance reaches the destination.
        if (allowance >= 0 && written + static_cast<std::int64_t>(filled) > allowance)
            throw Error(bodyTooLargeMessage(limit));
        // Only whole blocks are flushed, unless this read completes the count. Example with 4-byte
        // blocks and 10 bytes left: a read of 6 flushes 4 and keeps 2; left becomes 6, the next
        // read of 4 makes filled 6, which equals left, so all 6 are flushed.
        std::size_t flush = static_cast<std::int64_t>(filled) == left ? filled : filled - filled % block;
        if (flush == 0)
            continue;
        destination.write(buffer.data(), flush);
        written += static_cast<std::int64_t>(flush);
        left -= static_cast<std::int64_t>(flush);
        // Progress goes out as one call per block, with the shorter last one as its own call, so a
        // 6-byte flush with 4-byte blocks reports 4 and then 2.
        for (std::size_t done = 0; done < flush; done += block)
            sink.work(static_cast<std::int64_t>(std::min(block, flush - done)));
        // Moves the partial block to the front of the buffer for the next read.
        std::memmove(buffer.data(), buffer.data() + flush, filled - flush);
        filled -= flush;
    }
    return true;
}

// Reads `size` bytes: first what is already buffered (one block), then blocks of the receive size.
// Returns false when the peer closed first (the incomplete block is dropped).
bool readCounted(Reader& reader, std::int64_t size, Destination& destination, WorkSink& sink, int timeoutMs,
                 std::vector<char>& buffer) {
    std::int64_t remaining = size;
    // Bytes the reader already holds, such as those read along with the header, are taken first,
    // never more than size, and reported as a single unit of work.
    std::size_t first = static_cast<std::size_t>(std::min<std::int64_t>(remaining, reader.buffered()));
    if (first > 0) {
        destination.write(reader.bufferedData(), first);
        reader.consume(first);
        remaining -= static_cast<std::int64_t>(first);
        sink.work(static_cast<std::int64_t>(first));
    }
    std::size_t tail = 0;
    // On a false result the incomplete tail is not written.
    return remaining == 0 || pumpBlocks(reader, remaining, destination, sink, timeoutMs, buffer, tail);
}

// Chunk size lines and the line ends after chunk data must arrive; a close at this point fails
// with kClosedGracefully.
void readChunkLine(Reader& reader, std::string& line, int timeoutMs) {
    if (!reader.readLine(line, timeoutMs))
        throw Error(kClosedGracefully);
}

} // namespace

std::string bodyTooLargeMessage(std::int64_t maxBytes) {
    return "The answer's body is larger than " + std::to_string(maxBytes) +
           " bytes, the most this request takes.";
}

std::string trimmed(std::string_view text) {
    std::size_t b = 0, e = text.size();
    // Every byte at or below a space counts as a blank, which covers tabs, CR and LF; bytes above
    // 0x7F are kept because of the unsigned cast.
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ')
        --e;
    return std::string(text.substr(b, e - b));
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

// Scans in arrival order, so with a repeated header the first value wins.
const std::string* Head::find(std::string_view name) const {
    for (const auto& [n, v] : headers)
        if (equalsNoCase(n, name))
            return &v;
    return nullptr;
}

std::vector<std::string> Head::values(std::string_view name) const {
    std::vector<std::string> out;
    for (const auto& [n, v] : headers)
        if (equalsNoCase(n, name))
            out.push_back(v);
    return out;
}

std::optional<std::int64_t> Head::contentLength() const {
    const std::string* v = find("Content-Length");
    if (!v || v->empty())
        return std::nullopt;
    std::size_t i = 0;
    bool negative = false;
    // A leading '+' is accepted. A '-' still has its digits parsed, but the result is none either
    // way: "+42" gives 42 and "-42" gives none.
    if ((*v)[0] == '+' || (*v)[0] == '-') {
        negative = (*v)[0] == '-';
        i = 1;
    }
    if (i == v->size())
        return std::nullopt;
    std::int64_t n = 0;
    for (; i < v->size(); ++i) {
        char c = (*v)[i];
        // Stops before n * 10 + 9 could pass INT64_MAX, so an over-long value gives none instead
        // of overflowing.
        if (c < '0' || c > '9' || n > (INT64_MAX - 9) / 10)
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (negative)
        return std::nullopt;
    return n;
}

bool Head::chunked() const {
    const std::string* v = find("Transfer-Encoding");
    // A case-sensitive substring test, so a value that lists other codings along with chunked
    // still counts.
    return v && v->find("chunked") != std::string::npos;
}

bool Head::keepsConnection() const {
    // Either header set to close, compared after trimming and without case, ends reuse; any other
    // value, or no header at all, keeps the connection.
    for (const char* name : {"Connection", "Proxy-Connection"}) {
        const std::string* v = find(name);
        if (v && equalsNoCase(trimmed(*v), "close"))
            return false;
    }
    return true;
}

// Example: "HTTP/1.1 404 Not Found" gives 404, while "HTTP/1.1 OK" gives -1 because the word is
// not digits. The nine-digit cap keeps the code within int.
int statusCodeOf(const std::string& statusLine) {
    std::size_t blank = statusLine.find(' ');
    if (blank == std::string::npos)
        return -1;
    std::size_t end = statusLine.find(' ', blank + 1);
    std::string word =
        statusLine.substr(blank + 1, end == std::string::npos ? std::string::npos : end - blank - 1);
    if (word.empty() || word.size() > 9)
        return -1;
    int code = 0;
    for (char c : word) {
        if (c < '0' || c > '9')
            return -1;
        code = code * 10 + (c - '0');
    }
    return code;
}

std::int64_t chunkSizeOf(const std::string& line) {
    // Example: "1A" gives 26. The 15-digit cap keeps the value below 2^60, inside int64. Any
    // non-hex character before the first blank gives 0.
    std::string word = line.substr(0, line.find(' '));
    if (word.empty() || word.size() > 15)
        return 0;
    std::int64_t n = 0;
    for (char c : word) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return 0;
        n = n * 16 + d;
    }
    return n;
}

Head readHead(Reader& reader) {
    Head head;
    // The status line is waited for without a time limit (-1).
    if (!reader.readLine(head.statusLine, -1))
        throw Error(kClosedGracefully);
    head.status = statusCodeOf(head.statusLine);
    // The status line and its CRLF count toward kMaxHeaderBytes.
    std::size_t bytes = head.statusLine.size() + 2;
    int lines = 0;
    std::string line;
    bool first = true;
    for (;;) {
        bool partial = false;
        if (!reader.readLine(line, -1, &partial)) {
            // A clean close right after the status line fails. A close in mid-line, or after some
            // header lines, sets closedInHead and keeps what was read.
            if (first && !partial)
                throw Error(kClosedGracefully);
            head.closedInHead = true;
            break;
        }
        first = false;
        if (line.empty())
            break;
        // Folded lines count too: they would otherwise grow one value without end.
        bytes += line.size() + 2;
        if (++lines > kMaxHeaderLines)
            throw Error("The answer has more than " + std::to_string(kMaxHeaderLines) + " header lines.");
        if (bytes > kMaxHeaderBytes)
            throw Error("The answer's header is larger than " + std::to_string(kMaxHeaderBytes) + " bytes.");
        // A line starting with a blank continues the previous header's value, joined with one
        // space; if no header exists yet, it becomes a header of its own.
        if ((line[0] == ' ' || line[0] == '\t') && !head.headers.empty()) {
            head.headers.back().second += ' ';
            head.headers.back().second += trimmed(line);
            continue;
        }
        std::size_t colon = line.find(':');
        // A line without a colon is kept as a name with an empty value.
        if (colon == std::string::npos)
            head.headers.emplace_back(trimmed(line), std::string());
        else
            head.headers.emplace_back(line.substr(0, colon),
                                      trimmed(std::string_view(line).substr(colon + 1)));
    }
    return head;
}

void readBody(Reader& reader, const Head& head, Destination& destination, WorkSink& sink,
              const BodyBounds& bounds) {
    const int timeoutMs = bounds.timeoutMs;
    const std::int64_t max = bounds.maxBytes;
    // Several blocks per read: far fewer system calls on a fast connection.
    std::vector<char> buffer(reader.blockSize() * kBlocksPerRead);
    std::optional<std::int64_t> length = head.contentLength();
    // A positive Content-Length wins over chunked. The size is checked before any reading, and the
    // transfer is announced with the full length.
    if (length && *length >= 1) {
        if (max >= 0 && *length > max)
            throw Error(bodyTooLargeMessage(max));
        destination.reserve(*length);
        Transfer transfer(sink, *length);
        readCounted(reader, *length, destination, sink, timeoutMs, buffer);
        return;
    }
    if (head.chunked()) {
        std::string line;
        std::int64_t taken = 0;
        for (;;) {
            readChunkLine(reader, line, timeoutMs);
            // A size of 0, or a line that does not parse, ends the chunk loop.
            std::int64_t size = chunkSizeOf(line);
            if (size <= 0)
                break;
            // Compared as max - taken so the running total cannot overflow: with max 100 and taken
            // 90, a 20-byte chunk fails before any of it is read.
            if (max >= 0 && size > max - taken)
                throw Error(bodyTooLargeMessage(max));
            taken += size;
            {
                // Each chunk is a transfer of its own, begun and ended around its data.
                Transfer transfer(sink, size);
                if (!readCounted(reader, size, destination, sink, timeoutMs, buffer))
                    throw Error(kClosedGracefully);
            }
            // Consumes the line end that follows each chunk's data.
            readChunkLine(reader, line, timeoutMs);
        }
        // Reads the one line after the last-chunk line, which closes the chunked body.
        readChunkLine(reader, line, timeoutMs);
        return;
    }
    if (length)
        return; // an announced empty body
    // No length: everything up to the peer's close, with a bound on each silence.
    const int silenceMs = timeoutMs >= 0 && (bounds.untilCloseMs < 0 || timeoutMs < bounds.untilCloseMs)
                              ? timeoutMs
                              : bounds.untilCloseMs;
    // The length is unknown, so the transfer begins with a maximum of 0.
    Transfer transfer(sink, 0);
    std::size_t first = reader.buffered();
    // Buffered bytes count against the limit first, and the pump's allowance is whatever remains.
    if (max >= 0 && static_cast<std::int64_t>(first) > max)
        throw Error(bodyTooLargeMessage(max));
    if (first > 0) {
        destination.write(reader.bufferedData(), first);
        reader.consume(first);
        sink.work(static_cast<std::int64_t>(first));
    }
    std::size_t tail = 0;
    // The pump returns false when the peer closes, which is the expected end of this kind of body,
    // so its result is not checked.
    pumpBlocks(reader, -1, destination, sink, silenceMs, buffer, tail,
               max >= 0 ? max - static_cast<std::int64_t>(first) : -1, max);
    // The last, incomplete block is kept but not reported.
    if (tail > 0)
        destination.write(buffer.data(), tail);
}

} // namespace velmora::http
