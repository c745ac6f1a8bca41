// Character data as the XML writers put it in UTF-8 output.
#pragma once

#include "platform/UnicodeUnits.h"

#include <cstdint>
#include <string>

namespace platform {

// A code point as UTF-8; one that an XML document cannot hold at all is written as U+FFFD, so that the
// document stays readable.
inline void appendXMLCharacter(std::string& xml, std::uint32_t c)
{
    if (((c < 0x20) && (c != '\t') && (c != '\n') && (c != '\r')) || (c == 0xFFFE) || (c == 0xFFFF))
        c = 0xFFFD;
    appendUTF8(xml, c);
}

// Markup characters and carriage returns (which a reader would turn into line feeds) as references; in
// attribute values also quotes and the white space that a reader would normalise.
inline void appendXMLText(std::string& xml, const std::u16string& text, bool isAttributeValue = false)
{
    for (size_t index = 0; index < text.size();) {
        std::uint32_t c = nextCodePoint(text, index);
        if (c == '&')
            xml += "&amp;";
        else if (c == '<')
            xml += "&lt;";
        else if (c == '>')
            xml += "&gt;";
        else if (c == '\r')
            xml += "&#13;";
        else if (isAttributeValue && (c == '"'))
            xml += "&quot;";
        else if (isAttributeValue && (c == '\n'))
            xml += "&#10;";
        else if (isAttributeValue && (c == '\t'))
            xml += "&#9;";
        else
            appendXMLCharacter(xml, c);
    }
}

} // namespace platform
