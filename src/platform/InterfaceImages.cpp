/*
 * Makes Qt images and colours from raw values, wrapping the caller's pixels without a copy where
 * Qt knows their byte order and reordering them into a new image where it doesn't.
 */
#include "platform/InterfaceImages.h"

namespace platform {

QImage createQImageFromPixels(const void* bytes, int width, int height, size_t rowBytes, SInt32 pixelFormat)
{
    const uchar* pixels = static_cast<const uchar*>(bytes);
    switch (pixelFormat) {
    case kPixelFormatRGB888:
        // This image and the next one only borrow the pixels, which must stay alive and unchanged
        // while the image uses them.
        return QImage(pixels, width, height, qsizetype(rowBytes), QImage::Format_RGB888);
    case kPixelFormatRGBA8888:
        return QImage(pixels, width, height, qsizetype(rowBytes), QImage::Format_RGBA8888_Premultiplied);
    case kPixelFormatARGB8888: {
        // Qt has no alpha-first byte order: these pixels are shown from a copy.
        QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
        for (int y = 0; y < height; y++) {
            const uchar* from = pixels + size_t(y) * rowBytes;
            uchar* to = image.scanLine(y);
            // Moves alpha from first to last: FF 10 20 30 becomes 10 20 30 FF.
            for (int x = 0; x < width; x++, from += 4, to += 4)
                to[0] = from[1], to[1] = from[2], to[2] = from[3], to[3] = from[0];
        }
        return image;
    }
    default:
        return QImage();
    }
}

QColor createQColor(Float32 red, Float32 green, Float32 blue, Float32 alpha)
{
    return QColor::fromRgbF(red, green, blue, alpha);
}

} // namespace platform
