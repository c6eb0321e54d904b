#pragma once

#include "http/destination.h"
#include "platform/output_file.h"

#include <string>

namespace velmora::http {

// Writes to a file, replacing it. Throws IoFailure when it cannot be created.
class FileDestination : public Destination {
public:
    explicit FileDestination(const std::string& path);
    ~FileDestination() override;
    std::int64_t position() const override;
    void seek(std::int64_t position) override;
    void write(const char* data, std::size_t size) override;
    void truncate() override;

private:
    OutputFile m_file;
    std::int64_t m_pos = 0;
};

} // namespace velmora::http
