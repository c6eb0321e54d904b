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
        // User name and password are percent-decoded (and only they): any password can travel.
        {"http://root:a%2Fb%40c%23d:e%25f%20g@h/x%41", "root", "a/b@c#d:e%f g", "h", "", "/", "x%41", ""},
        {"http://r%6Fot:%zz%4@h/", "root", "%zz%4", "h", "", "/", "", ""},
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

// Whatever bytes a password holds, put into a URL it comes back out of it
// whole; letters, digits and the marks a URL's user part allows stay as typed.
TEST(UrlParsing, EncodedUserInfoComesBackWhole) {
    EXPECT_EQ(encodeUserInfo("Dreambox2006"), "Dreambox2006");
    EXPECT_EQ(encodeUserInfo("a-b._~!$&'()*+,;=:c"), "a-b._~!$&'()*+,;=:c");
    EXPECT_EQ(encodeUserInfo("a/b@c#d:e%f g"), "a%2Fb%40c%23d:e%25f%20g");
    std::string every;
    for (int c = 1; c < 256; ++c)
        every += static_cast<char>(c);
    for (const std::string& password : {every, std::string("a/b@c#d:e%f g"), std::string("%41\\x?y=z[1]")}) {
        SCOPED_TRACE(password);
        Url u = parseUrl("http://root:" + encodeUserInfo(password) + "@192.168.0.5:8001/video.m3u");
        EXPECT_EQ(u.username, "root");
        EXPECT_EQ(u.password, password);
        EXPECT_EQ(u.host, "192.168.0.5");
        EXPECT_EQ(u.port, "8001");
        EXPECT_EQ(u.document, "video.m3u");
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
