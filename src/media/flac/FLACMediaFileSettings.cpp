/*
 * Reads a settings record into the flag and the extension, and writes them back. The constructor
 * takes either version, while getData knows version 2 alone, so a version 1 record that is read
 * and written again changes form.
 */
#include "media/flac/FLACMediaFileSettings.h"
#include "media/settings/SettingsRecordText.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr UInt32 kVersion2HeaderSize = 6;
constexpr UInt32 kVersion1RecordSize = 514;
constexpr UInt32 kVersion1HeaderSize = 4;

} // namespace

SFLACMediaFileSettings::SFLACMediaFileSettings(const CData& record)
{
    const UInt8* bytes = static_cast<const UInt8*>(record.getBytePtr());
    UInt32 length = record.getLength();
    if ((length >= kVersion2HeaderSize) && (bytes[0] == kVersion)) {
        mUseCustomExtension = (bytes[1] != 0);
        UInt32 count =
            UInt32(bytes[2]) | (UInt32(bytes[3]) << 8) | (UInt32(bytes[4]) << 16) | (UInt32(bytes[5]) << 24);
        // The header check above keeps this subtraction from wrapping. A 10-byte record stating
        // 100 bytes yields the 4 that are there.
        count = std::min(count, length - kVersion2HeaderSize);
        if (count > 0)
            mCustomExtension = CString(reinterpret_cast<const char*>(bytes + kVersion2HeaderSize), count,
                                       CString::kEncodingUTF8);
    } else if ((length >= kVersion1RecordSize) && (bytes[0] == 1)) {
        mUseCustomExtension = (bytes[1] != 0);
        UInt16 count;
        // Copied rather than read through a cast pointer, which would need the record's bytes
        // aligned for a UInt16.
        std::memcpy(&count, bytes + 2, sizeof(count));
        // Counted in units of two bytes: a 514-byte record holds at most (514 - 4) / 2 = 255.
        count = UInt16(std::min<UInt32>(count, (length - kVersion1HeaderSize) / 2));
        mCustomExtension = readSettingsRecordUTF16(bytes + kVersion1HeaderSize, count);
    }
}

CData SFLACMediaFileSettings::getData() const
{
    std::string extension = mCustomExtension.getUTF8String();
    UInt32 count = UInt32(extension.size());
    // The count goes out low byte first, as the constructor reads it: 300 becomes 44, 1, 0, 0.
    UInt8 header[kVersion2HeaderSize] = {kVersion,           UInt8(mUseCustomExtension ? 1 : 0),
                                         UInt8(count),       UInt8(count >> 8),
                                         UInt8(count >> 16), UInt8(count >> 24)};
    CData data(header, kVersion2HeaderSize);
    data.appendBytes(extension.data(), count);
    return data;
}
