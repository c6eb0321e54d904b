#include "standin_log.h"

#include "test_system.h"
#include "wait.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

namespace velmora::testing {

namespace {

// A reader for the flat JSON objects the stand-ins write: strings, integers
// and one array of strings.
class LineReader {
public:
    explicit LineReader(const std::string& text)
        : m_text(text) {}

    // Any syntax it does not expect makes the whole line unreadable (nullopt), so a line cut off
    // before its closing brace is skipped rather than yielding a partial run.
    std::optional<StandinRun> run() {
        StandinRun result;
        skipBlanks();
        if (!take('{'))
            return std::nullopt;
        for (;;) {
            skipBlanks();
            auto key = string();
            skipBlanks();
            if (!key || !take(':'))
                return std::nullopt;
            skipBlanks();
            // "args" is the only array accepted; it may hold strings only, and "[]" leaves args
            // empty.
            if (*key == "args") {
                if (!take('['))
                    return std::nullopt;
                skipBlanks();
                if (!take(']')) {
                    for (;;) {
                        skipBlanks();
                        auto value = string();
                        if (!value)
                            return std::nullopt;
                        result.args.push_back(*value);
                        skipBlanks();
                        if (take(']'))
                            break;
                        if (!take(','))
                            return std::nullopt;
                    }
                }
            } else if (peek() == '"') {
                // A string under a key other than the four known ones is read and dropped, and the
                // line still counts.
                auto value = string();
                if (!value)
                    return std::nullopt;
                if (*key == "program")
                    result.program = *value;
                else if (*key == "cwd")
                    result.cwd = *value;
                else if (*key == "stdin")
                    result.stdinTarget = *value;
                else if (*key == "command_line")
                    result.commandLine = *value;
            } else {
                // Any value that is not a string or an array must be an integer, so a value such
                // as true fails the line; only pid and sid are kept.
                auto value = integer();
                if (!value)
                    return std::nullopt;
                if (*key == "pid")
                    result.pid = *value;
                else if (*key == "sid")
                    result.sid = *value;
            }
            skipBlanks();
            if (take('}'))
                return result;
            if (!take(','))
                return std::nullopt;
        }
    }

private:
    // Yields '\0' past the end, so every loop that tests a character stops there without a bounds
    // check of its own.
    char peek() const { return m_at < m_text.size() ? m_text[m_at] : '\0'; }
    bool take(char c) {
        if (peek() != c)
            return false;
        ++m_at;
        return true;
    }
    void skipBlanks() {
        while (peek() == ' ' || peek() == '\t')
            ++m_at;
    }
    std::optional<int> integer() {
        const std::size_t start = m_at;
        if (peek() == '-')
            ++m_at;
        while (peek() >= '0' && peek() <= '9')
            ++m_at;
        if (m_at == start)
            return std::nullopt;
        return std::atoi(m_text.substr(start, m_at - start).c_str());
    }
    std::optional<std::string> string() {
        if (!take('"'))
            return std::nullopt;
        std::string out;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at++];
            if (c == '"')
                return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_at >= m_text.size())
                return std::nullopt;
            const char e = m_text[m_at++];
            switch (e) {
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                if (m_at + 4 > m_text.size())
                    return std::nullopt;
                out += static_cast<char>(std::strtol(m_text.substr(m_at, 4).c_str(), nullptr, 16));
                m_at += 4;
                break;
            }
            default:
                out += e;
            }
        }
        return std::nullopt;
    }

    // Refers to the caller's string, which must outlive the reader; readStandinLog keeps the line
    // alive for the whole parse.
    const std::string& m_text;
    std::size_t m_at = 0;
};

} // namespace

std::vector<StandinRun> readStandinLog(const std::string& logFile) {
    std::vector<StandinRun> runs;
    // A missing or unopenable file gives no runs, since the first getline fails.
    std::ifstream in(logFile, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (auto run = LineReader(line).run())
            runs.push_back(std::move(*run));
    }
    return runs;
}

// Rereads the log from the start on each poll and keeps the last read, so after a timeout it can
// return fewer than count runs.
std::vector<StandinRun> waitForStandinRuns(const std::string& logFile, std::size_t count, int timeoutMs) {
    std::vector<StandinRun> runs;
    pollUntil([&] { return (runs = readStandinLog(logFile)).size() >= count; },
              std::chrono::milliseconds(timeoutMs), std::chrono::milliseconds(20));
    return runs;
}

bool waitForProcessEnd(int pid, int timeoutMs) {
    return pollUntil([pid] { return processEnded(pid); }, std::chrono::milliseconds(timeoutMs),
                     std::chrono::milliseconds(20));
}

std::string StandinSession::folder() {
    return VELMORA_STANDIN_DIR;
}

StandinSession::StandinSession(std::string logFile)
    : m_logFile(std::move(logFile)) {
    // Whether each variable existed is kept apart from its value, so the destructor can remove a
    // variable that was absent instead of leaving it set to an empty string.
    if (const char* path = std::getenv("PATH")) {
        m_hadPath = true;
        m_oldPath = path;
    }
    if (const char* log = std::getenv("VELMORA_STANDIN_LOG")) {
        m_hadLog = true;
        m_oldLog = log;
    }
    setEnvironment("PATH", folder() + (m_hadPath ? pathListSeparator() + m_oldPath : std::string()));
    setEnvironment("VELMORA_STANDIN_LOG", m_logFile);
}

StandinSession::~StandinSession() {
    for (const auto& run : readStandinLog(m_logFile))
        if (run.pid > 0 && !processEnded(run.pid))
            endProcess(run.pid);
    setEnvironment("PATH", m_hadPath ? std::optional<std::string>(m_oldPath) : std::nullopt);
    setEnvironment("VELMORA_STANDIN_LOG", m_hadLog ? std::optional<std::string>(m_oldLog) : std::nullopt);
}

} // namespace velmora::testing
