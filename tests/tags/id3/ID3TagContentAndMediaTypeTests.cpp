// Genre references and media-type codes, shown as names and texts and stored back from them.
#include "tags/id3/CID3TagMetadataItems.h"

#include <gtest/gtest.h>

namespace {

// One row of a conversion table: the text handed in and the exact text expected back. The tests
// use it for both directions, so mFrom holds a stored form in some tables and a typed text in
// others.
struct STextCase
{
    const char* mFrom;
    const char* mTo;
};

// Returning std::string makes EXPECT_EQ against a const char* compare the contents rather than two
// pointers.
std::string sGenreShown(const char* stored)
{
    return CID3TagContentTypeMetadataItem::getDisplayTextFromTagText(CString(stored)).getUTF8String();
}

std::string sMediaShown(const char* stored)
{
    return CID3TagMediaTypeMetadataItem::getDisplayTextFromTagText(CString(stored)).getUTF8String();
}

std::string sMediaStored(const char* typed)
{
    return CID3TagMediaTypeMetadataItem::getTagTextFromDisplayText(CString(typed)).getUTF8String();
}

} // namespace

TEST(ID3TagContentType, StoredReferencesShowAsGenreNames)
{
    // Neighbouring references are joined with a blank, so "(51)(39)" gives "Techno-Industrial" and
    // "Noise" side by side, but text standing before a reference gets none: "(1(17)" gives
    // "(1Rock". A doubled "((" stands for one literal parenthesis. A number without a name, such
    // as 130, stays as it was stored, while 255 is shown as "Unknown".
    const STextCase cases[] = {
        {"(17)", "Rock"},
        {"(51)(39)", "Techno-Industrial Noise"},
        {"(4)Eurodisco", "Disco Eurodisco"},
        // A reference followed by its own name, or a refinement starting with it, shows the name once.
        {"(3)Dance", "Dance"},
        {"(3)Dance Hall", "Dance Hall"},
        {"(17)(3)Dance", "Rock Dance"},
        {"(RX)Remix", "Remix"},
        // A number alone is a reference without its parentheses (ID3v2.4).
        {"13", "Pop"},
        {" 3 ", "Dance"},
        {"255", "Unknown"},
        {"1984", "1984"},
        {"013", "013"},
        {"RX", "RX"},
        // Several genres, as repeated frames and ID3v2.4 values are read, each shown on its own.
        {"13; (17); Jazz", "Pop; Rock; Jazz"},
        {"(3)Dance; 3", "Dance; Dance"},
        {"((Foo)", "(Foo)"},
        {"(RX)", "Remix"},
        {"(CR)", "Cover"},
        {"(255)", "Unknown"},
        {"(130)", "(130)"},
        {"Jazz", "Jazz"},
        {"(0)", "Blues"},
        {"(40)", "Alternative Rock"},
        {"(100)", "Humor"},
        {"(125)", "Dance Hall"},
        {"(29)(62)", "Jazz+Funk Pop/Funk"},
        // Leading zeros and text inside the parentheses are no references.
        {"(017)", "(017)"},
        {"(17 )", "(17 )"},
        {"(1(17)", "(1Rock"},
        {"  (17)\t", "Rock"},
        {"", ""},
        {"(", "("},
        {")", ")"},
    };
    for (const STextCase& test : cases) {
        SCOPED_TRACE(test.mFrom);
        EXPECT_EQ(sGenreShown(test.mFrom), test.mTo);
    }
}

TEST(ID3TagContentType, TypedNamesAreStoredAsReferences)
{
    // Names have to match exactly, case included, and a text that matches nothing is stored as
    // (255), the empty one too. "Techno-Industrial Noise" is what "(51)(39)" shows, yet it is
    // stored as (255): a text made from several references isn't split again.
    const STextCase cases[] = {
        {"Rock", "(17)"},  {"rock", "(255)"},      {"", "(255)"},        {"Techno-Industrial Noise", "(255)"},
        {"Remix", "(RX)"}, {"Cover", "(CR)"},      {"Unknown", "(255)"}, {"Dance Hall", "(125)"},
        {"Blues", "(0)"},  {"A capella", "(123)"}, {"Humor", "(100)"},   {"Humour", "(255)"},
    };
    for (const STextCase& test : cases) {
        SCOPED_TRACE(test.mFrom);
        EXPECT_EQ(
            CID3TagContentTypeMetadataItem::getTagTextFromDisplayText(CString(test.mFrom)).getUTF8String(),
            test.mTo);
    }
    EXPECT_EQ(CID3TagContentTypeMetadataItem::getGenreNumberFromName(CString("Dance Hall")), 125);
    EXPECT_EQ(CID3TagContentTypeMetadataItem::getGenreNumberFromName(CString("Blues")), 0);
    // Remix has the reference (RX) but no number, so the numeric lookup gives the same 255 as for
    // an unknown name.
    EXPECT_EQ(CID3TagContentTypeMetadataItem::getGenreNumberFromName(CString("Remix")), 255);
    EXPECT_EQ(CID3TagContentTypeMetadataItem::getGenreNumberFromName(CString("Alternative Rock")), 40);
}

TEST(ID3TagContentType, EveryGenreNameRoundTrips)
{
    // Passing for the whole range also proves that no two of these numbers share a name: the
    // lookup could return only one of the two, and the other would fail. For 17 the path is
    // "(17)", "Rock", then 17 and "(17)" again.
    for (UInt32 number = 0; number <= 125; number++) {
        CString reference = CString("(") + CString(number) + CString(")");
        CString name = CID3TagContentTypeMetadataItem::getDisplayTextFromTagText(reference);
        SCOPED_TRACE(name.getUTF8String());
        EXPECT_EQ(CID3TagContentTypeMetadataItem::getGenreNumberFromName(name), number);
        EXPECT_EQ(CID3TagContentTypeMetadataItem::getTagTextFromDisplayText(name), reference);
    }
}

TEST(ID3TagMediaType, StoredCodesShowAsTexts)
{
    // The order of refinements in a code doesn't matter: both VHS and PAL orders show the same
    // text, with the speed or system put before the type. One unknown refinement leaves the whole
    // code as it is, as in "(TT/76)". In "((CD)" the inner "(CD)" is taken as a code, which leaves
    // a single "(" in front of "CD". Unlike genres, neighbouring codes are joined without a blank.
    const STextCase cases[] = {
        {"(CD/DD)", "CD (DDD)"},
        {"(VID/VHS/PAL)", "Video - PAL - VHS"},
        {"(VID/PAL/VHS)", "Video - PAL - VHS"},
        {"(VID/BETA/NTSC)", "Video - NTSC - Beta"},
        {"(MC/I/4)", "Normal Cassette - 4.75cm/s - Type I cassette (ferric/normal)"},
        {"(MC/9)", "Normal Cassette - 9.5cm/s"},
        {"(REE/II)", "Reel - Type II cassette (chrome)"},
        {"(REE/III/38)", "Reel - 38cm/s - Type III cassette (ferric chrome)"},
        {"(REE/38/III)", "Reel - 38cm/s - Type III cassette (ferric chrome)"},
        {"(DAT/6)", "DAT (mode 6) 44.1kHz, 16bits, \"wide track\" play"},
        {"(TEL/I)", "Telephone - ISDN"},
        {"(XYZ)", "(XYZ)"},
        {"(TT/76)", "(TT/76)"},
        {"(CD) ((DDD)", "CD (DDD)"},
        {"(VID) - PAL - VHS", "Video - PAL - VHS"},
        {"Vinyl ((mono)", "Vinyl (mono)"},
        {"((CD)", "(CD"},
        {"(MD)(DAT/A) x", "MiniDiscAnalog Transfer from DAT x"},
        // No trimming.
        {" (CD) ", " CD "},
    };
    for (const STextCase& test : cases) {
        SCOPED_TRACE(test.mFrom);
        EXPECT_EQ(sMediaShown(test.mFrom), test.mTo);
    }
}

TEST(ID3TagMediaType, TypedTextsAreStoredAsCodesEarlierRowsFirst)
{
    // A short text that matches first hides a longer one: "Video" is replaced by "(VID)" and " -
    // PAL - VHS" stays behind as plain text. A parenthesis that belongs to the text is doubled, so
    // that it can't be read as the start of a code. Repeated texts are replaced at each place they
    // occur.
    const STextCase cases[] = {
        {"CD", "(CD)"},
        {"Video - PAL - VHS", "(VID) - PAL - VHS"},
        {"CD (DDD)", "(CD) ((DDD)"},
        {"Vinyl (mono)", "Vinyl ((mono)"},
        {"Analog Transfer from CD", "Analog Transfer from (CD)"},
        {"Other digital media", "(DIG)"},
        {"Analog Transfer from other digital media", "(DIG/A)"},
        {"MiniDisc, DAT", "(MD), (DAT)"},
        {"Wax cylinderWax cylinder", "(ANA/WAC)(ANA/WAC)"},
        {"Free text", "Free text"},
        {"", ""},
    };
    for (const STextCase& test : cases) {
        SCOPED_TRACE(test.mFrom);
        EXPECT_EQ(sMediaStored(test.mFrom), test.mTo);
    }
}

TEST(ID3TagMediaType, EveryShownTextSurvivesStoringAndShowingAgain)
{
    const char* const codes[] = {
        "(DIG)",       "(ANA/8CA)",        "(CD/AA)",         "(TT/33)",  "(DAT/3)",
        "(TV/SECAM)",  "(VID/SECAM/BETA)", "(VID/SVHS/NTSC)", "(RAD/MW)", "(MC/IV/9)",
        "(REE/76/IV)", "(REE/I/19)",       "(DVD/A)",         "(LD/A)",   "(MD/A)"};
    for (const char* code : codes) {
        std::string shown = sMediaShown(code);
        SCOPED_TRACE(std::string(code) + " -> " + shown);
        // An unrecognised code is shown unchanged and would pass the round trip below without
        // testing anything, so the text must differ from its code.
        EXPECT_NE(shown, code);
        // Only the shown text has to survive, not the code: "(VID/PAL/VHS)" would come back as
        // "(VID) - PAL - VHS", which shows the same text.
        EXPECT_EQ(sMediaShown(sMediaStored(shown.c_str()).c_str()), shown);
    }
    // Free text with parentheses, and text in another script, survive too.
    for (const char* text : {"Vinyl (mono) ((x))", "Schallplatte \xC3\xA4\xE2\x98\x83", "(((", ")("})
        EXPECT_EQ(sMediaShown(sMediaStored(text).c_str()), text);
}
