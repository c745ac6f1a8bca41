/*
 * Renders audio samples into a bitmap's own pixels and converts between pixel columns and sample
 * positions. The source, a track or an edit file, is bound at construction; an accepted range or a
 * new scale is stored first and then drawn. The drawing step picks one of three pictures: a centre
 * line for an empty range, a line through the samples, or one bar from minimum to maximum per
 * column. A new range is checked against the source's present length, so the source has to change
 * before the bitmap is told. The pictures and both conversions read the same stored range.
 */
#include "views/CAudioWaveformBitmap.h"

#include "library/CAudioTrackMediaInfo.h"
#include "media/editable/CEditMediaFile.h"
#include "toolbox/Assertion.h"
#include "toolbox/CCoreGraphicsRenderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Everything the drawing steps need. The constructor used sets either mTrack or mEditFile; the
// other stays null, and tests for null choose the source.
struct CAudioWaveformBitmap::SState
{
    // Painted by drawEmpty() alone: the line and bar pictures clear their pixels instead.
    CColor mBackgroundColor;
    CColor mWaveformColor;
    Float32 mVerticalScale = 1.0f;
    UInt16 mChannel = kAllChannels;
    UInt64 mFirstSample = 0;
    // Zero means that nothing is shown, the state of a new bitmap until a range is accepted.
    UInt64 mSampleCount = 0;
    CAudioTrackMediaInfo* mTrack = nullptr;
    CEditMediaFile* mEditFile = nullptr;
};

CAudioWaveformBitmap::CAudioWaveformBitmap(SInt32 width, SInt32 height, const CColor& backgroundColor,
                                           const CColor& waveformColor, CAudioTrackMediaInfo& track)
    : CBitmap(S2DSizeSInt32{width, height}, kPixelFormatRGBA8888), mState(new SState)
{
    mState->mBackgroundColor = backgroundColor;
    mState->mWaveformColor = waveformColor;
    mState->mTrack = &track;
    // The range is still empty here, so this first picture is the centre line and no samples are
    // read.
    draw();
}

CAudioWaveformBitmap::CAudioWaveformBitmap(SInt32 width, SInt32 height, const CColor& backgroundColor,
                                           const CColor& waveformColor, CEditMediaFile& editFile,
                                           UInt16 channel)
    : CBitmap(S2DSizeSInt32{width, height}, kPixelFormatRGBA8888), mState(new SState)
{
    mState->mBackgroundColor = backgroundColor;
    mState->mWaveformColor = waveformColor;
    mState->mEditFile = &editFile;
    mState->mChannel = channel;
    draw();
}

CAudioWaveformBitmap::~CAudioWaveformBitmap()
{
    delete mState;
}

// A track's duration is counted at the track's own rate, which gives it the same unit as the
// display range. A negative count becomes 0 before it turns unsigned.
UInt64 CAudioWaveformBitmap::getSourceSampleCount() const
{
    if (mState->mEditFile != nullptr)
        return mState->mEditFile->getSampleCount();
    CTimeInfo duration = static_cast<const CMediaInfo*>(mState->mTrack)->getDuration();
    duration.setSampleRate(mState->mTrack->getSampleRate());
    SInt64 samples = duration.getSampleCount();
    return (samples > 0) ? UInt64(samples) : 0;
}

// With 1000 samples in the source, 900 + 200 is refused because 900 > 800, while 1000 + 0 passes
// and shows the empty picture. The function name lets the assertion report the public method that
// was called.
bool CAudioWaveformBitmap::setRange(UInt64 firstSample, UInt64 sampleCount, const char* function)
{
    UInt64 length = getSourceSampleCount();
    // Written so that a range near the 64-bit end cannot wrap round and pass.
    if (AssertFailIfNamed((sampleCount > length) || (firstSample > length - sampleCount), function))
        return false;
    mState->mFirstSample = firstSample;
    mState->mSampleCount = sampleCount;
    draw();
    return true;
}

void CAudioWaveformBitmap::setDisplaySamples(UInt64 firstSample, UInt64 sampleCount)
{
    setRange(firstSample, sampleCount, "setDisplaySamples");
}

void CAudioWaveformBitmap::samplesAdded(UInt64, UInt64, UInt64 firstSample, UInt64 sampleCount)
{
    setRange(firstSample, sampleCount, "samplesAdded");
}

void CAudioWaveformBitmap::samplesRemoved(UInt64, UInt64, UInt64 firstSample, UInt64 sampleCount)
{
    setRange(firstSample, sampleCount, "samplesRemoved");
}

void CAudioWaveformBitmap::samplesChanged(UInt64, UInt64)
{
    draw();
}

void CAudioWaveformBitmap::setVerticalScale(Float32 scale)
{
    mState->mVerticalScale = scale;
    draw();
}

UInt64 CAudioWaveformBitmap::getFirstDisplaySample() const
{
    return mState->mFirstSample;
}

UInt64 CAudioWaveformBitmap::getDisplaySampleCount() const
{
    return mState->mSampleCount;
}

UInt16 CAudioWaveformBitmap::getChannel() const
{
    return mState->mChannel;
}

Float32 CAudioWaveformBitmap::getVerticalScale() const
{
    return mState->mVerticalScale;
}

// Pixel 0 is the first shown sample and the full width the last, with rounding to the nearest
// between them: for 100 pixels and 11 samples, x = 24 gives 2.4 + 0.5 and so first + 2.
UInt64 CAudioWaveformBitmap::getSampleAtPixel(SInt32 x) const
{
    SInt32 width = getSize().mWidth;
    UInt64 first = mState->mFirstSample, count = mState->mSampleCount;
    // Leaving here avoids the division by a zero width, and keeps count - 1 from wrapping round on
    // an empty range.
    if ((width == 0) || (count == 0))
        return (width == 0) ? 0 : first;
    Float32 offset = (Float32(x) / Float32(width)) * Float32(count - 1) + 0.5f;
    if (offset <= 0.0f)
        return first;
    if (offset >= Float32(count - 1))
        return first + count - 1;
    return first + UInt64(offset);
}

// Uses the same scale as getSampleAtPixel(): with 100 pixels and 11 samples, first + 5 lands on
// 50, or on 49 when centred, since 49.5 is truncated.
SInt32 CAudioWaveformBitmap::getPixelOfSample(UInt64 sample, bool centreOfSample) const
{
    SInt32 width = getSize().mWidth;
    UInt64 first = mState->mFirstSample, count = mState->mSampleCount;
    if ((count == 0) || (width == 0) || (sample == first))
        return 0;
    if ((sample > first) && (sample - first >= count))
        return width;
    // The unsigned difference is taken in the direction that cannot wrap, and gets its sign
    // afterwards.
    Float32 distance = (sample >= first) ? Float32(sample - first) : -Float32(first - sample);
    Float32 pixel = Float32(width) * distance / Float32(count - 1);
    if (centreOfSample)
        pixel -= 0.5f;
    // With one sample shown a sample before it divides by zero: hold such columns to the integer range.
    if (std::isnan(pixel))
        return 0;
    // The upper limit is the largest Float32 below 2^31, so the cast stays in range.
    pixel = std::clamp(pixel, -2147483648.0f, 2147483520.0f);
    return SInt32(pixel);
}

// A track has a threshold of 0, and no samples-per-pixel value lies below that, so a track gets
// bars and drawLine() can rely on the edit file being there.
void CAudioWaveformBitmap::draw()
{
    if (mState->mSampleCount == 0) {
        drawEmpty();
        return;
    }
    Float32 samplesPerPixel = Float32(mState->mSampleCount) / Float32(getSize().mWidth);
    Float32 lineThreshold =
        (mState->mEditFile != nullptr) ? Float32(mState->mEditFile->getMinResolution()) : 0.0f;
    if (lineThreshold > samplesPerPixel)
        drawLine();
    else
        drawBars();
}

void CAudioWaveformBitmap::drawEmpty()
{
    S2DSizeSInt32 size = getSize();
    fillPixels(S2DRectSInt32{{0, 0}, size}, mState->mBackgroundColor);
    CCoreGraphicsRenderer renderer(*this);
    renderer.setStrokeColor(mState->mWaveformColor);
    // The end point has no half-pixel offset: the centre line leans by half a pixel across the picture.
    renderer.strokeLine(T2DPoint<double>{0.0, double(size.mHeight / 2) + 0.5},
                        T2DPoint<double>{double(size.mWidth), double(size.mHeight / 2)}, true, 1.0);
}

// Takes one extra sample on each side of the range so that the line runs on through both edges: 5
// samples on 100 pixels stand 25 apart, with points from -25 to 125.
void CAudioWaveformBitmap::drawLine()
{
    S2DSizeSInt32 size = getSize();
    SState& state = *mState;
    CEditMediaFile& file = *state.mEditFile;
    UInt64 count = state.mSampleCount;
    UInt64 pointCount = count + 2;
    Float32 pixelsPerSample = (count >= 2) ? Float32(size.mWidth) / Float32(count - 1) : Float32(size.mWidth);
    Float32 centre = Float32(size.mHeight / 2);
    // Negative, so that the subtraction below raises mY for positive samples: at height 100 and
    // scale 1 a value of 0.5 gives 50 + 25 = 75. The dots turn this back into a row counted from
    // the top.
    Float32 factor = Float32(-(Float64(size.mHeight) * 0.5 * Float64(state.mVerticalScale)));

    std::vector<T2DPoint<double>> points(pointCount);
    for (UInt64 k = 0; k < pointCount; k++) {
        points[k].mX = Float32(SInt64(k) - 1) * pixelsPerSample;
        points[k].mY = centre;
    }

    // Point k stands for sample F + k - 1; before sample 0 there is nothing to read.
    UInt64 k = (state.mFirstSample == 0) ? 1 : 0;
    UInt64 position = state.mFirstSample + k - 1;
    UInt16 channels = file.getChannelCount();
    // A call may deliver fewer frames than are needed, so blocks are fetched until the points are
    // filled.
    while (k < pointCount) {
        UInt32 kind = 0;
        const Float32* samples = nullptr;
        UInt64 framesAvailable = 0;
        if ((file.getSampleDataAtPosition(position, kind, samples, framesAvailable) != kNoError) ||
            (framesAvailable == 0))
            break; // The remaining points keep the centre.
        for (UInt64 frame = 0; (frame < framesAvailable) && (k < pointCount); frame++, k++, position++) {
            // Frames without audio keep the centre but still use up their point and position,
            // which keeps later samples in place.
            if ((kind != CEditMediaFile::kSampleKindAudio) || (samples == nullptr))
                continue;
            const Float32* values = samples + frame * channels;
            Float32 value = 0.0f;
            if (state.mChannel == kAllChannels) {
                for (UInt16 channel = 0; channel < channels; channel++)
                    value += values[channel];
                value /= Float32(channels);
            } else {
                value = values[state.mChannel];
            }
            points[k].mY = centre - value * factor;
        }
    }

    clearPixels(S2DRectSInt32{{0, 0}, size});
    CCoreGraphicsRenderer renderer(*this);
    renderer.setStrokeColor(state.mWaveformColor);
    renderer.strokeLines(points.data(), UInt32(pointCount), true, 1.0);

    // Dots once more than four whole pixels fall on a sample.
    if (UInt64(size.mWidth) / count < 5)
        return;
    for (const T2DPoint<double>& point : points) {
        SInt32 left = SInt32(std::trunc(Float32(point.mX) - 2.0f));
        SInt32 top = SInt32(std::trunc(Float32(size.mHeight) - Float32(point.mY) - 2.0f));
        if ((left < -3) || (left > size.mWidth) || (top < -3) || (top > size.mHeight))
            continue;
        SInt32 width = 4, height = 4;
        // Cuts the 4 by 4 dot at the bitmap's edge: left = -1 becomes left 0 with width 3.
        if (left < 0) {
            width += left;
            left = 0;
        }
        if (top < 0) {
            height += top;
            top = 0;
        }
        width = std::min(width, size.mWidth - left);
        height = std::min(height, size.mHeight - top);
        if ((width > 0) && (height > 0))
            fillPixels(S2DRectSInt32{{left, top}, {width, height}}, state.mWaveformColor);
    }
}

namespace {

// A bar end: the product is taken in float, the half added in double, held to the integer range (a NaN
// taking the limit) and truncated.
SInt32 sBarEnd(Float32 value, Float32 halfScale, Float64 limit, bool upper)
{
    Float64 end = Float64(value * halfScale) + 0.5;
    if (std::isnan(end))
        end = limit;
    else
        end = upper ? std::min(end, limit) : std::max(end, limit);
    return SInt32(end);
}

} // namespace

// At height 100 and scale 1, peaks of 0.5 and -0.5 give top 25 and bottom -24, so upper is 25,
// lower 74 and the bar 49 rows high.
void CAudioWaveformBitmap::drawBars()
{
    S2DSizeSInt32 size = getSize();
    SState& state = *mState;
    clearPixels(S2DRectSInt32{{0, 0}, size});

    SInt32 middle = size.mHeight / 2;
    Float32 halfScale = Float32(middle) * state.mVerticalScale;
    Float32 samplesPerPixel = Float32(state.mSampleCount) / Float32(size.mWidth);
    UInt64 rangeEnd = state.mFirstSample + state.mSampleCount;
    for (SInt32 column = 0; column < size.mWidth; column++) {
        // Neighbouring columns share their boundary, so no sample falls between them: 1000 samples
        // on 400 columns give 0 to 2, 2 to 5, 5 to 7, ends excluded. With less than one sample per
        // column, a sample is shown again in the next column.
        UInt64 start = UInt64(Float32(column) * samplesPerPixel);
        UInt64 end = UInt64(Float32(column + 1) * samplesPerPixel);
        if (end == start)
            end++;
        UInt64 queryStart = state.mFirstSample + start;
        UInt64 queryEnd = std::min(state.mFirstSample + end, rangeEnd);
        if (queryEnd <= queryStart)
            continue; // Float rounding can put a last column past the range: it has nothing to show.

        Float32 minimum = 0, maximum = 0;
        if (state.mTrack != nullptr) {
            state.mTrack->getAudioWaveformOverview().getMinMax(queryStart, queryEnd - queryStart, minimum,
                                                               maximum);
        } else if (state.mEditFile->getMinMaxSample(queryStart, queryEnd - queryStart, state.mChannel,
                                                    minimum, maximum) != kNoError) {
            continue;
        }
        if (maximum < minimum)
            continue;

        SInt32 top = sBarEnd(maximum, halfScale, 2147483647.0 - middle, true);
        SInt32 bottom = sBarEnd(minimum, halfScale, Float64(middle) - 2147483647.0, false);
        SInt32 upper = std::clamp(middle - top, 0, size.mHeight);
        // Silence gives top = bottom = 0; the added 1 makes that a bar one row high at the middle.
        SInt32 lower = std::clamp(middle - bottom + ((bottom == top) ? 1 : 0), 0, size.mHeight);
        SInt32 height = (lower == upper) ? 1 : lower - upper;
        fillPixels(S2DRectSInt32{{column, upper}, {1, height}}, state.mWaveformColor);
    }
}
