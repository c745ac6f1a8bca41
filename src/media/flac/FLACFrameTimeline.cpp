#include "media/flac/FLACFrameTimeline.h"

#include <optional>

namespace {

// Damage moves a part's numbering by the frames it took out or put out of order, one or a few; a later
// part's numbering moves by the audio that lay between its cut and the part before it. A move of more
// frames than this begins a part.
constexpr UInt64 kMostFramesLost = 8;

// The number the frame after this one has in the same part.
UInt64 sNextNumber(const SFLACWalkedFrame& frame)
{
    return frame.mNumber + (frame.mVariableBlocks ? frame.mBlockSize : 1);
}

// The frame's number less the expected one, in samples (a frame number counts frames of the frame's size).
SInt64 sMove(const SFLACWalkedFrame& frame, UInt64 expected)
{
    const SInt64 move = SInt64(frame.mNumber - expected);
    return frame.mVariableBlocks ? move : move * SInt64(frame.mBlockSize);
}

} // namespace

SFLACFrameTimeline placeFLACFrames(std::span<const SFLACWalkedFrame> frames)
{
    SFLACFrameTimeline timeline;
    timeline.mMarks.reserve(frames.size());
    // The number the next frame of the part has, and whether its numbers count samples.
    std::optional<UInt64> expected;
    bool variable = false;
    UInt64& at = timeline.mSamples;
    for (size_t i = 0; i < frames.size(); i++) {
        const SFLACWalkedFrame& frame = frames[i];
        const bool follows = expected && !frame.mBeginsStream && (frame.mVariableBlocks == variable) &&
                             (frame.mNumber == *expected);
        if (!expected || follows) {
            timeline.mMarks.push_back(
                {frame.mOffset, at, frame.mBlockSize, false, frame.mNumber, frame.mVariableBlocks});
            at += frame.mBlockSize;
            expected = sNextNumber(frame);
            variable = frame.mVariableBlocks;
            continue;
        }
        timeline.mRenumbered = true;
        const bool sameKind = (frame.mVariableBlocks == variable);
        // The next frame numbered as if this one stood at its place.
        if (sameKind && !frame.mBeginsStream && !frame.mAfterLoss && (i + 1 < frames.size()) &&
            !frames[i + 1].mBeginsStream && !frames[i + 1].mAfterLoss &&
            (frames[i + 1].mVariableBlocks == variable) &&
            (frames[i + 1].mNumber == *expected + (variable ? frame.mBlockSize : 1))) {
            timeline.mMarks.push_back(
                {frame.mOffset, at, frame.mBlockSize, true, frame.mNumber, frame.mVariableBlocks});
            at += frame.mBlockSize;
            expected = frames[i + 1].mNumber;
            continue;
        }
        const SInt64 move = sameKind ? sMove(frame, *expected) : 0;
        const UInt64 distance = UInt64((move < 0) ? -move : move);
        // A frame numbered as the one before it begins a part too: cuts made at one time (ffmpeg's -t, then
        // its -ss) both hold the frame that time falls in, and ffmpeg plays it twice.
        // After pages the walk saw lost, a number moved forward is the part's audio lost with them, by any
        // count of frames; one moved back begins the next part (the loss took the end of one part).
        const bool newPart =
            frame.mBeginsStream || !sameKind || (frame.mNumber == 0) ||
            (frame.mNumber == frames[i - 1].mNumber) ||
            (frame.mAfterLoss ? (move < 0) : (distance > kMostFramesLost * UInt64(frame.mBlockSize)));
        if (newPart)
            timeline.mParts = true;
        if (!newPart && (move < 0)) {
            timeline.mMarks.push_back(
                {frame.mOffset, at, frame.mBlockSize, true, frame.mNumber, frame.mVariableBlocks});
            continue;
        }
        if (!newPart)
            at += distance;
        // A part begun after a loss plays right after the part before, as other readers play it; what the
        // loss took can't be counted, but a read across it is refused.
        timeline.mMarks.push_back({frame.mOffset, at, frame.mBlockSize, false, frame.mNumber,
                                   frame.mVariableBlocks, frame.mAfterLoss && newPart});
        at += frame.mBlockSize;
        expected = sNextNumber(frame);
        variable = frame.mVariableBlocks;
    }
    return timeline;
}
