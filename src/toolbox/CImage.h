// Encoded JPEG and PNG images read from a byte parceller and decoded into bitmaps, with the image types'
// file-name extensions and MIME types.
#pragma once

#include "toolbox/CBitmap.h"
#include "toolbox/Optional.h"
#include "toolbox/Types.h"

class CByteParceller;
class CImageInternals;
class CString;

class CImage
{
public:
    static constexpr OSType kImageTypeJPEG = 'JPEG';
    static constexpr OSType kImageTypePNG = 'PNG ';

    // Without a type, the type is detected from the bytes when the bitmap is made.
    CImage(const CByteParceller& byteParceller, const TOptional<OSType>& imageType = TOptional<OSType>());
    CImage(const CImage& other);
    CImage& operator=(const CImage& other);
    ~CImage();

    // Reads the bytes from the parceller's position to the end, closes the parceller and decodes them.
    // Data that can't be read, of no known type, or that fails to decode gives a 1 × 1 RGBA8888 bitmap with
    // all bytes 0 (transparent black).
    CBitmap getBitmap() const;

    static CBitmap decodeBitmap(const CByteParceller& byteParceller);

    // JPEG: the bytes start with a JPEG marker (FF D8 FF) or hold "JFIF" at bytes 6 to 9. PNG: the start of
    // the PNG signature (89 50 4E 47).
    static TOptional<OSType> getImageTypeFromData(const CData& data);
    // By the end of the lower-cased text: a bare extension or a whole file name.
    static TOptional<OSType> getImageTypeForExtension(const CString& extension);
    // "image/" is put in front of a lower-cased text without it.
    static TOptional<OSType> getImageTypeForMIMEType(const CString& mimeType);
    // ".jpg", ".png", or empty for other types.
    static CString getExtensionForImageType(OSType imageType);
    // "image/jpeg", "image/png", or empty for other types.
    static CString getMIMETypeForImageType(OSType imageType);

private:
    CImageInternals* mInternals;
};
