/*
 * Turns encoded bytes or raw pixels into shared images, cuts and measures them, and encodes them
 * again. For decoding, a storage object is handed to the JPEG or PNG decoder; it checks the layout
 * it is told, lends its own pixel memory, and afterwards gives that same image up, premultiplied,
 * to the result. New images are returned behind pointers to const, so that several holders, and a
 * part that covers its whole source, can share one pixel store. An image of no pixels holds a null
 * QImage, which is tested for before pixels are read.
 */
#include "platform/Images.h"

#include "platform/ImageDecoders.h"
#include "platform/ImageEncoders.h"
#include "platform/ImageInternals.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace platform {

namespace {

// The largest pixel store of an image, so that every byte offset fits a signed 32-bit number.
constexpr unsigned long long kMaxPixelByteCount = 0x7FFFFFFF;

// Decodes straight into the Qt image that is kept: every image as RGBA8888, whose 32-bit pixels leave no
// padding at the end of a row, made premultiplied in place afterwards. The pixels are never held twice.
class CQImageStorage : public CDecodedImageStorage
{
public:
    bool wantsFourBytesPerPixel() const override { return true; }

    unsigned char* prepare(const SDecodedImageLayout& layout) override
    {
        // The bounds on each side come before the product: they keep the casts to int in range and
        // the byte count within 64 bits. A square of 23170 pixels needs 2,147,395,600 bytes and
        // passes; one of 23171 needs 2,147,580,964 and is refused.
        if ((layout.mWidth < 1) || (layout.mHeight < 1) || (layout.mWidth > 0x7FFFFFFF) ||
            (layout.mHeight > 0x7FFFFFFF) || (layout.mBytesPerPixel != 4) ||
            (layout.mRowBytes != size_t(layout.mWidth) * 4) ||
            ((unsigned long long)(layout.mWidth) * 4 * layout.mHeight > kMaxPixelByteCount))
            return nullptr;
        mImage = QImage(int(layout.mWidth), int(layout.mHeight), QImage::Format_RGBA8888);
        // The decoder gets only a pointer, so Qt's distance between rows must equal the row size
        // in the layout, or rows would land in the wrong places.
        if (mImage.isNull() || (size_t(mImage.bytesPerLine()) != layout.mRowBytes))
            return nullptr;
        mHasAlpha = layout.mHasAlpha;
        return mImage.bits();
    }

    // The decoded image as Format_RGBA8888_Premultiplied: an opaque alpha is premultiplied already.
    QImage take()
    {
        // The conversion multiplies the colours by alpha; the other branch only relabels the
        // format. The move then leaves this storage without its image, so take() is good for one
        // call, while hasAlpha() can still be asked afterwards.
        if (mHasAlpha)
            mImage.convertTo(QImage::Format_RGBA8888_Premultiplied);
        else
            mImage.reinterpretAsFormat(QImage::Format_RGBA8888_Premultiplied);
        return std::move(mImage);
    }

    bool hasAlpha() const { return mHasAlpha; }

private:
    QImage mImage;
    bool mHasAlpha = false;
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

    auto image = std::make_shared<SImage>();
    image->mHasAlpha = storage.hasAlpha();
    image->mPixels = storage.take();
    if (image->mPixels.isNull())
        return nullptr;
    return image;
}

ImageRef createImageFromPixels(const void* pixels, int width, int height, size_t rowBytes)
{
    // Rows may be padded, but a rowBytes below width * 4 would make the copy of the last row read
    // past the source.
    if ((pixels == nullptr) || (width < 1) || (height < 1) || (rowBytes < size_t(width) * 4))
        return nullptr;
    // mHasAlpha keeps its default of true, even if every pixel given is opaque, so a PNG made from
    // this image carries alpha.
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
    // A rectangle at -5, 0 of 10 × 10 on an image of 8 × 8 becomes 0, 0 of 5 × 8.
    QRect rect = QRect(x, y, width, height).intersected(image->mPixels.rect());
    if (rect == image->mPixels.rect())
        part->mPixels = image->mPixels;
    else if (!rect.isEmpty())
        part->mPixels = image->mPixels.copy(rect);
    return part;
}

bool findVisibleRect(const SImage& image, int& x, int& y, int& width, int& height)
{
    x = y = width = height = 0;
    if (image.mPixels.isNull())
        return false;
    // Without alpha every pixel is opaque: nothing to read, nothing to convert.
    if (!image.mPixels.hasAlphaChannel()) {
        width = image.mPixels.width();
        height = image.mPixels.height();
        return true;
    }
    // Premultiplied, a wholly transparent pixel is four zero bytes.
    QImage converted;
    // Points at the image itself or at the converted copy, which is declared outside the branch so
    // that it outlives the scan.
    const QImage* pixels = &image.mPixels;
    if (pixels->format() != QImage::Format_RGBA8888_Premultiplied) {
        converted = pixels->convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        pixels = &converted;
    }
    int imageWidth = pixels->width(), imageHeight = pixels->height();
    // Edges are inclusive. left starts beyond the last column so that the first row with a visible
    // pixel sets it, and top stays -1 while none is found.
    int top = -1, bottom = -1, left = imageWidth, right = -1;
    for (int row = 0; row < imageHeight; row++) {
        const quint32* line = reinterpret_cast<const quint32*>(pixels->constScanLine(row));
        int first = 0;
        while ((first < imageWidth) && (line[first] == 0))
            first++;
        // Skipping blank rows here also guarantees that the backward search below stops, at the
        // latest at first.
        if (first == imageWidth)
            continue;
        int last = imageWidth - 1;
        while (line[last] == 0)
            last--;
        if (top < 0)
            top = row;
        bottom = row;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (top < 0)
        return false;
    // With visible pixels in columns 2 to 5 and rows 1 to 3, the result is 2, 1 with a size of 4 ×
    // 3.
    x = left;
    y = top;
    width = right - left + 1;
    height = bottom - top + 1;
    return true;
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
        // Copied row by row, since Qt pads RGB888 rows to a multiple of four bytes: 5 pixels take
        // 15 bytes but a row takes 16. The encoder is therefore given bytesPerLine.
        for (int y = 0; y < image.mPixels.height(); y++) {
            const unsigned char* from = image.mPixels.constScanLine(y);
            unsigned char* to = pixels.scanLine(y);
            for (unsigned x = 0; x < width; x++, from += 4, to += 3)
                to[0] = from[0], to[1] = from[1], to[2] = from[2];
        }
        return encodeJPEG(pixels.constBits(), width, height, size_t(pixels.bytesPerLine()), 75, bytes);
    }
    // PNG stores colours not multiplied by alpha, so the conversion to RGBA8888 divides it out
    // again.
    QImage pixels =
        image.mPixels.convertToFormat(image.mHasAlpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    return encodePNG(pixels.constBits(), width, height, size_t(pixels.bytesPerLine()), image.mHasAlpha,
                     bytes);
}

} // namespace platform
