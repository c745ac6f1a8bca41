#include "tags/id3/CID3TagMetadataItems.h"

#include "library/CMetadataValueStorage.h"

SID3TagAttachedPicture* CID3TagAttachedPictureMetadataItem::getPicture(const CMetadataValueProvider& provider)
{
    SID3TagAttachedPicture* picture = nullptr;
    if (provider.hasValue('APIC'))
        SID3TagAttachedPicture::createFromFrameData(picture, provider.getData('APIC'),
                                                    kID3TagVersionIndexID3v23);
    else if (provider.hasValue('API2'))
        SID3TagAttachedPicture::createFromFrameData(picture, provider.getData('API2'),
                                                    kID3TagVersionIndexID3v22);
    else if (provider.hasValue('APIs')) {
        static const CString sVersionKey("id3TagVersion");
        static const CString sStartKey("start");
        static const CString sCountKey("count");
        CDictionaryX reference = provider.getDictionary('APIs');
        UInt8 versionIndex = reference.getUInt8(sVersionKey, kID3TagVersionIndexID3v23);
        CData body = provider.getFileData(reference.getUInt64(sStartKey), reference.getUInt32(sCountKey));
        SID3TagAttachedPicture::createFromFrameData(picture, body, versionIndex);
    } else
        SID3TagAttachedPicture::createEmpty(picture);
    return picture;
}
