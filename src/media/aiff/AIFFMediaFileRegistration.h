// The AIFF file type in the media file registry: its identifier with the extensions "aif" and "aiff", the
// kind it reads and the kind it writes with its codecs.
#pragma once

#include "toolbox/Types.h"

inline constexpr UInt32 kAIFFFileType = 'AIFF';

// Registers the file type 'AIFF' with its start-up procedure; called from the media layer's start-up list.
void registerAIFFFileType();
