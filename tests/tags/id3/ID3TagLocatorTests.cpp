/*
 * Checks how readID3v1TagData and readID3v2TagData cut a tag out of a larger run of bytes, with an
 * empty result meaning that no tag was found. The table tests wrap bytes in a memory source
 * through sRead1 and sRead2 and compare the result with the bytes that were put in. The last test
 * writes a file and looks at it through ranges, which must behave as sources with a start and an
 * end of their own.
 */
#include "tags/id3/ID3TagReader.h"

#include "../../TemporaryFolder.h"
#include "ID3TagBuilding.h"
#include "toolbox/CDataSource.h"

#include <gtest/gtest.h>

namespace {

CData sRead1(const CData& file)
{
    CID3TagMemorySource source(file);
    return readID3v1TagData(source);
}

CData sRead2(const CData& file)
{
    CID3TagMemorySource source(file);
    return readID3v2TagData(source);
}

// The length must not exceed that of the data, as nothing here checks it.
CData sPrefix(const CData& data, UInt32 length)
{
    return CData(data.getBytePtr(), length);
}

// An ID3v1 block with only a title, the other fields at their defaults.
CData sTitledID3v1Block(const char* title)
{
    SID3v1Fields fields;
    fields.mTitle = title;
    return id3v1Block(fields);
}

} // namespace

TEST(ID3TagLocators, TheID3v1BlockIsTheLast128BytesWhenTheyStartWithTAG)
{
    CData block = sTitledID3v1Block("Title");
    struct SCase
    {
        const char* mName;
        CData mFile;
        CData mExpected;
    };
    // Each rejected case breaks one condition. "TAX" with 125 zeros has the right 128 bytes but
    // the wrong mark, and one byte after the block makes the last 128 bytes start with "AG".
    const SCase cases[] = {
        {"127 bytes", CData(block.getBytePtr(), 127), CData()},
        {"the block alone", block, block},
        {"after audio", CTagBytes() << "AUDIO DATA" << block, block},
        {"not TAG", CTagBytes() << "TAX" << zeroBytes(125), CData()},
        {"TAG not at the end", CTagBytes() << block << "X", CData()},
        {"empty", CData(), CData()},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(bytesOf(sRead1(c.mFile)), bytesOf(c.mExpected));
    }
}

TEST(ID3TagLocators, TheID3v2TagIsTheHeaderAndTheSizeItGives)
{
    CData tag = id3v2Tag(3, id3v2Frame(3, "TIT2", textBody("Hi")));
    // Size bytes 00 00 00 85: 5 bytes when each byte gives seven bits; 133 if the top bit counted.
    CData masked = CTagBytes() << "ID3" << CTagBytes{3, 0, 0, 0x00, 0x00, 0x00, 0x85} << zeroBytes(390);
    struct SCase
    {
        const char* mName;
        CData mFile;
        CData mExpected;
    };
    // The masked file has 400 bytes, so a size wrongly taken as 133 would still fit and give 143
    // bytes instead of 10 + 5 = 15. Four 0xFF bytes give 2^28 - 1, far more than the 100 bytes
    // that follow. A tag that lacks even its last byte gives nothing, not a part.
    const SCase cases[] = {
        {"tag before audio", CTagBytes() << tag << "AUDIO", tag},
        {"the tag alone", tag, tag},
        {"cut short", sPrefix(tag, tag.getLength() - 1), CData()},
        {"header only", sPrefix(tag, 10), CData()},
        {"fewer than 10 bytes", CTagBytes() << "ID3", CData()},
        {"no ID3",
         CTagBytes() << "ID4" << CData(static_cast<const UInt8*>(tag.getBytePtr()) + 3, tag.getLength() - 3),
         CData()},
        {"top bits of the size are dropped", masked, sPrefix(masked, 15)},
        {"a size no file holds",
         CTagBytes() << "ID3" << CTagBytes{3, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF} << zeroBytes(100), CData()},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(bytesOf(sRead2(c.mFile)), bytesOf(c.mExpected));
    }
}

class ID3TagDataSourceRange : public CTestFolderFixture
{
};

TEST_F(ID3TagDataSourceRange, AChunkBodyInAFileIsASourceOfItsOwn)
{
    CData tag = id3v2Tag(3, id3v2Frame(3, "TIT2", textBody("In a chunk")));
    CData block = sTitledID3v1Block("Last");
    CData contents = CTagBytes() << "RIFF....WAVEid3 " << tag << "data" << block << "tail";
    // The length is passed along because the tag and the block contain zero bytes, which would end
    // a C string early.
    makeFile("chunk.wav", std::string(static_cast<const char*>(contents.getBytePtr()), contents.getLength()));
    CFileDataSource file(CFile(CFilesystemPath(CString(pathOf("chunk.wav")))));

    // "RIFF....WAVEid3 " is 16 bytes long, so the tag starts at offset 16.
    CID3TagDataSourceRange chunk(file, 16, tag.getLength());
    EXPECT_EQ(chunk.getStart(), 16u);
    EXPECT_EQ(bytesOf(readID3v2TagData(chunk)), bytesOf(tag));
    // The last 128 bytes of the range, not of the file.
    CID3TagDataSourceRange beforeTail(file, 0, contents.getLength() - 4);
    EXPECT_EQ(bytesOf(readID3v1TagData(beforeTail)), bytesOf(block));
    // The whole file starts with "RIFF", and "tail" shifts its last 128 bytes four past the "TAG"
    // mark, so neither tag is found.
    CID3TagDataSourceRange whole(file);
    EXPECT_TRUE(readID3v1TagData(whole).isEmpty());
    EXPECT_TRUE(readID3v2TagData(whole).isEmpty());

    // A range that claims more than the file holds ends with the file, so a tag cut off by the file's end is
    // not found.
    CID3TagDataSourceRange cut(file, contents.getLength() - 10, 1000);
    EXPECT_EQ(CID3TagDataSourceRange::sGetSize(&cut), 10u);
    EXPECT_TRUE(readID3v2TagData(cut).isEmpty());
    UInt8 byte;
    // The range holds 10 bytes, so 11 is out of reach from either end. One before the end is the
    // "l" of "tail", and after reading it the range is used up.
    EXPECT_NE(CID3TagDataSourceRange::sSeek(&cut, kID3TagSourceSeekFromStart, 11), kNoError);
    EXPECT_NE(CID3TagDataSourceRange::sSeek(&cut, kID3TagSourceSeekBeforeEnd, 11), kNoError);
    EXPECT_EQ(CID3TagDataSourceRange::sSeek(&cut, kID3TagSourceSeekBeforeEnd, 1), kNoError);
    EXPECT_EQ(CID3TagDataSourceRange::sRead(&cut, &byte, 1), kNoError);
    EXPECT_EQ(byte, UInt8('l'));
    EXPECT_NE(CID3TagDataSourceRange::sRead(&cut, &byte, 1), kNoError);
}
