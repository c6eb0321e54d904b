#pragma once

#include <string>
#include <vector>

namespace velmora {

// Splits a parameter string the way Windows programs split their command line:
// blanks separate, double quotes group and are removed.
std::vector<std::string> splitCommandLine(const std::string& parameters);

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
};

} // namespace velmora
