#define WIN32_LEAN_AND_MEAN
#include "platform/windows/windows_platform.h"

#include <windows.h>

#include <mmsystem.h>

namespace velmora::windowsos {

// Synchronous, from memory; without a sound device the system returns at once.
void WindowsSound::playWave(std::string_view waveImage) {
    if (waveImage.empty())
        return;
    ::sndPlaySoundA(waveImage.data(), SND_MEMORY | SND_NODEFAULT);
}

} // namespace velmora::windowsos
