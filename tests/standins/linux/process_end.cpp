/*
 * Linux test helpers: processEnded reads the process state from /proc, counting an unreadable
 * entry, a zombie or a dead process as ended, and endProcess sends SIGTERM.
 */
#include "standin_log.h"

#include <csignal>
#include <fstream>
#include <string>

namespace velmora::testing {

bool processEnded(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string content;
    if (!std::getline(stat, content))
        return true;
    // The last ')' is used because the command name in parentheses may itself contain ')'.
    const auto paren = content.find_last_of(')');
    if (paren == std::string::npos || paren + 2 >= content.size())
        return true;
    const char state = content[paren + 2];
    return state == 'Z' || state == 'X';
}

void endProcess(int pid) {
    ::kill(pid, SIGTERM);
}

} // namespace velmora::testing
