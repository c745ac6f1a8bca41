/*
 * Names the MPEG-4 metadata items, registers them with the shared registry, and translates cover
 * art between its stored bytes and an in-memory record of image type plus image. Reading goes
 * through getCoverArt, which prefers the item data and falls back to the file reference; writing
 * goes through getItemData and produces item data, not a reference. One row table drives both the
 * name lookup and the registration, so a new text item needs just a new row. Cover art records are
 * allocated on the heap and belong to whoever asked for them, who releases them with destroy.
 */
#include "media/CMP4MetadataItems.h"

#include "framework/CImageX.h"
#include "library/CMetadataRegistry.h"
#include "library/CMetadataValueStorage.h"

#include <cstring>

namespace {

// Holds the short name alone; the qualified name is put together from it on request.
struct SItemRow
{
    UInt32 mItemID;
    const char* mName;
};

// In registration order.
const SItemRow kItemRows[] = {
    {'M4Al', "Album"},
    {'M4AA', "Album Artist"},
    {'M4Ar', "Artist"},
    {'M4Ca', "Category"},
    {'M4Co', "Comment"},
    {'M4Cp', "Compilation"},
    {'M4Cs', "Composer"},
    {'M4Cy', "Copyright"},
    {kMP4CoverArtItemID, "Cover Art"},
    {'M4De', "Description"},
    {'M4Di', "Disc"},
    {'M4En', "Encoder"},
    {'M4Ep', "Episode Global Unique ID"},
    {'M4Ga', "Gapless Playback"},
    {'M4Ge', "Genre"},
    {'M4Gr', "Grouping"},
    {'M4Ky', "Keyword"},
    {'M4Ly', "Lyrics"},
    {'M4Po', "Podcast"},
    {'M4PU', "Podcast URL"},
    {'M4Pu', "Purchase Date"},
    {'M4Ti', "Title"},
    {'M4Tr', "Track"},
    {'M4T2', "TV Episode Number"},
    {'M4T3', "TV Network Name"},
    {'M4T4', "TV Season"},
    {'M4T5', "TV Show Name"},
    {'M4Wr', "Writer"},
    {'M4Yr', "Year"},
};

constexpr UInt32 kShownAndEdited = CMetadataItem::kFlagDisplayable | CMetadataItem::kFlagEditable;
// Cover art carries the custom-editor flag in place of the editable one that the text items have.
constexpr UInt32 kShownWithOwnEditor = CMetadataItem::kFlagDisplayable | CMetadataItem::kFlagCustomEditor;

const CString& sImageTypeKey()
{
    static const CString sKey("imageType");
    return sKey;
}

// The older references' key: the 'covr' data atom's flags, 13 JPEG or 14 PNG.
const CString& sOlderImageTypeKey()
{
    static const CString sKey("iType");
    return sKey;
}

// The image type a reference records, without reading the file it points into.
OSType sReferenceImageType(const CDictionaryX& reference)
{
    // A zero counts as no type under this key, and the older key is then tried: "imageType" 0 with
    // "iType" 14 comes out as PNG, with "iType" 0 as no type.
    OSType imageType = reference.getUInt32(sImageTypeKey());
    if (imageType != 0)
        return imageType;
    switch (reference.getUInt32(sOlderImageTypeKey())) {
    case 13:
        return CImageX::kImageTypeJPEG;
    case 14:
        return CImageX::kImageTypePNG;
    default:
        return 0;
    }
}

} // namespace

CString getMP4MetadataFamilyName()
{
    return CString("MPEG 4");
}

CString getMP4MetadataItemName(UInt32 itemID, bool qualified)
{
    for (const SItemRow& row : kItemRows)
        if (row.mItemID == itemID) {
            CString name(row.mName);
            return qualified ? name + CString(" (") + getMP4MetadataFamilyName() + CString(")") : name;
        }
    // The reference ID 'MsCv' ends up here too: it has no row, being a second form of the cover
    // art and not an item of its own.
    return CString();
}

CString getMP4CoverArtValueDisplayString(const SMP4CoverArt& coverArt)
{
    switch (coverArt.mImageType) {
    case CImageX::kImageTypePNG:
        return CString("PNG: View/Edit by clicking icon");
    case CImageX::kImageTypeJPEG:
        return CString("JPEG: View/Edit by clicking icon");
    // A record without an image type lands here, so it shows as blank.
    default:
        return CString();
    }
}

// The ID has to be one from the table: any other would make an item whose two names are both
// empty.
CMP4StringMetadataItem::CMP4StringMetadataItem(UInt32 itemID)
    : CStringMetadataItem(itemID, getMP4MetadataItemName(itemID, false), getMP4MetadataItemName(itemID, true),
                          kShownAndEdited)
{
}

CMP4StringMetadataItem::~CMP4StringMetadataItem() = default;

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
    // The length is tested before the search because memchr must not be given a null pointer, even
    // for zero bytes.
    UInt32 length = itemData.getLength();
    // The MIME text is never read past the value's end: without its zero byte the value holds no image.
    const void* terminator = (length > 0) ? std::memchr(bytes, 0, length) : nullptr;
    if (terminator == nullptr)
        return createEmpty();
    // With "image/png", its zero byte and 100 image bytes the length is 110: textLength is 9, the
    // image starts at offset 10 and has 110 - 9 - 1 = 100 bytes.
    UInt32 textLength = UInt32(static_cast<const UInt8*>(terminator) - bytes);
    // For "image/png" and its zero byte alone, 9 + 1 >= 10 holds. Past this test at least one
    // image byte remains, so the subtraction below can't wrap around.
    if (textLength + 1 >= length)
        return createEmpty();

    // A value that starts with its zero byte has no text; its image is still taken, from offset 1.
    CString mimeType = (textLength > 0) ? CString(reinterpret_cast<const char*>(bytes), textLength,
                                                  CString::kEncodingISOLatin)
                                        : CString();
    return create(CImageX::getImageTypeForMIMEType(mimeType),
                  CData(bytes + textLength + 1, length - textLength - 1));
}

// Clears the caller's pointer as well, so a second call on the same holder does nothing.
void SMP4CoverArt::destroy(SMP4CoverArt*& holder)
{
    delete holder;
    holder = nullptr;
}

CData SMP4CoverArt::getItemData(const SMP4CoverArt& record)
{
    CString mimeType = CImageX::getMIMETypeForImageType(record.mImageType);
    // A type without MIME text puts nothing before the zero byte. If the image is empty too, the
    // value is that one byte, which createFromItemData reads back as the empty record (0 + 1 >=
    // 1).
    CData itemData = mimeType.isEmpty() ? CData() : mimeType.getData(CString::kEncodingISOLatin);
    return itemData.appendData(CData::mZeroByte).appendData(record.mImage);
}

SMP4CoverArt* CMP4CoverArtMetadataItem::getCoverArt(const CMetadataValueProvider& provider)
{
    // The item data has to be asked for first: setCoverArt leaves an older reference in place, and
    // trying that first would bring back the replaced picture.
    if (provider.hasValue(kMP4CoverArtItemID))
        return SMP4CoverArt::createFromItemData(provider.getData(kMP4CoverArtItemID));
    if (!provider.hasValue(kMP4CoverArtReferenceID))
        return SMP4CoverArt::createEmpty();

    static const CString sStartKey("start");
    static const CString sCountKey("count");
    CDictionaryX reference = provider.getDictionary(kMP4CoverArtReferenceID);
    return SMP4CoverArt::create(
        sReferenceImageType(reference),
        provider.getFileData(reference.getUInt64(sStartKey), reference.getUInt32(sCountKey)));
}

SMP4CoverArt*
CMP4CoverArtMetadataItem::getCommonCoverArt(const TPtrArray<const CMetadataValueProvider*>& providers,
                                            const CImageX& noValueImage, const CImageX& multipleValuesImage)
{
    // The first provider is the yardstick for the others, so an empty array must leave before it
    // is indexed.
    if (providers.getCount() == 0)
        return SMP4CoverArt::createEmpty();
    SMP4CoverArt* common = getCoverArt(*providers[0]);
    if (common->mImageType == 0) {
        common->mImageType = noValueImage.getImageType();
        common->mImage = noValueImage.getData();
    }
    for (UInt32 index = 1; index < providers.getCount(); index++) {
        SMP4CoverArt* other = getCoverArt(*providers[index]);
        bool same = (*other == *common);
        // Freed before the result is acted on, so that leaving the loop early leaks nothing.
        SMP4CoverArt::destroy(other);
        // One difference settles the answer. The record is overwritten in place, so the caller
        // still gets the single one allocated above.
        if (!same) {
            common->mImageType = multipleValuesImage.getImageType();
            common->mImage = multipleValuesImage.getData();
            break;
        }
    }
    return common;
}

void CMP4CoverArtMetadataItem::setCoverArt(const SMP4CoverArt& coverArt,
                                           const TPtrArray<CMetadataValueStorage*>& storages)
{
    CData itemData = SMP4CoverArt::getItemData(coverArt);
    for (UInt32 index = 0; index < storages.getCount(); index++)
        storages[index]->setData(kMP4CoverArtItemID, itemData);
}

void CMP4CoverArtMetadataItem::removeCoverArt(const TPtrArray<CMetadataValueStorage*>& storages)
{
    for (UInt32 index = 0; index < storages.getCount(); index++) {
        // Both forms must go: with 'M4Cv' alone removed, hasValue would stay true and getCoverArt
        // would fall back to the reference.
        storages[index]->removeValue(kMP4CoverArtItemID);
        storages[index]->removeValue(kMP4CoverArtReferenceID);
    }
}

CMP4CoverArtMetadataItem::CMP4CoverArtMetadataItem()
    : CMetadataItem(kMP4CoverArtItemID, getMP4MetadataItemName(kMP4CoverArtItemID, false),
                    getMP4MetadataItemName(kMP4CoverArtItemID, true), kShownWithOwnEditor)
{
}

CMP4CoverArtMetadataItem::~CMP4CoverArtMetadataItem() = default;

CMetadataItem* CMP4CoverArtMetadataItem::clone() const
{
    // The class adds no fields and its constructor takes no arguments, so a newly built item
    // serves as the copy.
    return new CMP4CoverArtMetadataItem;
}

bool CMP4CoverArtMetadataItem::hasValue(const CMetadataValueProvider& provider) const
{
    return provider.hasValue(kMP4CoverArtItemID) || provider.hasValue(kMP4CoverArtReferenceID);
}

void CMP4CoverArtMetadataItem::copyValue(const CMetadataValueProvider& source,
                                         CMetadataValueStorage& target) const
{
    // The target receives the image itself, since a reference's start and count are places in the
    // source's file and mean nothing in another.
    SMP4CoverArt* coverArt = getCoverArt(source);
    TPtrArray<CMetadataValueStorage*> storages;
    storages.add(&target);
    setCoverArt(*coverArt, storages);
    SMP4CoverArt::destroy(coverArt);
}

CString CMP4CoverArtMetadataItem::getValueAsString(const CMetadataValueProvider& provider, bool) const
{
    SMP4CoverArt coverArt;
    if (provider.hasValue(kMP4CoverArtItemID)) {
        SMP4CoverArt* stored = SMP4CoverArt::createFromItemData(provider.getData(kMP4CoverArtItemID));
        // Copied out so that the heap record can be freed before the text is made.
        coverArt = *stored;
        SMP4CoverArt::destroy(stored);
    } else if (provider.hasValue(kMP4CoverArtReferenceID)) {
        // The text needs only the type: the file the reference points into is not read.
        coverArt.mImageType = sReferenceImageType(provider.getDictionary(kMP4CoverArtReferenceID));
    }
    return getMP4CoverArtValueDisplayString(coverArt);
}

SMetadataValueProviderInfo*
CMP4CoverArtMetadataItem::newSortRecord(const CMetadataValueProvider& provider) const
{
    // Sorts by the displayed text, hence by image type and not by picture content, and reads no
    // file for a reference.
    return new TMetadataValueProviderInfo<CString>(&provider, getValueAsString(provider, false));
}

void registerMP4MetadataFamily()
{
    CHYMetadataRegistry& registry = CHYMetadataRegistry::getSharedRegistry();
    registry.registerMetadataFamily(kMP4MetadataFamilyID, getMP4MetadataFamilyName(), 1);
    for (const SItemRow& row : kItemRows) {
        // Cover art needs its own class because its value is binary and may sit under either of
        // two IDs.
        if (row.mItemID == kMP4CoverArtItemID)
            registry.registerMetadataItem(kMP4MetadataFamilyID, CMP4CoverArtMetadataItem());
        else
            registry.registerMetadataItem(kMP4MetadataFamilyID, CMP4StringMetadataItem(row.mItemID));
    }
}
