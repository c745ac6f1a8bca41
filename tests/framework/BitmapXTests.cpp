/*
 * Checks the pixel memory of CBitmapX: its layout per format, its ownership, and what rejected
 * calls leave behind. Most tests build a small bitmap, change it, and compare raw bytes through
 * bytesOf for the whole bitmap or pixelOf for one pixel, so row order and channel order are both
 * pinned down. Calls with bad arguments run inside sRunSurvivingAssertions, whose report names the
 * failed assertion; the bitmap is then examined to see that nothing changed. EXPECT_DEATH covers
 * the same failures without that wrapper, where the process ends.
 */
#include "framework/CBitmapX.h"

#include "DocumentTestSupport.h"
#include "DrawingTestSupport.h"

#include "framework/CImageX.h"
#include "platform/BitmapContext.h"
#include "toolbox/CColor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace drawingtest;

namespace {

// Half green separates truncation from rounding: 0.5 × 255 = 127.5 is stored as 0x7F, not 0x80.
const CColor kOrange(CColor::kModelRGB, 1.0f, 0.5f, 0.0f, 1.0f);

} // namespace

TEST(BitmapX, SizesAndRowsOfEveryFormat)
{
    struct SCase
    {
        SInt32 mFormat;
        SInt32 mBytesPerPixel;
    } cases[] = {
        {CBitmap::kPixelFormatRGB565, 2},   {CBitmap::kPixelFormatRGBA4444, 2},
        {CBitmap::kPixelFormatRGBA5551, 2}, {CBitmap::kPixelFormatRGB888, 3},
        {CBitmap::kPixelFormatRGBA8888, 4}, {CBitmap::kPixelFormatARGB8888, 4},
    };
    for (const SCase& c : cases) {
        CBitmapX bitmap(S2DSizeSInt32{3, 2}, c.mFormat);
        EXPECT_EQ(bitmap.getSize(), (S2DSizeSInt32{3, 2})) << c.mFormat;
        EXPECT_EQ(bitmap.getBytesPerPixel(), c.mBytesPerPixel) << c.mFormat;
        // Rows the bitmap allocates itself carry no padding: three RGB888 pixels take 9 bytes, not
        // 12.
        EXPECT_EQ(bitmap.getRowBytes(), 3 * c.mBytesPerPixel) << c.mFormat;
        EXPECT_EQ(bytesOf(bitmap), Bytes(size_t(6 * c.mBytesPerPixel), 0)) << c.mFormat;
        // Only the 4-byte formats can be drawn into.
        EXPECT_EQ(bitmap.getCGContext() != nullptr, c.mBytesPerPixel == 4) << c.mFormat;
    }

    // Without a format argument the bitmap has 4 bytes per pixel, so a row of two pixels takes 8
    // bytes.
    CBitmapX rgba(S2DSizeSInt32{2, 2});
    EXPECT_EQ(rgba.getRowBytes(), 8);
    EXPECT_EQ(bytesOf(rgba), Bytes(16, 0));
}

TEST(BitmapX, SizesBelowOneAreFailedAssertions)
{
    for (S2DSizeSInt32 size : {S2DSizeSInt32{0, 2}, S2DSizeSInt32{2, -1}}) {
        std::unique_ptr<CBitmapX> bitmap;
        // The pointer lives outside the lambda because construction continues past the surviving
        // assertion, and the resulting object is inspected afterwards: it has no pixels and
        // reports size 0 × 0 rather than the size asked for.
        std::string report = sRunSurvivingAssertions([&] { bitmap = std::make_unique<CBitmapX>(size); });
        EXPECT_TRUE(sReportsAssertion(report, "ASRT", "CBitmapX"));
        EXPECT_EQ(bitmap->getPixels(), nullptr);
        EXPECT_EQ(bitmap->getSize(), (S2DSizeSInt32{0, 0}));
    }
    EXPECT_DEATH(CBitmapX(S2DSizeSInt32{0, 2}), "'ASRT'");

    CBitmapX bitmap(S2DSizeSInt32{2, 2});
    std::string report = sRunSurvivingAssertions([&] { bitmap.resize(S2DSizeSInt32{-3, 2}); });
    EXPECT_TRUE(sReportsAssertion(report, "ASRT", "resize"));
    // A rejected resize keeps the old size, unlike a rejected construction, which ends at 0 × 0.
    EXPECT_EQ(bitmap.getSize(), (S2DSizeSInt32{2, 2}));
}

TEST(BitmapX, Resize)
{
    CBitmapX bitmap(S2DSizeSInt32{2, 2});
    bitmap.setPixel(S2DPointSInt32{1, 1}, kOrange);
    void* pixels = bitmap.getPixels();
    platform::CBitmapContext* context = bitmap.getCGContext();

    // Resizing to the current size must neither reallocate nor clear: pointers obtained earlier
    // stay valid and the orange pixel survives.
    bitmap.resize(S2DSizeSInt32{2, 2});
    EXPECT_EQ(bitmap.getPixels(), pixels);
    EXPECT_EQ(bitmap.getCGContext(), context);
    EXPECT_EQ(pixelOf(bitmap, 1, 1), Bytes({0xFF, 0x7F, 0x00, 0xFF}));

    // A real change of size starts from zeroed pixels, so the orange pixel is gone: 3 × 4 pixels
    // of 4 bytes make 48 zero bytes.
    bitmap.resize(S2DSizeSInt32{3, 4});
    EXPECT_EQ(bitmap.getSize(), (S2DSizeSInt32{3, 4}));
    EXPECT_EQ(bitmap.getRowBytes(), 12);
    EXPECT_EQ(bytesOf(bitmap), Bytes(48, 0));
    // The new context draws into the new pixels.
    bitmap.getCGContext()->setFillColor(1, 1, 1, 1);
    bitmap.getCGContext()->fillRect(0, 0, 3, 4);
    EXPECT_EQ(bytesOf(bitmap), Bytes(48, 0xFF));
}

TEST(BitmapX, CopiesOwnTheirPixels)
{
    // A caller's buffer with padded rows: 2 × 2 pixels of RGB888 in rows of 8 bytes.
    Bytes buffer = {1, 2, 3, 4, 5, 6, 0xEE, 0xEE, 7, 8, 9, 10, 11, 12, 0xEE, 0xEE};
    Bytes untouched = buffer;
    // The final false leaves ownership with the caller, so the bitmap works directly in the buffer
    // and keeps its row length of 8 although two pixels fill only 6 bytes.
    auto original = std::make_unique<CBitmapX>(S2DSizeSInt32{2, 2}, CBitmap::kPixelFormatRGB888,
                                               buffer.data(), UInt16(8), false);
    EXPECT_EQ(original->getPixels(), buffer.data());
    EXPECT_EQ(original->getRowBytes(), 8);
    {
        CBitmapX copy(*original);
        EXPECT_NE(copy.getPixels(), buffer.data());
        // The copy packs its rows, 2 × 3 = 6 bytes, and so drops the 0xEE padding. Code that walks
        // a copy must use the copy's own row length, not the original's.
        EXPECT_EQ(copy.getRowBytes(), 6);
        EXPECT_EQ(bytesOf(copy), Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
        copy.setPixel(S2DPointSInt32{0, 0}, kOrange);
    }
    // Destroying the original must leave the vector's memory alone. The comparison that follows
    // also proves that the pixel set in the copy never reached the buffer.
    original.reset();
    EXPECT_EQ(buffer, untouched);

    // A buffer handed over with ownership is freed with the bitmap (the leak checker would see it kept).
    void* owned = std::calloc(16, 1);
    // A row length of 0 asks the bitmap to work it out, here 2 × 4 = 8. With true as the last
    // argument the test must not free the block itself.
    CBitmapX owner(S2DSizeSInt32{2, 2}, CBitmap::kPixelFormatRGBA8888, owned, UInt16(0), true);
    EXPECT_EQ(owner.getRowBytes(), 8);
    // The change of size replaces the handed-over block, so its release is exercised here and not
    // only in the destructor.
    owner.resize(S2DSizeSInt32{1, 1});
    EXPECT_NE(owner.getPixels(), nullptr);
}

TEST(BitmapX, SetPixelWritesEachFormat)
{
    // Each channel is scaled to its own width and truncated. For RGB565 that gives red 31, green
    // 31 (from 31.5) and blue 7 (from 7.75): 31 + (31 << 5) + (7 << 11) = 0x3BFF, stored as 0xFF,
    // 0x3B. The single alpha bit of RGBA5551 becomes 0. Colours are not multiplied by alpha: red
    // stays 0xFF at half alpha.
    const CColor color(CColor::kModelRGB, 1.0f, 0.5f, 0.25f, 0.5f);
    struct SCase
    {
        SInt32 mFormat;
        Bytes mPixel;
    } cases[] = {
        // 16-bit pixels in host order with red in the least significant bits (little-endian host).
        {CBitmap::kPixelFormatRGB565, {0xFF, 0x3B}},
        {CBitmap::kPixelFormatRGBA4444, {0x7F, 0x73}},
        {CBitmap::kPixelFormatRGBA5551, {0xFF, 0x1D}},
        {CBitmap::kPixelFormatRGB888, {0xFF, 0x7F, 0x3F}},
        {CBitmap::kPixelFormatRGBA8888, {0xFF, 0x7F, 0x3F, 0x7F}},
        {CBitmap::kPixelFormatARGB8888, {0x7F, 0xFF, 0x7F, 0x3F}},
    };
    for (const SCase& c : cases) {
        CBitmapX bitmap(S2DSizeSInt32{2, 2}, c.mFormat);
        bitmap.setPixel(S2DPointSInt32{1, 0}, color);
        EXPECT_EQ(pixelOf(bitmap, 1, 0), c.mPixel) << c.mFormat;
        EXPECT_EQ(pixelOf(bitmap, 0, 0), Bytes(c.mPixel.size(), 0)) << c.mFormat;
    }

    CBitmapX bitmap(S2DSizeSInt32{2, 2});
    // x 2 is the first column past a width of 2, and y -1 lies just before the first row. Neither
    // may touch memory, as the check after the loop confirms.
    for (S2DPointSInt32 point : {S2DPointSInt32{2, 0}, S2DPointSInt32{0, -1}}) {
        std::string report = sRunSurvivingAssertions([&] { bitmap.setPixel(point, color); });
        EXPECT_TRUE(sReportsAssertion(report, "ASRT", "setPixel"));
    }
    EXPECT_EQ(bytesOf(bitmap), Bytes(16, 0));
}

TEST(BitmapX, SetPixelsCountsRowsFromTheTopAndClearPixelsFromTheBottom)
{
    for (SInt32 format : {CBitmap::kPixelFormatRGBA8888, CBitmap::kPixelFormatARGB8888}) {
        CBitmapX bitmap(S2DSizeSInt32{3, 3}, format);
        bitmap.setPixels(S2DRectSInt32{{0, 0}, {3, 3}}, CColor(CColor::kModelRGB, 1.0f, 1.0f, 1.0f, 1.0f));
        bitmap.setPixels(S2DRectSInt32{{1, 0}, {2, 1}}, kOrange);
        Bytes orange = (format == CBitmap::kPixelFormatRGBA8888) ? Bytes{0xFF, 0x7F, 0x00, 0xFF}
                                                                 : Bytes{0xFF, 0xFF, 0x7F, 0x00};
        Bytes white(4, 0xFF);
        // The top row is the first in memory.
        EXPECT_EQ(pixelOf(bitmap, 0, 0), white) << format;
        EXPECT_EQ(pixelOf(bitmap, 1, 0), orange) << format;
        EXPECT_EQ(pixelOf(bitmap, 2, 0), orange) << format;
        EXPECT_EQ(pixelOf(bitmap, 1, 1), white) << format;

        // The same rectangle cleared is the bottom row: the last in memory.
        bitmap.clearPixels(S2DRectSInt32{{1, 0}, {2, 1}});
        EXPECT_EQ(pixelOf(bitmap, 1, 0), orange) << format;
        // Clearing began at x 1, so the first pixel of the bottom row keeps its white.
        EXPECT_EQ(pixelOf(bitmap, 0, 2), white) << format;
        EXPECT_EQ(pixelOf(bitmap, 1, 2), Bytes(4, 0)) << format;
        EXPECT_EQ(pixelOf(bitmap, 2, 2), Bytes(4, 0)) << format;

        bitmap.clearPixels();
        EXPECT_EQ(bytesOf(bitmap), Bytes(36, 0)) << format;
    }
}

TEST(BitmapX, RectanglesOutsideAreFailedAssertions)
{
    // Both the far edge and the sign count. "too wide" starts inside but ends at 2 + 2 = 4, past
    // 3. "negative width" would end at 2 - 1 = 1, inside the bitmap, so a test of the end alone
    // would let it through.
    struct SCase
    {
        const char* mName;
        S2DRectSInt32 mRect;
    } cases[] = {
        {"x outside", {{3, 0}, {1, 1}}},       {"y negative", {{0, -1}, {1, 1}}},
        {"too wide", {{2, 0}, {2, 1}}},        {"too high", {{0, 1}, {1, 3}}},
        {"negative width", {{2, 0}, {-1, 1}}}, {"negative height", {{0, 2}, {1, -1}}},
    };
    CBitmapX bitmap(S2DSizeSInt32{3, 3});
    for (const SCase& c : cases) {
        std::string report = sRunSurvivingAssertions([&] { bitmap.setPixels(c.mRect, kOrange); });
        EXPECT_TRUE(sReportsAssertion(report, "ASRT", "setPixels")) << c.mName;
        report = sRunSurvivingAssertions([&] { bitmap.clearPixels(c.mRect); });
        EXPECT_TRUE(sReportsAssertion(report, "ASRT", "clearPixels")) << c.mName;
    }
    EXPECT_EQ(bytesOf(bitmap), Bytes(36, 0));

    // Empty rectangles inside do nothing, quietly.
    std::string report = sRunSurvivingAssertions([&] {
        bitmap.setPixels(S2DRectSInt32{{1, 1}, {0, 2}}, kOrange);
        bitmap.setPixels(S2DRectSInt32{{1, 1}, {2, 0}}, kOrange);
    });
    EXPECT_EQ(report, "");
    EXPECT_EQ(bytesOf(bitmap), Bytes(36, 0));
    EXPECT_DEATH(bitmap.setPixels(S2DRectSInt32{{3, 0}, {1, 1}}, kOrange), "'ASRT'");
}

TEST(BitmapX, FromAnImage)
{
    // The last pixel is half transparent, with colour bytes no larger than its alpha. It must
    // arrive byte for byte, without being multiplied or divided by alpha on the way.
    Bytes pixels = {0xFF, 0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0, 0xFF, 0xFF, 0x40, 0x40, 0x40, 0x80};
    CImageX image(makePicture(2, 2, pixels));
    CBitmapX bitmap(image);
    EXPECT_EQ(bitmap.getSize(), (S2DSizeSInt32{2, 2}));
    EXPECT_EQ(bitmap.getRowBytes(), 8);
    // The picture's first row is the first row in memory.
    EXPECT_EQ(bytesOf(bitmap), pixels);

    // The capture keeps whatever creating the empty image prints out of the test output; the
    // returned text is dropped on purpose.
    testing::internal::CaptureStdout();
    CImageX empty(CData(), 0);
    testing::internal::GetCapturedStdout();
    std::unique_ptr<CBitmapX> fromEmpty;
    std::string report = sRunSurvivingAssertions([&] { fromEmpty = std::make_unique<CBitmapX>(empty); });
    EXPECT_TRUE(sReportsAssertion(report, "ASRT", "CBitmapX"));
    EXPECT_EQ(fromEmpty->getPixels(), nullptr);
}
