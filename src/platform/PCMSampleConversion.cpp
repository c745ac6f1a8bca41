/*
 * Converts linear PCM between its layouts in memory and interleaved doubles, with a shorter path
 * from narrower integers to planar floats. getSampleLayout checks a stream description and reduces
 * it to a layout; a reader or writer built from that layout picks one template instance for its
 * kind, width and byte order. Reading and writing then find a channel's first byte and call that
 * instance with a stride for either side, or take matching interleaved frames as one long run. The
 * constructors don't check the layout, so it must be one getSampleLayout would accept.
 */
#include "platform/PCMSampleConversion.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

constexpr bool kHostBigEndian = std::endian::native == std::endian::big;
// The source for output channels that have no input: read with a stride of 0, this one zero serves
// every frame.
constexpr double kSilence = 0.0;

inline UInt32 sSwap(UInt32 bits)
{
    return __builtin_bswap32(bits);
}
inline UInt64 sSwap(UInt64 bits)
{
    return __builtin_bswap64(bits);
}

// Builds the value from its most significant byte down, so the host's byte order and the alignment
// of the bytes don't matter. Little-endian bytes 34 12 give 0x1234. The result is zero-extended;
// sReadInteger restores the sign by shifting.
template <unsigned Bytes, bool Big> inline UInt32 sLoad(const UInt8* bytes)
{
    UInt32 value = 0;
    for (unsigned i = 0; i < Bytes; i++)
        value = (value << 8) | bytes[Big ? i : Bytes - 1 - i];
    return value;
}

// Stores the low Bytes bytes and drops the bits above them, so a sign-extended value can be passed
// as it is.
template <unsigned Bytes, bool Big> inline void sStore(UInt8* bytes, UInt32 value)
{
    for (unsigned i = 0; i < Bytes; i++)
        bytes[Big ? Bytes - 1 - i : i] = UInt8(value >> (8 * i));
}

// Runs of samples that lie next to each other on both sides (one channel of a buffer per channel, or every
// channel of interleaved frames taken in one pass) go a vector at a time: every sample of a conversion
// passes here. Each kernel does what its per-sample loop below does, to the bit, and answers how many
// samples it did; the loop does the rest.
#if defined(__x86_64__)
// Into every destinationStride-th double: 1 for a run of interleaved frames, the channel count for one
// channel of a buffer per channel (a decoder's frame) going into interleaved frames.
size_t sWidenFloats(const float* source, double* destination, size_t destinationStride, size_t count)
{
    size_t i = 0;
    // Packed output can be stored two doubles at a time. Up to three samples are left over for the
    // caller's loop.
    if (destinationStride == 1) {
        for (; i + 4 <= count; i += 4) {
            __m128 value = _mm_loadu_ps(source + i);
            _mm_storeu_pd(destination + i, _mm_cvtps_pd(value));
            _mm_storeu_pd(destination + i + 2, _mm_cvtps_pd(_mm_movehl_ps(value, value)));
        }
        return i;
    }
    // The halves are stored one by one so that the doubles between them, which belong to other
    // channels, stay untouched. With a stride of 2 and i at 4, elements 8, 10, 12 and 14 are
    // written.
    for (; i + 4 <= count; i += 4) {
        __m128 value = _mm_loadu_ps(source + i);
        __m128d low = _mm_cvtps_pd(value);
        __m128d high = _mm_cvtps_pd(_mm_movehl_ps(value, value));
        double* out = destination + i * destinationStride;
        _mm_storel_pd(out, low);
        _mm_storeh_pd(out + destinationStride, low);
        _mm_storel_pd(out + 2 * destinationStride, high);
        _mm_storeh_pd(out + 3 * destinationStride, high);
    }
    return i;
}

// The conversion rounds in the current rounding mode, as the cast to float in sWriteFloat does, so
// vector and loop results agree.
size_t sNarrowDoubles(const double* source, float* destination, size_t count)
{
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128 low = _mm_cvtpd_ps(_mm_loadu_pd(source + i));
        __m128 high = _mm_cvtpd_ps(_mm_loadu_pd(source + i + 2));
        _mm_storeu_ps(destination + i, _mm_movelh_ps(low, high));
    }
    return i;
}

// Doubles to signed 16-bit samples, as sWriteInteger does them: scaled, clamped (NaN to 0) and rounded in
// the current rounding mode, as lrint rounds.
__m128i sSixteenBitsOf(__m128d value, __m128d scale, __m128d lowest, __m128d highest)
{
    value = _mm_mul_pd(value, scale);
    // Not at least the lowest: NaN as well as below; only below becomes the lowest.
    __m128d inRange = _mm_cmpge_pd(value, lowest);
    // NaN fails both comparisons, so both masks are zero and the result below is 0. An input of
    // -1.5 scales to -49152 and becomes -32768; 1.0 scales to 32768 and the minimum makes it
    // 32767.
    __m128d below = _mm_cmplt_pd(value, lowest);
    value = _mm_or_pd(_mm_and_pd(inRange, _mm_min_pd(value, highest)), _mm_and_pd(below, lowest));
    return _mm_cvtpd_epi32(value);
}

size_t sDoublesToSixteenBits(const double* source, UInt8* destination, size_t count)
{
    const __m128d scale = _mm_set1_pd(32768.0);
    const __m128d lowest = _mm_set1_pd(-32768.0);
    const __m128d highest = _mm_set1_pd(32767.0);
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        // Each call leaves two 32-bit integers in the low half of its result, so the halves are
        // joined in pairs before packing to eight words.
        __m128i a = sSixteenBitsOf(_mm_loadu_pd(source + i), scale, lowest, highest);
        __m128i b = sSixteenBitsOf(_mm_loadu_pd(source + i + 2), scale, lowest, highest);
        __m128i c = sSixteenBitsOf(_mm_loadu_pd(source + i + 4), scale, lowest, highest);
        __m128i d = sSixteenBitsOf(_mm_loadu_pd(source + i + 6), scale, lowest, highest);
        // Every value is in range by now, so saturation never changes one.
        __m128i words = _mm_packs_epi32(_mm_unpacklo_epi64(a, b), _mm_unpacklo_epi64(c, d));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 2 * i), words);
    }
    return i;
}
#else
// Without vector kernels these answer that no samples were done, and the callers' loops convert
// the whole run.
size_t sWidenFloats(const float*, double*, size_t, size_t)
{
    return 0;
}
size_t sNarrowDoubles(const double*, float*, size_t)
{
    return 0;
}
size_t sDoublesToSixteenBits(const double*, UInt8*, size_t)
{
    return 0;
}
#endif

// The sample is moved to the top of 32 bits (its sign bit at bit 31), so every width scales by 2^-31.
// Into floats only for samples of up to 24 bits, which a float holds exactly: the same value as through
// a double.
template <unsigned Bytes, bool Big, typename Out = double>
void sReadInteger(const UInt8* source, size_t sourceStride, Out* destination, size_t destinationStride,
                  size_t count, UInt32 topMask, UInt32 flip, UInt32 lowPadding)
{
    constexpr unsigned kShift = 32 - 8 * Bytes;
    for (size_t i = 0; i < count; i++) {
        // The shifts push any sign extension or padding above the sample out of the word, and the
        // mask clears what lies below it. For 12 bits low in two bytes, 0x0800 becomes 0x08000000,
        // then 0x80000000 after the padding shift of 4, which is -1.0. For unsigned 8 bits, 0x80
        // moves to 0x80000000 and the flip makes it 0.
        UInt32 top = (sLoad<Bytes, Big>(source) << kShift) << lowPadding;
        *destination = Out(double(SInt32((top ^ flip) & topMask)) * (1.0 / 2147483648.0));
        // The source stride counts bytes, the destination stride counts elements.
        source += sourceStride;
        destination += destinationStride;
    }
}

template <unsigned Bytes, bool Big>
void sWriteInteger(const double* source, size_t sourceStride, UInt8* destination, size_t destinationStride,
                   size_t count, UInt32 validBits, UInt32 flip, bool alignedHigh)
{
    // For 16 bits this gives a scale of 32768 and limits of -32768 and 32767. All three are exact
    // in a double for widths up to 32 bits.
    const double scale = double(UInt64(1) << (validBits - 1));
    const double highest = scale - 1;
    const double lowest = -scale;
    const unsigned topShift = 32 - validBits;
    size_t i = 0;
    // The kernel writes packed signed words in host order, so other cases go through the loop. The
    // alignment flag needs no test, since 16 bits fill the container. Source and destination then
    // move past the samples done, two bytes for each.
    if constexpr ((Bytes == 2) && (Big == kHostBigEndian))
        if ((validBits == 16) && (flip == 0) && (sourceStride == 1) && (destinationStride == 2)) {
            i = sDoublesToSixteenBits(source, destination, count);
            source += i;
            destination += 2 * i;
        }
    for (; i < count; i++) {
        double value = *source * scale;
        // The test is negated so that NaN, which fails every comparison, enters this branch too.
        // Clamping comes before rounding; as both limits are whole numbers, rounding can't leave
        // the range and the result fits a signed 32-bit integer.
        if (!(value >= lowest))
            value = (value < lowest) ? lowest : 0.0; // NaN is silence
        else if (value > highest)
            value = highest;
        // The sample goes to the top of the word so that the flip meets its sign bit whatever its
        // width. For unsigned 8 bits, 0.5 scales to 64, becomes 0x40000000, then 0xC0000000, and
        // is stored as 192.
        UInt32 top = (UInt32(SInt32(std::lrint(value))) << topShift) ^ flip;
        UInt32 container;
        // Take the value -1 in 12 bits inside two bytes. Aligned high it is 0xFFF0, with zeros
        // below. Unsigned in the low bits it is 0x07FF, with zeros above. Signed in the low bits
        // the arithmetic shift copies the sign upwards, giving 0xFFFF.
        if (alignedHigh)
            container = top >> (32 - 8 * Bytes);
        else if (flip != 0)
            container = top >> topShift;
        else
            container = UInt32(SInt32(top) >> topShift);
        sStore<Bytes, Big>(destination, container);
        source += sourceStride;
        destination += destinationStride;
    }
}

// The unnamed parameters keep the signature the same as the integer readers', so one function
// pointer type serves both. Values beyond ±1 pass through unclamped.
template <typename Float, bool Big>
void sReadFloat(const UInt8* source, size_t sourceStride, double* destination, size_t destinationStride,
                size_t count, UInt32, UInt32, UInt32)
{
    using Bits = std::conditional_t<sizeof(Float) == 4, UInt32, UInt64>;
    size_t i = 0;
    // Only the source has to be packed here, because sWidenFloats can spread its output over any
    // destination stride.
    if constexpr (std::is_same_v<Float, float> && (Big == kHostBigEndian))
        if (sourceStride == sizeof(float)) {
            i = sWidenFloats(reinterpret_cast<const float*>(source), destination, destinationStride, count);
            source += i * sizeof(float);
            destination += i * destinationStride;
        }
    for (; i < count; i++) {
        Bits bits;
        // Copying the bits out avoids any demand on the source's alignment, and lets the swap work
        // on an integer before the value is taken as a float.
        std::memcpy(&bits, source, sizeof(bits));
        if constexpr (Big != kHostBigEndian)
            bits = sSwap(bits);
        *destination = double(std::bit_cast<Float>(bits));
        source += sourceStride;
        destination += destinationStride;
    }
}

// Nothing is clamped, so values beyond full scale survive a float layout. The unnamed parameters
// only match the integer writers' signature.
template <typename Float, bool Big>
void sWriteFloat(const double* source, size_t sourceStride, UInt8* destination, size_t destinationStride,
                 size_t count, UInt32, UInt32, bool)
{
    using Bits = std::conditional_t<sizeof(Float) == 4, UInt32, UInt64>;
    size_t i = 0;
    if constexpr (std::is_same_v<Float, float> && (Big == kHostBigEndian))
        if ((sourceStride == 1) && (destinationStride == sizeof(float))) {
            i = sNarrowDoubles(source, reinterpret_cast<float*>(destination), count);
            source += i;
            destination += i * sizeof(float);
        }
    for (; i < count; i++) {
        Bits bits = std::bit_cast<Bits>(Float(*source));
        if constexpr (Big != kHostBigEndian)
            bits = sSwap(bits);
        std::memcpy(destination, &bits, sizeof(bits));
        source += sourceStride;
        destination += destinationStride;
    }
}

// The default case takes 4 along with any other count, so it relies on integer containers being 1
// to 4 bytes, as getSampleLayout ensures.
template <bool Big> CSampleReader::ChannelFunction sIntegerReader(UInt32 bytes)
{
    switch (bytes) {
    case 1:
        return &sReadInteger<1, Big>;
    case 2:
        return &sReadInteger<2, Big>;
    case 3:
        return &sReadInteger<3, Big>;
    default:
        return &sReadInteger<4, Big>;
    }
}

// The same choice for output straight to floats; the constructor uses it only where a float holds
// every sample exactly.
template <bool Big> CSampleReader::FloatChannelFunction sIntegerFloatReader(UInt32 bytes)
{
    switch (bytes) {
    case 1:
        return &sReadInteger<1, Big, float>;
    case 2:
        return &sReadInteger<2, Big, float>;
    case 3:
        return &sReadInteger<3, Big, float>;
    default:
        return &sReadInteger<4, Big, float>;
    }
}

template <bool Big> CSampleWriter::ChannelFunction sIntegerWriter(UInt32 bytes)
{
    switch (bytes) {
    case 1:
        return &sWriteInteger<1, Big>;
    case 2:
        return &sWriteInteger<2, Big>;
    case 3:
        return &sWriteInteger<3, Big>;
    default:
        return &sWriteInteger<4, Big>;
    }
}

// Gives the address of a channel's sample in firstFrame. In interleaved 16-bit stereo, channel 1
// at frame 10 starts 2 + 10 * 4 = 42 bytes into the one buffer.
UInt8* sChannelStart(void* const* bases, const SSampleLayout& layout, UInt32 channel, size_t firstFrame)
{
    UInt8* base = layout.mInterleaved
                      ? static_cast<UInt8*>(bases[0]) + size_t(channel) * layout.mContainerBytes
                      : static_cast<UInt8*>(bases[channel]);
    return base + firstFrame * layout.getFrameStride();
}

} // namespace

// The caller's layout is written only on success; after a false answer it holds what it held
// before.
bool getSampleLayout(const SAudioStreamFormat& format, SSampleLayout& layout)
{
    if (!isLinearPCM(format) || (format.mChannelsPerFrame == 0) ||
        (format.mChannelsPerFrame > kAudioConverterMaxChannels) || (format.mFramesPerPacket > 1))
        return false;
    SSampleLayout result;
    result.mChannels = format.mChannelsPerFrame;
    // With one channel the two arrangements are the same in memory, so mono counts as interleaved
    // and can take the single-run paths.
    result.mInterleaved = ((format.mFormatFlags & kAudioFlagNonInterleaved) == 0) || (result.mChannels == 1);
    result.mBigEndian = (format.mFormatFlags & kAudioFlagBigEndian) != 0;
    result.mAlignedHigh = (format.mFormatFlags & kAudioFlagAlignedHigh) != 0;
    result.mValidBits = format.mBitsPerChannel;
    bool isFloat = (format.mFormatFlags & kAudioFlagFloat) != 0;
    result.mKind =
        isFloat ? ESampleKind::kFloat
                : (((format.mFormatFlags & kAudioFlagSignedInteger) != 0) ? ESampleKind::kSignedInteger
                                                                          : ESampleKind::kUnsignedInteger);
    if (isFloat ? ((result.mValidBits != 32) && (result.mValidBits != 64))
                : ((result.mValidBits == 0) || (result.mValidBits > 32)))
        return false;

    // The bytes of one frame of one buffer give the container; a description that leaves them out is
    // taken as packed.
    UInt32 perBuffer = format.mBytesPerFrame;
    // The width is rounded up to whole bytes: 12 bits take 2, and interleaved 24-bit stereo takes
    // 3 * 2 = 6 per frame.
    if (perBuffer == 0)
        perBuffer = ((result.mValidBits + 7) / 8) *
                    (((format.mFormatFlags & kAudioFlagNonInterleaved) != 0) ? 1 : result.mChannels);
    UInt32 channelsPerBuffer = ((format.mFormatFlags & kAudioFlagNonInterleaved) != 0) ? 1 : result.mChannels;
    if ((perBuffer % channelsPerBuffer) != 0)
        return false;
    result.mContainerBytes = perBuffer / channelsPerBuffer;
    // A float has to fill its container exactly. An integer may be narrower, such as 24 bits in 4
    // bytes, but a container over 4 bytes is refused.
    if (isFloat ? (result.mContainerBytes * 8 != result.mValidBits)
                : ((result.mContainerBytes == 0) || (result.mContainerBytes > 4) ||
                   (result.mContainerBytes * 8 < result.mValidBits)))
        return false;
    // A packet holds one frame here, so its size must equal the frame's; 0 means it was left
    // unstated.
    if ((format.mBytesPerPacket != 0) && (format.mBytesPerPacket != perBuffer))
        return false;
    layout = result;
    return true;
}

CSampleReader::CSampleReader(const SSampleLayout& layout) : mLayout(layout)
{
    // Float layouts return early, leaving the masks at 0, which sReadFloat ignores, and
    // mFloatFunction null, so canReadPlanarFloats answers false.
    if (layout.mKind == ESampleKind::kFloat) {
        if (layout.mContainerBytes == 4)
            mFunction = layout.mBigEndian ? &sReadFloat<float, true> : &sReadFloat<float, false>;
        else
            mFunction = layout.mBigEndian ? &sReadFloat<double, true> : &sReadFloat<double, false>;
        return;
    }
    mFunction = layout.mBigEndian ? sIntegerReader<true>(layout.mContainerBytes)
                                  : sIntegerReader<false>(layout.mContainerBytes);
    // A 32-bit float has 24 significant bits, so wider samples could be rounded and get no direct
    // float path.
    if (layout.mValidBits <= 24)
        mFloatFunction = layout.mBigEndian ? sIntegerFloatReader<true>(layout.mContainerBytes)
                                           : sIntegerFloatReader<false>(layout.mContainerBytes);
    // Keeps the valid bits at the top of the word: 12 bits give 0xFFF00000. At least one valid bit
    // is needed, since a shift by 32 is undefined.
    mTopMask = ~UInt32(0) << (32 - layout.mValidBits);
    mFlip = (layout.mKind == ESampleKind::kUnsignedInteger) ? 0x80000000u : 0;
    // The distance from the sample's top bit to the container's: 4 for 12 bits in two bytes, 8 for
    // 24 bits in four.
    mLowPadding = layout.mAlignedHigh ? 0 : (layout.mContainerBytes * 8 - layout.mValidBits);
}

void CSampleReader::readPlanarFloats(const void* const* bases, size_t firstFrame, size_t frames,
                                     float* const* out, size_t outFirst) const
{
    // Call this only when canReadPlanarFloats is true, as the function pointer is null otherwise.
    // out needs a buffer for each channel of the layout.
    for (UInt32 c = 0; c < mLayout.mChannels; c++) {
        const UInt8* start = sChannelStart(const_cast<void* const*>(bases), mLayout, c, firstFrame);
        mFloatFunction(start, mLayout.getFrameStride(), out[c] + outFirst, 1, frames, mTopMask, mFlip,
                       mLowPadding);
    }
}

void CSampleReader::read(const void* const* bases, size_t firstFrame, size_t frames, double* out,
                         UInt32 outChannels) const
{
    // Interleaved frames into as many channels are one run of samples on both sides.
    if (mLayout.mInterleaved && (outChannels == mLayout.mChannels)) {
        // The const_cast only lets the reader share sChannelStart with the writer; nothing is
        // written through the pointer.
        const UInt8* start = sChannelStart(const_cast<void* const*>(bases), mLayout, 0, firstFrame);
        mFunction(start, mLayout.mContainerBytes, out, 1, frames * outChannels, mTopMask, mFlip, mLowPadding);
        return;
    }
    for (UInt32 c = 0; c < outChannels; c++) {
        if (c >= mLayout.mChannels) {
            // These places are skipped by the other channels' strides, so without this loop they
            // would keep whatever out held before.
            for (size_t f = 0; f < frames; f++)
                out[f * outChannels + c] = 0.0;
            continue;
        }
        const UInt8* start = sChannelStart(const_cast<void* const*>(bases), mLayout, c, firstFrame);
        mFunction(start, mLayout.getFrameStride(), out + c, outChannels, frames, mTopMask, mFlip,
                  mLowPadding);
    }
}

// The writer needs no mask or padding: sWriteInteger works out its shifts from the valid bits and
// the alignment flag.
CSampleWriter::CSampleWriter(const SSampleLayout& layout) : mLayout(layout)
{
    if (layout.mKind == ESampleKind::kFloat) {
        if (layout.mContainerBytes == 4)
            mFunction = layout.mBigEndian ? &sWriteFloat<float, true> : &sWriteFloat<float, false>;
        else
            mFunction = layout.mBigEndian ? &sWriteFloat<double, true> : &sWriteFloat<double, false>;
        return;
    }
    mFunction = layout.mBigEndian ? sIntegerWriter<true>(layout.mContainerBytes)
                                  : sIntegerWriter<false>(layout.mContainerBytes);
    mFlip = (layout.mKind == ESampleKind::kUnsignedInteger) ? 0x80000000u : 0;
}

void CSampleWriter::write(const double* in, UInt32 inChannels, const SInt32* map, void* const* bases,
                          size_t firstFrame, size_t frames) const
{
    // Every input channel in order into interleaved frames: one run of samples on both sides.
    bool inOrder = mLayout.mInterleaved && (inChannels == mLayout.mChannels);
    // A map that names each channel in its own place counts as no map at all. One entry out of
    // place sends the whole call to the channel loop.
    for (UInt32 c = 0; inOrder && (map != nullptr) && (c < mLayout.mChannels); c++)
        inOrder = (map[c] == SInt32(c));
    // Taking the frames as one run gives a source stride of 1 and a packed destination, which the
    // vector kernels for 16-bit and float samples require.
    if (inOrder) {
        mFunction(in, 1, sChannelStart(bases, mLayout, 0, firstFrame), mLayout.mContainerBytes,
                  frames * inChannels, mLayout.mValidBits, mFlip, mLayout.mAlignedHigh);
        return;
    }
    for (UInt32 c = 0; c < mLayout.mChannels; c++) {
        SInt32 from = (map != nullptr) ? map[c] : SInt32(c);
        // Silence goes through the same write function as sound, so it comes out right for the
        // layout: an unsigned 8-bit channel gets 0x80, not 0.
        const double* source = &kSilence;
        size_t sourceStride = 0;
        if ((from >= 0) && (UInt32(from) < inChannels)) {
            // Channels are picked independently, so a map of {1, 0} swaps stereo and {0, 0} copies
            // the first input to both outputs.
            source = in + from;
            sourceStride = inChannels;
        }
        mFunction(source, sourceStride, sChannelStart(bases, mLayout, c, firstFrame),
                  mLayout.getFrameStride(), frames, mLayout.mValidBits, mFlip, mLayout.mAlignedHigh);
    }
}

} // namespace platform
