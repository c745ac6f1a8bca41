/*
 * Checks bitmaps through the bytes they hold: row layout, sharing of pixel stores, format
 * conversion, orientation, and writing, filling and clearing pixels. Tests build small bitmaps,
 * some with padded rows so that code ignoring the row length shows up, and compare whole stores or
 * single pixels. Death tests match the text printed by calls that must stop the program. Two
 * conventions differ between operations: conversion and setPixel put red at opposite ends of a
 * 16-bit pixel, and fillPixels and clearPixels count rows from opposite edges.
 */
#include "toolbox/CBitmap.h"

#include "toolbox/CColor.h"

#include "BitmapBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Copying with memcpy reads the value in the host's byte order, matching sBitmap16, and needs no
// alignment. Use it for the 2-byte formats only.
UInt16 sPixel16(const CBitmap& bitmap, SInt32 x, SInt32 y)
{
    UInt16 value;
    std::memcpy(&value, sPixelBytes(bitmap, x, y).data(), 2);
    return value;
}

// A one-pixel bitmap holding a 16-bit value in the host's byte order.
CBitmap sBitmap16(SInt32 pixelFormat, UInt16 value)
{
    return CBitmap(S2DSizeSInt32{1, 1}, pixelFormat, CData(&value, 2));
}

// A 3 × 2 RGBA8888 bitmap whose pixel n (1 to 6, counted along the rows) holds 40 × n in every byte.
CBitmap sNumberedBitmap(UInt16 rowBytes = 0)
{
    CBitmap bitmap(S2DSizeSInt32{3, 2}, CBitmap::kPixelFormatRGBA8888, rowBytes);
    // Stepping by getRowBytes() keeps the numbering right for padded rows, whose padding stays 0.
    // The last pixel holds 40 × 6 = 240, which still fits a byte.
    UInt8* bytes = static_cast<UInt8*>(bitmap.getPixels().getMutableBytePtr());
    for (SInt32 y = 0; y < 2; y++)
        for (SInt32 x = 0; x < 3; x++)
            std::memset(bytes + y * bitmap.getRowBytes() + x * 4, 40 * (y * 3 + x + 1), 4);
    return bitmap;
}

const CColor sRed(CColor::kModelRGB, 1.0f, 0.0f, 0.0f, 1.0f);

TEST(Bitmap, LaysOutRowsAndZeroesPixels)
{
    // A rowBytes of 0 asks for packed rows: 3 pixels × 4 bytes = 12, and 24 for two rows. Any
    // other value is kept, so 16 gives 32 bytes with 4 of padding per row. The packed row of 20000
    // pixels is longer than the UInt16 argument could state.
    struct SCase
    {
        S2DSizeSInt32 size;
        SInt32 format;
        UInt16 rowBytes;
        SInt32 bytesPerPixel;
        SInt32 expectedRowBytes;
        UInt32 length;
    } cases[] = {
        {{3, 2}, CBitmap::kPixelFormatRGBA8888, 0, 4, 12, 24},
        {{3, 2}, CBitmap::kPixelFormatRGBA8888, 16, 4, 16, 32},
        {{3, 2}, CBitmap::kPixelFormatARGB8888, 0, 4, 12, 24},
        {{3, 2}, CBitmap::kPixelFormatRGB888, 0, 3, 9, 18},
        {{3, 2}, CBitmap::kPixelFormatRGB565, 0, 2, 6, 12},
        {{5, 1}, CBitmap::kPixelFormatRGBA4444, 0, 2, 10, 10},
        {{1, 7}, CBitmap::kPixelFormatRGBA5551, 4, 2, 4, 28},
        // Packed rows are not cut to 16 bits.
        {{20000, 1}, CBitmap::kPixelFormatRGBA8888, 0, 4, 80000, 80000},
    };
    for (const SCase& c : cases) {
        CBitmap bitmap(c.size, c.format, c.rowBytes);
        EXPECT_EQ(bitmap.getSize(), c.size);
        EXPECT_EQ(bitmap.getPixelFormat(), c.format);
        EXPECT_EQ(bitmap.getBytesPerPixel(), c.bytesPerPixel);
        EXPECT_EQ(bitmap.getRowBytes(), c.expectedRowBytes);
        EXPECT_EQ(bitmap.getPixels().getLength(), c.length);
        EXPECT_EQ(sBitmapBytes(bitmap), std::vector<UInt8>(c.length, 0));
    }
}

TEST(Bitmap, SharesGivenPixelsAndCopies)
{
    std::vector<UInt8> bytes(24, 7);
    CData pixels(bytes.data(), 24);
    CBitmap bitmap(S2DSizeSInt32{3, 2}, CBitmap::kPixelFormatRGBA8888, pixels);
    EXPECT_TRUE(bitmap.getPixels().sharesInternalsWith(pixels));

    // Empty data counts as no pixels given, so the bitmap gets a zeroed store of full size.
    CBitmap empty(S2DSizeSInt32{3, 2}, CBitmap::kPixelFormatRGBA8888, CData());
    EXPECT_EQ(sBitmapBytes(empty), std::vector<UInt8>(24, 0));

    CBitmap copy(bitmap);
    EXPECT_TRUE(copy.sharesInternalsWith(bitmap));
    CBitmap assigned = empty;
    assigned = copy;
    EXPECT_TRUE(assigned.sharesInternalsWith(bitmap));
}

// Sizes must be positive, rows at least as long as their pixels (12 bytes here, not 8), and given
// data at least rows times height (24, not 23). The last size needs 40,000,000,000 bytes; cut to
// 32 bits that is 1,345,294,336, which would pass for a real length.
TEST(BitmapDeathTest, RefusesBrokenSizes)
{
    EXPECT_DEATH(CBitmap(S2DSizeSInt32{0, 2}, CBitmap::kPixelFormatRGBA8888), "ASRT");
    EXPECT_DEATH(CBitmap(S2DSizeSInt32{2, -1}, CBitmap::kPixelFormatRGBA8888), "ASRT");
    // Rows shorter than their pixels, and given pixels shorter than the rows.
    EXPECT_DEATH(CBitmap(S2DSizeSInt32{3, 2}, CBitmap::kPixelFormatRGBA8888, 8), "ASRT");
    EXPECT_DEATH(CBitmap(S2DSizeSInt32{3, 2}, CBitmap::kPixelFormatRGBA8888, CData(UInt32(23))), "ASRT");
    // More pixels than a store can hold.
    EXPECT_DEATH(CBitmap(S2DSizeSInt32{100000, 100000}, CBitmap::kPixelFormatRGBA8888), "ASRT");
}

// Fields are stretched so that a full one gives 255, while the lowest bit gives 8 in a five-bit
// field, 4 in a six-bit one and 17 in a four-bit one. Red sits in the highest bits. Formats
// without alpha come out opaque, the single alpha bit becomes 0 or 255, and colour is kept where
// alpha is 0.
TEST(BitmapConversion, ExpandsToRGBA8888)
{
    struct SCase
    {
        SInt32 format;
        UInt16 value;
        std::vector<UInt8> rgba;
    } cases[] = {
        {CBitmap::kPixelFormatRGB565, 0xFFFF, {255, 255, 255, 255}},
        {CBitmap::kPixelFormatRGB565, 0x0020, {0, 4, 0, 255}},
        {CBitmap::kPixelFormatRGB565, 0xF800, {255, 0, 0, 255}},
        {CBitmap::kPixelFormatRGB565, 0x0001, {0, 0, 8, 255}},
        {CBitmap::kPixelFormatRGBA4444, 0x1234, {17, 34, 51, 68}},
        {CBitmap::kPixelFormatRGBA4444, 0x000F, {0, 0, 0, 255}},
        {CBitmap::kPixelFormatRGBA5551, 0xF801, {255, 0, 0, 255}},
        {CBitmap::kPixelFormatRGBA5551, 0x07C0, {0, 255, 0, 0}},
        {CBitmap::kPixelFormatRGBA5551, 0x003E, {0, 0, 255, 0}},
    };
    for (const SCase& c : cases) {
        CBitmap converted(sBitmap16(c.format, c.value), CBitmap::kPixelFormatRGBA8888);
        EXPECT_EQ(converted.getPixelFormat(), CBitmap::kPixelFormatRGBA8888);
        EXPECT_EQ(sBitmapBytes(converted), c.rgba) << c.format << " " << c.value;
    }

    UInt8 rgb[] = {10, 20, 30, 40, 50, 60};
    CBitmap converted(CBitmap(S2DSizeSInt32{2, 1}, CBitmap::kPixelFormatRGB888, CData(rgb, 6)),
                      CBitmap::kPixelFormatRGBA8888);
    EXPECT_EQ(sBitmapBytes(converted), (std::vector<UInt8>{10, 20, 30, 255, 40, 50, 60, 255}));
}

// Channels are rounded to the nearest step, not cut. A four-bit step is 17, so 8 (0.47 of a step)
// gives 0 and 9 (0.53) gives 1. The single alpha bit is clear at 127 and set at 128.
TEST(BitmapConversion, PacksFromRGBA8888)
{
    struct SCase
    {
        std::vector<UInt8> rgba;
        SInt32 format;
        UInt16 value;
    } cases[] = {
        {{255, 0, 0, 127}, CBitmap::kPixelFormatRGBA5551, 0xF800},
        {{255, 0, 0, 128}, CBitmap::kPixelFormatRGBA5551, 0xF801},
        {{0, 255, 255, 0}, CBitmap::kPixelFormatRGBA5551, 0x07FE},
        {{255, 255, 255, 255}, CBitmap::kPixelFormatRGB565, 0xFFFF},
        {{0, 4, 0, 0}, CBitmap::kPixelFormatRGB565, 0x0020},
        {{0, 0, 255, 0}, CBitmap::kPixelFormatRGB565, 0x001F},
        {{17, 34, 51, 68}, CBitmap::kPixelFormatRGBA4444, 0x1234},
        {{8, 0, 0, 255}, CBitmap::kPixelFormatRGBA4444, 0x000F},
        {{9, 0, 0, 255}, CBitmap::kPixelFormatRGBA4444, 0x100F},
    };
    for (const SCase& c : cases) {
        CBitmap source(S2DSizeSInt32{1, 1}, CBitmap::kPixelFormatRGBA8888, CData(c.rgba.data(), 4));
        CBitmap converted(source, c.format);
        EXPECT_EQ(converted.getPixelFormat(), c.format);
        EXPECT_EQ(converted.getPixels().getLength(), 2u);
        EXPECT_EQ(sPixel16(converted, 0, 0), c.value) << c.format << " " << int(c.rgba[3]);
    }
}

// The source has 16-byte rows and the result 6-byte ones, so each side has to step by its own row
// length; otherwise the source's padding would be taken for pixel 4.
TEST(BitmapConversion, WalksPaddedRowsIntoPackedRows)
{
    CBitmap converted(sNumberedBitmap(16), CBitmap::kPixelFormatRGB565);
    EXPECT_EQ(converted.getRowBytes(), 6);
    ASSERT_EQ(converted.getPixels().getLength(), 12u);
    // The second row: pixels 4 (160 in every byte) and 6 (240).
    EXPECT_EQ(sPixel16(converted, 0, 1), 0x9D13);
    // 240 × 31 / 255 is 29.2 and 240 × 63 / 255 is 59.3, so the fields 29, 59, 29 make 0xEF7D.
    // Plain shifts would give 30 and 60.
    EXPECT_EQ(sPixel16(converted, 2, 1), 0xEF7D);
}

// Some pairs without a converter stop the program with a message naming the conversion; others,
// such as a format to itself, are reported under the constructor's name. The parentheses are
// escaped because the text is a regular expression.
TEST(BitmapConversionDeathTest, NamesTheMissingConversion)
{
    struct SCase
    {
        SInt32 from;
        SInt32 to;
        const char* name;
    } cases[] = {
        {CBitmap::kPixelFormatRGB565, CBitmap::kPixelFormatRGB888, "sConvertRGB565ToRGB888"},
        {CBitmap::kPixelFormatRGB888, CBitmap::kPixelFormatRGBA5551, "sConvertRGB888ToRGBA5551"},
        {CBitmap::kPixelFormatRGBA8888, CBitmap::kPixelFormatARGB8888, "sConvertRGBA8888ToARGB8888"},
        {CBitmap::kPixelFormatARGB8888, CBitmap::kPixelFormatRGBA8888, "sConvertARGB8888ToRGBA8888"},
        {CBitmap::kPixelFormatRGBA8888, CBitmap::kPixelFormatRGBA8888, "in CBitmap\\(\\)"},
        {CBitmap::kPixelFormatRGB565, CBitmap::kPixelFormatRGBA4444, "in CBitmap\\(\\)"},
    };
    for (const SCase& c : cases) {
        CBitmap source(S2DSizeSInt32{2, 2}, c.from);
        EXPECT_DEATH(CBitmap(source, c.to), c.name);
    }
}

// Unlike the pairs above, an unknown source format doesn't stop the program: the result just keeps
// its zeroed pixels, although the source is all 0xFF.
TEST(BitmapConversion, UnknownSourceFormatConvertsNothing)
{
    CBitmap source(S2DSizeSInt32{2, 2}, 9, 8);
    std::memset(source.getPixels().getMutableBytePtr(), 0xFF, 16);
    CBitmap converted(source, CBitmap::kPixelFormatRGBA8888);
    EXPECT_EQ(sBitmapBytes(converted), std::vector<UInt8>(16, 0));
}

// Quarter turns and diagonal mirrors swap width and height. Turning clockwise moves (x, y) to
// (height - 1 - y, x), so (0, 0) goes to (1, 0) and (2, 1) to (0, 2). The size and the place of
// the top-left pixel together differ in all eight cases, so no two can be confused.
TEST(BitmapOrientation, TurnsAndMirrors)
{
    // Where the source's top-left pixel (40) and bottom-right pixel (240) of a 3 × 2 bitmap go.
    struct SCase
    {
        CBitmap::Orientation orientation;
        S2DSizeSInt32 size;
        S2DPointSInt32 topLeft;
        S2DPointSInt32 bottomRight;
    } cases[] = {
        {CBitmap::kOrientationUnchanged, {3, 2}, {0, 0}, {2, 1}},
        {CBitmap::kOrientationRotated90Clockwise, {2, 3}, {1, 0}, {0, 2}},
        {CBitmap::kOrientationRotated180, {3, 2}, {2, 1}, {0, 0}},
        {CBitmap::kOrientationRotated90CounterClockwise, {2, 3}, {0, 2}, {1, 0}},
        {CBitmap::kOrientationMirroredLeftToRight, {3, 2}, {2, 0}, {0, 1}},
        {CBitmap::kOrientationMirroredMainDiagonal, {2, 3}, {0, 0}, {1, 2}},
        {CBitmap::kOrientationMirroredTopToBottom, {3, 2}, {0, 1}, {2, 0}},
        {CBitmap::kOrientationMirroredOtherDiagonal, {2, 3}, {1, 2}, {0, 0}},
    };
    for (const SCase& c : cases) {
        CBitmap turned(sNumberedBitmap(16), c.orientation);
        EXPECT_EQ(turned.getSize(), c.size) << c.orientation;
        EXPECT_EQ(turned.getRowBytes(), c.size.mWidth * 4);
        EXPECT_EQ(sPixelBytes(turned, c.topLeft.mX, c.topLeft.mY), std::vector<UInt8>(4, 40))
            << c.orientation;
        EXPECT_EQ(sPixelBytes(turned, c.bottomRight.mX, c.bottomRight.mY), std::vector<UInt8>(4, 240))
            << c.orientation;
    }

    // Mirroring twice, and turning there and back, give the source.
    CBitmap source = sNumberedBitmap();
    // The source is packed as the results are; with padding the stores would differ in length.
    CBitmap diagonal(CBitmap(source, CBitmap::kOrientationMirroredMainDiagonal),
                     CBitmap::kOrientationMirroredMainDiagonal);
    EXPECT_EQ(sBitmapBytes(diagonal), sBitmapBytes(source));
    CBitmap thereAndBack(CBitmap(source, CBitmap::kOrientationRotated90Clockwise),
                         CBitmap::kOrientationRotated90CounterClockwise);
    EXPECT_EQ(sBitmapBytes(thereAndBack), sBitmapBytes(source));
}

TEST(BitmapOrientationDeathTest, RefusesUnknownCodes)
{
    EXPECT_DEATH(CBitmap(sNumberedBitmap(), CBitmap::Orientation(9)), "ASRT");
}

TEST(BitmapPixels, SetPixelScalesAndPlacesFields)
{
    struct SCase
    {
        SInt32 format;
        CColor color;
        std::vector<UInt8> bytes; // for the 8-bit formats
        UInt16 value;             // for the 16-bit formats
    } cases[] = {
        // 16-bit pixels written one at a time have red in the least significant bits.
        {CBitmap::kPixelFormatRGB565, sRed, {}, 0x001F},
        {CBitmap::kPixelFormatRGB565, CColor(CColor::kModelRGB, 0.0f, 1.0f, 0.0f, 1.0f), {}, 0x07E0},
        {CBitmap::kPixelFormatRGB565, CColor(CColor::kModelRGB, 0.0f, 0.0f, 1.0f, 1.0f), {}, 0xF800},
        {CBitmap::kPixelFormatRGB565, CColor(CColor::kModelRGB, 0.5f, 0.5f, 0.5f, 1.0f), {}, 0x7BEF},
        {CBitmap::kPixelFormatRGBA4444, CColor(CColor::kModelRGB, 1.0f, 0.0f, 0.0f, 0.5f), {}, 0x700F},
        {CBitmap::kPixelFormatRGBA5551, CColor(CColor::kModelRGB, 0.0f, 0.0f, 1.0f, 1.0f), {}, 0xFC00},
        // The alpha bit is set only by a whole alpha.
        {CBitmap::kPixelFormatRGBA5551, CColor(CColor::kModelRGB, 0.0f, 0.0f, 1.0f, 0.99f), {}, 0x7C00},
        {CBitmap::kPixelFormatRGB888, CColor(CColor::kModelRGB, 1.0f, 0.5f, 0.0f, 0.0f), {255, 127, 0}, 0},
        {CBitmap::kPixelFormatRGBA8888,
         CColor(CColor::kModelRGB, 1.0f, 0.5f, 0.0f, 0.25f),
         {255, 127, 0, 63},
         0},
        {CBitmap::kPixelFormatARGB8888,
         CColor(CColor::kModelRGB, 1.0f, 0.5f, 0.0f, 0.25f),
         {63, 255, 127, 0},
         0},
    };
    for (const SCase& c : cases) {
        CBitmap bitmap(S2DSizeSInt32{2, 2}, c.format);
        bitmap.setPixel(S2DPointSInt32{1, 1}, c.color);
        if (c.bytes.empty())
            EXPECT_EQ(sPixel16(bitmap, 1, 1), c.value) << c.format;
        else
            EXPECT_EQ(sPixelBytes(bitmap, 1, 1), c.bytes) << c.format;
        // The pixel just before it in the same row must stay untouched, which catches a write that
        // is too wide or misplaced.
        EXPECT_EQ(sPixelBytes(bitmap, 0, 1), std::vector<UInt8>(bitmap.getBytesPerPixel(), 0));
    }
}

// setPixel gives the bitmap a store of its own before writing, while fillPixels and clearPixels
// write into the shared one, so every bitmap sharing it sees the change.
TEST(BitmapPixels, SetPixelSeparatesCopiesWhileFillsAndClearsShareThem)
{
    CBitmap original(S2DSizeSInt32{2, 2}, CBitmap::kPixelFormatRGBA8888);
    CBitmap copy(original);
    copy.setPixel(S2DPointSInt32{0, 0}, sRed);
    EXPECT_EQ(sPixelBytes(copy, 0, 0), (std::vector<UInt8>{255, 0, 0, 255}));
    EXPECT_EQ(sPixelBytes(original, 0, 0), (std::vector<UInt8>{0, 0, 0, 0}));
    EXPECT_FALSE(copy.sharesInternalsWith(original));

    CBitmap sharing(original);
    sharing.fillPixels(S2DRectSInt32{{0, 0}, {2, 2}}, sRed);
    EXPECT_EQ(sPixelBytes(original, 1, 1), (std::vector<UInt8>{255, 0, 0, 255}));
    // Height 1 at y 0 means the bottom row for a clear, so (1, 1) is cleared and (1, 0) stays red.
    sharing.clearPixels(S2DRectSInt32{{0, 0}, {2, 1}});
    EXPECT_EQ(sPixelBytes(original, 1, 1), (std::vector<UInt8>{0, 0, 0, 0}));
    EXPECT_EQ(sPixelBytes(original, 1, 0), (std::vector<UInt8>{255, 0, 0, 255}));
}

TEST(BitmapPixelsDeathTest, SetPixelOutsideIsFatal)
{
    CBitmap bitmap(S2DSizeSInt32{2, 2}, CBitmap::kPixelFormatRGBA8888);
    EXPECT_DEATH(bitmap.setPixel(S2DPointSInt32{2, 0}, sRed), "in setPixel\\(\\)");
    EXPECT_DEATH(bitmap.setPixel(S2DPointSInt32{0, -1}, sRed), "in setPixel\\(\\)");
}

TEST(BitmapPixels, FillCountsRowsFromTheTopAndClearFromTheBottom)
{
    for (SInt32 format : {CBitmap::kPixelFormatRGBA8888, CBitmap::kPixelFormatARGB8888}) {
        CBitmap bitmap(S2DSizeSInt32{3, 3}, format, 16);
        bitmap.fillPixels(S2DRectSInt32{{0, 0}, {3, 1}}, CColor(CColor::kModelRGB, 1.0f, 0.5f, 0.0f, 1.0f));
        std::vector<UInt8> orange = (format == CBitmap::kPixelFormatRGBA8888)
                                        ? std::vector<UInt8>{255, 127, 0, 255}
                                        : std::vector<UInt8>{255, 255, 127, 0};
        for (SInt32 x = 0; x < 3; x++) {
            EXPECT_EQ(sPixelBytes(bitmap, x, 0), orange);
            EXPECT_EQ(sPixelBytes(bitmap, x, 1), std::vector<UInt8>(4, 0));
        }
        // The padding at the end of the row is left alone.
        EXPECT_EQ(sBitmapBytes(bitmap)[12], 0);

        bitmap.fillPixels(S2DRectSInt32{{0, 0}, {3, 3}}, sRed);
        // A clear at y 0 with height 1 lands in memory row 3 - 1 - 0 = 2, so only columns 1 and 2
        // of the last row change.
        bitmap.clearPixels(S2DRectSInt32{{1, 0}, {2, 1}});
        EXPECT_EQ(sPixelBytes(bitmap, 0, 2), sPixelBytes(bitmap, 0, 0));
        EXPECT_EQ(sPixelBytes(bitmap, 1, 2), std::vector<UInt8>(4, 0));
        EXPECT_EQ(sPixelBytes(bitmap, 2, 2), std::vector<UInt8>(4, 0));
        EXPECT_EQ(sPixelBytes(bitmap, 1, 0), sPixelBytes(bitmap, 0, 0));
        EXPECT_EQ(sPixelBytes(bitmap, 1, 1), sPixelBytes(bitmap, 0, 0));

        // An empty rectangle clears nothing.
        bitmap.clearPixels(S2DRectSInt32{{0, 0}, {0, 3}});
        EXPECT_EQ(sPixelBytes(bitmap, 0, 2), sPixelBytes(bitmap, 0, 0));
    }
}

// A rectangle that reaches outside is dropped whole, not clipped: width 4 from column 0 would
// otherwise colour the three columns that exist. Empty and negative sizes do nothing either.
TEST(BitmapPixels, FillOffTheEdgeIsIgnored)
{
    S2DRectSInt32 rects[] = {
        {{0, 0}, {4, 1}}, {{-1, 0}, {2, 1}}, {{0, 2}, {1, 2}}, {{0, 3}, {1, 1}},
        {{3, 0}, {1, 1}}, {{0, 0}, {0, 1}},  {{0, 0}, {1, 0}}, {{1, 1}, {-1, 1}},
    };
    for (const S2DRectSInt32& rect : rects) {
        CBitmap bitmap(S2DSizeSInt32{3, 3}, CBitmap::kPixelFormatRGBA8888);
        bitmap.fillPixels(rect, sRed);
        EXPECT_EQ(sBitmapBytes(bitmap), std::vector<UInt8>(36, 0))
            << rect.mOrigin.mX << "," << rect.mOrigin.mY;
    }
}

// The rectangle covers the bitmap exactly, so it is the format that makes both calls do nothing.
TEST(BitmapPixels, OnlyFourByteFormatsAreFilledOrCleared)
{
    for (SInt32 format : {CBitmap::kPixelFormatRGB565, CBitmap::kPixelFormatRGBA4444,
                          CBitmap::kPixelFormatRGBA5551, CBitmap::kPixelFormatRGB888}) {
        CBitmap bitmap(S2DSizeSInt32{2, 2}, format);
        bitmap.fillPixels(S2DRectSInt32{{0, 0}, {2, 2}}, sRed);
        EXPECT_EQ(sBitmapBytes(bitmap), std::vector<UInt8>(bitmap.getPixels().getLength(), 0)) << format;
        // Zeroes could not show whether a clear took place, so the store is filled with 0xAB
        // first.
        std::memset(bitmap.getPixels().getMutableBytePtr(), 0xAB, bitmap.getPixels().getLength());
        bitmap.clearPixels(S2DRectSInt32{{0, 0}, {2, 2}});
        EXPECT_EQ(sBitmapBytes(bitmap), std::vector<UInt8>(bitmap.getPixels().getLength(), 0xAB)) << format;
    }
}

// Where a fill is ignored, a clear stops the program. Being empty doesn't help a rectangle
// outside: {0, 3} with height 0 starts past the last row and is refused, while an empty one inside
// the bitmap is accepted and clears nothing.
TEST(BitmapPixelsDeathTest, ClearOffTheEdgeIsFatal)
{
    CBitmap bitmap(S2DSizeSInt32{3, 3}, CBitmap::kPixelFormatRGBA8888);
    S2DRectSInt32 rects[] = {
        {{0, 0}, {4, 1}}, {{-1, 0}, {1, 1}}, {{0, 3}, {1, 0}},
        {{0, 2}, {1, 2}}, {{1, 1}, {-1, 1}}, {{1, 1}, {1, -1}},
    };
    for (const S2DRectSInt32& rect : rects)
        EXPECT_DEATH(bitmap.clearPixels(rect), "in clearPixels\\(\\)");
}

} // namespace
