// What a decoded image holds; seen only by the layers that draw and encode images.
#pragma once

#include "platform/Images.h"

#include <QtGui/QImage>

namespace platform {

struct SImage
{
    // Format_RGBA8888_Premultiplied; a null image for 0 × 0 pixels.
    QImage mPixels;
    bool mHasAlpha = true;
};

} // namespace platform
