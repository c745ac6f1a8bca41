/*
 * Checks which stored form of a picture getPicture takes and what it returns when none can be
 * read. A provider may hold an 'APIC' body, an 'API2' body in the ID3v2.2 layout or an 'APIs'
 * dictionary pointing into a media file, tried in that order. The first test removes one form
 * after the other from a single map, and the map's read counter shows when the file is touched.
 */
#include "tags/id3/CID3TagMetadataItems.h"

#include "library/CMetadataValueStorage.h"

#include "../TagTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The image type and picture type are fixed at PNG and 3 whatever the body holds, so a result that
// differs from them must come from the body. Version index 0 means the ID3v2.2 layout, 1 that of
// ID3v2.3.
CDictionaryX sPictureReference(SInt32 versionIndex, UInt64 start, UInt32 count)
{
    CDictionaryX reference;
    reference.setSInt32(CString("id3TagVersion"), versionIndex);
    reference.setUInt64(CString("start"), start);
    reference.setUInt32(CString("count"), count);
    reference.setSInt32(CString("imageType"), 'PNG ');
    reference.setSInt32(CString("attachedPictureType"), 3);
    reference.setString(CString("description"), CString());
    return reference;
}

std::vector<UInt8> sTextBytes(const char* text)
{
    return std::vector<UInt8>(text, text + std::strlen(text));
}

struct SPictureFields
{
    UInt32 mImageType;
    UInt32 mPictureType;
    std::vector<UInt8> mImage;
};

SPictureFields sGetPicture(const CMetadataValueProvider& provider)
{
    // The fields are copied out before destroy, since the record must not be used after it.
    // getPicture has to return a record even without a picture, as the pointer is not checked.
    SID3TagAttachedPicture* picture = CID3TagAttachedPictureMetadataItem::getPicture(provider);
    SPictureFields fields{picture->getImageType(), picture->getPictureType(),
                          bytesOf(picture->getImageData())};
    SID3TagAttachedPicture::destroy(picture);
    return fields;
}

// The image bytes name the form they come from. The APIC body has a zero-terminated MIME type and
// 17 bytes in all; the PIC body has a three-letter format without terminator and 9 bytes.
const CData kAPICBody = CTagBytes{0x00} << "image/png" << UInt8(0) << UInt8(3) << UInt8(0) << "APIC";
const CData kPICBody = CTagBytes{0x00} << "JPG" << UInt8(4) << UInt8(0) << "PIC";

} // namespace

TEST(ID3TagPictureItem, ThePictureComesFromTheFirstFormPresent)
{
    // A media file with a PIC body at offset 4 and an APIC body right after it.
    CData file = CTagBytes() << "ID3." << kPICBody << kAPICBody;
    // The PIC body ends at 4 + 9 = 13, where the APIC body begins.
    const UInt64 apicStart = 4 + kPICBody.getLength();

    CFileBackedMetadataMap all(file);
    all.setData('APIC', kAPICBody);
    all.setData('API2', kPICBody);
    all.setDictionary('APIs', sPictureReference(0, 4, kPICBody.getLength()));
    SPictureFields picture = sGetPicture(all);
    EXPECT_EQ(picture.mImageType, UInt32('PNG '));
    EXPECT_EQ(picture.mImage, sTextBytes("APIC"));
    EXPECT_EQ(all.mReads, 0u);

    // The ID3v2.2 body is read in its own layout, before a reference is.
    all.removeValue('APIC');
    picture = sGetPicture(all);
    EXPECT_EQ(picture.mImageType, UInt32('JPEG'));
    EXPECT_EQ(picture.mPictureType, 4u);
    EXPECT_EQ(picture.mImage, sTextBytes("PIC"));
    EXPECT_EQ(all.mReads, 0u);

    // A reference is read from the file and parsed with the version it names.
    all.removeValue('API2');
    picture = sGetPicture(all);
    // The reference says PNG, but the body it points to says JPG, and the body decides.
    EXPECT_EQ(picture.mImageType, UInt32('JPEG'));
    EXPECT_EQ(picture.mImage, sTextBytes("PIC"));
    EXPECT_EQ(all.mReads, 1u);

    CFileBackedMetadataMap v23(file);
    v23.setDictionary('APIs', sPictureReference(1, apicStart, kAPICBody.getLength()));
    picture = sGetPicture(v23);
    EXPECT_EQ(picture.mImageType, UInt32('PNG '));
    EXPECT_EQ(picture.mPictureType, 3u);
    EXPECT_EQ(picture.mImage, sTextBytes("APIC"));
}

TEST(ID3TagPictureItem, UnreadableOrMissingPicturesGiveTheEmptyRecord)
{
    // A reference without its version is an ID3v2.3 body.
    CFileBackedMetadataMap noVersion(kAPICBody);
    // In the ID3v2.2 layout the first three letters of "image/png" would be taken as the format,
    // so the PNG result shows which layout was used.
    CDictionaryX reference;
    reference.setUInt64(CString("start"), 0);
    reference.setUInt32(CString("count"), kAPICBody.getLength());
    noVersion.setDictionary('APIs', reference);
    EXPECT_EQ(sGetPicture(noVersion).mImageType, UInt32('PNG '));

    struct SCase
    {
        const char* mName;
        CMetadataValueStorage* mStorage;
    };
    CMetadataMap noFile;
    noFile.setDictionary('APIs', sPictureReference(1, 0, 20));
    // The extra parentheses keep this from being parsed as the declaration of a function. The file
    // is empty, while the reference asks for 20 bytes.
    CFileBackedMetadataMap goneFile((CData()));
    goneFile.setDictionary('APIs', sPictureReference(1, 0, 20));
    CMetadataMap nothing;
    nothing.setString('TIT2', CString("Take 1"));
    CMetadataObject emptyObject;
    const SCase cases[] = {
        {"provider without a file", &noFile},
        {"file too short", &goneFile},
        {"no picture", &nothing},
        {"empty object", &emptyObject},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        SPictureFields picture = sGetPicture(*c.mStorage);
        EXPECT_EQ(picture.mImageType, 0u);
        EXPECT_EQ(picture.mPictureType, 0u);
        EXPECT_TRUE(picture.mImage.empty());
    }
}
