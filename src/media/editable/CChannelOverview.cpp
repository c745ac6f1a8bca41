/*
 * Keeps the extremes of up to 65536 samples at four resolutions at once. Samples arrive in order
 * through addSample, which uses the running mSampleCount to find the pair on each level. Queries
 * choose one level from the length of the request and fold its pairs into the caller's values, so
 * they cost a few comparisons instead of a scan.
 */
#include "media/editable/CChannelOverview.h"

#include "toolbox/Assertion.h"

#include <algorithm>
#include <limits>

namespace {

constexpr Float32 kInfinity = std::numeric_limits<Float32>::infinity();

void sFold(CChannelOverview::SPair& pair, Float32 sample)
{
    // The stored extreme comes first on purpose: std::min and std::max return their first argument
    // when the comparison is false, so a NaN sample changes nothing.
    pair.mMinimum = std::min(pair.mMinimum, sample);
    pair.mMaximum = std::max(pair.mMaximum, sample);
}

} // namespace

CChannelOverview::CChannelOverview()
{
    for (UInt32 level = 0; level < kLevelCount; level++)
        std::fill_n(getLevel(level), kPairCounts[level], SPair{kInfinity, -kInfinity});
}

void CChannelOverview::addSample(Float32 sample)
{
    if (AssertFailIf(mSampleCount >= kSampleCapacity))
        return;
    // Sample 5000, for example, goes into pair 312 of level 0, 19 of level 1, 1 of level 2 and 0
    // of level 3.
    for (UInt32 level = 0; level < kLevelCount; level++)
        sFold(getLevel(level)[mSampleCount / kSamplesPerPair[level]], sample);
    mSampleCount++;
}

UInt32 CChannelOverview::sGetLevelForCount(UInt64 count)
{
    if (count >= kSamplesPerPair[3])
        return 3;
    if (count >= kSamplesPerPair[2])
        return 2;
    // Requests shorter than 16 samples also land here, as there is no finer level.
    if (count < kSamplesPerPair[1])
        return 0;
    return 1;
}

const CChannelOverview::SPair& CChannelOverview::getPair(UInt32 level, UInt32 index) const
{
    static const SPair sEmpty{kInfinity, -kInfinity};
    if (AssertFailIf((level >= kLevelCount) || (index >= kPairCounts[level])))
        return sEmpty;
    return getLevel(level)[index];
}

void CChannelOverview::getMinMax(UInt64 start, UInt64 count, Float32& minimum, Float32& maximum) const
{
    // The outputs keep the caller's values here, and below they are only widened, so one pair of
    // variables can collect several calls.
    if ((count == 0) || (start >= kSampleCapacity))
        return;
    UInt64 end = std::min(start + count, kSampleCapacity);

    // A range that starts inside a pair takes that whole pair, and so does one that ends inside a pair:
    // every pair holding a sample of the range is folded in.
    UInt32 level = sGetLevelForCount(count);
    const SPair* pairs = getLevel(level);
    UInt64 firstPair = start / kSamplesPerPair[level];
    // Start 250 and count 300 use level 1: pairs 0 to 2, which is samples 0 to 767.
    UInt64 lastPair = (end - 1) / kSamplesPerPair[level];
    for (UInt64 index = firstPair; index <= lastPair; index++) {
        minimum = std::min(minimum, pairs[index].mMinimum);
        maximum = std::max(maximum, pairs[index].mMaximum);
    }
}

CChannelOverview::SPair* CChannelOverview::getLevel(UInt32 level)
{
    return const_cast<SPair*>(static_cast<const CChannelOverview*>(this)->getLevel(level));
}

const CChannelOverview::SPair* CChannelOverview::getLevel(UInt32 level) const
{
    switch (level) {
    case 0:
        return mLevel0;
    case 1:
        return mLevel1;
    case 2:
        return mLevel2;
    default:
        return mLevel3;
    }
}
