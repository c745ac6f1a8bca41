#include "platform/AudioOutput.h"

#include <cstdlib>
#include <cstring>

namespace platform {

std::unique_ptr<AudioOutput> AudioOutput::openDefault(SInt32& outStatus)
{
    outStatus = 0;
    const char* choice = std::getenv("BRINDLEWOOD_AUDIO");
    if (choice != nullptr && std::strcmp(choice, "null") == 0)
        return makeNullAudioOutput();
    if (std::unique_ptr<AudioOutput> device = makePortAudioOutput())
        return device;
    // No sound device: playback still runs, in real time, into nothing.
    return makeNullAudioOutput();
}

} // namespace platform
