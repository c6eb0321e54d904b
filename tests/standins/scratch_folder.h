#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

namespace velmora::testing {

// A fresh folder under the temp folder, removed with everything in it at the end.
class ScratchFolder {
public:
    ScratchFolder() {
        std::mt19937_64 random(
            std::random_device{}() ^
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
        const auto temp = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100 && m_path.empty(); ++attempt) {
            const auto folder = temp / ("velmora-" + std::to_string(random() % 1000000000));
            std::error_code ec;
            if (!std::filesystem::create_directory(folder, ec))
                continue;
            // Closed to other users, as a private temp folder is.
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace, ec);
            m_path = folder.string() + static_cast<char>(std::filesystem::path::preferred_separator);
        }
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    // With a trailing separator ('/', or '\' on Windows).
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace velmora::testing
