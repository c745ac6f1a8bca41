/*
 * Checks the records of picture, comment, user-defined text and user-defined URL frames in both
 * directions, from frame bytes to fields and from fields to frame bytes. The text encoders are
 * tested first, since their encoding byte, marks and terminators turn up again in the frame
 * bodies. Tables of hand-built bodies are parsed through sParsed, which returns the record by
 * value. The building tests compare getFrameData with literal bytes and then parse the same body,
 * so an error made alike by writer and reader still shows. Records made with the create functions
 * are held by pointer and have to be given back with destroy.
 */
#include "tags/id3/ID3TagFrameRecords.h"

#include "../TagTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// "日本" and "é" as UTF-8, and their UTF-16 little-endian code units.
const char* const kJapanese = "\xE6\x97\xA5\xE6\x9C\xAC";
// U+65E5 and U+672C with the low byte first. Mark and terminator aren't included; sUTF16 adds
// them.
const std::vector<UInt8> kJapaneseUTF16LE = {0xE5, 0x65, 0x2C, 0x67};

CString sText(const char* utf8)
{
    return CString(utf8);
}

// A parsed record by value, so that each case frees its record at once.
template <typename TRecord, typename... TVersion> TRecord sParsed(const CData& body, TVersion... versionIndex)
{
    // createFromFrameData delivers the record through this pointer. It is dereferenced unchecked
    // two lines on, so the tests rely on getting a record even from an empty body. The copy has to
    // be taken before destroy, which also sets the pointer back to null. The parameter pack lets
    // picture records pass a version index while the other types pass nothing.
    TRecord* holder = nullptr;
    TRecord::createFromFrameData(holder, body, versionIndex...);
    TRecord record = *holder;
    TRecord::destroy(holder);
    EXPECT_EQ(holder, nullptr);
    return record;
}

// Pictures alone need the version index, because it decides how the image format is written: three
// letters for index 0, a zero-terminated MIME type for 1 and 2.
SID3TagAttachedPicture sParsePicture(const CData& body, UInt32 versionIndex)
{
    return sParsed<SID3TagAttachedPicture>(body, versionIndex);
}

SID3TagComments sParseComments(const CData& body)
{
    return sParsed<SID3TagComments>(body);
}

SID3TagUserDefinedText sParseUserDefinedText(const CData& body)
{
    return sParsed<SID3TagUserDefinedText>(body);
}

SID3TagUserDefinedURL sParseUserDefinedURL(const CData& body)
{
    return sParsed<SID3TagUserDefinedURL>(body);
}

// Turns bare code units into a complete UTF-16 text: the little-endian mark FF FE, the units, then
// a terminator. {'d', 0} becomes FF FE 64 00 00 00.
CTagBytes sUTF16(const std::vector<UInt8>& littleEndianUnits)
{
    CTagBytes bytes{0xFF, 0xFE};
    for (UInt8 byte : littleEndianUnits)
        bytes << byte;
    // The terminator is a whole code unit, hence two zero bytes.
    return bytes << UInt8(0) << UInt8(0);
}

// The zero byte and the 0xFF inside are useful: a parser that went on looking for terminators or
// marks beyond the description would cut or shift this image.
const CData kImage = CTagBytes{0x89, 'P', 'N', 'G', 0x00, 0x01, 0xFF};

} // namespace

// MARK: Text encoders

TEST(ID3TagTextEncoding, OneTextIsISOLatinWhenItCanBeElseUTF16)
{
    struct SCase
    {
        const char* mText;
        CString::Encoding mEncoding;
        std::vector<UInt8> mFirst;
    };
    // The expected bytes include the terminator. "é" takes two bytes in the UTF-8 source but the
    // single byte E9 in ISO Latin 1. U+1F3B5 doesn't fit one UTF-16 unit: less 0x10000 it is
    // 0xF3B5, whose upper ten bits give D83C and lower ten DFB5, written as 3C D8 B5 DF.
    const SCase cases[] = {
        {"", CString::kEncodingISOLatin, {0x00}},
        {"eng", CString::kEncodingISOLatin, {0x65, 0x6E, 0x67, 0x00}},
        {"caf\xC3\xA9", CString::kEncodingISOLatin, {'c', 'a', 'f', 0xE9, 0x00}},
        {kJapanese, CString::kEncodingUTF16, sUTF16(kJapaneseUTF16LE).getBytes()},
        // A character outside the basic plane is written as its surrogate pair.
        {"\xF0\x9F\x8E\xB5", CString::kEncodingUTF16, sUTF16({0x3C, 0xD8, 0xB5, 0xDF}).getBytes()},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mText);
        SID3TagEncodedText encoded = encodeID3v2Text(sText(c.mText));
        EXPECT_EQ(encoded.mEncoding, c.mEncoding);
        // The byte that opens a frame body: 0 announces ISO Latin 1 and 1 UTF-16.
        EXPECT_EQ(encoded.getEncodingByte(), (c.mEncoding == CString::kEncodingISOLatin) ? 0 : 1);
        EXPECT_EQ(bytesOf(encoded.mFirst), c.mFirst);
        // With one text the second part is a single zero byte even in the UTF-16 rows, where a
        // terminator takes two. Frames with two texts therefore need encodeID3v2Texts.
        EXPECT_EQ(bytesOf(encoded.mSecond), std::vector<UInt8>{0x00});
    }
}

TEST(ID3TagTextEncoding, TwoTextsShareOneEncoding)
{
    struct SCase
    {
        const char* mFirst;
        const char* mSecond;
        CString::Encoding mEncoding;
        std::vector<UInt8> mFirstBytes;
        std::vector<UInt8> mSecondBytes;
    };
    // A frame has one encoding byte for both texts, so one character outside ISO Latin 1 moves
    // both to UTF-16. "d" alone is 64 00, but next to the Japanese text it becomes FF FE 64 00 00
    // 00.
    const SCase cases[] = {
        {"", "", CString::kEncodingISOLatin, {0x00}, {0x00}},
        {"", "abc", CString::kEncodingISOLatin, {0x00}, {'a', 'b', 'c', 0x00}},
        {"d", "\xC3\xA9", CString::kEncodingISOLatin, {'d', 0x00}, {0xE9, 0x00}},
        {"d", kJapanese, CString::kEncodingUTF16, sUTF16({'d', 0x00}).getBytes(),
         sUTF16(kJapaneseUTF16LE).getBytes()},
        // An empty text written as UTF-16 still has its mark and terminator.
        {"",
         kJapanese,
         CString::kEncodingUTF16,
         {0xFF, 0xFE, 0x00, 0x00},
         sUTF16(kJapaneseUTF16LE).getBytes()},
        {kJapanese,
         "",
         CString::kEncodingUTF16,
         sUTF16(kJapaneseUTF16LE).getBytes(),
         {0xFF, 0xFE, 0x00, 0x00}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.mFirst) + " / " + c.mSecond);
        SID3TagEncodedText encoded = encodeID3v2Texts(sText(c.mFirst), sText(c.mSecond));
        EXPECT_EQ(encoded.mEncoding, c.mEncoding);
        EXPECT_EQ(bytesOf(encoded.mFirst), c.mFirstBytes);
        EXPECT_EQ(bytesOf(encoded.mSecond), c.mSecondBytes);
    }
}

// MARK: Attached picture

TEST(ID3TagAttachedPicture, FrameBodiesFollowTheVersionLayout)
{
    struct SCase
    {
        const char* mName;
        UInt32 mImageType;
        UInt32 mPictureType;
        const char* mDescription;
        UInt32 mVersionIndex;
        CTagBytes mBody;
    };
    // Each body holds the encoding byte, the image format, the picture type, the terminated
    // description and the image. Index 0 writes exactly three letters without a terminator, so
    // 'JPEG' becomes "JPG" and a missing type three zero bytes. Index 1 writes a MIME type and a
    // zero, so there a missing type is that one zero. The encoding byte covers the description
    // only; the MIME type stays in single bytes even when it is 1.
    const SCase cases[] = {
        {"APIC png", 'PNG ', 3, "", 1,
         CTagBytes{0x00} << "image/png" << UInt8(0) << UInt8(3) << UInt8(0) << kImage},
        {"PIC png", 'PNG ', 3, "", 0, CTagBytes{0x00} << "PNG" << UInt8(3) << UInt8(0) << kImage},
        {"APIC jpeg", 'JPEG', 0, "Cover", 1,
         CTagBytes{0x00} << "image/jpeg" << UInt8(0) << UInt8(0) << "Cover" << UInt8(0) << kImage},
        {"PIC jpeg", 'JPEG', 4, "", 0, CTagBytes{0x00} << "JPG" << UInt8(4) << UInt8(0) << kImage},
        {"APIC none", 0, 3, "", 1, CTagBytes{0x00, 0x00, 0x03, 0x00} << kImage},
        {"PIC none", 0, 3, "", 0, CTagBytes{0x00, 0x00, 0x00, 0x00, 0x03, 0x00} << kImage},
        {"UTF-16 description", 'PNG ', 0x1FF, kJapanese, 1,
         CTagBytes{0x01} << "image/png" << UInt8(0) << UInt8(0xFF) << sUTF16(kJapaneseUTF16LE).getData()
                         << kImage},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        SID3TagAttachedPicture* picture = nullptr;
        // create allocates a record for each row, which the end of the loop body has to destroy.
        SID3TagAttachedPicture::create(picture, c.mImageType, kImage, c.mPictureType, sText(c.mDescription));
        CData body = SID3TagAttachedPicture::getFrameData(*picture, c.mVersionIndex);
        EXPECT_EQ(bytesOf(body), c.mBody.getBytes());

        // What was written reads back as it was, the picture type cut to its byte.
        SID3TagAttachedPicture parsed = sParsePicture(body, c.mVersionIndex);
        EXPECT_EQ(parsed.getImageType(), c.mImageType);
        EXPECT_EQ(parsed.getImageData(), kImage);
        // The field is one byte wide in the frame, so 0x1FF is written and read back as 0xFF.
        EXPECT_EQ(parsed.getPictureType(), c.mPictureType & 0xFF);
        EXPECT_EQ(parsed.getDescription(), sText(c.mDescription));
        SID3TagAttachedPicture::destroy(picture);
    }
}

TEST(ID3TagAttachedPicture, ParsingReadsFormatsAndEncodingsOfOtherWriters)
{
    struct SCase
    {
        const char* mName;
        CTagBytes mBody;
        UInt32 mVersionIndex;
        UInt32 mImageType;
        UInt32 mPictureType;
        const char* mDescription;
        CTagBytes mImage;
    };
    // The format is recognised regardless of case and with or without "image/"; another format
    // gives type 0 but keeps its image bytes. Under encoding 1 a text without a mark is read as
    // big-endian, so 00 41 is "A", and a mark of either order isn't part of the text. Encoding 3
    // is UTF-8, and an unknown encoding byte falls back to ISO Latin 1 rather than rejecting the
    // frame.
    const SCase cases[] = {
        {"ID3v2.4 layout", CTagBytes{0x00} << "image/png" << UInt8(0) << UInt8(3) << UInt8(0) << "IMG", 2,
         'PNG ', 3, "", CTagBytes() << "IMG"},
        {"MIME type in capitals", CTagBytes{0x00} << "IMAGE/JPG" << UInt8(0) << UInt8(3) << UInt8(0) << "IMG",
         1, 'JPEG', 3, "", CTagBytes() << "IMG"},
        {"MIME type without image/", CTagBytes{0x00} << "jpeg" << UInt8(0) << UInt8(3) << UInt8(0) << "IMG",
         1, 'JPEG', 3, "", CTagBytes() << "IMG"},
        {"GIF keeps its bytes",
         CTagBytes{0x00} << "image/gif" << UInt8(0) << UInt8(3) << UInt8(0) << "GIF89a", 1, 0, 3, "",
         CTagBytes() << "GIF89a"},
        {"big-endian UTF-16 without mark",
         CTagBytes{0x01} << "PNG" << UInt8(2) << CTagBytes{0x00, 0x41, 0x00, 0x00} << "IMG", 0, 'PNG ', 2,
         "A", CTagBytes() << "IMG"},
        {"big-endian with mark",
         CTagBytes{0x01} << "PNG" << UInt8(2) << CTagBytes{0xFE, 0xFF, 0x00, 0x41, 0x00, 0x00}, 0, 'PNG ', 2,
         "A", CTagBytes()},
        {"encoding 2",
         CTagBytes{0x02} << "PNG" << UInt8(2) << CTagBytes{0x00, 0x41, 0x00, 0x42, 0x00, 0x00} << "I", 0,
         'PNG ', 2, "AB", CTagBytes() << "I"},
        {"UTF-8",
         CTagBytes{0x03} << "image/png" << UInt8(0) << UInt8(3) << "\xC3\xA9t\xC3\xA9" << UInt8(0) << "I", 1,
         'PNG ', 3, "\xC3\xA9t\xC3\xA9", CTagBytes() << "I"},
        {"unknown encoding as ISO Latin 1",
         CTagBytes{0x09} << "PNG" << UInt8(1) << UInt8(0xE9) << UInt8(0) << "I", 0, 'PNG ', 1, "\xC3\xA9",
         CTagBytes() << "I"},
        // A UTF-16 null code unit starts on an even offset from the text's start: the 00 00 that straddles
        // "A" (41 00) and U+4200 (00 42) ends nothing.
        {"pairs are aligned",
         CTagBytes{0x01} << "PNG" << UInt8(1) << CTagBytes{0xFF, 0xFE, 0x41, 0x00, 0x00, 0x42, 0x00, 0x00}
                         << "I",
         0, 'PNG ', 1, "A\xE4\x88\x80", CTagBytes() << "I"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        SID3TagAttachedPicture parsed = sParsePicture(c.mBody, c.mVersionIndex);
        EXPECT_EQ(parsed.getImageType(), c.mImageType);
        EXPECT_EQ(parsed.getPictureType(), c.mPictureType);
        EXPECT_EQ(parsed.getDescription(), sText(c.mDescription));
        // The image starts right after the description's terminator, so these bytes also show
        // whether the terminator was found in the right place and skipped at its full width.
        EXPECT_EQ(bytesOf(parsed.getImageData()), c.mImage.getBytes());
    }
}

TEST(ID3TagAttachedPicture, ShortBodiesLeaveTheMissingFieldsEmpty)
{
    struct SCase
    {
        const char* mName;
        CTagBytes mBody;
        UInt32 mVersionIndex;
        UInt32 mImageType;
        UInt32 mPictureType;
        const char* mDescription;
    };
    // Each row ends at a different field, and parsing keeps what came before it. A MIME type
    // without its terminator counts as missing, so "image/pn" gives no type, while an unterminated
    // description simply runs to the end of the body. For FF FE 41 00 42 the text is "A" and the
    // last byte is dropped.
    const SCase cases[] = {
        {"empty", CTagBytes(), 1, 0, 0, ""},
        {"encoding byte only", CTagBytes{0x00}, 1, 0, 0, ""},
        {"MIME type without terminator", CTagBytes{0x00} << "image/pn", 1, 0, 0, ""},
        {"no picture type", CTagBytes{0x00} << "image/png" << UInt8(0), 1, 'PNG ', 0, ""},
        {"description without terminator", CTagBytes{0x00} << "PNG" << UInt8(3) << "Fro", 0, 'PNG ', 3,
         "Fro"},
        // An odd byte at the end of UTF-16 text is no code unit.
        {"odd UTF-16 rest", CTagBytes{0x01} << "PNG" << UInt8(3) << CTagBytes{0xFF, 0xFE, 0x41, 0x00, 0x42},
         0, 'PNG ', 3, "A"},
        {"mark only", CTagBytes{0x01} << "PNG" << UInt8(3) << CTagBytes{0xFF}, 0, 'PNG ', 3, ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        SID3TagAttachedPicture parsed = sParsePicture(c.mBody, c.mVersionIndex);
        EXPECT_EQ(parsed.getImageType(), c.mImageType);
        // A record is empty when it has no image type. The image data doesn't count: "no picture
        // type" has a format but no image and still isn't empty.
        EXPECT_EQ(parsed.isEmpty(), c.mImageType == 0);
        EXPECT_EQ(parsed.getPictureType(), c.mPictureType);
        EXPECT_EQ(parsed.getDescription(), sText(c.mDescription));
        EXPECT_TRUE(parsed.getImageData().isEmpty());
    }
}

TEST(ID3TagAttachedPicture, RecordsAreCopiedWhole)
{
    SID3TagAttachedPicture* empty = nullptr;
    SID3TagAttachedPicture::createEmpty(empty);
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_EQ(empty->getPictureType(), 0u);
    EXPECT_TRUE(empty->getImageData().isEmpty());
    EXPECT_TRUE(empty->getDescription().isEmpty());

    SID3TagAttachedPicture* original = nullptr;
    SID3TagAttachedPicture::create(original, 'JPEG', kImage, 3, sText("Front"));
    SID3TagAttachedPicture* copy = nullptr;
    SID3TagAttachedPicture::copy(copy, *original);
    // The original is destroyed before the copy is read, so the checks below would fail if the
    // copy still depended on it.
    SID3TagAttachedPicture::destroy(original);
    EXPECT_EQ(original, nullptr);
    EXPECT_EQ(copy->getImageType(), UInt32('JPEG'));
    EXPECT_EQ(copy->getImageData(), kImage);
    EXPECT_EQ(copy->getDescription(), sText("Front"));

    // assign overwrites a record that already exists, whereas copy makes a new one. Comparing the
    // frame bodies covers the four fields at once.
    empty->assign(*copy);
    EXPECT_EQ(SID3TagAttachedPicture::getFrameData(*empty, 1),
              SID3TagAttachedPicture::getFrameData(*copy, 1));
    SID3TagAttachedPicture::destroy(copy);
    SID3TagAttachedPicture::destroy(empty);
}

TEST(ID3TagAttachedPicture, OnlyPNGAndJPEGPicturesMakeImages)
{
    // A picture of another format from a file is no picture; it must not stop the program.
    SID3TagAttachedPicture gif =
        sParsePicture(CTagBytes{0x00} << "image/gif" << UInt8(0) << UInt8(3) << UInt8(0) << "GIF89a", 1);
    // Parsing gave this picture type 0, and makeImage passes that on as an image without a type.
    EXPECT_EQ(gif.makeImage().getImageType(), 0u);

    SID3TagAttachedPicture png;
    // The fields are set directly here; image type and data are the two that the resulting image
    // is checked for.
    png.mImageType = 'PNG ';
    png.mImageData = kImage;
    CImageX image = png.makeImage();
    EXPECT_EQ(image.getImageType(), UInt32('PNG '));
    EXPECT_EQ(image.getData(), kImage);
}

// MARK: Comments

TEST(ID3TagComments, BodiesParseTextsWithAndWithoutTerminators)
{
    struct SCase
    {
        const char* mName;
        CTagBytes mBody;
        const char* mLanguage;
        const char* mDescription;
        const char* mText;
    };
    // The language takes three bytes without a terminator right after the encoding byte, then come
    // the terminated description and the text, whose terminator may be missing. A body without a
    // language gets "eng". Each text finds its own byte order: in the encoding 2 row the
    // description 00 44 is big-endian "D", while the mark FF FE makes the following 54 00 a
    // little-endian "T".
    const SCase cases[] = {
        {"empty", CTagBytes(), "eng", "", ""},
        {"UTF-16 with marks",
         CTagBytes{0x01} << "eng" << CTagBytes{0xFF, 0xFE, 0x00, 0x00} << sUTF16(kJapaneseUTF16LE).getData(),
         "eng", "", kJapanese},
        {"text without terminator", CTagBytes{0x00} << "eng" << UInt8(0) << "Take one", "eng", "",
         "Take one"},
        {"ISO Latin 1",
         CTagBytes{0x00} << "deu"
                         << "Kurz" << UInt8(0) << "Gr\xFC\xDF" << UInt8(0),
         "deu", "Kurz", "Gr\xC3\xBC\xC3\x9F"},
        {"no text",
         CTagBytes{0x00} << "eng"
                         << "d",
         "eng", "d", ""},
        // Too short for a language: the bytes are the description.
        {"no language", CTagBytes{0x00} << "ab", "eng", "ab", ""},
        // The text of encoding 2 also takes its byte order from a mark.
        {"encoding 2 text",
         CTagBytes{0x02} << "eng" << CTagBytes{0x00, 0x44, 0x00, 0x00, 0xFF, 0xFE, 0x54, 0x00}, "eng", "D",
         "T"},
        {"UTF-16 unterminated text",
         CTagBytes{0x01} << "eng" << CTagBytes{0x00, 0x00, 0x00, 0x54, 0x00, 0x55}, "eng", "", "TU"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        SID3TagComments comments = sParseComments(c.mBody);
        EXPECT_EQ(comments.getLanguage(), sText(c.mLanguage));
        EXPECT_EQ(comments.getDescription(), sText(c.mDescription));
        EXPECT_EQ(comments.getText(), sText(c.mText));
    }
}

TEST(ID3TagComments, BodiesAreBuiltInOneEncodingWithAThreeByteLanguage)
{
    struct SCase
    {
        const char* mLanguage;
        const char* mDescription;
        const char* mText;
        CTagBytes mBody;
        // Kept apart from mLanguage because the three-byte field changes some values: "engl" comes
        // back as "eng". The zero byte that pads "en" isn't part of the language read back.
        const char* mLanguageReadBack;
    };
    // Both terminators are written even for empty texts, so the shortest body has six bytes:
    // encoding, "eng" and two zeros. The language stays in single bytes when the texts go to
    // UTF-16.
    const SCase cases[] = {
        {"eng", "", "", CTagBytes{0x00} << "eng" << UInt8(0) << UInt8(0), "eng"},
        {"eng", "", "Take one", CTagBytes{0x00} << "eng" << UInt8(0) << "Take one" << UInt8(0), "eng"},
        {"fra", "Note", kJapanese,
         CTagBytes{0x01} << "fra" << sUTF16({'N', 0, 'o', 0, 't', 0, 'e', 0}).getData()
                         << sUTF16(kJapaneseUTF16LE).getData(),
         "fra"},
        // The field is always three bytes, so the description stays where readers look for it.
        {"en", "d", "t", CTagBytes{0x00} << "en" << UInt8(0) << "d" << UInt8(0) << "t" << UInt8(0), "en"},
        {"engl", "d", "t",
         CTagBytes{0x00} << "eng"
                         << "d" << UInt8(0) << "t" << UInt8(0),
         "eng"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mLanguage);
        SID3TagComments* comments = nullptr;
        SID3TagComments::create(comments, sText(c.mLanguage), sText(c.mDescription), sText(c.mText));
        CData body = SID3TagComments::getFrameData(*comments);
        // The bytes are checked before they are parsed again, since a round trip alone would
        // accept a wrong layout that both sides agree on.
        EXPECT_EQ(bytesOf(body), c.mBody.getBytes());

        SID3TagComments parsed = sParseComments(body);
        EXPECT_EQ(parsed.getLanguage(), sText(c.mLanguageReadBack));
        EXPECT_EQ(parsed.getDescription(), sText(c.mDescription));
        EXPECT_EQ(parsed.getText(), sText(c.mText));
        SID3TagComments::destroy(comments);
        EXPECT_EQ(comments, nullptr);
    }

    // An empty comment carries the language "eng", the same default that parsing an empty body
    // gives.
    SID3TagComments* empty = nullptr;
    SID3TagComments::createEmpty(empty);
    EXPECT_EQ(bytesOf(SID3TagComments::getFrameData(*empty)),
              (CTagBytes{0x00} << "eng" << UInt8(0) << UInt8(0)).getBytes());
    SID3TagComments* copy = nullptr;
    SID3TagComments::copy(copy, *empty);
    EXPECT_EQ(copy->getLanguage(), sText("eng"));
    SID3TagComments::destroy(copy);
    SID3TagComments::destroy(empty);
}

// MARK: User-defined text and URL

TEST(ID3TagUserDefinedFrames, BodiesParseTheDescriptionAndTheSecondText)
{
    struct SCase
    {
        const char* mName;
        CTagBytes mBody;
        const char* mDescription;
        // The text or the URL, depending on the record: each body is parsed as both types and has
        // to give the same result.
        const char* mSecond;
    };
    // In the UTF-8 row the description has three characters but five bytes, at offsets 1 to 5. Its
    // terminator is at 6 and the value starts at 7; counting characters instead of bytes would
    // start it too early. The UTF-16 row works for a URL as well, because its second text begins
    // with a mark.
    const SCase cases[] = {
        {"empty", CTagBytes(), "", ""},
        // The value starts right after the description's one zero byte, however many characters it has.
        {"UTF-8", CTagBytes{0x03} << "\xC3\xA9t\xC3\xA9" << UInt8(0) << "val", "\xC3\xA9t\xC3\xA9", "val"},
        {"ISO Latin 1", CTagBytes{0x00} << "MOOD" << UInt8(0) << "calm" << UInt8(0), "MOOD", "calm"},
        {"UTF-16", CTagBytes{0x01} << sUTF16({'K', 0}).getData() << sUTF16(kJapaneseUTF16LE).getData(), "K",
         kJapanese},
        {"description only", CTagBytes{0x00} << "MOOD", "MOOD", ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        SID3TagUserDefinedText text = sParseUserDefinedText(c.mBody);
        EXPECT_EQ(text.getDescription(), sText(c.mDescription));
        EXPECT_EQ(text.getText(), sText(c.mSecond));
        SID3TagUserDefinedURL url = sParseUserDefinedURL(c.mBody);
        EXPECT_EQ(url.getDescription(), sText(c.mDescription));
        EXPECT_EQ(url.getURL(), sText(c.mSecond));
    }
}

TEST(ID3TagUserDefinedFrames, TextsShareOneEncodingWhileURLsStayISOLatin1)
{
    // This record stays in use until the copy test at the end, so it is destroyed there and not
    // here.
    SID3TagUserDefinedText* text = nullptr;
    SID3TagUserDefinedText::create(text, sText("MOOD"), sText("calm"));
    EXPECT_EQ(bytesOf(SID3TagUserDefinedText::getFrameData(*text)),
              (CTagBytes{0x00} << "MOOD" << UInt8(0) << "calm" << UInt8(0)).getBytes());

    // Readers take a WXXX URL as ISO Latin 1 whatever the description's encoding.
    struct SURLCase
    {
        const char* mDescription;
        const char* mURL;
        CTagBytes mBody;
    };
    // With a UTF-16 description the URL normally stays in single bytes with a single zero as its
    // terminator. The URL "þÿT" would be FE FF 54 that way, so it is written as FF FE FE 00 FF 00
    // 54 00 00 00 instead. After the ISO Latin 1 description "Home" the bytes FF FE aren't taken
    // for a mark, so "ÿþx" needs no such change. In the last row it is the URL that forces UTF-16,
    // and the empty description follows with a mark and a two-byte terminator.
    const SURLCase urlCases[] = {
        {"Home", "http://a.b/", CTagBytes{0x00} << "Home" << UInt8(0) << "http://a.b/" << UInt8(0)},
        {kJapanese, "http://a.b/",
         CTagBytes{0x01} << sUTF16(kJapaneseUTF16LE).getData() << "http://a.b/" << UInt8(0)},
        {"", "http://caf\xC3\xA9.fr/", CTagBytes{0x00, 0x00} << "http://caf\xE9.fr/" << UInt8(0)},
        // A URL that ISO Latin 1 can't hold keeps its characters in UTF-16, marked so that it reads back.
        // So does one that starts with the characters of a mark: after a UTF-16 description its ISO Latin 1
        // bytes FE FF would read back as a mark and UTF-16.
        {kJapanese, "\xC3\xBE\xC3\xBFT",
         CTagBytes{0x01} << sUTF16(kJapaneseUTF16LE).getData()
                         << sUTF16({0xFE, 0, 0xFF, 0, 'T', 0}).getData()},
        {"Home", "\xC3\xBF\xC3\xBEx", CTagBytes{0x00} << "Home" << UInt8(0) << "\xFF\xFEx" << UInt8(0)},
        {"", "http://\xE6\x97\xA5.jp",
         CTagBytes{0x01, 0xFF, 0xFE, 0x00, 0x00}
             << sUTF16({'h', 0,   't', 0,    't',  0,   'p', 0,   ':', 0,   '/',
                        0,   '/', 0,   0xE5, 0x65, '.', 0,   'j', 0,   'p', 0})
                    .getData()},
    };
    for (const SURLCase& c : urlCases) {
        SCOPED_TRACE(c.mURL);
        SID3TagUserDefinedURL* url = nullptr;
        SID3TagUserDefinedURL::create(url, sText(c.mDescription), sText(c.mURL));
        CData body = SID3TagUserDefinedURL::getFrameData(*url);
        EXPECT_EQ(bytesOf(body), c.mBody.getBytes());
        // Reading the body back shows that the parser can tell the two URL forms apart by the mark
        // alone, as the encoding byte is 1 for both.
        SID3TagUserDefinedURL parsed = sParseUserDefinedURL(body);
        EXPECT_EQ(parsed.getDescription(), sText(c.mDescription));
        EXPECT_EQ(parsed.getURL(), sText(c.mURL));
        SID3TagUserDefinedURL::destroy(url);
        EXPECT_EQ(url, nullptr);
    }

    // Bodies whose URL follows the description into UTF-16 with a mark still read back.
    SID3TagUserDefinedURL olderForm = sParseUserDefinedURL(
        CTagBytes{0x01} << sUTF16(kJapaneseUTF16LE).getData() << sUTF16({'w', 0}).getData());
    // The mark FF FE decides: the 77 00 after it is read as one UTF-16 unit, "w", and not as two
    // single bytes.
    EXPECT_EQ(olderForm.getURL(), sText("w"));
    // A UTF-8 frame's URL is ISO Latin 1 as well.
    SID3TagUserDefinedURL utf8 =
        sParseUserDefinedURL(CTagBytes{0x03} << "\xC3\xA9" << UInt8(0) << "http://\xE9");
    // One frame, two encodings: C3 A9 in the description and the single byte E9 in the URL both
    // stand for "é".
    EXPECT_EQ(utf8.getDescription(), sText("\xC3\xA9"));
    EXPECT_EQ(utf8.getURL(), sText("http://\xC3\xA9"));

    SID3TagUserDefinedText* empty = nullptr;
    SID3TagUserDefinedText::createEmpty(empty);
    // The encoding byte followed by one terminator for each of the two empty texts.
    EXPECT_EQ(bytesOf(SID3TagUserDefinedText::getFrameData(*empty)), (std::vector<UInt8>{0x00, 0x00, 0x00}));
    SID3TagUserDefinedText* copy = nullptr;
    SID3TagUserDefinedText::copy(copy, *text);
    EXPECT_EQ(copy->getText(), sText("calm"));
    // The target holds "MOOD" and "calm" at this point, so an empty description afterwards shows
    // that assign replaces old values even with empty ones.
    copy->assign(*empty);
    EXPECT_TRUE(copy->getDescription().isEmpty());

    SID3TagUserDefinedURL* url = nullptr;
    SID3TagUserDefinedURL::createEmpty(url);
    SID3TagUserDefinedURL* urlCopy = nullptr;
    // Set after createEmpty and before copy, so the copy has something to carry over that an empty
    // record wouldn't have.
    url->mURL = sText("http://a.b/");
    SID3TagUserDefinedURL::copy(urlCopy, *url);
    EXPECT_EQ(urlCopy->getURL(), sText("http://a.b/"));
    // Copies and originals are separate allocations, so each of the five pointers needs its own
    // destroy.
    SID3TagUserDefinedURL::destroy(urlCopy);
    SID3TagUserDefinedURL::destroy(url);
    SID3TagUserDefinedText::destroy(copy);
    SID3TagUserDefinedText::destroy(empty);
    SID3TagUserDefinedText::destroy(text);
}
