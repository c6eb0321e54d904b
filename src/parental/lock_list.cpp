/*
 * Reads and writes the lock list file through the Files interface. It turns the file's bytes into
 * normalized text for the lock test and into separate lines for display.
 */
#include "parental/lock_list.h"

#include "platform/failure.h"
#include "platform/program_files.h"

namespace velmora::lock_list {

std::string path(const std::string& exeFolder) {
    return program_files::lockList(exeFolder);
}

bool createIfMissing(Files& files, const std::string& path) {
    // One step, no look first: a list that another instance has just written
    // is never emptied.
    return files.createNewFile(path);
}

void appendEntry(Files& files, const std::string& path, const std::string& entry) {
    // One write, so that an entry never lands without its line ends.
    files.appendFile(path, entry + kEntryEnd);
}

void erase(Files& files, const std::string& path) {
    // The file is overwritten rather than removed, so it still exists afterwards for
    // createIfMissing and later additions.
    files.writeFile(path, std::string());
}

std::string normalizeLineBreaks(const std::string& bytes) {
    std::string out;
    // Reserves a little extra room, because each lone CR or LF grows the output by one byte.
    out.reserve(bytes.size() + bytes.size() / 16);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r') {
            // CR LF counts as one break, so the LF is skipped: "a\r\nb" stays "a\r\nb" instead of
            // gaining a second break.
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            out += "\r\n";
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::vector<std::string> splitLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        // Example: "a\r\n\r\nb\n" gives "a", "", "b"; the final LF moves start to the end, so no
        // empty last line is added.
        lines.emplace_back(bytes, start, i - start);
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = ++i;
    }
    if (start < bytes.size())
        lines.emplace_back(bytes, start, std::string::npos);
    return lines;
}

std::string readLockText(const Files& files, const std::string& path) {
    return normalizeLineBreaks(files.readFile(path));
}

bool isLocked(const std::string& label, const std::string& lockText) {
    return lockText.find(label) != std::string::npos;
}

} // namespace velmora::lock_list
