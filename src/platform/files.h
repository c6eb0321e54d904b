#pragma once

#include "platform/failure.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

struct FolderEntry {
    std::string name; // file name only; "." and ".." included
    bool isFolder = false;
    std::uint64_t size = 0;
};

// File and folder operations. Paths use '/' (Windows takes '\' as well). The
// boolean results are the success of the operation; callers that ignore them
// may do so.
class Files {
public:
    virtual ~Files() = default;
    virtual bool fileExists(const std::string& path) const = 0;
    virtual bool folderExists(const std::string& path) const = 0;
    virtual bool removeFile(const std::string& path) = 0;
    virtual bool createFolder(const std::string& path) = 0;
    // Rename; fails when the new name exists.
    virtual bool renameFile(const std::string& from, const std::string& to) = 0;
    // Copy, replacing an existing target.
    virtual bool copyFile(const std::string& from, const std::string& to) = 0;
    // Move; never replaces an existing target.
    virtual bool moveFile(const std::string& from, const std::string& to) = 0;
    // Every entry of a folder, "." and ".." included; empty when it cannot be read.
    virtual std::vector<FolderEntry> listFolder(const std::string& path) const = 0;
    // Whole content; throws IoFailure when it cannot be read.
    virtual std::string readFile(const std::string& path) const = 0;
    // Replace the content (create when missing); throws IoFailure on failure.
    virtual void writeFile(const std::string& path, const std::string& bytes) = 0;
    // Replace the content (create when missing) of a file the program makes
    // anew each time; throws IoFailure "Cannot create file "<path>". <cause>"
    // when it cannot be created, and leaves an existing file as it was then.
    virtual void createFile(const std::string& path, const std::string& bytes) = 0;
    // Creates an empty file in one step: false, with nothing changed, when a
    // file of that name exists already. Throws IoFailure "Cannot create file
    // "<path>". <cause>" when it cannot be created otherwise (a folder of
    // that name included).
    virtual bool createNewFile(const std::string& path) = 0;
    // Append; throws IoFailure on failure.
    virtual void appendFile(const std::string& path, const std::string& bytes) = 0;
    // Lets everybody who may read the file run it as a program (on systems
    // that run a file by its name alone there is nothing to do). False when
    // the file cannot be changed.
    virtual bool makeExecutable(const std::string& path) = 0;
    // Replace the content with a new file that only its owner can read and
    // write (for files that hold a password, in folders other users share),
    // put in place in one step: nobody else's file at that name is ever
    // written into or replaced. Throws IoFailure when it cannot be done.
    virtual void writePrivateFile(const std::string& path, const std::string&) {
        throw IoFailure("Cannot write to file \"" + path + "\".");
    }
    // The bytes this user may still write into `folder`'s file system; none
    // when it cannot be told.
    virtual std::optional<std::uint64_t> freeSpace(const std::string& folder) const {
        (void)folder;
        return std::nullopt;
    }
    // Puts `bytes` in `path`'s place so that the path always names either the
    // old file whole or the new one whole: they are written into a new file
    // beside it (created exclusively, never an existing one), brought to the
    // disk, and then take the name in one step. With `backup` not empty, the
    // file at `path` goes on existing under that name (a name already there
    // is replaced). `executable`: the new file can be run as a program.
    // Throws IoFailure, leaving `path` as it was, when it cannot be done.
    virtual void replaceFile(const std::string& path, const std::string&, const std::string& backup,
                             bool executable) {
        (void)backup;
        (void)executable;
        throw IoFailure("Cannot write to file \"" + path + "\".");
    }
};

} // namespace velmora
