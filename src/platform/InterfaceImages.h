// The interface's image and colour objects, made from plain pixel bytes and colour components, for the
// layers that show them. The layers below the interface hold pixels and colours without naming Qt.
#pragma once

#include "platform/PixelFormats.h"

#include <QtGui/QColor>
#include <QtGui/QImage>

#include <cstddef>

namespace platform {

// An image over pixel bytes of the format (rows from the top, rowBytes apart) that reads them in place,
// so it shows later changes; the bytes must outlive it. Alpha-first pixels are shown from a copy; the
// 16-bit formats give a null image. Alpha is premultiplied.
QImage createQImageFromPixels(const void* bytes, int width, int height, size_t rowBytes, SInt32 pixelFormat);

// The colour of red, green, blue and alpha from 0 to 1.
QColor createQColor(Float32 red, Float32 green, Float32 blue, Float32 alpha);

} // namespace platform
