// libFuzzer target: answer parsing (status line, header block, bodies by length, chunks or close),
// cookies and URLs, fed from memory in pieces whose sizes the input chooses.

#include "http/answer.h"
#include "http/cookies.h"
#include "http/memory_destination.h"
#include "http/reader.h"
#include "http/url.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

using namespace velmora::http;

namespace {

// Gives the answer bytes in pieces, then the close.
class PiecesTransport : public Transport {
public:
    PiecesTransport(const char* data, std::size_t size, std::size_t piece)
        : m_data(data)
        , m_size(size)
        , m_piece(piece) {}
    long receive(char* out, std::size_t size, int) override {
        std::size_t n = std::min({size, m_piece, m_size - m_pos});
        std::memcpy(out, m_data + m_pos, n);
        m_pos += n;
        return static_cast<long>(n);
    }

private:
    const char* m_data;
    std::size_t m_size;
    std::size_t m_piece;
    std::size_t m_pos = 0;
};

class CheckingSink : public WorkSink {
public:
    void begin(std::int64_t max) override {
        if (m_level++ == 0) {
            m_max = max;
            m_count = 0;
        }
    }
    void work(std::int64_t bytes) override {
        m_count += bytes;
        if (m_max > 0 && m_count > m_max)
            __builtin_trap(); // never more than announced
    }
    void end() override {
        if (--m_level < 0)
            __builtin_trap();
    }
    int level() const { return m_level; }

private:
    int m_level = 0;
    std::int64_t m_max = 0;
    std::int64_t m_count = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const char* bytes = reinterpret_cast<const char*>(data) + 2;
    const std::size_t length = size - 2;
    const std::string text(bytes, length);
    switch (data[0] % 4) {
    case 0: {
        Url url = parseUrl(text);
        if (!url.path.empty() && url.path[0] != '/') {
            std::string resolved = resolvePath("/a/b/", url.path);
            if (resolved.empty() || resolved[0] != '/')
                __builtin_trap();
        }
        isDottedQuad(url.host);
        return 0;
    }
    case 1: {
        CookieStore store;
        std::size_t nl = text.find('\n');
        std::string host = nl == std::string::npos ? "h.example.com" : text.substr(nl + 1);
        store.take(text.substr(0, nl), host, 1700000000000);
        store.headerFor(host, "/", 1700000000000);
        parseCookieDate(text);
        return 0;
    }
    default: {
        PiecesTransport transport(bytes, length, 1 + data[1] % 64 * (data[0] % 3 == 0 ? 512 : 1));
        Reader reader(256, 64);
        reader.attach(&transport);
        CheckingSink sink;
        MemoryDestination body;
        try {
            Head head;
            do
                head = readHead(reader);
            while (head.status == 100);
            CookieStore store;
            for (const std::string& v : head.values("Set-Cookie"))
                store.take(v, "127.0.0.1", 0);
            readBody(reader, head, body, sink, BodyBounds{-1, -1, 1 << 20});
            body.truncate();
            if (auto len = head.contentLength();
                len && *len >= 1 && static_cast<std::int64_t>(body.bytes().size()) > *len)
                __builtin_trap();
        } catch (const Error&) {
        }
        if (sink.level() != 0)
            __builtin_trap(); // every transfer begun has ended
        return 0;
    }
    }
}
