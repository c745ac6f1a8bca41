/*
 * Converts pictures and comments between ID3 frames and the forms other tag families store, looks
 * up file type and codec names, and hands these functions to the library as one table. A converter
 * reads the found value from the provider, builds a temporary record, encodes or extracts what is
 * wanted and frees the record before it returns.
 */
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
        // Encoded while both records are still alive; they can be freed once the item data exists.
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

CData convertTextToID3Comment(UInt32 foundItemID, const CMetadataValueProvider& provider)
{
    CString text = provider.getString(foundItemID);
    // Without this exit an empty text would still be encoded as a body with its language code,
    // leaving a comment frame that says nothing.
    if (text.isEmpty())
        return CData();
    SID3TagComments* comments = nullptr;
    SID3TagComments::create(comments, CString("eng"), CString(), text);
    CData body = SID3TagComments::getFrameData(*comments);
    SID3TagComments::destroy(comments);
    return body;
}

CString convertID3CommentToText(UInt32 foundItemID, const CMetadataValueProvider& provider)
{
    static const CString sITunesPrefix("iTun");
    SID3TagComments* comments = nullptr;
    SID3TagComments::createFromFrameData(comments, provider.getData(foundItemID));
    // A description of "iTunNORM" gives the empty text, while "Mix notes" gives the comment's own
    // text.
    CString text = comments->mDescription.hasPrefix(sITunesPrefix) ? CString() : comments->mText;
    SID3TagComments::destroy(comments);
    return text;
}

CString getMediaFileTypeNameOrUnknown(UInt32 fileTypeID)
{
    return CMediaFileRegistry::getFileTypeNameForID(fileTypeID);
}

CString getMediaFileVideoCodecNameOrUnknown(UInt32 readInfoSelector, UInt32 codecID)
{
    // Any specific file type must have a read info before the registry is asked for the codec,
    // because it treats a missing one as fatal. The any-type selector skips this test.
    if ((readInfoSelector != kMediaFileAnyReadInfoSelector) &&
        (CMediaFileRegistry::getReadInfoForType(readInfoSelector) == nullptr))
        return CString("Unknown");
    return CMediaFileRegistry::getVideoCodecNameForID(readInfoSelector, codecID);
}

void installMediaFormatServices()
{
    // The table is filled completely before it is handed over in one call, so the library is not
    // given a half-set one.
    SMediaFormatServices services;
    services.mGetAudioDecoderNameForID = CAudioCodecRegistry::getDecoderNameForID;
    services.mGetFileTypeNameForID = getMediaFileTypeNameOrUnknown;
    services.mGetVideoCodecNameForID = getMediaFileVideoCodecNameOrUnknown;
    services.mConvertPicture = convertID3PictureAndMP4CoverArt;
    services.mConvertTextToComment = convertTextToID3Comment;
    services.mConvertCommentToText = convertID3CommentToText;
    CMediaFormatServices::setServices(services);
}
