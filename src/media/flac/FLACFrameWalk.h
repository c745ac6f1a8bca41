// Whether a native FLAC stream's frames are walked, and the walk: at identification, a few frames through
// the stream and its end tell whether the frames' numbers can be trusted to place them (every frame walked
// would read the whole stream at every open); where they can't, every frame is walked and placed as it
// stands (FLACFrameTimeline.h). Where the few looks neither found a jump nor could rule one out, a read from
// a position walks the stream before it trusts the numbers (CFLACAudioCodec.h).
#pragma once

#include "media/flac/FLACHeaderBlocks.h"

#include <optional>
#include <span>
#include <vector>

// A frame begins with the 14-bit sync code and a reserved 0 bit; no block header begins with 0xFF, whose
// type (127) is invalid.
bool isFLACFrameSync(const UInt8 bytes[2]);

// What STREAMINFO says of the frames: what bounds a frame's length.
struct SFLACFrameBounds
{
    UInt32 mChannels = 8;
    UInt32 mBits = 32;
    UInt32 mMaxFrameSize = 0;
};

// Where the frame that begins at the offset ends: where the stream ends or the next frame header begins,
// its CRC-16 right there, or else the first header of the next number's (a frame damaged inside is whole
// all the same: the decoder says what it lost). Audio bytes that happen to read as a frame header (about one
// frame in thousands holds some) are passed over: the frame goes on to a header its CRC-16 ends at. None
// where no whole frame begins there: a copy of a frame's header among bytes that are no frame is no whole
// frame; taken for the first frame, it would cost the stream every frame, where another reader finds the real
// one after it.
std::optional<UInt64> findFLACFrameEnd(const FLACReadAtProc& readAt, UInt64 streamLength, UInt64 offset,
                                       const SFLACFrameBounds& bounds);
bool isWholeFLACFrameAt(const FLACReadAtProc& readAt, UInt64 streamLength, UInt64 offset,
                        const SFLACFrameBounds& bounds);

// The sample number after the last frame of a native stream whose frames begin at the offset: the last frame
// reaches the stream's end (or an ID3v1 tag there) with its CRC-16 right. None when the stream ends with no
// whole frame (cut inside one, or damaged there).
std::optional<UInt64> findFLACEndSample(const FLACReadAtProc& readAt, UInt64 streamLength, UInt64 from,
                                        std::span<const UInt8> streamInfo, const SFLACFrameBounds& bounds);

// What identification's few looks at a stream's frame numbers tell.
enum class EFLACNumbering {
    // The numbers may not place the frames: they are walked.
    kWalk,
    // They number up at every look, and the bytes would have been too few for the samples, had a later part
    // numbered forward past three times the audio the stream holds stood among them: the numbers place the
    // frames.
    kInSequence,
    // They number up at every look, but the bytes bound nothing (a silent stretch makes STREAMINFO's
    // smallest frame a few bytes): a later part numbered forward past audio a cut left out may stand
    // among them, and only a walk tells.
    kUnproven,
};

// The looks, for a stream whose frames begin at the offset, the first numbered firstSample, whose last frame
// ends at endSample (none where it ends with no whole frame), and whose STREAMINFO (its contents, 34 bytes)
// states the total.
EFLACNumbering checkFLACNumbering(const FLACReadAtProc& readAt, UInt64 streamLength, UInt64 from,
                                  UInt64 firstSample, std::optional<UInt64> endSample, UInt64 stated,
                                  std::span<const UInt8> streamInfo, const SFLACFrameBounds& bounds);

// The samples of a native stream's frames from the offset on, each frame placed where it plays
// (FLACFrameTimeline.h), where a frame's number doesn't follow the one before it somewhere: streams joined
// one after another (ffmpeg's concat copy of two encodes, each numbering its frames from 0, or of two cuts,
// each keeping its numbers), or frames lost or out of order. Their numbers alone place no frame then. None
// where every frame's number follows the one before it. The marks hold every frame the walk found, wherever
// it plays, in either case. Past a frame whose end isn't found (damage), or bytes zeroed after one, the walk
// goes on at the next whole frame, and what lay between is a loss: the frame after it plays where its number
// places it, however far on (StreamTimeline.h).
std::optional<UInt64> walkFLACFrames(const FLACReadAtProc& readAt, UInt64 streamLength, UInt64 from,
                                     const SFLACFrameBounds& bounds, std::vector<SFLACFrameMark>& marks);
