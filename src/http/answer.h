#pragma once

#include "http/destination.h"
#include "http/error.h"
#include "http/reader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora::http {

// The failure of a body larger than `maxBytes`.
std::string bodyTooLargeMessage(std::int64_t maxBytes);

// Removes leading and trailing blanks and control characters.
std::string trimmed(std::string_view text);
bool equalsNoCase(std::string_view a, std::string_view b);

// Status line and header lines of one answer.
struct Head {
    std::string statusLine;
    int status = -1;
    std::vector<std::pair<std::string, std::string>> headers; // in arrival order, continuations joined
    bool closedInHead = false;                                // the peer closed before the empty line

    // The first value of a header (names without case), or nullptr.
    const std::string* find(std::string_view name) const;
    std::vector<std::string> values(std::string_view name) const;
    // Content-Length as a whole number; none when missing, negative or not a number.
    std::optional<std::int64_t> contentLength() const;
    bool chunked() const;
    bool keepsConnection() const;
};

// Status code: the second blank-separated word of the status line, or -1.
int statusCodeOf(const std::string& statusLine);
// A chunk-size line: the text up to its first blank as a hexadecimal number, else 0.
std::int64_t chunkSizeOf(const std::string& line);

// The most header lines (folded continuation lines counted) and header bytes (status line, line
// ends and continuation lines counted) an answer may have.
inline constexpr int kMaxHeaderLines = 100;
inline constexpr std::size_t kMaxHeaderBytes = 64 * 1024;

// Reads a status line and its header block. Throws "Connection Closed Gracefully." when the peer
// closes before the status line or right after it, and a failure naming the limit when the block
// passes kMaxHeaderLines or kMaxHeaderBytes.
Head readHead(Reader& reader);

// Receives the progress of a body, one transfer at a time.
class WorkSink {
public:
    virtual ~WorkSink() = default;
    virtual void begin(std::int64_t max) = 0;
    virtual void work(std::int64_t bytes) = 0; // bytes taken in this block
    virtual void end() = 0;
};

// How long a body may keep us waiting and how large it may be.
struct BodyBounds {
    int timeoutMs = -1;         // each wait for data (negative: no limit)
    int untilCloseMs = -1;      // each wait of a body without length or chunks, when shorter (negative: none)
    std::int64_t maxBytes = -1; // the most bytes the body may have (negative: no limit)
};

// Reads the body of an answer into `destination` (by length, by chunks or up to the close). A
// body larger than `bounds.maxBytes` fails with bodyTooLargeMessage before a byte past the limit
// reaches the destination.
void readBody(Reader& reader, const Head& head, Destination& destination, WorkSink& sink,
              const BodyBounds& bounds);

} // namespace velmora::http
