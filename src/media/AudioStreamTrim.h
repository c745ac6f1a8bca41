// Where the audio lies in a decoded lossy stream. Encoders of frame-based codecs (AAC, MP3) start the
// stream with priming frames and end it with padding, and say so in the container (an MPEG-4 edit list or
// 'iTunSMPB' item, the LAME header of an MP3 stream): the decoder drops the frames outside the stretch, so
// that the decode holds exactly the frames that were encoded, and positions count from the first of them.
#pragma once

#include "toolbox/Types.h"

#include <limits>

struct SAudioStreamTrim
{
    // The frame count that runs to the end of the stream.
    static constexpr UInt64 kToTheEnd = std::numeric_limits<UInt64>::max();

    // Decoded frames before the audio.
    UInt64 mLeadingFrames = 0;
    // Frames of audio after them; kToTheEnd when the stream doesn't say.
    UInt64 mFrameCount = kToTheEnd;

    bool trims() const { return (mLeadingFrames != 0) || (mFrameCount != kToTheEnd); }
};
