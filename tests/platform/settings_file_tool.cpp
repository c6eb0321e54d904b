// Writes config.ini the way the program does, or checks that a file holds what
// that write left, so that a settings file can be carried from one system to
// the other (the settings file test across systems).
//
//   settings_file_tool write FILE   the program's keys, a first time and then again with their final values
//   settings_file_tool check FILE   exit status 0 when every key reads back, else 1 with the differences
#include "platform/failure.h"
#include "platform/ini.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using Keys = std::vector<std::pair<std::string, std::string>>;

// Every key of section "Settings" the program writes, with values that try the
// edges: blanks and quotes around, '=' and ';' inside, bytes of the ANSI code page.
const Keys kFirst = {
    {"IP", "10.0.0.1"}, {"Pass", "first"}, {"VidMode", "Normal"}, {"Rec Mode", "0"}, {"Connect Mode", "0"}};
const Keys kFinal = {{"IP", "192.168.1.20:8080"}, {"Pass", " dream;box=\"\xE9t\xE9\" "},
                     {"VidMode", "Desktop"},      {"Rec Mode", "-1"},
                     {"Connect Mode", "1"},       {"Update Server", "http://127.0.0.1:8081"},
                     {"Update Key", "'quoted'"}};

// The value as printable text: bytes outside ASCII as \xNN.
std::string shown(const std::string& value) {
    std::string out;
    for (unsigned char c : value) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        out += (c >= 0x20 && c < 0x7F) ? std::string(1, static_cast<char>(c)) : std::string(hex);
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: settings_file_tool write|check FILE\n");
        return 2;
    }
    const std::string command = argv[1];
    const std::string file = argv[2];
    if (command == "write") {
        try {
            for (const Keys* keys : {&kFirst, &kFinal})
                for (const auto& [key, value] : *keys)
                    velmora::writeProfileString(file, "Settings", key, value);
        } catch (const velmora::Failure& f) {
            std::fprintf(stderr, "%s\n", f.what());
            return 1;
        }
        return 0;
    }
    int differences = 0;
    for (const auto& [key, value] : kFinal) {
        const std::string read = velmora::readProfileString(file, "Settings", key);
        std::printf("%s %s=[%s]\n", read == value ? "same" : "DIFFERENT", key.c_str(), shown(read).c_str());
        if (read != value)
            ++differences;
    }
    return differences == 0 ? 0 : 1;
}
