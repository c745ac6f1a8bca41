#include "library/CAudioWaveformOverview.h"

#include "framework/SDictionaryStorage.h"
#include "toolbox/CLogFile.h"

#include <algorithm>
#include <limits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

const CString sBitsPerBlockKey("bitsPerBlock");
const CString sChannelsPerBlockKey("channelsPerBlock");
const CString sDataKey("data");
const CString sNumBlocksKey("numBlocks");
const CString sSamplesPerBlockKey("samplesPerBlock");

constexpr UInt32 kFallbackSamplesPerBlock = 256;

} // namespace

struct CAudioWaveformOverview::SRecord
{
    CData mData;
    SInt8 mBlockMin = 127;
    SInt8 mBlockMax = -127;
    UInt32 mNumBlocks = 0;
    UInt32 mSamplesPerBlock = kFallbackSamplesPerBlock;
    UInt32 mFramesInBlock = 0;

    void update(SInt8 value)
    {
        if (value > mBlockMax)
            mBlockMax = value;
        if (value < mBlockMin)
            mBlockMin = value;
    }

    // Closed blocks gather here before they join the data: appending two bytes at a time would grow the
    // data's block once for every block of a whole file.
    UInt8 mPending[512];
    UInt32 mPendingBytes = 0;

    // The data with every closed block; only then is it read or handed out.
    CData& commit()
    {
        if (mPendingBytes != 0) {
            mData.appendBytes(mPending, mPendingBytes);
            mPendingBytes = 0;
        }
        return mData;
    }

    void closeBlock()
    {
        if (mPendingBytes == sizeof(mPending))
            commit();
        mPending[mPendingBytes++] = UInt8(mBlockMin);
        mPending[mPendingBytes++] = UInt8(mBlockMax);
        mNumBlocks++;
        mBlockMin = 127;
        mBlockMax = -127;
        mFramesInBlock = 0;
    }

    CData& flush()
    {
        if (mFramesInBlock != 0)
            closeBlock();
        return commit();
    }
};

CAudioWaveformOverview::CAudioWaveformOverview(const CDictionaryX& dictionary, UInt32 defaultSamplesPerBlock)
    : mRecord(new SRecord)
{
    mRecord->mData = dictionary.getData(sDataKey);
    mRecord->mNumBlocks = dictionary.getUInt32(sNumBlocksKey, 0);
    mRecord->mSamplesPerBlock = dictionary.getUInt32(sSamplesPerBlockKey, defaultSamplesPerBlock);

    // Damaged or foreign storage: never read blocks beyond the data, never divide by a block size of 0.
    UInt32 storedBlocks = mRecord->mData.getLength() / 2;
    if (mRecord->mNumBlocks > storedBlocks) {
        LogWarning(CString::withFormat("overview of %u blocks holds the data of %u", mRecord->mNumBlocks,
                                       storedBlocks),
                   CString("reading a waveform overview"));
        mRecord->mNumBlocks = storedBlocks;
    }
    if (mRecord->mSamplesPerBlock == 0) {
        LogWarning(CString("overview of 0 samples per block"), CString("reading a waveform overview"));
        mRecord->mSamplesPerBlock = kFallbackSamplesPerBlock;
    }
    // Later blocks append after the last whole block.
    if (mRecord->mData.getLength() != 2 * mRecord->mNumBlocks)
        mRecord->mData.setSize(2 * mRecord->mNumBlocks);
}

CAudioWaveformOverview::CAudioWaveformOverview(const CAudioWaveformOverview& other)
    : mRecord(new SRecord(*other.mRecord))
{
}

CAudioWaveformOverview::~CAudioWaveformOverview()
{
    delete mRecord;
}

CAudioWaveformOverview& CAudioWaveformOverview::operator=(const CAudioWaveformOverview& other)
{
    if (this != &other)
        *mRecord = *other.mRecord;
    return *this;
}

// A sample's overview value: clamped to −1…1 (a NaN reads as −1), times 127, truncated toward zero.
static SInt8 sFloatSampleValue(Float32 sample)
{
    Float64 value = sample;
    // A NaN fails both tests and ends at −1.
    if (!(value >= -1.0))
        value = -1.0;
    else if (value > 1.0)
        value = 1.0;
    return SInt8(SInt32(value * 127.0));
}

#if defined(__x86_64__)
namespace {

// The smallest and largest samples of samples[0 … count), up to a multiple of the step, and whether a
// NaN was among them; answers where it stopped. minps and maxps keep the running value when the sample is
// NaN, as the scalar comparisons do. Two sets of extremes, so that no comparison waits for the one before.
__attribute__((target("avx2"))) size_t sFloatExtremesAVX2(const Float32* samples, size_t count,
                                                          Float32& lowest, Float32& highest, bool& hasNaN)
{
    __m256 low = _mm256_set1_ps(lowest), low2 = low;
    __m256 high = _mm256_set1_ps(highest), high2 = high;
    __m256 unordered = _mm256_setzero_ps();
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        __m256 value = _mm256_loadu_ps(samples + i);
        __m256 value2 = _mm256_loadu_ps(samples + i + 8);
        low = _mm256_min_ps(value, low);
        high = _mm256_max_ps(value, high);
        low2 = _mm256_min_ps(value2, low2);
        high2 = _mm256_max_ps(value2, high2);
        unordered = _mm256_or_ps(unordered, _mm256_cmp_ps(value, value2, _CMP_UNORD_Q));
    }
    alignas(32) Float32 lows[8];
    alignas(32) Float32 highs[8];
    _mm256_store_ps(lows, _mm256_min_ps(low2, low));
    _mm256_store_ps(highs, _mm256_max_ps(high2, high));
    for (int lane = 0; lane < 8; lane++) {
        lowest = std::min(lowest, lows[lane]);
        highest = std::max(highest, highs[lane]);
    }
    hasNaN = hasNaN || (_mm256_movemask_ps(unordered) != 0);
    return i;
}

size_t sFloatExtremesSSE2(const Float32* samples, size_t count, Float32& lowest, Float32& highest,
                          bool& hasNaN)
{
    __m128 low = _mm_set1_ps(lowest), low2 = low;
    __m128 high = _mm_set1_ps(highest), high2 = high;
    __m128 unordered = _mm_setzero_ps();
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        __m128 value = _mm_loadu_ps(samples + i);
        __m128 value2 = _mm_loadu_ps(samples + i + 4);
        low = _mm_min_ps(value, low);
        high = _mm_max_ps(value, high);
        low2 = _mm_min_ps(value2, low2);
        high2 = _mm_max_ps(value2, high2);
        unordered = _mm_or_ps(unordered, _mm_cmpunord_ps(value, value2));
    }
    alignas(16) Float32 lows[4];
    alignas(16) Float32 highs[4];
    _mm_store_ps(lows, _mm_min_ps(low2, low));
    _mm_store_ps(highs, _mm_max_ps(high2, high));
    for (int lane = 0; lane < 4; lane++) {
        lowest = std::min(lowest, lows[lane]);
        highest = std::max(highest, highs[lane]);
    }
    hasNaN = hasNaN || (_mm_movemask_ps(unordered) != 0);
    return i;
}

// The smallest and largest top bytes (as signed bytes) of little-endian 16-bit samples[0 … count), folded
// into lowest and highest, up to a multiple of eight samples; answers where it stopped. An arithmetic shift
// by 8 leaves a sample's top byte, sign and all.
size_t sSixteenBitTopByteExtremes(const SInt8* samples, size_t count, SInt8& lowest, SInt8& highest)
{
    __m128i low = _mm_set1_epi16(lowest);
    __m128i high = _mm_set1_epi16(highest);
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        __m128i top = _mm_srai_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + 2 * i)), 8);
        low = _mm_min_epi16(low, top);
        high = _mm_max_epi16(high, top);
    }
    alignas(16) SInt16 lows[8];
    alignas(16) SInt16 highs[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lows), low);
    _mm_store_si128(reinterpret_cast<__m128i*>(highs), high);
    for (int lane = 0; lane < 8; lane++) {
        lowest = std::min(lowest, SInt8(lows[lane]));
        highest = std::max(highest, SInt8(highs[lane]));
    }
    return i;
}

} // namespace
#endif

void CAudioWaveformOverview::addFloatSamples(const void* bytes, UInt32 frameCount, UInt16 channels)
{
    // The value of a sample never decreases as the sample grows, so a block's extremes are the values of
    // its smallest and largest samples: each run of frames within one block is scanned in floats first.
    const Float32* samples = static_cast<const Float32*>(bytes);
    SRecord& record = *mRecord;
    while (frameCount > 0) {
        UInt32 frames = std::min(frameCount, record.mSamplesPerBlock - record.mFramesInBlock);
        size_t count = size_t(frames) * channels;
        Float32 lowest = std::numeric_limits<Float32>::infinity();
        Float32 highest = -std::numeric_limits<Float32>::infinity();
        bool hasNaN = false;
        size_t i = 0;
#if defined(__x86_64__)
        // A vector at a time: every sample of an analysed file passes here.
        if (count >= 8)
            i = __builtin_cpu_supports("avx2") ? sFloatExtremesAVX2(samples, count, lowest, highest, hasNaN)
                                               : sFloatExtremesSSE2(samples, count, lowest, highest, hasNaN);
#endif
        for (; i < count; i++) {
            Float32 sample = samples[i];
            lowest = (sample < lowest) ? sample : lowest;
            highest = (sample > highest) ? sample : highest;
            hasNaN |= (sample != sample);
        }
        addFloatExtremes(frames, lowest, highest, hasNaN);
        samples += count;
        frameCount -= frames;
    }
}

UInt32 CAudioWaveformOverview::getFramesLeftInBlock() const
{
    return mRecord->mSamplesPerBlock - mRecord->mFramesInBlock;
}

void CAudioWaveformOverview::addFloatExtremes(UInt32 frameCount, Float32 lowest, Float32 highest, bool hasNaN)
{
    SRecord& record = *mRecord;
    if (frameCount == 0)
        return;
    if (lowest <= highest) {
        record.update(sFloatSampleValue(lowest));
        record.update(sFloatSampleValue(highest));
    }
    if (hasNaN)
        record.update(sFloatSampleValue(std::numeric_limits<Float32>::quiet_NaN()));
    // A run past the block's end is a caller's fault: its frames still close only this block.
    record.mFramesInBlock = std::min(record.mSamplesPerBlock, record.mFramesInBlock + frameCount);
    if (record.mFramesInBlock >= record.mSamplesPerBlock)
        record.closeBlock();
}

void CAudioWaveformOverview::addIntegerSamples(const void* bytes, UInt32 frameCount, UInt8 bits,
                                               UInt16 channels, bool bigEndian)
{
    UInt32 bytesPerSample = UInt32(bits) >> 3;
    // An empty buffer may have no bytes at all: not even its first sample's address can be formed.
    if ((bytesPerSample == 0) || (frameCount == 0))
        return;
    // The most significant byte of each sample: the first for big-endian data, the last for little-endian.
    const SInt8* read = static_cast<const SInt8*>(bytes) + (bigEndian ? 0 : bytesPerSample - 1);
    SRecord& record = *mRecord;
    // A block's extremes are its smallest and largest top bytes: each run of frames within one block is
    // scanned for them first.
    while (frameCount > 0) {
        UInt32 frames = std::min(frameCount, record.mSamplesPerBlock - record.mFramesInBlock);
        size_t count = size_t(frames) * channels;
        SInt8 lowest = std::numeric_limits<SInt8>::max();
        SInt8 highest = std::numeric_limits<SInt8>::min();
        size_t i = 0;
#if defined(__x86_64__)
        // Every sample of a file written as 16-bit WAVE passes here.
        if ((bytesPerSample == 2) && !bigEndian)
            i = sSixteenBitTopByteExtremes(read - 1, count, lowest, highest);
#endif
        for (; i < count; i++) {
            SInt8 value = read[i * bytesPerSample];
            lowest = std::min(lowest, value);
            highest = std::max(highest, value);
        }
        if (count > 0) {
            record.update(lowest);
            record.update(highest);
        }
        read += count * bytesPerSample;
        frameCount -= frames;
        record.mFramesInBlock += frames;
        if (record.mFramesInBlock >= record.mSamplesPerBlock)
            record.closeBlock();
    }
}

CData& CAudioWaveformOverview::flush()
{
    return mRecord->flush();
}

UInt32 CAudioWaveformOverview::getNumBlocks() const
{
    return mRecord->mNumBlocks;
}

void CAudioWaveformOverview::getInfo(UInt32& samplesPerBlock, UInt32& bitsPerBlock, UInt32& channelsPerBlock,
                                     UInt32& numBlocks)
{
    mRecord->flush();
    samplesPerBlock = mRecord->mSamplesPerBlock;
    bitsPerBlock = 8;
    channelsPerBlock = 1;
    numBlocks = mRecord->mNumBlocks;
}

void CAudioWaveformOverview::getMinMax(UInt64 startSample, UInt64 sampleCount, Float32& min,
                                       Float32& max) const
{
    const SRecord& record = *mRecord;
    mRecord->commit();
    UInt64 first = startSample / record.mSamplesPerBlock;
    // A count reaching past the 64-bit end stops at the last block anyway.
    UInt64 end = (sampleCount > ~UInt64(0) - startSample) ? ~UInt64(0) : startSample + sampleCount;
    UInt64 last = end / record.mSamplesPerBlock;
    if (first >= record.mNumBlocks) {
        min = 0;
        max = 0;
        return;
    }

    const SInt8* blocks = static_cast<const SInt8*>(record.mData.getBytePtr());
    SInt32 lowest = 127;
    SInt32 highest = -127;
    for (UInt64 block = first; (block <= last) && (block < record.mNumBlocks); block++) {
        if (blocks[2 * block] < lowest)
            lowest = blocks[2 * block];
        if (blocks[2 * block + 1] > highest)
            highest = blocks[2 * block + 1];
    }
    min = Float32(Float64(lowest) / 127.0);
    max = Float32(Float64(highest) / 127.0);
}

CDictionaryX CAudioWaveformOverview::getDictionary(const SDictionaryStorage* storage)
{
    mRecord->flush();
    CDictionaryX dictionary = (storage != nullptr) ? storage->newDictionary() : CDictionaryX();
    dictionary.setUInt16(sBitsPerBlockKey, 8);
    dictionary.setUInt16(sChannelsPerBlockKey, 1);
    dictionary.setData(sDataKey, mRecord->mData);
    dictionary.setUInt32(sNumBlocksKey, mRecord->mNumBlocks);
    dictionary.setUInt32(sSamplesPerBlockKey, mRecord->mSamplesPerBlock);
    return dictionary;
}
