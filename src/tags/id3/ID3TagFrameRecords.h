// The ID3v2 frames that carry more than one field — the attached picture (APIC, in ID3v2.2 PIC), the
// comment (COMM), the user-defined text (TXXX) and the user-defined URL (WXXX) — as small value records,
// with the parsers that make a record from a frame body and the builders that make a frame body from a
// record; and the text encoders that every ID3v2 text frame is written with.
//
// Records live on the heap and are handled through a holder pointer: every create operation stores a new
// record in the caller's holder, which owns it, and destroy frees the record and sets the holder to null.
//
// Parsers never read past the body: a body too short for a field leaves that field and all following
// ones empty (image type 0, picture type 0, empty texts, empty data), and nothing is logged.
#pragma once

#include "framework/CImageX.h"
#include "toolbox/CData.h"
#include "toolbox/CString.h"

// ID3v2 text encoding bytes.
enum EID3TagTextEncoding : UInt8 {
    kID3TagTextEncodingISOLatin = 0x00,
    // A leading byte-order mark decides the byte order; big-endian without one.
    kID3TagTextEncodingUTF16 = 0x01,
    kID3TagTextEncodingUTF16BE = 0x02,
    kID3TagTextEncodingUTF8 = 0x03,
};

// Picture frame layouts by ID3v2 version index: 0 is ID3v2.2 (PIC, a three-letter image format), 1 is
// ID3v2.3 and 2 ID3v2.4 (APIC, a MIME type).
constexpr UInt32 kID3TagVersionIndexID3v22 = 0;
constexpr UInt32 kID3TagVersionIndexID3v23 = 1;
constexpr UInt32 kID3TagVersionIndexID3v24 = 2;

// One or two texts encoded for an ID3v2 frame, each with its terminator. Only ISO Latin 1 and UTF-16
// (little-endian, with byte-order mark) are ever written, whatever the tag version.
struct SID3TagEncodedText
{
    // ISO Latin 1 or UTF-16.
    CString::Encoding mEncoding = CString::kEncodingISOLatin;
    CData mFirst;
    // The single byte 0x00 when one text was encoded.
    CData mSecond;

    // The frame's encoding byte for mEncoding.
    UInt8 getEncodingByte() const;
};

// An empty text gives {ISO Latin 1, 00, 00}; a text that ISO Latin 1 holds gives its bytes + 00; any other
// gives FF FE, its UTF-16 little-endian bytes and 00 00.
SID3TagEncodedText encodeID3v2Text(const CString& text);
// Both texts in one encoding: ISO Latin 1 when each is empty or held by it, else both in UTF-16, each with
// its own byte-order mark and terminator. Both empty give {ISO Latin 1, 00, 00}.
SID3TagEncodedText encodeID3v2Texts(const CString& first, const CString& second);

struct SID3TagAttachedPicture
{
    // 'PNG ', 'JPEG' or 0 for none.
    UInt32 mImageType = 0;
    CData mImageData;
    // The ID3v2 picture type (one byte in the frame; 3 is the front cover).
    UInt32 mPictureType = 0;
    CString mDescription;

    static void create(SID3TagAttachedPicture*& holder, UInt32 imageType, const CData& imageData,
                       UInt32 pictureType, const CString& description);
    // {0, empty data, 0, empty description}.
    static void createEmpty(SID3TagAttachedPicture*& holder);
    static void copy(SID3TagAttachedPicture*& holder, const SID3TagAttachedPicture& other);
    // From a picture frame body laid out for the version index (0 PIC, 1 or 2 APIC). An image format that
    // is neither PNG nor JPEG gives image type 0 with the picture data kept.
    static void createFromFrameData(SID3TagAttachedPicture*& holder, const CData& body, UInt32 versionIndex);
    static void destroy(SID3TagAttachedPicture*& holder);

    // The frame body: encoding byte, image format for the version index (0: "PNG", "JPG" or three 0x00
    // bytes; otherwise the MIME type + 0x00), picture type, encoded description, image data.
    static CData getFrameData(const SID3TagAttachedPicture& record, UInt32 versionIndex);

    void assign(const SID3TagAttachedPicture& other) { *this = other; }
    UInt32 getImageType() const { return mImageType; }
    const CData& getImageData() const { return mImageData; }
    UInt32 getPictureType() const { return mPictureType; }
    const CString& getDescription() const { return mDescription; }
    bool isEmpty() const { return mImageType == 0; }
    // The image of the data. A record that holds no PNG or JPEG picture gives the empty image.
    CImageX makeImage() const;
};

struct SID3TagComments
{
    // Three letters; "eng" unless a frame says otherwise.
    CString mLanguage;
    CString mDescription;
    CString mText;

    static void create(SID3TagComments*& holder, const CString& language, const CString& description,
                       const CString& text);
    // {"eng", empty, empty}.
    static void createEmpty(SID3TagComments*& holder);
    static void copy(SID3TagComments*& holder, const SID3TagComments& other);
    static void createFromFrameData(SID3TagComments*& holder, const CData& body);
    static void destroy(SID3TagComments*& holder);

    // The COMM body: encoding byte, the language in three ISO Latin 1 bytes, encoded description and text.
    static CData getFrameData(const SID3TagComments& record);

    void assign(const SID3TagComments& other) { *this = other; }
    const CString& getLanguage() const { return mLanguage; }
    const CString& getDescription() const { return mDescription; }
    const CString& getText() const { return mText; }
};

struct SID3TagUserDefinedText
{
    CString mDescription;
    CString mText;

    static void create(SID3TagUserDefinedText*& holder, const CString& description, const CString& text);
    // {empty, empty}.
    static void createEmpty(SID3TagUserDefinedText*& holder);
    static void copy(SID3TagUserDefinedText*& holder, const SID3TagUserDefinedText& other);
    static void createFromFrameData(SID3TagUserDefinedText*& holder, const CData& body);
    static void destroy(SID3TagUserDefinedText*& holder);

    // The TXXX body: encoding byte, encoded description and text.
    static CData getFrameData(const SID3TagUserDefinedText& record);

    void assign(const SID3TagUserDefinedText& other) { *this = other; }
    const CString& getDescription() const { return mDescription; }
    const CString& getText() const { return mText; }
};

struct SID3TagUserDefinedURL
{
    CString mDescription;
    // Written in ISO Latin 1 after a description in either encoding; a URL that ISO Latin 1 can't hold is
    // written in UTF-16 with a byte-order mark.
    CString mURL;

    static void create(SID3TagUserDefinedURL*& holder, const CString& description, const CString& url);
    // {empty, empty}.
    static void createEmpty(SID3TagUserDefinedURL*& holder);
    static void copy(SID3TagUserDefinedURL*& holder, const SID3TagUserDefinedURL& other);
    static void createFromFrameData(SID3TagUserDefinedURL*& holder, const CData& body);
    static void destroy(SID3TagUserDefinedURL*& holder);

    // The WXXX body: encoding byte, encoded description, URL with its terminator.
    static CData getFrameData(const SID3TagUserDefinedURL& record);

    void assign(const SID3TagUserDefinedURL& other) { *this = other; }
    const CString& getDescription() const { return mDescription; }
    const CString& getURL() const { return mURL; }
};
