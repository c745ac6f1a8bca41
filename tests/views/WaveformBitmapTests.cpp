#include "../media/editable/EditMediaFileTestSupport.h"
#include "library/CFileMediaInfo.h"
#include "views/CAudioWaveformBitmap.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

const CColor sWhite(CColor::kModelRGB, 1.0f, 1.0f, 1.0f, 1.0f);
const CColor sBlue(CColor::kModelRGB, 0.0f, 0.0f, 1.0f, 1.0f);
const CColor sClear(CColor::kModelRGB, 0.0f, 0.0f, 0.0f, 0.0f);

std::array<UInt8, 4> sPixel(const CBitmap& bitmap, SInt32 x, SInt32 row)
{
    const UInt8* bytes = static_cast<const UInt8*>(bitmap.getPixels().getBytePtr()) +
                         size_t(row) * size_t(bitmap.getRowBytes()) + size_t(x) * 4;
    return {bytes[0], bytes[1], bytes[2], bytes[3]};
}

UInt8 sAlpha(const CBitmap& bitmap, SInt32 x, SInt32 row)
{
    return sPixel(bitmap, x, row)[3];
}

// Bars are whole-pixel fills: every pixel is either untouched or exactly the waveform colour.
bool sOnlyWholePixels(const CBitmap& bitmap)
{
    S2DSizeSInt32 size = bitmap.getSize();
    for (SInt32 row = 0; row < size.mHeight; row++)
        for (SInt32 x = 0; x < size.mWidth; x++) {
            std::array<UInt8, 4> pixel = sPixel(bitmap, x, row);
            bool clear = pixel == std::array<UInt8, 4>{0, 0, 0, 0};
            bool blue = pixel == std::array<UInt8, 4>{0, 0, 255, 255};
            if (!clear && !blue)
                return false;
        }
    return true;
}

UInt32 sOpaquePixelCount(const CBitmap& bitmap)
{
    UInt32 count = 0;
    for (SInt32 row = 0; row < bitmap.getSize().mHeight; row++)
        for (SInt32 x = 0; x < bitmap.getSize().mWidth; x++)
            count += (sAlpha(bitmap, x, row) == 255) ? 1 : 0;
    return count;
}

// A track whose waveform overview has one block per entry of the extremes.
struct STrackFixture
{
    explicit STrackFixture(const std::vector<std::pair<Float32, Float32>>& blocks,
                           UInt32 samplesPerBlock = 256)
        : mInfo(nullptr), mTrack(mInfo.addAudioTrackMediaInfo())
    {
        mTrack->setChannelMap(2);
        mTrack->setSampleRate(48000);
        CAudioWaveformOverview overview(CDictionaryX(), samplesPerBlock);
        for (const auto& [lowest, highest] : blocks)
            overview.addFloatExtremes(samplesPerBlock, lowest, highest, false);
        mTrack->setAudioWaveformOverview(overview);
        static_cast<CMediaInfo*>(mTrack)->getDuration() =
            CTimeInfo(0x10, SInt64(UInt64(blocks.size()) * samplesPerBlock), 48000);
    }

    CFileMediaInfo mInfo;
    CAudioTrackMediaInfo* mTrack;
};

std::unique_ptr<CEditMediaFile> sEditFileOf(const std::vector<Float32>& samples)
{
    std::unique_ptr<CEditMediaFile> file = makeEditFile(1);
    recordAt(*file, 0, samples);
    return file;
}

} // namespace

TEST(WaveformBitmap, AnEmptyRangeShowsTheBackgroundAndTheLeaningCentreLine)
{
    STrackFixture fixture({{-1, 1}});
    CAudioWaveformBitmap bitmap(100, 40, sWhite, sBlue, *fixture.mTrack);
    // The line runs from y 20.5 up from the bottom (row 19) to y 20 (the edge of rows 19 and 20).
    EXPECT_LT(sPixel(bitmap, 0, 19)[0], 128);
    EXPECT_LT(sPixel(bitmap, 99, 19)[0] + sPixel(bitmap, 99, 20)[0], 2 * 255 - 64);
    for (SInt32 row : {0, 10, 17, 22, 30, 39})
        for (SInt32 x : {0, 50, 99})
            EXPECT_EQ(sPixel(bitmap, x, row), (std::array<UInt8, 4>{255, 255, 255, 255})) << x << "," << row;

    // Emptying a drawn range brings the same picture back.
    bitmap.setDisplaySamples(0, 256);
    EXPECT_EQ(sAlpha(bitmap, 50, 0), 255);
    EXPECT_EQ(sPixel(bitmap, 50, 0)[2], 255);
    bitmap.setDisplaySamples(0, 0);
    EXPECT_EQ(sPixel(bitmap, 50, 0), (std::array<UInt8, 4>{255, 255, 255, 255}));
}

TEST(WaveformBitmap, FormFollowsTheSourceAndTheSamplesPerColumn)
{
    // A track gives bars however few samples are shown (here half a sample per column).
    STrackFixture fixture({{-0.5f, 0.5f}, {-0.5f, 0.5f}});
    CAudioWaveformBitmap trackBitmap(100, 40, sClear, sBlue, *fixture.mTrack);
    trackBitmap.setDisplaySamples(10, 50);
    EXPECT_TRUE(sOnlyWholePixels(trackBitmap));
    EXPECT_EQ(sAlpha(trackBitmap, 99, 20), 255);

    // An edit file: below 16 samples per column a line (antialiased, so partly covered pixels), else bars.
    std::vector<Float32> samples(20 * 100);
    for (size_t i = 0; i < samples.size(); i++)
        samples[i] = ((i / 7) % 2 == 0) ? 0.6f : -0.3f;
    std::unique_ptr<CEditMediaFile> file = sEditFileOf(samples);
    ASSERT_EQ(file->getMinResolution(), 16u);
    CAudioWaveformBitmap bitmap(100, 40, sClear, sBlue, *file, 0);
    struct SCase
    {
        UInt64 mCount;
        bool mBars;
    };
    for (SCase testCase : {SCase{10 * 100, false}, SCase{16 * 100, true}, SCase{20 * 100, true}}) {
        bitmap.setDisplaySamples(0, testCase.mCount);
        EXPECT_EQ(sOnlyWholePixels(bitmap), testCase.mBars) << testCase.mCount;
        if (testCase.mBars) {
            // Every column spans +0.6 (top trunc(12.5), row 8) down to -0.3 (bottom trunc(-5.5) = -5, so the
            // bar ends above row 25).
            for (SInt32 x : {0, 37, 99}) {
                EXPECT_EQ(sAlpha(bitmap, x, 7), 0);
                EXPECT_EQ(sAlpha(bitmap, x, 8), 255);
                EXPECT_EQ(sAlpha(bitmap, x, 24), 255);
                EXPECT_EQ(sAlpha(bitmap, x, 25), 0);
            }
        }
    }
}

TEST(WaveformBitmap, OneSampleDrawsThreePointsWithClippedDots)
{
    // Points at x -W (off the picture, no dot), 0 and W; the dots of the last two are cut to 2 columns.
    std::unique_ptr<CEditMediaFile> file = sEditFileOf({0.0f, 0.5f, 0.0f});
    CAudioWaveformBitmap bitmap(100, 40, sClear, sBlue, *file, 0);
    bitmap.setDisplaySamples(1, 1);
    // Point 1: y = 20 + 0.5 · 20 = 30 up, so top row 40 - 30 - 2 = 8. Point 2: y 20, top row 18.
    for (auto [x, row] : std::vector<std::pair<SInt32, SInt32>>{{0, 8}, {1, 11}, {98, 18}, {99, 21}})
        EXPECT_EQ(sPixel(bitmap, x, row), (std::array<UInt8, 4>{0, 0, 255, 255})) << x << "," << row;
    // The line from (0, 30) to (100, 20) passes the middle column near row 15; nothing is drawn far from it.
    EXPECT_GT(sAlpha(bitmap, 50, 14) + sAlpha(bitmap, 50, 15), 0);
    EXPECT_EQ(sAlpha(bitmap, 50, 30), 0);
    EXPECT_EQ(sAlpha(bitmap, 2, 0), 0);
}

TEST(WaveformBitmap, DotsOnlyWhenASampleSpansFiveWholePixels)
{
    // Silence-valued audio puts the line on a row edge, where antialiasing never makes a pixel opaque:
    // opaque pixels can only come from dots.
    std::unique_ptr<CEditMediaFile> file = sEditFileOf(std::vector<Float32>(64, 0.0f));
    CAudioWaveformBitmap bitmap(100, 40, sClear, sBlue, *file, 0);
    bitmap.setDisplaySamples(5, 20);
    EXPECT_GT(sOpaquePixelCount(bitmap), 20u * 4u);
    EXPECT_EQ(sPixel(bitmap, 0, 18), (std::array<UInt8, 4>{0, 0, 255, 255}));
    bitmap.setDisplaySamples(5, 21);
    EXPECT_EQ(sOpaquePixelCount(bitmap), 0u);
}

TEST(WaveformBitmap, BarRowsFollowTheRoundingOfTheScaledExtremes)
{
    // Full scale in a 100-high picture: m 50, top 50, bottom -49, so rows 0 to 98.
    STrackFixture fixture({{-1, 1}, {-1, 1}});
    CAudioWaveformBitmap bitmap(20, 100, sClear, sBlue, *fixture.mTrack);
    bitmap.setDisplaySamples(0, 512);
    for (SInt32 x = 0; x < 20; x++) {
        EXPECT_EQ(sAlpha(bitmap, x, 0), 255);
        EXPECT_EQ(sAlpha(bitmap, x, 98), 255);
        EXPECT_EQ(sAlpha(bitmap, x, 99), 0);
    }
    // A scale of 0 leaves one pixel per column, on row m.
    bitmap.setVerticalScale(0.0f);
    for (SInt32 x = 0; x < 20; x++)
        for (SInt32 row = 0; row < 100; row++)
            EXPECT_EQ(sAlpha(bitmap, x, row), (row == 50) ? 255 : 0) << x << "," << row;
}

TEST(WaveformBitmap, AColumnWhoseMaximumIsBelowItsMinimumStaysEmpty)
{
    // The second block holds no number at all: its stored extremes are crossed.
    STrackFixture fixture({{-0.5f, 0.5f}, {1.0f, -1.0f}});
    Float32 minimum = 0, maximum = 0;
    fixture.mTrack->getAudioWaveformOverview().getMinMax(256, 0, minimum, maximum);
    ASSERT_LT(maximum, minimum);
    CAudioWaveformBitmap bitmap(2, 40, sClear, sBlue, *fixture.mTrack);
    bitmap.setDisplaySamples(0, 512);
    EXPECT_EQ(sAlpha(bitmap, 0, 20), 255);
    for (SInt32 row = 0; row < 40; row++)
        EXPECT_EQ(sAlpha(bitmap, 1, row), 0) << row;
}

TEST(WaveformBitmap, PixelsAndSamplesMapToTheEndsOfTheRange)
{
    STrackFixture fixture(std::vector<std::pair<Float32, Float32>>(8, {-0.5f, 0.5f}));
    CAudioWaveformBitmap bitmap(100, 20, sClear, sBlue, *fixture.mTrack);
    const UInt64 first = 300, count = 1001;
    bitmap.setDisplaySamples(first, count);
    struct SPixelCase
    {
        SInt32 mX;
        UInt64 mSample;
    };
    for (SPixelCase testCase : {SPixelCase{-5, first}, SPixelCase{0, first}, SPixelCase{50, first + 500},
                                SPixelCase{100, first + count - 1}, SPixelCase{400, first + count - 1}})
        EXPECT_EQ(bitmap.getSampleAtPixel(testCase.mX), testCase.mSample) << testCase.mX;
    struct SSampleCase
    {
        UInt64 mSample;
        bool mCentred;
        SInt32 mX;
    };
    for (SSampleCase testCase : {SSampleCase{first, true, 0}, SSampleCase{first + count, false, 100},
                                 SSampleCase{first + 5000, true, 100}, SSampleCase{first + 500, false, 50},
                                 SSampleCase{first + 505, true, 50}, SSampleCase{first - 100, false, -10}})
        EXPECT_EQ(bitmap.getPixelOfSample(testCase.mSample, testCase.mCentred), testCase.mX)
            << testCase.mSample;
}

TEST(WaveformBitmap, TrackPositionsBeyondThirtyTwoBits)
{
    // 512 blocks of 2^24 samples: the loud blocks lie past sample 2^32, where 32-bit positions would wrap
    // round to the quiet start of the track.
    std::vector<std::pair<Float32, Float32>> blocks(512, {0.0f, 0.0f});
    for (size_t block = 300; block < 512; block++)
        blocks[block] = {-1.0f, 1.0f};
    STrackFixture fixture(blocks, 1u << 24);
    CAudioWaveformBitmap bitmap(10, 100, sClear, sBlue, *fixture.mTrack);
    ASSERT_EQ(bitmap.getSourceSampleCount(), UInt64(512) << 24);
    bitmap.setDisplaySamples(UInt64(400) << 24, UInt64(100) << 24);
    for (SInt32 x = 0; x < 10; x++)
        EXPECT_EQ(sAlpha(bitmap, x, 0), 255) << x;
}

TEST(WaveformBitmapDeathTest, ARangePastTheSourceIsAProgrammingErrorNamingItsOperation)
{
    STrackFixture fixture({{-1, 1}, {-1, 1}});
    CAudioWaveformBitmap bitmap(10, 10, sClear, sBlue, *fixture.mTrack);
    bitmap.setDisplaySamples(12, 500);
    EXPECT_DEATH(bitmap.setDisplaySamples(12, 501), "setDisplaySamples");
    EXPECT_DEATH(bitmap.samplesAdded(0, 1, 0, 513), "samplesAdded");
    EXPECT_DEATH(bitmap.samplesRemoved(0, 1, 1, ~UInt64(0)), "samplesRemoved");
    // The largest range that fits is accepted.
    bitmap.setDisplaySamples(0, 512);
    EXPECT_EQ(bitmap.getDisplaySampleCount(), 512u);
}
