#include "http/url.h"

#include <gtest/gtest.h>

namespace velmora::http {
namespace {

struct UrlCase {
    const char* text;
    const char* username;
    const char* password;
    const char* host;
    const char* port;
    const char* path;
    const char* document;
    const char* params;
};

TEST(UrlParsing, DividesTheTextExactlyAsItStands) {
    const UrlCase cases[] = {
        {"http://root:secret@192.168.0.5/version", "root", "secret", "192.168.0.5", "", "/", "version", ""},
        // Further colons belong to the password; "@" and "/" in it move text into the host or path.
        {"http://root:pa:ss@h/x", "root", "pa:ss", "h", "", "/", "x", ""},
        {"http://root:p@ss@h/x", "root", "p", "ss@h", "", "/", "x", ""},
        {"http://root:p/ss@h/x", "", "", "root", "p", "/ss@h/", "x", ""},
        // No user name, no password.
        {"http://:pw@h/", "", "", "h", "", "/", "", ""},
        {"http://user@h/", "user", "", "h", "", "/", "", ""},
        {"http://h:8080/a/b/c.html?x=1/2#frag", "", "", "h", "8080", "/a/b/", "c.html", "?x=1/2"},
        {"http://h/a/doc#frag?x=1", "", "", "h", "", "/a/", "doc", "?x=1"},
        {"http://h/body?mode=zap&zapmode=0&zapsubmode=4", "", "", "h", "", "/", "body",
         "?mode=zap&zapmode=0&zapsubmode=4"},
        // Without "?" the parameters begin at the first "=".
        {"http://h/a=b/c", "", "", "h", "", "/", "a", "=b/c"},
        {"http:\\\\h\\dir\\file.exe", "", "", "h", "", "/dir/", "file.exe", ""},
        {"http://h", "", "", "h", "", "/", "", ""},
        {"http://h:/x", "", "", "h", "", "/", "x", ""},
        {"http://h/%41%20b", "", "", "h", "", "/", "%41%20b", ""},
        // Without "://" everything is path, with no "/" put in front.
        {"version", "", "", "", "", "", "version", ""},
        {"dir/sub/file.txt", "", "", "", "", "dir/sub/", "file.txt", ""},
        {"/abs/x", "", "", "", "", "/abs/", "x", ""},
    };
    for (const UrlCase& c : cases) {
        SCOPED_TRACE(c.text);
        Url u = parseUrl(c.text);
        EXPECT_EQ(u.username, c.username);
        EXPECT_EQ(u.password, c.password);
        EXPECT_EQ(u.host, c.host);
        EXPECT_EQ(u.port, c.port);
        EXPECT_EQ(u.path, c.path);
        EXPECT_EQ(u.document, c.document);
        EXPECT_EQ(u.params, c.params);
    }
}

TEST(UrlParsing, RelativePathsResolveAgainstTheCurrentOne) {
    const struct {
        const char* current;
        const char* relative;
        const char* resolved;
    } cases[] = {
        {"/a/", "b/", "/a/b/"}, {"/a/b/", "../c/", "/a/c/"}, {"/a/", "./", "/a/"},       {"/", "../../", "/"},
        {"/a/", "", "/a/"},     {"", "x/", "/x/"},           {"/a/b/", "./../../", "/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolvePath(c.current, c.relative), c.resolved) << c.current << " + " << c.relative;
}

TEST(UrlParsing, OnlyFourDecimalNumbersUpTo255AreAnAddress) {
    unsigned char bytes[4];
    EXPECT_TRUE(isDottedQuad("192.168.0.5", &bytes));
    EXPECT_EQ(bytes[0], 192);
    EXPECT_EQ(bytes[3], 5);
    EXPECT_TRUE(isDottedQuad("010.0.0.255"));
    for (const char* no :
         {"300.1.1.1", "1.2.3", "1.2.3.4.5", "a.b.c.d", "1.2.3.4 ", "", "1..2.3", "localhost"})
        EXPECT_FALSE(isDottedQuad(no)) << no;
}

} // namespace
} // namespace velmora::http
