/*
 * Checks that a CNumber keeps the kind it was made with, converts when it is read, and compares by
 * value across kinds. The first test reads a table of numbers through several getters. The second
 * covers comparison, copies that share one platform number, and numbers built from an existing
 * platform number. The two tests share no state.
 */
#include "framework/CNumber.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(Number, KeepsItsKindAndConvertsOnReading)
{
    struct SCase
    {
        const char* name;
        CNumber number;
        bool isFloat;
        // The unsigned rows expect 8 bytes whatever type they came from, even UInt8(200), while
        // the signed and float rows keep their own width.
        UInt8 byteSize;
        SInt64 asSInt64;
        // Narrow reads keep the low bits: 300 is 256 + 44 and reads 44, and 1e10 is 0x2540BE400,
        // whose low byte is 0x00. A fraction is cut toward zero first, so -2.5 becomes -2 and then
        // 0xFE.
        UInt8 asUInt8;
        UInt16 asUInt16;
        UInt32 asUInt32;
        UInt64 asUInt64;
    } cases[] = {
        {"UInt32 max", CNumber(UInt32(0xFFFFFFFF)), false, 8, 4294967295, 0xFF, 0xFFFF, 0xFFFFFFFF,
         0xFFFFFFFF},
        {"UInt64 max", CNumber(std::numeric_limits<UInt64>::max()), false, 8, -1, 0xFF, 0xFFFF, 0xFFFFFFFF,
         std::numeric_limits<UInt64>::max()},
        {"SInt32 300", CNumber(SInt32(300)), false, 4, 300, 44, 300, 300, 300},
        {"SInt8 -1", CNumber(SInt8(-1)), false, 1, -1, 0xFF, 0xFFFF, 0xFFFFFFFF,
         std::numeric_limits<UInt64>::max()},
        {"SInt16 -2", CNumber(SInt16(-2)), false, 2, -2, 0xFE, 0xFFFE, 0xFFFFFFFE, 0xFFFFFFFFFFFFFFFE},
        {"UInt8 200", CNumber(UInt8(200)), false, 8, 200, 200, 200, 200, 200},
        {"Float32", CNumber(Float32(-2.5f)), true, 4, -2, 0xFE, 0xFFFE, 0xFFFFFFFE, 0xFFFFFFFFFFFFFFFE},
        {"Float64", CNumber(Float64(1e10)), true, 8, 10000000000, 0x00, 0xE400, 0x540BE400, 10000000000},
    };
    for (const SCase& c : cases) {
        UInt8 byteSize = 0;
        EXPECT_EQ(c.number.isFloatType(&byteSize), c.isFloat) << c.name;
        EXPECT_EQ(byteSize, c.byteSize) << c.name;
        EXPECT_EQ(c.number.getSInt64(), c.asSInt64) << c.name;
        EXPECT_EQ(c.number.getUInt8(), c.asUInt8) << c.name;
        EXPECT_EQ(c.number.getUInt16(), c.asUInt16) << c.name;
        EXPECT_EQ(c.number.getUInt32(), c.asUInt32) << c.name;
        EXPECT_EQ(c.number.getUInt64(), c.asUInt64) << c.name;
    }
    EXPECT_EQ(CNumber(SInt32(300)).getSInt8(), 44);
    EXPECT_EQ(CNumber(Float32(0.1f)).getFloat32(), 0.1f);
    // The widened value is that of 0.1f, about 0.1000000015, not the Float64 nearest to 0.1.
    EXPECT_EQ(CNumber(Float32(0.1f)).getFloat64(), Float64(0.1f));
}

TEST(Number, ComparesByValueAndSharesOnCopy)
{
    CNumber one(SInt8(1)), oneFloat(Float32(1.0f)), two(UInt64(2)),
        minusOne(std::numeric_limits<UInt64>::max());
    EXPECT_TRUE(one == oneFloat);
    EXPECT_FALSE(one != oneFloat);
    EXPECT_EQ(one.compare(two), -1);
    EXPECT_EQ(two.compare(one), 1);
    EXPECT_TRUE(minusOne < one); // a UInt64 beyond the signed range reads back negative
    EXPECT_TRUE(one <= oneFloat && one >= oneFloat && two > one);

    CNumber copy(two);
    EXPECT_EQ(copy.getNumberRef(), two.getNumberRef());
    // Assignment makes copy refer to one's number and leaves two as it was.
    copy = one;
    EXPECT_EQ(copy.getNumberRef(), one.getNumberRef());
    EXPECT_EQ(two.getSInt32(), 2);

    // A number made from a platform number is a new one of the same kind.
    CNumber converted(*oneFloat.getNumberRef());
    EXPECT_NE(converted.getNumberRef(), oneFloat.getNumberRef());
    UInt8 byteSize = 0;
    EXPECT_TRUE(converted.isFloatType(&byteSize));
    EXPECT_EQ(byteSize, 4);
    EXPECT_EQ(CNumber::mZero.getSInt64(), 0);
}

} // namespace
