#include "processing/analysis/CAudioAnalyzerOutputUnit.h"

#include "framework/CDictionaryX.h"
#include "processing/OfferedFormats.h"
#include "processing/analysis/IntegerSampleFold.h"
#include "toolbox/Assertion.h"
#include "toolbox/CLogFile.h"
#include "toolbox/CString.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr UInt32 kSamplesPerOverviewBlock = 256;

CAudioTrackMediaInfo* sInFormat()
{
    static CAudioTrackMediaInfo format(nullptr);
    static bool made = (setOfferedFormat(format, CAudioTrackMediaInfo::kCodecTypeFloatPCM, 32,
                                         CAudioTrackMediaInfo::kChannelMapAny, true),
                        true);
    (void)made;
    return &format;
}

// Little-endian interleaved integers of 16, 24 or 32 bits, as most files hold them, are also taken as
// they come: a converter in front would cost several times what the file's reading does, and turning them
// into floats here gives the very same values.
CAudioTrackMediaInfo* sIntegerInFormat(UInt8 bits)
{
    static CAudioTrackMediaInfo formats[3] = {CAudioTrackMediaInfo(nullptr), CAudioTrackMediaInfo(nullptr),
                                              CAudioTrackMediaInfo(nullptr)};
    static bool made = [] {
        const UInt8 widths[3] = {16, 24, 32};
        for (int i = 0; i < 3; i++) {
            setOfferedFormat(formats[i], CAudioTrackMediaInfo::kCodecTypeIntegerPCM, widths[i],
                             CAudioTrackMediaInfo::kChannelMapAny, true);
            formats[i].setDataIsBigEndian(false);
        }
        return true;
    }();
    (void)made;
    return &formats[(bits == 16) ? 0 : ((bits == 24) ? 1 : 2)];
}

constexpr Float32 kIntegerScale = 1.0f / 2147483648.0f;

#if defined(__x86_64__)
// The same eight at a time, two groups of 12 bytes in the two halves of a vector.
__attribute__((target("avx2"))) size_t s24BitToFloatsAVX2(const UInt8* bytes, size_t count, Float32* floats)
{
    const __m256i order = _mm256_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2,
                                           -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
    const __m256 scale = _mm256_set1_ps(kIntegerScale);
    size_t i = 0;
    for (; (i + 8) * 3 + 4 <= count * 3; i += 8) {
        __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i * 3));
        __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i * 3 + 12));
        __m256i packed = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
        __m256i tops = _mm256_shuffle_epi8(packed, order);
        _mm256_storeu_ps(floats + i, _mm256_mul_ps(_mm256_cvtepi32_ps(tops), scale));
    }
    return i;
}

// Four 24-bit samples of 12 bytes at a time, each moved to the top of its 32-bit lane by one shuffle.
// Reads 16 bytes at a time, so it stops while 4 bytes beyond the last group are still the buffer's.
__attribute__((target("ssse3"))) size_t s24BitToFloatsSSSE3(const UInt8* bytes, size_t count, Float32* floats)
{
    const __m128i order = _mm_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
    const __m128 scale = _mm_set1_ps(kIntegerScale);
    size_t i = 0;
    for (; (i + 4) * 3 + 4 <= count * 3; i += 4) {
        __m128i packed = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i * 3));
        __m128i tops = _mm_shuffle_epi8(packed, order);
        _mm_storeu_ps(floats + i, _mm_mul_ps(_mm_cvtepi32_ps(tops), scale));
    }
    return i;
}
#endif

// count samples of bytesPerSample little-endian bytes each into floats: the sample moved to the top of 32
// bits, times 2^-31, exactly as the converter scales them (every integer of up to 24 bits is exact in a
// float, and a 32-bit one is rounded once either way).
void sIntegersToFloats(const UInt8* bytes, UInt32 bytesPerSample, size_t count, Float32* floats)
{
    size_t i = 0;
    switch (bytesPerSample) {
    case 2:
#if defined(__SSE2__)
        for (; i + 8 <= count; i += 8) {
            __m128i packed = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i * 2));
            __m128i low = _mm_unpacklo_epi16(_mm_setzero_si128(), packed);
            __m128i high = _mm_unpackhi_epi16(_mm_setzero_si128(), packed);
            const __m128 scale = _mm_set1_ps(kIntegerScale);
            _mm_storeu_ps(floats + i, _mm_mul_ps(_mm_cvtepi32_ps(low), scale));
            _mm_storeu_ps(floats + i + 4, _mm_mul_ps(_mm_cvtepi32_ps(high), scale));
        }
#endif
        for (; i < count; i++) {
            UInt32 top = (UInt32(bytes[i * 2]) << 16) | (UInt32(bytes[i * 2 + 1]) << 24);
            floats[i] = Float32(SInt32(top)) * kIntegerScale;
        }
        break;
    case 3:
#if defined(__x86_64__)
        if (__builtin_cpu_supports("avx2"))
            i = s24BitToFloatsAVX2(bytes, count, floats);
        else if (__builtin_cpu_supports("ssse3"))
            i = s24BitToFloatsSSSE3(bytes, count, floats);
#endif
        for (; i < count; i++) {
            const UInt8* sample = bytes + i * 3;
            UInt32 top = (UInt32(sample[0]) << 8) | (UInt32(sample[1]) << 16) | (UInt32(sample[2]) << 24);
            floats[i] = Float32(SInt32(top)) * kIntegerScale;
        }
        break;
    default:
        for (; i < count; i++) {
            const UInt8* sample = bytes + i * 4;
            UInt32 top = UInt32(sample[0]) | (UInt32(sample[1]) << 8) | (UInt32(sample[2]) << 16) |
                         (UInt32(sample[3]) << 24);
            floats[i] = Float32(SInt32(top)) * kIntegerScale;
        }
        break;
    }
}

// Holds error alerts back for as long as it lives and then puts the flag back as it was, whichever way
// the read ends.
class CSuppressedErrorAlerts
{
public:
    CSuppressedErrorAlerts() : mWasSuppressed(getSuppressErrorAlerts()) { setSuppressErrorAlerts(true); }
    CSuppressedErrorAlerts(const CSuppressedErrorAlerts&) = delete;
    CSuppressedErrorAlerts& operator=(const CSuppressedErrorAlerts&) = delete;
    ~CSuppressedErrorAlerts() { setSuppressErrorAlerts(mWasSuppressed); }

private:
    bool mWasSuppressed;
};

} // namespace

CAudioAnalyzerOutputUnit::CAudioAnalyzerOutputUnit(UInt32 sliceByteCount)
    : CAudioOutputUnitMPU(1),
      mBuffers(std::make_unique<CAudioDataArray>(1, std::max<UInt32>(sliceByteCount, 1))),
      mOverview(CDictionaryX(), kSamplesPerOverviewBlock)
{
}

CAudioAnalyzerOutputUnit::~CAudioAnalyzerOutputUnit() = default;

TPtrArray<CAudioTrackMediaInfo*> CAudioAnalyzerOutputUnit::getAudioTrackInFormats(UInt32 /*track*/)
{
    // Float first: a source that offers nothing here gets a converter to it.
    return {sInFormat(), sIntegerInFormat(16), sIntegerInFormat(24), sIntegerInFormat(32)};
}

ResultCode CAudioAnalyzerOutputUnit::processAudioSlice(STimeInfoAndCount* amount)
{
    ResultCode result;
    {
        CSuppressedErrorAlerts suppressed;
        result = readAudioSliceFromSource(0, mBuffers.get(), amount);
    }
    if (result != kNoError)
        return result;

    UInt16 channels = getAudioTrackInFormat(0)->getChannels();
    // 0, 0xFFFE and 0xFFFF are no channel counts: the samples could not be told apart.
    if ((channels == 0) || (channels > 0xFF)) {
        LogErrorCode(kParamError, CString("analysing a track without a channel count"));
        return kParamError;
    }
    const CAudioData& buffer = *mBuffers->getAudioData(0);
    const CAudioTrackMediaInfo& format = *getAudioTrackInFormat(0);
    const bool integers = format.getCodecTypeID() == CAudioTrackMediaInfo::kCodecTypeIntegerPCM;
    const UInt32 bytesPerSample = integers ? UInt32(format.getBits()) / 8 : UInt32(sizeof(Float32));
    if (integers && (((bytesPerSample < 2) || (bytesPerSample > 4)) || format.isDataBigEndian())) {
        LogErrorCode(kParamError, CString("analysing samples of a layout the analyser does not take"));
        return kParamError;
    }
    UInt32 frames =
        std::min(buffer.getFrameCount(), UInt32(buffer.getUsedByteCount() / (bytesPerSample * channels)));
    if (mChannelInfos.size() < channels)
        mChannelInfos.resize(channels);

    // Integers are read once for the levels and the overview together where the machine allows.
    if (integers && addInterleavedIntegerSamples(mChannelInfos.data(), channels, buffer.getBytes(),
                                                 bytesPerSample, frames, mOverview))
        return kNoError;
    const auto* samples = static_cast<const Float32*>(buffer.getBytes());
    if (integers) {
        size_t count = size_t(frames) * channels;
        if (mFloats.size() < count)
            mFloats.resize(count);
        sIntegersToFloats(static_cast<const UInt8*>(buffer.getBytes()), bytesPerSample, count,
                          mFloats.data());
        samples = mFloats.data();
    }
    addInterleavedSamples(mChannelInfos.data(), channels, samples, frames);
    mOverview.addFloatSamples(samples, frames, channels);
    return kNoError;
}

void CAudioAnalyzerOutputUnit::getPeakRMSValues(UInt16 channel, Float32* peak, Float32* rms) const
{
    Float32 peakValue = 0;
    Float32 rmsValue = 0;
    if (channel == kAllChannels) {
        if (!mChannelInfos.empty() && (mChannelInfos.front().mFrames > 0)) {
            Float64 sumOfSquares = 0;
            for (const SChannelInfo& info : mChannelInfos) {
                peakValue = std::max(peakValue, info.mPeak);
                sumOfSquares += info.mSumOfSquares;
            }
            rmsValue = Float32(std::sqrt(
                sumOfSquares / (Float64(mChannelInfos.size()) * Float64(mChannelInfos.front().mFrames))));
        }
    } else if (!mChannelInfos.empty() && !AssertFailIf(channel >= mChannelInfos.size())) {
        peakValue = mChannelInfos[channel].mPeak;
        rmsValue = mChannelInfos[channel].getRMS();
    }
    if (peak != nullptr)
        *peak = peakValue;
    if (rms != nullptr)
        *rms = rmsValue;
}

void CAudioAnalyzerOutputUnit::logInstance(UInt32 /*trackKind*/, UInt32 /*track*/, UInt32 indent)
{
    logIndentedLine(indent, CString("Audio Analyzer Output Unit"));
}
