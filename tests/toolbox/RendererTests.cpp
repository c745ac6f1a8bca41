/*
 * Strokes lines into small bitmaps through a renderer and checks the bytes that end up in the
 * pixels. A test makes a bitmap, binds a renderer to it, sets a stroke colour and draws; the
 * result is then read from the bitmap, not from the renderer. Drawing coordinates run upwards from
 * the bottom left, while the reading helpers count rows from the top, so a line at y 0.5 in a
 * bitmap three rows high appears in row 2.
 */
#include "toolbox/CCoreGraphicsRenderer.h"

#include "toolbox/CBitmap.h"
#include "toolbox/CColor.h"

#include "BitmapBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The rows (top first) as strings of '#' for painted and '.' for untouched pixels.
std::vector<std::string> sPicture(const CBitmap& bitmap)
{
    std::vector<std::string> rows;
    for (SInt32 y = 0; y < bitmap.getSize().mHeight; y++) {
        std::string row;
        // A pixel counts as untouched when its four bytes are zero, so this suits 4-byte formats
        // in bitmaps that start out zeroed.
        for (SInt32 x = 0; x < bitmap.getSize().mWidth; x++)
            row += (sPixelBytes(bitmap, x, y) == std::vector<UInt8>(4, 0)) ? '.' : '#';
        rows.push_back(row);
    }
    return rows;
}

const CColor sRendererRed(CColor::kModelRGB, 1.0f, 0.0f, 0.0f, 1.0f);

TEST(Renderer, OriginIsTheBottomLeftCorner)
{
    struct SCase
    {
        SInt32 format;
        UInt16 rowBytes;
        std::vector<UInt8> red;
    } cases[] = {
        {CBitmap::kPixelFormatRGBA8888, 20, {255, 0, 0, 255}},
        {CBitmap::kPixelFormatARGB8888, 20, {255, 255, 0, 0}},
        // Rows that are not 32-bit aligned.
        {CBitmap::kPixelFormatRGBA8888, 18, {255, 0, 0, 255}},
    };
    for (const SCase& c : cases) {
        // Four pixels take 16 bytes, so 20 bytes per row leave four of padding and 18 leave two.
        CBitmap bitmap(S2DSizeSInt32{4, 3}, c.format, c.rowBytes);
        {
            CCoreGraphicsRenderer renderer(bitmap);
            renderer.setStrokeColor(sRendererRed);
            // A width of 1 centred on y 0.5 covers exactly y 0 to 1. No pixel is partly covered,
            // so the bytes can be compared exactly.
            renderer.strokeLine(T2DPoint<double>{0.0, 0.5}, T2DPoint<double>{4.0, 0.5}, false, 1.0);
        }
        EXPECT_EQ(sPicture(bitmap), (std::vector<std::string>{"....", "....", "####"})) << c.format;
        EXPECT_EQ(sPixelBytes(bitmap, 2, 2), c.red) << c.format;
        // The padding after each row is left alone.
        const UInt8* bytes = static_cast<const UInt8*>(bitmap.getPixels().getBytePtr());
        // First and last padding byte of the bottom row: bytes 56 and 59 with 20 bytes per row, 52
        // and 53 with 18.
        EXPECT_EQ(bytes[2 * c.rowBytes + 16], 0);
        EXPECT_EQ(bytes[2 * c.rowBytes + c.rowBytes - 1], 0);
    }
}

TEST(Renderer, StrokesConnectedLinesAndBlendsOverThePixels)
{
    CBitmap bitmap(S2DSizeSInt32{4, 4}, CBitmap::kPixelFormatRGBA8888);
    bitmap.fillPixels(S2DRectSInt32{{0, 0}, {4, 4}}, CColor(CColor::kModelRGB, 0.0f, 0.0f, 1.0f, 1.0f));
    CCoreGraphicsRenderer renderer(bitmap);
    renderer.setStrokeColor(CColor(CColor::kModelRGB, 1.0f, 0.0f, 0.0f, 0.5f));
    // Up the first column, then along the top row.
    T2DPoint<double> points[] = {{0.5, 0.0}, {0.5, 3.5}, {4.0, 3.5}};
    renderer.strokeLines(points, 3, false, 1.0);

    // Half-transparent red over opaque blue.
    std::vector<UInt8> blended = sPixelBytes(bitmap, 0, 3);
    // Half of 255 is 127.5 for both red and blue, so the tolerance of 1 admits rounding either
    // way.
    EXPECT_NEAR(blended[0], 128, 1);
    EXPECT_EQ(blended[1], 0);
    EXPECT_NEAR(blended[2], 127, 1);
    EXPECT_EQ(blended[3], 255);
    EXPECT_EQ(sPixelBytes(bitmap, 3, 0), blended);
    // The neighbours of the path stay pure blue, so the stroke is no wider than one pixel.
    EXPECT_EQ(sPixelBytes(bitmap, 3, 1), (std::vector<UInt8>{0, 0, 255, 255}));
    EXPECT_EQ(sPixelBytes(bitmap, 1, 3), (std::vector<UInt8>{0, 0, 255, 255}));
}

TEST(Renderer, DrawsIntoPixelsSharedWithCopies)
{
    CBitmap bitmap(S2DSizeSInt32{2, 2}, CBitmap::kPixelFormatRGBA8888);
    CBitmap copy(bitmap);
    CCoreGraphicsRenderer renderer(copy);
    renderer.setStrokeColor(sRendererRed);
    renderer.strokeLine(T2DPoint<double>{0.0, 1.5}, T2DPoint<double>{2.0, 1.5}, true, 1.0);
    // Drawn through the copy but read through the original: drawing must not give the copy pixels
    // of its own.
    EXPECT_EQ(sPicture(bitmap), (std::vector<std::string>{"##", ".."}));
}

TEST(Renderer, TwoAndThreeByteFormatsDrawNothing)
{
    for (SInt32 format : {CBitmap::kPixelFormatRGB565, CBitmap::kPixelFormatRGBA4444,
                          CBitmap::kPixelFormatRGBA5551, CBitmap::kPixelFormatRGB888}) {
        CBitmap bitmap(S2DSizeSInt32{3, 3}, format);
        CCoreGraphicsRenderer renderer(bitmap);
        renderer.setStrokeColor(sRendererRed);
        renderer.setFillColor(sRendererRed);
        renderer.strokeLine(T2DPoint<double>{0.0, 0.5}, T2DPoint<double>{3.0, 0.5}, false, 3.0);
        T2DPoint<double> points[] = {{0.0, 0.0}, {3.0, 3.0}};
        renderer.strokeLines(points, 2, true, 2.0);
        const UInt8* bytes = static_cast<const UInt8*>(bitmap.getPixels().getBytePtr());
        // The whole buffer is compared, since sPicture reads four bytes per pixel.
        EXPECT_EQ(std::vector<UInt8>(bytes, bytes + bitmap.getPixels().getLength()),
                  std::vector<UInt8>(bitmap.getPixels().getLength(), 0))
            << format;
    }
}

TEST(RendererDeathTest, StrokeLinesNeedsTwoPoints)
{
    CBitmap bitmap(S2DSizeSInt32{2, 2}, CBitmap::kPixelFormatRGBA8888);
    CCoreGraphicsRenderer renderer(bitmap);
    T2DPoint<double> point = {0.0, 0.0};
    EXPECT_DEATH(renderer.strokeLines(nullptr, 2, false, 1.0), "'nil!'.*in strokeLines\\(\\)");
    EXPECT_DEATH(renderer.strokeLines(&point, 1, false, 1.0), "'ASRT'.*in strokeLines\\(\\)");
}

} // namespace
