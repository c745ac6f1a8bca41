// What the metadata items of this library need of the media file and codec layer above it: the names its
// registries give to codec and file type IDs, the conversion between an ID3 attached picture and MP4
// cover art, and the conversion between an ID3 comment record and a plain comment text. The media file
// registry installs the table during its start-up, which runs before the application's metadata set-up; tests
// install doubles. An empty entry answers as described below.
#pragma once

#include "library/CMetadataRegistry.h"
#include "toolbox/CString.h"

// The read-info selector that searches the video codec lists of every file type.
constexpr OSType kMediaFileAnyReadInfoSelector = 'FAny';

struct SMediaFormatServices
{
    // The name of the registered audio codec with a decoder for the ID; empty entry: "Unknown Audio Codec".
    CString (*mGetAudioDecoderNameForID)(UInt32 codecID) = nullptr;
    // The display name of a file type; empty entry: the empty text.
    CString (*mGetFileTypeNameForID)(UInt32 fileTypeID) = nullptr;
    // The name of a video codec in the file type of the selector ('FAny': every file type in registration
    // order); empty entry: the empty text.
    CString (*mGetVideoCodecNameForID)(UInt32 readInfoSelector, UInt32 codecID) = nullptr;
    // The 'APIC' value made from the provider's 'M4Cv' cover art, or the 'M4Cv' value made from its 'APIC'
    // picture, by the found item; empty entry: empty data.
    MetadataDataConverterProc mConvertPicture = nullptr;
    // The 'COMM' value (an ID3 comment frame body) holding the provider's text at the found item; empty
    // entry: empty data.
    MetadataDataConverterProc mConvertTextToComment = nullptr;
    // The text of the provider's ID3 comment at the found item; empty entry: the empty text.
    MetadataStringConverterProc mConvertCommentToText = nullptr;
};

class CMediaFormatServices
{
public:
    // Installs the table; from then on the media layer counts as started.
    static void setServices(const SMediaFormatServices& services);
    static const SMediaFormatServices& getServices();
    static bool isInstalled();

    static CString getAudioDecoderNameForID(UInt32 codecID);
    static CString getFileTypeNameForID(UInt32 fileTypeID);
    static CString getVideoCodecNameForID(UInt32 readInfoSelector, UInt32 codecID);
    static CData convertPicture(UInt32 foundItemID, const CMetadataValueProvider& provider);
    static CData convertTextToComment(UInt32 foundItemID, const CMetadataValueProvider& provider);
    static CString convertCommentToText(UInt32 foundItemID, const CMetadataValueProvider& provider);

    // Back to no table (tests only).
    static void resetForTesting();
};
