#pragma once

namespace velmora {

// Makes standard output take bytes as they are: no line end is translated.
void useBinaryStandardOutput();

} // namespace velmora
