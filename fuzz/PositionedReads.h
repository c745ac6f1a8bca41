// Reads from positions, as regions, loops, portions and the player's start read a file: what the fuzz
// targets of readers that seek check alike. The file is first read whole, from a seek to its start on to
// its end; each read from a position is then followed by a few reads on, so that the state a seek leaves
// behind is read from too, and every block must hold what the whole read holds at its frames: a reader
// that answers a position with other audio (the audio after a loss, or zeros in place of audio) fails
// here, whatever the input.
#pragma once

#include "BandEnergies.h"
#include "FuzzSupport.h"

#include "library/CAudioTrackMediaInfo.h"
#include "media/AudioReadPosition.h"
#include "media/CAudioData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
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
    // Where a block of samples differs, whether it is still the same if every channel has the whole read's
    // energy in each band (BandEnergies.h): a decoder that makes noise for some bands makes other noise
    // from a later start. The delivered frame's channels.
    bool mBandsWhereDiffer = false;
    UInt32 mChannels = 0;
    // With mBandsWhereDiffer: whether the whole read's frames [first, first + count) are made from packets
    // that hold noise-substituted bands (or from the packets whose decode reaches into them). A block there
    // may differ by its noise alone; anywhere else it is held to its samples, so that audio a few frames
    // off, which has the same energies on steady sound, fails. None: every block that differs may.
    std::function<bool(UInt64 first, UInt64 count)> mNoiseIn;
};

// -90 dBFS: a lossy decoder's rounding, never a different sound.
inline constexpr Float64 kLossyTolerance = 3.1623e-5;

// The samples of a lossy decoder's delivered format, held against each other within the tolerance.
inline SSameSamples sLossySamples(const CAudioTrackMediaInfo& format)
{
    return {true,
            format.getBits(),
            format.getCodecTypeID() == CAudioTrackMediaInfo::kCodecTypeFloatPCM,
            kLossyTolerance,
            false,
            0,
            {}};
}

// The samples of a decoder that makes the noise of noise-substituted bands (AAC): the same within the lossy
// tolerance, or band by band where they differ.
inline SSameSamples sNoiseBandSamples(const CAudioTrackMediaInfo& format)
{
    SSameSamples same = sLossySamples(format);
    same.mBandsWhereDiffer = true;
    same.mChannels = format.getChannels();
    return same;
}

// Byte for byte: PCM and lossless codecs.
inline const SSameSamples kExactSamples{true, 0, false, 0, false, 0, {}};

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

// The frames of a block whose bands are measured: a packet of the common lossy codecs, a resolution of
// about 43 Hz at 44.1 kHz. Shorter runs than the least are too short to tell noise from other audio.
inline constexpr size_t kBandBlockFrames = 1024;
inline constexpr size_t kLeastBandBlockFrames = 64;

// Whether the run read from a position holds the whole read's samples at its frames (the same count of
// bytes; the first is frame `first` of the whole read): the same samples, or, where the samples say so, the
// same energies band by band in every block (of kBandBlockFrames; the last block of a run ends at its end)
// whose samples differ and that may hold noise.
inline bool sSameRun(const UInt8* read, const UInt8* whole, size_t size, UInt64 first,
                     const SSameSamples& same)
{
    if (sSameSamples(read, whole, size, same))
        return true;
    const size_t sampleBytes = same.mBits / 8;
    const size_t frameBytes = sampleBytes * same.mChannels;
    if (!same.mBandsWhereDiffer || (frameBytes == 0) || (size % frameBytes != 0))
        return false;
    const size_t frames = size / frameBytes;
    std::vector<double> ours, theirs;
    for (size_t start = 0; start < frames; start += kBandBlockFrames) {
        const size_t from = std::min(start, (frames > kBandBlockFrames) ? frames - kBandBlockFrames : 0);
        const size_t count = std::min(kBandBlockFrames, frames - from);
        const size_t at = from * frameBytes;
        if (sSameSamples(read + at, whole + at, count * frameBytes, same))
            continue;
        if (same.mNoiseIn && !same.mNoiseIn(first + from, count))
            return false;
        if (count < kLeastBandBlockFrames)
            continue;
        for (UInt32 channel = 0; channel < same.mChannels; channel++) {
            ours.clear();
            theirs.clear();
            for (size_t frame = 0; frame < count; frame++) {
                const size_t sample = at + frame * frameBytes + channel * sampleBytes;
                ours.push_back(sSampleValue(read + sample, same));
                theirs.push_back(sSampleValue(whole + sample, same));
            }
            if (!sSameBandEnergies(ours, theirs))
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
        // Where the run read stands in the whole read; the run's bytes.
        const UInt64 offset = position * UInt64(frameBytes);
        std::vector<UInt8> run;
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
            run.insert(run.end(), bytes, bytes + data.getUsedByteCount());
            for (UInt32 i = 0; i < data.getUsedByteCount(); i += 61)
                sUse(bytes[i]);
        }
        if ((frameBytes != 0) && same.mCompare) {
            const UInt64 shared =
                (offset < whole.size()) ? std::min<UInt64>(run.size(), whole.size() - offset) : 0;
            sCheck((shared == 0) ||
                       sSameRun(run.data(), whole.data() + offset, size_t(shared), position, same),
                   file, "a read from a position holds other samples than the whole read there");
            sCheck(!wholeEnded || (shared == run.size()), file,
                   "a read from a position holds samples past the end of the whole read");
        }
    }
}

} // namespace fuzz
