/*
 * Implements the file service with the Win32 ANSI calls. Throwing failures carry the path and the
 * GetLastError text, while the boolean methods only report whether the system call worked. File
 * owns one handle, and writeWith gives the plain writers one open, write-all and close path.
 * writePrivateFile and replaceFile write a scratch file named from the target, the process id and
 * a counter, then rename it over the target.
 */
#define WIN32_LEAN_AND_MEAN
#include "platform/failure.h"
#include "platform/windows/windows_platform.h"

#include <windows.h>

#include <atomic>

namespace velmora::windowsos {

namespace {

// Closes its handle on leaving scope. Both INVALID_HANDLE_VALUE and null count as no handle.
class File {
public:
    explicit File(HANDLE handle)
        : m_handle(handle) {}
    ~File() {
        if (open())
            ::CloseHandle(m_handle);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    bool open() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }
    HANDLE get() const { return m_handle; }
    // Marks the handle closed before closing, so the destructor never closes it twice. It returns
    // the result, so a failure at close counts as a write failure.
    bool close() {
        const HANDLE handle = m_handle;
        m_handle = INVALID_HANDLE_VALUE;
        return ::CloseHandle(handle) != 0;
    }

private:
    HANDLE m_handle;
};

// Must run right after the failing call, before another call resets the last error. This is why
// callers below take it before DeleteFileA.
std::string reason() {
    return systemErrorText(::GetLastError());
}

// WriteFile takes a DWORD length, so data goes in chunks of at most 1 GiB: 3 GiB takes three
// calls. Each call advances by what it actually wrote.
bool writeAll(HANDLE file, const char* data, std::size_t size) {
    while (size > 0) {
        const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!::WriteFile(file, data, chunk, &written, nullptr))
            return false;
        data += written;
        size -= written;
    }
    return true;
}

DWORD attributesOf(const std::string& path) {
    // An empty path is never queried, so fileExists("") and folderExists("") are false.
    return path.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesA(path.c_str());
}

// `openFailure` only picks the message for a failed open, so createFile can say "Cannot create
// file".
void writeWith(const std::string& path, const std::string& bytes, DWORD access, DWORD disposition,
               const char* openFailure = "Cannot open file") {
    File file(::CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.open())
        throw IoFailure(openFailure + (" \"" + path + "\". ") + reason());
    // The close runs only after every byte is written. Otherwise the destructor closes the handle.
    if (!writeAll(file.get(), bytes.data(), bytes.size()) || !file.close())
        throw IoFailure("Cannot write to file \"" + path + "\". " + reason());
}

} // namespace

bool WindowsFiles::fileExists(const std::string& path) const {
    const DWORD attributes = attributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool WindowsFiles::folderExists(const std::string& path) const {
    const DWORD attributes = attributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::optional<std::uint64_t> WindowsFiles::freeSpace(const std::string& folder) const {
    ULARGE_INTEGER available{};
    // Counts the bytes free to the calling user. An empty folder name or a failed query gives
    // none.
    if (folder.empty() || !::GetDiskFreeSpaceExA(folder.c_str(), &available, nullptr, nullptr))
        return std::nullopt;
    return available.QuadPart;
}

bool WindowsFiles::removeFile(const std::string& path) {
    // A folder or a missing path gives false without calling DeleteFileA.
    return fileExists(path) && ::DeleteFileA(path.c_str()) != 0;
}

bool WindowsFiles::createFolder(const std::string& path) {
    return ::CreateDirectoryA(path.c_str(), nullptr) != 0;
}

bool WindowsFiles::renameFile(const std::string& from, const std::string& to) {
    // MoveFileA fails when `to` already exists.
    return ::MoveFileA(from.c_str(), to.c_str()) != 0;
}

bool WindowsFiles::makeExecutable(const std::string& path) {
    // A program runs by its name; there is no mark to set, only a file to find.
    return fileExists(path);
}

bool WindowsFiles::copyFile(const std::string& from, const std::string& to) {
    // FALSE lets the copy overwrite an existing `to`.
    return ::CopyFileA(from.c_str(), to.c_str(), FALSE) != 0;
}

bool WindowsFiles::moveFile(const std::string& from, const std::string& to) {
    // Across volumes the file is copied and the original removed; an existing target stays.
    return ::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_COPY_ALLOWED) != 0;
}

std::vector<FolderEntry> WindowsFiles::listFolder(const std::string& path) const {
    std::vector<FolderEntry> entries;
    const bool separated = !path.empty() && (path.back() == '\\' || path.back() == '/');
    WIN32_FIND_DATAA found{};
    // "C:\x" and "C:\x\" both search "C:\x\*". Every name the search returns is kept, "." and ".."
    // included where the system lists them.
    const HANDLE search = ::FindFirstFileA((path + (separated ? "*" : "\\*")).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return entries;
    do {
        FolderEntry entry;
        entry.name = found.cFileName;
        entry.isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // Folders keep FolderEntry's default size.
        if (!entry.isFolder)
            entry.size = static_cast<std::uint64_t>(found.nFileSizeHigh) << 32 | found.nFileSizeLow;
        entries.push_back(std::move(entry));
    } while (::FindNextFileA(search, &found));
    ::FindClose(search);
    return entries;
}

std::string WindowsFiles::readFile(const std::string& path) const {
    // Sharing delete as well lets the file be read while another program renames or removes it.
    File file(::CreateFileA(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.open())
        throw IoFailure("Cannot open file \"" + path + "\". " + reason());
    std::string content;
    char buffer[65536];
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr))
            throw IoFailure("Cannot read file \"" + path + "\". " + reason());
        // A successful read of 0 bytes marks the end of the file.
        if (n == 0)
            break;
        content.append(buffer, n);
    }
    return content;
}

void WindowsFiles::writeFile(const std::string& path, const std::string& bytes) {
    writeWith(path, bytes, GENERIC_WRITE, CREATE_ALWAYS);
}

void WindowsFiles::createFile(const std::string& path, const std::string& bytes) {
    // Differs from writeFile only in the message for a failed open.
    writeWith(path, bytes, GENERIC_WRITE, CREATE_ALWAYS, "Cannot create file");
}

// True only when this call created the file, which is left empty. False only when a file is
// already there; a folder at the path or any other error throws.
bool WindowsFiles::createNewFile(const std::string& path) {
    File file(::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.open())
        return true;
    const DWORD error = ::GetLastError();
    if ((error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) && fileExists(path))
        return false;
    throw IoFailure("Cannot create file \"" + path + "\". " + systemErrorText(error));
}

void WindowsFiles::appendFile(const std::string& path, const std::string& bytes) {
    // Every write goes to the end of the file, whatever else writes to it.
    writeWith(path, bytes, FILE_APPEND_DATA, OPEN_ALWAYS);
}

// A new owner-only file beside the target, put in its place in one step.
void WindowsFiles::writePrivateFile(const std::string& path, const std::string& bytes) {
    // The process id and this counter keep scratch names apart across processes and threads:
    // "a.ini" in process 412 first becomes "a.ini.412-0.tmp".
    static std::atomic<unsigned> counter{0};
    const std::string scratch =
        path + "." + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(counter++) + ".tmp";
    File file(createOwnerOnlyFile(scratch));
    if (!file.open())
        throw IoFailure("Cannot open file \"" + path + "\". " + reason());
    const bool written = writeAll(file.get(), bytes.data(), bytes.size()) && file.close();
    // The rename replaces any existing target. On failure the scratch file is removed after the
    // reason is taken.
    if (!written || !::MoveFileExA(scratch.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        const std::string why = reason();
        ::DeleteFileA(scratch.c_str());
        throw IoFailure("Cannot write to file \"" + path + "\". " + why);
    }
}

void WindowsFiles::replaceFile(const std::string& path, const std::string& bytes, const std::string& backup,
                               bool executable) {
    (void)executable; // a program runs by its name alone
    // `.new` scratch names come from their own counter, separate from writePrivateFile's.
    static std::atomic<unsigned> counter{0};
    const std::string scratch =
        path + "." + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(counter++) + ".new";
    {
        // CREATE_NEW with no sharing: a leftover file of that name makes the call fail instead of
        // being overwritten, and nothing else opens the scratch meanwhile.
        File file(::CreateFileA(scratch.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
        if (!file.open())
            throw IoFailure("Cannot create file \"" + path + "\". " + reason());
        // The flush puts the bytes on disk before any rename makes them the target.
        const bool written = writeAll(file.get(), bytes.data(), bytes.size()) &&
                             ::FlushFileBuffers(file.get()) && file.close();
        if (!written) {
            const std::string why = reason();
            ::DeleteFileA(scratch.c_str());
            throw IoFailure("Cannot write to file \"" + path + "\". " + why);
        }
    }
    // A running program's file can be renamed but not replaced: it moves to
    // the backup name first, and comes back when the new file cannot follow.
    const bool hadFile = fileExists(path);
    bool movedAside = false;
    // Any old backup is deleted first, because the move without REPLACE_EXISTING would fail on it.
    // Write-through returns only once the move is on disk.
    if (!backup.empty() && hadFile) {
        ::DeleteFileA(backup.c_str());
        movedAside = ::MoveFileExA(path.c_str(), backup.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
        if (!movedAside) {
            const std::string why = reason();
            ::DeleteFileA(scratch.c_str());
            throw IoFailure("Cannot create file \"" + backup + "\". " + why);
        }
    }
    // The order is: new bytes written, old file moved aside, new file moved in. Without a backup,
    // a failed move leaves the target as it was.
    if (!::MoveFileExA(scratch.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const std::string why = reason();
        ::DeleteFileA(scratch.c_str());
        if (movedAside)
            ::MoveFileExA(backup.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH);
        throw IoFailure("Cannot write to file \"" + path + "\". " + why);
    }
}

} // namespace velmora::windowsos
