#include "library/MediaAssetSearchKeys.h"

#include "library/MediaAssetKeptSearchTexts.h"

#include "platform/TextServices.h"
#include "toolbox/CLogFile.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Whether the key occurs in the text at a position that accept(position) takes, trying the positions in
// increasing order. Texts are short (a few dozen units) and searched by the hundred thousand, where
// general searches spend more on setting up than on looking: here 16 bytes at a time are compared with the
// key's first and last units, and only where both are in place is the whole key compared.
template <typename Unit, typename Accept>
bool sFind(const Unit* text, size_t count, const Unit* key, size_t keyCount, Accept accept)
{
    static_assert((sizeof(Unit) == 1) || (sizeof(Unit) == 2));
    if ((keyCount == 0) || (keyCount > count))
        return false;
    auto matchesAt = [&](size_t position) {
        return (std::memcmp(text + position, key, keyCount * sizeof(Unit)) == 0) && accept(position);
    };
    size_t position = 0;
#if defined(__SSE2__)
    constexpr size_t kLanes = 16 / sizeof(Unit);
    __m128i first, last;
    if constexpr (sizeof(Unit) == 1) {
        first = _mm_set1_epi8(char(key[0]));
        last = _mm_set1_epi8(char(key[keyCount - 1]));
    } else {
        first = _mm_set1_epi16(short(key[0]));
        last = _mm_set1_epi16(short(key[keyCount - 1]));
    }
    // Both loads of a block stay inside the text.
    for (; position + kLanes + keyCount - 1 <= count; position += kLanes) {
        __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + position));
        __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + position + keyCount - 1));
        unsigned mask;
        if constexpr (sizeof(Unit) == 1)
            mask = unsigned(
                _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(starts, first), _mm_cmpeq_epi8(ends, last))));
        else
            // Two mask bits per unit: the lower one stands for it.
            mask = unsigned(_mm_movemask_epi8(
                       _mm_and_si128(_mm_cmpeq_epi16(starts, first), _mm_cmpeq_epi16(ends, last)))) &
                   0x5555u;
        for (; mask != 0; mask &= mask - 1) {
            if (matchesAt(position + size_t(__builtin_ctz(mask)) / sizeof(Unit)))
                return true;
        }
    }
#endif
    for (; position + keyCount <= count; position++) {
        if ((text[position] == key[0]) && matchesAt(position))
            return true;
    }
    return false;
}

constexpr char16_t kQuote = u'"';
constexpr char16_t kBlank = u' ';

// Decomposes, folds case and decomposes again (folding can produce characters that decompose), into out.
void sFoldFully(const char16_t* units, size_t count, std::u16string& out)
{
    platform::TextUnits decomposed, folded;
    platform::normalize(units, count, platform::NormalForm::kNFD, decomposed);
    platform::foldCase(decomposed.data(), decomposed.size(), folded);
    platform::normalize(folded.data(), folded.size(), platform::NormalForm::kNFD, out);
}

// The folded forms of the characters below U+0800 (Latin, Greek, Cyrillic and their neighbours) that fold
// on their own: a starter (combining class 0) whose form after each of the three steps begins with a
// starter again. A text of such characters folds to their folded forms one after the other: canonical
// ordering never reaches across a starter, and case folding looks at one character at a time. The first
// search after a load folds every text, and a third of the texts of a library with accented names would
// otherwise go through the three full steps.
constexpr char16_t kFoldTableEnd = 0x0800;
constexpr size_t kMostFoldedUnits = 4;

struct SFoldedCharacter
{
    // 0 for a character that does not fold on its own.
    UInt8 mCount = 0;
    char16_t mUnits[kMostFoldedUnits] = {};
    // The folded units in UTF-8, for texts kept in UTF-8; the units are below U+D800 or above U+DFFF, each
    // of 1 to 3 bytes.
    UInt8 mUTF8Count = 0;
    char mUTF8[kMostFoldedUnits * 3] = {};
};

using FoldTable = std::array<SFoldedCharacter, kFoldTableEnd>;

const FoldTable& sFoldTable()
{
    static const FoldTable* sTable = [] {
        auto* table = new FoldTable();
        auto startsWithAStarter = [](const platform::TextUnits& units) {
            return !units.empty() && (units[0] < 0xD800 || units[0] >= 0xE000) &&
                   (platform::getCombiningClass(units[0]) == 0);
        };
        for (char16_t unit = 0; unit < kFoldTableEnd; unit++) {
            if (platform::getCombiningClass(unit) != 0)
                continue;
            platform::TextUnits decomposed, folded, out;
            platform::normalize(&unit, 1, platform::NormalForm::kNFD, decomposed);
            platform::foldCase(decomposed.data(), decomposed.size(), folded);
            platform::normalize(folded.data(), folded.size(), platform::NormalForm::kNFD, out);
            if (!startsWithAStarter(decomposed) || !startsWithAStarter(folded) || !startsWithAStarter(out) ||
                (out.size() > kMostFoldedUnits))
                continue;
            std::string utf8;
            if (!CMASEKeptTexts::appendUTF8(std::u16string_view(out.data(), out.size()), utf8) ||
                (utf8.size() > sizeof(SFoldedCharacter::mUTF8)))
                continue;
            SFoldedCharacter& entry = (*table)[unit];
            entry.mCount = UInt8(out.size());
            std::copy(out.begin(), out.end(), entry.mUnits);
            entry.mUTF8Count = UInt8(utf8.size());
            std::copy(utf8.begin(), utf8.end(), entry.mUTF8);
        }
        return table;
    }();
    return *sTable;
}

// Folds as sFoldFully does, into out: plain ASCII and texts of characters that fold on their own through
// cheap paths, the rest the full way.
void sFold(const char16_t* units, size_t count, std::u16string& out)
{
    bool isASCII = true;
    for (size_t i = 0; (i < count) && isASCII; i++)
        isASCII = units[i] < 0x80;
    if (isASCII) {
        out.resize(count);
        for (size_t i = 0; i < count; i++) {
            char16_t unit = units[i];
            out[i] = ((unit >= u'A') && (unit <= u'Z')) ? char16_t(unit + 0x20) : unit;
        }
        return;
    }
    const FoldTable& table = sFoldTable();
    for (size_t i = 0; i < count; i++) {
        if ((units[i] >= kFoldTableEnd) || (table[units[i]].mCount == 0)) {
            sFoldFully(units, count, out);
            return;
        }
    }
    out.clear();
    for (size_t i = 0; i < count; i++) {
        const SFoldedCharacter& folded = table[units[i]];
        out.append(folded.mUnits, folded.mCount);
    }
}

const char16_t* sUnitsOf(const CString& text)
{
    return reinterpret_cast<const char16_t*>(text.getUnicodeChars());
}

// "Include keys: "a", "b"" and the like.
CString sKeysLine(const char* title, const TIArray<CString>& keys)
{
    CString line(title);
    for (UInt32 i = 0; i < keys.getCount(); i++) {
        if (i > 0)
            line += CString(", ");
        line += CString("\"") + keys[i] + CString("\"");
    }
    return line;
}

} // namespace

CMASESearchKeys::CMASESearchKeys(const CString& searchText)
{
    // The text is copied once into a buffer of its own units.
    std::u16string text;
    if (!searchText.isEmpty())
        text.assign(sUnitsOf(searchText), searchText.getLength());
    size_t tokenStart = 0;
    bool inQuotes = false;
    bool include = true;
    auto emit = [&](size_t end) {
        if (end <= tokenStart)
            return;
        CString* key =
            new CString(reinterpret_cast<const UInt16*>(text.data() + tokenStart), UInt32(end - tokenStart));
        (include ? mIncludeKeys : mExcludeKeys).add(key);
    };

    for (size_t i = 0; i < text.size(); i++) {
        char16_t unit = text[i];
        if (unit == kQuote) {
            // A closing quote ends the phrase; a word pending at an opening quote is dropped.
            if (inQuotes)
                emit(i);
            inQuotes = !inQuotes;
            tokenStart = i + 1;
            include = true;
        } else if (inQuotes) {
            continue;
        } else if (unit == kBlank) {
            // A blank after a lone "-" keeps the exclusion for the next word.
            if (i > tokenStart) {
                emit(i);
                include = true;
            }
            tokenStart = i + 1;
        } else if ((unit == u'&') || (unit == u'+') || (unit == u',')) {
            emit(i);
            include = true;
            tokenStart = i + 1;
        } else if (unit == u'-') {
            emit(i);
            include = false;
            tokenStart = i + 1;
        }
    }
    emit(text.size());

    for (UInt32 i = 0; i < mIncludeKeys.getCount(); i++)
        mFoldedIncludeKeys.push_back(CMASEFoldedText::fold(mIncludeKeys[i]));
    for (UInt32 i = 0; i < mExcludeKeys.getCount(); i++)
        mFoldedExcludeKeys.push_back(CMASEFoldedText::fold(mExcludeKeys[i]));
}

void CMASESearchKeys::log() const
{
    if (!hasKeys()) {
        logMessage(CString("No include or exclude keys"));
        return;
    }
    logMessage(mIncludeKeys.isEmpty() ? CString("No include keys")
                                      : sKeysLine("Include keys: ", mIncludeKeys));
    logMessage(mExcludeKeys.isEmpty() ? CString("No exclude keys")
                                      : sKeysLine("Exclude keys: ", mExcludeKeys));
}

void CMASEFoldedText::set(const CString& text)
{
    fold(text, mUnits);
    mIsASCII = isASCII(mUnits);
}

bool CMASEFoldedText::contains(std::u16string_view foldedKey) const
{
    return contains(mUnits, mIsASCII, foldedKey);
}

bool CMASEFoldedText::contains(std::u16string_view text, bool isASCII, std::u16string_view foldedKey)
{
    return sFind(text.data(), text.size(), foldedKey.data(), foldedKey.size(), [&](size_t position) {
        size_t end = position + foldedKey.size();
        if (isASCII || (end == text.size()))
            return true;
        // The character that follows the match; a combining mark there belongs to the matched character.
        char32_t next = text[end];
        if ((next >= 0xD800) && (next < 0xDC00) && (end + 1 < text.size()) && (text[end + 1] >= 0xDC00) &&
            (text[end + 1] < 0xE000))
            next = 0x10000 + ((next - 0xD800) << 10) + (text[end + 1] - 0xDC00);
        return platform::getCombiningClass(next) == 0;
    });
}

namespace {

// Whether a match of the key in UTF-8 at the position ends on a whole character, as in contains.
bool sEndsOnACharacterUTF8(std::string_view text, size_t position, size_t keyLength)
{
    size_t end = position + keyLength;
    if ((end == text.size()) || (UInt8(text[end]) < 0x80))
        return true;
    // The character that follows the match, as in contains.
    UInt8 lead = UInt8(text[end]);
    size_t length = (lead >= 0xF0) ? 4 : (lead >= 0xE0) ? 3 : 2;
    if (end + length > text.size())
        return true;
    char32_t next = lead & ((length == 2) ? 0x1F : (length == 3) ? 0x0F : 0x07);
    for (size_t i = 1; i < length; i++)
        next = (next << 6) | (UInt8(text[end + i]) & 0x3F);
    return platform::getCombiningClass(next) == 0;
}

} // namespace

bool CMASEFoldedText::containsUTF8(std::string_view text, std::string_view foldedKey)
{
    return sFind(text.data(), text.size(), foldedKey.data(), foldedKey.size(),
                 [&](size_t position) { return sEndsOnACharacterUTF8(text, position, foldedKey.size()); });
}

void CMASEFoldedText::findAllUTF8(std::string_view text, std::string_view foldedKey,
                                  std::vector<UInt32>& positions)
{
    // Every match is refused, so that the search goes on to the end; those that count are noted.
    sFind(text.data(), text.size(), foldedKey.data(), foldedKey.size(), [&](size_t position) {
        if (sEndsOnACharacterUTF8(text, position, foldedKey.size()))
            positions.push_back(UInt32(position));
        return false;
    });
}

bool CMASEFoldedText::isASCII(std::u16string_view units)
{
    for (char16_t unit : units)
        if (unit >= 0x80)
            return false;
    return true;
}

std::u16string CMASEFoldedText::fold(const CString& text)
{
    std::u16string folded;
    fold(text, folded);
    return folded;
}

void CMASEFoldedText::fold(const CString& text, std::u16string& folded)
{
    sFold(sUnitsOf(text), text.getLength(), folded);
}

bool CMASEFoldedText::foldToUTF8(std::u16string_view units, std::string& utf8, std::u16string& scratch)
{
    // The first search after a load comes here for every text of every asset: plain ASCII, nearly all of
    // it, is written as its folded bytes, eight units at a time, and the characters of texts that fold on
    // their own take their folded bytes from the table, with no folded units in between.
    size_t start = utf8.size();
    size_t count = units.size();
    const char16_t* in = units.data();
    utf8.resize(start + count);
    char* out = utf8.data() + start;
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i nonASCII = _mm_set1_epi16(short(0xFF80));
    const __m128i beforeA = _mm_set1_epi16(short(u'A' - 1));
    const __m128i afterZ = _mm_set1_epi16(short(u'Z' + 1));
    const __m128i caseBit = _mm_set1_epi16(0x20);
    for (; i + 8 <= count; i += 8) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(block, nonASCII), _mm_setzero_si128())) != 0xFFFF)
            break;
        // All below 0x80 here, so the signed comparisons hold.
        __m128i upper = _mm_and_si128(_mm_cmpgt_epi16(block, beforeA), _mm_cmplt_epi16(block, afterZ));
        block = _mm_add_epi16(block, _mm_and_si128(upper, caseBit));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(block, block));
    }
#endif
    for (; i < count; i++) {
        char16_t unit = in[i];
        if (unit >= 0x80)
            break;
        out[i] = char(((unit >= u'A') && (unit <= u'Z')) ? (unit + 0x20) : unit);
    }
    if (i == count)
        return true;

    // The bytes before i stay as they are: ASCII folds on its own.
    const FoldTable& table = sFoldTable();
    size_t length = i;
    for (size_t j = i; j < count; j++) {
        char16_t unit = in[j];
        if ((unit >= kFoldTableEnd) || (table[unit].mUTF8Count == 0)) {
            utf8.resize(start);
            sFold(in, count, scratch);
            return CMASEKeptTexts::appendUTF8(scratch, utf8);
        }
        length += table[unit].mUTF8Count;
    }
    // Each character's bytes are copied whole, as many as any character has, into room beyond the end.
    constexpr size_t kSlack = sizeof(SFoldedCharacter::mUTF8);
    utf8.resize(start + length + kSlack);
    out = utf8.data() + start + i;
    for (; i < count; i++) {
        char16_t unit = in[i];
        if (unit < 0x80) {
            *out++ = char(((unit >= u'A') && (unit <= u'Z')) ? (unit + 0x20) : unit);
            continue;
        }
        const SFoldedCharacter& folded = table[unit];
        std::memcpy(out, folded.mUTF8, kSlack);
        out += folded.mUTF8Count;
    }
    utf8.resize(start + length);
    return true;
}
