/*
 * Turns encoded bytes into a bitmap: getBitmap reads the parceller to its end, settles the type
 * and lets the platform decoder write into the memory that CBitmapStorage provides. Copies of an
 * image share one internals object, and with it the parceller and the detected type. The decoded
 * bitmap is not kept, so each getBitmap call reads and decodes again. The static methods translate
 * between image types and data, extensions and MIME types.
 */
#include "toolbox/CImage.h"

#include "platform/ImageDecoders.h"
#include "toolbox/CByteParceller.h"
#include "toolbox/CString.h"
#include "toolbox/ReferenceCountable.h"

#include <cstring>
#include <memory>

class CImageInternals : public TReferenceCountable<CImageInternals>
{
public:
    CImageInternals(const CByteParceller& byteParceller, const TOptional<OSType>& imageType)
        : mByteParceller(byteParceller), mImageType(imageType)
    {
    }

    CByteParceller mByteParceller;
    // Filled in by detection on first use when not given.
    TOptional<OSType> mImageType;
};

CImage::CImage(const CByteParceller& byteParceller, const TOptional<OSType>& imageType)
    : mInternals(new CImageInternals(byteParceller, imageType))
{
}

CImage::CImage(const CImage& other) : mInternals(other.mInternals->addReference()) {}

CImage& CImage::operator=(const CImage& other)
{
    CImageInternals* internals = other.mInternals->addReference();
    mInternals->removeReference();
    mInternals = internals;
    return *this;
}

CImage::~CImage()
{
    mInternals->removeReference();
}

// Decoding

namespace {

// Makes the bitmap the decoder writes into: RGB888 for 3 bytes a pixel, RGBA8888 for 4, with packed rows.
class CBitmapStorage : public platform::CDecodedImageStorage
{
public:
    // Null refuses the image. Otherwise the pointer leads into mBitmap's own pixels, so it is good
    // only as long as this storage keeps that bitmap.
    unsigned char* prepare(const platform::SDecodedImageLayout& layout) override
    {
        // Images beyond what a bitmap can hold are refused.
        unsigned width = layout.mWidth, height = layout.mHeight, bytesPerPixel = layout.mBytesPerPixel;
        // These tests must come before the bitmap is made: they keep the casts to SInt32 in range.
        // The row length is checked before it is multiplied, which bounds it below 2^33; with a
        // height below 2^31 the product fits 64 bits. A 100 × 50 image of 3 bytes a pixel must
        // have rows of 300 bytes, 15000 in all.
        if ((width < 1) || (height < 1) || (width > 0x7FFFFFFF) || (height > 0x7FFFFFFF) ||
            ((bytesPerPixel != 3) && (bytesPerPixel != 4)) ||
            (layout.mRowBytes != size_t(width) * bytesPerPixel) ||
            (UInt64(layout.mRowBytes) * height > CBitmap::kMaxPixelByteCount))
            return nullptr;

        SInt32 pixelFormat =
            (bytesPerPixel == 3) ? CBitmap::kPixelFormatRGB888 : CBitmap::kPixelFormatRGBA8888;
        // The bitmap chooses its own row length, so it has to exist before that can be compared
        // with the decoder's.
        mBitmap = std::make_unique<CBitmap>(S2DSizeSInt32{SInt32(width), SInt32(height)}, pixelFormat);
        // The decoder writes packed rows.
        if (size_t(mBitmap->getRowBytes()) != layout.mRowBytes)
            return nullptr;
        return static_cast<unsigned char*>(mBitmap->getPixels().getMutableBytePtr());
    }

    // Stays null when prepare refuses the layout before making a bitmap.
    std::unique_ptr<CBitmap> mBitmap;
};

} // namespace

// What undecodable data gives: one transparent black pixel.
static CBitmap sEmptyBitmap()
{
    return CBitmap(S2DSizeSInt32{1, 1}, CBitmap::kPixelFormatRGBA8888);
}

CBitmap CImage::getBitmap() const
{
    ResultCode result = kNoError;
    CData data = mInternals->mByteParceller.readRemainingData(result);
    // Closed before the result is looked at, so a failed read closes the parceller too.
    mInternals->mByteParceller.close();
    if (result != kNoError)
        return sEmptyBitmap();

    // A type given at construction is used without looking at the data. A detected one is stored
    // in the shared internals and so serves every copy.
    if (!mInternals->mImageType.hasValue())
        mInternals->mImageType = getImageTypeFromData(data);
    // Data of no known type (a GIF or BMP picture, say) is no image we can decode.
    if (!mInternals->mImageType.hasValue())
        return sEmptyBitmap();

    CBitmapStorage storage;
    // Detection answers JPEG or PNG only, so whatever is not JPEG goes to the PNG decoder; a third
    // type needs its own branch here.
    bool decoded = (*mInternals->mImageType == kImageTypeJPEG)
                       ? platform::decodeJPEG(data.getBytePtr(), data.getLength(), storage)
                       : platform::decodePNG(data.getBytePtr(), data.getLength(), storage);
    // Both tests count: a bitmap may exist although decoding failed later, and the pointer must
    // not be null when it is dereferenced.
    return (decoded && storage.mBitmap) ? *storage.mBitmap : sEmptyBitmap();
}

CBitmap CImage::decodeBitmap(const CByteParceller& byteParceller)
{
    return CImage(byteParceller).getBitmap();
}

// Image types

TOptional<OSType> CImage::getImageTypeFromData(const CData& data)
{
    const UInt8* bytes = static_cast<const UInt8*>(data.getBytePtr());
    UInt32 length = data.getLength();
    // Each length test stands before the reads it covers, so short or empty data is never read
    // past its end: "JFIF" at offset 6 needs 6 + 4 = 10 bytes.
    if ((length >= 10) && (std::memcmp(bytes + 6, "JFIF", 4) == 0))
        return kImageTypeJPEG;
    // Every JPEG starts with the start-of-image marker and another marker: JFIF, Exif and the rest.
    if ((length >= 3) && (bytes[0] == 0xFF) && (bytes[1] == 0xD8) && (bytes[2] == 0xFF))
        return kImageTypeJPEG;
    if ((length >= 4) && (bytes[0] == 0x89) && (bytes[1] == 0x50) && (bytes[2] == 0x4E) && (bytes[3] == 0x47))
        return kImageTypePNG;
    return TOptional<OSType>();
}

TOptional<OSType> CImage::getImageTypeForExtension(const CString& extension)
{
    static const char* const sJPEGExtensions[] = {"jpg", "jpeg", "jpe", "jif", "jfif", "jfi"};
    CString lowercased = extension.lowercased();
    // No dot is required before the suffix: "jpg", ".jpg" and "photo.JPG" all match.
    for (const char* jpegExtension : sJPEGExtensions)
        if (lowercased.hasSuffix(CString(jpegExtension)))
            return kImageTypeJPEG;
    if (lowercased.hasSuffix(CString("png")))
        return kImageTypePNG;
    return TOptional<OSType>();
}

TOptional<OSType> CImage::getImageTypeForMIMEType(const CString& mimeType)
{
    static const CString sImagePrefix("image/");
    CString lowercased = mimeType.lowercased();
    // "PNG" becomes "image/png" here. The whole text is compared afterwards, so a type followed by
    // parameters, such as "image/png; a=b", is not recognised.
    if (!lowercased.hasPrefix(sImagePrefix))
        lowercased = sImagePrefix + lowercased;
    if ((lowercased == CString("image/jpeg")) || (lowercased == CString("image/jpg")))
        return kImageTypeJPEG;
    if (lowercased == CString("image/png"))
        return kImageTypePNG;
    return TOptional<OSType>();
}

CString CImage::getExtensionForImageType(OSType imageType)
{
    // The period is part of the result, whereas CFilesystemPath::appendingExtension puts in one of
    // its own.
    switch (imageType) {
    case kImageTypePNG:
        return CString(".png");
    case kImageTypeJPEG:
        return CString(".jpg");
    default:
        return CString();
    }
}

CString CImage::getMIMETypeForImageType(OSType imageType)
{
    switch (imageType) {
    case kImageTypePNG:
        return CString("image/png");
    case kImageTypeJPEG:
        return CString("image/jpeg");
    default:
        return CString();
    }
}
