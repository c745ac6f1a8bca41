#include "processing/analysis/ChannelLevels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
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

namespace {

// Lane j of a vector of whole frames always holds channel j mod channels when channels divides the lane
// count: the buffer is read once, a vector at a time, each lane with its own peak and sum.
void sAddLanes(SChannelInfo* infos, UInt32 channels, const Float32* peaks, const Float64* sums, UInt32 lanes)
{
    for (UInt32 lane = 0; lane < lanes; lane++) {
        SChannelInfo& info = infos[lane % channels];
        info.mPeak = std::max(info.mPeak, peaks[lane]);
        info.mSumOfSquares += sums[lane];
    }
}

#if defined(__x86_64__)
// Eight lanes; from the first sample, up to a multiple of 16. Answers where it stopped. The squares are
// summed in single precision over runs of at most 2048 samples, whose sums go into double precision: in
// a run each lane adds at most 128 squares, far too few for their rounding to reach the levels shown,
// while the sum over a whole file stays exact enough.
__attribute__((target("avx2,fma"))) size_t sAddSamplesAVX2(SChannelInfo* infos, UInt32 channels,
                                                           const Float32* samples, size_t count)
{
    constexpr size_t kRunSamples = 2048;
    const __m256 magnitudeMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    __m256 peaks = _mm256_setzero_ps();
    __m256 peaks2 = _mm256_setzero_ps();
    __m256d sumsLow = _mm256_setzero_pd(), sumsHigh = _mm256_setzero_pd();
    size_t i = 0;
    while (i + 16 <= count) {
        size_t runEnd = std::min(count, i + kRunSamples);
        __m256 sums = _mm256_setzero_ps();
        __m256 sums2 = _mm256_setzero_ps();
        for (; i + 16 <= runEnd; i += 16) {
            __m256 a = _mm256_loadu_ps(samples + i);
            __m256 b = _mm256_loadu_ps(samples + i + 8);
            // maxps keeps the running peak when the sample is NaN, as the scalar comparison does.
            peaks = _mm256_max_ps(_mm256_and_ps(a, magnitudeMask), peaks);
            peaks2 = _mm256_max_ps(_mm256_and_ps(b, magnitudeMask), peaks2);
            sums = _mm256_fmadd_ps(a, a, sums);
            sums2 = _mm256_fmadd_ps(b, b, sums2);
        }
        __m256 run = _mm256_add_ps(sums, sums2);
        sumsLow = _mm256_add_pd(sumsLow, _mm256_cvtps_pd(_mm256_castps256_ps128(run)));
        sumsHigh = _mm256_add_pd(sumsHigh, _mm256_cvtps_pd(_mm256_extractf128_ps(run, 1)));
    }
    alignas(32) Float32 lanePeaks[8];
    alignas(32) Float64 laneSums[8];
    _mm256_store_ps(lanePeaks, _mm256_max_ps(peaks2, peaks));
    _mm256_store_pd(laneSums, sumsLow);
    _mm256_store_pd(laneSums + 4, sumsHigh);
    sAddLanes(infos, channels, lanePeaks, laneSums, 8);
    return i;
}
#endif

#if defined(__SSE2__)
// Four lanes; from sample `from` (a multiple of 4), up to a multiple of 8. Answers where it stopped.
size_t sAddSamplesSSE2(SChannelInfo* infos, UInt32 channels, const Float32* samples, size_t from,
                       size_t count)
{
    const __m128 magnitudeMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128 peaks = _mm_setzero_ps();
    __m128 peaks2 = _mm_setzero_ps();
    __m128d sumsLow0 = _mm_setzero_pd(), sumsHigh0 = _mm_setzero_pd();
    __m128d sumsLow1 = _mm_setzero_pd(), sumsHigh1 = _mm_setzero_pd();
    size_t i = from;
    for (; i + 8 <= count; i += 8) {
        __m128 a = _mm_loadu_ps(samples + i);
        __m128 b = _mm_loadu_ps(samples + i + 4);
        peaks = _mm_max_ps(_mm_and_ps(a, magnitudeMask), peaks);
        peaks2 = _mm_max_ps(_mm_and_ps(b, magnitudeMask), peaks2);
        __m128d aLow = _mm_cvtps_pd(a), aHigh = _mm_cvtps_pd(_mm_movehl_ps(a, a));
        __m128d bLow = _mm_cvtps_pd(b), bHigh = _mm_cvtps_pd(_mm_movehl_ps(b, b));
        sumsLow0 = _mm_add_pd(sumsLow0, _mm_mul_pd(aLow, aLow));
        sumsHigh0 = _mm_add_pd(sumsHigh0, _mm_mul_pd(aHigh, aHigh));
        sumsLow1 = _mm_add_pd(sumsLow1, _mm_mul_pd(bLow, bLow));
        sumsHigh1 = _mm_add_pd(sumsHigh1, _mm_mul_pd(bHigh, bHigh));
    }
    alignas(16) Float32 lanePeaks[4];
    alignas(16) Float64 laneSums[4];
    _mm_store_ps(lanePeaks, _mm_max_ps(peaks2, peaks));
    _mm_store_pd(laneSums, _mm_add_pd(sumsLow0, sumsLow1));
    _mm_store_pd(laneSums + 2, _mm_add_pd(sumsHigh0, sumsHigh1));
    sAddLanes(infos, channels, lanePeaks, laneSums, 4);
    return i;
}
#endif

} // namespace

void addInterleavedSamples(SChannelInfo* infos, UInt32 channels, const Float32* samples, UInt32 frameCount)
{
    const size_t count = size_t(frameCount) * channels;
    // An empty slice may come without samples at all: no channel's pointer is to be made from it.
    if (count == 0)
        return;
    size_t i = 0;
#if defined(__x86_64__)
    if (((channels == 1) || (channels == 2) || (channels == 4) || (channels == 8)) &&
        __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        i = sAddSamplesAVX2(infos, channels, samples, count);
#endif
#if defined(__SSE2__)
    if ((channels == 1) || (channels == 2) || (channels == 4))
        i = sAddSamplesSSE2(infos, channels, samples, i, count);
#endif
    if ((i == 0) && (channels > 1)) {
        // Other channel counts: one channel after another.
        for (UInt32 channel = 0; channel < channels; channel++) {
            UInt64 frames = infos[channel].mFrames;
            infos[channel].addSamples(samples + channel, frameCount, channels);
            infos[channel].mFrames = frames;
        }
        i = count;
    }
    for (; i < count; i++) {
        SChannelInfo& info = infos[i % channels];
        info.mPeak = std::max(info.mPeak, std::fabs(samples[i]));
        info.mSumOfSquares += Float64(samples[i]) * Float64(samples[i]);
    }
    for (UInt32 channel = 0; channel < channels; channel++)
        infos[channel].mFrames += frameCount;
}

Float32 SChannelInfo::getRMS() const
{
    if (mFrames == 0)
        return 0;
    return Float32(std::sqrt(mSumOfSquares / Float64(mFrames)));
}
