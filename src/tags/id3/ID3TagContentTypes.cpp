// The content type ('TCON'): genre references such as "(17)" in the stored text, shown as genre names.
#include "tags/id3/CID3TagMetadataItems.h"

#include <iterator>
#include <string>
#include <string_view>

namespace {

// The ID3v1 genres 0 to 79 and their extensions 80 to 125.
const char* const kGenreNames[] = {
    "Blues",
    "Classic Rock",
    "Country",
    "Dance",
    "Disco",
    "Funk",
    "Grunge",
    "Hip-Hop",
    "Jazz",
    "Metal",
    "New Age",
    "Oldies",
    "Other",
    "Pop",
    "R&B",
    "Rap",
    "Reggae",
    "Rock",
    "Techno",
    "Industrial",
    "Alternative",
    "Ska",
    "Death Metal",
    "Pranks",
    "Soundtrack",
    "Euro-Techno",
    "Ambient",
    "Trip-Hop",
    "Vocal",
    "Jazz+Funk",
    "Fusion",
    "Trance",
    "Classical",
    "Instrumental",
    "Acid",
    "House",
    "Game",
    "Sound Clip",
    "Gospel",
    "Noise",
    "Alternative Rock",
    "Bass",
    "Soul",
    "Punk",
    "Space",
    "Meditative",
    "Instrumental Pop",
    "Instrumental Rock",
    "Ethnic",
    "Gothic",
    "Darkwave",
    "Techno-Industrial",
    "Electronic",
    "Pop-Folk",
    "Eurodance",
    "Dream",
    "Southern Rock",
    "Comedy",
    "Cult",
    "Gangsta",
    "Top 40",
    "Christian Rap",
    "Pop/Funk",
    "Jungle",
    "Native American",
    "Cabaret",
    "New Wave",
    "Psychadelic",
    "Rave",
    "Showtunes",
    "Trailer",
    "Lo-Fi",
    "Tribal",
    "Acid Punk",
    "Acid Jazz",
    "Polka",
    "Retro",
    "Musical",
    "Rock & Roll",
    "Hard Rock",
    "Folk",
    "Folk-Rock",
    "National Folk",
    "Swing",
    "Fast Fusion",
    "Bebob",
    "Latin",
    "Revival",
    "Celtic",
    "Bluegrass",
    "Avantgarde",
    "Gothic Rock",
    "Progressive Rock",
    "Psychedelic Rock",
    "Symphonic Rock",
    "Slow Rock",
    "Big Band",
    "Chorus",
    "Easy Listening",
    "Acoustic",
    "Humor",
    "Speech",
    "Chanson",
    "Opera",
    "Chamber Music",
    "Sonata",
    "Symphony",
    "Booty Bass",
    "Primus",
    "Porn Groove",
    "Satire",
    "Slow Jam",
    "Club",
    "Tango",
    "Samba",
    "Folklore",
    "Ballad",
    "Power Ballad",
    "Rhythmic Soul",
    "Freestyle",
    "Duet",
    "Punk Rock",
    "Drum Solo",
    "A capella",
    "Euro-House",
    "Dance Hall",
};
constexpr UInt32 kGenreCount = UInt32(std::size(kGenreNames));
static_assert(kGenreCount == 126);

constexpr UInt8 kNoGenre = 255;

using SText = std::u16string;

SText sTextOf(const CString& text)
{
    const UniChar* units = text.getUnicodeChars();
    return SText(reinterpret_cast<const char16_t*>(units), text.getLength());
}

CString sStringOf(const SText& text)
{
    return CString(reinterpret_cast<const UInt16*>(text.data()), UInt32(text.size()));
}

// The shown text of the reference between the parentheses ("17", "RX"), or null when it is not one. A
// number is decimal without leading zeros.
const char* sReferenceName(const SText& inner)
{
    if (inner == u"RX")
        return "Remix";
    if (inner == u"CR")
        return "Cover";
    if (inner.empty() || (inner.size() > 3) || ((inner[0] == u'0') && (inner.size() > 1)))
        return nullptr;
    UInt32 number = 0;
    for (char16_t unit : inner) {
        if ((unit < u'0') || (unit > u'9'))
            return nullptr;
        number = number * 10 + UInt32(unit - u'0');
    }
    if (number < kGenreCount)
        return kGenreNames[number];
    return (number == kNoGenre) ? "Unknown" : nullptr;
}

bool sIsTrimmed(char16_t unit)
{
    return (unit == u' ') || (unit == u'\t') || (unit == u'\n') || (unit == u'\r');
}

SText sTrimmed(const SText& text)
{
    size_t first = 0;
    size_t last = text.size();
    while ((first < last) && sIsTrimmed(text[first]))
        first++;
    while ((last > first) && sIsTrimmed(text[last - 1]))
        last--;
    return text.substr(first, last - first);
}

// The shown text of one stored genre value.
SText sShownGenre(const SText& text)
{
    // A number alone is a reference written without its parentheses, as ID3v2.4 writes them.
    SText alone = sTrimmed(text);
    if (const char* name = sReferenceName(alone);
        (name != nullptr) && (alone[0] != u'R') && (alone[0] != u'C'))
        return SText(name, name + std::char_traits<char>::length(name));

    // "((" is an escaped parenthesis, and every reference is followed by a blank so that "(51)(39)" shows
    // as two words.
    SText spaced;
    spaced.reserve(text.size() + 8);
    for (size_t index = 0; index < text.size(); index++) {
        if ((text[index] == u'(') && (index + 1 < text.size()) && (text[index + 1] == u'(')) {
            spaced += u'(';
            index++;
        } else if (text[index] == u')')
            spaced += u") ";
        else
            spaced += text[index];
    }

    // Every reference in one walk: genre names hold no parentheses, so a name put in never makes or
    // breaks another reference.
    SText shown;
    shown.reserve(spaced.size() + 16);
    for (size_t index = 0; index < spaced.size();) {
        if (spaced[index] == u'(') {
            size_t close = spaced.find(u')', index + 1);
            if (close != SText::npos) {
                SText inner = spaced.substr(index + 1, close - index - 1);
                if (inner.find(u'(') == SText::npos)
                    if (const char* name = sReferenceName(inner)) {
                        // Writers follow a reference with its own name or a refinement of it ("(3)Dance");
                        // the text after it then says it all, and the name put in would double it.
                        SText nameText(name, name + std::char_traits<char>::length(name));
                        bool named = spaced.compare(close + 2, nameText.size(), nameText) == 0;
                        if (!named)
                            shown += nameText;
                        index = named ? close + 2 : close + 1;
                        continue;
                    }
            }
        }
        shown += spaced[index++];
    }

    return sTrimmed(shown);
}

} // namespace

CString CID3TagContentTypeMetadataItem::getDisplayTextFromTagText(const CString& tagText)
{
    // Several genres (frames repeated, or the values of an ID3v2.4 frame) are read joined by "; "; each
    // shows on its own.
    static constexpr std::u16string_view kSeparator = u"; ";
    SText text = sTextOf(tagText);
    SText shown;
    for (size_t start = 0;;) {
        size_t end = text.find(kSeparator, start);
        shown += sShownGenre(text.substr(start, (end == SText::npos) ? SText::npos : end - start));
        if (end == SText::npos)
            break;
        shown += kSeparator;
        start = end + kSeparator.size();
    }
    return sStringOf(shown);
}

CString CID3TagContentTypeMetadataItem::getTagTextFromDisplayText(const CString& displayText)
{
    if (displayText == CString("Remix"))
        return CString("(RX)");
    if (displayText == CString("Cover"))
        return CString("(CR)");
    return CString("(") + CString(UInt32(getGenreNumberFromName(displayText))) + CString(")");
}

UInt8 CID3TagContentTypeMetadataItem::getGenreNumberFromName(const CString& name)
{
    for (UInt32 number = 0; number < kGenreCount; number++)
        if (name == CString(kGenreNames[number]))
            return UInt8(number);
    return kNoGenre;
}
