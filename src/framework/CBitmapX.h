// The older framework's bitmap: pixels in one of the six pixel formats of CBitmap, with a drawing context
// of its own over them. Unlike CBitmap it is never shared: each object owns its pixels (or uses a
// caller's buffer) outright, and a copy gets pixels of its own.
//
// The drawing context can be made for the 4-byte formats only; its origin is the bottom-left corner (the
// last row in memory). For the 2- and 3-byte formats there is none, and clearing, and filling through
// setPixels, leave such pixels unchanged.
#pragma once

#include "toolbox/CBitmap.h"
#include "toolbox/Geometry.h"
#include "toolbox/Types.h"

#include <memory>

class CColor;
class CImageX;

namespace platform {
class CBitmapContext;
}

class CBitmapX
{
public:
    // Width and height are at least 1 (assertions; the bitmap otherwise has no pixels). Given pixels are
    // used with the row bytes (0 for packed rows); with ownsPixels they must come from malloc and are
    // freed with the bitmap.
    // Without pixels, zeroed pixels with packed rows are allocated and owned.
    CBitmapX(const S2DSizeSInt32& size, SInt32 pixelFormat = CBitmap::kPixelFormatRGBA8888,
             void* pixels = nullptr, UInt16 rowBytes = 0, bool ownsPixels = false);
    // The image drawn into RGBA8888 pixels of its size. The image's type must not be 0 (an assertion).
    explicit CBitmapX(const CImageX& image);
    // Owned pixels of the same size and format, with packed rows, holding the other's pixels.
    CBitmapX(const CBitmapX& other);
    CBitmapX& operator=(const CBitmapX& other) = delete;
    virtual ~CBitmapX();

    // Another size gives new zeroed, packed, owned pixels (and a new context when next needed); the same
    // size changes nothing.
    virtual void resize(const S2DSizeSInt32& size);

    S2DSizeSInt32 getSize() const;
    void* getPixels() const;
    SInt32 getBytesPerPixel() const;
    SInt32 getRowBytes() const;
    // Made on first need; null for the formats that can't be drawn into.
    platform::CBitmapContext* getCGContext();

    // As CBitmap::setPixel: the point must lie inside (assertions).
    void setPixel(const S2DPointSInt32& point, const CColor& color);
    // Clears the rectangle, whose rows count from the bottom, through the context; it must lie inside
    // (assertions).
    void clearPixels(const S2DRectSInt32& rect);
    void clearPixels();
    // Fills the rectangle, whose rows count from the top; it must lie inside (assertions). 4-byte pixels
    // are written with the colour's bytes as CBitmap::fillPixels writes them.
    void setPixels(const S2DRectSInt32& rect, const CColor& color);

private:
    struct SRecord;
    std::unique_ptr<SRecord> mRecord;
};
