/*
 * Keeps one program-wide table of function pointers and forwards each call to the matching entry.
 * Each forwarder tests its own pointer first, so a table that is partly filled or was never set
 * gives fallback values instead of a call through null. The table and its flag have no lock, so
 * setServices has to finish before other threads call in.
 */
#include "library/MediaFormatServices.h"

namespace {

SMediaFormatServices sServices;
// Kept beside the table because the table can't tell: one installed with null entries still counts
// as installed.
bool sInstalled = false;

} // namespace

void CMediaFormatServices::setServices(const SMediaFormatServices& services)
{
    // Replaces the whole table, never merges: an entry left null here drops the one set before.
    sServices = services;
    sInstalled = true;
}

const SMediaFormatServices& CMediaFormatServices::getServices()
{
    // The live table, not a snapshot: a later setServices shows through a reference kept from
    // here.
    return sServices;
}

bool CMediaFormatServices::isInstalled()
{
    return sInstalled;
}

CString CMediaFormatServices::getAudioDecoderNameForID(UInt32 codecID)
{
    if (sServices.mGetAudioDecoderNameForID != nullptr)
        return sServices.mGetAudioDecoderNameForID(codecID);
    // Stands in for a missing entry only; what an installed entry answers for an ID it doesn't
    // know is passed on unchanged.
    return CString("Unknown Audio Codec");
}

CString CMediaFormatServices::getFileTypeNameForID(UInt32 fileTypeID)
{
    if (sServices.mGetFileTypeNameForID != nullptr)
        return sServices.mGetFileTypeNameForID(fileTypeID);
    return CString();
}

CString CMediaFormatServices::getVideoCodecNameForID(UInt32 readInfoSelector, UInt32 codecID)
{
    if (sServices.mGetVideoCodecNameForID != nullptr)
        return sServices.mGetVideoCodecNameForID(readInfoSelector, codecID);
    return CString();
}

CData CMediaFormatServices::convertPicture(UInt32 foundItemID, const CMetadataValueProvider& provider)
{
    if (sServices.mConvertPicture != nullptr)
        return sServices.mConvertPicture(foundItemID, provider);
    return CData();
}

CData CMediaFormatServices::convertTextToComment(UInt32 foundItemID, const CMetadataValueProvider& provider)
{
    if (sServices.mConvertTextToComment != nullptr)
        return sServices.mConvertTextToComment(foundItemID, provider);
    return CData();
}

CString CMediaFormatServices::convertCommentToText(UInt32 foundItemID, const CMetadataValueProvider& provider)
{
    if (sServices.mConvertCommentToText != nullptr)
        return sServices.mConvertCommentToText(foundItemID, provider);
    return CString();
}

void CMediaFormatServices::resetForTesting()
{
    sServices = SMediaFormatServices();
    sInstalled = false;
}
