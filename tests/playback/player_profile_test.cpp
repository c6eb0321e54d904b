// The player profile written at start-up: both templates, their layout and bytes.
#include "platform/desktop_background.h"
#include "platform/failure.h"
#include "platform/platform.h"
#include "playback/player_profile.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <set>
#include <sys/stat.h>

using velmora::playback::profileBytes;
using velmora::playback::ProfileMode;
using velmora::playback::writePlayerProfile;
using velmora::testing::readBytes;
using velmora::testing::TempFolder;
using velmora::testing::writeBytes;

namespace {

// The system platform's file service, shared by every test below, so writes and error messages
// come from the real file system rather than a fake.
velmora::Files& files = velmora::systemPlatform().files;

// Section names of the Normal template, in file order. The Desktop template must list the same
// names first, then kNewSections. DesktopTemplate expects sections[108] to be the first new one,
// so this list must hold exactly 108 names.
const std::vector<std::string> kOldSections = {"main",
                                               "live555",
                                               "mux_ts",
                                               "a52tofloat32",
                                               "access_directory",
                                               "access_fake",
                                               "access_file",
                                               "access_filter_dump",
                                               "access_filter_record",
                                               "access_filter_timeshift",
                                               "access_ftp",
                                               "access_http",
                                               "access_mms",
                                               "access_output_file",
                                               "access_output_http",
                                               "access_output_shout",
                                               "access_output_udp",
                                               "access_realrtsp",
                                               "access_smb",
                                               "access_tcp",
                                               "access_udp",
                                               "adjust",
                                               "aout_directx",
                                               "aout_file",
                                               "avi",
                                               "cdda",
                                               "clone",
                                               "crop",
                                               "deinterlace",
                                               "demuxdump",
                                               "distort",
                                               "dtstofloat32",
                                               "dummy",
                                               "dvbsub",
                                               "dvdnav",
                                               "dvdread",
                                               "equalizer",
                                               "fake",
                                               "ffmpeg",
                                               "freetype",
                                               "gestures",
                                               "gnutls",
                                               "goom",
                                               "growl",
                                               "h264",
                                               "headphone_channel_mixer",
                                               "http",
                                               "image",
                                               "logger",
                                               "logo",
                                               "marq",
                                               "mjpeg",
                                               "mkv",
                                               "mod",
                                               "mosaic",
                                               "motionblur",
                                               "motiondetect",
                                               "mpc",
                                               "msn",
                                               "mux_asf",
                                               "mux_mp4",
                                               "mux_mpjpeg",
                                               "mux_ps",
                                               "netsync",
                                               "normvol",
                                               "ntservice",
                                               "opengl",
                                               "osdmenu",
                                               "packetizer_mpegvideo",
                                               "param_eq",
                                               "playlist",
                                               "podcast",
                                               "portaudio",
                                               "ps",
                                               "rc",
                                               "rss",
                                               "sap",
                                               "screen",
                                               "shout",
                                               "showintf",
                                               "stream_out_bridge",
                                               "stream_out_display",
                                               "stream_out_es",
                                               "stream_out_mosaic_bridge",
                                               "stream_out_rtp",
                                               "stream_out_standard",
                                               "stream_out_transcode",
                                               "subsdec",
                                               "subtitle",
                                               "svcdsub",
                                               "telnet",
                                               "telx",
                                               "theora",
                                               "time",
                                               "transform",
                                               "ts",
                                               "twolame",
                                               "vcd",
                                               "visual",
                                               "vod_rtsp",
                                               "vorbis",
                                               "wall",
                                               "waveout",
                                               "wxwidgets",
                                               "x264",
                                               "dshow",
                                               "skins2",
                                               "vout_directx"};

// Sections that only the Desktop template has, in the order they follow the old ones. They are
// written in the later layout, which has no empty lines.
const std::vector<std::string> kNewSections = {"zvbi",
                                               "yuv",
                                               "vmem",
                                               "vc1",
                                               "swscale",
                                               "stream_out_transrate",
                                               "stream_out_record",
                                               "stream_out_raop",
                                               "spatializer",
                                               "sharpen",
                                               "scene",
                                               "scaletempo",
                                               "rtp",
                                               "rotate",
                                               "remoteosd",
                                               "rawvid",
                                               "rawaud",
                                               "qt4",
                                               "puzzle",
                                               "postproc",
                                               "panoramix",
                                               "mono",
                                               "lua",
                                               "kate",
                                               "invmem",
                                               "gradient",
                                               "gaussianblur",
                                               "extract",
                                               "erase",
                                               "drawable",
                                               "dirac",
                                               "croppadd",
                                               "colorthres",
                                               "canvas",
                                               "bluescreen",
                                               "blendbench",
                                               "bda",
                                               "avformat",
                                               "avcodec",
                                               "audioscrobbler",
                                               "atmo",
                                               "alphamask",
                                               "access_rtmp",
                                               "access_output_rtmp",
                                               "access_bd"};

// The Normal template's first eight lines, compared line for line. Its two empty strings are
// counted among the 217 empty lines that NormalTemplate expects, and they put the first section
// line at index 8.
const std::vector<std::string> kHeader = {"###", "###  vlc 0.8.6b Janus",
                                          "###", "",
                                          "###", "### lines begining with a '#' character are comments",
                                          "###", ""};

// The lines of a profile; every line, the last included, must end with CR LF.
std::vector<std::string> linesOf(const std::string& bytes) {
    // Lines are stored without their CR LF terminators.
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const auto end = bytes.find("\r\n", pos);
        if (end == std::string::npos) {
            ADD_FAILURE() << "line " << lines.size() + 1 << " has no CR LF";
            break;
        }
        lines.push_back(bytes.substr(pos, end - pos));
        // Skip both bytes of the terminator so the next search starts at the first byte of the
        // next line.
        pos = end + 2;
    }
    // Splitting looks only for the CR LF pair, so a lone CR or LF would stay inside a line. For
    // example, "a\rb\r\n" gives one line "a\rb", which fails here.
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].find_first_of("\r\n"), std::string::npos) << "stray line break in line " << i + 1;
    // The lines are returned even after a failure, so the calling test can go on checking what was
    // read.
    return lines;
}

// Matches a setting, whether switched on or commented out as "#name=". For example, "#vout="
// matches, "# Volume ..." does not (a space follows the '#'), and a section line does not.
bool isSetting(const std::string& line) {
    // A name starts with a lowercase letter or digit, then may hold letters, digits, '_' and '-'.
    // It is followed by '=' and a value, which may be empty.
    static const std::regex setting("#?[a-z0-9][a-z0-9_-]*=.*");
    return std::regex_match(line, setting);
}

// A setting that is switched on: "volume=468" counts, "#volume=256" does not. isSetting rejects
// empty lines, so line[0] always exists here.
bool isActive(const std::string& line) {
    return isSetting(line) && line[0] != '#';
}

// A section header found by sectionsOf, with its position in the file.
struct Section {
    std::string name;
    std::size_t line; // 1-based
};

std::vector<Section> sectionsOf(const std::vector<std::string>& lines) {
    // A section line is a bracketed lowercase name, then " # " and a description. "[main] # main
    // program" yields "main"; a bracketed name with no description is not counted.
    static const std::regex header(R"(\[([a-z0-9_]+)\] # .+)");
    std::vector<Section> out;
    std::smatch m;
    // i + 1 turns the vector index into the 1-based line number that the tests use.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (std::regex_match(lines[i], m, header))
            out.push_back({m[1], i + 1});
    return out;
}

// Drops the positions so the names can be compared with kOldSections and kNewSections in order.
std::vector<std::string> namesOf(const std::vector<Section>& sections) {
    std::vector<std::string> names;
    for (const auto& s : sections)
        names.push_back(s.name);
    return names;
}

// Checks the old layout of lines [first, last] (1-based): section line, empty
// line, comment and setting pairs, an empty line between sections.
void expectOldLayout(const std::vector<std::string>& lines, std::size_t first, std::size_t last) {
    // The types are written in Windows-1252.
    static const std::regex comment1252("# .+ \\((Bool\xE9\x65n|Entier|Cha\xEEne|Flottant|Touche)\\)");
    // i is a 0-based index while first and last are 1-based, so "i < last" still reaches line
    // last.
    std::size_t i = first - 1;
    while (i < last) {
        // Every block must open with a section line; a misplaced empty line or pair stops the
        // check here.
        ASSERT_EQ(lines[i].front(), '[') << "line " << i + 1;
        ASSERT_EQ(lines[i + 1], "") << "line " << i + 2 << ": the section line is followed by an empty line";
        i += 2;
        // The block is checked for being [cdda] from its section line, two lines back after the
        // skip.
        const bool cdda = lines[i - 2].rfind("[cdda]", 0) == 0;
        // Comment and setting pairs run until the empty line that ends the section, or until the
        // range ends.
        while (i < last && !lines[i].empty()) {
            // [cdda] holds two settings in a row with no comment between them; they are taken
            // together as one pair.
            if (cdda && lines[i] == "#cdda-separate-tracks=1") {
                ASSERT_EQ(lines[i + 1], "#cdda-track=-1");
                i += 2;
                continue;
            }
            // Each comment names its type in French, with the accented characters as single
            // Windows-1252 bytes. Its setting is the line just after it.
            ASSERT_TRUE(std::regex_match(lines[i], comment1252)) << "line " << i + 1 << ": " << lines[i];
            ASSERT_TRUE(isSetting(lines[i + 1])) << "line " << i + 2 << ": " << lines[i + 1];
            i += 2;
        }
        // The last section of the range has no trailing empty line, so nothing is skipped once i
        // reaches last.
        if (i < last)
            ++i; // the empty line that ends the section
    }
}

// The 1-based line numbers of all active settings, in ascending order.
std::vector<std::size_t> activeLines(const std::vector<std::string>& lines) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (isActive(lines[i]))
            out.push_back(i + 1);
    return out;
}

} // namespace

// The line numbers used below, and in DesktopTemplate, are valid only while the template keeps
// exactly 1941 lines.
TEST(PlayerProfile, NormalTemplate) {
    const auto lines = linesOf(profileBytes(ProfileMode::Normal));
    ASSERT_EQ(lines.size(), 1941u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 8), kHeader);
    const auto sections = sectionsOf(lines);
    EXPECT_EQ(namesOf(sections), kOldSections);
    EXPECT_EQ(lines[8], "[main] # main program");
    // The count follows from the layout: 2 empty lines in the header, 108 after section lines, and
    // 107 between the 108 sections, which makes 217.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), ""), 217);
    expectOldLayout(lines, 9, 1941);
    // In the Normal template only one setting is switched on; every other setting is commented
    // out.
    EXPECT_EQ(activeLines(lines), std::vector<std::size_t>{1771});
    EXPECT_EQ(lines[1770], "wx-config-last=(-1,0,0,1440,900)(0,184,184,405,107)(6,0,0,-1,150)");
    EXPECT_EQ(lines.back(), "#directx-wallpaper=0");
    // The settings that the desktop profile switches on, inactive here.
    const std::vector<std::pair<std::size_t, std::string>> inactive = {
        {14, "#volume=256"},        {90, "#vout="},
        {180, "#clock-synchro=-1"}, {947, "#freetype-rel-fontsize=16"},
        {1918, "#skins2-last="},    {1939, "#directx-device="}};
    // The table holds 1-based numbers, hence the line - 1 index.
    for (const auto& [line, text] : inactive)
        EXPECT_EQ(lines[line - 1], text) << line;
    // Each setting sits in its section.
    auto sectionAt = [&](std::size_t line) {
        std::string name;
        for (const auto& s : sections)
            if (s.line < line)
                name = s.name;
        return name;
    };
    EXPECT_EQ(sectionAt(14), "main");
    EXPECT_EQ(sectionAt(180), "main");
    EXPECT_EQ(sectionAt(947), "freetype");
    EXPECT_EQ(sectionAt(1771), "wxwidgets");
    EXPECT_EQ(sectionAt(1918), "skins2");
    EXPECT_EQ(sectionAt(1941), "vout_directx");
}

// The Desktop template must equal the Normal one except on the listed lines, then continue with
// the new sections.
TEST(PlayerProfile, DesktopTemplate) {
    const auto normal = linesOf(profileBytes(ProfileMode::Normal));
    const auto lines = linesOf(profileBytes(ProfileMode::Desktop));
    // 628 lines more than the Normal template; they hold the separating empty line and the new
    // sections.
    ASSERT_EQ(lines.size(), 2569u);
    ASSERT_EQ(normal.size(), 1941u);
    // The expected section names: the old ones first, then the new ones.
    std::vector<std::string> all = kOldSections;
    all.insert(all.end(), kNewSections.begin(), kNewSections.end());
    const auto sections = sectionsOf(lines);
    EXPECT_EQ(namesOf(sections), all);

    // The video output line is this system's (see the platform tests); where
    // it is the Normal profile's inactive line, it is no change.
    std::map<std::size_t, std::string> desktopOutput;
    if (velmora::desktopProfileOutputLine() != "#vout=")
        desktopOutput[90] = std::string(velmora::desktopProfileOutputLine());
    // Maps each 1-based line number to its Desktop text. As a map, it iterates in ascending order,
    // which matches the order activeLines returns.
    std::map<std::size_t, std::string> changed = {
        {14, "volume=468"},
        {180, "clock-synchro=0"},
        {947, "freetype-rel-fontsize=12"},
        {1771, "wx-config-last=(-1,0,0,1440,900)(0,312,118,405,107)(6,0,0,-1,150)"},
        {1918, "skins2-last="},
        {1939, "directx-device=display"},
        {1941, "directx-wallpaper=1"},
        {2130, "qt-privacy-ask=0"}};
    // insert does not overwrite existing keys; 90 is not among the fixed entries, so nothing
    // collides.
    changed.insert(desktopOutput.begin(), desktopOutput.end());
    for (std::size_t line = 1; line <= 1940; ++line)
        if (!changed.count(line)) {
            ASSERT_EQ(lines[line - 1], normal[line - 1]) << "line " << line;
        }
    for (const auto& [line, text] : changed)
        EXPECT_EQ(lines[line - 1], text) << line;
    std::vector<std::size_t> expectedActive;
    for (const auto& [line, text] : changed)
        expectedActive.push_back(line);
    EXPECT_EQ(activeLines(lines), expectedActive);

    EXPECT_EQ(lines[1941], "");
    EXPECT_EQ(sections[108].line, 1943u);
    EXPECT_EQ(sections[108].name, "zvbi");
    // The later layout: no empty lines, "# type (description)" comments.
    static const std::regex comment("# (integer|boolean|string|float) \\(.+\\)");
    // Starts at index 1942, the zvbi section line. From there, section lines stand alone and
    // everything else comes in comment and setting pairs.
    for (std::size_t i = 1942; i < lines.size();) {
        ASSERT_FALSE(lines[i].empty()) << "line " << i + 1;
        if (lines[i].front() == '[') {
            ++i;
            continue;
        }
        ASSERT_TRUE(std::regex_match(lines[i], comment)) << "line " << i + 1 << ": " << lines[i];
        ASSERT_TRUE(isSetting(lines[i + 1])) << "line " << i + 2 << ": " << lines[i + 1];
        i += 2;
    }
    for (const auto& s : sections)
        if (s.name == "qt4") {
            EXPECT_LT(s.line, 2130u);
        }
    // The file ends with a commented-out setting from the last new section, access_bd.
    EXPECT_EQ(lines.back(), "#bd-caching=300");
}

// Both templates must be pure Windows-1252 text with CR LF line ends.
TEST(PlayerProfile, WindowsCodePageBytes) {
    for (const ProfileMode mode : {ProfileMode::Normal, ProfileMode::Desktop}) {
        // profileBytes hands out a reference to its stored bytes; WritesTheModeNamedExactly also
        // takes its address.
        const std::string& bytes = profileBytes(mode);
        std::set<unsigned char> high;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            // Every CR must be followed by LF, and every LF preceded by CR, matching what linesOf
            // demands.
            if (b == '\r') {
                ASSERT_EQ(bytes[i + 1], '\n') << "CR without LF at " << i;
                continue;
            }
            if (b == '\n') {
                ASSERT_EQ(bytes[i - 1], '\r') << "LF without CR at " << i;
                continue;
            }
            // Any other byte below 0x20, a tab included, is rejected.
            ASSERT_GE(b, 0x20) << "control byte at " << i;
            // Bytes that have no character in Windows-1252.
            ASSERT_TRUE(b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D) << "byte at " << i;
            // The high bytes found are collected to show below that the expected single-byte
            // characters really occur.
            if (b >= 0x80)
                high.insert(b);
        }
        // No UTF-8 left: é is E9, ’ is 92, not their UTF-8 sequences.
        EXPECT_EQ(bytes.find("\xC3\xA9"), std::string::npos);
        EXPECT_EQ(bytes.find("\xE2\x80\x99"), std::string::npos);
        EXPECT_TRUE(high.count(0xE9)) << "é";
        EXPECT_TRUE(high.count(0x92)) << "’";
        // A known description, with é as the single byte E9 and the CR LF terminator, must appear
        // in both modes.
        EXPECT_NE(bytes.find("# Volume audio par d\xE9"
                             "faut (Entier)\r\n"),
                  std::string::npos);
        // Only comments and descriptions hold non-ASCII characters.
        for (const auto& line : linesOf(bytes))
            if (isSetting(line)) {
                // Only the name before '=' is checked; a setting's value may still hold high
                // bytes.
                for (const char c : line.substr(0, line.find('=')))
                    ASSERT_LT(static_cast<unsigned char>(c), 0x80) << line;
            }
        // No byte-order mark or other bytes come before the header's first "###" line.
        EXPECT_EQ(bytes.compare(0, 5, "###\r\n"), 0) << "nothing precedes the first line";
    }
}

// Only the exact spellings "Normal" and "Desktop" select a template. Any other case, surrounding
// spaces or other words write nothing.
TEST(PlayerProfile, WritesTheModeNamedExactly) {
    TempFolder folder;
    const std::string path = folder.file("vlcrc");
    const std::string old = "old profile\r\n";
    struct Case {
        const char* mode;
        // Null means the call returns false and the old bytes stay.
        const std::string* expected; // null: nothing written
    };
    const std::vector<Case> cases = {{"Normal", &profileBytes(ProfileMode::Normal)},
                                     {"Desktop", &profileBytes(ProfileMode::Desktop)},
                                     {"normal", nullptr},
                                     {"DESKTOP", nullptr},
                                     {"", nullptr},
                                     {" Normal", nullptr},
                                     {"Normal ", nullptr},
                                     {"Bureau", nullptr}};
    for (const Case& c : cases) {
        // The old bytes are restored before each case, so an unchanged file proves that nothing
        // was written.
        writeBytes(path, old);
        // The result is true exactly when a template was written.
        EXPECT_EQ(writePlayerProfile(files, folder.path(), c.mode), c.expected != nullptr) << c.mode;
        EXPECT_EQ(readBytes(path), c.expected ? *c.expected : old) << c.mode;
    }
    // A longer file before is replaced whole; the same mode twice gives the same bytes.
    writeBytes(path, std::string(200000, 'x'));
    // A write that kept the tail of the 200000-byte file would leave stray x's, and the comparison
    // with profileBytes would fail.
    writePlayerProfile(files, folder.path(), "Normal");
    const std::string first = readBytes(path);
    writePlayerProfile(files, folder.path(), "Desktop");
    // Writing Desktop in between shows that the Normal output does not depend on what the file
    // held before.
    writePlayerProfile(files, folder.path(), "Normal");
    EXPECT_EQ(readBytes(path), first);
    EXPECT_EQ(first, profileBytes(ProfileMode::Normal));
}

// The first time a profile that is not one of the program's two would be
// replaced, a copy of it stays beside it, and the caller learns where; the
// program's own profiles, and later foreign ones, are replaced without one.
TEST(PlayerProfile, TheUsersOwnProfileIsKeptOnceBeforeItIsReplaced) {
    TempFolder folder;
    const std::string path = folder.file("vlcrc");
    // The name of the copy; the test expects it in the same folder as vlcrc.
    const std::string kept = folder.file("vlcrc.before-velmora");
    std::string keptCopy;

    // The file holds the program's own Desktop template, so it is replaced without a copy and
    // keptCopy stays empty.
    writeBytes(path, profileBytes(ProfileMode::Desktop));
    writePlayerProfile(files, folder.path(), "Normal", &keptCopy);
    EXPECT_TRUE(keptCopy.empty());
    EXPECT_FALSE(std::filesystem::exists(kept));

    const std::string own = "# the user's own settings\r\nvolume=300\r\n";
    // Content that is neither template counts as the user's own and triggers the copy.
    writeBytes(path, own);
    // keptCopy receives the copy's full path, which is compared with kept below.
    writePlayerProfile(files, folder.path(), "Desktop", &keptCopy);
    EXPECT_EQ(keptCopy, kept);
    EXPECT_EQ(readBytes(kept), own);
    EXPECT_EQ(readBytes(path), profileBytes(ProfileMode::Desktop));

    // Only once: a later foreign profile does not replace the copy.
    keptCopy.clear();
    // Another foreign profile: it is replaced, but no new copy is made, and the first copy keeps
    // its bytes.
    writeBytes(path, "something else\r\n");
    writePlayerProfile(files, folder.path(), "Normal", &keptCopy);
    EXPECT_TRUE(keptCopy.empty());
    EXPECT_EQ(readBytes(kept), own);
    EXPECT_EQ(readBytes(path), profileBytes(ProfileMode::Normal));
}

TEST(PlayerProfile, AFolderThatCannotBeMadeFailsWithThePathAndTheCause) {
    TempFolder folder;
    struct Case {
        std::string profileFolder;
        std::string cause;
    };
    // A plain file that the cases below use as if it were a folder.
    writeBytes(folder.file("plainfile"), "x");
    // A file under a plain file: Linux says "Not a directory", Windows that the
    // path is not there; the files service words it as the system does.
    std::string underAFile;
    // The system's wording for the cause is learned from a direct createFile failure. Its message
    // holds the quoted path, then ". " and the cause, which is kept.
    try {
        files.createFile(folder.file("plainfile/probe"), "x");
    } catch (const velmora::IoFailure& f) {
        const std::string message = f.what();
        underAFile = message.substr(message.find("\". ") + 3);
    }
    // If the probe did not throw, there is no cause to compare, and the test stops.
    ASSERT_FALSE(underAFile.empty());
    // Whether the target is directly under the file or one folder deeper, writing fails with the
    // same cause.
    const std::vector<Case> cases = {{folder.path() + "plainfile/", underAFile},
                                     {folder.path() + "plainfile/vlc/", underAFile}};
    for (const Case& c : cases) {
        try {
            writePlayerProfile(files, c.profileFolder, "Desktop");
            ADD_FAILURE() << "written into " << c.profileFolder;
        } catch (const velmora::IoFailure& f) {
            // The message holds the full profile path, including the "vlcrc" file name, followed
            // by the system's cause.
            EXPECT_EQ(std::string(f.what()),
                      "Cannot create file \"" + c.profileFolder + "vlcrc\". " + c.cause);
        }
    }
    // The failed attempts must leave the plain file's content unchanged.
    EXPECT_EQ(readBytes(folder.file("plainfile")), "x");
}
