/*
 * Implements the LinuxFiles file operations over POSIX calls, sharing a few helpers: Fd closes a
 * descriptor when it leaves scope, writeAll loops over short writes, copyContent copies bytes, and
 * renameNoReplace renames without overwriting. Methods that return bool report failure as false
 * and leave errno set, while the reading and writing methods throw IoFailure carrying the strerror
 * text. writePrivateFile and replaceFile build the new content in a scratch file beside the target
 * and then rename it over the target, so the path holds either the old content or the new content,
 * never a mix.
 */
#include "platform/failure.h"
#include "platform/linux/linux_platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace velmora::linuxos {

namespace {

// Owns one descriptor. A negative value means there is nothing to close, so a failed open can be
// held and then tested with get().
class Fd {
public:
    explicit Fd(int fd)
        : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Hands the descriptor to the caller so that close can be called explicitly and its result
    // checked; after this, the destructor does nothing.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// write may take fewer bytes than asked, so the loop continues from where it stopped: for 100
// bytes, a write that takes 60 is followed by one for the remaining 40. An interrupted call is
// retried, and any other error returns false with errno set.
bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string reason() {
    return std::strerror(errno);
}

void writeWithFlags(const std::string& path, const std::string& bytes, int flags,
                    const char* openFailure = "Cannot open file") {
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0666));
    if (fd.get() < 0)
        throw IoFailure(openFailure + (" \"" + path + "\". ") + reason());
    if (!writeAll(fd.get(), bytes.data(), bytes.size()))
        throw IoFailure("Cannot write to file \"" + path + "\". " + reason());
    // Some write errors only show up at close, so its result counts as part of the write.
    if (::close(fd.release()) != 0)
        throw IoFailure("Cannot write to file \"" + path + "\". " + reason());
}

// Refuses a folder as the source. The target is created with the source's permission bits, or
// truncated if it exists. On failure a partly written target can remain, and callers remove it.
bool copyContent(const std::string& from, const std::string& to) {
    Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        return false;
    struct stat st {};
    if (::fstat(in.get(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 0777));
    if (out.get() < 0)
        return false;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        if (!writeAll(out.get(), buffer, static_cast<std::size_t>(n)))
            return false;
    }
    return ::close(out.release()) == 0;
}

// Rename that never replaces an existing target.
int renameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL or ENOSYS means the flag is unsupported. Any other error, including EEXIST for an
    // existing target, is passed back as it is.
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // File systems without the flag: check first, then rename.
    struct stat st {};
    // lstat makes a dangling link at the target count as taken.
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from.c_str(), to.c_str());
}

} // namespace

bool LinuxFiles::fileExists(const std::string& path) const {
    struct stat st {};
    // stat follows links. Any non-folder counts as a file, and an empty path is false without a
    // system call.
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool LinuxFiles::folderExists(const std::string& path) const {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::uint64_t> LinuxFiles::freeSpace(const std::string& folder) const {
    struct statvfs fs {};
    if (folder.empty() || ::statvfs(folder.c_str(), &fs) != 0)
        return std::nullopt;
    // Blocks available to unprivileged users, multiplied by the fragment size: 1000 blocks of 4096
    // bytes give 4096000 bytes.
    return static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
}

bool LinuxFiles::removeFile(const std::string& path) {
    struct stat st {};
    // lstat means a link to a folder is removed as the link itself, while a real folder is
    // refused.
    if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    return ::unlink(path.c_str()) == 0;
}

bool LinuxFiles::createFolder(const std::string& path) {
    return ::mkdir(path.c_str(), 0777) == 0;
}

bool LinuxFiles::renameFile(const std::string& from, const std::string& to) {
    return renameNoReplace(from, to) == 0;
}

bool LinuxFiles::copyFile(const std::string& from, const std::string& to) {
    return copyContent(from, to);
}

bool LinuxFiles::moveFile(const std::string& from, const std::string& to) {
    if (renameNoReplace(from, to) == 0)
        return true;
    // Only a move across file systems falls through to copying; every other failure, including an
    // existing target, is final.
    if (errno != EXDEV)
        return false;
    // Another file system: copy, then remove the original. Never replace.
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0 || !fileExists(from))
        return false;
    // A partial copy is removed so that no half file is left at the target.
    if (!copyContent(from, to)) {
        ::unlink(to.c_str());
        return false;
    }
    // If the original cannot be removed, the result is false even though the complete copy
    // remains.
    return ::unlink(from.c_str()) == 0;
}

std::vector<FolderEntry> LinuxFiles::listFolder(const std::string& path) const {
    std::vector<FolderEntry> entries;
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr)
        return entries;
    const std::string prefix = (!path.empty() && path.back() == '/') ? path : path + "/";
    while (const dirent* d = ::readdir(dir)) {
        FolderEntry entry;
        entry.name = d->d_name;
        struct stat st {};
        // stat follows links, so a link to a folder is listed as a folder. When stat fails, as for
        // a dangling link, d_type decides instead and size keeps its default.
        if (::stat((prefix + entry.name).c_str(), &st) == 0) {
            entry.isFolder = S_ISDIR(st.st_mode);
            entry.size = entry.isFolder ? 0 : static_cast<std::uint64_t>(st.st_size);
        } else {
            entry.isFolder = d->d_type == DT_DIR;
        }
        entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    return entries;
}

std::string LinuxFiles::readFile(const std::string& path) const {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        throw IoFailure("Cannot open file \"" + path + "\". " + reason());
    struct stat st {};
    // Opening a folder read-only succeeds, so it is refused here instead of failing later in read;
    // a failed fstat alone does not stop the read.
    if (::fstat(fd.get(), &st) == 0 && S_ISDIR(st.st_mode))
        throw IoFailure("Cannot open file \"" + path + "\". " + std::strerror(EISDIR));
    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw IoFailure("Cannot read file \"" + path + "\". " + reason());
        }
        if (n == 0)
            break;
        content.append(buffer, static_cast<std::size_t>(n));
    }
    return content;
}

void LinuxFiles::writeFile(const std::string& path, const std::string& bytes) {
    writeWithFlags(path, bytes, O_TRUNC);
}

void LinuxFiles::createFile(const std::string& path, const std::string& bytes) {
    writeWithFlags(path, bytes, O_TRUNC, "Cannot create file");
}

bool LinuxFiles::makeExecutable(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    // Keeps the existing bits, including setuid, setgid and sticky (07777), and adds execute for
    // owner, group and others.
    return ::chmod(path.c_str(), (st.st_mode & 07777) | S_IXUSR | S_IXGRP | S_IXOTH) == 0;
}

bool LinuxFiles::createNewFile(const std::string& path) {
    // O_EXCL makes the result true only when this call created the file.
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() >= 0)
        return true;
    int error = errno;
    if (error == EEXIST) {
        struct stat st {};
        // As fileExists sees it: anything but a folder.
        if (::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
            return false;
        // st is zero-initialized, so when the second stat fails the error stays EEXIST.
        error = S_ISDIR(st.st_mode) ? EISDIR : EEXIST;
    }
    throw IoFailure("Cannot create file \"" + path + "\". " + std::strerror(error));
}

void LinuxFiles::appendFile(const std::string& path, const std::string& bytes) {
    writeWithFlags(path, bytes, O_APPEND);
}

// A new owner-only file beside the target, renamed over it: the rename
// replaces only a name this user may replace (in a shared folder with the
// sticky bit, never another user's file or link), and never writes through it.
void LinuxFiles::writePrivateFile(const std::string& path, const std::string& bytes) {
    // mkostemp replaces XXXXXX with unique characters and creates the file exclusively with
    // owner-only permissions.
    std::string scratch = path + ".XXXXXX";
    Fd fd(::mkostemp(scratch.data(), O_CLOEXEC));
    if (fd.get() < 0)
        throw IoFailure("Cannot open file \"" + path + "\". " + reason());
    // The && chain stops at the first failing step, leaving its errno for reason(); if close is
    // never reached, Fd closes the descriptor.
    const bool written = ::fchmod(fd.get(), 0600) == 0 && writeAll(fd.get(), bytes.data(), bytes.size()) &&
                         ::close(fd.release()) == 0;
    if (!written || ::rename(scratch.c_str(), path.c_str()) != 0) {
        const std::string why = reason();
        ::unlink(scratch.c_str());
        throw IoFailure("Cannot write to file \"" + path + "\". " + why);
    }
}

void LinuxFiles::replaceFile(const std::string& path, const std::string& bytes, const std::string& backup,
                             bool executable) {
    struct stat old {};
    // Only a regular file, reached through any links, supplies its permissions; otherwise 0644 is
    // used. For example, 0640 with executable set becomes 0751.
    const bool hadFile = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    mode_t mode = hadFile ? old.st_mode & 0777 : 0644;
    if (executable)
        mode |= S_IXUSR | S_IXGRP | S_IXOTH;
    std::string scratch = path + ".XXXXXX";
    Fd fd(::mkostemp(scratch.data(), O_CLOEXEC));
    if (fd.get() < 0)
        throw IoFailure("Cannot create file \"" + path + "\". " + reason());
    const bool written = ::fchmod(fd.get(), mode) == 0 && writeAll(fd.get(), bytes.data(), bytes.size()) &&
                         ::fsync(fd.get()) == 0 && ::close(fd.release()) == 0;
    if (!written) {
        const std::string why = reason();
        ::unlink(scratch.c_str());
        throw IoFailure("Cannot write to file \"" + path + "\". " + why);
    }
    // The old file keeps a second name: the new one never has to wait for it.
    bool backedUp = false;
    // A hard link gives the backup the same file without copying it, and a copy is the fallback
    // when linking fails. Any old backup is unlinked first because link refuses an existing name.
    if (!backup.empty() && hadFile) {
        ::unlink(backup.c_str());
        backedUp = ::link(path.c_str(), backup.c_str()) == 0 || copyContent(path, backup);
        if (!backedUp) {
            const std::string why = reason();
            ::unlink(backup.c_str());
            ::unlink(scratch.c_str());
            throw IoFailure("Cannot create file \"" + backup + "\". " + why);
        }
    }
    // The rename replaces the target in one step. On failure the target keeps its old content and
    // the backup just made is removed.
    if (::rename(scratch.c_str(), path.c_str()) != 0) {
        const std::string why = reason();
        ::unlink(scratch.c_str());
        if (backedUp)
            ::unlink(backup.c_str());
        throw IoFailure("Cannot write to file \"" + path + "\". " + why);
    }
    // The new name itself reaches the disk with its folder.
    const std::size_t slash = path.rfind('/');
    // For "a/b.txt" the folder is "a", for "/x" it is "/", and for "x" it is ".".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A failed fsync is ignored here, since the file has already been replaced.
    if (dir.get() >= 0)
        ::fsync(dir.get());
}

} // namespace velmora::linuxos
