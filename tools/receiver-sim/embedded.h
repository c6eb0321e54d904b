#pragma once

// Files built into the executable: the zap page's style sheet and scripts and
// the test-picture stream.

#include <cstddef>
#include <string_view>

namespace velmora::sim {

struct EmbeddedFile {
    const char* name; // "zap.css", "js/zap.js", "test-pattern.ts", ...
    const unsigned char* data;
    std::size_t size;
};

// nullptr when no file of that name is built in.
const EmbeddedFile* embeddedFile(std::string_view name);

inline std::string_view contents(const EmbeddedFile& file) {
    return {reinterpret_cast<const char*>(file.data), file.size};
}

} // namespace velmora::sim
