#pragma once

#include <optional>
#include <string>
#include <vector>

namespace velmora {

// Splits a parameter string the way Windows programs split their command line:
// blanks separate, double quotes group and are removed.
std::vector<std::string> splitCommandLine(const std::string& parameters);

// How a program started by Launcher::launch ended.
struct ProgramExit {
    enum class Kind {
        Code,    // it ended with an exit code: `value`
        Signal,  // a signal ended it (Linux): `value` is the signal's number
        Unknown, // it has gone, how is not known (not one of ours, or its end was not seen)
    };
    Kind kind = Kind::Unknown;
    int value = 0;
};

// Starting outside programs. Nothing is waited for and a failed start is not
// shown to the user.
class Launcher {
public:
    virtual ~Launcher() = default;
    // Start `program` (a name looked up on PATH, or a path) with the parameter
    // string split into arguments, detached, in `workingFolder` (empty: ours).
    // Returns the started program's process id, or 0 when it could not be started.
    virtual int launch(const std::string& program, const std::string& parameters,
                       const std::string& workingFolder) = 0;
    // Open a web address or a document with the desktop's default handler.
    virtual void shellOpen(const std::string& target) = 0;
    // Start a new instance of an executable by its full path, without arguments.
    virtual void startInstance(const std::string& exePath) = 0;
    // The full path of `program` on PATH, or empty when it is not found.
    virtual std::string findProgram(const std::string& program) const = 0;
    // How the program that launch() started with this process id ended;
    // nothing while it runs.
    virtual std::optional<ProgramExit> programExit(int pid) const = 0;
};

} // namespace velmora
