#pragma once

#include "views/CAudioWaveformChannelGUIElement.h"

namespace waveformelementtest {

// The element keeps the registry class-wide: forget it before the test's registry goes.
struct SForgetRegistry
{
    ~SForgetRegistry() { CAudioWaveformChannelGUIElement::setColorRegistry(nullptr); }
};

} // namespace waveformelementtest
