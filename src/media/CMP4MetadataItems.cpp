#include "media/CMP4MetadataItems.h"

#include "framework/CImageX.h"
#include "library/CMetadataValueStorage.h"

#include <cstring>

SMP4CoverArt* SMP4CoverArt::createEmpty()
{
    return new SMP4CoverArt;
}

SMP4CoverArt* SMP4CoverArt::create(OSType imageType, const CData& image)
{
    return new SMP4CoverArt{imageType, image};
}

SMP4CoverArt* SMP4CoverArt::copy(const SMP4CoverArt& other)
{
    return new SMP4CoverArt(other);
}

SMP4CoverArt* SMP4CoverArt::createFromItemData(const CData& itemData)
{
    const UInt8* bytes = static_cast<const UInt8*>(itemData.getBytePtr());
    UInt32 length = itemData.getLength();
    // The MIME text is never read past the value's end: without its zero byte the value holds no image.
    const void* terminator = (length > 0) ? std::memchr(bytes, 0, length) : nullptr;
    if (terminator == nullptr)
        return createEmpty();
    UInt32 textLength = UInt32(static_cast<const UInt8*>(terminator) - bytes);
    if (textLength + 1 >= length)
        return createEmpty();

    CString mimeType = (textLength > 0) ? CString(reinterpret_cast<const char*>(bytes), textLength,
                                                  CString::kEncodingISOLatin)
                                        : CString();
    return create(CImageX::getImageTypeForMIMEType(mimeType),
                  CData(bytes + textLength + 1, length - textLength - 1));
}

void SMP4CoverArt::destroy(SMP4CoverArt*& holder)
{
    delete holder;
    holder = nullptr;
}

CData SMP4CoverArt::getItemData(const SMP4CoverArt& record)
{
    CString mimeType = CImageX::getMIMETypeForImageType(record.mImageType);
    CData itemData = mimeType.isEmpty() ? CData() : mimeType.getData(CString::kEncodingISOLatin);
    return itemData.appendData(CData::mZeroByte).appendData(record.mImage);
}

SMP4CoverArt* CMP4CoverArtMetadataItem::getCoverArt(const CMetadataValueProvider& provider)
{
    if (provider.hasValue('M4Cv'))
        return SMP4CoverArt::createFromItemData(provider.getData('M4Cv'));
    if (!provider.hasValue('MsCv'))
        return SMP4CoverArt::createEmpty();

    static const CString sImageTypeKey("imageType");
    static const CString sOlderImageTypeKey("iType");
    static const CString sStartKey("start");
    static const CString sCountKey("count");
    CDictionaryX reference = provider.getDictionary('MsCv');
    OSType imageType = reference.getUInt32(sImageTypeKey);
    if (imageType == 0) {
        // The flags of the 'covr' data atom.
        switch (reference.getUInt32(sOlderImageTypeKey)) {
        case 13:
            imageType = CImageX::kImageTypeJPEG;
            break;
        case 14:
            imageType = CImageX::kImageTypePNG;
            break;
        default:
            break;
        }
    }
    return SMP4CoverArt::create(
        imageType, provider.getFileData(reference.getUInt64(sStartKey), reference.getUInt32(sCountKey)));
}
