// The ID3v2 tag: the header, the extended header, unsynchronisation, the frame headers and flags of the
// three versions, and each frame's value.
#include "tags/id3/ID3TagReader.h"

#include "library/CMetadataValueStorage.h"
#include "tags/id3/ID3TagFrameBodyReader.h"
#include "tags/id3/ID3TagFrameRecords.h"
#include "tags/id3/ID3TagFrameTable.h"
#include "toolbox/CLogFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr UInt32 kHeaderLength = 10;

// What stands between the values of a text frame that holds several, or is repeated, in the one value the
// item keeps.
const CString kRepeatedTextSeparator("; ");

// Tag header flags.
constexpr UInt8 kTagFlagUnsynchronised = 0x80;
// ID3v2.3 and ID3v2.4: an extended header follows the tag header. ID3v2.2: the tag is compressed, by a
// scheme that was never defined.
constexpr UInt8 kTagFlagExtendedHeader = 0x40;

// Second frame flag byte, ID3v2.3.
constexpr UInt8 kID3v23FrameCompressed = 0x80;
constexpr UInt8 kID3v23FrameEncrypted = 0x40;
constexpr UInt8 kID3v23FrameGrouped = 0x20;
// Second frame flag byte, ID3v2.4.
constexpr UInt8 kID3v24FrameGrouped = 0x40;
constexpr UInt8 kID3v24FrameCompressed = 0x08;
constexpr UInt8 kID3v24FrameEncrypted = 0x04;
constexpr UInt8 kID3v24FrameUnsynchronised = 0x02;
constexpr UInt8 kID3v24FrameDataLengthIndicator = 0x01;

UInt32 sBigEndian32(const UInt8* bytes)
{
    return (UInt32(bytes[0]) << 24) | (UInt32(bytes[1]) << 16) | (UInt32(bytes[2]) << 8) | UInt32(bytes[3]);
}

// Seven bits per byte; a set top bit is damage and is dropped.
UInt32 sSyncSafe32(const UInt8* bytes)
{
    return (UInt32(bytes[0] & 0x7F) << 21) | (UInt32(bytes[1] & 0x7F) << 14) |
           (UInt32(bytes[2] & 0x7F) << 7) | UInt32(bytes[3] & 0x7F);
}

// Undoes unsynchronisation: every 0xFF 0x00 pair loses its 0x00.
CData sResynchronised(const UInt8* bytes, UInt32 length)
{
    std::vector<UInt8> result;
    result.reserve(length);
    for (UInt32 index = 0; index < length; index++) {
        result.push_back(bytes[index]);
        if ((bytes[index] == 0xFF) && (index + 1 < length) && (bytes[index + 1] == 0x00))
            index++;
    }
    return CData(result.data(), UInt32(result.size()));
}

// The text of a text frame: the first string after the encoding byte.
CString sGetID3v2Text(const CData& body)
{
    CID3TagFrameBodyReader reader(body);
    UInt8 encodingByte = reader.readByte();
    return reader.readText(encodingByte, false);
}

// Every text of a text frame, joined with "; " as one value: ID3v2.4 puts several values in one frame,
// each ended by a terminator. Empty texts (a last terminator) add nothing.
CString sGetID3v2Texts(const CData& body, UInt32 versionIndex)
{
    if (versionIndex != kID3TagVersionIndexID3v24)
        return sGetID3v2Text(body);
    CID3TagFrameBodyReader reader(body);
    UInt8 encodingByte = reader.readByte();
    CString joined;
    while (reader.getRemaining() > 0) {
        CString text = reader.readText(encodingByte, false);
        if (!text.isEmpty())
            joined = joined.isEmpty() ? text : joined + kRepeatedTextSeparator + text;
    }
    return joined;
}

CString sGetID3v2URL(const CData& body)
{
    // URL frames carry no encoding byte: the URL starts at the first byte.
    return CID3TagFrameBodyReader(body).readText(kID3TagTextEncodingISOLatin, false);
}

// The first ordinary comment of a tag wins; comments whose descriptions begin with "iTun" give way to the
// first other comment and never replace one, and so does a comment described "v1.1Comment", the copy of
// an ID3v1 comment that earlier versions wrote into the tags of their MP3 files.
void sStoreComment(const CData& body, CMetadataValueStorage& storage)
{
    if (!storage.hasValue('COMM')) {
        storage.setData('COMM', body);
        return;
    }
    static const CString sITunesPrefix("iTun");
    static const CString sID3v1Description("v1.1Comment");
    SID3TagComments* stored = nullptr;
    SID3TagComments::createFromFrameData(stored, storage.getData('COMM'));
    SID3TagComments* incoming = nullptr;
    SID3TagComments::createFromFrameData(incoming, body);
    if (!incoming->mDescription.hasPrefix(sITunesPrefix) &&
        (stored->mDescription.hasPrefix(sITunesPrefix) || (stored->mDescription == sID3v1Description)))
        storage.setData('COMM', body);
    SID3TagComments::destroy(stored);
    SID3TagComments::destroy(incoming);
}

void sStorePicture(const CData& body, UInt32 versionIndex, UInt64 bodyOffset, bool bodyIsInFile,
                   CMetadataValueStorage& storage)
{
    if (!bodyIsInFile) {
        // The file's bytes are not the body, so a reference to them would read a damaged picture.
        OSType itemID = (versionIndex == kID3TagVersionIndexID3v22) ? 'API2' : 'APIC';
        storage.removeValue('APIs');
        storage.removeValue((itemID == 'APIC') ? 'API2' : 'APIC');
        storage.setData(itemID, body);
        return;
    }

    SID3TagAttachedPicture* picture = nullptr;
    SID3TagAttachedPicture::createFromFrameData(picture, body, versionIndex);
    CDictionaryX reference;
    reference.setUInt64(CString("start"), bodyOffset);
    reference.setUInt32(CString("count"), body.getLength());
    reference.setSInt32(CString("imageType"), SInt32(picture->mImageType));
    reference.setSInt32(CString("attachedPictureType"), SInt32(picture->mPictureType));
    reference.setString(CString("description"), picture->mDescription);
    reference.setSInt32(CString("id3TagVersion"), SInt32(versionIndex));
    SID3TagAttachedPicture::destroy(picture);

    storage.removeValue('API2');
    storage.removeValue('APIC');
    storage.setDictionary('APIs', reference);
}

// Stores one frame under its ID3v2.3 identifier. The body offset is the body's position in the file;
// bodyIsInFile tells whether the file holds the body there as it is (not when unsynchronised). textsRead
// lists the text frames this tag gave already: a repeated one adds its text to the value, so that no
// value is lost when the tags are written again.
void sReadID3v2Tag(OSType frameID, UInt32 versionIndex, const CData& body, CMetadataValueStorage& storage,
                   UInt64 bodyOffset, bool bodyIsInFile, std::vector<OSType>& textsRead)
{
    EID3TagFrameKind kind = getID3TagFrameKind(frameID);
    // ID3v2.4 keeps the year only in the recording time ("2019-03-04"): its leading digits are the year.
    if ((frameID == 'TDRC') && (versionIndex == kID3TagVersionIndexID3v24)) {
        if (body.getLength() < 2)
            return;
        CString text = sGetID3v2Text(body);
        UInt32 first = text.isEmpty() ? 0 : text.getCharacterAtIndex(0);
        if ((first >= '0') && (first <= '9'))
            storage.setUInt32('TYER', text.getUInt32());
        return;
    }

    switch (kind) {
    case kID3TagFrameKindText:
        if (body.getLength() >= 2) {
            CString text = sGetID3v2Texts(body, versionIndex);
            bool repeated = std::find(textsRead.begin(), textsRead.end(), frameID) != textsRead.end();
            if (!repeated)
                textsRead.push_back(frameID);
            else if (CString earlier = storage.getString(frameID); text.isEmpty())
                text = earlier;
            else if (!earlier.isEmpty())
                text = earlier + kRepeatedTextSeparator + text;
            storage.setString(frameID, text);
        }
        break;
    case kID3TagFrameKindSignedNumber:
        if (body.getLength() >= 2)
            storage.setSInt32(frameID, sGetID3v2Text(body).getSInt32());
        break;
    case kID3TagFrameKindYear:
        if (body.getLength() >= 2)
            storage.setUInt32(frameID, sGetID3v2Text(body).getUInt32());
        break;
    case kID3TagFrameKindURL:
        if (body.getLength() >= 2)
            storage.setString(frameID, sGetID3v2URL(body));
        break;
    case kID3TagFrameKindRaw:
        storage.setData(frameID, body);
        break;
    case kID3TagFrameKindComment:
        sStoreComment(body, storage);
        break;
    case kID3TagFrameKindPicture:
        sStorePicture(body, versionIndex, bodyOffset, bodyIsInFile, storage);
        break;
    case kID3TagFrameKindIgnored:
        break;
    case kID3TagFrameKindUnknown:
        logMessage(CString("ID3Tag - Unknown tag: ") + CString::forOSType(frameID, true) + CString(" in ") +
                   CString("sReadID3v2Tag") + CString("()"));
        break;
    }
}

// The bytes a frame's flags put in front of its body, or false when the frame can't be read: compressed
// or encrypted. Sets whether the body is unsynchronised (ID3v2.4 only; an ID3v2.3 tag is undone whole).
bool sGetFrameBodyPrefix(UInt8 majorVersion, UInt8 formatFlags, bool tagUnsynchronised, UInt32& prefixLength,
                         bool& unsynchronised)
{
    prefixLength = 0;
    unsynchronised = false;
    if (majorVersion == 3) {
        if (formatFlags & (kID3v23FrameCompressed | kID3v23FrameEncrypted))
            return false;
        if (formatFlags & kID3v23FrameGrouped)
            prefixLength += 1;
    } else if (majorVersion == 4) {
        if (formatFlags & (kID3v24FrameCompressed | kID3v24FrameEncrypted))
            return false;
        if (formatFlags & kID3v24FrameGrouped)
            prefixLength += 1;
        if (formatFlags & kID3v24FrameDataLengthIndicator)
            prefixLength += 4;
        unsynchronised = tagUnsynchronised || (formatFlags & kID3v24FrameUnsynchronised);
    }
    return true;
}

// The length of the extended header at the start of the frame area, or false when the bytes there are no
// extended header. Writers set the flag over a tag that has none, so the size and flag count are checked
// against what an extended header holds before any bytes are skipped.
bool sGetExtendedHeaderLength(UInt8 majorVersion, const UInt8* area, UInt32 areaLength, UInt32& length)
{
    if (areaLength < 6)
        return false;
    // ID3v2.3 counts the bytes after the size field (6, or 10 with a CRC); ID3v2.4 counts all, syncsafe,
    // and gives its count of flag bytes, always 1, after the size.
    UInt64 total;
    if (majorVersion == 3) {
        UInt32 size = sBigEndian32(area);
        if ((size != 6) && (size != 10))
            return false;
        total = UInt64(size) + 4;
    } else {
        if ((area[0] | area[1] | area[2] | area[3]) & 0x80)
            return false;
        total = sSyncSafe32(area);
        if ((total < 6) || (area[4] != 1))
            return false;
    }
    if (total > areaLength)
        return false;
    length = UInt32(total);
    return true;
}

} // namespace

void parseID3v2Tag(const CData& tag, CMetadataValueStorage& storage, UInt64 tagOffset)
{
    if (tag.getLength() < kHeaderLength)
        return;
    const UInt8* header = static_cast<const UInt8*>(tag.getBytePtr());
    UInt8 majorVersion = header[3];
    if ((majorVersion < 2) || (majorVersion > 4))
        return;
    UInt32 versionIndex = majorVersion - 2;
    UInt8 tagFlags = header[5];
    bool tagUnsynchronised = tagFlags & kTagFlagUnsynchronised;
    if ((majorVersion == 2) && (tagFlags & kTagFlagExtendedHeader))
        // A compressed ID3v2.2 tag: its frames can't be read.
        return;

    // The frame area runs to the end of the given data; the header's size field is not needed here.
    CData area(header + kHeaderLength, tag.getLength() - kHeaderLength, false);
    // The frames' file positions hold while the area is the file's bytes as they are.
    bool areaIsInFile = true;
    if ((majorVersion < 4) && tagUnsynchronised) {
        area = sResynchronised(header + kHeaderLength, tag.getLength() - kHeaderLength);
        areaIsInFile = false;
    }
    const UInt8* bytes = static_cast<const UInt8*>(area.getBytePtr());
    UInt32 length = area.getLength();

    // Without a true extended header the frames start right after the tag header.
    UInt32 position = 0;
    if ((majorVersion >= 3) && (tagFlags & kTagFlagExtendedHeader) &&
        !sGetExtendedHeaderLength(majorVersion, bytes, length, position))
        position = 0;

    const UInt32 frameHeaderLength = (majorVersion == 2) ? 6 : 10;
    std::vector<OSType> textsRead;
    while (length - position >= frameHeaderLength) {
        const UInt8* frameHeader = bytes + position;
        UInt32 bodyLength;
        OSType frameID;
        UInt8 formatFlags = 0;
        if (majorVersion == 2) {
            bodyLength =
                (UInt32(frameHeader[3]) << 16) | (UInt32(frameHeader[4]) << 8) | UInt32(frameHeader[5]);
            frameID = getID3v23FrameIDForID3v22(frameHeader);
        } else {
            frameID = sBigEndian32(frameHeader);
            bodyLength = (majorVersion == 3) ? sBigEndian32(frameHeader + 4) : sSyncSafe32(frameHeader + 4);
            formatFlags = frameHeader[9];
        }
        if (bodyLength > length - position - frameHeaderLength)
            break;
        UInt32 bodyPosition = position + frameHeaderLength;
        position = bodyPosition + bodyLength;

        // ID3v2.2 frames the table doesn't name are passed over without a word.
        if ((majorVersion == 2) && (frameID == 0) && (std::memcmp(frameHeader, "\0\0\0", 3) != 0))
            continue;

        UInt32 prefixLength;
        bool frameUnsynchronised;
        if (!sGetFrameBodyPrefix(majorVersion, formatFlags, tagUnsynchronised, prefixLength,
                                 frameUnsynchronised) ||
            (prefixLength > bodyLength))
            continue;
        bodyPosition += prefixLength;
        bodyLength -= prefixLength;

        CData body = frameUnsynchronised ? sResynchronised(bytes + bodyPosition, bodyLength)
                                         : CData(bytes + bodyPosition, bodyLength);
        sReadID3v2Tag(frameID, versionIndex, body, storage, tagOffset + kHeaderLength + bodyPosition,
                      areaIsInFile && !frameUnsynchronised, textsRead);
    }
}
