#pragma once

#include <string>

namespace velmora {

// The version of the installed player library ("3.0.24"), empty when none is installed.
class PlayerLibrary {
public:
    virtual ~PlayerLibrary() = default;
    virtual std::string version() const = 0;
};

// True where the system's own packages ship the player's 3.0 series (the
// Linux distributions): its library is then as good as the versions the
// program was made for.
bool distributionPlayerSeriesAccepted();

} // namespace velmora
