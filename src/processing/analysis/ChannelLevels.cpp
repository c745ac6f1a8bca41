#include "processing/analysis/ChannelLevels.h"

#include <cmath>

void SChannelInfo::addSamples(const Float32* firstSample, UInt32 frameCount, UInt32 stride)
{
    Float32 peak = mPeak;
    Float64 sumOfSquares = 0;
    const Float32* sample = firstSample;
    for (UInt32 i = 0; i < frameCount; i++, sample += stride) {
        Float32 magnitude = std::fabs(*sample);
        if (magnitude > peak)
            peak = magnitude;
        sumOfSquares += Float64(*sample) * Float64(*sample);
    }
    mPeak = peak;
    mSumOfSquares += sumOfSquares;
    mFrames += frameCount;
}

Float32 SChannelInfo::getRMS() const
{
    if (mFrames == 0)
        return 0;
    return Float32(std::sqrt(mSumOfSquares / Float64(mFrames)));
}
