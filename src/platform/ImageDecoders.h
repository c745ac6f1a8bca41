// JPEG (libjpeg-turbo) and PNG (libpng) decoding from memory into storage the caller provides.
//
// Every image comes out with 8-bit samples as 3 bytes per pixel (red, green, blue) or 4 (red, green,
// blue, alpha). JPEG gives 3 bytes: grey and CMYK images are turned into RGB. PNG gives 3 bytes for RGB
// images (colour type 2) and 4 for every other colour type, with an opaque alpha where the image has
// none; 16-bit samples are cut to 8 bits.
#pragma once

#include <cstddef>

namespace platform {

class CDecodedImageStorage
{
public:
    virtual ~CDecodedImageStorage() = default;

    // Storage for height rows of rowBytes bytes (width × bytesPerPixel), the rows one after another.
    // Null refuses the image.
    virtual unsigned char* prepare(unsigned width, unsigned height, unsigned bytesPerPixel,
                                   size_t rowBytes) = 0;
};

// Each answers true when the image was decoded whole into the storage. On false the storage may have been
// prepared and partly written.
bool decodeJPEG(const void* bytes, size_t length, CDecodedImageStorage& storage);
bool decodePNG(const void* bytes, size_t length, CDecodedImageStorage& storage);

} // namespace platform
