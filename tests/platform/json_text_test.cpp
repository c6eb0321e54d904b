#include "platform/json_text.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <random>

namespace velmora {
namespace {

struct JsonCase {
    std::string text;
    std::string literal;
};

class JsonString : public ::testing::TestWithParam<JsonCase> {};

TEST_P(JsonString, EscapesWhatJsonAndUtf8Need) {
    EXPECT_EQ(jsonString(GetParam().text), GetParam().literal);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonString,
    ::testing::Values(JsonCase{"", "\"\""}, JsonCase{"a \"q\" \\ /", "\"a \\\"q\\\" \\\\ /\""},
                      JsonCase{std::string("\r\n\t\x01\x1f\x7f", 6), "\"\\r\\n\\t\\u0001\\u001f\x7f\""},
                      JsonCase{std::string("\0x", 2), "\"\\u0000x\""},
                      // Well-formed UTF-8 of two, three and four bytes stays as it is.
                      JsonCase{"\xc3\xa9\xe2\x82\xac\xf0\x9f\x93\xba",
                               "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x93\xba\""},
                      JsonCase{"\xef\xbf\xbf\xf4\x8f\xbf\xbf", "\"\xef\xbf\xbf\xf4\x8f\xbf\xbf\""},
                      // Latin-1 and Windows-1252 bytes, stray continuation bytes, bytes never in UTF-8.
                      JsonCase{"caf\xe9 \x80\xbf\xfe\xff", "\"caf\\udce9 \\udc80\\udcbf\\udcfe\\udcff\""},
                      // Overlong forms, a surrogate, a code point past U+10FFFF: every byte escaped.
                      JsonCase{"\xc0\xaf\xc1\xbf", "\"\\udcc0\\udcaf\\udcc1\\udcbf\""},
                      JsonCase{"\xe0\x80\xaf", "\"\\udce0\\udc80\\udcaf\""},
                      JsonCase{"\xed\xa0\x80", "\"\\udced\\udca0\\udc80\""},
                      JsonCase{"\xf0\x80\x80\xaf\xf4\x90\x80\x80",
                               "\"\\udcf0\\udc80\\udc80\\udcaf\\udcf4\\udc90\\udc80\\udc80\""},
                      // A sequence cut short, at the end and before other text.
                      JsonCase{"\xe2\x82", "\"\\udce2\\udc82\""},
                      JsonCase{"\xe2\x82x\xc3", "\"\\udce2\\udc82x\\udcc3\""},
                      JsonCase{"\xf0\x9f\x93\"", "\"\\udcf0\\udc9f\\udc93\\\"\""}));

bool wellFormedUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const int length = c < 0x80                 ? 1
                           : c >= 0xC2 && c <= 0xDF ? 2
                           : c >= 0xE0 && c <= 0xEF ? 3
                           : c >= 0xF0 && c <= 0xF4 ? 4
                                                    : 0;
        if (length == 0 || i + length > text.size())
            return false;
        unsigned code = length == 1 ? c : c & (0xFF >> (length + 1));
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = code << 6 | (next & 0x3F);
        }
        const unsigned smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// Reads a literal back into bytes: \udcXX gives the byte XX, other escapes the
// character they name (all below 0x80 here).
std::string bytesOf(const std::string& literal) {
    std::string out;
    for (std::size_t i = 1; i + 1 < literal.size(); ++i) {
        if (literal[i] != '\\') {
            out += literal[i];
            continue;
        }
        const char e = literal[++i];
        if (e == 'u') {
            const unsigned code = std::strtoul(literal.substr(i + 1, 4).c_str(), nullptr, 16);
            out += static_cast<char>(code >= 0xDC80 ? code - 0xDC00 : code);
            i += 4;
        } else {
            out += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
        }
    }
    return out;
}

TEST(JsonString, AnyBytesGiveWellFormedUtf8ThatGivesTheBytesBack) {
    std::mt19937 random(20240517);
    // Bytes drawn mostly from the ranges where UTF-8 goes wrong, so that
    // sequences of every length appear whole, cut short and malformed.
    const std::string alphabet = std::string("\x00\"\\a\x7f\x80\x8f\x90\x9f\xa0\xbf\xc0\xc1\xc2\xdf\xe0\xe1"
                                             "\xed\xee\xef\xf0\xf1\xf4\xf5\xff",
                                             25);
    for (int run = 0; run < 20000; ++run) {
        std::string text(random() % 12, '\0');
        for (char& c : text)
            c = alphabet[random() % alphabet.size()];
        const std::string literal = jsonString(text);
        ASSERT_TRUE(wellFormedUtf8(literal)) << literal;
        ASSERT_EQ(bytesOf(literal), text) << literal;
    }
}

} // namespace
} // namespace velmora
