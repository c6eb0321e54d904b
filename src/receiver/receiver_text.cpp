/*
 * Turns the raw text of the receiver's XML pages into clean UTF-8. decodeEntities replaces named
 * entities and numeric character references. receiverText passes its result to nextCodePoint,
 * which reads one code point at a time and gives U+FFFD for bad bytes. It then drops control
 * characters, folds blanks and line breaks, and writes each kept code point back with appendUtf8.
 */
#include "receiver/receiver_text.h"

#include <array>

namespace velmora {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Writes one to four bytes, chosen by the size of `code`; callers pass only code points they have
// already checked. Example: U+00E9 is below 0x800, so it becomes 0xC3 0xA9.
void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xc0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xe0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    }
}

constexpr char32_t kReplacement = 0xfffd;

// Next code point of `text` from `at`; an invalid or cut sequence gives
// U+FFFD and moves one byte on.
char32_t nextCodePoint(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    std::size_t length;
    char32_t code;
    char32_t minimum;
    // Lead bytes 0xC0, 0xC1 and 0xF5 and above, and stray continuation bytes, fall to the else
    // branch; `minimum` below rejects overlong forms such as E0 80 80.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2, code = lead & 0x1f, minimum = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3, code = lead & 0x0f, minimum = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4, code = lead & 0x07, minimum = 0x10000;
    } else {
        ++at;
        return kReplacement;
    }
    if (at + length > text.size()) {
        ++at;
        return kReplacement;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char c = byte(at + i);
        if ((c & 0xc0) != 0x80) {
            ++at;
            return kReplacement;
        }
        code = (code << 6) | (c & 0x3f);
    }
    // Each rejection moves on one byte only, so a valid character right after a broken one is
    // still read.
    if (code < minimum || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
        ++at;
        return kReplacement;
    }
    at += length;
    return code;
}

} // namespace

std::string decodeEntities(std::string_view raw) {
    static constexpr std::array<std::pair<std::string_view, char>, 5> kNamed{{
        {"amp", '&'},
        {"lt", '<'},
        {"gt", '>'},
        {"quot", '"'},
        {"apos", '\''},
    }};
    std::string out;
    out.reserve(raw.size());
    for (std::size_t at = 0; at < raw.size();) {
        if (raw[at] != '&') {
            out += raw[at++];
            continue;
        }
        const std::size_t semicolon = raw.find(';', at + 1);
        // A ';' more than ten bytes on, as in "Tom & Jerry; live", ends no entity, and the '&' is
        // kept as text.
        if (semicolon == std::string_view::npos || semicolon - at > 10) {
            out += raw[at++];
            continue;
        }
        const std::string_view name = raw.substr(at + 1, semicolon - at - 1);
        bool decoded = false;
        for (const auto& [entity, c] : kNamed)
            if (name == entity) {
                out += c;
                decoded = true;
            }
        if (!decoded && name.size() >= 2 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            char32_t code = 0;
            // Seven digits at most keep `code` below 0x10000000 even in hex, so the range test
            // below sees the true value; a bad digit adds 0 but marks the whole reference invalid.
            bool valid = !digits.empty() && digits.size() <= 7;
            for (char c : digits) {
                int value = isDigit(c)                    ? c - '0'
                            : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                            : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                          : -1;
                valid = valid && value >= 0;
                code = code * (hex ? 16 : 10) + static_cast<char32_t>(value < 0 ? 0 : value);
            }
            // Zero, values above U+10FFFF and surrogates stay as written, so "&#0;" is copied
            // unchanged.
            if (valid && code > 0 && code <= 0x10ffff && !(code >= 0xd800 && code <= 0xdfff)) {
                appendUtf8(out, code);
                decoded = true;
            }
        }
        if (decoded)
            at = semicolon + 1;
        else
            out += raw[at++];
    }
    return out;
}

std::string receiverText(std::string_view raw, bool keepLines) {
    const std::string decoded = decodeEntities(raw);
    const std::string_view text = decoded;
    std::string out;
    out.reserve(text.size());
    bool pendingBlank = false;
    int pendingLines = 0;
    for (std::size_t at = 0; at < text.size();) {
        const char32_t code = nextCodePoint(text, at);
        // CR LF is one break: a CR followed by LF is no break here and is dropped below as a
        // control character, so "a\r\nb" gives one '\n'.
        if (code == '\n' || (code == '\r' && !(at < text.size() && text[at] == '\n'))) {
            if (keepLines)
                ++pendingLines, pendingBlank = false;
            else
                pendingBlank = true;
            continue;
        }
        // U+008A (C2 8A) is taken as a blank before the range below can drop it with the other C1
        // controls.
        if (code == ' ' || code == '\t' || code == 0xa0 || code == 0x8a) {
            pendingBlank = true;
            continue;
        }
        if (code < 0x20 || (code >= 0x7f && code < 0xa0))
            continue;
        // Breaks and blanks are written only before the next kept character and never at the
        // start, so leading and trailing ones vanish; three breaks in a row give "\n\n", one empty
        // line.
        if (!out.empty()) {
            if (pendingLines > 0)
                out.append(static_cast<std::size_t>(pendingLines > 2 ? 2 : pendingLines), '\n');
            else if (pendingBlank)
                out += ' ';
        }
        pendingBlank = false;
        pendingLines = 0;
        appendUtf8(out, code);
    }
    return out;
}

} // namespace velmora
