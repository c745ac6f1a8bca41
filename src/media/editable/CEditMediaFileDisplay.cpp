// What the waveform display asks of the editable media file: samples through a small read-only mapping,
// extremes from the overviews, and zero crossings to snap to.
#include "media/editable/CEditMediaFile.h"

#include "toolbox/Assertion.h"
#include "toolbox/SystemInfo.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Sample access maps at most this many bytes at a time, so the display never holds much of the file.
constexpr UInt64 kWindowSize = 65536;
// A sample this close to zero counts as a crossing.
constexpr Float32 kZeroCrossingThreshold = 0.01f;

} // namespace

ResultCode CEditMediaFile::getSampleDataAtPosition(UInt64 position, UInt32& kind, const Float32*& samples,
                                                   UInt64& framesAvailable)
{
    samples = nullptr;
    framesAvailable = 0;
    size_t index = 0;
    UInt64 segmentStart = 0;
    if (!findEditSegment(mSegments, position, index, segmentStart))
        return kEndOfDataError;
    const SEditMediaFileSegment& segment = mSegments[index];
    UInt64 rest = segment.mLength - (position - segmentStart);
    if (segment.mKind == SEditMediaFileSegment::kKindSilence) {
        kind = kSampleKindSilence;
        framesAvailable = rest;
        return kNoError;
    }

    kind = kSampleKindAudio;
    UInt64 frameSize = getFrameSize();
    UInt64 offset = segment.mBlock->mFileOffset + frameSize * (segment.mOffset + (position - segmentStart));
    UInt64 pageSize = getPageSize();
    UInt64 windowStart = offset / pageSize * pageSize;
    UInt64 inWindow = offset - windowStart;
    // A frame wider than what a window leaves after its page offset still gets a whole frame.
    UInt64 windowLength = std::min(std::max(kWindowSize, inWindow + frameSize), inWindow + rest * frameSize);
    UInt64 result = kNoError;
    const void* window = map(windowStart, windowLength, result);
    if (window == nullptr)
        return ResultCode(result);
    // The mapping stops at the end of the file, which is never before the end of what was written.
    UInt64 mappedLength = std::min(windowLength, mWriteOffset - std::min(mWriteOffset, windowStart));
    if (mappedLength < inWindow + frameSize)
        return kFileUnableToReadError;
    samples = reinterpret_cast<const Float32*>(static_cast<const UInt8*>(window) + inWindow);
    framesAvailable = (mappedLength - inWindow) / frameSize;
    return kNoError;
}

ResultCode CEditMediaFile::getMinMaxSample(UInt64 start, UInt64 count, UInt16 channel, Float32& minimum,
                                           Float32& maximum) const
{
    UInt16 channels = getChannelCount();
    UInt64 length = getEditSegmentsLength(mSegments);
    if (AssertFailIf(((channel != kAllChannels) && (channel >= channels)) || (start > length) ||
                     (count > length - start)))
        return kParamError;

    minimum = std::numeric_limits<Float32>::infinity();
    maximum = -std::numeric_limits<Float32>::infinity();
    ResultCode result = kNoError;
    size_t index = 0;
    UInt64 segmentStart = 0;
    if ((count > 0) && !findEditSegment(mSegments, start, index, segmentStart))
        result = kEndOfDataError;
    UInt64 inSegment = start - segmentStart;
    for (UInt64 remaining = count; (remaining > 0) && (result == kNoError); index++) {
        if (index >= mSegments.size()) {
            result = kEndOfDataError;
            break;
        }
        const SEditMediaFileSegment& segment = mSegments[index];
        UInt64 overlap = std::min(remaining, segment.mLength - inSegment);
        if (segment.mKind == SEditMediaFileSegment::kKindSilence) {
            minimum = std::min(minimum, 0.0f);
            maximum = std::max(maximum, 0.0f);
        } else {
            UInt16 first = (channel == kAllChannels) ? 0 : channel;
            UInt16 end = (channel == kAllChannels) ? channels : UInt16(channel + 1);
            for (UInt16 c = first; c < end; c++)
                segment.mBlock->mOverviews[c]->getMinMax(segment.mOffset + inSegment, overlap, minimum,
                                                         maximum);
        }
        remaining -= overlap;
        inSegment = 0;
    }

    if (minimum == std::numeric_limits<Float32>::infinity())
        minimum = 0;
    if (maximum == -std::numeric_limits<Float32>::infinity())
        maximum = 0;
    return result;
}

namespace {

// One direction of the zero-crossing search: where it stands, the magnitude there, and whether it goes on.
struct SCrossingSearch
{
    bool mRequested;
    bool mActive;
    UInt64 mCursor;
    Float32 mMagnitude;
};

} // namespace

UInt64 CEditMediaFile::findZeroCrossing(UInt64 position, UInt16 channel, bool searchBackwards,
                                        bool searchForwards)
{
    UInt64 length = getEditSegmentsLength(mSegments);
    UInt16 channels = getChannelCount();
    if (mSegments.empty() || (position >= length) || (channel >= channels))
        return position;

    UInt32 kind = kSampleKindSilence;
    const Float32* samples = nullptr;
    UInt64 available = 0;
    if ((getSampleDataAtPosition(position, kind, samples, available) != kNoError) ||
        (kind == kSampleKindSilence))
        return position;
    Float32 reference = samples[channel];
    if (std::fabs(reference) <= kZeroCrossingThreshold)
        return position;

    // A sample ends a search when it is near zero or on the other side of it.
    auto isCrossing = [reference](Float32 sample) {
        return (std::fabs(sample) <= kZeroCrossingThreshold) || ((sample < 0) != (reference < 0));
    };
    // A search asked for at the document's edge has stopped there before it began.
    SCrossingSearch backward{searchBackwards, searchBackwards && (position > 0), position,
                             std::fabs(reference)};
    SCrossingSearch forward{searchForwards, searchForwards && (position + 1 < length), position,
                            std::fabs(reference)};
    UInt64 frameSize = getFrameSize();
    UInt64 halfWindow = std::max<UInt64>(1, kWindowSize / 2 / frameSize);

    while (backward.mActive || forward.mActive) {
        // The cursor that has moved less is served, so the nearer crossing is found first.
        bool serveForward = forward.mActive && (!backward.mActive ||
                                                (forward.mCursor - position <= position - backward.mCursor));
        if (serveForward) {
            UInt64 windowStart = forward.mCursor + 1;
            if (getSampleDataAtPosition(windowStart, kind, samples, available) != kNoError)
                return forward.mCursor;
            if (kind == kSampleKindSilence)
                return windowStart;
            for (UInt64 i = 0; (i < available) && forward.mActive; i++) {
                UInt64 frame = windowStart + i;
                Float32 sample = samples[i * channels + channel];
                if (isCrossing(sample)) {
                    // The frame before wins when it is nearer zero.
                    forward.mCursor = (forward.mMagnitude < std::fabs(sample)) ? frame - 1 : frame;
                    forward.mActive = false;
                } else {
                    forward.mCursor = frame;
                    forward.mMagnitude = std::fabs(sample);
                    forward.mActive = (frame + 1 < length);
                }
            }
        } else {
            UInt64 target = backward.mCursor - 1;
            size_t index = 0;
            UInt64 segmentStart = 0;
            (void)findEditSegment(mSegments, target, index, segmentStart);
            UInt64 windowStart =
                std::max(segmentStart, (backward.mCursor > halfWindow) ? backward.mCursor - halfWindow : 0);
            if (getSampleDataAtPosition(windowStart, kind, samples, available) != kNoError)
                return backward.mCursor;
            if (kind == kSampleKindSilence)
                return target;
            if (windowStart + available <= target) {
                windowStart = target;
                if (getSampleDataAtPosition(windowStart, kind, samples, available) != kNoError)
                    return backward.mCursor;
            }
            for (UInt64 frame = target + 1; (frame-- > windowStart) && backward.mActive;) {
                Float32 sample = samples[(frame - windowStart) * channels + channel];
                if (isCrossing(sample)) {
                    // The frame after wins when it is nearer zero.
                    backward.mCursor = (backward.mMagnitude < std::fabs(sample)) ? frame + 1 : frame;
                    backward.mActive = false;
                } else {
                    backward.mCursor = frame;
                    backward.mMagnitude = std::fabs(sample);
                    backward.mActive = (frame > 0);
                }
            }
        }
    }

    // Only the directions asked for compete; at equal distance the later frame wins.
    if (backward.mRequested && forward.mRequested)
        return (position - backward.mCursor < forward.mCursor - position) ? backward.mCursor
                                                                          : forward.mCursor;
    if (backward.mRequested)
        return backward.mCursor;
    return forward.mCursor;
}
