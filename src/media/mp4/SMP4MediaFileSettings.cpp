/*
 * Stores the choice of file extension for written MPEG-4 files and answers which extension to use.
 * The first byte of a record tells its layout: two layouts are read, one with UTF-16 text and one
 * with UTF-8, and only the latter is written. A record that fits neither leaves the members at
 * their defaults.
 */
#include "media/mp4/SMP4MediaFileSettings.h"

#include "library/CFileMediaInfo.h"
#include "media/files/CMediaFileRegistry.h"
#include "media/settings/SettingsRecordText.h"

#include <algorithm>
#include <vector>

namespace {

// Leaves room for 255 UTF-16 units after the 4 bytes that precede the text.
constexpr UInt32 kVersion1MinimumLength = 514;
// The version, the choice and a 4-byte text length.
constexpr UInt32 kVersion2HeaderLength = 6;

UInt16 sUInt16LE(const UInt8* bytes)
{
    return UInt16(bytes[0] | (bytes[1] << 8));
}

UInt32 sUInt32LE(const UInt8* bytes)
{
    return UInt32(bytes[0]) | (UInt32(bytes[1]) << 8) | (UInt32(bytes[2]) << 16) | (UInt32(bytes[3]) << 24);
}

} // namespace

SMP4MediaFileSettings::SMP4MediaFileSettings(const CData& data)
{
    UInt32 length = data.getLength();
    if (length == 0)
        return;
    const UInt8* bytes = static_cast<const UInt8*>(data.getBytePtr());
    if ((bytes[0] == kVersion) && (length >= kVersion2HeaderLength)) {
        mExtensionChoice = bytes[1];
        // The stated length is held to what follows the header: a 10-byte record that claims 100
        // bytes of text gives 4.
        UInt32 count = std::min(sUInt32LE(bytes + 2), length - kVersion2HeaderLength);
        if (count > 0)
            mCustomExtension = CString(CData(bytes + kVersion2HeaderLength, count), CString::kEncodingUTF8);
    } else if ((bytes[0] == 1) && (length >= kVersion1MinimumLength)) {
        mExtensionChoice = bytes[1];
        UInt32 count = std::min<UInt32>(sUInt16LE(bytes + 2), (length - 4) / 2);
        mCustomExtension = readSettingsRecordUTF16(bytes + 4, count);
    }
}

// The text length counts UTF-8 bytes, not characters, and goes out lowest byte first, as the
// constructor reads it.
CData SMP4MediaFileSettings::getData() const
{
    CData text = mCustomExtension.getData(CString::kEncodingUTF8);
    UInt32 count = text.getLength();
    std::vector<UInt8> bytes{kVersion, mExtensionChoice};
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(UInt8(count >> shift));
    const UInt8* textBytes = static_cast<const UInt8*>(text.getBytePtr());
    bytes.insert(bytes.end(), textBytes, textBytes + count);
    return CData(bytes.data(), UInt32(bytes.size()));
}

// Adds exactly one extension; the custom one passes through the registry's check first.
void getMP4WriteExtensions(CFileMediaInfo* info, TArray<CString>* extensions)
{
    static const CString sDefaultExtension("m4a");
    SMP4MediaFileSettings settings(info->getFileSettings());
    if (settings.mExtensionChoice != 0)
        extensions->add(
            CMediaFileRegistry::checkCustomFileExtension(settings.mCustomExtension, sDefaultExtension));
    else
        extensions->add(sDefaultExtension);
}
