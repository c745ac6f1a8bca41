/*
 * Converts the WAVE writer's settings between the struct and its serialised bytes, and picks the
 * file extension they select. The constructor checks version and length once, then reads the
 * fields at that version's offsets through the little-endian helpers; getData writes the current
 * layout. The text helpers rely on that length check, because they subtract the text's offset from
 * the record's length.
 */
#include "media/wave/WAVEMediaFileSettings.h"

#include "library/CFileMediaInfo.h"
#include "media/files/CMediaFileRegistry.h"

#include <vector>

namespace {

UInt16 sUInt16LE(const UInt8* bytes)
{
    return UInt16(bytes[0] | (bytes[1] << 8));
}

UInt32 sUInt32LE(const UInt8* bytes)
{
    // Each byte is widened to unsigned before the shift; as a signed int, a top byte of 0x80 or
    // more would not fit after shifting by 24.
    return UInt32(bytes[0]) | (UInt32(bytes[1]) << 8) | (UInt32(bytes[2]) << 16) | (UInt32(bytes[3]) << 24);
}

void sAppendUInt32LE(std::vector<UInt8>& bytes, UInt32 value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(UInt8(value >> shift));
}

// UTF-8 text of the stated length at offset, cut to the record's end.
CString sUTF8Text(const UInt8* bytes, UInt32 length, UInt32 offset, UInt32 byteLength)
{
    // Needs offset <= length, or the unsigned subtraction wraps to a huge number. The minimum
    // lengths checked by the constructor guarantee it.
    UInt32 count = std::min(byteLength, length - offset);
    if (count == 0)
        return CString();
    return CString(CData(bytes + offset, count), CString::kEncodingUTF8);
}

// UTF-16 little-endian text of the stated count of code units at offset, cut to the record's end.
CString sUTF16Text(const UInt8* bytes, UInt32 length, UInt32 offset, UInt32 unitCount)
{
    // The division drops an odd last byte, so every unit read has both its bytes inside the
    // record.
    UInt32 count = std::min(unitCount, (length - offset) / 2);
    std::vector<UInt16> units(count);
    // Units are put together from single bytes, so neither the odd offset of version 2 nor the
    // host's byte order matters.
    for (UInt32 i = 0; i < count; i++)
        units[i] = sUInt16LE(bytes + offset + 2 * i);
    return (count == 0) ? CString() : CString(units.data(), count, CString::kEncodingUTF16);
}

} // namespace

SWAVEMediaFileSettings::SWAVEMediaFileSettings(const CData& data)
{
    // Indexed by version; entry 0 is a filler, as version 0 is rejected before the lookup. For
    // versions 3 to 5 the minimum equals the text's offset, so an empty text is accepted.
    static constexpr UInt32 kMinimumLength[] = {0, 514, 515, 7, 8, 12};
    UInt32 length = data.getLength();
    if (length == 0)
        return;
    const UInt8* bytes = static_cast<const UInt8*>(data.getBytePtr());
    UInt8 version = bytes[0];
    if ((version < 1) || (version > 5) || (length < kMinimumLength[version]))
        return;

    // Version 5 inserts the large file kind at byte 4, which moves the text's length from 4 to 8
    // and the text from 8 to 12. A new version needs its own case, a minimum length and a higher
    // upper bound in the check above.
    switch (version) {
    case 5:
        mIncludeChannelMask = (bytes[1] == 1);
        mFileExtensionChoice = bytes[2];
        mID3v2TagsVersion = bytes[3];
        mLargeFileKind = sUInt32LE(bytes + 4);
        mCustomExtension = sUTF8Text(bytes, length, 12, sUInt32LE(bytes + 8));
        break;
    case 4:
        mIncludeChannelMask = (bytes[1] == 1);
        mFileExtensionChoice = bytes[2];
        mID3v2TagsVersion = bytes[3];
        mCustomExtension = sUTF8Text(bytes, length, 8, sUInt32LE(bytes + 4));
        break;
    case 3:
        mFileExtensionChoice = bytes[1];
        mID3v2TagsVersion = bytes[2];
        mCustomExtension = sUTF8Text(bytes, length, 7, sUInt32LE(bytes + 3));
        break;
    case 2:
        mFileExtensionChoice = bytes[1];
        mID3v2TagsVersion = bytes[2];
        mCustomExtension = sUTF16Text(bytes, length, 5, sUInt16LE(bytes + 3));
        break;
    case 1:
        mFileExtensionChoice = bytes[1];
        mCustomExtension = sUTF16Text(bytes, length, 4, sUInt16LE(bytes + 2));
        break;
    }
}

CData SWAVEMediaFileSettings::getData() const
{
    CData text = mCustomExtension.getData(CString::kEncodingUTF8);
    // Choice and tag version take one byte each, so values outside 0 to 255 don't survive storing.
    // With defaults apart from custom choice 4 and the text "abc", the record starts 05 00 04 01,
    // then has the kind, 03 00 00 00 and the three letters: 15 bytes.
    std::vector<UInt8> bytes{kCurrentVersion, UInt8(mIncludeChannelMask ? 1 : 0), UInt8(mFileExtensionChoice),
                             UInt8(mID3v2TagsVersion)};
    sAppendUInt32LE(bytes, mLargeFileKind);
    sAppendUInt32LE(bytes, text.getLength());
    const UInt8* textBytes = static_cast<const UInt8*>(text.getBytePtr());
    bytes.insert(bytes.end(), textBytes, textBytes + text.getLength());
    return CData(bytes.data(), UInt32(bytes.size()));
}

CString SWAVEMediaFileSettings::getFileExtension() const
{
    switch (mFileExtensionChoice) {
    case kWAVEFileExtensionWav:
        return CString("wav");
    case kWAVEFileExtensionWave:
        return CString("wave");
    case kWAVEFileExtensionBwf:
        return CString("bwf");
    case kWAVEFileExtensionBwave:
        return CString("bwave");
    // Any unlisted value counts as custom, including one read from a stored record.
    default:
        return CMediaFileRegistry::checkCustomFileExtension(mCustomExtension, CString("wav"));
    }
}

// Parses the stored bytes anew on every call and returns a separate record; changes to it don't
// reach the info.
SWAVEMediaFileSettings getWAVEMediaFileSettings(const CFileMediaInfo& info)
{
    return SWAVEMediaFileSettings(info.getFileSettings());
}
