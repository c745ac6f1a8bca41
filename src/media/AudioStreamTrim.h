// Where a stream's sample 0 lies and how long the stream is: the one statement every reader makes of its
// timeline, so that the identified length, a read from the start and a read from any position agree.
//
// A stream's own marks number its samples: a FLAC frame's sample number, an Ogg page's granule position.
// Sample 0 is the mark the audio starts at (a FLAC stream cut from a longer one keeps its frames' numbers,
// an Ogg stream cut by a muxer starts its granules where the cut was made). Encoders of frame-based codecs
// (AAC, MP3) start the stream with priming frames and end it with padding, and say so in the container (an
// MPEG-4 edit list or 'iTunSMPB' item, the LAME header of an MP3 stream); a cut Ogg Vorbis stream starts
// with a pre-roll its granules place before 0. The decoder drops the frames outside the stretch, so that a
// decode holds exactly the frames that were encoded, and positions count from the first of them.
#pragma once

#include "toolbox/Types.h"

#include <algorithm>
#include <limits>

struct SAudioStreamTrim
{
    // The frame count that runs to the end of the stream.
    static constexpr UInt64 kToTheEnd = std::numeric_limits<UInt64>::max();

    // The mark of sample 0, in the stream's own numbering (0 for streams that number none).
    UInt64 mOrigin = 0;
    // Decoded frames before sample 0.
    UInt64 mLeadingFrames = 0;
    // Frames of audio from sample 0 on; kToTheEnd when the stream doesn't say.
    UInt64 mFrameCount = kToTheEnd;
    // Decoded frames dropped inside the stream, before the frame at mGapPosition (counted from sample 0):
    // the padding that ends one encode where another was appended to it and the audio runs on.
    UInt64 mGapPosition = 0;
    UInt64 mGapFrames = 0;

    bool trims() const { return (mLeadingFrames != 0) || (mFrameCount != kToTheEnd) || (mGapFrames != 0); }
    bool knowsLength() const { return mFrameCount != kToTheEnd; }
    // Whether a read from the position finds the end at once.
    bool isPastEnd(UInt64 position) const { return knowsLength() && (position >= mFrameCount); }
    // The position of the sample the stream marks so; negative for samples before sample 0.
    SInt64 toPosition(UInt64 mark) const
    {
        return (mark >= mOrigin)
                   ? SInt64(std::min<UInt64>(mark - mOrigin, std::numeric_limits<SInt64>::max()))
                   : -SInt64(std::min<UInt64>(mOrigin - mark, std::numeric_limits<SInt64>::max()));
    }
    // The mark of the sample at the position.
    UInt64 toMark(UInt64 position) const { return position + mOrigin; }
};
