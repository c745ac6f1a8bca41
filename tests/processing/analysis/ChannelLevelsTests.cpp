#include "processing/analysis/ChannelLevels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

TEST(ChannelLevels, WalksOnlyItsOwnChannelOfInterleavedFrames)
{
    // Left 0.5 and −0.25, right −0.8 and 0.0.
    const Float32 frames[] = {0.5f, -0.8f, -0.25f, 0.0f};
    SChannelInfo left;
    SChannelInfo right;
    left.addSamples(frames, 2, 2);
    right.addSamples(frames + 1, 2, 2);

    EXPECT_FLOAT_EQ(left.mPeak, 0.5f);
    EXPECT_FLOAT_EQ(right.mPeak, 0.8f);
    EXPECT_DOUBLE_EQ(left.mSumOfSquares, 0.25 + 0.0625);
    EXPECT_EQ(left.mFrames, 2u);
    EXPECT_FLOAT_EQ(right.getRMS(), std::sqrt(0.64f / 2));
    EXPECT_EQ(SChannelInfo().getRMS(), 0.0f);
}

TEST(ChannelLevels, TheRMSOfALongFileKeepsEverySample)
{
    // Ten minutes at 48 kHz, in slices of the size the analyser reads: far past the point where a
    // single-precision sum stops growing.
    const std::vector<Float32> slice(4096, 0.5f);
    const UInt64 totalFrames = UInt64(48000) * 600;
    SChannelInfo levels;
    for (UInt64 done = 0; done < totalFrames; done += slice.size())
        levels.addSamples(slice.data(), UInt32(std::min<UInt64>(slice.size(), totalFrames - done)), 1);

    EXPECT_EQ(levels.mFrames, totalFrames);
    EXPECT_NEAR(levels.getRMS(), 0.5f, 1e-6f);
    EXPECT_EQ(levels.mPeak, 0.5f);
}

// The interleaved fold of slices against one channel at a time: channel counts that fill vector lanes and
// those that don't, lengths around the vector widths and the runs of partial sums, and a NaN, which never
// becomes a peak.
TEST(ChannelLevels, TheInterleavedFoldMatchesOneChannelAtATime)
{
    const UInt32 channelCounts[] = {1, 2, 3, 4, 6, 8};
    const UInt32 frameCounts[] = {0, 1, 3, 7, 9, 17, 100, 2049, 5001};
    for (UInt32 channels : channelCounts) {
        for (UInt32 frames : frameCounts) {
            SCOPED_TRACE(testing::Message() << channels << " channels, " << frames << " frames");
            std::vector<Float32> samples(size_t(channels) * frames);
            UInt32 seed = 12345 + channels * 7 + frames;
            for (Float32& sample : samples) {
                seed = seed * 1664525u + 1013904223u;
                sample = (Float32(seed >> 8) / Float32(1 << 24)) * 2.0f - 1.0f;
            }
            // A NaN in the middle of the last channel, and a loud sample in the first.
            if (frames > 2) {
                samples[size_t(frames / 3) * channels] = -0.99990f;
                samples[size_t(frames / 2) * channels + channels - 1] =
                    std::numeric_limits<Float32>::quiet_NaN();
            }

            std::vector<SChannelInfo> folded(channels);
            std::vector<SChannelInfo> reference(channels);
            // Two slices, as the analyser reads them.
            UInt32 first = frames / 2;
            addInterleavedSamples(folded.data(), channels, samples.data(), first);
            addInterleavedSamples(folded.data(), channels, samples.data() + size_t(first) * channels,
                                  frames - first);
            for (UInt32 channel = 0; channel < channels; channel++) {
                SChannelInfo& info = reference[channel];
                for (UInt32 frame = 0; frame < frames; frame++) {
                    Float32 sample = samples[size_t(frame) * channels + channel];
                    if (sample == sample) {
                        info.mPeak = std::max(info.mPeak, std::fabs(sample));
                        info.mSumOfSquares += Float64(sample) * Float64(sample);
                    }
                }
                info.mFrames = frames;
            }
            for (UInt32 channel = 0; channel < channels; channel++) {
                SCOPED_TRACE(channel);
                EXPECT_EQ(folded[channel].mPeak, reference[channel].mPeak);
                EXPECT_EQ(folded[channel].mFrames, reference[channel].mFrames);
                // A NaN makes the sum NaN, one channel at a time or not.
                bool hasNaN = (frames > 2) && (channel == channels - 1);
                if (hasNaN)
                    EXPECT_TRUE(std::isnan(folded[channel].mSumOfSquares));
                else
                    EXPECT_NEAR(folded[channel].mSumOfSquares, reference[channel].mSumOfSquares,
                                1e-6 * reference[channel].mSumOfSquares + 1e-12);
            }
        }
    }
}

TEST(ChannelLevels, TheInterleavedFoldOfALongFileKeepsEverySample)
{
    const std::vector<Float32> slice(4096 * 2, 0.5f);
    const UInt64 totalFrames = UInt64(48000) * 600;
    std::vector<SChannelInfo> levels(2);
    for (UInt64 done = 0; done < totalFrames; done += 4096)
        addInterleavedSamples(levels.data(), 2, slice.data(),
                              UInt32(std::min<UInt64>(4096, totalFrames - done)));
    for (const SChannelInfo& channel : levels) {
        EXPECT_EQ(channel.mFrames, totalFrames);
        EXPECT_NEAR(channel.getRMS(), 0.5f, 1e-6f);
    }
}
