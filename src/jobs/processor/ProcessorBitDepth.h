// Which audio codecs keep a bit depth of their own. A lossless one (integer or float PCM, FLAC, Apple
// Lossless) stores its samples at a depth; a lossy one (MP3, AAC, Vorbis, ADPCM, A-law and µ-law) stores
// none: the bits its file or decoder states are only the form its samples are decoded in or encoded from.
#pragma once

#include "toolbox/Types.h"

namespace processorbits {

bool codecHasBitDepth(UInt32 codecID);

} // namespace processorbits
