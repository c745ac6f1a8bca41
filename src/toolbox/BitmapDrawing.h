// Drawing contexts over the pixels of bitmaps, shared by the bitmap's own clearing and the renderer.
#pragma once

#include "platform/BitmapContext.h"

#include <memory>

class CBitmap;

// A context over the bitmap's pixels with its size and row bytes. Only the 4-byte formats can be drawn
// into, and only their pixels are made writable; for the others the context is not valid.
std::unique_ptr<platform::CBitmapContext> makeBitmapContext(CBitmap& bitmap);
