// The older framework's image: a PNG or JPEG picture held as its encoded bytes, as a file, as a URL or as
// a decoded image, decoded on first use and written back to a file as PNG or JPEG. It also maps image
// types to and from MIME types, file-name endings and the leading bytes of data, and can crop its
// picture to the box around its pixels that are not wholly transparent.
//
// Copies share one record: the bytes, the file or URL, the type and the decoded picture. The record's
// count is not atomic: an image and its copies are used by one thread at a time.
#pragma once

#include "platform/Images.h"
#include "toolbox/CData.h"
#include "toolbox/Geometry.h"
#include "toolbox/Types.h"

class CFileX;
class CImageInternalsX;
class CString;
class CURLX;

constexpr OSType kImageErrorDomain = 'CIma';
constexpr ResultCode kImageUnknownTypeError = makeResultCode(kImageErrorDomain, 0);
constexpr ResultCode kImageCannotCreateError = makeResultCode(kImageErrorDomain, 1);

class CImageX
{
public:
    enum EImageType : UInt32 {
        kImageTypeNone = 0,
        kImageTypePNG = 'PNG ',
        kImageTypeJPEG = 'JPEG',
        // Given to the file and URL constructors: the type is found from the name.
        kImageTypeFromReference = 'FrRe',
    };

    // A missing file is logged and gives the empty image; type 0 is a failed assertion and gives the empty
    // image too. The file is read when the bytes or the picture are first needed.
    CImageX(const CFileX& file, UInt32 imageType);
    // Empty data is logged and gives the empty image; the type must be PNG or JPEG (an assertion).
    CImageX(const CData& data, UInt32 imageType);
    // Type 0 is a failed assertion. From the reference, a web URL's type comes from its text, any other's
    // from the last component of its path.
    CImageX(const CURLX& url, UInt32 imageType);
    // An image already decoded; its type stays kImageTypeFromReference and it has no bytes.
    explicit CImageX(const platform::ImageRef& image);
    CImageX(const CImageX& other);
    CImageX& operator=(const CImageX& other);
    ~CImageX();

    // 0 for the empty image.
    UInt32 getImageType() const;
    // The decoded picture's width and height; 0 × 0 when there is none.
    S2DSizeSInt32 getSize() const;
    // The decoded picture, made on first use; null for the empty image and for a picture that can't be
    // read or decoded (which is logged).
    platform::ImageRef getCGImageRef() const;
    // The encoded bytes; read once from the file when there are none yet. Empty for the empty image.
    CData getData() const;

    // Writes the picture encoded as PNG or JPEG into the file, created or emptied. Any other type answers
    // 'CIma' 0 and leaves the file alone; a picture that can't be encoded answers 'CIma' 1 (logged); a
    // file error answers its code. A file whose write failed is left open, so that destroying the file
    // object removes it. The image itself is not changed.
    [[nodiscard]] ResultCode writeToFile(CFileX& file, UInt32 imageType) const;

    // Crops the picture (for every copy) to the smallest box holding all pixels that are not wholly
    // transparent and answers the box, rows counted from the top. A wholly transparent picture of
    // W × H pixels answers W, H, 0, 0 and becomes a picture of no pixels.
    void trimTransparentBorders(SInt32& left, SInt32& top, SInt32& width, SInt32& height);

    // "image/" is put in front of a lower-cased text without it: "image/png" is PNG, "image/jpeg" and
    // "image/jpg" are JPEG, anything else 0.
    static UInt32 getImageTypeForMIMEType(const CString& mimeType);
    // The PNG signature's first 4 bytes, else "JFIF" at bytes 6 to 9, or "Exif" there after the JPEG
    // start-of-image marker; else 0.
    static UInt32 getImageTypeFromData(const CData& data);
    // By the end of the lower-cased text (a name or an extension): "png"; "jpg", "jpeg", "jpe", "jif",
    // "jfif" or "jfi"; else 0.
    static UInt32 getImageTypeForExtension(const CString& extension);
    // ".jpg", ".png", or empty for other types.
    static CString getExtensionForImageType(UInt32 imageType);
    // "image/jpeg", "image/png", or empty for other types.
    static CString getMIMETypeForImageType(UInt32 imageType);

    // Record sharing, for tests and diagnostics.
    bool sharesRecordWith(const CImageX& other) const;

private:
    CImageInternalsX* mInternals;
};
