// Linear PCM of any layout to and from the converter's working form: interleaved 64-bit floats at full
// scale ±1.
//
// Scaling: an integer sample i of b bits is the float i / 2^(b-1), so -2^(b-1) is -1.0 and full positive
// scale is just below 1.0. Writing multiplies by 2^(b-1), rounds to the nearest integer (halves to even)
// and clamps to [-2^(b-1), 2^(b-1) - 1]: 1.0 becomes 32767 in 16 bits and never wraps, NaN becomes 0.
// Every integer of up to 32 bits is exact in a double, so integer -> float -> integer of the same width
// gives the same samples back, and so does 16 or 24 bits through 32-bit float. Fewer bits round to the
// nearest step (no dither); more bits shift left. Offset-binary (unsigned) samples have their top bit
// flipped; samples narrower than their container sit in its low bits (sign-extended when written) or, with
// the aligned-high flag, in its high bits with zeros below.
#pragma once

#include "platform/AudioStreamFormat.h"

#include <cstddef>

namespace platform {

enum class ESampleKind { kSignedInteger, kUnsignedInteger, kFloat };

// How the samples of one PCM stream lie in memory.
struct SSampleLayout
{
    ESampleKind mKind = ESampleKind::kSignedInteger;
    // Bytes each sample takes (1 to 4 for integers, 4 or 8 for floats).
    UInt32 mContainerBytes = 2;
    // Bits of the sample inside its container.
    UInt32 mValidBits = 16;
    bool mBigEndian = false;
    bool mAlignedHigh = false;
    // One buffer holding all channels frame by frame, or one buffer per channel.
    bool mInterleaved = true;
    UInt32 mChannels = 1;

    // Bytes from one frame of a channel to the next within its buffer.
    UInt32 getFrameStride() const { return mInterleaved ? mContainerBytes * mChannels : mContainerBytes; }
    UInt32 getBufferCount() const { return mInterleaved ? 1 : mChannels; }
};

// The layout of a linear PCM description, or false when the description is not one we can read and write
// (not 'lpcm', no channels or too many, bits that don't fit the frame, float other than 32 or 64 bits).
bool getSampleLayout(const SAudioStreamFormat& format, SSampleLayout& layout);

// Reads frames of one layout into interleaved doubles. Chosen once per layout, so the per-sample loop
// has no decisions in it.
class CSampleReader
{
public:
    CSampleReader() = default;
    explicit CSampleReader(const SSampleLayout& layout);

    const SSampleLayout& getLayout() const { return mLayout; }

    // Reads frames [firstFrame, firstFrame + frames) of the buffers (bases[0] when interleaved, else one
    // base per channel) into out, which holds outChannels doubles per frame. Channels beyond the layout's
    // become 0; channels of the layout beyond outChannels are left out.
    void read(const void* const* bases, size_t firstFrame, size_t frames, double* out,
              UInt32 outChannels) const;

    // Whether readPlanarFloats takes this layout: integers of up to 24 bits, which 32-bit floats hold
    // exactly, so that it gives the very floats that read followed by a float writer would.
    bool canReadPlanarFloats() const { return mFloatFunction != nullptr; }
    // Reads frames [firstFrame, firstFrame + frames) of every channel of the layout straight into one
    // float buffer per channel, from element outFirst on: one pass, for an encoder that takes planar
    // floats, with no interleaved doubles between.
    void readPlanarFloats(const void* const* bases, size_t firstFrame, size_t frames, float* const* out,
                          size_t outFirst) const;

    using ChannelFunction = void (*)(const UInt8* source, size_t sourceStride, double* destination,
                                     size_t destinationStride, size_t count, UInt32 topMask, UInt32 flip,
                                     UInt32 lowPadding);
    using FloatChannelFunction = void (*)(const UInt8* source, size_t sourceStride, float* destination,
                                          size_t destinationStride, size_t count, UInt32 topMask, UInt32 flip,
                                          UInt32 lowPadding);

private:
    SSampleLayout mLayout;
    ChannelFunction mFunction = nullptr;
    FloatChannelFunction mFloatFunction = nullptr;
    UInt32 mTopMask = 0;
    UInt32 mFlip = 0;
    UInt32 mLowPadding = 0;
};

// Writes interleaved doubles into frames of one layout.
class CSampleWriter
{
public:
    CSampleWriter() = default;
    explicit CSampleWriter(const SSampleLayout& layout);

    const SSampleLayout& getLayout() const { return mLayout; }

    // Writes frames [firstFrame, firstFrame + frames) of the buffers from in, which holds inChannels
    // doubles per frame. Output channel c takes input channel map[c]; a negative entry (or an entry past
    // inChannels) writes silence. A null map takes the channels in order, silence past inChannels.
    void write(const double* in, UInt32 inChannels, const SInt32* map, void* const* bases, size_t firstFrame,
               size_t frames) const;

    using ChannelFunction = void (*)(const double* source, size_t sourceStride, UInt8* destination,
                                     size_t destinationStride, size_t count, UInt32 validBits, UInt32 flip,
                                     bool alignedHigh);

private:
    SSampleLayout mLayout;
    ChannelFunction mFunction = nullptr;
    UInt32 mFlip = 0;
};

} // namespace platform
