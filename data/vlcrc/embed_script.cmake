# cmake -DNORMAL=<file> -DDESKTOP=<file> -DOUT=<file.cpp> -P embed_script.cmake
# Writes a C++ source holding both templates (UTF-8 text, LF line ends) as byte arrays.
function(byte_array file name result)
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # Break the array into lines of 32 bytes.
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){32})" "\\1\n" bytes "${bytes}")
  set(${result} "const unsigned char ${name}[${size} + 1] = {\n${bytes}0x00};\nconst std::size_t ${name}Size = ${size};\n"
      PARENT_SCOPE)
endfunction()

byte_array(${NORMAL} kNormal normal)
byte_array(${DESKTOP} kDesktop desktop)
file(WRITE ${OUT}.tmp "// Generated from data/vlcrc by embed_script.cmake; do not edit.
#include <cstddef>
#include <string_view>

namespace velmora::playback::detail {
namespace {
${normal}${desktop}} // namespace

std::string_view normalTemplateText()
{
    return {reinterpret_cast<const char*>(kNormal), kNormalSize};
}

std::string_view desktopTemplateText()
{
    return {reinterpret_cast<const char*>(kDesktop), kDesktopSize};
}

} // namespace velmora::playback::detail
")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
