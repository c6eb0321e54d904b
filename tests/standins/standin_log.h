#pragma once

// Reading what the stand-in programs (vlc, wget) record about each start.

#include <string>
#include <vector>

namespace velmora::testing {

struct StandinRun {
    std::string program; // "vlc" or "wget"
    int pid = 0;
    int sid = 0;                   // session id (Linux)
    std::string cwd;               // working folder
    std::string stdinTarget;       // where standard input points (Linux)
    std::vector<std::string> args; // every argument after the program name
    std::string commandLine;       // the whole command line, where the system keeps one (Windows)
};

// Every run recorded in a log file; lines that cannot be read are skipped.
std::vector<StandinRun> readStandinLog(const std::string& logFile);

// Waits until the log holds at least `count` runs or `timeoutMs` have passed,
// and returns what it holds then. The bound is generous: on a Wine prefix that
// has just been made, several programs started at once can take more than ten
// seconds to come up, and a stand-in that comes after the wait is over is never
// ended by its session.
std::vector<StandinRun> waitForStandinRuns(const std::string& logFile, std::size_t count,
                                           int timeoutMs = 60000);

// True once the process has gone or has ended and waits to be collected.
bool processEnded(int pid);
// Asks a process to end (Linux: SIGTERM; Windows: it is terminated).
void endProcess(int pid);
// Waits until processEnded(pid) or `timeoutMs` have passed; returns processEnded(pid).
bool waitForProcessEnd(int pid, int timeoutMs = 10000);

// While it lives: the stand-in folder leads PATH and the stand-ins log into
// `logFile`. At its end the stand-ins of the log are terminated and PATH and
// the log variable are restored.
class StandinSession {
public:
    explicit StandinSession(std::string logFile);
    ~StandinSession();
    StandinSession(const StandinSession&) = delete;
    StandinSession& operator=(const StandinSession&) = delete;
    const std::string& logFile() const { return m_logFile; }
    static std::string folder();

private:
    std::string m_logFile;
    std::string m_oldPath;
    bool m_hadPath = false;
    std::string m_oldLog;
    bool m_hadLog = false;
};

} // namespace velmora::testing
