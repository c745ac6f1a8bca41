// The read callbacks of a codec whose stream is a whole file (FLAC, Ogg): the bytes there are, up to a
// buffer's capacity, so a file whose size is no multiple of the codec's reads ends with a short read.
#pragma once

#include "framework/CFileX.h"
#include "media/codecs/AudioCodecCallbacks.h"

SAudioCodecReadCallbacks makeFileCodecReadCallbacks(CFileX* file);
