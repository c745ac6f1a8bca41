/*
 * Checks how MP4 cover art is parsed, written, copied, compared and looked up in metadata
 * providers. The item data under 'M4Cv' is a MIME type, a zero byte and the image; 'MsCv' holds a
 * dictionary with a type and a byte range in the media file. Lookups take the value first and fall
 * back to the reference, and counted file reads tell the two paths apart. The caller owns the
 * records that SMP4CoverArt and CMP4CoverArtMetadataItem hand out and must give them back through
 * SMP4CoverArt::destroy, which sFieldsOf does for most tests.
 */
#include "media/CMP4MetadataItems.h"

#include "framework/CImageX.h"
#include "library/CMetadataValueStorage.h"

#include "../tags/TagTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The zero at index 6 belongs to the image, so a parser that split at the last zero byte would
// fail the comparisons.
const CData kCoverArtPNG = CTagBytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x00, 0xFF};

// A zero olderImageType leaves 'iType' out, but 'imageType' is stored even when 0, so the older
// cases also check that a 0 there counts as no type.
CDictionaryX sCoverArtReference(SInt32 imageType, SInt32 olderImageType, UInt64 start, UInt32 count)
{
    CDictionaryX reference;
    reference.setSInt32(CString("imageType"), imageType);
    if (olderImageType != 0)
        reference.setSInt32(CString("iType"), olderImageType);
    reference.setUInt64(CString("start"), start);
    reference.setUInt32(CString("count"), count);
    return reference;
}

struct SCoverArtFields
{
    OSType mImageType;
    std::vector<UInt8> mImage;
};

// Copies the fields out first, because destroy ends the record and sets the caller's pointer to
// null. The record must not be null on entry.
SCoverArtFields sFieldsOf(SMP4CoverArt*& coverArt)
{
    SCoverArtFields fields{coverArt->getImageType(), bytesOf(coverArt->getImageData())};
    SMP4CoverArt::destroy(coverArt);
    EXPECT_EQ(coverArt, nullptr);
    return fields;
}

} // namespace

TEST(MP4CoverArt, ItemDataIsTheMIMETypeAZeroByteAndTheImage)
{
    struct SCase
    {
        const char* mName;
        CTagBytes mItemData;
        OSType mImageType;
        CTagBytes mImage;
    };
    // The first zero byte is the separator: in "image/png" 0 0 0 the other two zeros are the
    // image. MIME types match without regard to case.
    const SCase cases[] = {
        {"PNG", CTagBytes() << "image/png" << UInt8(0) << kCoverArtPNG, 'PNG ', CTagBytes() << kCoverArtPNG},
        {"capitals", CTagBytes() << "IMAGE/PNG" << UInt8(0) << kCoverArtPNG, 'PNG ',
         CTagBytes() << kCoverArtPNG},
        {"jpg", CTagBytes() << "image/jpg" << UInt8(0) << "JFIF", 'JPEG', CTagBytes() << "JFIF"},
        {"other type keeps the image", CTagBytes() << "image/gif" << UInt8(0) << "GIF", 0,
         CTagBytes() << "GIF"},
        {"no MIME type", CTagBytes() << UInt8(0) << "IMG", 0, CTagBytes() << "IMG"},
        {"zero byte inside the image", CTagBytes() << "image/png" << UInt8(0) << UInt8(0) << UInt8(0), 'PNG ',
         CTagBytes{0x00, 0x00}},
        // No image after the zero byte, or no zero byte at all: the MIME text is never read past the end.
        {"ends with the zero byte", CTagBytes() << "image/png" << UInt8(0), 0, CTagBytes()},
        {"no zero byte", CTagBytes() << "image/png", 0, CTagBytes()},
        {"empty", CTagBytes(), 0, CTagBytes()},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        SMP4CoverArt* coverArt = SMP4CoverArt::createFromItemData(c.mItemData);
        // Emptiness goes by the type alone: the GIF case keeps its three image bytes and still
        // counts as empty.
        EXPECT_EQ(coverArt->isEmpty(), c.mImageType == 0);
        SCoverArtFields fields = sFieldsOf(coverArt);
        EXPECT_EQ(fields.mImageType, c.mImageType);
        EXPECT_EQ(fields.mImage, c.mImage.getBytes());
    }

    struct SWriteCase
    {
        OSType mImageType;
        CData mImage;
        CTagBytes mItemData;
    };
    // Type 0 has no MIME text, so without an image only the separator is left.
    const SWriteCase writeCases[] = {
        {'PNG ', kCoverArtPNG, CTagBytes() << "image/png" << UInt8(0) << kCoverArtPNG},
        {'JPEG', CTagBytes() << "JFIF", CTagBytes() << "image/jpeg" << UInt8(0) << "JFIF"},
        {0, CData(), CTagBytes{0x00}},
    };
    for (const SWriteCase& c : writeCases) {
        SCOPED_TRACE(c.mImageType);
        SMP4CoverArt* coverArt = SMP4CoverArt::create(c.mImageType, c.mImage);
        EXPECT_EQ(bytesOf(SMP4CoverArt::getItemData(*coverArt)), c.mItemData.getBytes());
        SMP4CoverArt::destroy(coverArt);
    }
}

TEST(MP4CoverArt, CopiesShareTheImageAndCompareByContent)
{
    SMP4CoverArt* original = SMP4CoverArt::create('PNG ', kCoverArtPNG);
    SMP4CoverArt* copy = SMP4CoverArt::copy(*original);
    EXPECT_TRUE(copy->getImageData().sharesInternalsWith(kCoverArtPNG));
    EXPECT_TRUE(*copy == *original);

    // Built from a pointer and a length, not from the CData itself, so equality has to come from
    // the bytes. The next two records each differ from the original in one field, and either
    // difference must be enough.
    SMP4CoverArt sameBytes{'PNG ', CData(kCoverArtPNG.getBytePtr(), kCoverArtPNG.getLength())};
    SMP4CoverArt otherType{'JPEG', kCoverArtPNG};
    SMP4CoverArt otherBytes{'PNG ', CTagBytes() << "PNG"};
    EXPECT_TRUE(sameBytes == *original);
    EXPECT_FALSE(otherType == *original);
    EXPECT_FALSE(otherBytes == *original);

    SMP4CoverArt* empty = SMP4CoverArt::createEmpty();
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_TRUE(empty->getImageData().isEmpty());
    *empty = *original;
    EXPECT_TRUE(*empty == *original);

    SMP4CoverArt::destroy(empty);
    SMP4CoverArt::destroy(copy);
    SMP4CoverArt::destroy(original);
    EXPECT_EQ(original, nullptr);
}

TEST(MP4CoverArtItem, CoverArtComesFromTheValueOrItsReference)
{
    // A media file with the image at offset 6.
    CData file = CTagBytes() << "moov.." << kCoverArtPNG << "tail";
    // The two entries disagree, so the result shows which was used: the value gives JPEG and
    // "JFIF", the reference would give PNG and the eight bytes at offset 6.
    CFileBackedMetadataMap both(file);
    both.setData('M4Cv', CTagBytes() << "image/jpeg" << UInt8(0) << "JFIF");
    both.setDictionary('MsCv', sCoverArtReference('PNG ', 0, 6, kCoverArtPNG.getLength()));
    SMP4CoverArt* coverArt = CMP4CoverArtMetadataItem::getCoverArt(both);
    SCoverArtFields fields = sFieldsOf(coverArt);
    EXPECT_EQ(fields.mImageType, OSType('JPEG'));
    EXPECT_EQ(fields.mImage, (CTagBytes() << "JFIF").getBytes());
    EXPECT_EQ(both.mReads, 0u);

    struct SCase
    {
        const char* mName;
        SInt32 mImageType;
        SInt32 mOlderImageType;
        OSType mExpectedType;
    };
    // A non-zero 'imageType' decides; otherwise 'iType' 13 gives JPEG and 14 gives PNG. 21 maps to
    // no type, yet the range is still read and the image comes back with type 0.
    const SCase cases[] = {
        {"image type", 'PNG ', 0, 'PNG '},       {"older JPEG", 0, 13, 'JPEG'}, {"older PNG", 0, 14, 'PNG '},
        {"image type wins", 'JPEG', 14, 'JPEG'}, {"unknown", 0, 21, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        CFileBackedMetadataMap reference(file);
        reference.setDictionary(
            'MsCv', sCoverArtReference(c.mImageType, c.mOlderImageType, 6, kCoverArtPNG.getLength()));
        coverArt = CMP4CoverArtMetadataItem::getCoverArt(reference);
        fields = sFieldsOf(coverArt);
        EXPECT_EQ(fields.mImageType, c.mExpectedType);
        EXPECT_EQ(fields.mImage, bytesOf(kCoverArtPNG));
        EXPECT_EQ(reference.mReads, 1u);
    }
}

TEST(MP4CoverArtItem, UnreadableReferencesKeepTheirTypeWithoutAnImage)
{
    CMetadataMap noFile;
    noFile.setDictionary('MsCv', sCoverArtReference('JPEG', 0, 0, 100));
    SMP4CoverArt* coverArt = CMP4CoverArtMetadataItem::getCoverArt(noFile);
    SCoverArtFields fields = sFieldsOf(coverArt);
    EXPECT_EQ(fields.mImageType, OSType('JPEG'));
    EXPECT_TRUE(fields.mImage.empty());

    CFileBackedMetadataMap shortFile(CTagBytes() << "abc");
    // This asks for bytes 2 to 101 of a three-byte file. The "c" that does exist there isn't
    // returned: a range that can't be read in full gives no image, not a cut one.
    shortFile.setDictionary('MsCv', sCoverArtReference('PNG ', 0, 2, 100));
    coverArt = CMP4CoverArtMetadataItem::getCoverArt(shortFile);
    fields = sFieldsOf(coverArt);
    EXPECT_EQ(fields.mImageType, OSType('PNG '));
    EXPECT_TRUE(fields.mImage.empty());

    // With neither entry the lookup still returns a record instead of null, so the caller has one
    // to destroy here too.
    CMetadataObject nothing;
    coverArt = CMP4CoverArtMetadataItem::getCoverArt(nothing);
    fields = sFieldsOf(coverArt);
    EXPECT_EQ(fields.mImageType, 0u);
    EXPECT_TRUE(fields.mImage.empty());
}

TEST(MP4CoverArtItem, CopyingResolvesTheReferenceAndAlwaysSetsTheValue)
{
    CMP4CoverArtMetadataItem item;
    EXPECT_EQ(item.getDataTypeID(), UInt32('MP4C'));
    EXPECT_EQ(item.getFlags(), 10u);
    EXPECT_EQ(item.getName(1), CString("Cover Art (MPEG 4)"));

    // A reference becomes the item data of the image it points at; the source is read once.
    CFileBackedMetadataMap source(CTagBytes() << "moov.." << kCoverArtPNG << "tail");
    source.setDictionary('MsCv', sCoverArtReference('PNG ', 0, 6, kCoverArtPNG.getLength()));
    EXPECT_TRUE(item.hasValue(source));
    CMetadataMap target;
    item.copyValue(source, target);
    EXPECT_EQ(bytesOf(target.getData('M4Cv')),
              bytesOf(CTagBytes() << "image/png" << UInt8(0) << kCoverArtPNG));
    // The start offset counts in the source's file and would point at unrelated bytes in another,
    // so only the resolved image goes over.
    EXPECT_FALSE(target.hasValue('MsCv'));

    // Without cover art the target still gets 'M4Cv': the empty record's single zero byte, which replaces
    // whatever it held.
    CMetadataMap nothing;
    EXPECT_FALSE(item.hasValue(nothing));
    // The target still holds the PNG from the copy above. A caller that wants to keep an existing
    // picture has to ask hasValue of the source first.
    item.copyValue(nothing, target);
    EXPECT_EQ(bytesOf(target.getData('M4Cv')), std::vector<UInt8>{0});
}

TEST(MP4CoverArtItem, ValueTextNamesTheTypeWithoutReadingTheFile)
{
    CMP4CoverArtMetadataItem item;
    struct SCase
    {
        const char* mName;
        CData mValue;
        CDictionaryX mReference;
        const char* mExpected;
    };
    // The references ask for bytes from 1000 on in a five-byte file, so the text can come only
    // from the stored type. The last case names PNG but has no image, which parses to type 0 and
    // gives an empty text.
    const SCase cases[] = {
        {"PNG value", CTagBytes() << "image/png" << UInt8(0) << kCoverArtPNG, CDictionaryX(),
         "PNG: View/Edit by clicking icon"},
        {"JPEG value in capitals", CTagBytes() << "IMAGE/JPEG" << UInt8(0) << "JFIF", CDictionaryX(),
         "JPEG: View/Edit by clicking icon"},
        {"older JPEG reference", CData(), sCoverArtReference(0, 13, 1000, 50),
         "JPEG: View/Edit by clicking icon"},
        {"PNG reference", CData(), sCoverArtReference('PNG ', 0, 1000, 50),
         "PNG: View/Edit by clicking icon"},
        {"value ending at its zero byte", CTagBytes() << "image/png" << UInt8(0), CDictionaryX(), ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        CFileBackedMetadataMap provider(CTagBytes() << "short");
        // Just one entry is stored per case, since a value beside the reference would hide the
        // reference path.
        if (c.mValue.getLength() != 0)
            provider.setData('M4Cv', c.mValue);
        else
            provider.setDictionary('MsCv', c.mReference);
        EXPECT_EQ(item.getValueAsString(provider, false), CString(c.mExpected));
        EXPECT_EQ(provider.mReads, 0u);
        SMetadataValueProviderInfo* record = item.newSortRecord(provider);
        ASSERT_NE(record, nullptr);
        // static_cast checks nothing at run time, so this line must change if the item ever sorts
        // by something other than a CString.
        EXPECT_EQ(static_cast<TMetadataValueProviderInfo<CString>*>(record)->mValue, CString(c.mExpected));
        EXPECT_EQ(record->mProvider, &provider);
        delete record;
    }
}

TEST(MP4CoverArtItem, CommonCoverArtOfSeveralObjects)
{
    // The two differ only in their last two bytes, so a check of length or leading bytes would
    // call them equal.
    const CData jpeg = CTagBytes{0xFF, 0xD8, 0xFF, 0xE0, 'J', 'F'};
    const CData otherJPEG = CTagBytes{0xFF, 0xD8, 0xFF, 0xE0, 'X', 'Y'};
    const CImageX noValue(CTagBytes{0x89, 'P', 'N', 'G', 'n', 'o'}, 'PNG ');
    const CImageX multiple(CTagBytes{0x89, 'P', 'N', 'G', 'm', 'u'}, 'PNG ');
    // The caller takes over the returned map; the unique_ptr in the loop below does so.
    auto withArt = [](const CData& image) {
        auto* map = new CMetadataMap;
        SMP4CoverArt coverArt{'JPEG', image};
        map->setData('M4Cv', SMP4CoverArt::getItemData(coverArt));
        return map;
    };

    struct SCase
    {
        const char* mName;
        std::vector<const CData*> mImages; // null: an object without art
        const CImageX* mExpected;          // null: the first object's art
    };
    // An object without art counts as different from one with art. Two objects without art give
    // the multiple image, and a single one gives noValue, so the number of objects matters too.
    const SCase cases[] = {
        {"same art", {&jpeg, &jpeg}, nullptr},
        {"different art", {&jpeg, &otherJPEG}, &multiple},
        {"only the first has art", {&jpeg, nullptr}, &multiple},
        {"none has art", {nullptr, nullptr}, &multiple},
        {"one object without art", {nullptr}, &noValue},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // This vector owns the objects, and providers holds plain pointers to them. Growing it
        // moves the unique_ptrs, not the maps, so pointers already added stay valid.
        std::vector<std::unique_ptr<CMetadataMap>> maps;
        TPtrArray<const CMetadataValueProvider*> providers;
        for (const CData* image : c.mImages) {
            maps.emplace_back((image != nullptr) ? withArt(*image) : new CMetadataMap);
            providers.add(maps.back().get());
        }
        SMP4CoverArt* common = CMP4CoverArtMetadataItem::getCommonCoverArt(providers, noValue, multiple);
        SCoverArtFields fields = sFieldsOf(common);
        if (c.mExpected == nullptr) {
            EXPECT_EQ(fields.mImageType, OSType('JPEG'));
            EXPECT_EQ(fields.mImage, bytesOf(*c.mImages[0]));
        } else {
            EXPECT_EQ(fields.mImageType, c.mExpected->getImageType());
            EXPECT_EQ(fields.mImage, bytesOf(c.mExpected->getData()));
        }
    }
}

TEST(MP4CoverArtItem, SettingAndRemovingActOnEveryStorage)
{
    CMetadataMap first, second;
    for (CMetadataMap* map : {&first, &second})
        map->setDictionary('MsCv', sCoverArtReference('PNG ', 0, 0, 4));
    TPtrArray<CMetadataValueStorage*> storages;
    storages.add(&first).add(&second);

    SMP4CoverArt coverArt{'PNG ', kCoverArtPNG};
    CMP4CoverArtMetadataItem::setCoverArt(coverArt, storages);
    for (CMetadataMap* map : {&first, &second}) {
        EXPECT_EQ(bytesOf(map->getData('M4Cv')), bytesOf(SMP4CoverArt::getItemData(coverArt)));
        // The value is read before the reference, which setting leaves alone.
        EXPECT_TRUE(map->hasValue('MsCv'));
    }

    // Both entries have to go: with only 'M4Cv' removed, a lookup would fall back to the reference
    // that setting left in place, and the old picture would return.
    CMP4CoverArtMetadataItem::removeCoverArt(storages);
    for (CMetadataMap* map : {&first, &second}) {
        EXPECT_FALSE(map->hasValue('M4Cv'));
        EXPECT_FALSE(map->hasValue('MsCv'));
    }
}
