/*
 * Holds a block of pixels, either allocated here or handed in by the caller, and changes it both
 * directly and through a platform drawing context laid over the same memory. The context is made
 * on first request and kept until the pixels are replaced. Size, row bytes and pixel pointer
 * belong together: a refused size or failed allocation leaves a bitmap of size 0 without pixels.
 * Mind the coordinates: setPixel and setPixels count rows from the top, clearPixels from the
 * bottom.
 */
#include "framework/CBitmapX.h"

#include "framework/CImageX.h"
#include "platform/BitmapContext.h"
#include "toolbox/Assertion.h"
#include "toolbox/BitmapDrawing.h"
#include "toolbox/CColor.h"

#include <cstdlib>
#include <cstring>

// The state behind a bitmap. The pixel at x, y starts at mPixels + y * mRowBytes + x *
// mBytesPerPixel; for pixels handed in, mRowBytes may be larger than the width needs.
struct CBitmapX::SRecord
{
    SInt32 mPixelFormat = CBitmap::kPixelFormatRGBA8888;
    // Decides whether releasePixels frees the block. It does so with std::free, so memory handed
    // over with ownership must come from malloc or its relatives.
    bool mOwnsPixels = false;
    SInt32 mWidth = 0;
    SInt32 mHeight = 0;
    UInt8* mPixels = nullptr;
    SInt32 mBytesPerPixel = 4;
    SInt32 mRowBytes = 0;
    // Made on first need.
    std::unique_ptr<platform::CBitmapContext> mContext;

    ~SRecord() { releasePixels(); }

    void releasePixels()
    {
        // The context was built on the pixel pointer, so it goes before the memory does.
        mContext.reset();
        if (mOwnsPixels)
            std::free(mPixels);
        mPixels = nullptr;
        mOwnsPixels = false;
    }

    // Zeroed, packed and owned pixels of the size; a store beyond the largest bitmap is a failed assertion
    // and leaves none.
    void allocatePixels(SInt32 width, SInt32 height)
    {
        // The old pixels are dropped, not carried over. The size stays 0 until the allocation has
        // succeeded, so both early returns leave a consistent empty bitmap.
        releasePixels();
        mWidth = mHeight = mRowBytes = 0;
        // Computed in 64 bits, so that the limit is tested against the true size: 40000 by 40000
        // pixels of 4 bytes need 6,400,000,000 bytes, more than 32 bits can hold.
        UInt64 rowBytes = UInt64(width) * UInt64(mBytesPerPixel);
        if (AssertFailIf(rowBytes * UInt64(height) > CBitmap::kMaxPixelByteCount))
            return;
        // calloc of no bytes may answer null, which is no pixels all the same.
        mPixels = static_cast<UInt8*>(std::calloc(size_t(rowBytes * UInt64(height)), 1));
        if ((rowBytes * UInt64(height) > 0) && AssertFailIfNil(mPixels))
            return;
        mOwnsPixels = true;
        mWidth = width;
        mHeight = height;
        mRowBytes = SInt32(rowBytes);
    }
};

// Construction

CBitmapX::CBitmapX(const S2DSizeSInt32& size, SInt32 pixelFormat, void* pixels, UInt16 rowBytes,
                   bool ownsPixels)
    : mRecord(std::make_unique<SRecord>())
{
    mRecord->mPixelFormat = pixelFormat;
    // Must be known before allocatePixels runs, which derives the row length from it.
    mRecord->mBytesPerPixel = CBitmap::getBytesPerPixel(pixelFormat);
    if (AssertFailIf(size.mWidth < 1) || AssertFailIf(size.mHeight < 1))
        return;
    if (pixels != nullptr) {
        // The memory is used in place, neither copied nor cleared. With rowBytes 0, a width of 10
        // at 4 bytes per pixel gives rows of 40 bytes; rows above 65535 bytes can only be
        // described this way, as the parameter has 16 bits.
        mRecord->mPixels = static_cast<UInt8*>(pixels);
        mRecord->mOwnsPixels = ownsPixels;
        mRecord->mWidth = size.mWidth;
        mRecord->mHeight = size.mHeight;
        // Row bytes 0 stand for packed rows.
        mRecord->mRowBytes = (rowBytes != 0) ? SInt32(rowBytes) : size.mWidth * mRecord->mBytesPerPixel;
    } else
        mRecord->allocatePixels(size.mWidth, size.mHeight);
}

// The record keeps its default format, RGBA8888 with 4 bytes per pixel. The image is drawn to fill
// the whole bitmap; without a picture or a valid context, the allocated pixels stay zeroed.
CBitmapX::CBitmapX(const CImageX& image) : mRecord(std::make_unique<SRecord>())
{
    if (AssertFailIf(image.getImageType() == CImageX::kImageTypeNone))
        return;
    platform::ImageRef picture = image.getCGImageRef();
    S2DSizeSInt32 size = image.getSize();
    mRecord->allocatePixels(size.mWidth, size.mHeight);
    if (platform::CBitmapContext* context = (picture ? getCGContext() : nullptr))
        context->drawImage(*picture, 0.0, 0.0, double(size.mWidth), double(size.mHeight));
}

// The copy owns its pixels even when the source only borrows them, and it makes its own context
// when one is needed.
CBitmapX::CBitmapX(const CBitmapX& other) : mRecord(std::make_unique<SRecord>())
{
    const SRecord& source = *other.mRecord;
    mRecord->mPixelFormat = source.mPixelFormat;
    mRecord->mBytesPerPixel = source.mBytesPerPixel;
    if (source.mPixels == nullptr)
        return;
    mRecord->allocatePixels(source.mWidth, source.mHeight);
    if (mRecord->mPixels == nullptr)
        return;
    // Row by row: the other's rows may be longer than the packed rows of the copy.
    size_t packedRowBytes = size_t(mRecord->mRowBytes);
    // With 40 bytes of pixels in source rows of 48 bytes, row 2 is read at offset 96 and written
    // at offset 80.
    for (SInt32 y = 0; y < source.mHeight; y++)
        std::memcpy(mRecord->mPixels + size_t(y) * packedRowBytes,
                    source.mPixels + size_t(y) * size_t(source.mRowBytes), packedRowBytes);
}

// Defined here, where SRecord is complete, because the unique_ptr must be able to delete it.
CBitmapX::~CBitmapX() = default;

// An unchanged size keeps the pixels. Any other valid size discards them for zeroed ones owned by
// the bitmap, so pixel pointers and contexts fetched earlier must not be used afterwards.
void CBitmapX::resize(const S2DSizeSInt32& size)
{
    if ((size.mWidth == mRecord->mWidth) && (size.mHeight == mRecord->mHeight))
        return;
    if (AssertFailIf(size.mWidth < 1) || AssertFailIf(size.mHeight < 1))
        return;
    mRecord->allocatePixels(size.mWidth, size.mHeight);
}

// Accessors

S2DSizeSInt32 CBitmapX::getSize() const
{
    return S2DSizeSInt32{mRecord->mWidth, mRecord->mHeight};
}

void* CBitmapX::getPixels() const
{
    return mRecord->mPixels;
}

SInt32 CBitmapX::getBytesPerPixel() const
{
    return mRecord->mBytesPerPixel;
}

SInt32 CBitmapX::getRowBytes() const
{
    return mRecord->mRowBytes;
}

// The record keeps ownership of the context. Callers must be ready for null, which is the answer
// whenever the context is not valid.
platform::CBitmapContext* CBitmapX::getCGContext()
{
    SRecord& record = *mRecord;
    if (!record.mContext) {
        platform::CBitmapContext::Layout layout = platform::CBitmapContext::kLayoutUnsupported;
        if (record.mPixelFormat == CBitmap::kPixelFormatRGBA8888)
            layout = platform::CBitmapContext::kLayoutRGBAPremultiplied;
        else if (record.mPixelFormat == CBitmap::kPixelFormatARGB8888)
            layout = platform::CBitmapContext::kLayoutARGBPremultiplied;
        // Stored even if it turns out invalid, so later calls do not build it again.
        record.mContext = std::make_unique<platform::CBitmapContext>(
            record.mPixels, record.mWidth, record.mHeight, size_t(record.mRowBytes), layout);
    }
    return record.mContext->isValid() ? record.mContext.get() : nullptr;
}

// Pixels

void CBitmapX::setPixel(const S2DPointSInt32& point, const CColor& color)
{
    SRecord& record = *mRecord;
    if (AssertFailIf((point.mX < 0) || (point.mX >= record.mWidth)))
        return;
    if (AssertFailIf((point.mY < 0) || (point.mY >= record.mHeight)))
        return;
    // With 4 bytes per pixel and rows of 40 bytes, the point 3, 2 lies at offset 12 + 80 = 92.
    writeBitmapPixel(record.mPixels + size_t(point.mX) * size_t(record.mBytesPerPixel) +
                         size_t(point.mY) * size_t(record.mRowBytes),
                     record.mPixelFormat, color);
}

// The checks of a rectangle that is cleared or filled: it must lie inside the bitmap and have no negative
// size. False when one failed, reported against the operation.
static bool sCheckRectInside(const S2DRectSInt32& rect, SInt32 width, SInt32 height, const char* function)
{
    // Widened to 64 bits so that the sums below cannot overflow: an origin of 10 plus a width of
    // 2147483647 no longer fits in 32 bits. The first failed check ends the chain, so one bad
    // rectangle reports once.
    SInt64 x = rect.mOrigin.mX, y = rect.mOrigin.mY, rectWidth = rect.mSize.mWidth,
           rectHeight = rect.mSize.mHeight;
    return !(AssertFailIfNamed((x < 0) || (x >= width), function) ||
             AssertFailIfNamed((y < 0) || (y >= height), function) ||
             AssertFailIfNamed((x + rectWidth < 0) || (x + rectWidth > width), function) ||
             AssertFailIfNamed((y + rectHeight < 0) || (y + rectHeight > height), function) ||
             AssertFailIfNamed(rectWidth < 0, function) || AssertFailIfNamed(rectHeight < 0, function));
}

void CBitmapX::clearPixels(const S2DRectSInt32& rect)
{
    if (!sCheckRectInside(rect, mRecord->mWidth, mRecord->mHeight, "clearPixels"))
        return;
    // An empty rectangle passes the checks if its origin is inside the bitmap, and has nothing to
    // clear.
    if ((rect.mSize.mHeight <= 0) || (rect.mSize.mWidth == 0))
        return;
    // In the context's coordinates: rows count from the bottom.
    if (platform::CBitmapContext* context = getCGContext())
        context->clearRect(double(rect.mOrigin.mX), double(rect.mOrigin.mY), double(rect.mSize.mWidth),
                           double(rect.mSize.mHeight));
}

void CBitmapX::clearPixels()
{
    // A bitmap without pixels has nothing to clear.
    if ((mRecord->mWidth < 1) || (mRecord->mHeight < 1))
        return;
    // The guard above matters here: in a bitmap of size 0 the origin 0, 0 would already fail the
    // check for lying inside.
    clearPixels(S2DRectSInt32{{0, 0}, {mRecord->mWidth, mRecord->mHeight}});
}

void CBitmapX::setPixels(const S2DRectSInt32& rect, const CColor& color)
{
    SRecord& record = *mRecord;
    if (!sCheckRectInside(rect, record.mWidth, record.mHeight, "setPixels"))
        return;
    if ((rect.mSize.mHeight <= 0) || (rect.mSize.mWidth == 0))
        return;

    // Pixels of 4 bytes are written straight to memory and need no context; other sizes go through
    // the context below.
    if (record.mBytesPerPixel == 4) {
        // Rows count from the top: the first row in memory is row 0.
        UInt8 pattern[4];
        // The color is converted once, and the same 4 bytes are then copied to each pixel.
        getBitmapFillBytes(record.mPixelFormat, color, pattern);
        for (SInt32 row = rect.mOrigin.mY; row < rect.mOrigin.mY + rect.mSize.mHeight; row++) {
            UInt8* pixel =
                record.mPixels + size_t(rect.mOrigin.mX) * 4 + size_t(row) * size_t(record.mRowBytes);
            for (SInt32 column = 0; column < rect.mSize.mWidth; column++, pixel += 4)
                std::memcpy(pixel, pattern, 4);
        }
    } else if (platform::CBitmapContext* context = getCGContext()) {
        // Flipped so that rows count from the top here too.
        context->setFillColor(color.getRed(), color.getGreen(), color.getBlue(), color.getAlpha());
        // The negative height makes the rectangle extend downwards from its top edge. In a bitmap
        // 100 high, y 10 and height 20 start at 90 and reach down to 70, which are rows 10 to 29
        // from the top.
        context->fillRect(double(rect.mOrigin.mX), double(record.mHeight - rect.mOrigin.mY),
                          double(rect.mSize.mWidth), -double(rect.mSize.mHeight));
    }
}
