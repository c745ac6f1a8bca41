// JPEG (libjpeg-turbo) and PNG (libpng) encoding of 8-bit pixels held in memory into bytes in memory.
#pragma once

#include <cstddef>
#include <vector>

namespace platform {

// Pixels are rows of rowBytes bytes, each pixel red, green, blue and, with alpha, an alpha that is not
// premultiplied. Each answers true when the whole image was encoded; on false the bytes are left empty.
bool encodePNG(const unsigned char* pixels, unsigned width, unsigned height, size_t rowBytes, bool hasAlpha,
               std::vector<unsigned char>& bytes);
// Red, green, blue pixels; quality from 1 to 100.
bool encodeJPEG(const unsigned char* pixels, unsigned width, unsigned height, size_t rowBytes, int quality,
                std::vector<unsigned char>& bytes);

} // namespace platform
