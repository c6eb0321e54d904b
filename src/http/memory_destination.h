/*
 * Collects a body in a string that has its own write position. Writes overwrite or extend the
 * bytes from m_pos, and truncate drops everything past it.
 */
#pragma once

#include "http/destination.h"

#include <string>

namespace velmora::http {

// Collects a body in memory.
class MemoryDestination : public Destination {
public:
    std::int64_t position() const override;
    void seek(std::int64_t position) override;
    void write(const char* data, std::size_t size) override;
    void reserve(std::int64_t size) override;
    void truncate() override;
    const std::string& bytes() const { return m_bytes; }
    std::string& bytes() { return m_bytes; }

private:
    std::string m_bytes;
    // May lie past the end after seek; the next write fills the gap with zero bytes.
    std::size_t m_pos = 0;
};

} // namespace velmora::http
