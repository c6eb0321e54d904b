// Reading the command line: which arguments run the program, which answer at
// once, and which are wrong usage.
#include "app/command_line_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

TEST(CommandLineOptions, EachFormIsReadAsQtTakesIt) {
    struct Case {
        std::vector<std::string> arguments;
        CommandLineRequest request;
        bool instanceNamed;
        std::string complaintStart; // empty: no complaint
    };
    using R = CommandLineRequest;
    const std::vector<Case> cases = {
        {{}, R::Run, false, ""},
        {{"-platform", "offscreen", "--reverse", "-style=Fusion", "--stylesheet=a.qss"}, R::Run, false, ""},
        {{"--display", ":3", "-geometry", "640x480", "-sync", "-nograb"}, R::Run, false, ""},
        {{"-name", "tv"}, R::Run, true, ""},
        {{"--name", "tv"}, R::Run, true, ""},
        {{"--webEngineArgs", "--anything", "recording.ts"}, R::Run, false, ""},
        {{"-h"}, R::Help, false, ""},
        {{"-reverse", "--version", "--frobnicate"}, R::Version, false, ""},
        {{"--frobnicate", "--help"}, R::WrongUsage, false, "velmora-player: unknown option '--frobnicate'\n"},
        {{"recording.ts"}, R::WrongUsage, false, "velmora-player: unexpected argument 'recording.ts'\n"},
        {{"-"}, R::WrongUsage, false, "velmora-player: unexpected argument '-'\n"},
        {{"-platform=offscreen"},
         R::WrongUsage,
         false,
         "velmora-player: unknown option '-platform=offscreen'\n"},
        {{"-reverse=1"}, R::WrongUsage, false, "velmora-player: unknown option '-reverse=1'\n"},
        {{"-reverse", "-platform"},
         R::WrongUsage,
         false,
         "velmora-player: option '-platform' needs a value\n"},
        {{"-name"}, R::WrongUsage, false, "velmora-player: option '-name' needs a value\n"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.arguments)
            shown += a + ' ';
        const CommandLineReading reading = readCommandLine(c.arguments);
        EXPECT_EQ(reading.request, c.request) << shown;
        EXPECT_EQ(reading.instanceNamed, c.instanceNamed) << shown;
        EXPECT_EQ(reading.complaint.substr(0, c.complaintStart.size()), c.complaintStart) << shown;
        if (c.request == R::WrongUsage)
            EXPECT_NE(reading.complaint.find(kCommandLineUsage), std::string::npos) << shown;
        else
            EXPECT_EQ(reading.complaint, "") << shown;
    }
}

} // namespace
} // namespace velmora
