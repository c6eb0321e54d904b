#pragma once

#include <cstddef>

namespace velmora::http {

// Where the bytes of an answer come from.
class Transport {
public:
    virtual ~Transport() = default;
    // Reads at most `size` bytes, waiting at most `timeoutMs` for some to arrive (negative: no
    // limit). Returns the number read, 0 when the peer has closed, -1 when the wait ran out.
    virtual long receive(char* data, std::size_t size, int timeoutMs) = 0;
};

} // namespace velmora::http
