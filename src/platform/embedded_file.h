#pragma once

// A data file compiled into the program (see cmake/EmbedFiles.cmake).

#include <cstddef>
#include <string_view>

namespace velmora {

struct EmbeddedFile {
    const char* name;
    const unsigned char* data;
    std::size_t size;
};

inline std::string_view contents(const EmbeddedFile& file) {
    return {reinterpret_cast<const char*>(file.data), file.size};
}

} // namespace velmora
