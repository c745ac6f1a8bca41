// Small numeric helpers: a three-way comparison, the next power of two, conversions and sums that hold at
// the ends of their range, and pseudo-random numbers.
#pragma once

#include "toolbox/Types.h"

// -1 when a < b, 1 when a > b, 0 when equal.
SInt32 compareUInt32(UInt32 a, UInt32 b);

// The smallest power of two not below the value; 0 for 0 and for values above 32768, whose next power
// no longer fits 16 bits.
UInt16 nextPowerOfTwo(UInt16 value);

// Values read from texts and archives can be anything. A real converted to an integer out of the integer's
// range, and a signed sum that overflows, are undefined behaviour; these hold such results at the ends of
// the range instead.
// The real truncated toward zero, held to the 64-bit range; 0 for a NaN.
SInt64 saturatingSInt64(Float64 value);
// a + b and a - b, held to the 64-bit range.
SInt64 saturatingAdd(SInt64 a, SInt64 b);
SInt64 saturatingSubtract(SInt64 a, SInt64 b);

// Pseudo-random numbers from the C library generator, seeded from the clock on first use. Not for
// anything that must be unpredictable.
bool randomBool();
// The maximum when the two are equal, else a number in [minimum, maximum).
UInt32 randomUInt32(UInt32 minimum, UInt32 maximum);
// The minimum plus a whole number of steps of 1 below maximum - minimum; the minimum itself when the range
// holds no whole step (less than 1, or negative).
Float32 randomFloat32(Float32 minimum, Float32 maximum);
