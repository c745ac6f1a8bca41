#include "media/StreamTimeline.h"

#include <algorithm>
#include <optional>

namespace {

// The claim the unit after this one makes in the same part.
UInt64 sNextClaim(const SStreamUnit& unit)
{
    return unit.mClaim + (unit.mClaimCountsSamples ? unit.mSamples : 1);
}

// The unit's claim less the expected one, in samples (a claim of units counts units of the unit's size).
SInt64 sMove(const SStreamUnit& unit, UInt64 expected)
{
    const SInt64 move = SInt64(unit.mClaim - expected);
    return unit.mClaimCountsSamples ? move : move * SInt64(unit.mSamples);
}

// Whether the claims of the unit and the one before it count in one measure: samples, or units of one size.
// The last unit of a stream may be shorter than the others, and counts as they do.
bool sSameMeasure(std::span<const SStreamUnit> units, size_t i)
{
    const SStreamUnit &unit = units[i], &before = units[i - 1];
    if (unit.mClaimCountsSamples != before.mClaimCountsSamples)
        return false;
    return unit.mClaimCountsSamples || (unit.mSamples == before.mSamples) ||
           ((unit.mSamples < before.mSamples) && (i + 1 == units.size()));
}

} // namespace

SStreamUnitTimeline placeStreamUnits(std::span<const SStreamUnit> units)
{
    SStreamUnitTimeline timeline;
    timeline.mPlaces.reserve(units.size());
    // The claim the next unit of the part makes.
    std::optional<UInt64> expected;
    UInt64& at = timeline.mSamples;
    for (size_t i = 0; i < units.size(); i++) {
        const SStreamUnit& unit = units[i];
        const bool sameMeasure = (i > 0) && sSameMeasure(units, i);
        const bool follows = expected && !unit.mBeginsPart && sameMeasure && (unit.mClaim == *expected);
        if (!expected || follows) {
            timeline.mPlaces.push_back({at, false});
            at += unit.mSamples;
            expected = sNextClaim(unit);
            continue;
        }
        timeline.mMoved = true;
        // After bytes the walk saw lost, a claim moved forward in the same measure is the part's audio lost
        // with them, by any count of units: it plays at its place. Anything else begins a part that plays
        // right after the unit before: a join (parts cut anywhere, encodes numbered from 0, a chained
        // stream), or units taken out, put out of order or renumbered whole, where no byte is missing and
        // other readers play the units as they stand. A part begun after a loss tells the loss at its place.
        const SInt64 move = sameMeasure ? sMove(unit, *expected) : 0;
        const bool lostFromThePart = unit.mAfterLoss && !unit.mBeginsPart && sameMeasure && (move > 0);
        if (lostFromThePart) {
            at += UInt64(move);
        } else {
            timeline.mParts = true;
        }
        timeline.mPlaces.push_back({at, unit.mAfterLoss && !lostFromThePart});
        at += unit.mSamples;
        expected = sNextClaim(unit);
    }
    return timeline;
}

bool CGranuleTimeline::place(const SGranulePage& page, SInt64& end)
{
    const bool hadWritten = mHasWritten;
    const SInt64 writtenBefore = mWritten;
    mHasWritten = page.mToldEnd;
    mWritten = page.mToldEnd ? page.mGranule : 0;
    end = page.mGranule;
    if (!mStartKnown && !mLostBeforeStart) {
        if (!page.mToldEnd)
            return false;
        // A link of one audio page whose granule cuts no more than its last packet short ends cut there, its
        // start not cut (the format says so). Cut further, it is a cut's pre-roll that its granule places
        // before 0 (a muxer's cut on the input side); past its audio, it starts that much later (one on the
        // output side), as a link of more pages does.
        const bool endCut = page.mEndsLink && (page.mGranule < page.mDecoded) &&
                            (page.mDecoded - page.mGranule <= page.mLastPacket);
        const SInt64 start = endCut ? 0 : page.mGranule - page.mDecoded;
        mStart = std::max<SInt64>(0, start);
        mPreRoll = UInt64(std::max<SInt64>(0, -start));
        mStartKnown = true;
        mAnchor = page.mGranule;
        mHasAnchor = true;
    } else if (mHasAnchor) {
        // The last page may cut its audio short of what it decodes to, never place it elsewhere. It cuts by
        // its own granule less the page before's as written: where parts were joined, the granules before
        // leave out audio of the join that the pages hold and every decoder plays.
        const SInt64 counted = mAnchor + page.mDecoded;
        const SInt64 kept = hadWritten ? page.mGranule - writtenBefore : page.mDecoded;
        const bool cut = page.mEndsLink && (kept >= 0) && (kept < page.mDecoded);
        end = cut ? mAnchor + kept : counted;
        mAnchor = end;
    } else if (page.mToldEnd) {
        mAnchor = page.mGranule;
        mHasAnchor = true;
    }
    // An end no count of samples (a damaged granule after a loss) places nothing, and ends nothing.
    if (isStreamSampleCount(end)) {
        mEnd = end;
        mHasEnd = true;
        mEndLost = false;
    }
    return true;
}

void CGranuleTimeline::loss()
{
    mHasAnchor = false;
    mHasWritten = false;
    mLostBeforeStart = mLostBeforeStart || !mStartKnown;
    mEndLost = true;
}

UInt64 CGranuleTimeline::getLength() const
{
    return mHasEnd ? UInt64(std::max<SInt64>(0, mEnd - mStart)) : 0;
}

UInt64 getUndecodedPartLength(std::span<const SUndecodedPage> pages, UInt64 mostSamplesPerByte)
{
    SInt64 last = 0;
    UInt64 bytes = 0;
    for (const SUndecodedPage& page : pages) {
        bytes += page.mBytes;
        if (isStreamSampleCount(page.mGranule))
            last = page.mGranule;
    }
    return std::min(UInt64(last), bytes * mostSamplesPerByte);
}

SChainTimeline placeChainParts(std::span<const SChainPart> parts)
{
    SChainTimeline chain;
    chain.mStarts.reserve(parts.size());
    bool readable = true;
    for (size_t index = 0; index < parts.size(); index++) {
        const SChainPart& part = parts[index];
        const SChainPart& first = parts.front();
        // Only a decoded part's header told its channels and rate.
        if (part.mOtherCodec ||
            (part.mDecoded && ((part.mChannels != first.mChannels) || (part.mRate != first.mRate)))) {
            if (readable)
                chain.mRefusedPart = index;
            break;
        }
        readable = readable && part.mDecoded;
        chain.mStarts.push_back(chain.mSamples);
        chain.mSamples += part.mLength;
        if (readable) {
            chain.mReadableParts++;
            chain.mReadableEnd = chain.mSamples;
        }
    }
    return chain;
}

SStatedPartCount decideStatedPartCount(const SStatedPartSize& size)
{
    if (!size.mSamplesStated)
        return {};
    if (!size.mBytesStated)
        return {true, false};
    const UInt64 stated = size.mStatedBytes;
    const UInt64 held = size.mHeldBytes;
    if ((held > stated) && (held - stated > (stated >> 4)))
        return {};
    return {true, size.mUnitsAtStatedEnd};
}

bool trimFits(const SPartEnds& ends)
{
    const UInt64 stated = ends.mPriming + (ends.mCounted ? ends.mPadding : 0);
    return (stated >= ends.mPriming) && (stated <= ends.mSamples);
}

SAudioStreamTrim trimPartEnds(const SPartEnds& ends)
{
    SAudioStreamTrim trim;
    if (!trimFits(ends))
        return trim;
    trim.mLeadingFrames = ends.mPriming + ends.mDecoderLag;
    if (!ends.mCounted)
        return trim;
    const UInt64 total = ends.mSamples;
    const UInt64 end = std::min(total, total + ends.mDecoderLag - std::min(ends.mPadding, total));
    if (!ends.mMoreFollow) {
        trim.mFrameCount = (end > trim.mLeadingFrames) ? end - trim.mLeadingFrames : 0;
    } else if (end > trim.mLeadingFrames) {
        trim.mGapPosition = end - trim.mLeadingFrames;
        trim.mGapFrames = total - end;
    }
    return trim;
}
