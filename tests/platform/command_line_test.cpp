#include "platform/launcher.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct SplitCase {
    const char* parameters;
    std::vector<std::string> arguments;
};

class SplitCommandLine : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLine, GivesTheArgumentsOfTheWindowsRules) {
    EXPECT_EQ(splitCommandLine(GetParam().parameters), GetParam().arguments) << GetParam().parameters;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitCommandLine,
    ::testing::Values(SplitCase{"", {}}, SplitCase{" \t ", {}}, SplitCase{"a  b\tc ", {"a", "b", "c"}},
                      // The live player: an unquoted temp folder with blanks falls apart.
                      SplitCase{"-I dummy /tmp/my temp/lst.m3u", {"-I", "dummy", "/tmp/my", "temp/lst.m3u"}},
                      // The recorder: quoted address, a lone apostrophe, -O and the file.
                      SplitCase{"\"http://10.0.0.5:31339/0,0x0001\" ' -O Record/n 1.ts",
                                {"http://10.0.0.5:31339/0,0x0001", "'", "-O", "Record/n", "1.ts"}},
                      // A line end inside the quotes stays part of the argument.
                      SplitCase{"\"http://h/s\r\n\" ' -O x", {"http://h/s\r\n", "'", "-O", "x"}},
                      SplitCase{"\"a b\"c d", {"a bc", "d"}}, SplitCase{"x\"a b\"", {"xa b"}},
                      SplitCase{"\"\"", {""}}, SplitCase{"a \"\" b", {"a", "", "b"}},
                      SplitCase{"\"open to the end", {"open to the end"}},
                      SplitCase{"'two words'", {"'two", "words'"}},
                      // Backslashes are literal unless they precede a double quote.
                      SplitCase{"C:\\dir\\ \\\\server\\share", {"C:\\dir\\", "\\\\server\\share"}},
                      SplitCase{"a\\\"b", {"a\"b"}}, SplitCase{"a\\\\\"b c\"", {"a\\b c"}},
                      SplitCase{"a\\\\\\\"b", {"a\\\"b"}}, SplitCase{"\"a\"\"b\" c", {"a\"b", "c"}},
                      SplitCase{"\"end\\\\\"", {"end\\"}}));

} // namespace
} // namespace velmora
