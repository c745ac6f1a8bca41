/*
 * Turns the settings record's bytes into fields and back. The constructor picks a layout by the
 * first byte and assigns fields only once the length check has passed, so the member initializers
 * stand otherwise. getData knows just the newest layout, so settings read from an older one are
 * written back as version 3.
 */
#include "media/mp3/SMP3MediaFileSettings.h"
#include "media/settings/SettingsRecordText.h"

namespace {

bool sFlag(UInt8 byte)
{
    return byte == 1;
}

UInt16 sReadLE16(const UInt8* bytes)
{
    return UInt16(bytes[0] | (bytes[1] << 8));
}

UInt32 sReadLE32(const UInt8* bytes)
{
    return UInt32(bytes[0]) | (UInt32(bytes[1]) << 8) | (UInt32(bytes[2]) << 16) | (UInt32(bytes[3]) << 24);
}

// Code units in host (little-endian) order, count of them from start when they are all there; a lone
// surrogate reads as U+FFFD, which the UTF-8 the record is written back in can hold.
CString sUTF16Text(const UInt8* bytes, UInt32 length, UInt32 start, UInt32 count)
{
    // Each code unit takes two bytes, so 255 of them from byte 7 need a length of 517, the least a
    // version 2 record may have.
    if (UInt64(start) + UInt64(count) * 2 > length)
        return CString();
    return readSettingsRecordUTF16(bytes + start, count);
}

} // namespace

SMP3MediaFileSettings::SMP3MediaFileSettings(const CData& data)
{
    UInt32 length = data.getLength();
    if (length == 0)
        return;
    const UInt8* bytes = static_cast<const UInt8*>(data.getBytePtr());

    switch (bytes[0]) {
    case 3: {
        if (length < 9)
            return;
        mWriteID3v1 = sFlag(bytes[1]);
        mWriteID3v2 = sFlag(bytes[2]);
        mExtensionChoice = bytes[3];
        mID3v2Version = bytes[4];
        UInt32 count = sReadLE32(bytes + 5);
        // Added in 64 bits: in 32 bits a count of 0xFFFFFFFF plus 9 would wrap to 8 and pass the
        // check.
        if ((count > 0) && (UInt64(9) + count <= length))
            mCustomExtension =
                CString(reinterpret_cast<const char*>(bytes + 9), count, CString::kEncodingUTF8);
        break;
    }
    case 2:
        if (length < 517)
            return;
        mWriteID3v1 = sFlag(bytes[1]);
        mWriteID3v2 = sFlag(bytes[2]);
        mExtensionChoice = bytes[3];
        mID3v2Version = bytes[4];
        mCustomExtension = sUTF16Text(bytes, length, 7, sReadLE16(bytes + 5));
        break;
    case 1:
        if (length < 514)
            return;
        // This layout has no tag flags and no ID3v2 version, so those keep their initial values.
        mExtensionChoice = bytes[1];
        mCustomExtension = sUTF16Text(bytes, length, 4, sReadLE16(bytes + 2));
        break;
    default:
        break;
    }
}

CData SMP3MediaFileSettings::getData() const
{
    CData text = mCustomExtension.getData(CString::kEncodingUTF8);
    UInt32 count = text.getLength();
    CData data{9 + count};
    UInt8* bytes = static_cast<UInt8*>(data.getMutableBytePtr());
    bytes[0] = UInt8(kVersion);
    bytes[1] = mWriteID3v1 ? 1 : 0;
    bytes[2] = mWriteID3v2 ? 1 : 0;
    bytes[3] = UInt8(mExtensionChoice);
    bytes[4] = UInt8(mID3v2Version);
    // Low byte first, as sReadLE32 reads it: a count of 300 is stored as 2C 01 00 00.
    for (UInt32 shift = 0; shift < 4; shift++)
        bytes[5 + shift] = UInt8(count >> (8 * shift));
    const UInt8* textBytes = static_cast<const UInt8*>(text.getBytePtr());
    for (UInt32 index = 0; index < count; index++)
        bytes[9 + index] = textBytes[index];
    return data;
}
