// Decoded images for drawing: immutable pixels shared between their holders, made from encoded JPEG or
// PNG bytes, from pixels, or from a part of another image, and encoded back to JPEG or PNG bytes.
// Pixels are kept as red, green, blue, alpha with premultiplied alpha; rows count from the top.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace platform {

struct SImage;
using ImageRef = std::shared_ptr<const SImage>;

enum EImageEncoding {
    kImageEncodingJPEG,
    kImageEncodingPNG,
};

// Null when the bytes are not a whole image of the encoding, or one beyond 2^31 bytes of pixels.
ImageRef createImageFromEncodedData(const void* bytes, size_t length, EImageEncoding encoding);
// A copy of premultiplied red, green, blue, alpha pixels. Null for no pixels or a size below 1.
ImageRef createImageFromPixels(const void* pixels, int width, int height, size_t rowBytes);
// The part of the image inside the rectangle (in pixels, rows from the top), cut to the image. A
// rectangle that lies wholly outside, or is empty, gives an image of 0 × 0 pixels that draws nothing; one
// that holds the whole image shares its pixels.
ImageRef createImageInRect(const ImageRef& image, int x, int y, int width, int height);

// The smallest rectangle (rows from the top) holding every pixel of the image that is not wholly
// transparent; false, with an empty rectangle at 0, 0, when there is none. Reads the pixels as they are,
// without drawing them anywhere.
bool findVisibleRect(const SImage& image, int& x, int& y, int& width, int& height);

int getImageWidth(const SImage& image);
int getImageHeight(const SImage& image);

// PNG keeps the alpha of images that have one (all but those decoded from JPEG or from RGB PNG data);
// JPEG drops it, showing the pixels as if over black. False, with no bytes, for an image of no pixels.
bool encodeImage(const SImage& image, EImageEncoding encoding, std::vector<unsigned char>& bytes);

} // namespace platform
