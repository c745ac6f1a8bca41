/*
 * Carries FLAC frames into the shared stream timeline as units, and turns the places it gives them
 * back into the reader's marks.
 */
#include "media/flac/FLACFrameTimeline.h"

SStreamUnit makeFLACFrameUnit(UInt64 offset, const SFLACFrameHeader& header)
{
    SStreamUnit unit;
    unit.mOffset = offset;
    unit.mSamples = header.mBlockSize;
    unit.mClaim = header.mNumber;
    // Tells how to read the claim: number 3 with blocks of 4096 means sample 12288 when it counts
    // frames, sample 3 when it counts samples.
    unit.mClaimCountsSamples = header.mVariableBlocks;
    return unit;
}

std::vector<SFLACFrameMark> markFLACFrames(std::span<const SStreamUnit> frames,
                                           const SStreamUnitTimeline& placed)
{
    std::vector<SFLACFrameMark> marks;
    marks.reserve(frames.size());
    // Frames and places pair by index; a frame without a place gets no mark.
    for (size_t i = 0; (i < frames.size()) && (i < placed.mPlaces.size()); i++) {
        const SStreamUnit& frame = frames[i];
        const SStreamUnitPlace& place = placed.mPlaces[i];
        marks.push_back({frame.mOffset, place.mSample, frame.mSamples, place.mLossBefore});
    }
    return marks;
}
