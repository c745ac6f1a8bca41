/*
 * Converts the extension choice between its byte record and a struct, and resolves it to an
 * extension. Both older and current records can be read, but only the current form is written, so
 * loading and saving an old record upgrades it.
 */
#include "media/sd2/ExtensionChoiceSettings.h"

#include "media/files/CMediaFileRegistry.h"
#include "media/settings/SettingsRecordText.h"

#include <algorithm>

namespace {

constexpr UInt8 kCurrentVersion = 2;
// Version, choice and four length bytes come before the text.
constexpr UInt32 kVersion2HeadSize = 6;
constexpr UInt32 kVersion1MinimumSize = 514;

} // namespace

SExtensionChoiceSettings::SExtensionChoiceSettings(const CData& data)
{
    const UInt8* bytes = static_cast<const UInt8*>(data.getBytePtr());
    UInt32 size = data.getLength();
    // The size is tested before the first byte is read, so an empty record falls through to the
    // defaults.
    if ((size >= kVersion2HeadSize) && (bytes[0] == 2)) {
        mExtensionChoice = bytes[1];
        UInt32 length =
            UInt32(bytes[2]) | (UInt32(bytes[3]) << 8) | (UInt32(bytes[4]) << 16) | (UInt32(bytes[5]) << 24);
        // A negative or overlong length can't reach past the record.
        length = std::min(length, size - kVersion2HeadSize);
        if (length > 0)
            mCustomExtension = CString(reinterpret_cast<const char*>(bytes + kVersion2HeadSize), length,
                                       CString::kEncodingUTF8);
    } else if ((size >= kVersion1MinimumSize) && (bytes[0] == 1)) {
        mExtensionChoice = bytes[1];
        // The count is in two-byte units after a 4-byte head: a 514-byte record allows at most
        // (514 - 4) / 2 = 255.
        UInt32 count = std::min<UInt32>(UInt32(bytes[2]) | (UInt32(bytes[3]) << 8), (size - 4) / 2);
        mCustomExtension = readSettingsRecordUTF16(bytes + 4, count);
    }
}

CData SExtensionChoiceSettings::getData() const
{
    CData text = mCustomExtension.getData(CString::kEncodingUTF8);
    UInt32 length = text.getLength();
    // The length counts UTF-8 bytes, not characters, lowest byte first.
    UInt8 head[kVersion2HeadSize] = {kCurrentVersion,    mExtensionChoice,    UInt8(length),
                                     UInt8(length >> 8), UInt8(length >> 16), UInt8(length >> 24)};
    CData data(head, kVersion2HeadSize);
    data.appendData(text);
    return data;
}

CString SExtensionChoiceSettings::getExtension(const CString& standardExtension) const
{
    if (mExtensionChoice == 0)
        return standardExtension;
    return CMediaFileRegistry::checkCustomFileExtension(mCustomExtension, standardExtension);
}
