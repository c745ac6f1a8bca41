// Album artwork cache files: the largest image of a well-formed file, and no artwork (and an end) for
// files whose block lengths or image offsets are damaged; the place of a track's file; and how the image
// lands on assets of each file type.
#include "jobs/itunes/ITunesArtwork.h"

#include "library/CFileMediaInfo.h"
#include "library/CMediaAsset.h"
#include "library/CMediaAssetLibrary.h"
#include "media/CMP4MetadataItems.h"
#include "media/MediaStartup.h"
#include "tags/id3/CID3TagMetadataItems.h"
#include "tags/id3/ID3TagFrameRecords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::string;

// Writes the most significant byte first, so 40 becomes 00 00 00 28 in hex. The block lengths,
// offsets and head length are all written this way.
Bytes sBigEndian(UInt32 value)
{
    return Bytes{char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

// Just a signature and filler, 32 bytes for the PNG and 24 for the JPEG, so their lengths differ.
// The explicit counts are needed because the JPEG start contains zero bytes, at which a plain
// literal would end.
const Bytes kPNG = Bytes("\x89PNG\r\n\x1a\n", 8) + Bytes(24, 'p');
const Bytes kJPEG = Bytes("\xff\xd8\xff\xe0\0\x10JFIF\0", 11) + Bytes(13, 'j');

// A block: its length word (the real length unless given), a kind, the offset word, padding up to the
// offset when it lies inside, and the image.
Bytes sBlock(const Bytes& image, UInt32 offset = 12, TOptional<UInt32> length = TOptional<UInt32>())
{
    // An offset below 12 would make the subtraction wrap, and a huge one would ask for gigabytes,
    // so both get no padding. Offset 40 gives 28 bytes, and with the PNG a real length of 12 + 28
    // + 32 = 72.
    Bytes padding((offset >= 12) && (offset <= 64) ? offset - 12 : 0, '\0');
    UInt32 realLength = UInt32(12 + padding.size() + image.size());
    // A given length changes just the word written; the bytes that follow stay the same, which is
    // how a block is made to lie about its size.
    return sBigEndian(length.hasValue() ? *length : realLength) + "item" + sBigEndian(offset) + padding +
           image;
}

// A file with a 16-byte head whose first word is the head length given.
Bytes sFile(const std::vector<Bytes>& blocks, UInt32 headLength = 16)
{
    // The head is 4 + 4 + 8 = 16 bytes whatever headLength claims, so another value makes a
    // damaged head.
    Bytes file = sBigEndian(headLength) + "itch" + Bytes(8, '\0');
    for (const Bytes& block : blocks)
        file += block;
    return file;
}

CData sData(const Bytes& bytes)
{
    return CData(bytes.data(), UInt32(bytes.size()));
}

Bytes sBytes(const CData& data)
{
    return Bytes(static_cast<const char*>(data.getBytePtr()), data.getLength());
}

TEST(ITunesArtworkFile, TheLongestImageWinsAndDamagedBlocksGiveNone)
{
    struct SCase
    {
        const char* mName;
        Bytes mFile;
        Bytes mImage;
    };
    const Bytes bigPNG = kPNG + Bytes(40, 'q');
    // The three images are 24, 72 and 32 bytes long. The equal pair differs in its last byte
    // alone, which shows which one was picked. A length of 0 would never move the walk on, and
    // 0xFFFFFFF0 added to the block's start at 16 wraps to 0 in 32 bits. Damage after a good block
    // keeps the image already found. The cut block has 10 of its 12 head bytes.
    const SCase kCases[] = {
        {"the longest of three", sFile({sBlock(kJPEG), sBlock(bigPNG), sBlock(kPNG)}), bigPNG},
        {"of equal ones the first", sFile({sBlock(kJPEG), sBlock(kJPEG.substr(0, kJPEG.size() - 1) + "z")}),
         kJPEG},
        {"image data after padding", sFile({sBlock(kPNG, 40)}), kPNG},
        {"empty file", Bytes(), Bytes()},
        {"head only", sFile({}), Bytes()},
        {"a block length of 0 stops the walk", sFile({sBlock(kPNG, 12, 0)}), Bytes()},
        {"a block length below 12 stops the walk", sFile({sBlock(kPNG, 12, 11)}), Bytes()},
        {"a block running past the end", sFile({sBlock(kPNG, 12, 0xFFFFFFF0)}), Bytes()},
        {"a block past the end after a good one", sFile({sBlock(kJPEG), sBlock(bigPNG, 12, 0x7FFFFFFF)}),
         kJPEG},
        {"an offset past its block", sFile({sBlock(kPNG, 0x7FFFFFFF)}), Bytes()},
        {"an offset inside the block head", sFile({sBlock(kPNG, 4)}), Bytes()},
        {"a head longer than the file", sFile({sBlock(kPNG)}, 0xFFFFFF00), Bytes()},
        {"a block cut short", sFile({sBlock(kPNG)}).substr(0, 16 + 10), Bytes()},
    };
    for (const SCase& artworkCase : kCases) {
        SCOPED_TRACE(artworkCase.mName);
        // An empty result stands for no artwork, so the damaged files are compared in the same way
        // as the good ones.
        EXPECT_EQ(sBytes(getITunesArtworkImageData(sData(artworkCase.mFile))), artworkCase.mImage);
    }
}

TEST(ITunesArtworkFile, TheFileOfATrackLiesInFoldersOfItsLastThreeDigits)
{
    TArray<CString> components;
    // The folders come from the track's last three hex digits, last one first, each as a two-digit
    // decimal: 1, A and 2 give 01, 10 and 02.
    ASSERT_TRUE(
        getITunesArtworkPathComponents(CString("0123456789ABCDEF"), CString("FEDCBA98765432A1"), components));
    std::vector<std::string> got;
    for (UInt32 i = 0; i < components.getCount(); i++)
        got.push_back(components[i].getUTF8String());
    EXPECT_EQ(got, (std::vector<std::string>{"0123456789ABCDEF", "01", "10", "02",
                                             "0123456789ABCDEF-FEDCBA98765432A1.itc"}));

    // Each pair has one fault: a library that climbs out of its folder, a slash in the track, a G
    // that is no hex digit, fewer than three digits, and an empty library beside a good track.
    for (auto [library, track] : {std::pair{"../..", "FEDCBA98765432A1"}, std::pair{"ABC", "12/345"},
                                  std::pair{"ABC", "1G5"}, std::pair{"ABC", "12"}, std::pair{"", "123"}}) {
        SCOPED_TRACE(std::string(library) + " " + track);
        EXPECT_FALSE(getITunesArtworkPathComponents(CString(library), CString(track), components));
    }
}

class ITunesArtworkOnAssets : public testing::Test
{
protected:
    void SetUp() override { startupMediaLayer(); }

    // Makes an asset that has a file type but no real file behind it, since the type is what
    // decides where the artwork goes.
    CMediaAsset* newAsset(UInt32 fileType)
    {
        CMediaAsset* asset = new CMediaAsset(mLibrary);
        CFileMediaInfo* fileInfo = new CFileMediaInfo(nullptr);
        fileInfo->setFilename(CString("x"));
        fileInfo->setFileTypeID(fileType);
        asset->addFileMediaInfo(fileInfo);
        return asset;
    }

    CMediaAssetLibrary mLibrary{nullptr, CDictionaryX(), 2};
};

TEST_F(ITunesArtworkOnAssets, MPEG4GetsCoverArtAndMP3AFrontCoverPicture)
{
    CMediaAsset* mp4 = newAsset('MP4 ');
    ASSERT_TRUE(setITunesArtworkOnAsset(*mp4, sData(kPNG)));
    // The record is read back from the stored item data, and is released with its own destroy, as
    // is the picture below.
    SMP4CoverArt* coverArt = SMP4CoverArt::createFromItemData(mp4->getData(kMP4CoverArtItemID));
    EXPECT_EQ(coverArt->getImageType(), OSType('PNG '));
    EXPECT_EQ(sBytes(coverArt->getImageData()), kPNG);
    SMP4CoverArt::destroy(coverArt);

    CMediaAsset* mp3 = newAsset('MP3 ');
    ASSERT_TRUE(setITunesArtworkOnAsset(*mp3, sData(kJPEG)));
    SID3TagAttachedPicture* picture = CID3TagAttachedPictureMetadataItem::getPicture(*mp3);
    EXPECT_EQ(picture->getImageType(), UInt32('JPEG'));
    // Picture type 3 is the front cover in ID3.
    EXPECT_EQ(picture->getPictureType(), 3u);
    EXPECT_TRUE(picture->getDescription().isEmpty());
    EXPECT_EQ(sBytes(picture->getImageData()), kJPEG);
    SID3TagAttachedPicture::destroy(picture);

    // A type without a place for artwork must be refused and left untouched, so both items are
    // checked to be absent.
    CMediaAsset* wave = newAsset('WAVE');
    EXPECT_FALSE(setITunesArtworkOnAsset(*wave, sData(kPNG)));
    EXPECT_FALSE(wave->hasValue(kMP4CoverArtItemID));
    EXPECT_FALSE(wave->hasValue('APIC'));
    // Data that is no picture is not stored either.
    EXPECT_FALSE(setITunesArtworkOnAsset(*mp4, sData("not a picture")));
}

} // namespace
