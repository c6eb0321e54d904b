#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace velmora {

// A file written as a stream of bytes, with seeking and cutting. Every failure
// throws IoFailure with the path and the system's reason.
class OutputFile {
public:
    // Creates the file, or empties an existing one.
    explicit OutputFile(const std::string& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void seek(std::int64_t position);
    // Writes every byte at the current position.
    void write(const char* data, std::size_t size);
    // Cuts a regular file that is longer than `size` at `size`; a device or a
    // pipe is left as it is.
    void truncate(std::int64_t size);

private:
    std::string m_path;
    std::intptr_t m_handle = -1;
};

} // namespace velmora
