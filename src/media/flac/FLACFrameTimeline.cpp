#include "media/flac/FLACFrameTimeline.h"

#include "media/StreamTimeline.h"

SFLACFrameTimeline placeFLACFrames(std::span<const SFLACWalkedFrame> frames)
{
    // A frame states its number as its claim: of frames of its own size, or of its first sample where the
    // stream's blocks vary.
    std::vector<SStreamUnit> units;
    units.reserve(frames.size());
    for (const SFLACWalkedFrame& frame : frames)
        units.push_back({frame.mOffset, frame.mBlockSize, frame.mNumber, frame.mVariableBlocks,
                         frame.mBeginsStream, frame.mAfterLoss});
    const SStreamUnitTimeline placed = placeStreamUnits(units);
    SFLACFrameTimeline timeline;
    timeline.mSamples = placed.mSamples;
    timeline.mRenumbered = placed.mMoved;
    timeline.mParts = placed.mParts;
    timeline.mMarks.reserve(frames.size());
    for (size_t i = 0; i < frames.size(); i++) {
        const SFLACWalkedFrame& frame = frames[i];
        const SStreamUnitPlace& place = placed.mPlaces[i];
        timeline.mMarks.push_back({frame.mOffset, place.mSample, frame.mBlockSize, place.mNowhere,
                                   frame.mNumber, frame.mVariableBlocks, place.mLossBefore});
    }
    return timeline;
}
