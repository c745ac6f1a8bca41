// The one-pass fold of integer samples against the plain way: each sample turned into a float on its own,
// then folded by addInterleavedSamples and addFloatSamples. Lengths that leave partial steps and runs,
// slices that end anywhere within a block, blocks shorter than a step, and full-scale samples of both signs.
#include "processing/analysis/IntegerSampleFold.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Random samples of the width, with the most negative and the largest value among them.
std::vector<UInt8> makeSamples(UInt32 bytesPerSample, size_t count, UInt32 seed)
{
    std::vector<UInt8> bytes(count * bytesPerSample);
    for (UInt8& byte : bytes) {
        seed = seed * 1664525u + 1013904223u;
        byte = UInt8(seed >> 24);
    }
    if (count >= 3) {
        // Sample 1 full scale negative (only its top bit set), sample count - 2 the largest positive.
        for (UInt32 b = 0; b < bytesPerSample; b++) {
            bytes[bytesPerSample + b] = (b + 1 == bytesPerSample) ? 0x80 : 0x00;
            bytes[(count - 2) * bytesPerSample + b] = (b + 1 == bytesPerSample) ? 0x7F : 0xFF;
        }
    }
    return bytes;
}

// A sample moved to the top of 32 bits, times 2^-31.
Float32 toFloat(const UInt8* sample, UInt32 bytesPerSample)
{
    UInt32 top = 0;
    for (UInt32 b = 0; b < bytesPerSample; b++)
        top |= UInt32(sample[b]) << (8 * (4 - bytesPerSample + b));
    return Float32(SInt32(top)) * (1.0f / 2147483648.0f);
}

struct SFoldCase
{
    UInt32 mBytesPerSample;
    UInt32 mChannels;
    UInt32 mFrames;
    UInt32 mSamplesPerBlock;
};

} // namespace

TEST(IntegerSampleFold, MatchesFoldingTheFloatsOfEachSample)
{
    const SFoldCase cases[] = {
        {3, 2, 48000 + 77, 256}, {3, 1, 1, 256},       {3, 2, 9, 256},         {3, 8, 2049, 256},
        {3, 4, 1000, 5},         {2, 2, 3001, 256},    {2, 1, 17, 3},          {2, 8, 700, 256},
        {4, 2, 2500, 256},       {4, 4, 333, 1000000}, {4, 1, 4096 + 15, 256}, {3, 2, 20000, 1000000},
    };
    // Slices of these sizes in turn, so that slices end anywhere within blocks and steps.
    const UInt32 slices[] = {1, 37, 256, 300, 4099, 5};
    for (const SFoldCase& foldCase : cases) {
        SCOPED_TRACE(testing::Message()
                     << foldCase.mBytesPerSample << " bytes, " << foldCase.mChannels << " channels, "
                     << foldCase.mFrames << " frames, blocks of " << foldCase.mSamplesPerBlock);
        const UInt32 bytes = foldCase.mBytesPerSample;
        const UInt32 channels = foldCase.mChannels;
        const size_t count = size_t(foldCase.mFrames) * channels;
        std::vector<UInt8> samples = makeSamples(bytes, count, foldCase.mFrames + bytes);

        std::vector<Float32> floats(count);
        for (size_t i = 0; i < count; i++)
            floats[i] = toFloat(&samples[i * bytes], bytes);
        std::vector<SChannelInfo> expected(channels);
        addInterleavedSamples(expected.data(), channels, floats.data(), foldCase.mFrames);
        CAudioWaveformOverview expectedOverview(CDictionaryX(), foldCase.mSamplesPerBlock);
        expectedOverview.addFloatSamples(floats.data(), foldCase.mFrames, UInt16(channels));

        std::vector<SChannelInfo> infos(channels);
        CAudioWaveformOverview overview(CDictionaryX(), foldCase.mSamplesPerBlock);
        UInt32 done = 0;
        for (size_t slice = 0; done < foldCase.mFrames; slice++) {
            UInt32 frames = std::min(slices[slice % std::size(slices)], foldCase.mFrames - done);
            // Each slice in a buffer of its own, so that a read past its end is the sanitizer's to see.
            std::vector<UInt8> buffer(samples.begin() + ptrdiff_t(size_t(done) * channels * bytes),
                                      samples.begin() + ptrdiff_t(size_t(done + frames) * channels * bytes));
            ASSERT_TRUE(
                addInterleavedIntegerSamples(infos.data(), channels, buffer.data(), bytes, frames, overview));
            done += frames;
        }

        EXPECT_EQ(overview.getNumBlocks(), expectedOverview.getNumBlocks());
        EXPECT_EQ(overview.flush(), expectedOverview.flush());
        for (UInt32 channel = 0; channel < channels; channel++) {
            SCOPED_TRACE(channel);
            EXPECT_EQ(infos[channel].mPeak, expected[channel].mPeak);
            EXPECT_NEAR(infos[channel].mSumOfSquares, expected[channel].mSumOfSquares,
                        1e-6 * expected[channel].mSumOfSquares);
            EXPECT_EQ(infos[channel].mFrames, expected[channel].mFrames);
        }
        if (count >= 3) {
            EXPECT_EQ(std::max(infos[1 % channels].mPeak, infos[0].mPeak), 1.0f);
        }
    }
}

TEST(IntegerSampleFold, LeavesOtherChannelCountsAndWidthsToThePlainWay)
{
    std::vector<UInt8> samples = makeSamples(3, 3 * 64, 7);
    for (std::pair<UInt32, UInt32> unsupported : {std::pair<UInt32, UInt32>{3, 3}, {6, 3}, {2, 1}, {2, 5}}) {
        SCOPED_TRACE(testing::Message()
                     << unsupported.first << " channels, " << unsupported.second << " bytes");
        std::vector<SChannelInfo> infos(unsupported.first);
        CAudioWaveformOverview overview(CDictionaryX(), 256);
        EXPECT_FALSE(addInterleavedIntegerSamples(infos.data(), unsupported.first, samples.data(),
                                                  unsupported.second, 8, overview));
        EXPECT_EQ(infos[0].mFrames, 0u);
        EXPECT_EQ(overview.getFramesLeftInBlock(), 256u);
    }
}
