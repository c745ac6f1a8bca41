// Drawing contexts over the pixels of bitmaps, shared by the bitmap's own clearing and the renderer, and
// the pixel writing that the older bitmaps share with the bitmap.
#pragma once

#include "platform/BitmapContext.h"
#include "toolbox/Types.h"

#include <memory>

class CBitmap;
class CColor;

// A context over the bitmap's pixels with its size and row bytes. Only the 4-byte formats can be drawn
// into, and only their pixels are made writable; for the others the context is not valid.
std::unique_ptr<platform::CBitmapContext> makeBitmapContext(CBitmap& bitmap);

// Writes the colour into one pixel of the format as CBitmap::setPixel does: each component times the
// field's maximum, truncated; 16-bit pixels in the host's byte order with red in the least significant bits.
void writeBitmapPixel(UInt8* pixel, SInt32 pixelFormat, const CColor& color);
// The four bytes with which CBitmap::fillPixels fills pixels of a 4-byte format: a, r, g, b for ARGB8888,
// otherwise r, g, b, a.
void getBitmapFillBytes(SInt32 pixelFormat, const CColor& color, UInt8 bytes[4]);
