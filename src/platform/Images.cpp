#include "platform/Images.h"

#include "platform/ImageDecoders.h"
#include "platform/ImageEncoders.h"
#include "platform/ImageInternals.h"

#include <cstring>

namespace platform {

namespace {

// The largest pixel store of an image, so that every byte offset fits a signed 32-bit number.
constexpr unsigned long long kMaxPixelByteCount = 0x7FFFFFFF;

// Decodes into a Qt image whose layout matches the decoder's: RGB888 or RGBA8888 with packed rows.
class CQImageStorage : public CDecodedImageStorage
{
public:
    unsigned char* prepare(unsigned width, unsigned height, unsigned bytesPerPixel, size_t rowBytes) override
    {
        if ((width < 1) || (height < 1) || (width > 0x7FFFFFFF) || (height > 0x7FFFFFFF) ||
            ((bytesPerPixel != 3) && (bytesPerPixel != 4)) || (rowBytes != size_t(width) * bytesPerPixel) ||
            ((unsigned long long)(width)*4 * height > kMaxPixelByteCount))
            return nullptr;
        mImage = QImage(int(width), int(height),
                        (bytesPerPixel == 3) ? QImage::Format_RGB888 : QImage::Format_RGBA8888);
        if (mImage.isNull())
            return nullptr;
        // Qt pads rows to 32 bits; the decoder writes packed rows, which are repacked afterwards.
        mPacked.assign(rowBytes * height, 0);
        mRowBytes = rowBytes;
        return mPacked.data();
    }

    QImage take()
    {
        for (int y = 0; y < mImage.height(); y++)
            std::memcpy(mImage.scanLine(y), mPacked.data() + size_t(y) * mRowBytes, mRowBytes);
        return mImage;
    }

private:
    QImage mImage;
    std::vector<unsigned char> mPacked;
    size_t mRowBytes = 0;
};

} // namespace

ImageRef createImageFromEncodedData(const void* bytes, size_t length, EImageEncoding encoding)
{
    if ((bytes == nullptr) || (length == 0))
        return nullptr;
    CQImageStorage storage;
    bool decoded = (encoding == kImageEncodingJPEG) ? decodeJPEG(bytes, length, storage)
                                                    : decodePNG(bytes, length, storage);
    if (!decoded)
        return nullptr;

    QImage decodedImage = storage.take();
    auto image = std::make_shared<SImage>();
    image->mHasAlpha = decodedImage.hasAlphaChannel();
    image->mPixels = decodedImage.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (image->mPixels.isNull())
        return nullptr;
    return image;
}

ImageRef createImageFromPixels(const void* pixels, int width, int height, size_t rowBytes)
{
    if ((pixels == nullptr) || (width < 1) || (height < 1) || (rowBytes < size_t(width) * 4))
        return nullptr;
    auto image = std::make_shared<SImage>();
    image->mPixels = QImage(width, height, QImage::Format_RGBA8888_Premultiplied);
    if (image->mPixels.isNull())
        return nullptr;
    for (int y = 0; y < height; y++)
        std::memcpy(image->mPixels.scanLine(y),
                    static_cast<const unsigned char*>(pixels) + size_t(y) * rowBytes, size_t(width) * 4);
    return image;
}

ImageRef createImageInRect(const ImageRef& image, int x, int y, int width, int height)
{
    if (!image)
        return nullptr;
    auto part = std::make_shared<SImage>();
    part->mHasAlpha = image->mHasAlpha;
    QRect rect = QRect(x, y, width, height).intersected(image->mPixels.rect());
    if (!rect.isEmpty())
        part->mPixels = image->mPixels.copy(rect);
    return part;
}

int getImageWidth(const SImage& image)
{
    return image.mPixels.isNull() ? 0 : image.mPixels.width();
}

int getImageHeight(const SImage& image)
{
    return image.mPixels.isNull() ? 0 : image.mPixels.height();
}

bool encodeImage(const SImage& image, EImageEncoding encoding, std::vector<unsigned char>& bytes)
{
    bytes.clear();
    if (image.mPixels.isNull())
        return false;
    unsigned width = unsigned(image.mPixels.width()), height = unsigned(image.mPixels.height());
    if (encoding == kImageEncodingJPEG) {
        // Premultiplied colour without its alpha is the colour over black.
        QImage pixels(image.mPixels.width(), image.mPixels.height(), QImage::Format_RGB888);
        if (pixels.isNull())
            return false;
        for (int y = 0; y < image.mPixels.height(); y++) {
            const unsigned char* from = image.mPixels.constScanLine(y);
            unsigned char* to = pixels.scanLine(y);
            for (unsigned x = 0; x < width; x++, from += 4, to += 3)
                to[0] = from[0], to[1] = from[1], to[2] = from[2];
        }
        return encodeJPEG(pixels.constBits(), width, height, size_t(pixels.bytesPerLine()), 75, bytes);
    }
    QImage pixels =
        image.mPixels.convertToFormat(image.mHasAlpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    return encodePNG(pixels.constBits(), width, height, size_t(pixels.bytesPerLine()), image.mHasAlpha,
                     bytes);
}

} // namespace platform
