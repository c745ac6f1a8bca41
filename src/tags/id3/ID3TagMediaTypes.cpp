// The media type ('TMED'): codes such as "(CD/DD)" or "(VID/PAL/VHS)" in the stored text, shown as their
// texts, and typed texts turned back into codes.
#include "tags/id3/CID3TagMetadataItems.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

using SText = std::u16string;

// The table's rows in their order; the conversion back to codes depends on it.
const char* const kCodes[] = {
    "(DIG)",
    "(DIG/A)",
    "(ANA)",
    "(ANA/WAC)",
    "(ANA/8CA)",
    "(CD)",
    "(CD/A)",
    "(CD/DD)",
    "(CD/AD)",
    "(CD/AA)",
    "(LD)",
    "(LD/A)",
    "(TT)",
    "(TT/33)",
    "(TT/45)",
    "(TT/71)",
    "(TT/78)",
    "(TT/80)",
    "(MD)",
    "(MD/A)",
    "(DAT)",
    "(DAT/A)",
    "(DAT/1)",
    "(DAT/2)",
    "(DAT/3)",
    "(DAT/4)",
    "(DAT/5)",
    "(DAT/6)",
    "(DCC)",
    "(DCC/A)",
    "(DVD)",
    "(DVD/A)",
    "(TV)",
    "(TV/PAL)",
    "(TV/NTSC)",
    "(TV/SECAM)",
    "(VID)",
    "(VID/PAL)",
    "(VID/PAL/VHS)",
    "(VID/PAL/SVHS)",
    "(VID/PAL/BETA)",
    "(VID/NTSC)",
    "(VID/NTSC/VHS)",
    "(VID/NTSC/SVHS)",
    "(VID/NTSC/BETA)",
    "(VID/SECAM)",
    "(VID/SECAM/VHS)",
    "(VID/SECAM/SVHS)",
    "(VID/SECAM/BETA)",
    "(VID/VHS)",
    "(VID/VHS/PAL)",
    "(VID/VHS/NTSC)",
    "(VID/VHS/SECAM)",
    "(VID/SVHS)",
    "(VID/SVHS/PAL)",
    "(VID/SVHS/NTSC)",
    "(VID/SVHS/SECAM)",
    "(VID/BETA)",
    "(VID/BETA/PAL)",
    "(VID/BETA/NTSC)",
    "(VID/BETA/SECAM)",
    "(RAD)",
    "(RAD/AM)",
    "(RAD/FM)",
    "(RAD/LW)",
    "(RAD/MW)",
    "(TEL)",
    "(TEL/I)",
    "(MC)",
    "(MC/4)",
    "(MC/4/I)",
    "(MC/4/II)",
    "(MC/4/III)",
    "(MC/4/IV)",
    "(MC/9)",
    "(MC/9/I)",
    "(MC/9/II)",
    "(MC/9/III)",
    "(MC/9/IV)",
    "(MC/I)",
    "(MC/I/4)",
    "(MC/I/9)",
    "(MC/II)",
    "(MC/II/4)",
    "(MC/II/9)",
    "(MC/III)",
    "(MC/III/4)",
    "(MC/III/9)",
    "(MC/IV)",
    "(MC/IV/4)",
    "(MC/IV/9)",
    "(REE)",
    "(REE/9)",
    "(REE/9/I)",
    "(REE/9/II)",
    "(REE/9/III)",
    "(REE/9/IV)",
    "(REE/19)",
    "(REE/19/I)",
    "(REE/19/II)",
    "(REE/19/III)",
    "(REE/19/IV)",
    "(REE/38)",
    "(REE/38/I)",
    "(REE/38/II)",
    "(REE/38/III)",
    "(REE/38/IV)",
    "(REE/76)",
    "(REE/76/I)",
    "(REE/76/II)",
    "(REE/76/III)",
    "(REE/76/IV)",
    "(REE/I)",
    "(REE/I/9)",
    "(REE/I/19)",
    "(REE/I/38)",
    "(REE/I/76)",
    "(REE/II)",
    "(REE/II/9)",
    "(REE/II/19)",
    "(REE/II/38)",
    "(REE/II/76)",
    "(REE/III)",
    "(REE/III/9)",
    "(REE/III/19)",
    "(REE/III/38)",
    "(REE/III/76)",
    "(REE/IV)",
    "(REE/IV/9)",
    "(REE/IV/19)",
    "(REE/IV/38)",
    "(REE/IV/76)",
};
// This catches a row lost or added by accident at compile time. It does not notice rows that
// change places, and the order decides which code wins in getTagTextFromDisplayText.
static_assert(std::size(kCodes) == 132);

// Pairs a whole code with its text. Both sTextOfCode and sMediumText look rows up by exact
// comparison, so the order of rows in kFixedTexts has no effect, unlike the order of kCodes.
struct SCodeText
{
    // Written with its parentheses, unlike SRefinement::mCode, which is a bare part between
    // slashes.
    const char* mCode;
    const char* mText;
};

// The texts of the codes that are not composed of a medium and refinements.
const SCodeText kFixedTexts[] = {
    {"(DIG)", "Other digital media"},
    {"(DIG/A)", "Analog Transfer from other digital media"},
    {"(ANA)", "Other analog media"},
    {"(ANA/WAC)", "Wax cylinder"},
    {"(ANA/8CA)", "8-track tape cassette"},
    {"(CD)", "CD"},
    {"(CD/A)", "Analog Transfer from CD"},
    {"(CD/DD)", "CD (DDD)"},
    {"(CD/AD)", "CD (ADD)"},
    {"(CD/AA)", "CD (AAD)"},
    {"(LD)", "Laserdisc"},
    {"(LD/A)", "Analog Transfer from Laserdisc"},
    {"(TT)", "Turntable record"},
    {"(TT/33)", "Turntable record (33.33rpm)"},
    {"(TT/45)", "Turntable record (45rpm)"},
    {"(TT/71)", "Turntable record (71.29rpm)"},
    {"(TT/78)", "Turntable record (78.26rpm)"},
    {"(TT/80)", "Turntable record (80rpm)"},
    {"(MD)", "MiniDisc"},
    {"(MD/A)", "Analog Transfer from MiniDisc"},
    {"(DAT)", "DAT"},
    {"(DAT/A)", "Analog Transfer from DAT"},
    {"(DAT/1)", "DAT (standard) 48kHz, 16bits, linear"},
    {"(DAT/2)", "DAT (mode 2) 32kHz, 16bits, linear"},
    {"(DAT/3)", "DAT (mode 3) 32kHz, 12bits, nonlinear, low speed"},
    {"(DAT/4)", "DAT (mode 4) 32kHz, 12bits, 4 channels"},
    {"(DAT/5)", "DAT (mode 5) 44.1kHz, 16bits, linear"},
    {"(DAT/6)", "DAT (mode 6) 44.1kHz, 16bits, \"wide track\" play"},
    {"(DCC)", "DCC"},
    {"(DCC/A)", "Analog Transfer from DCC"},
    {"(DVD)", "DVD"},
    {"(DVD/A)", "Analog Transfer from DVD"},
    {"(TV)", "Television"},
    {"(TV/PAL)", "Television - PAL"},
    {"(TV/NTSC)", "Television - NTSC"},
    {"(TV/SECAM)", "Television - SECAM"},
    {"(VID)", "Video"},
    {"(RAD)", "Radio"},
    {"(RAD/AM)", "Radio - AM"},
    {"(RAD/FM)", "Radio - FM"},
    {"(RAD/LW)", "Radio - LW"},
    {"(RAD/MW)", "Radio - MW"},
    {"(TEL)", "Telephone"},
    {"(TEL/I)", "Telephone - ISDN"},
    {"(MC)", "Normal Cassette"},
    {"(REE)", "Reel"},
};

// A refinement of a composed code: its text and its place among the refinements (video system before
// tape, speed before type), whatever its place in the code.
struct SRefinement
{
    // The medium has to match as well, because the same part occurs under more than one: "9" and
    // "I" to "IV" are listed for both "MC" and "REE".
    const char* mMedium;
    const char* mCode;
    const char* mText;
    // Lower ranks come first in the text. Two codes that differ only in the order of their
    // refinements therefore get one and the same text.
    UInt32 mRank;
};

// A part of a code that has no row here for its medium adds nothing to the text, so a new
// refinement in kCodes needs a row here too, unless its whole code is in kFixedTexts.
const SRefinement kRefinements[] = {
    {"VID", "PAL", "PAL", 0},
    {"VID", "NTSC", "NTSC", 0},
    {"VID", "SECAM", "SECAM", 0},
    {"VID", "VHS", "VHS", 1},
    {"VID", "SVHS", "SVHS", 1},
    {"VID", "BETA", "Beta", 1},
    {"MC", "4", "4.75cm/s", 0},
    {"MC", "9", "9.5cm/s", 0},
    {"REE", "9", "9.5cm/s", 0},
    {"REE", "19", "19cm/s", 0},
    {"REE", "38", "38cm/s", 0},
    {"REE", "76", "76cm/s", 0},
    {"MC", "I", "Type I cassette (ferric/normal)", 1},
    {"MC", "II", "Type II cassette (chrome)", 1},
    {"MC", "III", "Type III cassette (ferric chrome)", 1},
    {"MC", "IV", "Type IV cassette (metal)", 1},
    {"REE", "I", "Type I cassette (ferric/normal)", 1},
    {"REE", "II", "Type II cassette (chrome)", 1},
    {"REE", "III", "Type III cassette (ferric chrome)", 1},
    {"REE", "IV", "Type IV cassette (metal)", 1},
};

// Widens byte by byte, which is right only for plain ASCII or ISO Latin 1 text, so the tables must
// not hold UTF-8 sequences. The step through UInt8 keeps a byte above 127 from being sign-extended
// where char is signed.
SText sTextOf(const char* text)
{
    SText result;
    for (; *text != 0; text++)
        result += char16_t(UInt8(*text));
    return result;
}

// Copies the UTF-16 units, so the result stays valid whatever happens to the CString. The length
// is passed along, so the copy does not depend on a terminator.
SText sTextOf(const CString& text)
{
    return SText(reinterpret_cast<const char16_t*>(text.getUnicodeChars()), text.getLength());
}

CString sStringOf(const SText& text)
{
    return CString(reinterpret_cast<const UInt16*>(text.data()), UInt32(text.size()));
}

// Gives the text of a bare medium by looking up its code in parentheses: "VID" finds "(VID)" and
// gives "Video". An unknown medium gives an empty string. Each medium that has composed codes
// needs a row in kFixedTexts for this reason.
std::string sMediumText(const std::string& medium)
{
    for (const SCodeText& row : kFixedTexts)
        if (std::string(row.mCode) == "(" + medium + ")")
            return row.mText;
    return std::string();
}

// The text of a code: fixed, or the medium's text and each refinement's after " - ", in rank order.
std::string sTextOfCode(const std::string& code)
{
    // Fixed texts go first, so a code with a slash such as "(TV/PAL)" gets its own row's text and
    // is never taken apart.
    for (const SCodeText& row : kFixedTexts)
        if (code == row.mCode)
            return row.mText;
    std::vector<std::string> parts;
    // Drops the two parentheses: "(MC/4/I)" becomes "MC/4/I". The code must be at least two
    // characters long, which holds for the rows of kCodes.
    std::string inner = code.substr(1, code.size() - 2);
    for (size_t start = 0;;) {
        size_t slash = inner.find('/', start);
        // For the last part slash is npos, and the resulting huge length is cut by substr to what
        // is left of the string.
        parts.push_back(inner.substr(start, slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    // Part 0 is the medium, so the search for refinements begins at part 1. For "(VID/VHS/PAL)" it
    // collects VHS with rank 1, then PAL with rank 0; the sort puts PAL first and the text becomes
    // "Video - PAL - VHS", the same as for "(VID/PAL/VHS)".
    std::vector<const SRefinement*> refinements;
    for (size_t index = 1; index < parts.size(); index++)
        for (const SRefinement& refinement : kRefinements)
            if ((parts[0] == refinement.mMedium) && (parts[index] == refinement.mCode))
                refinements.push_back(&refinement);
    std::stable_sort(refinements.begin(), refinements.end(),
                     [](const SRefinement* a, const SRefinement* b) { return a->mRank < b->mRank; });
    std::string text = sMediumText(parts[0]);
    for (const SRefinement* refinement : refinements)
        text += std::string(" - ") + refinement->mText;
    return text;
}

// The lookup data for both directions, built once from kCodes and only read afterwards. The two
// maps hold indexes into mRows, so rows must not be inserted, removed or reordered once the maps
// are filled.
struct SMediaTypeTable
{
    struct SRow
    {
        SText mCode;
        SText mText;
    };

    SMediaTypeTable()
    {
        // All rows are added before the maps are built, since the indexes and the comparison with
        // earlier rows below rely on mRows being in kCodes order.
        for (const char* code : kCodes)
            mRows.push_back(SRow{sTextOf(code), sTextOf(sTextOfCode(code).c_str())});
        for (UInt32 index = 0; index < mRows.size(); index++) {
            // Every code is entered here, including those whose text repeats an earlier row's, so
            // both "(MC/4/I)" and "(MC/I/4)" can be shown.
            mRowOfCode.emplace(mRows[index].mCode, index);
            // A text that an earlier row has too is always turned into that row's code.
            bool isFirst = std::none_of(mRows.begin(), mRows.begin() + index,
                                        [&](const SRow& row) { return row.mText == mRows[index].mText; });
            if (isFirst)
                mRowsByFirstUnit[mRows[index].mText[0]].push_back(index);
        }
    }

    std::vector<SRow> mRows;
    std::map<SText, UInt32> mRowOfCode;
    // The rows whose texts are turned into codes, by their texts' first character, in row order.
    std::map<char16_t, std::vector<UInt32>> mRowsByFirstUnit;
};

// Built on the first call, under the one-time initialisation of a local static. The table is never
// deleted, so it stays usable while other statics are destroyed at exit.
const SMediaTypeTable& sTable()
{
    static const SMediaTypeTable* sMediaTypeTable = new SMediaTypeTable;
    return *sMediaTypeTable;
}

} // namespace

// Works in two passes: known codes are replaced by their texts, then each doubled "((" becomes a
// single "(". For example "(CD/DD) ((live)" is shown as "CD (DDD) (live)". A code that is not in
// the table stays as it is.
CString CID3TagMediaTypeMetadataItem::getDisplayTextFromTagText(const CString& tagText)
{
    const SMediaTypeTable& table = sTable();
    SText text = sTextOf(tagText);

    // Codes hold no parentheses inside and no text holds a code, so one walk that tries the code from each
    // "(" to the next ")" replaces what replacing each code in turn would.
    SText shown;
    // The extra room is only a guess at how much longer the texts are than their codes; a longer
    // result still grows the string.
    shown.reserve(text.size() + 32);
    for (size_t index = 0; index < text.size();) {
        if (text[index] == u'(') {
            size_t close = text.find(u')', index + 1);
            // Without a ")" further on there can be no code here, and the "(" is copied like any
            // other character.
            if (close != SText::npos) {
                auto row = table.mRowOfCode.find(text.substr(index, close - index + 1));
                if (row != table.mRowOfCode.end()) {
                    shown += table.mRows[row->second].mText;
                    // Continues after the ")", so the inserted text is not searched for codes
                    // itself.
                    index = close + 1;
                    continue;
                }
            }
        }
        shown += text[index++];
    }

    // None of the table's texts begins or ends with "(" or holds "((", so the replacements above
    // cannot have created a pair that would be collapsed here.
    SText unescaped;
    unescaped.reserve(shown.size());
    for (size_t index = 0; index < shown.size(); index++) {
        unescaped += shown[index];
        // The second "(" of a pair is skipped together with the first, so pairs are counted from
        // the left: "(((" becomes "((".
        if ((shown[index] == u'(') && (index + 1 < shown.size()) && (shown[index + 1] == u'('))
            index++;
    }
    return sStringOf(unescaped);
}

// Doubles every "(" the user typed, then puts codes in place of the texts it finds: "MiniDisc
// (live)" is stored as "(MD) ((live)". Matching is case-sensitive and looks at every position, not
// only at the starts of words.
CString CID3TagMediaTypeMetadataItem::getTagTextFromDisplayText(const CString& displayText)
{
    const SMediaTypeTable& table = sTable();
    // The doubling has to come before the codes go in: their own "(" must stay single, or "(MD)"
    // would be stored as "((MD)".
    SText text;
    for (char16_t unit : sTextOf(displayText)) {
        text += unit;
        if (unit == u'(')
            text += u'(';
    }

    // Replacing each row's text in row order lets an earlier row take a text first ("CD" before
    // "Analog Transfer from CD"). The same choice in one walk: find every place where a row's text stands,
    // then take the places row by row, left to right, skipping those that overlap a place already taken.
    struct SMatch
    {
        // An index into the table's mRows. It serves as the priority too, the lower row being
        // taken first.
        UInt32 mRow;
        size_t mStart;
        // One past the last matched unit, so a place covers mStart up to but not including mEnd.
        size_t mEnd;
    };
    std::vector<SMatch> matches;
    for (size_t index = 0; index < text.size(); index++) {
        auto rows = table.mRowsByFirstUnit.find(text[index]);
        if (rows == table.mRowsByFirstUnit.end())
            continue;
        for (UInt32 row : rows->second) {
            const SText& rowText = table.mRows[row].mText;
            // Near the end of the text compare looks at the shorter remainder, which is then
            // unequal, so no separate check of the length is needed.
            if (text.compare(index, rowText.size(), rowText) == 0)
                matches.push_back(SMatch{row, index, index + rowText.size()});
        }
    }
    std::stable_sort(matches.begin(), matches.end(), [](const SMatch& a, const SMatch& b) {
        return (a.mRow != b.mRow) ? (a.mRow < b.mRow) : (a.mStart < b.mStart);
    });
    std::vector<const SMatch*> taken;
    // One flag for each unit of the text. With "Analog Transfer from CD" the "CD" row takes units
    // 21 and 22 first; the later row's match over 0 to 23 then meets covered units and is dropped,
    // giving "Analog Transfer from (CD)".
    std::vector<bool> covered(text.size(), false);
    for (const SMatch& match : matches) {
        if (std::any_of(covered.begin() + match.mStart, covered.begin() + match.mEnd,
                        [](bool b) { return b; }))
            continue;
        std::fill(covered.begin() + match.mStart, covered.begin() + match.mEnd, true);
        // The pointers refer into matches, which must not grow or be sorted again from here on.
        taken.push_back(&match);
    }
    // Places were taken in row order, but the text is rebuilt from left to right. Taken places do
    // not overlap and are not empty, so no two starts are equal and a stable sort is not needed.
    std::sort(taken.begin(), taken.end(),
              [](const SMatch* a, const SMatch* b) { return a->mStart < b->mStart; });

    SText stored;
    size_t position = 0;
    for (const SMatch* match : taken) {
        // Copies the stretch between the previous taken place and this one. It cannot be negative,
        // because the places are disjoint and sorted.
        stored.append(text, position, match->mStart - position);
        stored += table.mRows[match->mRow].mCode;
        position = match->mEnd;
    }
    // Appends what follows the last place, or the whole text when nothing was taken. If a match
    // ended the text, position equals its size and nothing is added.
    stored.append(text, position, SText::npos);
    return sStringOf(stored);
}
