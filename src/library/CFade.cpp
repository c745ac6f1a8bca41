// The gain curves of the fades: the gain applied to each sample frame, and the outline of the same curve
// for drawing.
//
// With g the fade's length in frames, f the frame's position in it (0 for its first frame) and
// x = f / g, h = g / 0.9 and l = g / 9:
//
//   type      gain as computed            closed form
//   0         1 − log10(h / (l + f))      log10(1 + 9x)          fade-in, fast start
//   1         f / g                       x                      fade-in
//   2         log10(h / (g − f + l))      −log10(1 − 0.9x)       fade-in, slow start
//   0x10000   1 − log10(h / (g − f + l))  log10(10 − 9x)         fade-out
//   0x10001   1 − f / g                   1 − x                  fade-out
//   0x10002   log10(h / (l + f))          1 − log10(1 + 9x)      fade-out
//
// Each fade-out is its fade-in mirrored in time. The arithmetic is Float32 with the single-precision
// logarithm, as the processed audio has always been computed.
#include "library/CMediaFileMetadata.h"

#include "toolbox/Numeric.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

struct SCurve
{
    Float32 mLength; // g
    Float32 mHigh;   // h
    Float32 mLow;    // l
};

struct SLogarithmic1In
{
    static Float32 gain(const SCurve& c, Float32 f) { return 1.0f - std::log10(c.mHigh / (c.mLow + f)); }
};
struct SLinearIn
{
    static Float32 gain(const SCurve& c, Float32 f) { return f / c.mLength; }
};
struct SLogarithmic2In
{
    static Float32 gain(const SCurve& c, Float32 f) { return std::log10(c.mHigh / (c.mLength - f + c.mLow)); }
};
struct SLogarithmic1Out
{
    static Float32 gain(const SCurve& c, Float32 f)
    {
        return 1.0f - std::log10(c.mHigh / (c.mLength - f + c.mLow));
    }
};
struct SLinearOut
{
    static Float32 gain(const SCurve& c, Float32 f) { return 1.0f - f / c.mLength; }
};
struct SLogarithmic2Out
{
    static Float32 gain(const SCurve& c, Float32 f) { return std::log10(c.mHigh / (c.mLow + f)); }
};

// Multiplies frameCount frames from samples on, the first at position first in the fade. The position of
// each frame is taken from a whole-number counter: a Float32 that is counted up by 1 stops growing at
// 2^24, which a fade of a few minutes reaches.
template <typename TCurve>
void sApply(const SCurve& curve, Float32* samples, UInt64 frameCount, SInt64 first, UInt16 channels)
{
    for (UInt64 frame = 0; frame < frameCount; frame++) {
        Float32 gain = TCurve::gain(curve, Float32(first + SInt64(frame)));
        Float32* sample = samples + frame * channels;
        for (UInt16 channel = 0; channel < channels; channel++)
            sample[channel] *= gain;
    }
}

} // namespace

void CFade::applyGain(Float32* samples, UInt64 frameCount, SInt64 firstFrame, UInt16 channels) const
{
    // Stored fades can hold any count: the ends are held to the 64-bit range. Every difference below is then
    // bounded by the buffer's or the fade's length.
    SInt64 fadeStart = mStartTime.getSampleCount();
    SInt64 fadeLength = mDuration.getSampleCount();
    SInt64 fadeEnd = saturatingAdd(fadeStart, fadeLength);
    SInt64 bufferEnd = saturatingAdd(firstFrame, SInt64(std::min<UInt64>(frameCount, INT64_MAX)));
    if ((fadeLength <= 0) || (bufferEnd <= fadeStart) || (firstFrame >= fadeEnd) || (samples == nullptr))
        return;

    // The affected frames of the buffer, and the position of the first of them in the fade.
    SInt64 startIndex = (firstFrame < fadeStart) ? fadeStart - firstFrame : 0;
    SInt64 endIndex = ((bufferEnd < fadeEnd) ? bufferEnd : fadeEnd) - firstFrame;
    SInt64 position = firstFrame + startIndex - fadeStart;
    Float32* first = samples + UInt64(startIndex) * channels;
    UInt64 count = UInt64(endIndex - startIndex);

    SCurve curve;
    curve.mLength = Float32(fadeLength);
    curve.mHigh = Float32(Float64(curve.mLength) / 0.9);
    curve.mLow = curve.mLength / 9.0f;
    switch (mType) {
    case kTypeLogarithmic1:
        sApply<SLogarithmic1In>(curve, first, count, position, channels);
        break;
    case kTypeLinear:
        sApply<SLinearIn>(curve, first, count, position, channels);
        break;
    case kTypeLogarithmic2:
        sApply<SLogarithmic2In>(curve, first, count, position, channels);
        break;
    case kTypeOutLogarithmic1:
        sApply<SLogarithmic1Out>(curve, first, count, position, channels);
        break;
    case kTypeOutLinear:
        sApply<SLinearOut>(curve, first, count, position, channels);
        break;
    case kTypeOutLogarithmic2:
        sApply<SLogarithmic2Out>(curve, first, count, position, channels);
        break;
    default:
        break;
    }
}

T2DPath<float> CFade::getCurvePath() const
{
    // y = 1 − gain: y = 0 is full level, y = 1 silence.
    bool fadeIn = isFadeIn();
    T2DPath<float> path({0.0f, fadeIn ? 1.0f : 0.0f});
    switch (mType) {
    case kTypeLinear:
        path.addLineTo({1.0f, 0.0f});
        break;
    case kTypeOutLinear:
        path.addLineTo({1.0f, 1.0f});
        break;
    case kTypeLogarithmic1:
    case kTypeLogarithmic2:
    case kTypeOutLogarithmic1:
    case kTypeOutLogarithmic2:
        for (int i = 1; i <= 100; i++) {
            bool rising = (mType == kTypeLogarithmic1) || (mType == kTypeOutLogarithmic2);
            Float64 k = rising ? i : 100 - i;
            Float64 level = std::log10((1000.0 / 9.0) / (k + 100.0 / 9.0));
            bool direct = (mType == kTypeLogarithmic1) || (mType == kTypeOutLogarithmic1);
            path.addLineTo({Float32(i) / 100.0f, Float32(direct ? level : 1.0 - level)});
        }
        break;
    default:
        break;
    }
    return path;
}
