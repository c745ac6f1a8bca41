/*
 * Turns little-endian UTF-16 bytes into a string, replacing broken surrogates. The caller must
 * make sure that 2 * count bytes can be read.
 */
#include "media/settings/SettingsRecordText.h"

#include <vector>

CString readSettingsRecordUTF16(const UInt8* bytes, UInt32 count)
{
    if (count == 0)
        return CString();
    // The text ends at a NUL, as the UTF-8 record it is written back as does when read.
    std::vector<UInt16> units;
    units.reserve(count);
    for (UInt32 i = 0; i < count; i++) {
        UInt16 unit = UInt16(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        if (unit == 0)
            break;
        units.push_back(unit);
    }
    count = UInt32(units.size());
    if (count == 0)
        return CString();
    auto isHigh = [](UInt16 unit) { return (unit >= 0xD800) && (unit <= 0xDBFF); };
    auto isLow = [](UInt16 unit) { return (unit >= 0xDC00) && (unit <= 0xDFFF); };
    for (UInt32 i = 0; i < count; i++) {
        // D83D followed by DE00 is a valid pair, and both units are skipped. A D83D on its own, or
        // last in the text, becomes U+FFFD.
        if (isHigh(units[i]) && (i + 1 < count) && isLow(units[i + 1]))
            i++;
        else if (isHigh(units[i]) || isLow(units[i]))
            units[i] = 0xFFFD;
    }
    return CString(units.data(), count, CString::kEncodingUTF16);
}
