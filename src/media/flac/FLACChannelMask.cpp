/*
 * Turns a channel layout into the mask comment's text for writing, and a comment entry back into a
 * layout for reading. Reading goes in steps: the name is matched, the value parsed, and the mask
 * checked against the stream's channel count. Each step answers 0 when it has nothing to give, so
 * a malformed value and a stated mask of 0 end alike.
 */
#include "media/flac/FLACChannelMask.h"

#include "library/CountLayouts.h"
#include "media/wave/WAVEFormatChunk.h"

#include <bit>
#include <cctype>
#include <cstdio>

UInt32 getFLACChannelMaskForLayout(UInt16 channelMap)
{
    // A plain count means the speakers a file of only its count is read as, which the comment names: FLAC
    // fixes others for five channels (side surrounds), and ffmpeg takes six for side surrounds too.
    if ((channelMap >> 8) == 0)
        channelMap = getLayoutOfCount(ECountReading::kPlain, channelMap);
    return getWAVEChannelMaskForChannelMap(channelMap);
}

CString formatFLACChannelMask(UInt32 channelMask)
{
    // "0x", the eight digits of a full 32-bit mask and the ending zero take 11 bytes.
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", unsigned(channelMask));
    return CString(text);
}

bool isFLACChannelMaskComment(std::string_view entry)
{
    constexpr std::string_view kField(kFLACChannelMaskField);
    // The size test comes first, so that the look at the "=" stays inside the entry.
    if ((entry.size() <= kField.size()) || (entry[kField.size()] != '='))
        return false;
    // Only the entry's letters are raised, so the field constant must itself be upper case.
    for (size_t i = 0; i < kField.size(); i++)
        if (std::toupper(static_cast<unsigned char>(entry[i])) != kField[i])
            return false;
    return true;
}

UInt32 getFLACChannelMaskOfComment(std::string_view entry)
{
    constexpr std::string_view kField(kFLACChannelMaskField);
    if (!isFLACChannelMaskComment(entry))
        return 0;
    std::string_view value = entry.substr(kField.size() + 1);
    // A bare "0x" keeps its prefix and fails at the "x" below.
    if ((value.size() > 2) && (value[0] == '0') && ((value[1] == 'x') || (value[1] == 'X')))
        value.remove_prefix(2);
    // Eight digits fill the 32 bits; a ninth, even a leading zero, is refused.
    if (value.empty() || (value.size() > 8))
        return 0;
    UInt32 mask = 0;
    for (char digit : value) {
        if (!std::isxdigit(static_cast<unsigned char>(digit)))
            return 0;
        // "3F" gives 3, then 3 * 16 + 15 = 63.
        mask = (mask << 4) | UInt32(std::isdigit(static_cast<unsigned char>(digit))
                                        ? digit - '0'
                                        : std::toupper(static_cast<unsigned char>(digit)) - 'A' + 10);
    }
    return mask;
}

UInt16 getLayoutFromFLACChannelMaskComment(std::string_view entry, UInt16 channels, CString* setAside)
{
    const UInt32 mask = getFLACChannelMaskOfComment(entry);
    if (mask == 0)
        return 0;
    CString why;
    UInt16 layout = getWAVEChannelMapOfMask(mask, channels, &why);
    // The reason decides, not the layout: with one given, the layout is dropped.
    if (!why.isEmpty()) {
        if (setAside != nullptr)
            *setAside = why;
        return 0;
    }
    return layout;
}
