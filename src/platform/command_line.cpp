#include "platform/launcher.h"

namespace velmora {

// The rules of the Windows C runtime for every argument after the program name:
// blanks and tabs separate arguments outside double quotes; a double quote
// starts or ends a quoted part and is removed; two double quotes inside a
// quoted part give one literal double quote; backslashes are literal except
// before a double quote, where each pair gives one backslash and an odd one
// left over makes the double quote literal. An empty quoted part ("") is an
// argument of its own.
std::vector<std::string> splitCommandLine(const std::string& parameters) {
    std::vector<std::string> arguments;
    const std::size_t size = parameters.size();
    std::size_t i = 0;
    for (;;) {
        while (i < size && (parameters[i] == ' ' || parameters[i] == '\t'))
            ++i;
        if (i >= size)
            break;
        std::string argument;
        bool quoted = false;
        while (i < size) {
            const char c = parameters[i];
            if (c == '\\') {
                std::size_t count = 0;
                while (i < size && parameters[i] == '\\') {
                    ++count;
                    ++i;
                }
                if (i < size && parameters[i] == '"') {
                    argument.append(count / 2, '\\');
                    if (count % 2 == 1) {
                        argument += '"';
                        ++i;
                    }
                } else {
                    argument.append(count, '\\');
                }
                continue;
            }
            if (c == '"') {
                if (quoted && i + 1 < size && parameters[i + 1] == '"') {
                    argument += '"';
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            if (!quoted && (c == ' ' || c == '\t'))
                break;
            argument += c;
            ++i;
        }
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

} // namespace velmora
