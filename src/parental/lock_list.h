#pragma once

#include "platform/files.h"

#include <string>
#include <vector>

// The parental lock list: the file "lst.lck" beside the executable. Each entry
// is a channel label exactly as the receiver sent it (two blanks first),
// followed by CR LF and an empty line. The list is never sorted and keeps
// duplicates; an empty list is a file of 0 bytes.
namespace velmora::lock_list {

// What an addition writes after the entry: its line end and one empty line.
inline constexpr const char* kEntryEnd = "\r\n\r\n";

// The lock list beside the executable (exe folder with its trailing separator).
std::string path(const std::string& exeFolder);

// Creates an empty list when the file is missing, in one step; a list that
// exists is left alone. True when it created one. Throws IoFailure when it
// cannot be created.
bool createIfMissing(Files& files, const std::string& path);

// Appends the entry's bytes and CR LF CR LF. Throws IoFailure.
void appendEntry(Files& files, const std::string& path, const std::string& entry);

// Empties the list (0 bytes). Throws IoFailure; the file is then unchanged.
void erase(Files& files, const std::string& path);

// Every line break (CR LF, a lone CR or a lone LF) turned into CR LF; every
// other byte kept.
std::string normalizeLineBreaks(const std::string& bytes);

// The lines of a text as a list box shows them: split at CR LF, CR or LF,
// empty lines included; a break at the very end opens no further line.
std::vector<std::string> splitLines(const std::string& bytes);

// The whole list as the lock test reads it, line breaks made CR LF. Throws
// IoFailure when the file is missing or cannot be read.
std::string readLockText(const Files& files, const std::string& path);

// True when the channel label occurs anywhere in the lock text: a plain,
// case-sensitive search on bytes. Line structure has no meaning to it, so an
// entry that contains another channel's label locks that channel too.
bool isLocked(const std::string& label, const std::string& lockText);

} // namespace velmora::lock_list
