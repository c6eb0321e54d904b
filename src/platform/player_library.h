#pragma once

#include <string>

namespace velmora {

// The version of the installed player library ("3.0.24"), empty when none is installed.
class PlayerLibrary {
public:
    virtual ~PlayerLibrary() = default;
    virtual std::string version() const = 0;
};

} // namespace velmora
