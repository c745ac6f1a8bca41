// The WAVE file type in the media file registry: its identifier, extensions, the six kinds it reads and the
// two it writes with their codecs, its error text and the 'INFO' metadata family.
#pragma once

#include "toolbox/Types.h"

inline constexpr OSType kWAVEErrorDomain = 'WAVE';
// "WAVE file codec not supported".
inline constexpr ResultCode kWAVECodecNotSupportedError = makeResultCode(kWAVEErrorDomain, 1);

// Registers the file type 'WAVE' with its start-up procedure; called from the media layer's start-up list.
void registerWAVEFileType();
