#pragma once

// What the fuzz targets of the receiver's page readers share: the stop on a
// broken promise and the checks of a text that a reader hands on.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velmora::fuzz {

[[noreturn]] inline void fail() {
    __builtin_trap();
}

inline bool validUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t n = c < 0x80                 ? 1
                        : c >= 0xc2 && c <= 0xdf ? 2
                        : c >= 0xe0 && c <= 0xef ? 3
                        : c >= 0xf0 && c <= 0xf4 ? 4
                                                 : 0;
        if (n == 0 || i + n > text.size())
            return false;
        std::uint32_t code = n == 1 ? c : c & (0xff >> (n + 1));
        for (std::size_t k = 1; k < n; ++k) {
            const auto d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xc0) != 0x80)
                return false;
            code = code << 6 | (d & 0x3f);
        }
        if ((n == 3 && code < 0x800) || (n == 4 && (code < 0x10000 || code > 0x10ffff)) ||
            (code >= 0xd800 && code <= 0xdfff))
            return false;
        i += n;
    }
    return true;
}

// Clean: valid UTF-8, no control characters (line feeds only where allowed), no
// blank at either end, no double blank, no more than one empty line.
inline bool clean(std::string_view text, bool lines) {
    if (!validUtf8(text))
        return false;
    if (!text.empty() &&
        (text.front() == ' ' || text.back() == ' ' || text.front() == '\n' || text.back() == '\n'))
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && !(lines && c == '\n')) || c == 0x7f)
            return false;
        if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0xa0)
            return false; // C1 control character (or the no-break space, which becomes a blank)
    }
    return text.find("  ") == std::string_view::npos && text.find(" \n") == std::string_view::npos &&
           text.find("\n ") == std::string_view::npos && text.find("\n\n\n") == std::string_view::npos;
}

} // namespace velmora::fuzz
