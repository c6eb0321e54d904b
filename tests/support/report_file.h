#pragma once

// CTest runs every test case as a process of its own, several at once. Given a
// report folder (GTEST_OUTPUT=xml:folder/), processes of one program would
// pick the same report name and write over each other; each process gets a
// file of its own instead, named for the program and the cases it runs.

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace velmora::testing {

inline void giveEachRunItsOwnReport(const char* programPath) {
    const std::string output = GTEST_FLAG_GET(output);
    if (output.rfind("xml:", 0) != 0 || (output.back() != '/' && output.back() != '\\'))
        return;
    std::string program = programPath ? programPath : "tests";
    program = program.substr(program.find_last_of("/\\") + 1);
    if (program.size() > 4 && program.compare(program.size() - 4, 4, ".exe") == 0)
        program.resize(program.size() - 4);
    std::string cases = GTEST_FLAG_GET(filter);
    for (char& c : cases)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-'))
            c = '_';
    GTEST_FLAG_SET(output, output + program + "-" + cases + ".xml");
}

} // namespace velmora::testing
