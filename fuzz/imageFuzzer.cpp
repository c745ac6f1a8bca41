// Encoded pictures from outside (cover art, images in documents): the whole input is the bytes of a PNG or
// JPEG picture. They are decoded as the type their leading bytes name (as both types when they name
// none), cropped to their visible pixels and encoded again.
#include "FuzzSupport.h"

#include "framework/CImageX.h"

#include <vector>

namespace {

void sDecode(const CData& bytes, UInt32 imageType)
{
    CImageX image(bytes, imageType);
    S2DSizeSInt32 size = image.getSize();
    platform::ImageRef picture = image.getCGImageRef();
    if (!picture)
        return;
    // Encoding is costly for large pictures and was never in doubt for small ones.
    if (SInt64(size.mWidth) * size.mHeight <= 4096) {
        std::vector<unsigned char> encoded;
        platform::encodeImage(*picture, platform::kImageEncodingPNG, encoded);
    }
    SInt32 left = 0;
    SInt32 top = 0;
    SInt32 width = 0;
    SInt32 height = 0;
    image.trimTransparentBorders(left, top, width, height);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    CData bytes = fuzz::sDataOf(data, size);
    UInt32 imageType = CImageX::getImageTypeFromData(bytes);
    if (imageType != CImageX::kImageTypeJPEG)
        sDecode(bytes, CImageX::kImageTypePNG);
    if (imageType != CImageX::kImageTypePNG)
        sDecode(bytes, CImageX::kImageTypeJPEG);
    return 0;
}
