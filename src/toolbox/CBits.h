// A growable copy-on-write set of bits. Bit i lives in byte i / 8 at position i % 8 (bit 0 is the byte's
// least significant bit); the capacity is always a multiple of 8.
#pragma once

#include "toolbox/Types.h"

class CBitsInternals;

class CBits
{
public:
    // Room for count bits (rounded up to a multiple of 8), all clear.
    explicit CBits(UInt32 count = 0);
    CBits(const CBits& other);
    CBits& operator=(const CBits& other);
    ~CBits();

    // Bits at or beyond the capacity read as clear.
    bool getBit(UInt32 index) const;
    // Grows to (index + 8) rounded down to a multiple of 8 when the index is at or beyond the capacity.
    void setBit(UInt32 index, bool value = true);

    UInt32 getCapacity() const;

    // Internals sharing, for tests and diagnostics.
    bool sharesInternalsWith(const CBits& other) const { return mInternals == other.mInternals; }

private:
    CBitsInternals* mInternals;
};
