// Walking UTF-16 text by code points and appending code points as UTF-8, for the writers that build
// UTF-8 output themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// The next code point of UTF-16 text; an unpaired surrogate reads as U+FFFD.
inline std::uint32_t nextCodePoint(const std::u16string& text, size_t& index)
{
    std::uint32_t unit = text[index++];
    if ((unit >= 0xD800) && (unit < 0xDC00) && (index < text.size()) && (text[index] >= 0xDC00) &&
        (text[index] < 0xE000))
        return 0x10000 + ((unit - 0xD800) << 10) + (text[index++] - 0xDC00);
    if ((unit >= 0xD800) && (unit < 0xE000))
        return 0xFFFD;
    return unit;
}

inline void appendUTF8(std::string& out, std::uint32_t codePoint)
{
    if (codePoint < 0x80)
        out.push_back(char(codePoint));
    else if (codePoint < 0x800) {
        out.push_back(char(0xC0 | (codePoint >> 6)));
        out.push_back(char(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(char(0xE0 | (codePoint >> 12)));
        out.push_back(char(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(char(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (codePoint >> 18)));
        out.push_back(char(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(char(0x80 | (codePoint & 0x3F)));
    }
}

} // namespace platform
