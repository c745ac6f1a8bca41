#include "processing/analysis/ChannelLevels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
