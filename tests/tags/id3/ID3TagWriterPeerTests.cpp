// Tags we write, read by other programs (mutagen, exiftool) from a small MP3 file.
#include "tags/id3/ID3TagWriter.h"

#include "framework/CMacOSApplication.h"
#include "tags/id3/CID3TagMetadataItems.h"
#include "tags/id3/ID3TagReader.h"

#include "../../TemporaryFolder.h"
#include "ID3TagBuilding.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace {

// Picture bytes with 0xFF in them, which would show any unsynchronisation.
const char kPNGLiteral[] = "\x89PNG\r\n\x1A\n\xFF\x00\xFF\xE0 picture";
// The size is given because the picture contains a zero byte; the literal's own terminator is left
// out.
const CData kPicture(kPNGLiteral, sizeof(kPNGLiteral) - 1);

// Title in UTF-8 that only UTF-16 holds; artist that ISO Latin 1 holds.
const char kTitle[] = "Snowman \xE2\x98\x83";
const char kArtist[] = "Art\xC3\xAFst";

// Lines "key<TAB>value" of what each reader saw; pictures as hexadecimal bytes.
const char kMutagenScript[] = R"(import sys
from mutagen.id3 import ID3
tag = ID3(sys.argv[1])
print('version\t%d.%d' % tag.version[:2])
for frame in tag.values():
    name = frame.FrameID
    if name == 'APIC':
        print('APIC\t%s|%d|%s|%s' % (frame.mime, frame.type, frame.desc, frame.data.hex()))
    elif name == 'COMM':
        print('%s\t%s|%s|%s' % (frame.HashKey, frame.lang, frame.desc, '/'.join(frame.text)))
    elif name == 'TXXX':
        print('TXXX\t%s|%s' % (frame.desc, '/'.join(frame.text)))
    elif name.startswith('W'):
        print('%s\t%s' % (name, frame.url))
    elif name == 'TCON':
        print('TCON\t%s' % '/'.join(frame.genres))
    else:
        print('%s\t%s' % (name, '/'.join(str(t) for t in frame.text)))
)";

// The frames with texts in an encoding of their own besides the first text, and the artists, as mutagen
// reads them; a frame mutagen cannot decode makes the script fail.
const char kMutagenObjectsScript[] = R"(import sys
from mutagen.id3 import ID3
tag = ID3(sys.argv[1])
for frame in tag.values():
    name = frame.FrameID
    if name == 'GEOB':
        print('GEOB\t%d|%s|%s|%s|%s' % (frame.encoding, frame.mime, frame.filename, frame.desc, frame.data.hex()))
    elif name == 'COMR':
        print('COMR\t%d|%s|%s|%s|%d|%s|%s|%s' % (frame.encoding, frame.price, frame.valid_until, frame.contact,
                                               frame.format, frame.seller, frame.desc, frame.mime))
    elif name == 'OWNE':
        print('OWNE\t%d|%s|%s|%s' % (frame.encoding, frame.price, frame.date, frame.seller))
    elif name in ('TPE1', 'TIT2'):
        print('%s\t%s' % (name, '/'.join(frame.text)))
)";

// Binary values arrive as text behind the seven characters "base64:". They are turned into
// hexadecimal digits so that they can be compared with kPictureHexText.
const char kExiftoolScript[] = R"(import sys, json, base64
for key, value in json.load(sys.stdin)[0].items():
    if isinstance(value, str) and value.startswith('base64:'):
        value = base64.b64decode(value[7:]).hex()
    print('%s\t%s' % (key, value))
)";

// Writes tags from one set of values and has other programs read them. A test builds a tag,
// makeTaggedMP3 places it around real audio, a Python script prints what the reader saw, and lines
// turns that output into a map for the checks.
class ID3TagWriterPeers : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        registerID3TagFamily();
        mProvider.setString('TIT2', CString(kTitle));
        mProvider.setString('TPE1', CString(kArtist));
        mProvider.setString('TALB', CString("Album"));
        // The stored form "3 of 12" is written as "3/12", the way ID3 gives a track and its total,
        // and the ID3v1 block keeps only the 3.
        mProvider.setString('TRCK', CString("3 of 12"));
        mProvider.setString('TCON', CString("(17)"));
        mProvider.setSInt32('TBPM', 120);
        mProvider.setUInt32('TYER', 1999);
        mProvider.setString('WOAR', CString("http://artist.example/"));
        mProvider.setData('COMM', SID3TagComments::getFrameData(
                                      SID3TagComments{CString("eng"), CString(), CString("Nice \xC3\xA9")}));
        mProvider.setData('TXXX', SID3TagUserDefinedText::getFrameData(
                                      SID3TagUserDefinedText{CString("Mood"), CString("calm")}));
        // The body is stored in the ID3v2.3 layout, so writing an ID3v2.2 tag has to convert it:
        // the MIME type becomes the three-letter format.
        SID3TagAttachedPicture picture{'PNG ', kPicture, 3, CString("Front")};
        mProvider.setData('APIC', SID3TagAttachedPicture::getFrameData(picture, kID3TagVersionIndexID3v23));
    }

    ::testing::AssertionResult run(const std::string& command) const
    {
        // Only the error output goes to tool.log, because the commands send their normal output to
        // the text files that lines reads.
        std::string line = "cd '" + mFolder + "' && " + command + " 2>tool.log";
        if (std::system(line.c_str()) == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "failed: " << command << "\n" << contentsOf("tool.log");
    }

    // Our tag, a short MP3 stream made by lame, and our ID3v1 block.
    ::testing::AssertionResult makeTaggedMP3(const std::string& name, const CData& tag)
    {
        ::testing::AssertionResult made = run(
            "sox -n -r 8000 -c 1 -b 16 tone.wav synth 0.05 sine 440 && lame --quiet -b 8 tone.wav audio.mp3");
        if (!made)
            return made;
        // The block is built from mProvider even when the tag comes from other values, so a test
        // with a provider of its own still gets the title and artist of mProvider at the end of
        // the file.
        CData block = buildID3v1Tag(mProvider);
        // The tag goes first and the block last, where readers look for them. Lengths are passed
        // along because both contain zero bytes.
        std::string bytes(static_cast<const char*>(tag.getBytePtr()), tag.getLength());
        bytes += contentsOf("audio.mp3");
        bytes.append(static_cast<const char*>(block.getBytePtr()), block.getLength());
        makeFile(name, bytes);
        return ::testing::AssertionSuccess();
    }

    std::map<std::string, std::string> lines(const std::string& name) const
    {
        // The key ends at the first tab, and later tabs belong to the value. Lines without a tab
        // are skipped, and a repeated key keeps its last line. A key that is absent reads as an
        // empty string in the tests, so a missing frame fails its comparison.
        std::map<std::string, std::string> values;
        std::istringstream stream(contentsOf(name));
        for (std::string line; std::getline(stream, line);) {
            size_t tab = line.find('\t');
            if (tab != std::string::npos)
                values[line.substr(0, tab)] = line.substr(tab + 1);
        }
        return values;
    }

    std::map<std::string, std::string> readWithMutagen(const std::string& name)
    {
        makeFile("inspect.py", kMutagenScript);
        // EXPECT is used because ASSERT needs a function that returns void; after a failure the
        // test goes on with whatever lines finds.
        EXPECT_TRUE(run("/usr/bin/python3 inspect.py " + name + " >mutagen.txt"));
        return lines("mutagen.txt");
    }

    std::map<std::string, std::string> readWithExiftool(const std::string& name)
    {
        makeFile("exiftool.py", kExiftoolScript);
        // The exit status of a pipe is that of its last command. If exiftool prints nothing, the
        // JSON parser fails and run still reports it. -G1 puts the group before each name, as in
        // "ID3v2_3:Title".
        EXPECT_TRUE(run("exiftool -j -G1 -b " + name + " | /usr/bin/python3 exiftool.py >exiftool.txt"));
        return lines("exiftool.txt");
    }

    CMetadataMap mProvider;
};

std::string sHex(const CData& data)
{
    static const char sDigits[] = "0123456789abcdef";
    std::string hex;
    // High half first, in lower case and without separators, so 0x89 becomes "89"; this matches
    // Python's hex().
    for (UInt8 byte : bytesOf(data))
        hex += std::string{sDigits[byte >> 4], sDigits[byte & 15]};
    return hex;
}

// It must stay below kPicture: objects within one source file are initialised in the order of
// their definitions.
const std::string kPictureHexText = sHex(kPicture);

} // namespace

TEST_F(ID3TagWriterPeers, MutagenReadsOurTags)
{
    for (int version : {2, 3}) {
        SCOPED_TRACE(version);
        std::string name = "v2" + std::to_string(version) + ".mp3";
        ASSERT_TRUE(
            makeTaggedMP3(name, (version == 2) ? buildID3v22Tag(mProvider) : buildID3v23Tag(mProvider)));
        std::map<std::string, std::string> read = readWithMutagen(name);
        EXPECT_EQ(read["version"], "2." + std::to_string(version));
        EXPECT_EQ(read["TIT2"], kTitle);
        EXPECT_EQ(read["TPE1"], kArtist);
        EXPECT_EQ(read["TALB"], "Album");
        EXPECT_EQ(read["TRCK"], "3/12");
        EXPECT_EQ(read["TCON"], "Rock");
        EXPECT_EQ(read["TBPM"], "120");
        // mutagen turns the older TYER frame into TDRC when it loads a tag, so the year is looked
        // up under that name.
        EXPECT_EQ(read["TDRC"], "1999");
        EXPECT_EQ(read["WOAR"], "http://artist.example/");
        // mutagen's key is made of the frame ID, the description and the language; the empty
        // description leaves two colons together.
        EXPECT_EQ(read["COMM::eng"], "eng||Nice \xC3\xA9");
        // mutagen adds what it reads of the ID3v1 block as a comment of its own.
        EXPECT_EQ(read["COMM:ID3v1 Comment:eng"], "eng|ID3v1 Comment|Nice \xC3\xA9");
        EXPECT_EQ(read["TXXX"], "Mood|calm");
        // SetUp stores no TENC value; the writer adds the application's name and version itself.
        EXPECT_EQ(read["TENC"], CMacOSApplication::getNameAndVersion().getUTF8String());
        // The ID3v2.2 image format "PNG" is taken as image/png.
        EXPECT_EQ(read["APIC"], "image/png|3|Front|" + kPictureHexText);
    }
}

TEST_F(ID3TagWriterPeers, ExiftoolReadsOurTags)
{
    for (int version : {2, 3}) {
        SCOPED_TRACE(version);
        std::string name = "v2" + std::to_string(version) + ".mp3";
        ASSERT_TRUE(
            makeTaggedMP3(name, (version == 2) ? buildID3v22Tag(mProvider) : buildID3v23Tag(mProvider)));
        std::map<std::string, std::string> read = readWithExiftool(name);
        std::string group = "ID3v2_" + std::to_string(version) + ":";
        EXPECT_EQ(read[group + "Title"], kTitle);
        EXPECT_EQ(read[group + "Artist"], kArtist);
        EXPECT_EQ(read[group + "Album"], "Album");
        EXPECT_EQ(read[group + "Track"], "3/12");
        EXPECT_EQ(read[group + "Genre"], "Rock");
        EXPECT_EQ(read[group + "BeatsPerMinute"], "120");
        EXPECT_EQ(read[group + "Year"], "1999");
        EXPECT_EQ(read[group + "Comment"], "Nice \xC3\xA9");
        EXPECT_EQ(read[group + "UserDefinedText"], "(Mood) calm");
        EXPECT_EQ(read[group + "EncodedBy"], CMacOSApplication::getNameAndVersion().getUTF8String());
        EXPECT_EQ(read[group + "PictureType"], "Front Cover");
        EXPECT_EQ(read[group + "PictureDescription"], "Front");
        EXPECT_EQ(read[group + "Picture"], kPictureHexText);
        // ID3v2.3 names the picture's format with a MIME type and ID3v2.2 with three letters,
        // which exiftool reports under different names.
        if (version == 3) {
            EXPECT_EQ(read[group + "ArtistURL"], "http://artist.example/");
            EXPECT_EQ(read[group + "PictureMIMEType"], "image/png");
        } else
            EXPECT_EQ(read[group + "PictureFormat"], "PNG");

        // The ID3v1 block at the end of the file, in ISO Latin 1.
        EXPECT_EQ(read["ID3v1:Title"], "Snowman ?");
        // "ï" is one byte in ISO Latin 1, so the artist survives whole, while the snowman in the
        // title has become a question mark.
        EXPECT_EQ(read["ID3v1:Artist"], kArtist);
        EXPECT_EQ(read["ID3v1:Album"], "Album");
        EXPECT_EQ(read["ID3v1:Year"], "1999");
        EXPECT_EQ(read["ID3v1:Comment"], "Nice \xC3\xA9");
        EXPECT_EQ(read["ID3v1:Track"], "3");
        EXPECT_EQ(read["ID3v1:Genre"], "Rock");
    }
}

TEST_F(ID3TagWriterPeers, FramesFromID3v24AreWrittenInEncodingsOlderTagsHave)
{
    // UTF-8 (0x03), which only ID3v2.4 has, in the encapsulated object, commercial and ownership frames.
    const char* snowman = "\xE2\x98\x83";
    CMetadataMap provider;
    // The bodies are laid out by hand in the order of their fields. The encoding byte governs only
    // some of the texts: the file name and description here, the seller and description in COMR,
    // and the seller in OWNE. MIME types, prices, dates and the contact address stay ISO Latin 1,
    // so a conversion must leave them and the data at the end alone.
    provider.setData('GEOB', CTagBytes{0x03} << "text/plain" << UInt8(0) << "f" << snowman << UInt8(0) << "d"
                                             << snowman << UInt8(0) << "object");
    provider.setData('COMR', CTagBytes{0x03} << "USD1.00" << UInt8(0) << "20301231"
                                             << "http://shop.example/" << UInt8(0) << UInt8(2) << "Seller"
                                             << snowman << UInt8(0) << "About" << snowman << UInt8(0)
                                             << "image/png" << UInt8(0) << "logo");
    provider.setData('OWNE', CTagBytes{0x03} << "USD2.00" << UInt8(0) << "20240101"
                                             << "Owner" << snowman);
    ASSERT_TRUE(makeTaggedMP3("objects.mp3", buildID3v23Tag(provider)));
    makeFile("objects.py", kMutagenObjectsScript);
    ASSERT_TRUE(run("/usr/bin/python3 objects.py objects.mp3 >objects.txt"));
    std::map<std::string, std::string> read = lines("objects.txt");
    // UTF-16 with a byte-order mark (encoding 1), the only Unicode encoding ID3v2.3 defines.
    EXPECT_EQ(read["GEOB"],
              std::string("1|text/plain|f") + snowman + "|d" + snowman + "|" + sHex(CData("object", 6)));
    EXPECT_EQ(read["COMR"], std::string("1|USD1.00|20301231|http://shop.example/|2|Seller") + snowman +
                                "|About" + snowman + "|image/png");
    EXPECT_EQ(read["OWNE"], std::string("1|USD2.00|20240101|Owner") + snowman);
}

TEST_F(ID3TagWriterPeers, EveryArtistOfRepeatedFramesSurvivesARewrite)
{
    // Two TPE1 frames, as some taggers write several artists: read, another field edited, written again.
    CData tag = id3v2Tag(3, CTagBytes() << id3v2Frame(3, "TPE1", textBody("Ann"))
                                        << id3v2Frame(3, "TIT2", textBody("Old title"))
                                        << id3v2Frame(3, "TPE1", textBody("Bob")));
    CMetadataMap read;
    // The map has one text for TPE1, so both artists have to be joined in it before the tag is
    // written again.
    parseID3v2Tag(tag, read, 0);
    read.setString('TIT2', CString("New title"));
    ASSERT_TRUE(makeTaggedMP3("artists.mp3", buildID3v23Tag(read)));
    makeFile("objects.py", kMutagenObjectsScript);
    ASSERT_TRUE(run("/usr/bin/python3 objects.py artists.mp3 >artists.txt"));
    std::map<std::string, std::string> peer = lines("artists.txt");
    // The two frames come back as one text joined with "; ". The ID3v1 block holds the artist and
    // title of mProvider, so neither expected text could have come from there.
    EXPECT_EQ(peer["TPE1"], "Ann; Bob");
    EXPECT_EQ(peer["TIT2"], "New title");
}
