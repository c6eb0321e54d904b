#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora::http {

// Where a body goes: memory, a file, ... Written from its current position on;
// after the body it is cut right after it.
class Destination {
public:
    virtual ~Destination() = default;
    virtual std::int64_t position() const = 0;
    virtual void seek(std::int64_t position) = 0;
    virtual void write(const char* data, std::size_t size) = 0;
    // Make room for `size` more bytes (a hint).
    virtual void reserve(std::int64_t size) { (void)size; }
    // Cut the destination at the current position.
    virtual void truncate() = 0;
};

} // namespace velmora::http
