#include "tags/id3/ID3TagFrameRecords.h"

#include "tags/id3/ID3TagFrameBodyReader.h"

#include <algorithm>

namespace {

bool sIsISOLatinText(const CString& text)
{
    return text.getByteCount(CString::kEncodingISOLatin, 0) == text.getLength();
}

CData sISOLatinTerminated(const CString& text)
{
    CData data = text.isEmpty() ? CData() : text.getData(CString::kEncodingISOLatin);
    data.appendData(CData::mZeroByte);
    return data;
}

CData sUTF16Terminated(const CString& text)
{
    static const UInt8 sByteOrderMark[] = {0xFF, 0xFE};
    static const UInt8 sTerminator[] = {0x00, 0x00};
    CData data(sByteOrderMark, sizeof(sByteOrderMark));
    if (!text.isEmpty())
        data.appendData(text.getData(CString::kEncodingUTF16LE));
    data.appendBytes(sTerminator, sizeof(sTerminator));
    return data;
}

SID3TagEncodedText sEmptyEncodedText()
{
    return SID3TagEncodedText{CString::kEncodingISOLatin, CData::mZeroByte, CData::mZeroByte};
}

CData sEncodingByteData(const SID3TagEncodedText& encoded)
{
    return CData(encoded.getEncodingByte());
}

// The body shared by the user-defined text and URL frames.
CData sUserDefinedFrameData(const CString& description, const CString& second)
{
    SID3TagEncodedText encoded = encodeID3v2Texts(description, second);
    return sEncodingByteData(encoded).appendData(encoded.mFirst).appendData(encoded.mSecond);
}

// Whether the text starts with the two characters whose ISO Latin 1 bytes make a UTF-16 byte-order mark.
bool sStartsWithByteOrderMarkCharacters(const CString& text)
{
    if (text.getLength() < 2)
        return false;
    UInt32 first = text.getCharacterAtIndex(0);
    UInt32 second = text.getCharacterAtIndex(1);
    return ((first == 0xFE) && (second == 0xFF)) || ((first == 0xFF) && (second == 0xFE));
}

// The two texts of a user-defined text or URL body. The URL of a WXXX frame is ISO Latin 1 whatever the
// encoding byte says, except for UTF-16 that starts with a byte-order mark (a URL that ISO Latin 1 can't
// hold is written that way; a URL never starts with the characters of a mark).
void sParseUserDefinedFrameData(const CData& body, bool isURL, CString& description, CString& second)
{
    if (body.isEmpty())
        return;
    CID3TagFrameBodyReader reader(body);
    UInt8 encodingByte = reader.readByte();
    description = reader.readText(encodingByte, false);
    bool isUTF16 = (encodingByte == kID3TagTextEncodingUTF16) || (encodingByte == kID3TagTextEncodingUTF16BE);
    if (isURL && !(isUTF16 && reader.isAtByteOrderMark()))
        second = reader.readText(kID3TagTextEncodingISOLatin, false);
    else
        second = reader.readText(encodingByte, true);
}

} // namespace

// MARK: Text encoders

UInt8 SID3TagEncodedText::getEncodingByte() const
{
    return (mEncoding == CString::kEncodingISOLatin) ? kID3TagTextEncodingISOLatin : kID3TagTextEncodingUTF16;
}

SID3TagEncodedText encodeID3v2Text(const CString& text)
{
    if (text.isEmpty())
        return sEmptyEncodedText();
    if (sIsISOLatinText(text))
        return SID3TagEncodedText{CString::kEncodingISOLatin, sISOLatinTerminated(text), CData::mZeroByte};
    return SID3TagEncodedText{CString::kEncodingUTF16, sUTF16Terminated(text), CData::mZeroByte};
}

SID3TagEncodedText encodeID3v2Texts(const CString& first, const CString& second)
{
    if (first.isEmpty() && second.isEmpty())
        return sEmptyEncodedText();
    if ((first.isEmpty() || sIsISOLatinText(first)) && (second.isEmpty() || sIsISOLatinText(second)))
        return SID3TagEncodedText{CString::kEncodingISOLatin, sISOLatinTerminated(first),
                                  sISOLatinTerminated(second)};
    return SID3TagEncodedText{CString::kEncodingUTF16, sUTF16Terminated(first), sUTF16Terminated(second)};
}

// MARK: Attached picture

void SID3TagAttachedPicture::create(SID3TagAttachedPicture*& holder, UInt32 imageType, const CData& imageData,
                                    UInt32 pictureType, const CString& description)
{
    holder = new SID3TagAttachedPicture{imageType, imageData, pictureType, description};
}

void SID3TagAttachedPicture::createEmpty(SID3TagAttachedPicture*& holder)
{
    holder = new SID3TagAttachedPicture;
}

void SID3TagAttachedPicture::copy(SID3TagAttachedPicture*& holder, const SID3TagAttachedPicture& other)
{
    holder = new SID3TagAttachedPicture(other);
}

void SID3TagAttachedPicture::createFromFrameData(SID3TagAttachedPicture*& holder, const CData& body,
                                                 UInt32 versionIndex)
{
    createEmpty(holder);
    if (body.isEmpty())
        return;

    CID3TagFrameBodyReader reader(body);
    UInt8 encodingByte = reader.readByte();
    if ((versionIndex == kID3TagVersionIndexID3v22) && (reader.getRemaining() >= 3))
        // "PNG" and "JPG" read as MIME types give the same types.
        holder->mImageType = CImageX::getImageTypeForMIMEType(reader.readFixedISOLatinText(3));
    else if ((versionIndex != kID3TagVersionIndexID3v22) && (reader.getRemaining() > 0))
        holder->mImageType =
            CImageX::getImageTypeForMIMEType(reader.readText(kID3TagTextEncodingISOLatin, false));
    holder->mPictureType = reader.readByte();
    holder->mDescription = reader.readText(encodingByte, false);
    holder->mImageData = reader.readRest();
}

void SID3TagAttachedPicture::destroy(SID3TagAttachedPicture*& holder)
{
    delete holder;
    holder = nullptr;
}

CData SID3TagAttachedPicture::getFrameData(const SID3TagAttachedPicture& record, UInt32 versionIndex)
{
    SID3TagEncodedText encoded = encodeID3v2Text(record.mDescription);
    CData body = sEncodingByteData(encoded);
    if (versionIndex == kID3TagVersionIndexID3v22) {
        static const UInt8 sNoFormat[] = {0, 0, 0};
        switch (record.mImageType) {
        case CImageX::kImageTypePNG:
            body.appendBytes("PNG", 3);
            break;
        case CImageX::kImageTypeJPEG:
            body.appendBytes("JPG", 3);
            break;
        default:
            body.appendBytes(sNoFormat, sizeof(sNoFormat));
            break;
        }
    } else
        body.appendData(sISOLatinTerminated(CImageX::getMIMETypeForImageType(record.mImageType)));
    body.appendData(CData(UInt8(record.mPictureType & 0xFF)));
    body.appendData(encoded.mFirst);
    body.appendData(record.mImageData);
    return body;
}

CImageX SID3TagAttachedPicture::makeImage() const
{
    // The image class takes only PNG and JPEG pictures (anything else is a failed assertion), so a picture
    // of another format read from a file is shown as no picture rather than stopping the program.
    bool isImage = (mImageType == CImageX::kImageTypePNG) || (mImageType == CImageX::kImageTypeJPEG);
    return isImage ? CImageX(mImageData, mImageType) : CImageX(CData(), CImageX::kImageTypePNG);
}

// MARK: Comments

void SID3TagComments::create(SID3TagComments*& holder, const CString& language, const CString& description,
                             const CString& text)
{
    holder = new SID3TagComments{language, description, text};
}

void SID3TagComments::createEmpty(SID3TagComments*& holder)
{
    holder = new SID3TagComments{CString("eng"), CString(), CString()};
}

void SID3TagComments::copy(SID3TagComments*& holder, const SID3TagComments& other)
{
    holder = new SID3TagComments(other);
}

void SID3TagComments::createFromFrameData(SID3TagComments*& holder, const CData& body)
{
    createEmpty(holder);
    if (body.isEmpty())
        return;

    CID3TagFrameBodyReader reader(body);
    UInt8 encodingByte = reader.readByte();
    // The language is ISO Latin 1 whatever the encoding byte says.
    if (reader.getRemaining() >= 3)
        holder->mLanguage = reader.readFixedISOLatinText(3);
    holder->mDescription = reader.readText(encodingByte, false);
    holder->mText = reader.readText(encodingByte, true);
}

void SID3TagComments::destroy(SID3TagComments*& holder)
{
    delete holder;
    holder = nullptr;
}

CData SID3TagComments::getFrameData(const SID3TagComments& record)
{
    SID3TagEncodedText encoded = encodeID3v2Texts(record.mDescription, record.mText);
    CData body = sEncodingByteData(encoded);

    // The language field is always three bytes: a longer language would be read back as the start of the
    // description and a shorter one would take the description's first bytes. A short language is padded
    // with zero bytes, which read back as the same language.
    UInt8 language[3] = {0, 0, 0};
    CData languageBytes = record.mLanguage.getData(CString::kEncodingISOLatin, '?');
    languageBytes.copyBytes(language, 0, std::min<UInt32>(languageBytes.getLength(), sizeof(language)));
    body.appendBytes(language, sizeof(language));

    return body.appendData(encoded.mFirst).appendData(encoded.mSecond);
}

// MARK: User-defined text and URL

void SID3TagUserDefinedText::create(SID3TagUserDefinedText*& holder, const CString& description,
                                    const CString& text)
{
    holder = new SID3TagUserDefinedText{description, text};
}

void SID3TagUserDefinedText::createEmpty(SID3TagUserDefinedText*& holder)
{
    holder = new SID3TagUserDefinedText;
}

void SID3TagUserDefinedText::copy(SID3TagUserDefinedText*& holder, const SID3TagUserDefinedText& other)
{
    holder = new SID3TagUserDefinedText(other);
}

void SID3TagUserDefinedText::createFromFrameData(SID3TagUserDefinedText*& holder, const CData& body)
{
    createEmpty(holder);
    sParseUserDefinedFrameData(body, false, holder->mDescription, holder->mText);
}

void SID3TagUserDefinedText::destroy(SID3TagUserDefinedText*& holder)
{
    delete holder;
    holder = nullptr;
}

CData SID3TagUserDefinedText::getFrameData(const SID3TagUserDefinedText& record)
{
    return sUserDefinedFrameData(record.mDescription, record.mText);
}

void SID3TagUserDefinedURL::create(SID3TagUserDefinedURL*& holder, const CString& description,
                                   const CString& url)
{
    holder = new SID3TagUserDefinedURL{description, url};
}

void SID3TagUserDefinedURL::createEmpty(SID3TagUserDefinedURL*& holder)
{
    holder = new SID3TagUserDefinedURL;
}

void SID3TagUserDefinedURL::copy(SID3TagUserDefinedURL*& holder, const SID3TagUserDefinedURL& other)
{
    holder = new SID3TagUserDefinedURL(other);
}

void SID3TagUserDefinedURL::createFromFrameData(SID3TagUserDefinedURL*& holder, const CData& body)
{
    createEmpty(holder);
    sParseUserDefinedFrameData(body, true, holder->mDescription, holder->mURL);
}

void SID3TagUserDefinedURL::destroy(SID3TagUserDefinedURL*& holder)
{
    delete holder;
    holder = nullptr;
}

CData SID3TagUserDefinedURL::getFrameData(const SID3TagUserDefinedURL& record)
{
    // Other readers take the URL as ISO Latin 1 whatever the description's encoding, so a URL that ISO
    // Latin 1 holds is written so; only one that it can't hold follows the description into UTF-16. So does
    // one that starts with the characters of a byte-order mark ("þÿ", "ÿþ"): after a
    // UTF-16 description its ISO Latin 1 bytes would read back as a mark and UTF-16.
    if (!sIsISOLatinText(record.mURL) || sStartsWithByteOrderMarkCharacters(record.mURL))
        return sUserDefinedFrameData(record.mDescription, record.mURL);
    SID3TagEncodedText encoded = encodeID3v2Text(record.mDescription);
    return sEncodingByteData(encoded).appendData(encoded.mFirst).appendData(sISOLatinTerminated(record.mURL));
}
