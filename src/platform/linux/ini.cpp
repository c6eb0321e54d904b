// INI profile files on Linux, read and written the way the Windows profile
// functions do: the file text is kept as it is, and a write only replaces or
// inserts the one line it concerns, so comments, blank lines and foreign keys
// survive.
#include "platform/ini.h"

#include "platform/failure.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string_view>
#include <vector>

namespace velmora {

namespace {

constexpr std::size_t kMaxValue = 2047; // what a 2048-character buffer returns
constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

// One line of the file: where it starts, where its text ends (before the line
// break) and where the next line starts.
struct Line {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t next = 0;
};

std::vector<Line> splitLines(std::string_view text, std::size_t start) {
    std::vector<Line> lines;
    std::size_t pos = start;
    while (pos < text.size()) {
        std::size_t end = pos;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        std::size_t next = end;
        if (next < text.size() && text[next] == '\r')
            ++next;
        if (next < text.size() && text[next] == '\n' && (next == end || text[next - 1] == '\r'))
            ++next;
        lines.push_back({pos, end, next});
        pos = next;
    }
    return lines;
}

// A section header "[name]": the name runs to the last ']' of the line.
std::optional<std::string_view> sectionName(std::string_view line) {
    line = trim(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    const auto close = line.rfind(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return line.substr(1, close - 1);
}

// A key line "name=value" (a line without '=' is a key without value).
struct KeyLine {
    std::string_view name;
    std::string_view value;
};

std::optional<KeyLine> keyLine(std::string_view line) {
    line = trim(line);
    if (line.empty())
        return std::nullopt;
    const auto eq = line.find('=');
    if (eq == std::string_view::npos)
        return KeyLine{line, {}};
    return KeyLine{trim(line.substr(0, eq)), trim(line.substr(eq + 1))};
}

// Where a key lives in the text: the matching section (first of that name)
// and the matching key in it (first of that name).
struct Location {
    bool sectionFound = false;
    std::optional<Line> key;
    std::optional<Line> lastLineOfSection; // last non-blank line of the section, header included
};

Location locate(std::string_view text, const std::vector<Line>& lines, std::string_view section,
                std::string_view key) {
    Location where;
    // Lines before the first header belong to the section without a name.
    bool inSection = section.empty();
    where.sectionFound = inSection;
    for (const Line& line : lines) {
        const std::string_view content = text.substr(line.begin, line.end - line.begin);
        if (const auto name = sectionName(content)) {
            if (inSection)
                break; // only the first section of that name is searched
            if (sameName(*name, section)) {
                inSection = true;
                where.sectionFound = true;
                where.lastLineOfSection = line;
            }
            continue;
        }
        if (!inSection)
            continue;
        if (!trim(content).empty())
            where.lastLineOfSection = line;
        if (const auto k = keyLine(content); k && sameName(k->name, key)) {
            where.key = line;
            break;
        }
    }
    return where;
}

std::size_t contentStart(std::string_view text) {
    return text.substr(0, kBom.size()) == kBom ? kBom.size() : 0;
}

enum class ReadResult { Ok, Missing, Failed };

ReadResult readWholeFile(const std::string& path, std::string& out) {
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return ReadResult::Failed;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return ReadResult::Failed;
        }
        if (n == 0)
            break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return ReadResult::Ok;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool writableMode(const struct stat& st) {
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

// A folder we may add files to. A folder without any write permission counts
// as read-only even for the superuser, as a read-only file does.
bool folderWritable(const std::string& folder) {
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && writableMode(st) &&
           ::access(folder.c_str(), W_OK) == 0;
}

// Replace the content of the file, through a temporary file renamed over it,
// so that a failed write or a crash never leaves half a file. A folder that
// cannot take the temporary file fails the write: the file is never rewritten
// in place, where a crash in the middle would lose it.
bool replaceContent(const std::string& path, mode_t mode, std::string_view bytes) {
    if (!folderWritable(folderOf(path)))
        return false;
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(temp.c_str(), path.c_str()) == 0)
        return true;
    ::unlink(temp.c_str());
    return false;
}

std::string_view unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

} // namespace

std::string readProfileString(const std::string& file, const std::string& section, const std::string& key) {
    std::string text;
    if (readWholeFile(file, text) != ReadResult::Ok)
        return {};
    const auto lines = splitLines(text, contentStart(text));
    const Location where = locate(text, lines, section, key);
    if (!where.key)
        return {};
    const std::string_view line =
        std::string_view(text).substr(where.key->begin, where.key->end - where.key->begin);
    const auto k = keyLine(line);
    std::string_view value = unquote(k->value);
    if (value.size() > kMaxValue)
        value = value.substr(0, kMaxValue);
    return std::string(value);
}

void writeProfileString(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value) {
    checkProfileLine(file, section, key, value);
    const Failure refused("Unable to write to " + file);

    // Write through a link to the file it names, so the link stays a link.
    std::string target = file;
    if (char* real = ::realpath(file.c_str(), nullptr)) {
        target = real;
        std::free(real);
    }

    std::string text;
    const ReadResult read = readWholeFile(target, text);
    if (read == ReadResult::Failed)
        throw refused; // never rewrite a file whose content we could not read
    const bool exists = read == ReadResult::Ok;
    // It holds the receiver password: for its owner only, whatever it was before.
    const mode_t mode = S_IRUSR | S_IWUSR;
    if (exists) {
        struct stat st {};
        if (::stat(target.c_str(), &st) != 0)
            throw refused;
        if (!writableMode(st) || ::access(target.c_str(), W_OK) != 0)
            throw refused; // a read-only file stays as it is, even for the superuser
    }

    const std::string newLine = key + "=" + storedProfileValue(value);
    const auto lines = splitLines(text, contentStart(text));
    const Location where = locate(text, lines, section, key);
    if (where.key) {
        // Keep the key's own spelling; replace the rest of the line.
        const std::string_view old =
            std::string_view(text).substr(where.key->begin, where.key->end - where.key->begin);
        const std::string_view oldName = keyLine(old)->name;
        text.replace(where.key->begin, where.key->end - where.key->begin,
                     std::string(oldName) + "=" + storedProfileValue(value));
    } else if (where.sectionFound && where.lastLineOfSection) {
        const Line after = *where.lastLineOfSection;
        if (after.next == after.end) // the last line of the file without a line break
            text.insert(after.end, "\r\n" + newLine + "\r\n");
        else
            text.insert(after.next, newLine + "\r\n");
    } else if (where.sectionFound) {
        // Keys without a section, in a file that has none yet: they go first.
        text.insert(contentStart(text), newLine + "\r\n");
    } else {
        if (!text.empty() && text.back() != '\n' && text.back() != '\r')
            text += "\r\n";
        text += "[" + section + "]\r\n" + newLine + "\r\n";
    }

    if (!replaceContent(target, mode, text))
        throw refused;
}

} // namespace velmora
