/*
 * Reads and writes the stored AIFF file settings and picks the file extension from them. The first
 * byte of a record is its version, which decides the layout of the rest; three versions can be
 * read, and getData writes only the current one.
 */
#include "media/aiff/AIFFMediaFileSettings.h"

#include "library/CFileMediaInfo.h"
#include "media/files/CMediaFileRegistry.h"

#include <algorithm>
#include <vector>

namespace {

UInt16 sUInt16LE(const UInt8* bytes)
{
    return UInt16(bytes[0] | (bytes[1] << 8));
}

UInt32 sUInt32LE(const UInt8* bytes)
{
    return UInt32(bytes[0]) | (UInt32(bytes[1]) << 8) | (UInt32(bytes[2]) << 16) | (UInt32(bytes[3]) << 24);
}

// UTF-8 text of the stated length at offset, cut to the record's end.
CString sUTF8Text(const UInt8* bytes, UInt32 length, UInt32 offset, UInt32 byteLength)
{
    // length - offset is unsigned, so the caller must have checked that the record reaches offset.
    UInt32 count = std::min(byteLength, length - offset);
    return (count == 0) ? CString() : CString(CData(bytes + offset, count), CString::kEncodingUTF8);
}

// UTF-16 little-endian text of the stated count of code units at offset, cut to the record's end.
CString sUTF16Text(const UInt8* bytes, UInt32 length, UInt32 offset, UInt32 unitCount)
{
    // Halving the remaining bytes drops an odd last byte, so no unit is read past the end.
    UInt32 count = std::min(unitCount, (length - offset) / 2);
    std::vector<UInt16> units(count);
    for (UInt32 index = 0; index < count; index++)
        units[index] = sUInt16LE(bytes + offset + 2 * index);
    return (count == 0) ? CString() : CString(units.data(), count, CString::kEncodingUTF16);
}

} // namespace

// Empty, too short or unknown records leave the members at their defaults.
SAIFFMediaFileSettings::SAIFFMediaFileSettings(const CData& data)
{
    UInt32 length = data.getLength();
    if (length == 0)
        return;
    const UInt8* bytes = static_cast<const UInt8*>(data.getBytePtr());
    switch (bytes[0]) {
    case 3:
        if (length < 7)
            return;
        mFileExtensionChoice = bytes[1];
        mID3v2TagsVersion = bytes[2];
        mCustomExtension = sUTF8Text(bytes, length, 7, sUInt32LE(bytes + 3));
        break;
    case 2:
        if (length < 515)
            return;
        mFileExtensionChoice = bytes[1];
        mID3v2TagsVersion = bytes[2];
        mCustomExtension = sUTF16Text(bytes, length, 5, sUInt16LE(bytes + 3));
        break;
    // This version has no ID3v2 byte: mID3v2TagsVersion keeps its default and the text count
    // starts one byte earlier than in version 2.
    case 1:
        if (length < 514)
            return;
        mFileExtensionChoice = bytes[1];
        mCustomExtension = sUTF16Text(bytes, length, 4, sUInt16LE(bytes + 2));
        break;
    default:
        break;
    }
}

CData SAIFFMediaFileSettings::getData() const
{
    CData text = mCustomExtension.getData(CString::kEncodingUTF8);
    UInt32 count = text.getLength();
    std::vector<UInt8> bytes{kCurrentVersion, UInt8(mFileExtensionChoice), UInt8(mID3v2TagsVersion)};
    // The byte count goes out lowest byte first, as version 3 reads it: 300 becomes 2C 01 00 00.
    // It counts UTF-8 bytes, not characters.
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(UInt8(count >> shift));
    const UInt8* textBytes = static_cast<const UInt8*>(text.getBytePtr());
    bytes.insert(bytes.end(), textBytes, textBytes + count);
    return CData(bytes.data(), UInt32(bytes.size()));
}

CString SAIFFMediaFileSettings::getFileExtension() const
{
    switch (mFileExtensionChoice) {
    case 0:
        return CString("aif");
    case 1:
        return CString("aiff");
    // Any choice other than 0 and 1 uses the custom extension, passed through the registry's check
    // with "aif" given as the alternative.
    default:
        return CMediaFileRegistry::checkCustomFileExtension(mCustomExtension, CString("aif"));
    }
}

SAIFFMediaFileSettings getAIFFMediaFileSettings(const CFileMediaInfo& info)
{
    return SAIFFMediaFileSettings(info.getFileSettings());
}
