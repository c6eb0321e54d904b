#pragma once

// CTest runs every test case as a process of its own, several at once. Given a
// report folder (GTEST_OUTPUT=xml:folder/), processes of one program would
// pick the same report name and write over each other; each process gets a
// file of its own instead, named for the program and the cases it runs.

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace velmora::testing {

// Called before InitGoogleTest, which sets up the report from the flag.
inline void giveEachRunItsOwnReport(int argc, char** argv) {
    const std::string output = GTEST_FLAG_GET(output);
    if (output.rfind("xml:", 0) != 0 || (output.back() != '/' && output.back() != '\\'))
        return;
    std::string program = argc > 0 ? argv[0] : "tests";
    program = program.substr(program.find_last_of("/\\") + 1);
    if (program.size() > 4 && program.compare(program.size() - 4, 4, ".exe") == 0)
        program.resize(program.size() - 4);
    std::string cases = "all";
    const std::string filterFlag = "--gtest_filter=";
    for (int i = 1; i < argc; ++i)
        if (std::string argument = argv[i]; argument.rfind(filterFlag, 0) == 0)
            cases = argument.substr(filterFlag.size());
    for (char& c : cases)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-'))
            c = '_';
    GTEST_FLAG_SET(output, output + program + "-" + cases + ".xml");
}

} // namespace velmora::testing
