/*
 * Checks number helpers, CBits and CURL at their edges: the ends of the integer ranges, infinities
 * and NaN, random ranges with nothing to choose from, and bit indexes past the capacity. The
 * arithmetic tests run tables of inputs and expected results through one or two functions and
 * stream the input, so that a failing row can be told from its neighbours. No test leaves state
 * for another, so their order does not matter.
 */
#include "toolbox/CBits.h"
#include "toolbox/CURL.h"
#include "toolbox/Numeric.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

TEST(Numeric, NextPowerOfTwo)
{
    struct SCase
    {
        // The result has the width of the input, so above 32768 the next power, 65536, does not
        // fit 16 bits and 0 stands for it. Zero also maps to 0, so a caller cannot tell the two
        // apart by the result.
        UInt16 value, power;
    } cases[] = {{0, 0},     {1, 1},         {2, 2},         {3, 4},     {5, 8},    {256, 256},
                 {257, 512}, {32767, 32768}, {32768, 32768}, {32769, 0}, {65535, 0}};
    for (const SCase& c : cases)
        EXPECT_EQ(nextPowerOfTwo(c.value), c.power) << c.value;
}

TEST(Numeric, CompareUInt32IsUnsigned)
{
    struct SCase
    {
        // Read as signed, 0xFFFFFFFF would be -1 and sort below 0, and 0x80000000 would sort below
        // 0x7FFFFFFF; these rows fail if the comparison is ever done on signed values or by
        // subtracting.
        UInt32 a, b;
        SInt32 result;
    } cases[] = {{0xFFFFFFFF, 0, 1}, {0, 0xFFFFFFFF, -1}, {7, 7, 0}, {0x80000000, 0x7FFFFFFF, 1}};
    for (const SCase& c : cases)
        EXPECT_EQ(compareUInt32(c.a, c.b), c.result) << c.a << " " << c.b;
}

TEST(Numeric, SaturatingConversionsAndSumsHoldAtTheEnds)
{
    const Float64 kInfinity = std::numeric_limits<Float64>::infinity();
    struct SConversion
    {
        Float64 value;
        SInt64 result;
    } conversions[] = {
        {0, 0},
        {-2.9, -2},
        {1e18, 1000000000000000000},
        {9223372036854774784.0, 9223372036854774784}, // the largest double below 2^63
        {9223372036854775808.0, INT64_MAX},           // 2^63
        {-9223372036854775808.0, INT64_MIN},          // -2^63 itself fits
        {-9223372036854777856.0, INT64_MIN},
        {1e300, INT64_MAX},
        {kInfinity, INT64_MAX},
        {-kInfinity, INT64_MIN},
        {std::numeric_limits<Float64>::quiet_NaN(), 0},
    };
    for (const SConversion& c : conversions)
        EXPECT_EQ(saturatingSInt64(c.value), c.result) << c.value;

    struct SSum
    {
        // Each row serves both operations. With b = INT64_MIN, negating b and adding would
        // overflow: 0 - INT64_MIN is 2^63 and clamps to INT64_MAX, while -1 - INT64_MIN is exactly
        // INT64_MAX and needs no clamp.
        SInt64 a, b, sum, difference;
    } sums[] = {
        {5, -7, -2, 12},
        {INT64_MAX, 1, INT64_MAX, INT64_MAX - 1},
        {INT64_MAX, INT64_MAX, INT64_MAX, 0},
        {INT64_MIN, -1, INT64_MIN, INT64_MIN + 1},
        {INT64_MIN, INT64_MAX, -1, INT64_MIN},
        {0, INT64_MIN, INT64_MIN, INT64_MAX},
        {-1, INT64_MIN, INT64_MIN, INT64_MAX},
        {-2, INT64_MAX, INT64_MAX - 2, INT64_MIN},
    };
    for (const SSum& c : sums) {
        EXPECT_EQ(saturatingAdd(c.a, c.b), c.sum) << c.a << " + " << c.b;
        EXPECT_EQ(saturatingSubtract(c.a, c.b), c.difference) << c.a << " - " << c.b;
    }
}

TEST(Numeric, RandomNumbersStayInTheirRanges)
{
    bool seenTrue = false, seenFalse = false;
    for (int i = 0; i < 1000; i++) {
        EXPECT_EQ(randomUInt32(5, 5), 5u);
        // The upper bound is exclusive, so 5 to 6 leaves only 5; the empty range 5 to 5 gives its
        // minimum.
        EXPECT_EQ(randomUInt32(5, 6), 5u);
        UInt32 value = randomUInt32(10, 20);
        EXPECT_GE(value, 10u);
        EXPECT_LT(value, 20u);

        Float32 real = randomFloat32(1.5f, 4.5f);
        EXPECT_TRUE((real == 1.5f) || (real == 2.5f) || (real == 3.5f)) << real; // whole steps
        (randomBool() ? seenTrue : seenFalse) = true;
    }
    EXPECT_TRUE(seenTrue && seenFalse);

    // Ranges with no whole step give the minimum instead of dividing by zero.
    EXPECT_EQ(randomFloat32(2.0f, 2.0f), 2.0f);
    EXPECT_EQ(randomFloat32(0.0f, 0.5f), 0.0f);
    EXPECT_EQ(randomFloat32(3.0f, 1.0f), 3.0f);
}

TEST(Bits, CapacityGrowsInWholeBytes)
{
    CBits bits(10);
    EXPECT_EQ(bits.getCapacity(), 16u);
    bits.setBit(3);
    bits.setBit(20, true);
    // Bit 20 lies in the third byte, bits 16 to 23, so the capacity becomes 3 * 8 = 24.
    EXPECT_EQ(bits.getCapacity(), 24u);
    EXPECT_TRUE(bits.getBit(3));
    EXPECT_TRUE(bits.getBit(20));
    EXPECT_FALSE(bits.getBit(17));   // the grown bits start clear
    EXPECT_FALSE(bits.getBit(1000)); // beyond the capacity: clear, and no read outside the bytes
    bits.setBit(3, false);
    EXPECT_FALSE(bits.getBit(3));

    CBits empty;
    EXPECT_EQ(empty.getCapacity(), 0u);
    empty.setBit(0);
    EXPECT_EQ(empty.getCapacity(), 8u);
    EXPECT_TRUE(empty.getBit(0));
}

TEST(Bits, CopiesShareUntilWritten)
{
    CBits first(8);
    first.setBit(1);
    CBits second(first);
    EXPECT_TRUE(second.sharesInternalsWith(first));
    // The write must detach second from the shared bytes first, or bit 2 would appear in first as
    // well; bit 1, set before the copy, has to survive the detaching.
    second.setBit(2);
    EXPECT_FALSE(second.sharesInternalsWith(first));
    EXPECT_FALSE(first.getBit(2));
    EXPECT_TRUE(second.getBit(1));
}

TEST(BitsDeathTest, IndexesPastTheLargestCapacityAreFatal)
{
    // (index + 8) would no longer fit 32 bits, and the bytes would be written outside the block.
    EXPECT_DEATH(CBits().setBit(0xFFFFFFF9), "'ASRT'.*setBit");
}

TEST(URL, KeepsItsText)
{
    CURL url(CString("https://example.org/a%20b"));
    CURL copy(url);
    EXPECT_EQ(copy.getString().getUTF8String(), "https://example.org/a%20b");
}

} // namespace
