// The cover art of MPEG-4 files. Its value is stored in one of two forms:
// - 'M4Cv': the item data — the MIME type of the image in ISO Latin 1, one zero byte, the image bytes;
// - 'MsCv': a cover-art reference dictionary naming the image's place in the provider's file
//   ("imageType", "start", "count"; older references give the type as "iType", 13 JPEG or 14 PNG).
#pragma once

#include "library/CMetadataItem.h"
#include "toolbox/CData.h"

class CImageX;
class CMetadataValueProvider;

// The family of the iTunes-style items of MPEG-4 files.
inline constexpr UInt32 kMP4MetadataFamilyID = 'MP4 ';
inline constexpr UInt32 kMP4CoverArtItemID = 'M4Cv';
inline constexpr UInt32 kMP4CoverArtReferenceID = 'MsCv';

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

// "MPEG 4".
CString getMP4MetadataFamilyName();
// The item's short name ("Album"), qualified "Album (MPEG 4)"; empty for an ID outside the family.
CString getMP4MetadataItemName(UInt32 itemID, bool qualified);
// "PNG: View/Edit by clicking icon" or "JPEG: View/Edit by clicking icon"; empty for any other type.
CString getMP4CoverArtValueDisplayString(const SMP4CoverArt& coverArt);

// A text item of the family. A clone is a plain string item.
class CMP4StringMetadataItem : public CStringMetadataItem
{
public:
    explicit CMP4StringMetadataItem(UInt32 itemID);
    ~CMP4StringMetadataItem() override;
protected:
    bool showsStoredText() const override { return true; }
};

// 'M4Cv': shown as a text naming the image type, edited through its own sheet.
class CMP4CoverArtMetadataItem : public CMetadataItem
{
public:
    CMP4CoverArtMetadataItem();
    ~CMP4CoverArtMetadataItem() override;

    UInt32 getDataTypeID() const override { return 'MP4C'; }
    CMetadataItem* clone() const override;
    // 'M4Cv' or the reference 'MsCv'.
    bool hasValue(const CMetadataValueProvider& provider) const override;
    // Resolves the source's cover art (a reference reads the source's file) and stores it as 'M4Cv', also
    // when the source has none: the target then holds the empty record.
    void copyValue(const CMetadataValueProvider& source, CMetadataValueStorage& target) const override;
    // A reference is shown from its image type, without reading the file.
    CString getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const override;
    SMetadataValueProviderInfo* newSortRecord(const CMetadataValueProvider& provider) const override;

    // A new record owned by the caller: from 'M4Cv', else from the 'MsCv' reference with the image read
    // through the provider's getFileData (a reference whose bytes can't be read keeps its type with an
    // empty image); the empty record when the provider has neither.
    static SMP4CoverArt* getCoverArt(const CMetadataValueProvider& provider);
    // A new record: the first provider's cover art (the no-value image when it has none) when every later
    // provider's equals it, else the multiple-values image. No providers give the empty record.
    static SMP4CoverArt* getCommonCoverArt(const TPtrArray<const CMetadataValueProvider*>& providers,
                                           const CImageX& noValueImage, const CImageX& multipleValuesImage);
    // Sets 'M4Cv' on every storage; a reference already there stays.
    static void setCoverArt(const SMP4CoverArt& coverArt, const TPtrArray<CMetadataValueStorage*>& storages);
    // Removes 'M4Cv' and 'MsCv' from every storage.
    static void removeCoverArt(const TPtrArray<CMetadataValueStorage*>& storages);
};

// Registers the family (category 1) and its 29 items in the shared metadata registry. Called once from the
// media start-up list, before the registry's equivalences are set up.
void registerMP4MetadataFamily();
