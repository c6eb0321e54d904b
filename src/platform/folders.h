#pragma once

#include <string>

namespace velmora {

// Folder lookups. Every folder ends with the system's separator ('/', or '\'
// on Windows), except the program files folder.
class Folders {
public:
    virtual ~Folders() = default;
    // Folder of the running executable, links resolved, with its separator.
    virtual std::string exeFolder() const = 0;
    // Full path of the running executable.
    virtual std::string exePath() const = 0;
    // The program files folder, without trailing '/'; empty when unknown.
    virtual std::string programFilesFolder() const = 0;
    // The user's own temporary folder, which nobody else can enter, with its
    // separator; empty when there is no safe one (whatever needs it then fails
    // as a write would).
    virtual std::string tempFolder() const = 0;
    // The per-user application data folder, with its separator; empty when unknown.
    virtual std::string appDataFolder() const = 0;
};

} // namespace velmora
