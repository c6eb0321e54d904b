#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

struct ProcessEntry {
    std::uint32_t pid = 0;
    std::string image; // image file name as the system reports it
};

// The image name the system lists a program file of this name under: the name
// itself on Linux, the name with ".exe" on Windows.
std::string imageNameOf(const std::string& program);

// The running processes and their termination.
class Processes {
public:
    virtual ~Processes() = default;
    // Every running process; empty when the list cannot be taken.
    virtual std::vector<ProcessEntry> list() const = 0;
    // Request the end of one process; true when the request was accepted. Not awaited.
    virtual bool terminate(std::uint32_t pid) = 0;
};

} // namespace velmora
