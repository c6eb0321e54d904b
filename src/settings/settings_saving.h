#pragma once

#include <functional>

namespace velmora {

// Runs `write`, a writer of the settings file; a setting it could not save is
// said in the log (category velmora) and the failure goes on to the caller.
void saveSettings(const std::function<void()>& write);

} // namespace velmora
