/*
 * Builds ID3v2 tags byte by byte, runs them through parseID3v2Tag and checks what the metadata map
 * then holds under four-character identifiers. The building helpers nest: a body goes into
 * id3v2Frame, frames go into id3v2Tag, and the tag goes into sParse, which returns a new map and
 * the captured log. Tests that read a picture back use a CFileBackedMetadataMap over the file's
 * bytes instead, because a picture may be stored as a position in the file. Most cases sit in
 * tables, and SCOPED_TRACE names the one that failed.
 */
#include "tags/id3/ID3TagReader.h"

#include "../../LogCapture.h"
#include "ID3TagBuilding.h"
#include "library/CMetadataValueStorage.h"
#include "tags/id3/CID3TagMetadataItems.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// "Hi" in the three UTF-16 forms.
const CData kHiUTF16LE = CTagBytes{0x01, 0xFF, 0xFE, 'H', 0x00, 'i', 0x00, 0x00, 0x00};
// With encoding byte 1 and no byte order mark, 00 48 must be read as 'H' and not as U+4800. There
// is no terminator either: the end of the body ends the text.
const CData kHiUTF16WithoutMark = CTagBytes{0x01, 0x00, 'H', 0x00, 'i'};
const CData kHiUTF16BE = CTagBytes{0x02, 0x00, 'H', 0x00, 'i', 0x00, 0x00};

// Has to match the parser's message to the letter, because the test searches the log for it.
const std::string kUnknownTDRC = "ID3Tag - Unknown tag: 'TDRC' in sReadID3v2Tag()";

// Keeps "nothing stored" (nullopt) apart from "an empty string stored". The tables rely on this: a
// text body of 00 00 stores an empty title, a body of just 00 stores none.
std::optional<std::string> sHeldString(const CMetadataValueProvider& map, UInt32 itemID)
{
    return map.hasValue(itemID) ? std::optional<std::string>(map.getString(itemID).getUTF8String())
                                : std::nullopt;
}

// The tag parsed into a new map, with what was logged.
struct SParsed
{
    CMetadataMap mMap;
    std::string mLog;
};

// The capture starts before the parse and is taken after it, so mLog holds what this one call
// logged. tagOffset is the tag's position in its file and matters for picture references.
SParsed sParse(const CData& tag, UInt64 tagOffset = 0)
{
    SParsed parsed;
    CLogCapture capture;
    parseID3v2Tag(tag, parsed.mMap, tagOffset);
    parsed.mLog = capture.take();
    return parsed;
}

// The caller owns what create makes, so the body is taken before the destroy. The description
// decides whether the parser treats the comment as an ordinary one.
CData sCommentBody(const char* description, const char* text)
{
    SID3TagComments* comments = nullptr;
    SID3TagComments::create(comments, CString("eng"), CString(description), CString(text));
    CData body = SID3TagComments::getFrameData(*comments);
    SID3TagComments::destroy(comments);
    return body;
}

// The caller must destroy the object from getComments, so the text is copied out first. The
// pointer is used as it comes: call this only with a map that holds a comment.
std::string sCommentText(const CMetadataValueProvider& provider)
{
    SID3TagComments* comments = CID3TagCommentsMetadataItem::getComments(provider);
    std::string text = comments->getText().getUTF8String();
    SID3TagComments::destroy(comments);
    return text;
}

// A PNG picture body in the APIC layout, with bytes that unsynchronisation changes.
const CData kPictureBytes = CTagBytes{0x89, 'P', 'N', 'G', 0xFF, 0x00, 0xFF, 0xE0, 0xFF};
// 27 bytes: the encoding byte, the MIME type with its terminator (10), picture type 3, the
// description with its terminator (6) and 9 picture bytes.
const CData kFrontPictureBody = CTagBytes{0x00} << "image/png" << UInt8(0) << UInt8(3) << "Front" << UInt8(0)
                                                << kPictureBytes;

} // namespace

// MARK: Frames and their values

TEST(ID3v2Tag, TextFramesDecodeTheirEncodings)
{
    struct SCase
    {
        const char* mName;
        UInt8 mMajorVersion;
        CData mBody;
        std::optional<std::string> mTitle;
    };
    // Expected titles are UTF-8 whatever the body's encoding: the single ISO Latin 1 byte E9 comes
    // back as C3 A9. The version matters when a body has several strings: the same bytes give
    // "One" in ID3v2.3 and "One; Two" in ID3v2.4.
    const SCase cases[] = {
        {"ISO Latin 1", 3, textBody("Caf\xE9"), "Caf\xC3\xA9"},
        {"UTF-16 with FF FE", 3, kHiUTF16LE, "Hi"},
        {"UTF-16 without a mark is big-endian", 3, kHiUTF16WithoutMark, "Hi"},
        {"UTF-16BE", 4, kHiUTF16BE, "Hi"},
        {"UTF-8", 4, textBody("Caf\xC3\xA9", 3), "Caf\xC3\xA9"},
        {"an unknown encoding byte is ISO Latin 1", 3, textBody("Caf\xE9", 9), "Caf\xC3\xA9"},
        {"ID3v2.3: only the first of several strings", 3, CTagBytes{0x00} << "One" << UInt8(0) << "Two",
         "One"},
        {"ID3v2.4: every value of several", 4, CTagBytes{0x00} << "One" << UInt8(0) << "Two", "One; Two"},
        // Marked UTF-8 but ISO Latin 1 bytes: read as the tag's 8-bit encoding, never as an error text.
        {"UTF-8 that is not", 4, textBody("Caf\xE9 \xC0", 3), "Caf\xC3\xA9 \xC3\x80"},
        {"an empty text", 3, CTagBytes{0x00, 0x00}, ""},
        {"a 1-byte body stores nothing", 3, CTagBytes{0x00}, std::nullopt},
        {"an empty body stores nothing", 3, CData(), std::nullopt},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        SParsed parsed = sParse(id3v2Tag(c.mMajorVersion, id3v2Frame(c.mMajorVersion, "TIT2", c.mBody)));
        EXPECT_EQ(sHeldString(parsed.mMap, 'TIT2'), c.mTitle);
        EXPECT_EQ(parsed.mLog, "");
    }
}

// The identifier decides how a body is stored, so the getter has to fit: signed for TBPM, TLEN and
// TDAT, unsigned for TYER, a string for the URL frames and raw bytes for PRIV.
TEST(ID3v2Tag, NumberYearAndURLFramesHaveTheirOwnKinds)
{
    CData frames =
        CTagBytes() << id3v2Frame(3, "TBPM", textBody("120")) << id3v2Frame(3, "TLEN", textBody("long"))
                    << id3v2Frame(3, "TDAT", textBody("0512")) << id3v2Frame(3, "TYER", textBody("1999"))
                    << id3v2Frame(3, "TORY", CTagBytes{0x00})
                    << id3v2Frame(3, "WOAR", CTagBytes() << "http://artist.example/")
                    << id3v2Frame(3, "WCOM", CTagBytes() << "h" << UInt8(0) << "tail")
                    << id3v2Frame(3, "PRIV", CTagBytes{0x01, 0x02, 0x00})
                    << id3v2Frame(3, "XHD3", CTagBytes{0x01});
    SParsed parsed = sParse(id3v2Tag(3, frames));
    const CMetadataMap& map = parsed.mMap;
    EXPECT_EQ(map.getSInt32('TBPM'), 120);
    // Text that is no number still stores an item, with the value 0. The presence check shows that
    // the 0 below comes from a stored item.
    EXPECT_TRUE(map.hasValue('TLEN'));
    EXPECT_EQ(map.getSInt32('TLEN'), 0);
    EXPECT_EQ(map.getSInt32('TDAT'), 512);
    EXPECT_EQ(map.getUInt32('TYER'), 1999u);
    // This body is just its encoding byte, and without any text no item is made.
    EXPECT_FALSE(map.hasValue('TORY'));
    // URL frames carry no encoding byte: the first character is part of the URL.
    EXPECT_EQ(sHeldString(map, 'WOAR'), "http://artist.example/");
    EXPECT_EQ(sHeldString(map, 'WCOM'), "h");
    // Kept raw: the leading 01 is not taken for an encoding byte, nor the last 00 for a
    // terminator.
    EXPECT_EQ(bytesOf(map.getData('PRIV')), (std::vector<UInt8>{0x01, 0x02, 0x00}));
    // Passed over without an item and also without the message that an unknown frame gets.
    EXPECT_FALSE(map.hasValue('XHD3'));
    EXPECT_EQ(parsed.mLog, "");
}

TEST(ID3v2Tag, ID3v22FramesAreStoredUnderTheirID3v23Identifiers)
{
    CData frames =
        CTagBytes() << id3v2Frame(2, "TT2", textBody("Title")) << id3v2Frame(2, "TFT", textBody("MPG/3"))
                    << id3v2Frame(2, "TYE", textBody("1987")) << id3v2Frame(2, "TCP", textBody("1"))
                    << id3v2Frame(2, "CRM", CTagBytes{0x01})
                    << id3v2Frame(2, "WAR", CTagBytes() << "http://a/")
                    << id3v2Frame(2, "COM", sCommentBody("", "Note"))
                    << id3v2Frame(2, "PIC", CTagBytes{0x00} << "JPG" << UInt8(3) << UInt8(0) << "IMG")
                    << zeroBytes(60);
    CData tag = id3v2Tag(2, frames);
    // The map gets the tag as its file because the picture is stored as a reference, and
    // getPicture below needs the bytes it points to.
    CFileBackedMetadataMap map(tag);
    CLogCapture capture;
    parseID3v2Tag(tag, map, 0);
    EXPECT_EQ(capture.take(), "");

    EXPECT_EQ(sHeldString(map, 'TIT2'), "Title");
    EXPECT_EQ(map.getUInt32('TYER'), 1987u);
    EXPECT_EQ(map.getSInt32('TCMP'), 1);
    // No four-letter name replaces this one: its three letters are padded with a space.
    EXPECT_TRUE(map.hasValue('CRM '));
    EXPECT_EQ(sHeldString(map, 'WOAR'), "http://a/");
    EXPECT_EQ(sCommentText(map), "Note");
    // 'TFT' has no ID3v2.3 identifier in the table: nothing, and no message.
    EXPECT_EQ(map.getCount(), 7u);

    SID3TagAttachedPicture* picture = CID3TagAttachedPictureMetadataItem::getPicture(map);
    EXPECT_EQ(picture->getImageType(), UInt32('JPEG'));
    EXPECT_EQ(bytesOf(picture->getImageData()), bytesOf(CTagBytes() << "IMG"));
    SID3TagAttachedPicture::destroy(picture);
    // 0 marks the ID3v2.2 picture layout, which has a three-letter format such as JPG where later
    // versions have a MIME type. The ID3v2.3 reference test expects 1.
    EXPECT_EQ(map.getDictionary('APIs').getSInt32(CString("id3TagVersion")), 0);
}

// TDRC belongs to ID3v2.4, so in an ID3v2.3 tag it counts as unknown: it is logged, gives no year,
// and the walk goes on to TPE1.
TEST(ID3v2Tag, UnknownFramesAreLoggedAndPaddingIsNot)
{
    CData frames = CTagBytes() << id3v2Frame(3, "TIT2", textBody("Before"))
                               << id3v2Frame(3, "TDRC", textBody("2019"))
                               << id3v2Frame(3, "TPE1", textBody("Artist")) << zeroBytes(1000);
    SParsed parsed = sParse(id3v2Tag(3, frames));
    EXPECT_EQ(sHeldString(parsed.mMap, 'TIT2'), "Before");
    EXPECT_EQ(sHeldString(parsed.mMap, 'TPE1'), "Artist");
    EXPECT_FALSE(parsed.mMap.hasValue('TYER'));
    EXPECT_EQ(parsed.mMap.getCount(), 2u);
    // One line for the unknown frame, none for 1,000 bytes of padding.
    ASSERT_NE(parsed.mLog.find(kUnknownTDRC), std::string::npos) << parsed.mLog;
    // First and last match at the same place means that the message occurs once; the line count
    // then rules out other messages.
    EXPECT_EQ(parsed.mLog.find(kUnknownTDRC), parsed.mLog.rfind(kUnknownTDRC));
    EXPECT_EQ(std::count(parsed.mLog.begin(), parsed.mLog.end(), '\n'), 1) << parsed.mLog;
}

// The recording time is cut down to its year and stored under TYER, so 2019-03-04 gives 2019. Text
// without digits stores nothing, unlike TLEN above, where it gives 0.
TEST(ID3v2Tag, ID3v24KeepsTheYearOfTheRecordingTime)
{
    struct SCase
    {
        const char* mName;
        CData mBody;
        std::optional<UInt32> mYear;
    };
    const SCase cases[] = {
        {"a full date", textBody("2019-03-04"), 2019u},
        {"a year", textBody("1968"), 1968u},
        {"UTF-16", CTagBytes{0x01, 0xFF, 0xFE, '2', 0, '0', 0, '0', 0, '1', 0}, 2001u},
        {"no digits", textBody("unknown"), std::nullopt},
        {"empty", CTagBytes{0x00}, std::nullopt},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        SParsed parsed = sParse(id3v2Tag(4, id3v2Frame(4, "TDRC", c.mBody)));
        EXPECT_EQ(parsed.mMap.hasValue('TYER') ? std::optional<UInt32>(parsed.mMap.getUInt32('TYER'))
                                               : std::nullopt,
                  c.mYear);
        EXPECT_FALSE(parsed.mMap.hasValue('TDRC'));
        EXPECT_EQ(parsed.mLog, "");
    }
}

TEST(ID3v2Tag, OnlyVersions2To4AreRead)
{
    for (UInt8 version : {0, 1, 5, 255}) {
        SCOPED_TRACE(int(version));
        CTagBytes tag;
        // Written by hand: after the version byte come the revision, the flags and the four size
        // bytes. The frame has the ID3v2.3 form whatever the version byte says.
        tag << "ID3" << version << CTagBytes{0, 0, 0, 0, 0, 20} << id3v2Frame(3, "TIT2", textBody("Hi"));
        EXPECT_EQ(sParse(tag).mMap.getCount(), 0u);
    }
    // Eight bytes are less than the ten of a tag header, so there is no complete size field to
    // read.
    EXPECT_EQ(sParse(CTagBytes() << "ID3" << CTagBytes{3, 0, 0, 0, 0}).mMap.getCount(), 0u);
}

// The walk finds the next frame by the size of the current one, so a size that cannot be true ends
// it. Items stored before that point stay in the map.
TEST(ID3v2Tag, AFrameRunningPastTheEndEndsTheWalk)
{
    CTagBytes damaged;
    damaged << id3v2Frame(3, "TIT2", textBody("Kept"));
    damaged << "TPE1";
    // The size says 1,000 where only 6 body bytes follow; the two zero bytes after it are the
    // frame flags.
    appendBigEndian32(damaged, 1000) << UInt8(0) << UInt8(0) << textBody("Short");
    SParsed parsed = sParse(id3v2Tag(3, damaged));
    EXPECT_EQ(sHeldString(parsed.mMap, 'TIT2'), "Kept");
    EXPECT_FALSE(parsed.mMap.hasValue('TPE1'));
}

// MARK: Comments

// As an MP3 file's reader does it: the ID3v2 tag, then the ID3v1 block (empty: none) for what it left out.
TEST(ID3v2Tag, TheFirstOrdinaryCommentWins)
{
    struct SCase
    {
        const char* mName;
        std::vector<CData> mComments;
        const char* mID3v1Comment;
        std::string mExpected;
    };
    // The description ranks a comment. Those named iTunNORM, iTunSMPB or v1.1Comment are held only
    // until a better one comes, while an ordinary one stays. The ID3v1 text replaces the first
    // kind but not the second, so iTunNORM followed by the block gives "From ID3v1".
    const SCase cases[] = {
        {"the ID3v1 block gives way", {sCommentBody("", "Ordinary")}, "From ID3v1", "Ordinary"},
        {"iTunes gives way to the ID3v1 block",
         {sCommentBody("iTunNORM", "Volumes")},
         "From ID3v1",
         "From ID3v1"},
        {"iTunes gives way",
         {sCommentBody("iTunSMPB", "Gapless"), sCommentBody("", "Ordinary")},
         "",
         "Ordinary"},
        {"iTunes first, nothing else", {sCommentBody("iTunSMPB", "Gapless")}, "", "Gapless"},
        {"the first ordinary stays",
         {sCommentBody("", "First"), sCommentBody("Other", "Second")},
         "",
         "First"},
        {"two and the ID3v1 block",
         {sCommentBody("", "First"), sCommentBody("", "Second")},
         "From ID3v1",
         "First"},
        // The copy of an ID3v1 comment that earlier versions wrote into their tags.
        {"an earlier copy gives way",
         {sCommentBody("v1.1Comment", "Copied"), sCommentBody("", "Ordinary")},
         "",
         "Ordinary"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        CMetadataMap map;
        CTagBytes frames;
        for (const CData& comment : c.mComments)
            frames << id3v2Frame(3, "COMM", comment);
        // The order matters: the ID3v1 parse fills gaps in what the map already holds, so it has
        // to run second.
        parseID3v2Tag(id3v2Tag(3, frames), map, 0);
        if (*c.mID3v1Comment != 0)
            parseID3v1Tag(id3v1Block({"", "", "", "", c.mID3v1Comment}), map);
        EXPECT_EQ(sCommentText(map), c.mExpected);
    }
}

TEST(ID3v2Tag, TheID3v1BlockFillsInWhatTheTagLeftOut)
{
    CMetadataMap map;
    parseID3v2Tag(id3v2Tag(3, CTagBytes() << id3v2Frame(3, "TIT2", textBody("New title"))
                                          << id3v2Frame(3, "TYER", textBody("2020"))
                                          << id3v2Frame(3, "COMM", sCommentBody("", "New comment"))),
                  map, 0);
    // 3 is the track and 17 the genre. They come back as the strings "3" and "(17)", the form that
    // ID3v2 text frames use.
    parseID3v1Tag(id3v1Block({"Old title", "Old artist", "", "1999", "Old comment", 0, 3, 17}), map);
    EXPECT_EQ(sHeldString(map, 'TIT2'), "New title");
    EXPECT_EQ(sHeldString(map, 'TPE1'), "Old artist");
    EXPECT_EQ(map.getUInt32('TYER'), 2020u);
    EXPECT_EQ(sHeldString(map, 'TRCK'), "3");
    EXPECT_EQ(sHeldString(map, 'TCON'), "(17)");
    EXPECT_EQ(sCommentText(map), "New comment");
}

// MARK: Pictures

TEST(ID3v2Tag, APictureIsStoredAsAReferenceIntoTheFile)
{
    // The picture body starts at byte 4,096 of the file and is 20,000 bytes long.
    const UInt32 bodyLength = 20000;
    // The zeros count as image data, so the picture read back has 9 + 19,973 = 19,982 bytes.
    CData pictureBody = CTagBytes() << kFrontPictureBody
                                    << zeroBytes(bodyLength - kFrontPictureBody.getLength());
    for (UInt64 tagOffset : {UInt64(0), UInt64(12)}) {
        SCOPED_TRACE(tagOffset);
        // Header (10) + filler frame (10 + n) + picture frame header (10) = 4,096 - tag offset.
        UInt32 fillerLength = 4096 - UInt32(tagOffset) - 30;
        // The filler is 4,066 bytes for offset 0 and 4,054 for offset 12, so the body lands on
        // byte 4,096 both times: 12 + 10 + 10 + 4,054 + 10.
        CData tag = id3v2Tag(3, CTagBytes() << id3v2Frame(3, "PRIV", zeroBytes(fillerLength))
                                            << id3v2Frame(3, "APIC", pictureBody));
        // Bytes before the tag make file positions differ from tag positions. Those after it show
        // that the picture ends by its count and not with the file.
        CData file = CTagBytes() << zeroBytes(UInt32(tagOffset)) << tag << "AUDIO";

        CFileBackedMetadataMap map(file);
        // Pictures that are already in the map, in both stored forms. The parse must remove them,
        // or they would stay beside the new reference.
        map.setData('APIC', kFrontPictureBody);
        map.setData('API2', CTagBytes{0x00});
        parseID3v2Tag(tag, map, tagOffset);
        EXPECT_FALSE(map.hasValue('APIC'));
        EXPECT_FALSE(map.hasValue('API2'));
        CDictionaryX reference = map.getDictionary('APIs');
        // Counted from the start of the file, so it includes tagOffset. The count covers the whole
        // frame body, from the encoding byte on, and not just the image.
        EXPECT_EQ(reference.getUInt64(CString("start")), 4096u);
        EXPECT_EQ(reference.getUInt32(CString("count")), bodyLength);
        EXPECT_EQ(reference.getSInt32(CString("imageType")), SInt32('PNG '));
        EXPECT_EQ(reference.getSInt32(CString("attachedPictureType")), 3);
        EXPECT_EQ(reference.getString(CString("description")), CString("Front"));
        EXPECT_EQ(reference.getSInt32(CString("id3TagVersion")), 1);

        SID3TagAttachedPicture* picture = CID3TagAttachedPictureMetadataItem::getPicture(map);
        EXPECT_EQ(picture->getImageData(),
                  CTagBytes() << kPictureBytes << zeroBytes(bodyLength - kFrontPictureBody.getLength()));
        SID3TagAttachedPicture::destroy(picture);
    }
}

// MARK: Tag and frame flags

TEST(ID3v2Tag, UnsynchronisationIsUndone)
{
    // Unsynchronisation adds a zero after an FF that ends the data or comes before 00 or a byte
    // from E0 up. The title has two of these patterns and the picture all three.
    const char* title = "\xFF\xE0\xFF";
    const std::string expectedTitle = "\xC3\xBF\xC3\xA0\xC3\xBF";
    CData frames = CTagBytes() << id3v2Frame(3, "TIT2", textBody(title))
                               << id3v2Frame(3, "APIC", kFrontPictureBody);
    struct SCase
    {
        const char* mName;
        CData mTag;
        UInt32 mPictureItem;
    };
    CData v22Frames =
        CTagBytes() << id3v2Frame(2, "TT2", textBody(title))
                    << id3v2Frame(2, "PIC",
                                  CTagBytes{0x00} << "PNG" << UInt8(3) << UInt8(0) << kPictureBytes);
    // In ID3v2.2 and ID3v2.3 the frames are transformed as a whole after their sizes were written,
    // so the parser has to undo this before it walks them. In ID3v2.4 each body is transformed
    // first and then wrapped, so the sizes count the added bytes and a frame must be cut out
    // before it is undone. Swapping the two orders would break the frame boundaries.
    const SCase cases[] = {
        {"ID3v2.3, the whole tag", id3v2Tag(3, unsynchronised(frames), 0x80), 'APIC'},
        {"ID3v2.2, the whole tag", id3v2Tag(2, unsynchronised(v22Frames), 0x80), 'API2'},
        {"ID3v2.4, each frame by its flag",
         id3v2Tag(4, CTagBytes() << id3v2Frame(4, "TIT2", unsynchronised(textBody(title)), 0x02)
                                 << id3v2Frame(4, "APIC", unsynchronised(kFrontPictureBody), 0x02)),
         'APIC'},
        {"ID3v2.4, every frame by the tag flag",
         id3v2Tag(4,
                  CTagBytes() << id3v2Frame(4, "TIT2", unsynchronised(textBody(title)))
                              << id3v2Frame(4, "APIC", unsynchronised(kFrontPictureBody)),
                  0x80),
         'APIC'},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        CFileBackedMetadataMap map(c.mTag);
        // An old reference that the parse has to remove once it stores the body itself.
        map.setDictionary('APIs', CDictionaryX());
        parseID3v2Tag(c.mTag, map, 0);
        EXPECT_EQ(sHeldString(map, 'TIT2'), expectedTitle);
        // The file's bytes are not the picture's: its body is kept, not a reference to them.
        EXPECT_FALSE(map.hasValue('APIs'));
        EXPECT_EQ(map.getCount(), 2u);
        ASSERT_TRUE(map.hasValue(c.mPictureItem));
        SID3TagAttachedPicture* picture = CID3TagAttachedPictureMetadataItem::getPicture(map);
        EXPECT_EQ(picture->getImageType(), UInt32('PNG '));
        EXPECT_EQ(picture->getImageData(), kPictureBytes);
        SID3TagAttachedPicture::destroy(picture);
    }
}

TEST(ID3v2Tag, TheExtendedHeaderIsSkipped)
{
    CData v23Frames = CTagBytes() << id3v2Frame(3, "TIT2", textBody("Title")) << zeroBytes(30);
    CData v24Frames = CTagBytes() << id3v2Frame(4, "TIT2", textBody("Title")) << zeroBytes(30);
    struct SCase
    {
        const char* mName;
        CData mTag;
    };
    // A size of 6 means 4 + 6 = 10 bytes to skip in ID3v2.3 but 6 in ID3v2.4; mixing up the rules
    // starts the walk four bytes off. In the last case the CRC of FF bytes grows when
    // unsynchronised, so the header has to be undone before its length is used. 0xC0 joins the
    // flags 0x80 (unsynchronised) and 0x40 (extended header).
    const SCase cases[] = {
        // ID3v2.3: the size leaves out its own four bytes; 6 bytes of flags and padding size follow.
        {"ID3v2.3", id3v2Tag(3, CTagBytes{0, 0, 0, 6, 0, 0, 0, 0, 0, 30} << v23Frames, 0x40)},
        // With a CRC: 10 bytes follow.
        {"ID3v2.3 with a CRC",
         id3v2Tag(3, CTagBytes{0, 0, 0, 10, 0x80, 0, 0, 0, 0, 30, 0x12, 0x34, 0x56, 0x78} << v23Frames,
                  0x40)},
        // ID3v2.4: a syncsafe size that counts itself.
        {"ID3v2.4", id3v2Tag(4, CTagBytes{0, 0, 0, 6, 1, 0} << v24Frames, 0x40)},
        {"ID3v2.4 with a CRC",
         id3v2Tag(4, CTagBytes{0, 0, 0, 12, 1, 0x20, 5, 0x01, 0x02, 0x03, 0x04, 0x05} << v24Frames, 0x40)},
        // ID3v2.3 unsynchronised: the extended header is part of what is undone.
        {"ID3v2.3 unsynchronised",
         id3v2Tag(3,
                  unsynchronised(CTagBytes{0, 0, 0, 10, 0x80, 0, 0, 0, 0, 30, 0xFF, 0xFF, 0xFF, 0xFF}
                                 << v23Frames),
                  0xC0)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        SParsed parsed = sParse(c.mTag);
        EXPECT_EQ(sHeldString(parsed.mMap, 'TIT2'), "Title");
        EXPECT_EQ(parsed.mMap.getCount(), 1u);
        EXPECT_EQ(parsed.mLog, "");
    }

    // Bytes that are no extended header are not skipped as one.
    EXPECT_EQ(sParse(id3v2Tag(3, CTagBytes{0, 0, 1, 0} << v23Frames, 0x40)).mMap.getCount(), 0u);
    // As a syncsafe size 7F 7F is 127 * 128 + 127 = 16,383, and the 01 00 above is 256. Both are
    // more than the 46 bytes that follow, and then nothing is read.
    EXPECT_EQ(sParse(id3v2Tag(4, CTagBytes{0, 0, 0x7F, 0x7F} << v24Frames, 0x40)).mMap.getCount(), 0u);
}

TEST(ID3v2Tag, AnExtendedHeaderFlagOverFramesLeavesTheFramesRead)
{
    // Writers set the flag over a tag whose frames start right after the header.
    CData v23Frames = CTagBytes() << id3v2Frame(3, "TIT2", textBody("Title"))
                                  << id3v2Frame(3, "TPE1", textBody("Ann")) << zeroBytes(30);
    CData v24Frames = CTagBytes() << id3v2Frame(4, "TIT2", textBody("Title"))
                                  << id3v2Frame(4, "TPE1", textBody("Ann")) << zeroBytes(30);
    struct SCase
    {
        const char* mName;
        CData mTag;
    };
    // The letters TIT2 stand where the extended header's size would be. All four are below 0x80,
    // so they even have the form of a syncsafe size, about 177 million. Unlike the sizes that end
    // the test before, they name a frame, and the walk starts right at them.
    const SCase cases[] = {
        {"ID3v2.4, frames first", id3v2Tag(4, v24Frames, 0x40)},
        {"ID3v2.3, frames first", id3v2Tag(3, v23Frames, 0x40)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        SParsed parsed = sParse(c.mTag);
        EXPECT_EQ(sHeldString(parsed.mMap, 'TIT2'), "Title");
        EXPECT_EQ(sHeldString(parsed.mMap, 'TPE1'), "Ann");
    }
}

TEST(ID3v2Tag, RepeatedAndSeveralValuedTextFramesKeepEveryValue)
{
    struct SCase
    {
        const char* mName;
        CData mTag;
        const char* mArtist;
    };
    // Values are joined with "; " in tag order, even when another frame lies between them. The
    // zero after "Bob" ends that value and does not start an empty third one. In the UTF-16 case
    // the second value brings its own byte order mark, which must not end up in the text.
    const SCase cases[] = {
        {"two ID3v2.3 frames",
         id3v2Tag(3, CTagBytes() << id3v2Frame(3, "TPE1", textBody("Ann"))
                                 << id3v2Frame(3, "TIT2", textBody("T"))
                                 << id3v2Frame(3, "TPE1", textBody("Bob"))),
         "Ann; Bob"},
        {"an empty repeat adds nothing",
         id3v2Tag(3, CTagBytes() << id3v2Frame(3, "TPE1", textBody("Ann"))
                                 << id3v2Frame(3, "TPE1", CTagBytes{0})),
         "Ann"},
        // ID3v2.4 puts several values in one frame, each ended by a terminator.
        {"ID3v2.4 values in one frame",
         id3v2Tag(
             4, CTagBytes() << id3v2Frame(4, "TPE1", CTagBytes{3} << "Ann" << UInt8(0) << "Bob" << UInt8(0))),
         "Ann; Bob"},
        {"ID3v2.4 UTF-16 values",
         id3v2Tag(4, CTagBytes() << id3v2Frame(
                         4, "TPE1", CTagBytes{1, 0xFF, 0xFE, 'A', 0, 'n', 0, 0, 0, 0xFF, 0xFE, 'B', 0})),
         "An; B"},
        // ID3v2.3 texts end at their terminator; what follows is no value.
        {"ID3v2.3 text after a terminator",
         id3v2Tag(3, CTagBytes() << id3v2Frame(3, "TPE1", CTagBytes{0} << "Ann" << UInt8(0) << "junk")),
         "Ann"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        SParsed parsed = sParse(c.mTag);
        EXPECT_EQ(sHeldString(parsed.mMap, 'TPE1'), c.mArtist);
    }

    // A value the ID3v1 block stored first is replaced, not joined.
    CMetadataMap map;
    map.setString('TPE1', CString("From ID3v1"));
    parseID3v2Tag(id3v2Tag(3, CTagBytes() << id3v2Frame(3, "TPE1", textBody("Ann"))), map, 0);
    EXPECT_EQ(map.getString('TPE1').getUTF8String(), "Ann");
}

TEST(ID3v2Tag, CompressedAndEncryptedFramesAreSkipped)
{
    struct SCase
    {
        const char* mName;
        UInt8 mMajorVersion;
        UInt8 mFormatFlags;
    };
    // The meaning of a flag bit depends on the version: 0x40 is encryption in ID3v2.3 but grouping
    // in ID3v2.4, where the frame is still read.
    const SCase cases[] = {
        {"ID3v2.3 compressed", 3, 0x80},
        {"ID3v2.3 encrypted", 3, 0x40},
        {"ID3v2.4 compressed", 4, 0x08 | 0x01},
        {"ID3v2.4 encrypted", 4, 0x04},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // Four bytes of decompressed size or one method byte would otherwise be read as the text.
        CData frames = CTagBytes() << id3v2Frame(c.mMajorVersion, "TIT2",
                                                 CTagBytes{0, 0, 0, 9} << "x\x9c\x01\x02", c.mFormatFlags)
                                   << id3v2Frame(c.mMajorVersion, "TPE1", textBody("Artist"));
        SParsed parsed = sParse(id3v2Tag(c.mMajorVersion, frames));
        EXPECT_FALSE(parsed.mMap.hasValue('TIT2'));
        EXPECT_EQ(sHeldString(parsed.mMap, 'TPE1'), "Artist");
    }
}

TEST(ID3v2Tag, TheGroupingByteAndTheDataLengthAreNotPartOfTheBody)
{
    struct SCase
    {
        const char* mName;
        UInt8 mMajorVersion;
        UInt8 mFormatFlags;
        CData mPrefix;
    };
    // With both flags the grouping byte comes first, then the four length bytes. The length 6 fits
    // the title body, but the same prefix also precedes the 27-byte picture body, which must come
    // out whole: the value is skipped and not used to cut the body.
    const SCase cases[] = {
        {"ID3v2.3 grouping", 3, 0x20, CTagBytes{0x81}},
        {"ID3v2.4 grouping", 4, 0x40, CTagBytes{0x81}},
        {"ID3v2.4 data length", 4, 0x01, CTagBytes{0, 0, 0, 6}},
        {"ID3v2.4 both", 4, 0x41, CTagBytes{0x81, 0, 0, 0, 6}},
        {"ID3v2.4 both, unsynchronised", 4, 0x43, CTagBytes{0x81, 0, 0, 0, 6}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // 0x02 is the frame's own unsynchronisation bit, set in 0x43 = 0x40 | 0x02 | 0x01. The
        // title needs no transforming because it has no FF byte.
        bool isUnsynchronised = c.mFormatFlags & 0x02;
        CData pictureBody = isUnsynchronised ? unsynchronised(kFrontPictureBody) : kFrontPictureBody;
        CData tag =
            id3v2Tag(c.mMajorVersion,
                     CTagBytes() << id3v2Frame(c.mMajorVersion, "TIT2",
                                               CTagBytes() << c.mPrefix << textBody("Title"), c.mFormatFlags)
                                 << id3v2Frame(c.mMajorVersion, "APIC",
                                               CTagBytes() << c.mPrefix << pictureBody, c.mFormatFlags));
        CFileBackedMetadataMap map(tag);
        parseID3v2Tag(tag, map, 0);
        EXPECT_EQ(sHeldString(map, 'TIT2'), "Title");
        // A reference names the body after the bytes in front of it.
        EXPECT_EQ(map.hasValue('APIs'), !isUnsynchronised);
        SID3TagAttachedPicture* picture = CID3TagAttachedPictureMetadataItem::getPicture(map);
        EXPECT_EQ(picture->getDescription(), CString("Front"));
        EXPECT_EQ(picture->getImageData(), kPictureBytes);
        SID3TagAttachedPicture::destroy(picture);
    }

    // A frame too short for the bytes its flags announce is skipped.
    SParsed parsed = sParse(id3v2Tag(4, CTagBytes() << id3v2Frame(4, "TIT2", CTagBytes{0, 0, 0}, 0x01)
                                                    << id3v2Frame(4, "TPE1", textBody("Artist"))));
    // The flag asks for four length bytes and the frame has three. Its size field is still right,
    // so the walk can go on to TPE1.
    EXPECT_FALSE(parsed.mMap.hasValue('TIT2'));
    EXPECT_EQ(sHeldString(parsed.mMap, 'TPE1'), "Artist");
}

// In an ID3v2.2 header the flag 0x40 means a compressed tag, while in ID3v2.3 and ID3v2.4 it
// announces an extended header.
TEST(ID3v2Tag, ACompressedID3v22TagIsNotRead)
{
    EXPECT_EQ(sParse(id3v2Tag(2, id3v2Frame(2, "TT2", textBody("Title")), 0x40)).mMap.getCount(), 0u);
}

// Sizes below 128 are the same in both readings, so a shorter title would prove nothing. The
// artist is found only if the size before it was read right.
TEST(ID3v2Tag, ID3v24FrameSizesAreSyncSafe)
{
    // 200 bytes: syncsafe 00 00 01 48; read as a plain number that would be 328 and run past the tag.
    std::string title(199, 'a');
    CData tag = id3v2Tag(4, CTagBytes() << id3v2Frame(4, "TIT2", textBody(title.c_str()))
                                        << id3v2Frame(4, "TPE1", textBody("Artist")));
    SParsed parsed = sParse(tag);
    EXPECT_EQ(sHeldString(parsed.mMap, 'TIT2'), title);
    EXPECT_EQ(sHeldString(parsed.mMap, 'TPE1'), "Artist");
}
