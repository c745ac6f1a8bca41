#include "tags/id3/ID3TagWriter.h"

#include "framework/CMacOSApplication.h"
#include "library/CMetadataRegistry.h"
#include "tags/id3/CID3TagMetadataItems.h"
#include "tags/id3/ID3TagBodyConversion.h"
#include "tags/id3/ID3TagFrameTable.h"
#include "tags/id3/ID3v2TagAssembler.h"
#include "toolbox/CLogFile.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr UInt32 kID3v1BlockLength = 128;

// 'TRCK' as "3/12" when it was typed "3 of 12".
CString sTrackText(const CString& text)
{
    static const CString sOf("of");
    if (!text.contains(sOf))
        return text;
    TArray<CString> parts = text.components(sOf);
    if (parts.getCount() < 2)
        return text;
    return parts[0].removingLeadingAndTrailingWhitespace() + CString("/") +
           parts[1].removingLeadingAndTrailingWhitespace();
}

CData sTextBody(const CString& text)
{
    SID3TagEncodedText encoded = encodeID3v2Text(text);
    return CData(encoded.getEncodingByte()).appendData(encoded.mFirst);
}

// Numbers are written in ISO Latin 1 without terminator.
CData sNumberBody(const CString& digits)
{
    return CData(UInt8(kID3TagTextEncodingISOLatin)).appendData(digits.getData(CString::kEncodingISOLatin));
}

// The URL up to its first character that ISO Latin 1 lacks, with no encoding byte.
CData sURLBody(const CString& url)
{
    UInt32 representable = url.getByteCount(CString::kEncodingISOLatin, 0);
    return url.getSubString(0, representable).getData(CString::kEncodingISOLatin);
}

CData sApplicationNameBody()
{
    return sTextBody(CMacOSApplication::getNameAndVersion());
}

// The body of one frame, or empty data when the frame is left out.
CData sAddID3v2Tag(OSType frameID, const CMetadataValueProvider& provider, UInt32 versionIndex)
{
    switch (getID3TagFrameKind(frameID)) {
    case kID3TagFrameKindText: {
        CString text = provider.getString(frameID);
        if (text.isEmpty())
            return CData();
        return sTextBody((frameID == 'TRCK') ? sTrackText(text) : text);
    }
    case kID3TagFrameKindSignedNumber:
        return provider.hasValue(frameID) ? sNumberBody(CString(provider.getSInt32(frameID))) : CData();
    case kID3TagFrameKindYear:
        return provider.hasValue(frameID) ? sNumberBody(CString(provider.getUInt32(frameID))) : CData();
    case kID3TagFrameKindURL:
        return sURLBody(provider.getString(frameID));
    case kID3TagFrameKindRaw:
    case kID3TagFrameKindComment:
        return getID3v23CompatibleFrameBody(frameID, provider.getData(frameID));
    case kID3TagFrameKindPicture: {
        if (!provider.hasValue('APIC') && !provider.hasValue('API2') && !provider.hasValue('APIs'))
            return CData();
        SID3TagAttachedPicture* picture = CID3TagAttachedPictureMetadataItem::getPicture(provider);
        // A reference whose file can no longer be read gives no picture: a frame without one would only
        // take the place of the picture another program has for the file.
        CData body = picture->mImageData.isEmpty()
                         ? CData()
                         : SID3TagAttachedPicture::getFrameData(*picture, versionIndex);
        SID3TagAttachedPicture::destroy(picture);
        return body;
    }
    case kID3TagFrameKindIgnored:
    case kID3TagFrameKindUnknown:
        break;
    }
    logMessage(CString("ID3 Tag - Unknown tag ") + CString::forOSType(frameID, true) + CString(" in ") +
               CString("sAddID3v2Tag") + CString("()"));
    return CData();
}

// ISO Latin 1, "?" for what it lacks, cut to the field; the rest of the field stays zero.
void sPutID3v1Text(UInt8* field, UInt32 width, const CString& text)
{
    if (text.isEmpty())
        return;
    CData bytes = text.getData(CString::kEncodingISOLatin, '?');
    std::memcpy(field, bytes.getBytePtr(), std::min(width, bytes.getLength()));
}

// A leading reference "(n)" with n up to 125 (what the reader stores), else the genre the text names.
UInt8 sID3v1Genre(const CString& text)
{
    UInt32 length = text.getLength();
    if ((length >= 3) && (text.getCharacterAtIndex(0) == '(')) {
        UInt32 number = 0;
        UInt32 index = 1;
        while ((index < length) && (index <= 3) && (text.getCharacterAtIndex(index) >= '0') &&
               (text.getCharacterAtIndex(index) <= '9'))
            number = number * 10 + (text.getCharacterAtIndex(index++) - '0');
        if ((index > 1) && (index < length) && (text.getCharacterAtIndex(index) == ')') && (number <= 125))
            return UInt8(number);
    }
    return CID3TagContentTypeMetadataItem::getGenreNumberFromName(text);
}

} // namespace

CData buildID3v1Tag(const CMetadataValueProvider& provider)
{
    UInt8 block[kID3v1BlockLength] = {};
    std::memcpy(block, "TAG", 3);
    sPutID3v1Text(block + 3, 30, provider.getString('TIT2'));
    sPutID3v1Text(block + 33, 30, provider.getString('TPE1'));
    sPutID3v1Text(block + 63, 30, provider.getString('TALB'));

    UInt32 year = provider.getUInt32('TYER');
    if (year != 0)
        sPutID3v1Text(block + 93, 4, CString(year));

    CData commentBody = provider.getData('COMM');
    if (!commentBody.isEmpty()) {
        SID3TagComments* comments = nullptr;
        SID3TagComments::createFromFrameData(comments, commentBody);
        // 28 bytes: byte 125 must stay zero, or readers take the track byte for the comment's last
        // character.
        sPutID3v1Text(block + 97, 28, comments->mText);
        SID3TagComments::destroy(comments);
    }

    CString track = provider.getString('TRCK');
    if (!track.isEmpty())
        block[126] = track.getUInt8();

    block[127] = sID3v1Genre(provider.getString('TCON'));
    return CData(block, sizeof(block));
}

CData buildID3v22Tag(const CMetadataValueProvider& provider)
{
    CID3v2TagAssembler assembler(2);
    UInt32 count = 0;
    const SID3v22FrameIDRow* rows = getID3v22FrameIDRows(count);
    for (UInt32 index = 0; index < count; index++) {
        OSType frameID = rows[index].mID3v23;
        CData body = (frameID == 'TENC') ? sApplicationNameBody()
                                         : sAddID3v2Tag(frameID, provider, kID3TagVersionIndexID3v22);
        if (!body.isEmpty())
            assembler.addFrame(rows[index].mID3v22, body);
    }
    return assembler.getTag();
}

CData buildID3v23Tag(const CMetadataValueProvider& provider)
{
    CID3v2TagAssembler assembler(3);
    TPtrArray<const CMetadataItem*> items =
        CHYMetadataRegistry::getSharedRegistry().getItemsOfFamily(kID3TagFamilyID, 0, 0);
    for (UInt32 index = 0; index < items.getCount(); index++) {
        OSType frameID = items[index]->getItemID();
        CData body = (frameID == 'TENC') ? sApplicationNameBody()
                                         : sAddID3v2Tag(frameID, provider, kID3TagVersionIndexID3v23);
        if (body.isEmpty())
            continue;
        const char identifier[4] = {char(frameID >> 24), char(frameID >> 16), char(frameID >> 8),
                                    char(frameID)};
        assembler.addFrame(identifier, body);
    }
    return assembler.getTag();
}
