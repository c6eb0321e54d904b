/*
 * Gives each test a folder of its own under the system's temporary folder and removes it, with
 * everything in it, when the object goes. The constructor tries up to 100 random names until
 * creating one succeeds, then gives it owner-only permissions. The destructor first gives owner
 * permissions back to every folder below, so files inside folders a test made read-only can still
 * be deleted. readBytes and writeBytes read and replace a whole file in binary mode.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>

namespace velmora::testing {

// A fresh folder under the system's temporary folder, removed with its content.
class TempFolder {
public:
    TempFolder() {
        std::mt19937_64 random(std::random_device{}());
        // create_directory returns false when the name already exists, so a taken name costs an
        // attempt instead of reusing someone else's folder.
        for (int attempt = 0; attempt < 100 && m_path.empty(); ++attempt) {
            const auto folder = std::filesystem::temp_directory_path() /
                                ("velmora-settings-" + std::to_string(random() % 1000000000));
            std::error_code ec;
            if (std::filesystem::create_directory(folder, ec))
                m_path = folder.string() + "/";
        }
        if (m_path.empty())
            throw std::runtime_error("cannot create a temporary folder");
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
    }
    // Every step passes an error_code, so the destructor never throws and ignores what it cannot
    // undo.
    ~TempFolder() {
        std::error_code ec;
        // Give back write permission that a test took away, so everything can go.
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

    // Path with a trailing '/'.
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + name; }

private:
    std::string m_path;
};

// A missing or unreadable file gives an empty string.
inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates or truncates the file; a failed write is not reported.
inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

} // namespace velmora::testing
