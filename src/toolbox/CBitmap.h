// An in-memory raster image in one of six pixel formats. Copies share the pixel store; setPixel separates
// them first, while clearing, filling and drawing write the shared bytes.
#pragma once

#include "platform/PixelFormats.h"
#include "toolbox/CData.h"
#include "toolbox/Geometry.h"
#include "toolbox/Types.h"

class CBitmapInternals;
class CColor;

class CBitmap
{
public:
    // 16-bit pixels are stored in the host's byte order. The 8-bit formats list their bytes in memory order.
    // The codes are the platform's, whose conversions for the interface read these pixels.
    enum PixelFormat : SInt32 {
        kPixelFormatRGB565 = platform::kPixelFormatRGB565,
        kPixelFormatRGBA4444 = platform::kPixelFormatRGBA4444,
        kPixelFormatRGBA5551 = platform::kPixelFormatRGBA5551,
        kPixelFormatRGB888 = platform::kPixelFormatRGB888,
        kPixelFormatRGBA8888 = platform::kPixelFormatRGBA8888,
        kPixelFormatARGB8888 = platform::kPixelFormatARGB8888,
    };

    // Turns and mirrors for the orientation constructor; odd codes swap width and height.
    enum Orientation : UInt32 {
        kOrientationUnchanged = 0,
        kOrientationRotated90Clockwise = 1,
        kOrientationRotated180 = 2,
        kOrientationRotated90CounterClockwise = 3,
        kOrientationMirroredLeftToRight = 4,
        kOrientationMirroredMainDiagonal = 5,
        kOrientationMirroredTopToBottom = 6,
        kOrientationMirroredOtherDiagonal = 7,
    };

    // The largest pixel store (height × row bytes), so that every byte offset fits a signed 32-bit number.
    static constexpr UInt64 kMaxPixelByteCount = 0x7FFFFFFF;

    // Width and height are at least 1. Row bytes 0 means tightly packed rows. The pixels are zero.
    CBitmap(const S2DSizeSInt32& size, SInt32 pixelFormat, UInt16 rowBytes = 0);
    // Over the given pixel bytes when they are not empty (they hold at least height × row bytes).
    CBitmap(const S2DSizeSInt32& size, SInt32 pixelFormat, const CData& pixels, UInt16 rowBytes = 0);
    // The bitmap converted to another format, with packed rows.
    CBitmap(const CBitmap& bitmap, SInt32 pixelFormat);
    // The bitmap turned or mirrored, with packed rows.
    CBitmap(const CBitmap& bitmap, Orientation orientation);
    CBitmap(const CBitmap& other);
    CBitmap& operator=(const CBitmap& other);
    virtual ~CBitmap();

    S2DSizeSInt32 getSize() const;
    SInt32 getPixelFormat() const;
    SInt32 getBytesPerPixel() const;
    SInt32 getRowBytes() const;
    // The pixel store itself; writing through it changes this bitmap and the copies that share it.
    CData& getPixels() const;

    void setPixel(const S2DPointSInt32& point, const CColor& color);
    // Clears a rectangle whose rows count from the bottom of the image. The rectangle must lie inside.
    void clearPixels(const S2DRectSInt32& rect);
    // Fills a rectangle whose rows count from the top of the image; one not wholly inside is ignored.
    void fillPixels(const S2DRectSInt32& rect, const CColor& color);

    static SInt32 getBytesPerPixel(SInt32 pixelFormat);

    // Internals sharing, for tests and diagnostics.
    bool sharesInternalsWith(const CBitmap& other) const { return mInternals == other.mInternals; }

private:
    CBitmapInternals* mInternals;
};
