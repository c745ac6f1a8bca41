// Reading the bytes of bitmaps in tests.
#pragma once

#include "toolbox/CBitmap.h"

#include <vector>

// All the pixel bytes, row padding included.
inline std::vector<UInt8> sBitmapBytes(const CBitmap& bitmap)
{
    const CData& pixels = bitmap.getPixels();
    const UInt8* bytes = static_cast<const UInt8*>(pixels.getBytePtr());
    return std::vector<UInt8>(bytes, bytes + pixels.getLength());
}

// The bytes of one pixel in memory order.
inline std::vector<UInt8> sPixelBytes(const CBitmap& bitmap, SInt32 x, SInt32 y)
{
    const UInt8* bytes = static_cast<const UInt8*>(bitmap.getPixels().getBytePtr()) +
                         size_t(y) * size_t(bitmap.getRowBytes()) +
                         size_t(x) * size_t(bitmap.getBytesPerPixel());
    return std::vector<UInt8>(bytes, bytes + bitmap.getBytesPerPixel());
}
