// The minimum/maximum pyramid of one channel of one block of 65536 frames of the editable media file.
// The waveform display draws any zoom level from it without reading audio: each level holds {minimum,
// maximum} pairs over runs of 16, 256, 4096 and 65536 samples. A pair nothing was added to is
// {+infinity, −infinity}, so it changes no extreme it is folded into.
#pragma once

#include "toolbox/Types.h"

class CChannelOverview
{
public:
    static constexpr UInt32 kLevelCount = 4;
    static constexpr UInt32 kSamplesPerPair[kLevelCount] = {16, 256, 4096, 65536};
    static constexpr UInt32 kPairCounts[kLevelCount] = {4096, 256, 16, 1};
    // The samples one overview covers: the frames of one block.
    static constexpr UInt64 kSampleCapacity = 65536;

    struct SPair
    {
        Float32 mMinimum;
        Float32 mMaximum;
    };

    // Every pair {+infinity, −infinity}, no samples.
    CChannelOverview();

    // Folds the sample into the pair holding it on every level. A sample past the capacity is a fatal
    // precondition (fall-back: ignored).
    void addSample(Float32 sample);
    UInt64 getSampleCount() const { return mSampleCount; }

    // The level that serves a request for count samples: the coarsest whose pairs are not longer than
    // the request, so a wide range costs a few pairs and a narrow one stays precise.
    static UInt32 sGetLevelForCount(UInt64 count);
    const SPair& getPair(UInt32 level, UInt32 index) const;

    // Folds into minimum and maximum every pair, of the level chosen by the count, that holds any of the
    // samples from start for count samples. The pairs at either end may reach outside the range: the
    // display accepts that for never reading audio. Samples past the capacity are not looked at.
    void getMinMax(UInt64 start, UInt64 count, Float32& minimum, Float32& maximum) const;

private:
    SPair mLevel0[kPairCounts[0]];
    SPair mLevel1[kPairCounts[1]];
    SPair mLevel2[kPairCounts[2]];
    SPair mLevel3[kPairCounts[3]];
    UInt64 mSampleCount = 0;

    SPair* getLevel(UInt32 level);
    const SPair* getLevel(UInt32 level) const;
};

// One record of fixed size per channel and block, allocated whole.
static_assert(sizeof(CChannelOverview) == 34960);
