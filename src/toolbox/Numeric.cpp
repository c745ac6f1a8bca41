/*
 * Keeps conversions and sums defined at the ends of their ranges by checking before or during the
 * operation, and draws all random values from one generator seeded once.
 */
#include "toolbox/Numeric.h"

#include <cstdlib>
#include <ctime>
#include <limits>
#include <mutex>

SInt32 compareUInt32(UInt32 a, UInt32 b)
{
    return (a < b) ? -1 : ((a > b) ? 1 : 0);
}

UInt16 nextPowerOfTwo(UInt16 value)
{
    if ((value == 0) || (value > 0x8000))
        return 0;
    UInt32 power = 1;
    while (power < value)
        power <<= 1;
    return UInt16(power);
}

SInt64 saturatingSInt64(Float64 value)
{
    // 2^63 is exact as a double; -2^63 itself is in range.
    if (value != value)
        return 0;
    if (value >= 9223372036854775808.0)
        return std::numeric_limits<SInt64>::max();
    if (value < -9223372036854775808.0)
        return std::numeric_limits<SInt64>::min();
    return SInt64(value);
}

SInt64 saturatingAdd(SInt64 a, SInt64 b)
{
    SInt64 sum;
    // A sum overflows only when both operands share a sign, so b's sign tells which end was
    // passed.
    if (__builtin_add_overflow(a, b, &sum))
        return (b > 0) ? std::numeric_limits<SInt64>::max() : std::numeric_limits<SInt64>::min();
    return sum;
}

SInt64 saturatingSubtract(SInt64 a, SInt64 b)
{
    SInt64 difference;
    // Subtracting a negative b can only overflow upward, hence the reversed test.
    if (__builtin_sub_overflow(a, b, &difference))
        return (b < 0) ? std::numeric_limits<SInt64>::max() : std::numeric_limits<SInt64>::min();
    return difference;
}

static int sRandom()
{
    static std::once_flag sSeeded;
    // Threads racing to the first call still seed once; seeding again would restart the sequence.
    std::call_once(sSeeded, [] { std::srand(unsigned(std::time(nullptr))); });
    return std::rand();
}

bool randomBool()
{
    return (sRandom() % 2) == 0;
}

UInt32 randomUInt32(UInt32 minimum, UInt32 maximum)
{
    if (minimum == maximum)
        return maximum;
    // For 5 and 8 the remainder is 0 to 2, giving 5 to 7. Equal bounds returned earlier, as they
    // would divide by zero.
    return minimum + UInt32(sRandom()) % (maximum - minimum);
}

Float32 randomFloat32(Float32 minimum, Float32 maximum)
{
    // The negated test below also catches a NaN range.
    Float32 range = maximum - minimum;
    // A range below one step would divide by zero, and a negative one has no unsigned count of steps.
    if (!(range >= 1.0f))
        return minimum;
    // A range of 2.7 gives two steps, so the result is minimum or minimum + 1.
    UInt32 steps = (range >= 4294967296.0f) ? 0xFFFFFFFFu : UInt32(range);
    return minimum + Float32(UInt32(sRandom()) % steps);
}
