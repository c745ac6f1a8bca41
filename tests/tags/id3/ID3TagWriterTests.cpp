// The ID3v1.1 block and the ID3v2.2 and ID3v2.3 tags built from a value provider, read back by hand and
// through our own reader.
#include "tags/id3/ID3TagWriter.h"

#include "framework/CMacOSApplication.h"
#include "tags/id3/CID3TagMetadataItems.h"
#include "tags/id3/ID3TagBodyConversion.h"
#include "tags/id3/ID3TagReader.h"
#include "tags/id3/ID3v2TagAssembler.h"

#include "../../LogCapture.h"
#include "ID3TagBuilding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// mFlags is filled for ID3v2.3 alone and stays empty for ID3v2.2, whose frame headers have no flag
// bytes.
struct SWrittenFrame
{
    std::string mID;
    std::vector<UInt8> mFlags;
    std::vector<UInt8> mBody;
};

// The frames of a tag we wrote, checked against its header's size on the way.
std::vector<SWrittenFrame> sFramesOf(const CData& tag, UInt8 majorVersion)
{
    std::vector<UInt8> bytes = bytesOf(tag);
    std::vector<SWrittenFrame> frames;
    EXPECT_GE(bytes.size(), 10u);
    // The expectation above records a failure but does not stop, and GoogleTest's fatal ASSERT
    // macros need a void function. This return is what keeps the header indexing below within the
    // vector.
    if (bytes.size() < 10)
        return frames;
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 3), "ID3");
    EXPECT_EQ(bytes[3], majorVersion);
    EXPECT_EQ(bytes[4], 0);
    EXPECT_EQ(bytes[5], 0);
    // The header's size holds seven bits per byte, so 00 00 02 01 means 2 * 128 + 1 = 257. It
    // leaves out the ten header bytes themselves, hence the subtraction in the check.
    UInt32 size = (UInt32(bytes[6]) << 21) | (UInt32(bytes[7]) << 14) | (UInt32(bytes[8]) << 7) | bytes[9];
    EXPECT_EQ(size, bytes.size() - 10);
    // An ID3v2.2 frame header is three letters and a three-byte size. ID3v2.3 has four letters, a
    // four-byte size and two flag bytes.
    const size_t headerLength = (majorVersion == 2) ? 6 : 10;
    const size_t idLength = (majorVersion == 2) ? 3 : 4;
    for (size_t position = 10; position < bytes.size();) {
        EXPECT_GE(bytes.size() - position, headerLength);
        // Stopping here keeps the header reads below inside the buffer. Padding would not end the
        // walk: ten zero bytes would come out as one more frame with an empty body, so the tests
        // that count frames would notice it.
        if (bytes.size() - position < headerLength)
            break;
        const UInt8* header = bytes.data() + position;
        // Unlike the tag's size, frame sizes use all eight bits of a byte: 00 01 02 in an ID3v2.2
        // frame means 258, not 130.
        UInt32 length = (majorVersion == 2)
                            ? ((UInt32(header[3]) << 16) | (UInt32(header[4]) << 8) | header[5])
                            : ((UInt32(header[4]) << 24) | (UInt32(header[5]) << 16) |
                               (UInt32(header[6]) << 8) | header[7]);
        SWrittenFrame frame;
        frame.mID.assign(header, header + idLength);
        if (majorVersion == 3)
            frame.mFlags = {header[8], header[9]};
        position += headerLength;
        EXPECT_LE(length, bytes.size() - position);
        frame.mBody.assign(bytes.begin() + position, bytes.begin() + position + length);
        position += length;
        frames.push_back(frame);
    }
    return frames;
}

// The result points into the vector passed in. A call on a temporary, as in sFind(frames23(),
// "TRCK")->mBody, is good until the end of that full expression and must not be kept. Null means
// no such frame, and with duplicates the first one wins.
const SWrittenFrame* sFind(const std::vector<SWrittenFrame>& frames, const std::string& id)
{
    for (const SWrittenFrame& frame : frames)
        if (frame.mID == id)
            return &frame;
    return nullptr;
}

// The preprocessor splits macro arguments at commas inside braces. The parentheses of this call
// hold a list of bytes together as one argument of EXPECT_EQ.
std::vector<UInt8> sBodyBytes(std::initializer_list<UInt8> bytes)
{
    return std::vector<UInt8>(bytes);
}

// Encoding byte 0, the name and a closing NUL. The UTF-8 bytes are copied as they are, which
// equals ISO Latin 1 as long as the name is plain ASCII.
std::vector<UInt8> sApplicationNameBody()
{
    std::string name = CMacOSApplication::getNameAndVersion().getUTF8String();
    std::vector<UInt8> body{0};
    body.insert(body.end(), name.begin(), name.end());
    body.push_back(0);
    return body;
}

// "Snowman ☃": only UTF-16 holds it.
const CString kSnowmanTitle("Snowman \xE2\x98\x83");

class ID3TagWriter : public ::testing::Test
{
protected:
    void SetUp() override { registerID3TagFamily(); }

    // Both helpers build a new tag from what mProvider holds at that moment, so a test can change
    // a value and call again.
    std::vector<SWrittenFrame> frames23() const { return sFramesOf(buildID3v23Tag(mProvider), 3); }
    std::vector<SWrittenFrame> frames22() const { return sFramesOf(buildID3v22Tag(mProvider), 2); }
    std::vector<UInt8> block() const
    {
        std::vector<UInt8> bytes = bytesOf(buildID3v1Tag(mProvider));
        EXPECT_EQ(bytes.size(), 128u);
        // A block of the wrong length has already failed above; the resize keeps later reads of
        // bytes 125 to 127 in range.
        bytes.resize(128);
        return bytes;
    }

    // GoogleTest makes a new fixture object for each test, so values set in one do not reach the
    // next.
    CMetadataMap mProvider;
};

// Takes the full width and does not stop at a NUL, so expected values have to spell out the zero
// padding.
std::string sBlockField(const std::vector<UInt8>& block, size_t offset, size_t width)
{
    return std::string(block.begin() + offset, block.begin() + offset + width);
}

} // namespace

TEST_F(ID3TagWriter, TitleTagHoldsOurEncoderAndTheTitleAsOtherProgramsMayChangeThem)
{
    mProvider.setString('TIT2', CString("ABC"));
    mProvider.setString('TENC', CString("Someone Else 1.0"));
    std::vector<SWrittenFrame> frames = frames23();
    // Two values went in and two frames come out: our own name replaces the TENC text from the
    // provider and is not added beside it.
    ASSERT_EQ(frames.size(), 2u);
    const SWrittenFrame* title = sFind(frames, "TIT2");
    const SWrittenFrame* encoder = sFind(frames, "TENC");
    ASSERT_NE(title, nullptr);
    ASSERT_NE(encoder, nullptr);
    EXPECT_EQ(title->mBody, sBodyBytes({0x00, 0x41, 0x42, 0x43, 0x00}));
    EXPECT_EQ(encoder->mBody, sApplicationNameBody());
    // Zero flags leave the read-only bit of ID3v2.3 clear, so other programs may change the frame.
    // They also mark the body as neither compressed, encrypted nor grouped.
    for (const SWrittenFrame& frame : frames)
        EXPECT_EQ(frame.mFlags, sBodyBytes({0x00, 0x00})) << frame.mID;

    // The same order every time.
    std::vector<SWrittenFrame> again = frames23();
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0].mID, frames[0].mID);
}

// The provider's typed setters lead to different bodies: strings get an encoding byte and a
// terminator, numbers become decimal digits, links lose the encoding byte and raw data passes
// through.
TEST_F(ID3TagWriter, FrameBodiesByKind)
{
    mProvider.setString('TRCK', CString("3 of 12"));
    mProvider.setSInt32('TBPM', 120);
    mProvider.setSInt32('TLEN', -5);
    mProvider.setUInt32('TYER', 2024);
    mProvider.setString('WOAR', CString("http://example.com/\xE2\x98\x83/x"));
    mProvider.setString('TPE1', kSnowmanTitle);
    mProvider.setString('TALB', CString());
    mProvider.setData('PRIV', CTagBytes() << "owner" << UInt8(0) << UInt8(0xFF));

    std::vector<SWrittenFrame> frames = frames23();
    EXPECT_EQ(sFind(frames, "TRCK")->mBody, sBodyBytes({0x00, '3', '/', '1', '2', 0x00}));
    // Numbers have no closing NUL, unlike the TRCK string above: 120 gives 00 31 32 30.
    EXPECT_EQ(sFind(frames, "TBPM")->mBody, sBodyBytes({0x00, 0x31, 0x32, 0x30}));
    EXPECT_EQ(sFind(frames, "TLEN")->mBody, sBodyBytes({0x00, '-', '5'}));
    EXPECT_EQ(sFind(frames, "TYER")->mBody, sBodyBytes({0x00, '2', '0', '2', '4'}));
    // No encoding byte, and cut before what ISO Latin 1 lacks.
    std::string url = "http://example.com/";
    // The cut drops the "/x" after the snowman as well, and no terminator follows.
    EXPECT_EQ(sFind(frames, "WOAR")->mBody, std::vector<UInt8>(url.begin(), url.end()));
    // Encoding byte 1, then the byte order mark FF FE for little-endian UTF-16.
    std::vector<UInt8> snowman{0x01, 0xFF, 0xFE};
    for (char character : std::string("Snowman "))
        snowman.insert(snowman.end(), {UInt8(character), 0});
    // The snowman is U+2603, low byte first, followed by a terminator two bytes wide.
    snowman.insert(snowman.end(), {0x03, 0x26, 0x00, 0x00});
    EXPECT_EQ(sFind(frames, "TPE1")->mBody, snowman);
    // The body equals the provider's bytes, with neither an encoding byte put in front nor a NUL
    // added at the end.
    EXPECT_EQ(sFind(frames, "PRIV")->mBody, sBodyBytes({'o', 'w', 'n', 'e', 'r', 0x00, 0xFF}));
    // Empty texts and absent values leave their frames out.
    EXPECT_EQ(sFind(frames, "TALB"), nullptr);
    EXPECT_EQ(sFind(frames, "TDAT"), nullptr);
    EXPECT_EQ(sFind(frames, "APIC"), nullptr);

    mProvider.setString('TRCK', CString("3"));
    EXPECT_EQ(sFind(frames23(), "TRCK")->mBody, sBodyBytes({0x00, '3', 0x00}));
    // The leading blank goes, the first "of" becomes the slash, and what follows the second number
    // is dropped: " 4of10 of 99" gives "4/10".
    mProvider.setString('TRCK', CString(" 4of10 of 99"));
    EXPECT_EQ(sFind(frames23(), "TRCK")->mBody, sBodyBytes({0x00, '4', '/', '1', '0', 0x00}));
}

// The table decides what is written: TFLT, TOWN and PRIV have values here, yet no frame comes out
// for them.
TEST_F(ID3TagWriter, ID3v22TagWalksItsIdentifierTable)
{
    mProvider.setString('TIT2', CString("ABC"));
    mProvider.setString('TFLT', CString("MPG/3"));
    mProvider.setString('TOWN', CString("Owner"));
    mProvider.setData('PRIV', CData(UInt8(1)));
    // The provider keeps the picture in its ID3v2.3 form, so the writer has to recast it for
    // ID3v2.2. The PIC body has the letters PNG where ID3v2.3 has a MIME type, then picture type
    // 3, the NUL of the empty description and the image.
    SID3TagAttachedPicture picture{'PNG ', CData("png", 3), 3, CString()};
    mProvider.setData('APIC', SID3TagAttachedPicture::getFrameData(picture, kID3TagVersionIndexID3v23));

    std::vector<SWrittenFrame> frames = frames22();
    std::vector<std::string> ids;
    for (const SWrittenFrame& frame : frames)
        ids.push_back(frame.mID);
    // The table's order: TT2 before TEN before PIC.
    EXPECT_EQ(ids, (std::vector<std::string>{"TT2", "TEN", "PIC"}));
    EXPECT_EQ(sFind(frames, "TT2")->mBody, sBodyBytes({0x00, 'A', 'B', 'C', 0x00}));
    EXPECT_EQ(sFind(frames, "TEN")->mBody, sApplicationNameBody());
    EXPECT_EQ(sFind(frames, "PIC")->mBody, sBodyBytes({0x00, 'P', 'N', 'G', 0x03, 0x00, 'p', 'n', 'g'}));
}

TEST_F(ID3TagWriter, EmptyProviderStillGivesCompleteTags)
{
    std::vector<UInt8> bytes = block();
    EXPECT_EQ(sBlockField(bytes, 0, 3), "TAG");
    // Bytes 3 to 126 cover the text fields and the track number. The genre byte is checked apart
    // because its empty value is 255, as 0 is a genre of its own.
    EXPECT_EQ(sBlockField(bytes, 3, 124), std::string(124, '\0'));
    EXPECT_EQ(bytes[127], 255);

    std::vector<SWrittenFrame> frames = frames23();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].mID, "TENC");
    ASSERT_EQ(frames22().size(), 1u);
}

// The offsets add up to 128 bytes: "TAG" at 0, title at 3, artist at 33, album at 63, year at 93,
// comment at 97, a zero at 125, track at 126 and genre at 127.
TEST_F(ID3TagWriter, ID3v1BlockInISOLatin1)
{
    mProvider.setString('TIT2', CString("Caf\xC3\xA9 \xE2\x98\x83 and a title longer than thirty"));
    mProvider.setString('TPE1', CString("Artist"));
    // The literal is split because b and e are hex digits, which the \x9C escape would otherwise
    // take in.
    mProvider.setString('TALB', CString("\xC3\x9C"
                                        "ber"));
    mProvider.setUInt32('TYER', 12345);
    mProvider.setData('COMM',
                      SID3TagComments::getFrameData(SID3TagComments{
                          CString("eng"), CString("desc"), CString("A comment of more than 28 characters")}));
    mProvider.setString('TRCK', CString("300"));
    mProvider.setString('TCON', CString("(17)"));

    std::vector<UInt8> bytes = block();
    // Cutting happens after conversion. The accented letter and the "?" for the snowman take one
    // byte each, so the thirtieth byte is the n of "than".
    EXPECT_EQ(sBlockField(bytes, 3, 30), "Caf\xE9 ? and a title longer than");
    EXPECT_EQ(sBlockField(bytes, 33, 30), std::string("Artist") + std::string(24, '\0'));
    EXPECT_EQ(sBlockField(bytes, 63, 30), std::string("\xDC"
                                                      "ber") +
                                              std::string(26, '\0'));
    EXPECT_EQ(sBlockField(bytes, 93, 4), "1234");
    // The comment gets 28 bytes, not 30, as the zero at 125 and the track follow it. The language
    // and the description "desc" are not written.
    EXPECT_EQ(sBlockField(bytes, 97, 28), "A comment of more than 28 ch");
    EXPECT_EQ(bytes[125], 0);
    // A track number keeps its low eight bits: 300 - 256 = 44.
    EXPECT_EQ(bytes[126], 44);
    EXPECT_EQ(bytes[127], 17);

    // Our reader takes back what fits.
    CMetadataMap read;
    parseID3v1Tag(buildID3v1Tag(mProvider), read);
    EXPECT_EQ(read.getString('TALB'), CString("\xC3\x9C"
                                              "ber"));
    EXPECT_EQ(read.getString('TCON'), CString("(17)"));
    EXPECT_EQ(read.getString('TRCK'), CString("44"));
}

TEST_F(ID3TagWriter, ID3v1GenreFromAReferenceOrAName)
{
    struct SCase
    {
        const char* mText;
        UInt8 mGenre;
    };
    // A reference needs closed parentheses around digits up to 125, and text after it is ignored.
    // Larger numbers give 255 and are not wrapped: 1234 would otherwise leave 210. Names must
    // match in case, so "Rock" is 17 and "rock" is 255.
    const SCase cases[] = {
        {"(17)", 17},     {"(0)", 0},          {"(125)", 125}, {"(126)", 255},  {"(255)", 255},
        {"(17)Rock", 17}, {"Rock", 17},        {"rock", 255},  {"(RX)", 255},   {"((17)", 255},
        {"(17", 255},     {"Dance Hall", 125}, {"", 255},      {"(1234)", 255}, {"()", 255},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mText);
        mProvider.setString('TCON', CString(test.mText));
        EXPECT_EQ(block()[127], test.mGenre);
    }
    mProvider.setString('TRCK', CString("7/12"));
    // The track number ends at the slash, and text without a number gives 0, which our reader
    // takes for no track.
    EXPECT_EQ(block()[126], 7);
    mProvider.setString('TRCK', CString("x"));
    EXPECT_EQ(block()[126], 0);
}

// ID3v2.4 added encoding bytes 2 (UTF-16 big-endian, no byte order mark) and 3 (UTF-8), which
// older versions do not know. In the cases below TXXX and WXXX fall back to ISO Latin 1, while
// USLT, USER and SYLT become UTF-16 even for a plain "Hi".
TEST(ID3TagBodyConversion, BodiesFromID3v24AreWrittenInOlderEncodings)
{
    // UTF-8 "Ü" and "☃".
    const char* umlaut = "\xC3\x9C";
    const char* snowman = "\xE2\x98\x83";

    CData comment = CTagBytes{0x03} << "deu"
                                    << "d" << umlaut << UInt8(0) << "t" << snowman;
    CData converted = getID3v23CompatibleFrameBody('COMM', comment);
    SID3TagComments* comments = nullptr;
    // The object comes back through the first argument and belongs to the caller, so the fields
    // are compared before destroy.
    SID3TagComments::createFromFrameData(comments, converted);
    EXPECT_EQ(bytesOf(converted)[0], 0x01);
    EXPECT_EQ(comments->mLanguage, CString("deu"));
    EXPECT_EQ(comments->mDescription, CString("d\xC3\x9C"));
    EXPECT_EQ(comments->mText, CString("t\xE2\x98\x83"));
    SID3TagComments::destroy(comments);

    // Representable texts come back in ISO Latin 1.
    CData text = CTagBytes{0x03} << "Mood" << UInt8(0) << "calm";
    EXPECT_EQ(bytesOf(getID3v23CompatibleFrameBody('TXXX', text)),
              bytesOf(CTagBytes{0x00} << "Mood" << UInt8(0) << "calm" << UInt8(0)));
    // The bytes 00 41 are a big-endian "A" and 00 00 ends the description. The link after it is
    // one byte per letter whatever the encoding byte says.
    CData url = CTagBytes{0x02} << UInt8(0) << "A" << UInt8(0) << UInt8(0) << "http://x";
    EXPECT_EQ(bytesOf(getID3v23CompatibleFrameBody('WXXX', url)),
              bytesOf(CTagBytes{0x00} << "A" << UInt8(0) << "http://x" << UInt8(0)));

    const CTagBytes utf16Hi = CTagBytes{0xFF, 0xFE} << "H" << UInt8(0) << "i" << UInt8(0) << UInt8(0)
                                                    << UInt8(0);
    // An empty UTF-16 text still has its byte order mark before the two-byte terminator.
    const CTagBytes utf16Empty = CTagBytes{0xFF, 0xFE, 0x00, 0x00};
    CData lyrics = CTagBytes{0x03} << "eng" << UInt8(0) << "Hi";
    EXPECT_EQ(bytesOf(getID3v23CompatibleFrameBody('USLT', lyrics)),
              bytesOf(CTagBytes{0x01} << "eng" << utf16Empty << utf16Hi));
    CData terms = CTagBytes{0x03} << "eng"
                                  << "Hi";
    EXPECT_EQ(bytesOf(getID3v23CompatibleFrameBody('USER', terms)),
              bytesOf(CTagBytes{0x01} << "eng" << utf16Hi));
    // Time stamp format and content type, descriptor, then a text and its time.
    CData synchronised = CTagBytes{0x03} << "eng" << UInt8(2) << UInt8(1) << UInt8(0) << "Hi" << UInt8(0)
                                         << UInt8(0) << UInt8(0) << UInt8(1) << UInt8(0xF4);
    EXPECT_EQ(bytesOf(getID3v23CompatibleFrameBody('SYLT', synchronised)),
              bytesOf(CTagBytes{0x01} << "eng" << UInt8(2) << UInt8(1) << utf16Empty << utf16Hi << UInt8(0)
                                      << UInt8(0) << UInt8(1) << UInt8(0xF4)));

    // Bodies already in an older encoding, frames without encodings, and damaged bodies.
    CData latin = CTagBytes{0x00} << "eng" << UInt8(0) << "x";
    EXPECT_EQ(bytesOf(getID3v23CompatibleFrameBody('USLT', latin)), bytesOf(latin));
    // A PRIV body has no encoding byte, so its leading 03 is data and must stay.
    CData owner = CTagBytes{0x03} << "owner";
    EXPECT_EQ(bytesOf(getID3v23CompatibleFrameBody('PRIV', owner)), bytesOf(owner));
    EXPECT_TRUE(getID3v23CompatibleFrameBody('USLT', CData()).isEmpty());
    // A body holding nothing but its encoding byte is filled up: three zero bytes for the
    // language, then an empty descriptor and an empty text.
    EXPECT_EQ(bytesOf(getID3v23CompatibleFrameBody('USLT', CData(UInt8(3)))),
              bytesOf(CTagBytes{0x01, 0, 0, 0} << utf16Empty << utf16Empty));
    // The cut-off language is padded to "e" and two zeros, the time stamp format and content type
    // become zero, and no timed text follows the empty descriptor.
    EXPECT_EQ(bytesOf(getID3v23CompatibleFrameBody('SYLT', CTagBytes{0x03, 'e'})),
              bytesOf(CTagBytes{0x01, 'e', 0, 0, 0, 0} << utf16Empty));
}

TEST_F(ID3TagWriter, ID3v24TagReadAndWrittenAsID3v23HasNoUTF8Left)
{
    CTagBytes area;
    area << id3v2Frame(4, "TIT2", CTagBytes{0x03} << "Caf\xC3\xA9");
    area << id3v2Frame(4, "COMM", CTagBytes{0x03} << "eng" << UInt8(0) << "\xE2\x98\x83");
    area << id3v2Frame(4, "USLT", CTagBytes{0x03} << "eng" << UInt8(0) << "La la \xE2\x98\x83");
    CMetadataMap read;
    parseID3v2Tag(id3v2Tag(4, area), read, 0);
    mProvider.setString('TIT2', read.getString('TIT2'));
    // COMM and USLT move over as raw bodies, so a UTF-8 encoding byte from the ID3v2.4 tag would
    // reach the writer unless it was converted on the way.
    mProvider.setData('COMM', read.getData('COMM'));
    mProvider.setData('USLT', read.getData('USLT'));

    for (UInt8 version : {UInt8(2), UInt8(3)}) {
        SCOPED_TRACE(int(version));
        CData tag = (version == 2) ? buildID3v22Tag(mProvider) : buildID3v23Tag(mProvider);
        for (const SWrittenFrame& frame : sFramesOf(tag, version)) {
            if (frame.mID != "TEN" && frame.mID != "TENC") {
                // 0 and 1 are the encodings that ID3v2.2 and ID3v2.3 share.
                EXPECT_LE(frame.mBody[0], 1) << frame.mID;
            }
        }
        CMetadataMap again;
        parseID3v2Tag(tag, again, 0);
        EXPECT_EQ(again.getString('TIT2'), CString("Caf\xC3\xA9"));
        SID3TagComments* comments = CID3TagCommentsMetadataItem::getComments(again);
        EXPECT_EQ(comments->mText, CString("\xE2\x98\x83"));
        SID3TagComments::destroy(comments);
        CMetadataMap lyrics;
        // USLT has the same layout as COMM: encoding, language, descriptor, text. Stored under
        // COMM, the lyrics can be read with the comment parser.
        lyrics.setData('COMM', CTagBytes() << again.getData('USLT'));
        SID3TagComments* asComment = CID3TagCommentsMetadataItem::getComments(lyrics);
        EXPECT_EQ(asComment->mText, CString("La la \xE2\x98\x83"));
        SID3TagComments::destroy(asComment);
    }
}

TEST_F(ID3TagWriter, RoundTripThroughOurReader)
{
    mProvider.setString('TIT2', kSnowmanTitle);
    mProvider.setString('TPE1', CString("Art\xC3\xAF"
                                        "st"));
    mProvider.setString('TALB', CString("Album"));
    mProvider.setString('TCON', CString("(17)"));
    mProvider.setString('TRCK', CString("3/12"));
    // In ID3v2.3 a doubled parenthesis stands for a literal one. The text has to come back as it
    // was given, with the escape still in place.
    mProvider.setString('TMED', CString("(CD) ((DDD)"));
    mProvider.setString('TCOP', CString("2024 Label"));
    mProvider.setSInt32('TBPM', 128);
    mProvider.setUInt32('TYER', 1999);
    mProvider.setString('WOAR', CString("http://artist.example/"));
    mProvider.setData(
        'COMM', SID3TagComments::getFrameData(SID3TagComments{CString("eng"), CString(), CString("Nice")}));
    mProvider.setData('TXXX', SID3TagUserDefinedText::getFrameData(
                                  SID3TagUserDefinedText{CString("Mood"), CString("calm")}));
    mProvider.setData('UFID', CTagBytes() << "http://id" << UInt8(0) << "1234");
    // FF followed by E0 is a pattern that ID3v2 unsynchronisation would break up with a zero byte.
    // The comparison of the image data below shows it comes back unchanged.
    SID3TagAttachedPicture picture{'JPEG', CTagBytes{0xFF, 0xD8, 0xFF, 0xE0, 0x00} << "jpeg", 3,
                                   CString("Front")};
    mProvider.setData('APIC', SID3TagAttachedPicture::getFrameData(picture, kID3TagVersionIndexID3v23));

    for (UInt8 version : {UInt8(2), UInt8(3)}) {
        SCOPED_TRACE(int(version));
        CData tag = (version == 2) ? buildID3v22Tag(mProvider) : buildID3v23Tag(mProvider);
        CFileBackedMetadataMap read(tag);
        // The capture has to exist before parsing starts, as the empty string expected from it
        // stands for a parse that logged nothing.
        CLogCapture capture;
        parseID3v2Tag(tag, read, 0);
        EXPECT_EQ(capture.take(), "");
        // The map read back uses the four-letter identifiers for both versions, so one list serves
        // the ID3v2.2 tag too.
        for (UInt32 itemID : {'TIT2', 'TPE1', 'TALB', 'TCON', 'TRCK', 'TMED', 'TCOP', 'WOAR'})
            EXPECT_EQ(read.getString(itemID), mProvider.getString(itemID))
                << CString::forOSType(itemID).getUTF8String();
        EXPECT_EQ(read.getSInt32('TBPM'), 128);
        EXPECT_EQ(read.getUInt32('TYER'), 1999u);
        for (UInt32 itemID : {'COMM', 'TXXX', 'UFID'})
            EXPECT_EQ(bytesOf(read.getData(itemID)), bytesOf(mProvider.getData(itemID)));
        EXPECT_EQ(read.getString('TENC'), CMacOSApplication::getNameAndVersion());
        SID3TagAttachedPicture* back = CID3TagAttachedPictureMetadataItem::getPicture(read);
        EXPECT_EQ(back->mImageType, UInt32('JPEG'));
        EXPECT_EQ(back->mPictureType, 3u);
        EXPECT_EQ(back->mDescription, CString("Front"));
        EXPECT_EQ(bytesOf(back->mImageData), bytesOf(picture.mImageData));
        SID3TagAttachedPicture::destroy(back);
    }
}

TEST(ID3v2TagAssembler, FramesThatTheSizesCannotHoldAreLeftOut)
{
    // 256 MiB of tag is made small: 40 bytes after the header.
    CID3v2TagAssembler assembler(3, 40);
    EXPECT_TRUE(assembler.addFrame("TIT2", CData("ab", 2)));                  // 12 bytes
    // A UInt32 argument gives the body's length, 30 bytes here, while a UInt8 argument is a single
    // byte of content. A refused frame leaves the tag as it was, so a smaller one can still
    // follow.
    EXPECT_FALSE(assembler.addFrame("PRIV", CData(UInt32(30))));              // would make 52
    EXPECT_TRUE(assembler.addFrame("TALB", CData("abcdefghijklmnopqr", 18))); // exactly 40
    EXPECT_FALSE(assembler.addFrame("TPE1", CData("a", 1)));
    std::vector<SWrittenFrame> frames = sFramesOf(assembler.getTag(), 3);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].mID, "TIT2");
    EXPECT_EQ(frames[1].mID, "TALB");
    // Four size bytes of seven bits each hold 28 bits, which is this limit.
    EXPECT_EQ(CID3v2TagAssembler::kMaxTagBodyLength, 0x0FFFFFFFu);
}

TEST_F(ID3TagWriter, ID3v22BodyOf16MiBIsLeftOutAndTheOthersKept)
{
    mProvider.setString('TIT2', CString("ABC"));
    mProvider.setData('UFID', CData(UInt32(1) << 24));
    // The largest body a three-byte size can express, FF FF FF. The UFID body above is one byte
    // longer and needs a 25th bit.
    mProvider.setData('GEOB', CData((UInt32(1) << 24) - 1));
    std::vector<SWrittenFrame> frames = frames22();
    std::vector<std::string> ids;
    for (const SWrittenFrame& frame : frames)
        ids.push_back(frame.mID);
    EXPECT_EQ(ids, (std::vector<std::string>{"TT2", "TEN", "GEO"}));
    EXPECT_EQ(sFind(frames, "GEO")->mBody.size(), (size_t(1) << 24) - 1);
    // ID3v2.3 sizes hold it.
    EXPECT_NE(sFind(frames23(), "UFID"), nullptr);
}
