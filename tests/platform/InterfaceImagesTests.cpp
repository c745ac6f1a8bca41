/*
 * Checks how raw pixel buffers and colour components become Qt images and colours. An RGBA image
 * reads the caller's buffer, so the buffer must outlive it and later writes show through.
 * Alpha-first pixels go through a copy that later writes leave alone, and 16-bit formats give a
 * null image.
 */
#include "platform/InterfaceImages.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace platform;

TEST(InterfaceImages, ImagesReadThePixelsInPlace)
{
    std::vector<UInt8> rgba(2 * 2 * 4, 0);
    // The 8 is the length of a row in bytes: 2 pixels of 4 bytes, without padding.
    QImage image = createQImageFromPixels(rgba.data(), 2, 2, 8, kPixelFormatRGBA8888);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(2, 2));
    // Rows count from the top: the first pixel in memory is the top-left one.
    rgba[0] = 255, rgba[3] = 255;
    EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 0, 0, 255));
    EXPECT_EQ(image.pixelColor(1, 1), QColor(0, 0, 0, 0));

    UInt8 rgb[] = {1, 2, 3};
    EXPECT_EQ(createQImageFromPixels(rgb, 1, 1, 3, kPixelFormatRGB888).pixelColor(0, 0), QColor(1, 2, 3));
}

TEST(InterfaceImages, AlphaFirstPixelsAreShownFromACopy)
{
    // Two rows of one pixel, with four bytes of padding after each row.
    UInt8 argb[] = {255, 0, 255, 0, 9, 9, 9, 9, 255, 0, 0, 255, 9, 9, 9, 9};
    // With rows of 8 bytes the second pixel starts at byte 8. Its 255, 0, 0, 255 are alpha, red,
    // green, blue: opaque blue.
    QImage image = createQImageFromPixels(argb, 1, 2, 8, kPixelFormatARGB8888);
    EXPECT_EQ(image.pixelColor(0, 0), QColor(0, 255, 0, 255));
    EXPECT_EQ(image.pixelColor(0, 1), QColor(0, 0, 255, 255));
    // Clears the first pixel's green in the source; the image has to stay green.
    argb[2] = 0;
    EXPECT_EQ(image.pixelColor(0, 0), QColor(0, 255, 0, 255));
}

TEST(InterfaceImages, SixteenBitPixelsGiveANullImage)
{
    UInt8 pixels[2] = {0xFF, 0xFF};
    for (SInt32 format : {kPixelFormatRGB565, kPixelFormatRGBA4444, kPixelFormatRGBA5551}) {
        SCOPED_TRACE(format);
        EXPECT_TRUE(createQImageFromPixels(pixels, 1, 1, 2, format).isNull());
    }
}

TEST(InterfaceImages, ColorsFromComponents)
{
    QColor color = createQColor(1.0f, 0.5f, 0.0f, 0.25f);
    // Qt keeps 16 bits a component.
    EXPECT_NEAR(color.redF(), 1.0, 1e-4);
    EXPECT_NEAR(color.greenF(), 0.5, 1e-4);
    EXPECT_NEAR(color.blueF(), 0.0, 1e-4);
    EXPECT_NEAR(color.alphaF(), 0.25, 1e-4);
}

} // namespace
