#include "media/MediaFormatServicesInstall.h"

#include "library/MediaFormatServices.h"
#include "media/CMP4MetadataItems.h"
#include "media/codecs/CAudioCodecRegistry.h"
#include "media/files/CMediaFileRegistry.h"
#include "tags/id3/CID3TagMetadataItems.h"

CData convertID3PictureAndMP4CoverArt(UInt32 foundItemID, const CMetadataValueProvider& provider)
{
    if (foundItemID == 'APIC') {
        SID3TagAttachedPicture* picture = CID3TagAttachedPictureMetadataItem::getPicture(provider);
        SMP4CoverArt* coverArt = SMP4CoverArt::create(picture->getImageType(), picture->getImageData());
        CData itemData = SMP4CoverArt::getItemData(*coverArt);
        SMP4CoverArt::destroy(coverArt);
        SID3TagAttachedPicture::destroy(picture);
        return itemData;
    }

    // Picture type 3 is the front cover.
    SMP4CoverArt* coverArt = CMP4CoverArtMetadataItem::getCoverArt(provider);
    SID3TagAttachedPicture* picture = nullptr;
    SID3TagAttachedPicture::create(picture, coverArt->getImageType(), coverArt->getImageData(), 3, CString());
    CData frameData = SID3TagAttachedPicture::getFrameData(*picture, kID3TagVersionIndexID3v23);
    SID3TagAttachedPicture::destroy(picture);
    SMP4CoverArt::destroy(coverArt);
    return frameData;
}

CString getMediaFileTypeNameOrUnknown(UInt32 fileTypeID)
{
    return CMediaFileRegistry::getFileTypeNameForID(fileTypeID);
}

CString getMediaFileVideoCodecNameOrUnknown(UInt32 readInfoSelector, UInt32 codecID)
{
    if ((readInfoSelector != kMediaFileAnyReadInfoSelector) &&
        (CMediaFileRegistry::getReadInfoForType(readInfoSelector) == nullptr))
        return CString("Unknown");
    return CMediaFileRegistry::getVideoCodecNameForID(readInfoSelector, codecID);
}

void installMediaFormatServices()
{
    SMediaFormatServices services;
    services.mGetAudioDecoderNameForID = CAudioCodecRegistry::getDecoderNameForID;
    services.mGetFileTypeNameForID = getMediaFileTypeNameOrUnknown;
    services.mGetVideoCodecNameForID = getMediaFileVideoCodecNameOrUnknown;
    services.mConvertPicture = convertID3PictureAndMP4CoverArt;
    CMediaFormatServices::setServices(services);
}
