#pragma once

#include <string>

namespace velmora {

// INI profile files: a missing file, section or key reads as empty; section and
// key names match without case; a write replaces the value in place or adds it,
// creating file and section, and reaches the file at once. Values are read up
// to 2047 characters. A new file is created for its owner only.
std::string readProfileString(const std::string& file, const std::string& section, const std::string& key);
// Throws Failure("Unable to write to " + file) when the file cannot be written
// (in a folder that cannot take a new file, too: the file is never rewritten
// in place, where a crash would lose it), and a Failure that says so for a
// name or value with a line break (it would add lines of its own). A file it
// creates is readable by its owner only; on Linux an existing file is made so
// at every write, while on Windows it keeps the access list it has.
void writeProfileString(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value);

// The text a value is stored as: a value whose surrounding blanks or quotes a
// reader takes off is put between double quotes, so that it reads back
// exactly as written.
std::string storedProfileValue(const std::string& value);

// Throws the Failure of a write whose section, key or value holds a CR or LF.
void checkProfileLine(const std::string& file, const std::string& section, const std::string& key,
                      const std::string& value);

} // namespace velmora
