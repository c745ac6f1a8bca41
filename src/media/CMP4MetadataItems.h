// The cover art of MPEG-4 files. Its value is stored in one of two forms:
// - 'M4Cv': the item data — the MIME type of the image in ISO Latin 1, one zero byte, the image bytes;
// - 'MsCv': a cover-art reference dictionary naming the image's place in the provider's file
//   ("imageType", "start", "count"; older references give the type as "iType", 13 JPEG or 14 PNG).
#pragma once

#include "library/CMetadataItem.h"
#include "toolbox/CData.h"

class CMetadataValueProvider;

struct SMP4CoverArt
{
    // 'JPEG', 'PNG ' or 0 for none.
    OSType mImageType = 0;
    // Shared between copies.
    CData mImage;

    // New records owned by the caller, freed with destroy.
    static SMP4CoverArt* createEmpty();
    static SMP4CoverArt* create(OSType imageType, const CData& image);
    static SMP4CoverArt* copy(const SMP4CoverArt& other);
    // Empty data, a value without a zero byte and a value that ends with its zero byte give the empty
    // record; a MIME type that is neither PNG nor JPEG gives image type 0 with the image kept.
    static SMP4CoverArt* createFromItemData(const CData& itemData);
    static void destroy(SMP4CoverArt*& holder);

    // The 'M4Cv' value of the record.
    static CData getItemData(const SMP4CoverArt& record);

    OSType getImageType() const { return mImageType; }
    const CData& getImageData() const { return mImage; }
    bool isEmpty() const { return mImageType == 0; }
    // The same type and byte-equal images.
    bool operator==(const SMP4CoverArt& other) const = default;
};

class CMP4CoverArtMetadataItem : public CMetadataItem
{
public:
    // A new record owned by the caller: from 'M4Cv', else from the 'MsCv' reference with the image read
    // through the provider's getFileData (a reference whose bytes can't be read keeps its type with an
    // empty image); the empty record when the provider has neither.
    static SMP4CoverArt* getCoverArt(const CMetadataValueProvider& provider);
};
