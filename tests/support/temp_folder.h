#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>

namespace velmora::testing {

// A fresh folder, closed to other users, removed with everything in it at the
// end (write permission a test took away is given back first).
class TempFolder {
public:
    // Under the system's temporary folder, or under `parent`.
    explicit TempFolder(const std::filesystem::path& parent = std::filesystem::temp_directory_path()) {
        std::mt19937_64 random(
            std::random_device{}() ^
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
        for (int attempt = 0; attempt < 100 && m_path.empty(); ++attempt) {
            const auto folder = parent / ("velmora-" + std::to_string(random() % 1000000000));
            std::error_code ec;
            if (!std::filesystem::create_directory(folder, ec))
                continue;
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace, ec);
            m_path = folder.string() + static_cast<char>(std::filesystem::path::preferred_separator);
        }
        if (m_path.empty())
            throw std::runtime_error("cannot create a temporary folder under " + parent.string());
    }
    ~TempFolder() {
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(m_path, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->is_directory(ec))
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ec);
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // With a trailing separator ('/').
    const std::string& path() const { return m_path; }
    // path() + name
    std::string file(const std::string& name) const { return m_path + name; }

private:
    std::string m_path;
};

// The whole content of a file; empty when it cannot be read.
inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the content of a file (creating it) with exactly these bytes.
inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

} // namespace velmora::testing
