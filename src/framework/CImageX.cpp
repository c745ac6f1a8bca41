#include "framework/CImageX.h"

#include "framework/CFileX.h"
#include "framework/CURLX.h"
#include "toolbox/Assertion.h"
#include "toolbox/CImage.h"
#include "toolbox/CLogFile.h"
#include "toolbox/CString.h"

#include <cstring>
#include <memory>
#include <vector>

// The record that every copy of an image shares.
struct SImageRecordX
{
    // Empty until known.
    CData mData;
    std::unique_ptr<CFileX> mFile;
    // Made on first use.
    platform::ImageRef mImage;
    UInt32 mImageType = CImageX::kImageTypeNone;
    std::unique_ptr<CURLX> mURL;
    SInt32 mReferenceCount = 1;
};

// Each handle has its own internals; the internals of copies point to the same record.
class CImageInternalsX
{
public:
    explicit CImageInternalsX(SImageRecordX* record) : mRecord(record) {}
    CImageInternalsX(const CImageInternalsX& other) : mRecord(other.mRecord)
    {
        if (mRecord != nullptr)
            mRecord->mReferenceCount++;
    }
    CImageInternalsX& operator=(const CImageInternalsX& other) = delete;
    ~CImageInternalsX() { release(); }

    void release()
    {
        if ((mRecord != nullptr) && (--mRecord->mReferenceCount == 0))
            delete mRecord;
        mRecord = nullptr;
    }

    // Null for the empty image.
    SImageRecordX* mRecord;
};

// Construction

CImageX::CImageX(const CFileX& file, UInt32 imageType) : mInternals(new CImageInternalsX(nullptr))
{
    // A picture whose file has gone (a deleted icon, say) is no reason to stop: it is the empty image.
    if (!file.exists()) {
        LogError(CString("unable to load image from file ") + file.getPathForDisplay(), CString());
        return;
    }
    if (AssertFailIf(imageType == kImageTypeNone))
        return;

    SImageRecordX* record = new SImageRecordX;
    record->mFile = std::make_unique<CFileX>(file);
    record->mImageType = (imageType == kImageTypeFromReference)
                             ? getImageTypeForExtension(file.getURL().getFilesystemLastPathComponent())
                             : imageType;
    mInternals->mRecord = record;
}

CImageX::CImageX(const CData& data, UInt32 imageType) : mInternals(new CImageInternalsX(nullptr))
{
    // Empty picture data (an empty picture tag) gives the empty image.
    if (data.isEmpty()) {
        LogError(CString("unable to load image from empty data"), CString());
        return;
    }
    if (AssertFailIf((imageType == kImageTypeNone) || (imageType == kImageTypeFromReference)))
        return;

    SImageRecordX* record = new SImageRecordX;
    record->mData = data;
    record->mImageType = imageType;
    mInternals->mRecord = record;
}

CImageX::CImageX(const CURLX& url, UInt32 imageType) : mInternals(new CImageInternalsX(nullptr))
{
    if (AssertFailIf(imageType == kImageTypeNone))
        return;

    SImageRecordX* record = new SImageRecordX;
    record->mURL = std::make_unique<CURLX>(url);
    if (imageType == kImageTypeFromReference)
        imageType = getImageTypeForExtension(url.isWebURL() ? url.getURLString()
                                                            : url.getFilesystemLastPathComponent());
    record->mImageType = imageType;
    mInternals->mRecord = record;
}

CImageX::CImageX(const platform::ImageRef& image) : mInternals(new CImageInternalsX(new SImageRecordX))
{
    mInternals->mRecord->mImage = image;
    mInternals->mRecord->mImageType = kImageTypeFromReference;
}

CImageX::CImageX(const CImageX& other) : mInternals(new CImageInternalsX(*other.mInternals)) {}

CImageX& CImageX::operator=(const CImageX& other)
{
    CImageInternalsX* internals = new CImageInternalsX(*other.mInternals);
    delete mInternals;
    mInternals = internals;
    return *this;
}

CImageX::~CImageX()
{
    delete mInternals;
}

bool CImageX::sharesRecordWith(const CImageX& other) const
{
    return (mInternals->mRecord != nullptr) && (mInternals->mRecord == other.mInternals->mRecord);
}

// Reading

// The whole file, read as a stream; empty when it can't be read (the file reports why).
static CData sReadFile(CFileX& file)
{
    if (file.open(CFileX::kOpenModeRead) != kNoError)
        return CData();
    UInt64 size = file.getSize();
    UInt64 result = kNoError;
    CData data = (size <= 0xFFFFFFFF) ? file.readData(size, result) : CData();
    (void)file.close();
    return data;
}

UInt32 CImageX::getImageType() const
{
    const SImageRecordX* record = mInternals->mRecord;
    return (record != nullptr) ? record->mImageType : UInt32(kImageTypeNone);
}

S2DSizeSInt32 CImageX::getSize() const
{
    platform::ImageRef image = getCGImageRef();
    if (!image)
        return S2DSizeSInt32{0, 0};
    return S2DSizeSInt32{platform::getImageWidth(*image), platform::getImageHeight(*image)};
}

platform::ImageRef CImageX::getCGImageRef() const
{
    SImageRecordX* record = mInternals->mRecord;
    if (record == nullptr)
        return nullptr;
    if (record->mImage)
        return record->mImage;

    // The bytes come from the record, else from its file, else from its URL when that names a file. A
    // picture that can't be read is logged and gives no image.
    CData data = record->mData;
    if (data.isEmpty()) {
        if (record->mFile) {
            CFileX file(*record->mFile);
            data = sReadFile(file);
        } else if (record->mURL) {
            if (record->mURL->getURLString().hasPrefix(CString("file:"))) {
                CFileX file(*record->mURL);
                data = sReadFile(file);
            } else
                LogError(CString("unable to load image from URL ") + record->mURL->getURLString(), CString());
        } else {
            AssertFailIfNil(static_cast<const void*>(nullptr));
            return nullptr;
        }
        if (data.isEmpty())
            return nullptr;
    }

    platform::EImageEncoding encoding;
    if (record->mImageType == kImageTypeJPEG)
        encoding = platform::kImageEncodingJPEG;
    else if (record->mImageType == kImageTypePNG)
        encoding = platform::kImageEncodingPNG;
    else {
        LogErrorCode(kImageUnknownTypeError, CString("creating image"));
        return nullptr;
    }
    record->mImage = platform::createImageFromEncodedData(data.getBytePtr(), data.getLength(), encoding);
    // Damaged picture data (from a tag, say) is reported, not fatal.
    if (!record->mImage)
        LogError(CString("unable to decode image data"), CString("creating image"));
    return record->mImage;
}

CData CImageX::getData() const
{
    SImageRecordX* record = mInternals->mRecord;
    if (record == nullptr)
        return CData();
    if (record->mData.isEmpty() && record->mFile) {
        CFileX file(*record->mFile);
        record->mData = sReadFile(file);
    }
    return record->mData;
}

// Writing

ResultCode CImageX::writeToFile(CFileX& file, UInt32 imageType) const
{
    if ((imageType != kImageTypeJPEG) && (imageType != kImageTypePNG))
        return kImageUnknownTypeError;

    platform::ImageRef image = getCGImageRef();
    std::vector<unsigned char> bytes;
    if (!image || !platform::encodeImage(*image,
                                         (imageType == kImageTypeJPEG) ? platform::kImageEncodingJPEG
                                                                       : platform::kImageEncodingPNG,
                                         bytes)) {
        LogErrorCode(kImageCannotCreateError, CString("finalizing destination"));
        return kImageCannotCreateError;
    }

    ResultCode result = file.open(CFileX::kOpenModeWriteTemporary);
    if (result != kNoError)
        return result;
    result = file.write(bytes.data(), bytes.size());
    // After a failed write the file stays open: destroying the file object removes what was written.
    if (result != kNoError)
        return result;
    return file.close();
}

// Trimming

void CImageX::trimTransparentBorders(SInt32& left, SInt32& top, SInt32& width, SInt32& height)
{
    left = top = width = height = 0;
    platform::ImageRef image = getCGImageRef();
    if (!image)
        return;
    SInt32 imageWidth = platform::getImageWidth(*image), imageHeight = platform::getImageHeight(*image);
    if ((imageWidth == 0) || (imageHeight == 0))
        return;

    // Read from the decoded pixels themselves: a picture costs one pass over what was decoded, and its
    // visible part is the only copy made.
    if (!platform::findVisibleRect(*image, left, top, width, height)) {
        left = imageWidth;
        top = imageHeight;
    }
    mInternals->mRecord->mImage = platform::createImageInRect(image, left, top, width, height);
}

// Image types

UInt32 CImageX::getImageTypeForMIMEType(const CString& mimeType)
{
    static const CString sImagePrefix("image/");
    CString lowercased = mimeType.lowercased();
    if (!lowercased.hasPrefix(sImagePrefix))
        lowercased = sImagePrefix + lowercased;
    if (lowercased.equals(CString("image/png"), CString::kCompareFlagsDefault))
        return kImageTypePNG;
    if (lowercased.equals(CString("image/jpeg"), CString::kCompareFlagsDefault) ||
        lowercased.equals(CString("image/jpg"), CString::kCompareFlagsDefault))
        return kImageTypeJPEG;
    return kImageTypeNone;
}

UInt32 CImageX::getImageTypeFromData(const CData& data)
{
    const UInt8* bytes = static_cast<const UInt8*>(data.getBytePtr());
    UInt32 length = data.getLength();
    if ((length >= 4) && (bytes[0] == 0x89) && (bytes[1] == 0x50) && (bytes[2] == 0x4E) && (bytes[3] == 0x47))
        return kImageTypePNG;
    // The identifier of the application segment that follows the start-of-image marker: JFIF, or Exif as
    // cameras and many tagging programs write.
    if ((length >= 10) &&
        ((std::memcmp(bytes + 6, "JFIF", 4) == 0) ||
         ((bytes[0] == 0xFF) && (bytes[1] == 0xD8) && (std::memcmp(bytes + 6, "Exif", 4) == 0))))
        return kImageTypeJPEG;
    return kImageTypeNone;
}

UInt32 CImageX::getImageTypeForExtension(const CString& extension)
{
    return CImage::getImageTypeForExtension(extension).getValue(OSType(kImageTypeNone));
}

CString CImageX::getExtensionForImageType(UInt32 imageType)
{
    return CImage::getExtensionForImageType(imageType);
}

CString CImageX::getMIMETypeForImageType(UInt32 imageType)
{
    return CImage::getMIMETypeForImageType(imageType);
}
