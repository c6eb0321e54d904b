/*
 * Checks the program's arguments before Qt sees them. A help or version request ends the scan and
 * wins. Every other argument must be a known Qt option, and its value is consumed when the option
 * needs one. Checking stops at --webEngineArgs. The returned reading carries the request, the
 * complaint text for wrong usage, and whether -name was given.
 */
#include "app/command_line_options.h"

#include <string_view>

namespace velmora {

// The usage text is appended to every complaint so that the right form is shown next to the
// mistake.
const char* const kCommandLineUsage = "Usage: velmora-player [-h|--help] [-v|--version] [Qt options]\n";

const char* const kCommandLineHelp =
    "Velmora Player shows the channel page of an Enigma-1 (DreamBox) satellite receiver,\n"
    "plays the channel picked there in VLC and can record it with wget.\n"
    "\n"
    "  -h, --help      show this help and exit\n"
    "  -v, --version   show the version and exit\n"
    "\n"
    "Qt's own options are taken as well (for example -platform NAME, -display DISPLAY,\n"
    "-style STYLE, -reverse; see qt6options(7)); every argument after --webEngineArgs\n"
    "goes to the browser engine.\n"
    "\n"
    "The settings (config.ini), the parental lock list (lst.lck), the timers this\n"
    "program records itself (timers.lst), downloaded updates and the recordings\n"
    "(Record/) live in the program's folder; the velmora-player start script of an\n"
    "installation keeps that folder for each user in ~/.local/share/velmora-player.\n"
    "More in velmora-player(1).\n";

namespace {

// Qt's own command-line options, and whether each takes a value.
struct QtOption {
    std::string_view name;
    bool takesValue;
};
// For options that take a value, the value comes from the next argument. Only style, stylesheet
// and qmljsdebugger may instead carry it after "=".
constexpr QtOption kQtOptions[] = {
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"qwindowtitle", true},
    {"qwindowicon", true},
    {"session", true},
    {"qmljsdebugger", true},
    {"style", true},
    {"stylesheet", true},
    {"display", true},
    {"geometry", true},
    {"title", true},
    {"icon", true},
    {"name", true},
    {"visual", true},
    {"reverse", false},
    {"widgetcount", false},
    {"sync", false},
    {"nograb", false},
    {"dograb", false},
    {"cmap", false},
};

} // namespace

// Every entry is checked, so the program's own path must not be among the arguments. A word
// without a dash is refused as unexpected.
CommandLineReading readCommandLine(const std::vector<std::string>& arguments) {
    CommandLineReading reading;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // The first decisive argument wins. In "-x --help", -x is refused before --help is
        // reached.
        if (argument == "-h" || argument == "--help") {
            reading.request = CommandLineRequest::Help;
            return reading;
        }
        if (argument == "-v" || argument == "--version") {
            reading.request = CommandLineRequest::Version;
            return reading;
        }
        // Nothing after this marker is checked; everything from here on is left to the browser
        // engine.
        if (argument == "--webEngineArgs")
            break;
        std::string_view name = argument;
        // "--style" and "-style" both become "style". A lone "-" becomes empty and is refused as
        // unexpected. "--" loses one dash, leaving "-", which no option matches.
        if (name.size() > 1 && name[0] == '-')
            name.remove_prefix(name.size() > 2 && name[1] == '-' ? 2 : 1);
        else
            name = {};
        const std::size_t equals = name.find('=');
        const std::string_view withValue = name.substr(0, equals);
        const QtOption* option = nullptr;
        for (const QtOption& known : kQtOptions) {
            // The table's names are distinct, so at most one entry matches.
            if (known.name == (equals == std::string_view::npos ? name : withValue))
                option = &known;
        }
        // Only these three take their value after "=".
        if (option && equals != std::string_view::npos && withValue != "style" && withValue != "stylesheet" &&
            withValue != "qmljsdebugger")
            option = nullptr;
        if (option == nullptr) {
            reading.request = CommandLineRequest::WrongUsage;
            reading.complaint =
                std::string("velmora-player: ") + (name.empty() ? "unexpected argument" : "unknown option") +
                " '" + arguments[i] + "'\n" + kCommandLineUsage + "Try 'velmora-player --help' for more.\n";
            return reading;
        }
        // "-platform xcb" consumes "xcb" without checking it, so "-display -v" takes "-v" as the
        // value. A value-taking option as the last argument is refused.
        if (option->takesValue && equals == std::string_view::npos) {
            if (i + 1 >= arguments.size()) {
                reading.request = CommandLineRequest::WrongUsage;
                reading.complaint =
                    "velmora-player: option '" + arguments[i] + "' needs a value\n" + kCommandLineUsage;
                return reading;
            }
            ++i;
        }
        // "-name=x" never gets here, since -name may not carry its value after "=".
        if (option->name == "name")
            reading.instanceNamed = true;
    }
    return reading;
}

} // namespace velmora
