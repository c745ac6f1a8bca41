/*
 * Checks the conversion between ID3 pictures and MP4 cover art in both directions.
 * convertID3PictureAndMP4CoverArt is told which kind to convert from, finds the picture in the
 * storage as bytes or through a reference into the file, and returns the other kind: 'APIC' gives
 * cover art item data, 'M4Cv' gives an ID3v2.3 body. CMediaFormatServices reaches the same
 * conversion through a table shared by the whole process, so the fixture clears that table around
 * each test.
 */
#include "media/MediaFormatServicesInstall.h"

#include "library/MediaFormatServices.h"
#include "media/CMP4MetadataItems.h"
#include "tags/id3/ID3TagFrameRecords.h"

#include "../tags/TagTestSupport.h"

#include <gtest/gtest.h>

namespace {

const CData kPNG = CTagBytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0xFF};
const CData kJPEG = CTagBytes{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10} << "JFIF" << UInt8(0);

// The ID3v2.3 body of a front cover without description.
CTagBytes sFrontCoverBody(const char* mimeType, const CData& image)
{
    // In order: text encoding 0, the MIME type and its end, picture type 3 for a front cover, the
    // end of an empty description, and the image.
    return CTagBytes{0x00} << mimeType << UInt8(0) << UInt8(3) << UInt8(0) << image;
}

CTagBytes sCoverArtItemData(const char* mimeType, const CData& image)
{
    return CTagBytes() << mimeType << UInt8(0) << image;
}

// Stores type codes and counts as UInt64 too, so the conversion can't insist on a narrower integer
// for these keys.
CDictionaryX sReference(std::initializer_list<std::pair<const char*, UInt64>> values)
{
    CDictionaryX reference;
    for (const auto& [key, value] : values)
        reference.setUInt64(CString(key), value);
    return reference;
}

class PictureConversion : public testing::Test
{
protected:
    // Another test may have run the media layer's start-up, which installs the table.
    void SetUp() override { CMediaFormatServices::resetForTesting(); }
    // Keeps a table that one test installed from reaching later tests in the same process.
    void TearDown() override { CMediaFormatServices::resetForTesting(); }
};

} // namespace

TEST_F(PictureConversion, AnID3PictureBecomesCoverArt)
{
    // A file with a PIC body at offset 3 and an APIC body after it.
    CData picBody = CTagBytes{0x00} << "JPG" << UInt8(0) << "Back" << UInt8(0) << kJPEG;
    // Encoding 1 is UTF-16: a byte order mark, one character and a two-byte end, after which the
    // image starts.
    CData apicBody = CTagBytes{0x01} << "image/png" << UInt8(0) << UInt8(3)
                                     << CTagBytes{0xFF, 0xFE, 0xE5, 0x65, 0x00, 0x00} << kPNG;
    // The PIC body takes 21 bytes, so the APIC body starts at 24 and the file is 52 bytes long.
    CData file = CTagBytes() << "ID3" << picBody << apicBody;

    struct SCase
    {
        const char* mName;
        UInt32 mItemID;
        CDictionaryX mValue;
        CData mData;
        CTagBytes mItemData;
    };
    CDictionaryX none;
    // In a reference, 'id3TagVersion' picks the layout to parse: 0 for a three-letter format such
    // as "JPG", 1 for a MIME type ended by a zero.
    const SCase cases[] = {
        {"APIC", 'APIC', none, apicBody, sCoverArtItemData("image/png", kPNG)},
        {"API2", 'API2', none, picBody, sCoverArtItemData("image/jpeg", kJPEG)},
        {"reference to an ID3v2.2 body", 'APIs',
         sReference({{"id3TagVersion", 0}, {"start", 3}, {"count", picBody.getLength()}}), CData(),
         sCoverArtItemData("image/jpeg", kJPEG)},
        {"reference to an ID3v2.3 body", 'APIs',
         sReference(
             {{"id3TagVersion", 1}, {"start", 3 + picBody.getLength()}, {"count", apicBody.getLength()}}),
         CData(), sCoverArtItemData("image/png", kPNG)},
        // A reference that points past the file has no picture to give.
        {"unreadable reference", 'APIs', sReference({{"start", file.getLength()}, {"count", 10}}), CData(),
         CTagBytes{0x00}},
        // A picture in a format cover art has no MIME type for keeps its bytes.
        {"GIF", 'APIC', none, CTagBytes{0x00} << "image/gif" << UInt8(0) << UInt8(3) << UInt8(0) << "GIF89a",
         CTagBytes{0x00} << "GIF89a"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        CFileBackedMetadataMap storage(file);
        if (c.mItemID == 'APIs')
            storage.setDictionary(c.mItemID, c.mValue);
        else
            storage.setData(c.mItemID, c.mData);
        // The argument stays 'APIC' for pictures stored under 'API2' and 'APIs' too: it names the
        // ID3 side, not the exact item.
        CData itemData = convertID3PictureAndMP4CoverArt('APIC', storage);
        EXPECT_EQ(bytesOf(itemData), c.mItemData.getBytes());
        // The unreadable reference counts a read as well, because the attempt is made.
        EXPECT_EQ(storage.mReads, (c.mItemID == 'APIs') ? 1u : 0u);
    }
}

TEST_F(PictureConversion, CoverArtBecomesAFrontCoverInID3v23Layout)
{
    // The JPEG takes bytes 4 to 14 and the PNG bytes 15 to 24, so a start of 90 lies past the end.
    CData file = CTagBytes() << "moov" << kJPEG << kPNG;
    struct SCase
    {
        const char* mName;
        UInt32 mItemID;
        CDictionaryX mReference;
        CData mItemData;
        CTagBytes mBody;
    };
    CDictionaryX none;
    const SCase cases[] = {
        {"PNG", 'M4Cv', none, sCoverArtItemData("image/png", kPNG), sFrontCoverBody("image/png", kPNG)},
        {"JPEG", 'M4Cv', none, sCoverArtItemData("image/jpeg", kJPEG), sFrontCoverBody("image/jpeg", kJPEG)},
        {"reference", 'MsCv',
         sReference({{"imageType", 'PNG '}, {"start", 4 + kJPEG.getLength()}, {"count", kPNG.getLength()}}),
         CData(), sFrontCoverBody("image/png", kPNG)},
        {"older reference", 'MsCv', sReference({{"iType", 13}, {"start", 4}, {"count", kJPEG.getLength()}}),
         CData(), sFrontCoverBody("image/jpeg", kJPEG)},
        // Unreadable or empty cover art still gives a well-formed body without picture bytes.
        {"unreadable reference", 'MsCv', sReference({{"imageType", 'JPEG'}, {"start", 90}, {"count", 4}}),
         CData(), sFrontCoverBody("image/jpeg", CData())},
        {"empty cover art", 'M4Cv', none, CTagBytes{0x00}, CTagBytes{0x00, 0x00, 0x03, 0x00}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        CFileBackedMetadataMap storage(file);
        if (c.mItemID == 'MsCv')
            storage.setDictionary(c.mItemID, c.mReference);
        else
            storage.setData(c.mItemID, c.mItemData);
        CData body = convertID3PictureAndMP4CoverArt('M4Cv', storage);
        EXPECT_EQ(bytesOf(body), c.mBody.getBytes());

        SID3TagAttachedPicture* picture = nullptr;
        // Parsing the result again shows that even the four-byte body of empty cover art yields
        // its picture type and description.
        SID3TagAttachedPicture::createFromFrameData(picture, body, kID3TagVersionIndexID3v23);
        EXPECT_EQ(picture->getPictureType(), 3u);
        EXPECT_TRUE(picture->getDescription().isEmpty());
        SID3TagAttachedPicture::destroy(picture);
    }
}

TEST_F(PictureConversion, APictureSurvivesTheRoundTrip)
{
    CMetadataObject source;
    source.setData('APIC', sFrontCoverBody("image/jpeg", kJPEG));
    CMetadataObject converted;
    converted.setData('M4Cv', convertID3PictureAndMP4CoverArt('APIC', source));
    // The bytes match because the source already has the layout the conversion writes. Cover art
    // item data has no place for a picture type or description, so a body with others would come
    // back as a plain front cover.
    EXPECT_EQ(convertID3PictureAndMP4CoverArt('M4Cv', converted), source.getData('APIC'));
}

TEST_F(PictureConversion, TheMediaLayerInstallsTheConverter)
{
    CMetadataMap storage;
    storage.setData('M4Cv', sCoverArtItemData("image/png", kPNG));
    // Without an installed table the service returns empty data, so a caller has to take an empty
    // result as no conversion.
    EXPECT_TRUE(CMediaFormatServices::convertPicture('M4Cv', storage).isEmpty());

    installMediaFormatServices();
    EXPECT_TRUE(CMediaFormatServices::isInstalled());
    EXPECT_EQ(bytesOf(CMediaFormatServices::convertPicture('M4Cv', storage)),
              sFrontCoverBody("image/png", kPNG).getBytes());
    // The media file registry's names: a type or codec no format registered is "Unknown".
    EXPECT_EQ(CMediaFormatServices::getFileTypeNameForID('tsXX'), CString("Unknown"));
    EXPECT_EQ(CMediaFormatServices::getVideoCodecNameForID(kMediaFileAnyReadInfoSelector, 'avc1'),
              CString("Unknown"));
}
