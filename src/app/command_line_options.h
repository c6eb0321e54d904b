#pragma once

#include <string>
#include <vector>

namespace velmora {

// What the command line asks for.
enum class CommandLineRequest { Run, Help, Version, WrongUsage };

struct CommandLineReading {
    CommandLineRequest request = CommandLineRequest::Run;
    // Qt's -name option was given: the window's instance name is the user's.
    bool instanceNamed = false;
    // For wrong usage: what to say on standard error, the usage included.
    std::string complaint;
};

// The usage line and the help text of --help.
extern const char* const kCommandLineUsage;
extern const char* const kCommandLineHelp;

// Reads the arguments after the program's name, before anything needs a
// display. -h/--help and -v/--version win where they stand; Qt's options pass
// (with one dash or two, as Qt takes them, a value after a blank or, for
// -style, -stylesheet and -qmljsdebugger, after "="), and so does everything
// after --webEngineArgs; anything else is wrong usage.
CommandLineReading readCommandLine(const std::vector<std::string>& arguments);

} // namespace velmora
