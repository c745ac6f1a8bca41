// JPEG (libjpeg-turbo) and PNG (libpng) decoding from memory into storage the caller provides.
//
// Every image comes out with 8-bit samples as 3 bytes per pixel (red, green, blue) or 4 (red, green,
// blue, alpha). JPEG gives 3 bytes: grey and CMYK images are turned into RGB. PNG gives 3 bytes for RGB
// images (colour type 2) and 4 for every other colour type, with an opaque alpha where the image has
// none; 16-bit samples are cut to 8 bits. A storage that asks for 4 bytes gets them for every image, an
// opaque alpha added to those that have none.
//
// An image's header is a few bytes that can claim any size, and the libraries allocate for the claimed
// size before they read the pixels: images above kMaxDecodedPixelCount pixels are refused before anything
// is allocated for them, and so are those that claim more pixels than their bytes could code (a Huffman-
// coded JPEG at most 512 pixels a byte, an arithmetic-coded one 16,384, a PNG 1,032 bytes of pixels a
// byte). A JPEG whose scan data ends before its blocks do is refused when the library tells so, rather
// than decoded on from nothing: what a picture costs follows its bytes.
#pragma once

#include <cstddef>

namespace platform {

// 100 megapixels: above any picture a library holds (cover art, photographs), below what would take
// gigabytes to hold.
inline constexpr unsigned long long kMaxDecodedPixelCount = 100000000;

struct SDecodedImageLayout
{
    unsigned mWidth;
    unsigned mHeight;
    // 3 or 4.
    unsigned mBytesPerPixel;
    // mWidth × mBytesPerPixel: the rows follow one another without padding.
    size_t mRowBytes;
    // False for an image without alpha of its own, whose fourth byte (if any) is an added opaque alpha.
    bool mHasAlpha;
};

class CDecodedImageStorage
{
public:
    virtual ~CDecodedImageStorage() = default;

    // True to have every image as 4 bytes per pixel.
    virtual bool wantsFourBytesPerPixel() const { return false; }
    // Storage for mHeight rows of mRowBytes bytes, the rows one after another. Null refuses the image.
    virtual unsigned char* prepare(const SDecodedImageLayout& layout) = 0;
};

// Each answers true when the image was decoded whole into the storage. On false the storage may have been
// prepared and partly written.
bool decodeJPEG(const void* bytes, size_t length, CDecodedImageStorage& storage);
bool decodePNG(const void* bytes, size_t length, CDecodedImageStorage& storage);

} // namespace platform
