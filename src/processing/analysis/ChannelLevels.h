// The running levels of one channel of a track while it streams past: the peak and the sum of squares from
// which the RMS level follows. Whole files pass through one of these, so the sum is kept in double: in
// single precision, once it has grown past about 2^24 times a sample's square, the square of each further
// sample is smaller than the sum's last bit and vanishes, and the RMS of a file of a few minutes comes
// out plainly low.
#pragma once

#include "toolbox/Types.h"

struct SChannelInfo
{
    // Folds the channel's samples of interleaved 32-bit float frames: sample i of the channel is
    // firstSample[i × stride].
    void addSamples(const Float32* firstSample, UInt32 frameCount, UInt32 stride);

    // √(sum of squares ÷ frames), 0 before any frame.
    Float32 getRMS() const;

    Float32 mPeak = 0;
    Float64 mSumOfSquares = 0;
    UInt64 mFrames = 0;
};

// Folds frameCount interleaved frames of `channels` channels into infos[0 … channels - 1], as addSamples
// of each channel would.
void addInterleavedSamples(SChannelInfo* infos, UInt32 channels, const Float32* samples, UInt32 frameCount);
