# Writes a C++ source holding files as byte arrays and a lookup by name.
# -DOUT=<file.cpp> -DNAMES=<name;...> -DFILES=<path;...> (same length)
list(LENGTH NAMES count)
math(EXPR last "${count} - 1")
set(arrays "")
set(table "")
foreach(i RANGE ${last})
  list(GET NAMES ${i} name)
  list(GET FILES ${i} path)
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" hexLength)
  math(EXPR size "${hexLength} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
  string(APPEND arrays "const unsigned char file${i}[] = {\n${bytes}0};\n")
  string(APPEND table "    {\"${name}\", file${i}, ${size}},\n")
endforeach()
file(WRITE "${OUT}.tmp" "// Generated from the files named below; do not edit.
#include \"embedded.h\"

namespace velmora::sim {
namespace {
${arrays}
const EmbeddedFile files[] = {
${table}};
} // namespace

const EmbeddedFile* embeddedFile(std::string_view name)
{
    for (const EmbeddedFile& file : files)
        if (name == file.name)
            return &file;
    return nullptr;
}

} // namespace velmora::sim
")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
