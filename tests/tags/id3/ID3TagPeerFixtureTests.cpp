// Tags written by other programs (eyeD3, mutagen) at test time, read back through a file on disk.
#include "tags/id3/ID3TagReader.h"

#include "../../LogCapture.h"
#include "../../TemporaryFolder.h"
#include "../TagTestSupport.h"
#include "tags/id3/CID3TagMetadataItems.h"
#include "toolbox/CDataSource.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Bytes with 0xFF in them, for a picture read back through a reference into the file.
const char kFixturePNGLiteral[] = "\x89PNG\r\n\x1A\n\xFF\x00\xFF\xE0 picture";
// The explicit size keeps the zero byte inside the picture, and the minus one leaves out the
// literal's terminator.
const std::string kFixturePNGBytes(kFixturePNGLiteral, sizeof(kFixturePNGLiteral) - 1);

// The title in UTF-8: ISO Latin 1 can hold the first, only UTF-16 or UTF-8 the second.
const std::string kFixtureTitle = "T\xC3\xAFtle \xE2\x98\x83";

// The Python interpreter that has mutagen: the one on the path, else the system's, where the
// distribution's package installs it.
std::string sMutagenPython()
{
    // The exit status is 0 only if the import works, and the first interpreter that passes is
    // taken. With none, the empty string makes runMutagen report a failure.
    for (const char* python : {"python3", "/usr/bin/python3"})
        if (std::system((std::string(python) + " -c 'import mutagen' 2>/dev/null").c_str()) == 0)
            return python;
    return std::string();
}

// Each test lets another program write a tagged file into its own folder and reads it back with
// readTags. The external steps return AssertionResult, so a test can stop with the tool's output
// before it tries to read a file that was never made.
class ID3TagPeerFixtures : public CTestFolderFixture
{
protected:
    // Runs the command in the test's folder; a missing tool fails the test.
    ::testing::AssertionResult run(const std::string& command) const
    {
        // The cd is part of the same line because every std::system call starts a new shell, where
        // an earlier change of folder would be lost.
        std::string line = "cd '" + mFolder + "' && " + command + " >tool.log 2>&1";
        if (std::system(line.c_str()) == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "failed: " << command << "\n" << contentsOf("tool.log");
    }

    // A short MP3 for the taggers that want audio.
    ::testing::AssertionResult makeMP3(const std::string& name) const
    {
        // sox makes a tone of 0.05 seconds as tone.wav, and lame encodes that into the named MP3,
        // replacing one left by an earlier round of the test.
        return run("sox -n -r 8000 -c 1 -b 16 tone.wav synth 0.05 sine 440 && lame --quiet -b 8 tone.wav " +
                   name);
    }

    ::testing::AssertionResult runMutagen(const std::string& script) const
    {
        std::string python = sMutagenPython();
        if (python.empty())
            return ::testing::AssertionFailure()
                   << "no python3 with mutagen (scripts/install-deps installs it)";
        // The script is appended to this prelude, so it can use PNG and the imported frame classes
        // directly. A script that needs another frame class must import it or have it added here.
        makeFile("tag.py",
                 "from mutagen.id3 import ID3, TIT2, TPE1, TDRC, TRCK, TBPM, COMM, TXXX, WXXX, APIC\n"
                 "PNG = open('cover.png', 'rb').read()\n" +
                     script);
        return run(python + " tag.py");
    }

    CData fileData(const std::string& name) const
    {
        std::string contents = contentsOf(name);
        return CData(contents.data(), UInt32(contents.size()));
    }

    // Both tags of the file, the ID3v1 block first, into a map that reads pictures from the file.
    void readTags(const std::string& name, CFileBackedMetadataMap& map, std::string& log) const
    {
        // The ID3v2 tag is parsed before the ID3v1 block, into the same map. The 0 is the tag's
        // place in the file, from which picture references are counted. The capture starts before
        // both calls, so log holds the messages of either parser.
        CFileDataSource source(CFile(CFilesystemPath(CString(pathOf(name)))));
        CID3TagDataSourceRange file(source);
        CLogCapture capture;
        parseID3v2Tag(readID3v2TagData(file), map, 0);
        parseID3v1Tag(readID3v1TagData(file), map);
        log = capture.take();
    }

    void SetUp() override
    {
        // The override replaces the base version, which therefore has to be called by hand.
        // cover.png is needed by the eyeD3 command and by the prelude in runMutagen.
        CTestFolderFixture::SetUp();
        makeFile("cover.png", kFixturePNGBytes);
    }
};

std::string sString(const CMetadataValueProvider& provider, UInt32 itemID)
{
    return provider.getString(itemID).getUTF8String();
}

void sExpectPicture(const CMetadataValueProvider& provider, const char* description)
{
    // 'APIs' shows that the map holds a reference and not the picture's bytes, so getPicture has
    // to fetch the image from the file data behind the map. The record belongs to the caller and
    // goes back through destroy.
    EXPECT_TRUE(provider.hasValue('APIs'));
    SID3TagAttachedPicture* picture = CID3TagAttachedPictureMetadataItem::getPicture(provider);
    EXPECT_EQ(picture->getImageType(), UInt32('PNG '));
    EXPECT_EQ(picture->getPictureType(), 3u);
    EXPECT_EQ(picture->getDescription(), CString(description));
    EXPECT_EQ(bytesOf(picture->getImageData()),
              bytesOf(CData(kFixturePNGBytes.data(), UInt32(kFixturePNGBytes.size()))));
    SID3TagAttachedPicture::destroy(picture);
}

void sExpectComment(const CMetadataValueProvider& provider, const char* description, const char* text)
{
    SID3TagComments* comments = CID3TagCommentsMetadataItem::getComments(provider);
    EXPECT_EQ(comments->getDescription(), CString(description));
    EXPECT_EQ(comments->getText(), CString(text));
    SID3TagComments::destroy(comments);
}

} // namespace

TEST_F(ID3TagPeerFixtures, EyeD3Tags)
{
    struct SCase
    {
        const char* mName;
        const char* mOptions;
    };
    const SCase cases[] = {
        {"ID3v2.3", "--to-v2.3 --encoding utf16"},
        {"ID3v2.4", "--to-v2.4 --encoding utf8"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // The MP3 is made anew in each round, so the ID3v2.4 case does not start from a file that
        // already has the ID3v2.3 tag.
        ASSERT_TRUE(makeMP3("eyed3.mp3"));
        ASSERT_TRUE(
            run(std::string("eyeD3 ") + c.mOptions + " -t '" + kFixtureTitle +
                "' -a Artist -A Album --recording-date 2019-03-04 -n 5 -G Rock --bpm 120 -c 'A comment' "
                "--user-text-frame 'Mood:Calm' --url-frame 'WOAR:http://artist.example/' "
                "--add-image cover.png:FRONT_COVER:Cover eyed3.mp3"));
        CFileBackedMetadataMap map(fileData("eyed3.mp3"));
        std::string log;
        readTags("eyed3.mp3", map, log);
        EXPECT_EQ(sString(map, 'TIT2'), kFixtureTitle);
        EXPECT_EQ(sString(map, 'TPE1'), "Artist");
        EXPECT_EQ(sString(map, 'TALB'), "Album");
        // Only the year of the recording date 2019-03-04 ends up in TYER, for both tag versions.
        EXPECT_EQ(map.getUInt32('TYER'), 2019u);
        // The track stays text, so the leading zero in the tag is kept.
        EXPECT_EQ(sString(map, 'TRCK'), "05");
        EXPECT_EQ(sString(map, 'TCON'), "Rock");
        EXPECT_EQ(map.getSInt32('TBPM'), 120);
        EXPECT_EQ(sString(map, 'WOAR'), "http://artist.example/");
        sExpectComment(map, "", "A comment");
        SID3TagUserDefinedText* text = CID3TagUserDefinedTextMetadataItem::getUserDefinedText(map);
        EXPECT_EQ(text->getDescription(), CString("Mood"));
        EXPECT_EQ(text->getText(), CString("Calm"));
        SID3TagUserDefinedText::destroy(text);
        sExpectPicture(map, "Cover");
    }
}

TEST_F(ID3TagPeerFixtures, EyeD3ID3v1BlockInISOLatin1)
{
    ASSERT_TRUE(makeMP3("v1.mp3"));
    // The option -1 asks for the ID3v1 tag, whose texts are read as ISO Latin 1: "é" is the single
    // byte 0xE9 there and comes back as the UTF-8 bytes C3 A9.
    ASSERT_TRUE(run("eyeD3 -1 -t 'Caf\xC3\xA9 cr\xC3\xA8me' -a Artist -A Album -Y 1999 -n 7 -G 17 "
                    "-c 'Une note \xC3\xA0 lire' v1.mp3"));
    CFileBackedMetadataMap map(fileData("v1.mp3"));
    std::string log;
    readTags("v1.mp3", map, log);
    EXPECT_EQ(sString(map, 'TIT2'), "Caf\xC3\xA9 cr\xC3\xA8me");
    EXPECT_EQ(sString(map, 'TPE1'), "Artist");
    EXPECT_EQ(map.getUInt32('TYER'), 1999u);
    EXPECT_EQ(sString(map, 'TRCK'), "7");
    // An ID3v1 block stores the genre as a number, which is kept as "(17)"; the ID3v2 tags above
    // gave the name.
    EXPECT_EQ(sString(map, 'TCON'), "(17)");
    sExpectComment(map, "", "Une note \xC3\xA0 lire");
    EXPECT_EQ(log, "");
}

TEST_F(ID3TagPeerFixtures, MutagenTagsWithAnID3v1Block)
{
    struct SCase
    {
        const char* mName;
        const char* mVersion;
        int mEncoding;
    };
    const SCase cases[] = {
        {"ID3v2.3", "3", 1},
        {"ID3v2.4", "4", 3},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        ASSERT_TRUE(makeMP3("mutagen.mp3"));
        // This number becomes E in the script: 1 is UTF-16 with a byte-order mark and 3 is UTF-8,
        // which ID3v2.3 does not have.
        std::string encoding = std::to_string(c.mEncoding);
        // mutagen writes ID3v2.3 only from frames brought to that version first (TDRC becomes TYER and TDAT).
        ASSERT_TRUE(runMutagen("E, V = " + encoding + ", " + c.mVersion + "\n" + R"(
t = ID3()
t.add(TIT2(encoding=E, text=')" +
                               kFixtureTitle + R"('))
t.add(TPE1(encoding=0, text='Artist'))
t.add(TDRC(encoding=0, text='2019-03-04'))
t.add(TRCK(encoding=0, text='5/12'))
t.add(TBPM(encoding=0, text='120'))
t.add(COMM(encoding=E, lang='eng', desc='iTunNORM', text='0000'))
t.add(COMM(encoding=E, lang='fra', desc='', text='Note \u00e0 lire'))
t.add(TXXX(encoding=E, desc='Mood', text='Calm'))
t.add(WXXX(encoding=0, desc='Shop', url='http://shop.example/'))
t.add(APIC(encoding=E, mime='image/png', type=3, desc='Cover', data=PNG))
if V == 3:
    t.update_to_v23()
t.save('mutagen.mp3', v1=2, v2_version=V)
)"));
        CFileBackedMetadataMap map(fileData("mutagen.mp3"));
        std::string log;
        readTags("mutagen.mp3", map, log);
        // The ID3v1 block cannot hold the snowman, so the full title shows that the block, though
        // parsed last, did not replace the ID3v2 value.
        EXPECT_EQ(sString(map, 'TIT2'), kFixtureTitle);
        EXPECT_EQ(sString(map, 'TPE1'), "Artist");
        EXPECT_EQ(map.getUInt32('TYER'), 2019u);
        EXPECT_EQ(sString(map, 'TRCK'), "5/12");
        EXPECT_EQ(map.getSInt32('TBPM'), 120);
        // The ID3v1 comment gives way to the ID3v2 one; the iTunes comment never replaces it.
        sExpectComment(map, "", "Note \xC3\xA0 lire");
        SID3TagUserDefinedURL* url = CID3TagUserDefinedURLMetadataItem::getUserDefinedURL(map);
        EXPECT_EQ(url->getDescription(), CString("Shop"));
        EXPECT_EQ(url->getURL(), CString("http://shop.example/"));
        SID3TagUserDefinedURL::destroy(url);
        sExpectPicture(map, "Cover");
        // mutagen writes an ID3v2.3 date as TYER and TDAT (day and month), an ID3v2.4 one as TDRC only.
        if (std::string(c.mVersion) == "3") {
            // TDAT holds day and month as "0403" for 4 March, and as an integer that is 403.
            EXPECT_EQ(map.getSInt32('TDAT'), 403);
        }
        EXPECT_EQ(log, "");
    }
}

TEST_F(ID3TagPeerFixtures, MutagenTagInAWAVEChunk)
{
    ASSERT_TRUE(run("sox -n -r 8000 -c 1 -b 16 tagged.wav synth 0.02 sine 440"));
    ASSERT_TRUE(runMutagen("from mutagen.wave import WAVE\n"
                           "w = WAVE('tagged.wav')\n"
                           "w.add_tags()\n"
                           "w.tags.add(TIT2(encoding=3, text='In a chunk'))\n"
                           "w.tags.add(APIC(encoding=0, mime='image/png', type=3, desc='Cover', data=PNG))\n"
                           "w.save()\n"));

    // The body of the 'id3 ' chunk, found by walking the RIFF chunks.
    CData file = fileData("tagged.wav");
    const UInt8* bytes = static_cast<const UInt8*>(file.getBytePtr());
    UInt64 bodyOffset = 0;
    UInt32 bodyLength = 0;
    // The first chunk starts at 12, behind "RIFF", the size and "WAVE". The loop goes on only
    // while a whole 8-byte chunk header fits.
    for (UInt64 offset = 12; offset + 8 <= file.getLength();) {
        // RIFF sizes are little-endian. The top byte is widened to UInt32 first, because shifting
        // it by 24 as an int could run into the sign bit.
        UInt32 length = bytes[offset + 4] | (bytes[offset + 5] << 8) | (bytes[offset + 6] << 16) |
                        (UInt32(bytes[offset + 7]) << 24);
        if ((std::memcmp(bytes + offset, "id3 ", 4) == 0) || (std::memcmp(bytes + offset, "ID3 ", 4) == 0)) {
            bodyOffset = offset + 8;
            bodyLength = length;
            break;
        }
        // Chunk bodies are padded to an even length: a body of 5 bytes moves the offset by 8 + 5 +
        // 1 = 14. Without the padding, the next header would be read one byte early.
        offset += 8 + length + (length & 1);
    }
    // 0 can mean "not found" because no chunk body starts before offset 20.
    ASSERT_NE(bodyOffset, 0u);

    CFileDataSource source(CFile(CFilesystemPath(CString(pathOf("tagged.wav")))));
    CID3TagDataSourceRange chunk(source, bodyOffset, bodyLength);
    CFileBackedMetadataMap map(file);
    // The map is backed by the whole file, so the parser gets the chunk's start to turn places
    // within the tag into places within the file.
    parseID3v2Tag(readID3v2TagData(chunk), map, chunk.getStart());
    EXPECT_EQ(sString(map, 'TIT2'), "In a chunk");
    // The reference counts from the start of the file, not of the chunk.
    EXPECT_GT(map.getDictionary('APIs').getUInt64(CString("start")), bodyOffset);
    sExpectPicture(map, "Cover");
}
