#include "library/CMediaFileMetadata.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

CFade sFade(UInt32 type, SInt64 start, SInt64 length)
{
    CFade fade;
    fade.mType = type;
    fade.mStartTime = CTimeInfo(CTimeInfo::kFormatSamples, start, 44100);
    fade.mDuration = CTimeInfo(CTimeInfo::kFormatSamples, length, 44100);
    return fade;
}

// The gains a fade gives a buffer of ones.
std::vector<Float32> sGains(const CFade& fade, UInt64 frameCount, SInt64 firstFrame, UInt16 channels = 1)
{
    std::vector<Float32> samples(frameCount * channels, 1.0f);
    fade.applyGain(samples.data(), frameCount, firstFrame, channels);
    return samples;
}

// The closed forms of the curves, x from 0 to 1 over the fade.
Float64 sClosedForm(UInt32 type, Float64 x)
{
    switch (type) {
    case CFade::kTypeLogarithmic1:
        return std::log10(1 + 9 * x);
    case CFade::kTypeLinear:
        return x;
    case CFade::kTypeLogarithmic2:
        return -std::log10(1 - 0.9 * x);
    case CFade::kTypeOutLogarithmic1:
        return std::log10(10 - 9 * x);
    case CFade::kTypeOutLinear:
        return 1 - x;
    default:
        return 1 - std::log10(1 + 9 * x);
    }
}

const UInt32 kAllTypes[] = {CFade::kTypeLogarithmic1,    CFade::kTypeLinear,    CFade::kTypeLogarithmic2,
                            CFade::kTypeOutLogarithmic1, CFade::kTypeOutLinear, CFade::kTypeOutLogarithmic2};

TEST(FadeGain, LinearFadeInRisesByOneHundredthPerFrame)
{
    std::vector<Float32> gains = sGains(sFade(CFade::kTypeLinear, 1000, 100), 100, 1000);
    for (UInt32 f = 0; f < 100; f++)
        EXPECT_FLOAT_EQ(gains[f], Float32(f) / 100.0f) << f;
}

TEST(FadeGain, CurvesFollowTheirClosedForms)
{
    const SInt64 kLength = 900;
    for (UInt32 type : kAllTypes) {
        std::vector<Float32> gains = sGains(sFade(type, 0, kLength), kLength, 0);
        for (SInt64 f = 0; f < kLength; f += 50)
            EXPECT_NEAR(gains[f], sClosedForm(type, Float64(f) / kLength), 2e-6)
                << "type " << type << " f " << f;
        // Fade-ins start silent, fade-outs at full level.
        EXPECT_NEAR(gains[0], (type & CFade::kTypeFadeOut) ? 1.0 : 0.0, 1e-6) << type;
    }

    // "Logarithmic 1" reaches log10 2 a ninth of the way in.
    std::vector<Float32> gains = sGains(sFade(CFade::kTypeLogarithmic1, 0, kLength), kLength, 0);
    EXPECT_EQ(gains[0], 0.0f);
    EXPECT_NEAR(gains[kLength / 9], 0.30103, 1e-5);
}

TEST(FadeGain, OnlyFramesInsideTheFadeChange)
{
    CFade fade = sFade(CFade::kTypeLinear, 100, 10);
    struct SCase
    {
        UInt64 mFrameCount;
        SInt64 mFirstFrame;
        std::vector<Float32> mGains;
    } cases[] = {
        // Ends exactly where the fade starts, and starts where it ends.
        {4, 96, {1, 1, 1, 1}},
        {4, 110, {1, 1, 1, 1}},
        {4, 200, {1, 1, 1, 1}},
        // Starts before the fade: its earlier frames stay.
        {4, 98, {1, 1, 0, 0.1f}},
        // Inside, and across the fade's end.
        {3, 104, {0.4f, 0.5f, 0.6f}},
        {4, 108, {0.8f, 0.9f, 1, 1}},
        // Covers the whole fade.
        {14, 98, {1, 1, 0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1, 1}},
    };
    for (const SCase& c : cases) {
        std::vector<Float32> gains = sGains(fade, c.mFrameCount, c.mFirstFrame);
        ASSERT_EQ(gains.size(), c.mGains.size());
        for (size_t i = 0; i < gains.size(); i++)
            EXPECT_FLOAT_EQ(gains[i], c.mGains[i]) << "buffer at " << c.mFirstFrame << ", frame " << i;
    }

    // Every sample of a frame gets its gain.
    std::vector<Float32> stereo = sGains(fade, 3, 104, 2);
    EXPECT_EQ(stereo, (std::vector<Float32>{0.4f, 0.4f, 0.5f, 0.5f, 0.6f, 0.6f}));
}

TEST(FadeGain, EmptyFadesAndUnknownTypesChangeNothing)
{
    std::vector<Float32> ones(8, 1.0f);
    EXPECT_EQ(sGains(sFade(CFade::kTypeLinear, 2, 0), 8, 0), ones);
    EXPECT_EQ(sGains(sFade(CFade::kTypeLogarithmic1, 2, -4), 8, 0), ones);
    EXPECT_EQ(sGains(sFade(0x10003, 0, 8), 8, 0), ones);
    EXPECT_EQ(sGains(sFade(CFade::kTypeLinear, 0, 8), 0, 0), std::vector<Float32>());
}

TEST(FadeGain, LongFadesKeepCountingFrames)
{
    // Past 2^24 frames (about six minutes at 44.1 kHz) the position in the fade must still advance with
    // every frame.
    const SInt64 kLength = SInt64(1) << 25;
    const SInt64 kFirst = (SInt64(1) << 24) + 8;
    std::vector<Float32> gains = sGains(sFade(CFade::kTypeLinear, 0, kLength), 64, kFirst);
    EXPECT_FLOAT_EQ(gains[0], Float32(kFirst) / Float32(kLength));
    EXPECT_FLOAT_EQ(gains[63], Float32(kFirst + 63) / Float32(kLength));
    EXPECT_LT(gains[0], gains[63]);
}

TEST(FadeGain, FadesAtTheEndsOfTheCountsStayInRange)
{
    // Stored fades hold any count. One that starts 4 frames before the largest count and lasts 100 ends
    // beyond the 64-bit range: the 4 frames of the buffer inside it fade, the rest stay.
    std::vector<Float32> gains = sGains(sFade(CFade::kTypeLinear, INT64_MAX - 4, 100), 8, INT64_MAX - 8);
    EXPECT_EQ(gains, (std::vector<Float32>{1, 1, 1, 1, 0, 0.01f, 0.02f, 0.03f}));

    // A duration in seconds beyond the count range is held to the largest count of samples.
    CFade fade = sFade(CFade::kTypeOutLinear, 0, 0);
    fade.mDuration = CTimeInfo(std::numeric_limits<Float32>::max());
    fade.mDuration.setSampleRate(44100);
    gains = sGains(fade, 4, 0);
    EXPECT_EQ(gains, (std::vector<Float32>{1, 1, 1, 1}));

    // A buffer whose end lies beyond the range is held there too.
    gains = sGains(sFade(CFade::kTypeLinear, INT64_MAX - 2, 2), 8, INT64_MAX - 4);
    EXPECT_EQ(gains, (std::vector<Float32>{1, 1, 0, 0.5f, 1, 1, 1, 1}));
}

struct SPoints
{
    std::vector<T2DPoint<float>> mPoints;
};

std::vector<T2DPoint<float>> sCurvePoints(UInt32 type)
{
    CFade fade;
    fade.mType = type;
    T2DPath<float> path = fade.getCurvePath();
    SPoints points;
    T2DPath<float>::SCallbacks callbacks{};
    callbacks.mMoveTo = [](void* context, const T2DPoint<float>& p) {
        static_cast<SPoints*>(context)->mPoints.push_back(p);
    };
    callbacks.mLineTo = callbacks.mMoveTo;
    path.setCallbacks(callbacks, &points);
    path.iterate(0);
    return points.mPoints;
}

TEST(FadeCurvePath, PointsTraceOneMinusTheGain)
{
    for (UInt32 type : kAllTypes) {
        std::vector<T2DPoint<float>> points = sCurvePoints(type);
        bool linear = (type & 0xFFFF) == CFade::kTypeLinear;
        ASSERT_EQ(points.size(), linear ? 2u : 101u) << type;
        bool fadeIn = (type & CFade::kTypeFadeOut) == 0;
        EXPECT_EQ(points.front(), (T2DPoint<float>{0, fadeIn ? 1.0f : 0.0f})) << type;
        EXPECT_FLOAT_EQ(points.back().mX, 1.0f) << type;
        EXPECT_NEAR(points.back().mY, fadeIn ? 0.0 : 1.0, 1e-6) << type;

        // Against the gain a fade of 100 frames applies at frame i.
        std::vector<Float32> gains = sGains(sFade(type, 0, 100), 100, 0);
        for (size_t i = 1; i < points.size() && !linear; i++) {
            EXPECT_FLOAT_EQ(points[i].mX, Float32(i) / 100.0f);
            if (i < 100) {
                EXPECT_NEAR(points[i].mY, 1.0 - gains[i], 2e-6) << "type " << type << " point " << i;
            }
        }
    }

    // A type without a curve is only its starting point.
    EXPECT_EQ(sCurvePoints(0x7).size(), 1u);
}

} // namespace
