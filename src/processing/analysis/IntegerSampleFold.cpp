#include "processing/analysis/IntegerSampleFold.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#if defined(__x86_64__)
namespace {

constexpr Float32 kIntegerScale = 1.0f / 2147483648.0f;
// Squares are summed from the samples as integers turned into floats, without the scale of 2^-31: times a
// power of two only the exponent changes, so each square and each sum is exactly 2^62 times the one of the
// scaled samples (no sample is so small, nor a sum so large, as to leave the range), and the sum times
// 2^-62 is the very one the float fold makes.
constexpr Float64 kSquareScale = 1.0 / 4611686018427387904.0;
// As in the float fold: squares summed in single precision over at most this many samples, whose sums go
// into double precision.
constexpr size_t kRunSamples = 2048;

template <UInt32 kBytes> SInt32 sTop(const UInt8* sample)
{
    if constexpr (kBytes == 2)
        return SInt32((UInt32(sample[0]) << 16) | (UInt32(sample[1]) << 24));
    else if constexpr (kBytes == 3)
        return SInt32((UInt32(sample[0]) << 8) | (UInt32(sample[1]) << 16) | (UInt32(sample[2]) << 24));
    else
        return SInt32(UInt32(sample[0]) | (UInt32(sample[1]) << 8) | (UInt32(sample[2]) << 16) |
                      (UInt32(sample[3]) << 24));
}

// Eight samples, each moved to the top of its 32-bit lane. Three-byte samples come as two groups of 12
// bytes in the two halves of a vector; each load takes 16 bytes, so 4 bytes past the eighth sample are read.
template <UInt32 kBytes> __attribute__((target("avx2"))) inline __m256i sLoadTops(const UInt8* bytes)
{
    if constexpr (kBytes == 2) {
        __m128i packed = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
        return _mm256_slli_epi32(_mm256_cvtepi16_epi32(packed), 16);
    } else if constexpr (kBytes == 3) {
        const __m256i order = _mm256_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1,
                                               2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
        __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
        __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 12));
        return _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1), order);
    } else {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
    }
}

__attribute__((target("avx2"))) inline SInt32 sLowestLane(__m256i lanes)
{
    __m128i half = _mm_min_epi32(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
    half = _mm_min_epi32(half, _mm_shuffle_epi32(half, _MM_SHUFFLE(1, 0, 3, 2)));
    half = _mm_min_epi32(half, _mm_shuffle_epi32(half, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(half);
}

__attribute__((target("avx2"))) inline SInt32 sHighestLane(__m256i lanes)
{
    __m128i half = _mm_max_epi32(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
    half = _mm_max_epi32(half, _mm_shuffle_epi32(half, _MM_SHUFFLE(1, 0, 3, 2)));
    half = _mm_max_epi32(half, _mm_shuffle_epi32(half, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(half);
}

// Sixteen samples a step, in runs that never cross a block of the overview. Turning an integer into a float
// never puts two samples in the opposite order, so the extremes are found among the integers and only they
// are turned into floats: a block's smallest and largest, and each lane's, from which its channel's peak
// follows. Lane j of a step holds channel j mod channels, as every run starts on a frame and channels
// divides 8; the samples past a run's last whole step are taken one at a time.
template <UInt32 kBytes>
__attribute__((target("avx2,fma"))) void sFoldAVX2(SChannelInfo* infos, UInt32 channels, const UInt8* bytes,
                                                   UInt32 frameCount, CAudioWaveformOverview& overview)
{
    const size_t count = size_t(frameCount) * channels;
    // A step of three-byte samples reads 4 bytes past its last sample, which the buffer holds only while
    // at least two more samples follow.
    constexpr size_t kSlack = (kBytes == 3) ? 2 : 0;
    const size_t stepsEnd = (count > kSlack) ? count - kSlack : 0;
    const __m256i noLowest = _mm256_set1_epi32(std::numeric_limits<SInt32>::max());
    const __m256i noHighest = _mm256_set1_epi32(std::numeric_limits<SInt32>::min());
    __m256i peakLows = noLowest;
    __m256i peakHighs = noHighest;
    __m256d sumsLow = _mm256_setzero_pd();
    __m256d sumsHigh = _mm256_setzero_pd();

    size_t i = 0;
    UInt32 framesDone = 0;
    while (framesDone < frameCount) {
        const UInt32 runFrames = std::min(frameCount - framesDone, overview.getFramesLeftInBlock());
        const size_t runEnd = i + size_t(runFrames) * channels;
        const size_t runStepsEnd = std::min(runEnd, stepsEnd);
        __m256i lows = noLowest, lows2 = noLowest;
        __m256i highs = noHighest, highs2 = noHighest;
        while (i + 16 <= runStepsEnd) {
            const size_t chunkEnd = std::min(runStepsEnd, i + kRunSamples);
            __m256 sums = _mm256_setzero_ps();
            __m256 sums2 = _mm256_setzero_ps();
            for (; i + 16 <= chunkEnd; i += 16) {
                __m256i a = sLoadTops<kBytes>(bytes + i * kBytes);
                __m256i b = sLoadTops<kBytes>(bytes + (i + 8) * kBytes);
                lows = _mm256_min_epi32(lows, a);
                highs = _mm256_max_epi32(highs, a);
                lows2 = _mm256_min_epi32(lows2, b);
                highs2 = _mm256_max_epi32(highs2, b);
                __m256 floatA = _mm256_cvtepi32_ps(a);
                __m256 floatB = _mm256_cvtepi32_ps(b);
                sums = _mm256_fmadd_ps(floatA, floatA, sums);
                sums2 = _mm256_fmadd_ps(floatB, floatB, sums2);
            }
            __m256 chunk = _mm256_add_ps(sums, sums2);
            sumsLow = _mm256_add_pd(sumsLow, _mm256_cvtps_pd(_mm256_castps256_ps128(chunk)));
            sumsHigh = _mm256_add_pd(sumsHigh, _mm256_cvtps_pd(_mm256_extractf128_ps(chunk, 1)));
        }
        lows = _mm256_min_epi32(lows, lows2);
        highs = _mm256_max_epi32(highs, highs2);
        peakLows = _mm256_min_epi32(peakLows, lows);
        peakHighs = _mm256_max_epi32(peakHighs, highs);
        SInt32 lowest = sLowestLane(lows);
        SInt32 highest = sHighestLane(highs);
        for (; i < runEnd; i++) {
            SInt32 top = sTop<kBytes>(bytes + i * kBytes);
            lowest = std::min(lowest, top);
            highest = std::max(highest, top);
            Float32 sample = Float32(top) * kIntegerScale;
            SChannelInfo& info = infos[i % channels];
            info.mPeak = std::max(info.mPeak, std::fabs(sample));
            info.mSumOfSquares += Float64(sample) * Float64(sample);
        }
        overview.addFloatExtremes(runFrames, Float32(lowest) * kIntegerScale,
                                  Float32(highest) * kIntegerScale, false);
        framesDone += runFrames;
    }

    alignas(32) SInt32 lanesLowest[8];
    alignas(32) SInt32 lanesHighest[8];
    alignas(32) Float64 laneSums[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanesLowest), peakLows);
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanesHighest), peakHighs);
    _mm256_store_pd(laneSums, sumsLow);
    _mm256_store_pd(laneSums + 4, sumsHigh);
    for (UInt32 lane = 0; lane < 8; lane++) {
        SChannelInfo& info = infos[lane % channels];
        // A lane no step reached holds no extremes.
        if (lanesLowest[lane] <= lanesHighest[lane]) {
            Float32 peak = std::max(std::fabs(Float32(lanesLowest[lane]) * kIntegerScale),
                                    std::fabs(Float32(lanesHighest[lane]) * kIntegerScale));
            info.mPeak = std::max(info.mPeak, peak);
        }
        info.mSumOfSquares += laneSums[lane] * kSquareScale;
    }
    for (UInt32 channel = 0; channel < channels; channel++)
        infos[channel].mFrames += frameCount;
}

} // namespace
#endif

bool addInterleavedIntegerSamples(SChannelInfo* infos, UInt32 channels, const void* bytes,
                                  UInt32 bytesPerSample, UInt32 frameCount, CAudioWaveformOverview& overview)
{
#if defined(__x86_64__)
    if (((channels != 1) && (channels != 2) && (channels != 4) && (channels != 8)) || (bytesPerSample < 2) ||
        (bytesPerSample > 4) || !__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma"))
        return false;
    // An empty buffer may have no bytes at all.
    if (frameCount == 0)
        return true;
    const auto* samples = static_cast<const UInt8*>(bytes);
    if (bytesPerSample == 2)
        sFoldAVX2<2>(infos, channels, samples, frameCount, overview);
    else if (bytesPerSample == 3)
        sFoldAVX2<3>(infos, channels, samples, frameCount, overview);
    else
        sFoldAVX2<4>(infos, channels, samples, frameCount, overview);
    return true;
#else
    (void)infos;
    (void)channels;
    (void)bytes;
    (void)bytesPerSample;
    (void)frameCount;
    (void)overview;
    return false;
#endif
}
