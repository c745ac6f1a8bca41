// The layout a file's channel count stands for where the file names no speakers: each format that fixes
// speakers for a count says which here, and every reader, every output's placing of speakers and every
// refusal takes them from here, so that a count means one thing wherever it is read.
#pragma once

#include "toolbox/Types.h"

// Whose reading of a bare count.
enum class ECountReading {
    // A file that states only its count (WAVE without a mask, AU, Sound Designer II, AIFF without a layout):
    // read as the layout FLAC and Vorbis fix for most counts, in WAVE's order (FL FR FC; FL FR BL BR;
    // FL FR FC BL BR; FL FR FC LFE BL BR; FL FR FC LFE BC SL SR; FL FR FC LFE BL BR SL SR), so that such a
    // file converted to any of those formats means what it meant. Where ffmpeg's guess for a plain WAVE file
    // differs (2.1 for three channels, 4.0 for four) the count's layout in those formats wins.
    kPlain,
    // FLAC's own layouts, which a stream without a mask comment has: as kPlain but for five channels, whose
    // surrounds FLAC puts at the side (FL FR FC SL SR, as the flac tool and ffmpeg read them).
    kFLAC,
    // Vorbis' orders, the centre between the fronts and the LFE last: L C R; L R Ls Rs; L C R Ls Rs;
    // L C R Ls Rs LFE; L C R, the side pair, the back centre, LFE; L C R, the side pair, the back pair, LFE.
    kVorbis,
};

// The channel map of the layout the reading gives a count of channels; the count itself where it fixes none
// (mono, stereo, more than eight channels).
UInt16 getLayoutOfCount(ECountReading reading, UInt32 channels);
