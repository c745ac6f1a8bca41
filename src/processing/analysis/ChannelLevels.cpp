#include "processing/analysis/ChannelLevels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void SChannelInfo::addSamples(const Float32* firstSample, UInt32 frameCount, UInt32 stride)
{
    // Four independent partial peaks and sums: with one of each, every step would wait for the one before,
    // and a whole library streams through here.
    Float32 peak0 = mPeak, peak1 = mPeak, peak2 = mPeak, peak3 = mPeak;
    Float64 sum0 = 0, sum1 = 0, sum2 = 0, sum3 = 0;
    const Float32* sample = firstSample;
    const size_t step = size_t(stride);
    UInt32 i = 0;
    for (; i + 4 <= frameCount; i += 4, sample += 4 * step) {
        Float32 a = sample[0];
        Float32 b = sample[step];
        Float32 c = sample[2 * step];
        Float32 d = sample[3 * step];
        // A NaN never wins a comparison, so it never becomes the peak.
        peak0 = std::max(peak0, std::fabs(a));
        peak1 = std::max(peak1, std::fabs(b));
        peak2 = std::max(peak2, std::fabs(c));
        peak3 = std::max(peak3, std::fabs(d));
        sum0 += Float64(a) * Float64(a);
        sum1 += Float64(b) * Float64(b);
        sum2 += Float64(c) * Float64(c);
        sum3 += Float64(d) * Float64(d);
    }
    for (; i < frameCount; i++, sample += step) {
        peak0 = std::max(peak0, std::fabs(*sample));
        sum0 += Float64(*sample) * Float64(*sample);
    }
    mPeak = std::max(std::max(peak0, peak1), std::max(peak2, peak3));
    mSumOfSquares += (sum0 + sum1) + (sum2 + sum3);
    mFrames += frameCount;
}

void addInterleavedSamples(SChannelInfo* infos, UInt32 channels, const Float32* samples, UInt32 frameCount)
{
#if defined(__SSE2__)
    // One, two or four channels fill the four lanes of a vector with whole frames, lane j always holding
    // channel j mod channels: the buffer is read once, four samples at a time.
    if ((channels == 1) || (channels == 2) || (channels == 4)) {
        const size_t count = size_t(frameCount) * channels;
        const __m128 magnitudeMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
        __m128 peaks = _mm_setzero_ps();
        __m128 peaks2 = _mm_setzero_ps();
        __m128d sumsLow0 = _mm_setzero_pd(), sumsHigh0 = _mm_setzero_pd();
        __m128d sumsLow1 = _mm_setzero_pd(), sumsHigh1 = _mm_setzero_pd();
        size_t i = 0;
        for (; i + 8 <= count; i += 8) {
            __m128 a = _mm_loadu_ps(samples + i);
            __m128 b = _mm_loadu_ps(samples + i + 4);
            // maxps keeps the running peak when the sample is NaN, as the scalar comparison does.
            peaks = _mm_max_ps(_mm_and_ps(a, magnitudeMask), peaks);
            peaks2 = _mm_max_ps(_mm_and_ps(b, magnitudeMask), peaks2);
            __m128d aLow = _mm_cvtps_pd(a), aHigh = _mm_cvtps_pd(_mm_movehl_ps(a, a));
            __m128d bLow = _mm_cvtps_pd(b), bHigh = _mm_cvtps_pd(_mm_movehl_ps(b, b));
            sumsLow0 = _mm_add_pd(sumsLow0, _mm_mul_pd(aLow, aLow));
            sumsHigh0 = _mm_add_pd(sumsHigh0, _mm_mul_pd(aHigh, aHigh));
            sumsLow1 = _mm_add_pd(sumsLow1, _mm_mul_pd(bLow, bLow));
            sumsHigh1 = _mm_add_pd(sumsHigh1, _mm_mul_pd(bHigh, bHigh));
        }
        peaks = _mm_max_ps(peaks2, peaks);
        alignas(16) Float32 lanePeaks[4];
        alignas(16) Float64 laneSums[4];
        _mm_store_ps(lanePeaks, peaks);
        _mm_store_pd(laneSums, _mm_add_pd(sumsLow0, sumsLow1));
        _mm_store_pd(laneSums + 2, _mm_add_pd(sumsHigh0, sumsHigh1));
        for (UInt32 lane = 0; lane < 4; lane++) {
            SChannelInfo& info = infos[lane % channels];
            info.mPeak = std::max(info.mPeak, lanePeaks[lane]);
            info.mSumOfSquares += laneSums[lane];
        }
        for (; i < count; i++) {
            SChannelInfo& info = infos[i % channels];
            info.mPeak = std::max(info.mPeak, std::fabs(samples[i]));
            info.mSumOfSquares += Float64(samples[i]) * Float64(samples[i]);
        }
        for (UInt32 channel = 0; channel < channels; channel++)
            infos[channel].mFrames += frameCount;
        return;
    }
#endif
    for (UInt32 channel = 0; channel < channels; channel++)
        infos[channel].addSamples(samples + channel, frameCount, channels);
}

Float32 SChannelInfo::getRMS() const
{
    if (mFrames == 0)
        return 0;
    return Float32(std::sqrt(mSumOfSquares / Float64(mFrames)));
}
