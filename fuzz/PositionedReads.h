// Reads from positions, as regions, loops, portions and the player's start read a file: what the fuzz
// targets of readers that seek check alike. The file is first read whole, from a seek to its start on to
// its end; each read from a position is then followed by a few reads on, so that the state a seek leaves
// behind is read from too, and every block must hold what the whole read holds at its frames: a reader
// that answers a position with other audio (the audio after a loss, or zeros in place of audio) fails
// here, whatever the input.
#pragma once

#include "FuzzSupport.h"

#include "library/CAudioTrackMediaInfo.h"
#include "media/AudioReadPosition.h"
#include "media/CAudioData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace fuzz {

// How a block's samples are held against the whole read's: byte for byte (PCM and lossless codecs), or
// as numbers within a tolerance (lossy decoders, whose rounding may differ with the state a seek leaves
// them in).
struct SSameSamples
{
    // Whether blocks are held against the whole read at all (a target whose reader is known to fail it
    // leaves it off until the reader is mended).
    bool mCompare = false;
    // The delivered samples' width, and whether they are floats; 0 bits: compared byte for byte.
    UInt32 mBits = 0;
    bool mFloats = false;
    Float64 mTolerance = 0;
};

// -90 dBFS: a lossy decoder's rounding, never a different sound.
inline constexpr Float64 kLossyTolerance = 3.1623e-5;

// The samples of a lossy decoder's delivered format, held against each other within the tolerance.
inline SSameSamples sLossySamples(const CAudioTrackMediaInfo& format)
{
    return {true, format.getBits(), format.getCodecTypeID() == CAudioTrackMediaInfo::kCodecTypeFloatPCM,
            kLossyTolerance};
}

// Byte for byte: PCM and lossless codecs.
inline constexpr SSameSamples kExactSamples{true, 0, false, 0};

// The sample at the byte offset as a number of full scale 1.
inline Float64 sSampleValue(const UInt8* bytes, const SSameSamples& same)
{
    if (same.mFloats && (same.mBits == 32)) {
        Float32 value;
        std::memcpy(&value, bytes, 4);
        return Float64(value);
    }
    if (same.mFloats && (same.mBits == 64)) {
        Float64 value;
        std::memcpy(&value, bytes, 8);
        return value;
    }
    const UInt32 count = same.mBits / 8;
    UInt32 raw = 0;
    for (UInt32 byte = 0; byte < count; byte++)
        raw |= UInt32(bytes[byte]) << (8 * byte);
    const UInt32 shift = 32 - same.mBits;
    return Float64(SInt32(raw << shift)) / 2147483648.0;
}

// Whether the bytes hold the same samples (NaNs alike).
inline bool sSameSamples(const UInt8* read, const UInt8* whole, size_t size, const SSameSamples& same)
{
    const UInt32 sampleBytes = same.mBits / 8;
    if ((same.mTolerance <= 0) || (sampleBytes == 0) || (size % sampleBytes != 0))
        return std::memcmp(read, whole, size) == 0;
    for (size_t at = 0; at < size; at += sampleBytes) {
        const Float64 a = sSampleValue(read + at, same), b = sSampleValue(whole + at, same);
        if (std::isnan(a) || std::isnan(b)) {
            if (std::isnan(a) != std::isnan(b))
                return false;
        } else if (!(std::fabs(a - b) <= same.mTolerance) && (a != b)) {
            return false;
        }
    }
    return true;
}

// read(data, position) is the reader's read; frameBytes the bytes of one delivered frame (0: not known,
// not checked, and the blocks are not held against the whole read; nor are they where same says so). A block
// read from a position starts at that very frame and holds whole frames; a failed read delivers nothing; a
// block holds the whole read's samples at its frames, and nothing where the whole read came to its end (where
// the whole read was refused, or stopped at its length here, what follows is not known).
template <typename Read>
void sReadAtPositions(Read read, Float32 rate, const std::vector<UInt64>& positions, UInt32 frameBytes,
                      const char* file, const SSameSamples& same = {})
{
    CAudioData data(4096);
    const SAudioReadPosition next{SAudioReadPosition::kModeContinue, CTimeInfo()};

    // The whole read, as a file reader reads to the end, up to a length that keeps a run short.
    constexpr size_t kMostWholeBytes = size_t(64) << 20;
    std::vector<UInt8> whole;
    bool wholeEnded = false;
    if ((frameBytes != 0) && same.mCompare) {
        const SAudioReadPosition start{SAudioReadPosition::kModeSeek,
                                       CTimeInfo(CTimeInfo::kFormatSamples, 0, rate)};
        for (int reads = 0; whole.size() < kMostWholeBytes; reads++) {
            ResultCode result = read(&data, (reads == 0) ? start : next);
            if (result != kNoError) {
                wholeEnded = (result == kEndOfDataError);
                break;
            }
            const UInt8* bytes = static_cast<const UInt8*>(data.getBytes());
            whole.insert(whole.end(), bytes, bytes + data.getUsedByteCount());
        }
    }

    for (UInt64 position : positions) {
        const SAudioReadPosition at{SAudioReadPosition::kModeSeek,
                                    CTimeInfo(CTimeInfo::kFormatSamples, SInt64(position), rate)};
        // Where the block read stands in the whole read.
        UInt64 offset = position * UInt64(frameBytes);
        for (int reads = 0; reads < 3; reads++) {
            ResultCode result = read(&data, (reads == 0) ? at : next);
            if (result != kNoError) {
                sCheck(data.getUsedByteCount() == 0, file, "bytes delivered with a failure");
                break;
            }
            if (reads == 0)
                sCheck(UInt64(data.getSampleCount()) == position, file,
                       "a read from a position starts elsewhere");
            if (frameBytes != 0)
                sCheck(data.getUsedByteCount() == data.getFrameCount() * frameBytes, file,
                       "a block of other than whole frames");
            const UInt8* bytes = static_cast<const UInt8*>(data.getBytes());
            const UInt64 size = data.getUsedByteCount();
            if ((frameBytes != 0) && same.mCompare) {
                const UInt64 shared =
                    (offset < whole.size()) ? std::min<UInt64>(size, whole.size() - offset) : 0;
                sCheck((shared == 0) || sSameSamples(bytes, whole.data() + offset, size_t(shared), same),
                       file, "a read from a position holds other samples than the whole read there");
                sCheck(!wholeEnded || (shared == size), file,
                       "a read from a position holds samples past the end of the whole read");
            }
            offset += size;
            for (UInt32 i = 0; i < data.getUsedByteCount(); i += 61)
                sUse(bytes[i]);
        }
    }
}

} // namespace fuzz
