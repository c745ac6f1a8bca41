#include "library/CAudioWaveformOverview.h"

#include "framework/SDictionaryStorage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Any buffer with getBytes, getFrameCount and getUsedByteCount can feed an overview.
struct SOverviewBuffer
{
    std::vector<UInt8> mBytes;
    UInt32 mFrameCount;

    const void* getBytes() const { return mBytes.data(); }
    UInt32 getFrameCount() const { return mFrameCount; }
    UInt32 getUsedByteCount() const { return UInt32(mBytes.size()); }
};

SOverviewBuffer sFloatBuffer(const std::vector<Float32>& samples, UInt16 channels)
{
    SOverviewBuffer buffer{std::vector<UInt8>(samples.size() * sizeof(Float32)),
                           UInt32(samples.size() / channels)};
    std::memcpy(buffer.mBytes.data(), samples.data(), buffer.mBytes.size());
    return buffer;
}

// The finished blocks as {min, max} pairs.
std::vector<std::pair<int, int>> sBlocks(CAudioWaveformOverview& overview)
{
    const CData& data = overview.flush();
    const SInt8* bytes = static_cast<const SInt8*>(data.getBytePtr());
    std::vector<std::pair<int, int>> blocks;
    for (UInt32 i = 0; i < overview.getNumBlocks(); i++)
        blocks.emplace_back(bytes[2 * i], bytes[2 * i + 1]);
    return blocks;
}

CAudioWaveformOverview sOverviewOfBlocks(const std::vector<std::pair<int, int>>& blocks,
                                         UInt32 samplesPerBlock)
{
    CData data;
    for (const auto& [min, max] : blocks) {
        const UInt8 bytes[2] = {UInt8(SInt8(min)), UInt8(SInt8(max))};
        data.appendBytes(bytes, 2);
    }
    CDictionaryX dictionary;
    dictionary.setData(CString("data"), data);
    dictionary.setUInt32(CString("numBlocks"), UInt32(blocks.size()));
    dictionary.setUInt32(CString("samplesPerBlock"), samplesPerBlock);
    return CAudioWaveformOverview(dictionary, 256);
}

} // namespace

TEST(WaveformOverview, BlocksCloseAfterTheirFramesAndAtFlush)
{
    // 600 stereo frames: the last 88 (frames 512…599) hold the only loud sample, on the right channel.
    std::vector<Float32> samples(1200, 0.0f);
    samples[2 * 599 + 1] = 0.5f;
    samples[2 * 300] = -0.25f;
    CAudioWaveformOverview overview(CDictionaryX(), 256);
    overview.addFloatSamples(sFloatBuffer(samples, 2), 2);

    EXPECT_EQ(overview.getNumBlocks(), 2u);
    EXPECT_EQ(sBlocks(overview), (std::vector<std::pair<int, int>>{{0, 0}, {-31, 0}, {0, 63}}));
    // A flush with no frames in progress adds nothing.
    overview.flush();
    EXPECT_EQ(overview.getNumBlocks(), 3u);
}

TEST(WaveformOverview, BuffersContinueTheBlockInProgress)
{
    CAudioWaveformOverview overview(CDictionaryX(), 4);
    overview.addFloatSamples(sFloatBuffer({0.1f, 0.2f, 0.3f}, 1), 1);
    overview.addFloatSamples(sFloatBuffer({-0.2f, 0.9f}, 1), 1);
    EXPECT_EQ(overview.getNumBlocks(), 1u);
    EXPECT_EQ(sBlocks(overview), (std::vector<std::pair<int, int>>{{-25, 38}, {114, 114}}));
}

TEST(WaveformOverview, FloatSamplesAreClampedScaledAndTruncated)
{
    struct SCase
    {
        Float32 mSample;
        int mValue;
    };
    const SCase cases[] = {
        {0.5f, 63},
        {1.5f, 127},
        {-1.0f, -127},
        {-0.5f, -63},
        {1.0f, 127},
        {-7.0f, -127},
        {0.0f, 0},
        {0.0079f, 1},
        {-0.0078f, 0},
        {std::numeric_limits<Float32>::quiet_NaN(), -127},
        {std::numeric_limits<Float32>::infinity(), 127},
    };
    for (const SCase& testCase : cases) {
        CAudioWaveformOverview overview(CDictionaryX(), 1);
        overview.addFloatSamples(sFloatBuffer({testCase.mSample}, 1), 1);
        EXPECT_EQ(sBlocks(overview), (std::vector<std::pair<int, int>>{{testCase.mValue, testCase.mValue}}))
            << testCase.mSample;
    }
}

TEST(WaveformOverview, IntegerSamplesReadTheMostSignificantByte)
{
    struct SCase
    {
        const char* mName;
        std::vector<UInt8> mBytes;
        UInt8 mBits;
        UInt16 mChannels;
        bool mBigEndian;
        std::pair<int, int> mBlock;
    };
    const SCase cases[] = {
        {"16-bit little-endian", {0xFF, 0x7F, 0x00, 0x80}, 16, 1, false, {-128, 127}},
        {"16-bit big-endian", {0x7F, 0xFF, 0x80, 0x00}, 16, 1, true, {-128, 127}},
        // Only the top byte counts: 0x00FF is 0, 0xFFFF is −1.
        {"16-bit low bytes ignored", {0xFF, 0x00, 0xFF, 0xFF}, 16, 1, false, {-1, 0}},
        {"24-bit little-endian stereo", {0, 0, 0x40, 0, 0, 0xC0}, 24, 2, false, {-64, 64}},
        {"24-bit big-endian", {0x20, 0, 0}, 24, 1, true, {32, 32}},
        {"32-bit little-endian", {0, 0, 0, 0x10, 0, 0, 0, 0xF0}, 32, 1, false, {-16, 16}},
        // 8-bit data is read as signed; offset binary is the caller's to flip.
        {"8-bit signed", {0x05, 0xFB}, 8, 2, true, {-5, 5}},
        {"8-bit endianness irrelevant", {0x05, 0xFB}, 8, 2, false, {-5, 5}},
    };
    for (const SCase& testCase : cases) {
        UInt32 frames = UInt32(testCase.mBytes.size() / (testCase.mBits / 8) / testCase.mChannels);
        SOverviewBuffer buffer{testCase.mBytes, frames};
        CAudioWaveformOverview overview(CDictionaryX(), 256);
        overview.addIntegerSamples(buffer, testCase.mBits, testCase.mChannels, testCase.mBigEndian);
        EXPECT_EQ(sBlocks(overview), (std::vector<std::pair<int, int>>{testCase.mBlock})) << testCase.mName;
    }
}

TEST(WaveformOverview, IntegerFramesCountTowardBlocksOverAllChannels)
{
    // Four 16-bit stereo frames at two frames per block: two blocks, each over both channels.
    std::vector<UInt8> bytes = {0, 0x10, 0, 0xF0, 0, 0x01, 0, 0x02, 0, 0x20, 0, 0x00, 0, 0x03, 0, 0x04};
    CAudioWaveformOverview overview(CDictionaryX(), 2);
    overview.addIntegerSamples(bytes.data(), 4, 16, 2, false);
    EXPECT_EQ(overview.getNumBlocks(), 2u);
    EXPECT_EQ(sBlocks(overview), (std::vector<std::pair<int, int>>{{-16, 16}, {0, 32}}));
}

// Runs of integer frames fed in pieces that start and end anywhere in a block: every block holds the
// extremes of the top bytes of its own frames, over all channels, whatever the width and byte order (and
// a last block in progress closes at flush). The samples sweep every top byte, each block a different
// stretch of them.
TEST(WaveformOverview, IntegerRunsFoldIntoTheBlocksTheirFramesFall)
{
    struct SCase
    {
        UInt8 mBits;
        bool mBigEndian;
        UInt16 mChannels;
        UInt32 mSamplesPerBlock;
    };
    const SCase cases[] = {
        {16, false, 2, 7}, {16, false, 1, 256}, {16, true, 2, 5}, {24, false, 2, 9}, {32, false, 3, 4},
    };
    const UInt32 pieces[] = {1, 3, 50, 13, 2, 101, 8, 17, 64, 5};
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.mBits) + (c.mBigEndian ? " BE " : " LE ") +
                     std::to_string(c.mChannels));
        const UInt32 bytesPerSample = c.mBits / 8;
        const UInt32 frames = 1000;
        std::vector<UInt8> bytes;
        std::vector<int> tops;
        for (UInt32 i = 0; i < frames * c.mChannels; i++) {
            // The top byte walks the whole signed range at a stride that no block size divides.
            int top = int((i * 37 + (i / 11) * 5) % 256) - 128;
            tops.push_back(top);
            for (UInt32 b = 0; b < bytesPerSample; b++) {
                UInt8 byte = (b == 0) ? UInt8(top) : UInt8(0xA5 ^ (i + b));
                // b = 0 is the most significant byte.
                bytes.push_back(byte);
            }
            if (!c.mBigEndian)
                std::reverse(bytes.end() - bytesPerSample, bytes.end());
        }
        std::vector<std::pair<int, int>> expected;
        for (UInt32 first = 0; first < frames; first += c.mSamplesPerBlock) {
            UInt32 end = std::min(frames, first + c.mSamplesPerBlock);
            auto [low, high] =
                std::minmax_element(tops.begin() + first * c.mChannels, tops.begin() + end * c.mChannels);
            // A block starts at 127 and −127: a lone −128 is its minimum, never its maximum.
            expected.emplace_back(std::min(*low, 127), std::max(*high, -127));
        }

        CAudioWaveformOverview overview(CDictionaryX(), c.mSamplesPerBlock);
        UInt32 done = 0;
        for (size_t p = 0; done < frames; p++) {
            UInt32 count = std::min(pieces[p % std::size(pieces)], frames - done);
            overview.addIntegerSamples(bytes.data() + size_t(done) * c.mChannels * bytesPerSample, count,
                                       c.mBits, c.mChannels, c.mBigEndian);
            done += count;
        }
        EXPECT_EQ(sBlocks(overview), expected);
    }
}

TEST(WaveformOverview, MinMaxReadsTheBlocksOfARangeInclusively)
{
    CAudioWaveformOverview overview = sOverviewOfBlocks({{-10, 20}, {-127, 5}, {0, 127}, {-1, 1}}, 256);
    struct SCase
    {
        UInt32 mStart;
        UInt32 mCount;
        Float32 mMin;
        Float32 mMax;
    };
    const SCase cases[] = {
        // The block holding start + count is read too.
        {0, 256, -1.0f, Float32(20.0 / 127.0)},
        {0, 255, Float32(-10.0 / 127.0), Float32(20.0 / 127.0)},
        {600, 10, 0.0f, 1.0f},
        // Ranges past the last block stop at it.
        {768, 100000, Float32(-1.0 / 127.0), Float32(1.0 / 127.0)},
        {1024, 10, 0.0f, 0.0f},
        {5000, 0, 0.0f, 0.0f},
        // Positions are 64-bit: the largest 32-bit count no longer wraps round, it reads to the last block.
        {256, 0xFFFFFFFF, -1.0f, 1.0f},
    };
    for (const SCase& testCase : cases) {
        Float32 min = 99;
        Float32 max = 99;
        overview.getMinMax(testCase.mStart, testCase.mCount, min, max);
        EXPECT_EQ(min, testCase.mMin) << testCase.mStart << "+" << testCase.mCount;
        EXPECT_EQ(max, testCase.mMax) << testCase.mStart << "+" << testCase.mCount;
    }
}

TEST(WaveformOverview, DictionaryRoundTripsAndClosesTheBlockInProgress)
{
    CAudioWaveformOverview empty(CDictionaryX(), 256);
    CDictionaryX written = empty.getDictionary();
    EXPECT_EQ(written.getUInt16(CString("bitsPerBlock")), 8u);
    EXPECT_EQ(written.getUInt16(CString("channelsPerBlock")), 1u);
    EXPECT_TRUE(written.containsKey(CString("data")));
    EXPECT_TRUE(written.getData(CString("data")).isEmpty());
    EXPECT_EQ(written.getUInt32(CString("numBlocks"), 99), 0u);
    EXPECT_EQ(written.getUInt32(CString("samplesPerBlock")), 256u);

    CAudioWaveformOverview overview(CDictionaryX(), 2);
    overview.addFloatSamples(sFloatBuffer({0.5f, -0.5f, 1.0f}, 1), 1);
    SDictionaryStorage* storage = SDictionaryStorage::create();
    written = overview.getDictionary(storage);
    storage->dispose();
    EXPECT_EQ(written.getUInt32(CString("numBlocks")), 2u);
    EXPECT_EQ(written.getData(CString("data")).getLength(), 4u);

    CAudioWaveformOverview read(written, 256);
    UInt32 samplesPerBlock, bitsPerBlock, channelsPerBlock, numBlocks;
    read.getInfo(samplesPerBlock, bitsPerBlock, channelsPerBlock, numBlocks);
    EXPECT_EQ(samplesPerBlock, 2u);
    EXPECT_EQ(bitsPerBlock, 8u);
    EXPECT_EQ(channelsPerBlock, 1u);
    EXPECT_EQ(numBlocks, 2u);
    EXPECT_EQ(sBlocks(read), (std::vector<std::pair<int, int>>{{-63, 63}, {127, 127}}));

    // Reading the info early ends the block in progress; the next frames start a new one.
    CAudioWaveformOverview early(CDictionaryX(), 256);
    early.addFloatSamples(sFloatBuffer({0.5f}, 1), 1);
    early.getInfo(samplesPerBlock, bitsPerBlock, channelsPerBlock, numBlocks);
    EXPECT_EQ(numBlocks, 1u);
    early.addFloatSamples(sFloatBuffer({-0.5f}, 1), 1);
    EXPECT_EQ(sBlocks(early), (std::vector<std::pair<int, int>>{{63, 63}, {-63, -63}}));
}

TEST(WaveformOverview, DamagedStorageIsRepairedOnReading)
{
    // Three blocks claimed, one and a half stored: only the whole block is kept.
    CDictionaryX dictionary;
    const UInt8 bytes[3] = {UInt8(SInt8(-5)), 7, 9};
    dictionary.setData(CString("data"), CData(bytes, 3));
    dictionary.setUInt32(CString("numBlocks"), 3);
    dictionary.setUInt32(CString("samplesPerBlock"), 0);
    CAudioWaveformOverview overview(dictionary, 256);

    EXPECT_EQ(overview.getNumBlocks(), 1u);
    Float32 min, max;
    overview.getMinMax(0, 100000, min, max);
    EXPECT_EQ(min, Float32(-5.0 / 127.0));
    EXPECT_EQ(max, Float32(7.0 / 127.0));
    overview.getMinMax(300, 10, min, max);
    EXPECT_EQ(min, 0.0f);

    // New blocks follow the last whole block, 256 frames each.
    overview.addFloatSamples(sFloatBuffer(std::vector<Float32>(256, 1.0f), 1), 1);
    EXPECT_EQ(sBlocks(overview), (std::vector<std::pair<int, int>>{{-5, 7}, {127, 127}}));
    CDictionaryX written = overview.getDictionary();
    EXPECT_EQ(written.getUInt32(CString("samplesPerBlock")), 256u);
    EXPECT_EQ(written.getData(CString("data")).getLength(), 4u);
}

TEST(WaveformOverview, CopiesTakeTheBlockInProgressAndStayIndependent)
{
    CAudioWaveformOverview source(CDictionaryX(), 2);
    source.addFloatSamples(sFloatBuffer({0.5f, 0.25f, -1.0f}, 1), 1);
    CAudioWaveformOverview assigned(CDictionaryX(), 256);
    assigned = source;
    CAudioWaveformOverview constructed(source);

    assigned.addFloatSamples(sFloatBuffer({1.0f}, 1), 1);
    EXPECT_EQ(sBlocks(assigned), (std::vector<std::pair<int, int>>{{31, 63}, {-127, 127}}));
    EXPECT_EQ(sBlocks(constructed), (std::vector<std::pair<int, int>>{{31, 63}, {-127, -127}}));
    EXPECT_EQ(sBlocks(source), (std::vector<std::pair<int, int>>{{31, 63}, {-127, -127}}));
}

TEST(WaveformOverview, FloatBlocksMatchSampleBySampleFolding)
{
    // Uneven buffers across uneven blocks, with overs and a NaN, against folding one sample at a time.
    constexpr UInt16 kChannels = 3;
    constexpr UInt32 kSamplesPerBlock = 7;
    std::vector<Float32> samples(3 * 500);
    UInt32 seed = 12345;
    for (Float32& sample : samples) {
        seed = seed * 1103515245 + 12345;
        sample = Float32(SInt32(seed >> 8) % 3001 - 1500) / 1000.0f;
    }
    samples[400] = std::numeric_limits<Float32>::quiet_NaN();

    std::vector<std::pair<int, int>> expected;
    int low = 127, high = -127;
    for (UInt32 frame = 0; frame < 500; frame++) {
        for (UInt16 channel = 0; channel < kChannels; channel++) {
            Float64 sample = samples[frame * kChannels + channel];
            sample = !(sample >= -1.0) ? -1.0 : std::min(sample, 1.0);
            int value = int(sample * 127.0);
            low = std::min(low, value);
            high = std::max(high, value);
        }
        if ((frame + 1) % kSamplesPerBlock == 0 || frame == 499) {
            expected.emplace_back(low, high);
            low = 127;
            high = -127;
        }
    }

    CAudioWaveformOverview overview(CDictionaryX(), kSamplesPerBlock);
    const UInt32 sizes[] = {1, 13, 0, 6, 100, 380};
    UInt32 offset = 0;
    for (UInt32 size : sizes) {
        overview.addFloatSamples(samples.data() + offset * kChannels, size, kChannels);
        offset += size;
    }
    ASSERT_EQ(offset, 500u);
    EXPECT_EQ(sBlocks(overview), expected);
}

TEST(WaveformOverview, ManyBlocksAreAllKeptAndReadableBeforeTheFlush)
{
    // Blocks of one frame, so that a thousand close; each one's value tells which it is.
    std::vector<Float32> samples(1000);
    std::vector<std::pair<int, int>> expected;
    for (size_t i = 0; i < samples.size(); i++) {
        int value = int(i % 255) - 127;
        samples[i] = Float32(value) / 128.0f;
        // Scaled by 127 and truncated toward zero.
        value = (value * 127) / 128;
        expected.emplace_back(value, value);
    }
    CAudioWaveformOverview overview(CDictionaryX(), 1);
    overview.addFloatSamples(samples.data(), 600, 1);

    // Read and copied while blocks are still coming.
    Float32 min = 0, max = 0;
    overview.getMinMax(599, 0, min, max);
    EXPECT_EQ(min, Float32(expected[599].first / 127.0));
    EXPECT_EQ(max, Float32(expected[599].first / 127.0));
    CAudioWaveformOverview copy(overview);
    overview.addFloatSamples(samples.data() + 600, 400, 1);
    copy.addFloatSamples(samples.data() + 600, 400, 1);
    overview.getMinMax(999, 0, min, max);
    EXPECT_EQ(min, Float32(expected[999].first / 127.0));

    EXPECT_EQ(sBlocks(overview), expected);
    EXPECT_EQ(sBlocks(copy), expected);
    EXPECT_EQ(overview.getDictionary().getData(CString("data")).getLength(), 2000u);
}

TEST(WaveformOverview, ExtremesAtPositionsBeyondThirtyTwoBits)
{
    // Blocks of 2^24 frames: block 300 starts past 2^32, where a 32-bit start would wrap round to block 44.
    CAudioWaveformOverview overview(CDictionaryX(), 1u << 24);
    for (UInt32 block = 0; block < 320; block++) {
        Float32 level = (block == 300) ? 1.0f : 0.25f;
        overview.addFloatExtremes(1u << 24, -level, level, false);
    }
    struct SCase
    {
        UInt64 mStart;
        UInt64 mCount;
        Float32 mMax;
    };
    for (SCase testCase :
         {SCase{UInt64(300) << 24, 1, 1.0f}, SCase{UInt64(44) << 24, 1, Float32(31.0 / 127.0)},
          SCase{(UInt64(299) << 24) + 5, UInt64(1) << 24, 1.0f},
          SCase{UInt64(301) << 24, ~UInt64(0), Float32(31.0 / 127.0)}, SCase{UInt64(320) << 24, 10, 0.0f}}) {
        Float32 min = 0, max = 0;
        overview.getMinMax(testCase.mStart, testCase.mCount, min, max);
        EXPECT_EQ(max, testCase.mMax) << testCase.mStart;
    }
}
