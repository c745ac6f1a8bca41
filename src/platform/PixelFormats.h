// The layouts of the pixel bytes that bitmaps hold. The toolbox's bitmaps take their format codes from
// here, so that the platform's conversions of pixels read the same codes.
#pragma once

#include "platform/Types.h"

namespace platform {

// 16-bit pixels are stored in the host's byte order. The 8-bit formats list their bytes in memory order.
enum EPixelFormat : SInt32 {
    kPixelFormatRGB565 = 0,
    kPixelFormatRGBA4444 = 1,
    kPixelFormatRGBA5551 = 2,
    kPixelFormatRGB888 = 3,
    kPixelFormatRGBA8888 = 4,
    kPixelFormatARGB8888 = 5,
};

} // namespace platform
