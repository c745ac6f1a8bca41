// The metadata items of the ID3 family. The picture item reads the attached picture of a value provider in
// any of the three forms a picture is stored in:
// - 'APIC': a picture frame body in ID3v2.3 layout;
// - 'API2': a picture frame body in ID3v2.2 layout;
// - 'APIs': a picture reference dictionary naming the frame body's place in the provider's file
//   ("id3TagVersion", "start", "count", with "imageType", "attachedPictureType" and "description").
#pragma once

#include "library/CMetadataItem.h"
#include "tags/id3/ID3TagFrameRecords.h"

class CMetadataValueProvider;

class CID3TagAttachedPictureMetadataItem : public CMetadataItem
{
public:
    // A new record owned by the caller: from 'APIC', else 'API2', else the frame body that 'APIs' points
    // at, read through the provider's getFileData; the empty record when the provider has none of them.
    static SID3TagAttachedPicture* getPicture(const CMetadataValueProvider& provider);
};
