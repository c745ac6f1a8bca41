// Bits most significant first, as MPEG-4 audio configurations and AAC frames hold them.
#pragma once

#include "platform/Types.h"

#include <cstddef>
#include <vector>

namespace platform {

// Reads bits front to back; reading past the end sets a flag and gives zeros, so that a parser checks once
// at the end (or before it trusts a value) instead of at every field.
class CBitReader
{
public:
    CBitReader(const UInt8* bytes, size_t size) : mBytes(bytes), mSize(size) {}

    UInt32 take(unsigned count)
    {
        UInt32 value = 0;
        for (unsigned i = 0; i < count; i++) {
            if (mPosition >= mSize * 8) {
                mOverrun = true;
                return 0;
            }
            value = (value << 1) | ((mBytes[mPosition / 8] >> (7 - (mPosition % 8))) & 1);
            mPosition++;
        }
        return value;
    }
    // Moves on by the bits, as far as the end at most.
    void skip(size_t count)
    {
        if (count > mSize * 8 - mPosition) {
            mOverrun = true;
            mPosition = mSize * 8;
            return;
        }
        mPosition += count;
    }
    bool overran() const { return mOverrun; }
    size_t position() const { return mPosition; }

private:
    const UInt8* mBytes;
    size_t mSize;
    size_t mPosition = 0;
    bool mOverrun = false;
};

// Writes bits, zero-padded to the byte.
class CBitWriter
{
public:
    CBitWriter() = default;
    // Starts with the whole bytes of the bits given, taken as they are.
    CBitWriter(const UInt8* bytes, size_t bits) : mBytes(bytes, bytes + bits / 8), mCount(bits / 8 * 8) {}

    void put(UInt32 value, unsigned count)
    {
        for (unsigned bit = count; bit-- > 0;)
            putBit((value >> bit) & 1);
    }
    void putBit(UInt32 bit)
    {
        if (mCount % 8 == 0)
            mBytes.push_back(0);
        if (bit != 0)
            mBytes.back() |= UInt8(0x80 >> (mCount % 8));
        mCount++;
    }
    // The bits [from, to) of the bytes.
    void putBits(const UInt8* bytes, size_t from, size_t to)
    {
        for (size_t bit = from; bit < to; bit++)
            putBit((bytes[bit / 8] >> (7 - bit % 8)) & 1);
    }
    void alignToByte()
    {
        while (mCount % 8 != 0)
            putBit(0);
    }
    size_t count() const { return mCount; }
    std::vector<UInt8>& bytes() { return mBytes; }

private:
    std::vector<UInt8> mBytes;
    size_t mCount = 0;
};

} // namespace platform
