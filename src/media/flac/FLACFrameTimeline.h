// Where the frames of a FLAC stream play, native or in Ogg, decided from what their headers say as they
// stand in the file. Parts joined one after another (ffmpeg's concat copy) keep each its own numbers:
// numbered from 0 again, or forward past audio a cut left out. Other readers play such frames in the order
// they stand. A frame lost from inside a part, frames out of order or a frame whose number was changed move
// the numbering too, and their audio is not where the frames stand: that is told as lost, as it is in a
// stream of one part.
#pragma once

#include "media/flac/FLACHeaderBlocks.h"

#include <span>
#include <vector>

// A frame as a walk of the stream met it.
struct SFLACWalkedFrame
{
    UInt64 mOffset = 0;
    // The frames hold blocks of different sizes, and the number is the frame's first sample.
    bool mVariableBlocks = false;
    // The frame number, or the first sample's.
    UInt64 mNumber = 0;
    UInt32 mBlockSize = 0;
    // The frame begins a stream chained after another (in Ogg, a stream of its own with its own header):
    // it begins a part whatever its number.
    bool mBeginsStream = false;
    // Frames may have been lost right before it (in Ogg, a page that failed its checksum or is missing):
    // a number moved forward by any count of frames is audio lost from the part, not a part cut elsewhere.
    bool mAfterLoss = false;
};

struct SFLACFrameTimeline
{
    // Every frame, in the order it stands, at the sample it plays at (the first frame at 0); a frame out of
    // place plays nowhere.
    std::vector<SFLACFrameMark> mMarks;
    // The samples from the first frame's to the end of the last frame that plays, lost ones among them.
    UInt64 mSamples = 0;
    // Whether any frame plays elsewhere than its number says (another part, or audio lost before it).
    bool mRenumbered = false;
    // Whether some frame begins a part (or a chained stream), rather than only moving past lost frames.
    bool mParts = false;
};

// Where the frames play, as every stream's units are placed (media/StreamTimeline.h): a frame's number is
// its claim of its place, exact and checked by its CRC, so a number that moves from what the frame before
// leads to expect tells a part begun or frames lost. Frame numbers alone can't tell a part cut a few frames
// after the one before it from frames lost: such a join is refused at the join as lost, never played as if
// nothing were missing.
SFLACFrameTimeline placeFLACFrames(std::span<const SFLACWalkedFrame> frames);
