// A stand-in for the player ("vlc.exe") or the recorder ("wget.exe") in tests
// on Windows.
//
// It appends one JSON line to the file named by VELMORA_STANDIN_LOG (when set):
//   {"program":"vlc","pid":123,"cwd":"C:\\folder","command_line":"...","args":["-I","dummy",...]}
// "command_line" is the whole command line the system handed over; "args" holds
// every argument after the program name, as the C runtime splits that line.
// Then it runs until it is terminated, or until VELMORA_STANDIN_MAX_SECONDS
// (default 600) have passed, so that a failed test never leaves it behind for long.
//
// The recorder stand-in also creates the file named after "-O" (relative to its
// working folder) with a short placeholder text; with VELMORA_STANDIN_EXIT_STATUS
// it then ends with that exit status, as the Linux stand-in does.

#define WIN32_LEAN_AND_MEAN
#include "platform/json_text.h"

#include <windows.h>

#include <cstdlib>
#include <string>

#ifndef STANDIN_PROGRAM
#error "STANDIN_PROGRAM must name the program this stand-in replaces"
#endif

using velmora::jsonString;

namespace {

std::string environment(const char* name) {
    char value[32768];
    const DWORD n = ::GetEnvironmentVariableA(name, value, sizeof value);
    return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

void appendOnce(const std::string& file, const std::string& bytes) {
    // One write on a handle that appends: lines of stand-ins started together do not mix.
    const HANDLE log = ::CreateFileA(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    ::WriteFile(log, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(log);
}

void logStart(int argc, char** argv) {
    const std::string logFile = environment("VELMORA_STANDIN_LOG");
    if (logFile.empty())
        return;
    char cwd[MAX_PATH * 4] = {};
    ::GetCurrentDirectoryA(sizeof cwd, cwd);
    std::string line = "{\"program\":" + jsonString(STANDIN_PROGRAM) +
                       ",\"pid\":" + std::to_string(::GetCurrentProcessId()) + ",\"cwd\":" + jsonString(cwd) +
                       ",\"command_line\":" + jsonString(::GetCommandLineA()) + ",\"args\":[";
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ',';
        line += jsonString(argv[i]);
    }
    line += "]}\n";
    appendOnce(logFile, line);
}

std::string outputDocument(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-O" && i + 1 < argc)
            return argv[i + 1];
        if (arg.rfind("-O", 0) == 0 && arg.size() > 2)
            return arg.substr(2);
    }
    return {};
}

} // namespace

int main(int argc, char** argv) {
    long maxSeconds = 600;
    if (const std::string limit = environment("VELMORA_STANDIN_MAX_SECONDS"); !limit.empty())
        maxSeconds = std::strtol(limit.c_str(), nullptr, 10);

    bool recorded = false;
    if (std::string(STANDIN_PROGRAM) == "wget") {
        const std::string name = outputDocument(argc, argv);
        if (!name.empty()) {
            const HANDLE document = ::CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (document != INVALID_HANDLE_VALUE) {
                static const char placeholder[] = "velmora stand-in recording\n";
                DWORD written = 0;
                ::WriteFile(document, placeholder, sizeof placeholder - 1, &written, nullptr);
                ::CloseHandle(document);
                recorded = true;
            }
        }
    }
    logStart(argc, argv);
    if (const std::string status = environment("VELMORA_STANDIN_EXIT_STATUS"); recorded && !status.empty())
        return static_cast<int>(std::strtol(status.c_str(), nullptr, 10));
    ::Sleep(maxSeconds > 0 ? static_cast<DWORD>(maxSeconds) * 1000 : INFINITE);
    return 0;
}
