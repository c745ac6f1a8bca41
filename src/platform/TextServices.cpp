/*
 * Converts text between byte encodings and UTF-16, normalises it, changes its case, and compares
 * and searches it by the rules of a locale, with ICU behind most of it. Pure ASCII text takes
 * short paths that skip ICU where the result is the same. For collation, sGetSlot gives the
 * calling thread a collator for the options and, where they fit, rank tables drawn from a collator
 * of the locale; a comparison tries the tables first and falls back to the collator.
 * setCollationLocale raises a generation number, by which slots and tables are found out of date
 * on their next use.
 */
#include "platform/TextServices.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/unorm2.h>
#include <unicode/usearch.h>
#include <unicode/uset.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

// MARK: ASCII

bool isASCII(const char16_t* units, size_t count)
{
    // Gathers the bits of the whole text and tests them once at the end, so the loop has no early
    // exit. An empty text counts as ASCII.
    char16_t bits = 0;
    for (size_t i = 0; i < count; i++)
        bits |= units[i];
    return bits < 0x80;
}

bool isASCII(const char* bytes, size_t count)
{
    unsigned char bits = 0;
    for (size_t i = 0; i < count; i++)
        bits |= static_cast<unsigned char>(bytes[i]);
    return bits < 0x80;
}

static inline bool sIsHostBigEndian()
{
    return __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;
}

// MARK: Mac OS Roman

// Both directions of Mac OS Roman, read once from ICU's "macintosh" converter.
struct SMacRomanTables
{
    char16_t mToUnicode[256];
    // The upper half, sorted by character, for the way back.
    struct SEntry
    {
        char16_t mCharacter;
        uint8_t mByte;
    };
    // Holds the characters of bytes 0x80 to 0xFF; ASCII is left out because getByte answers it
    // directly.
    SEntry mFromUnicode[128];

    // Fills the way to Unicode first and derives the way back from it, so the two agree. When the
    // converter can't be opened, or a byte does not convert to exactly one unit, the byte stands
    // for the character of the same value.
    SMacRomanTables()
    {
        UErrorCode error = U_ZERO_ERROR;
        UConverter* converter = ucnv_open("macintosh", &error);
        for (int byte = 0; byte < 256; byte++) {
            mToUnicode[byte] = char16_t(byte);
            if ((converter != nullptr) && (byte >= 0x80)) {
                char in = char(byte);
                char16_t out[4];
                error = U_ZERO_ERROR;
                int32_t count = ucnv_toUChars(converter, out, 4, &in, 1, &error);
                if (U_SUCCESS(error) && (count == 1))
                    mToUnicode[byte] = out[0];
            }
        }
        if (converter != nullptr)
            ucnv_close(converter);
        for (int byte = 0x80; byte < 0x100; byte++)
            mFromUnicode[byte - 0x80] = {mToUnicode[byte], uint8_t(byte)};
        // getByte does a binary search, which needs this order.
        std::sort(std::begin(mFromUnicode), std::end(mFromUnicode),
                  [](const SEntry& a, const SEntry& b) { return a.mCharacter < b.mCharacter; });
    }

    // Gives the byte for a character, or -1 when there is none. The comparison is made in 32 bits,
    // so a character above 0xFFFF ends past the last entry and is not mistaken for one with the
    // same low 16 bits.
    int getByte(char32_t character) const
    {
        if (character < 0x80)
            return int(character);
        auto it = std::lower_bound(std::begin(mFromUnicode), std::end(mFromUnicode), character,
                                   [](const SEntry& e, char32_t c) { return e.mCharacter < c; });
        return ((it != std::end(mFromUnicode)) && (it->mCharacter == character)) ? it->mByte : -1;
    }
};

static const SMacRomanTables& sMacRoman()
{
    // Built on the first call; threads that arrive meanwhile wait for the finished tables, as the
    // language demands of a local static.
    static const SMacRomanTables sTables;
    return sTables;
}

// MARK: Windows Latin 1

// The characters of bytes 0x80-0x9F in code page 1252; the five bytes the code page leaves undefined stand
// for the control characters of the same value, as in ISO Latin 1, so every byte decodes and comes back.
constexpr char16_t kWindowsLatin1High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

static char16_t sWindowsLatin1Character(unsigned char byte)
{
    return ((byte >= 0x80) && (byte < 0xA0)) ? kWindowsLatin1High[byte - 0x80] : char16_t(byte);
}

// Undoes sWindowsLatin1Character. U+20AC is entry 0 and gives 0x80, U+0081 is entry 1 and gives
// 0x81, but U+0080 is not in the table and gives -1.
static int sWindowsLatin1Byte(char32_t character)
{
    if ((character < 0x80) || ((character >= 0xA0) && (character < 0x100)))
        return int(character);
    for (int i = 0; i < 32; i++)
        if (kWindowsLatin1High[i] == character)
            return 0x80 + i;
    return -1;
}

// MARK: Decoding

static bool sDecodeUTF8(const char* bytes, size_t count, TextUnits& out)
{
    // ICU counts in int32_t, so longer input is refused before the casts below.
    if (count > size_t(INT32_MAX))
        return false;
    // One unit per byte is enough room: sequences of two or three bytes become one unit and those
    // of four become two. The text is cut to its true length afterwards.
    out.resize(count);
    if (isASCII(bytes, count)) {
        for (size_t i = 0; i < count; i++)
            out[i] = char16_t(static_cast<unsigned char>(bytes[i]));
        return true;
    }
    UErrorCode error = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(out.data(), int32_t(out.size()), &length, bytes, int32_t(count), &error);
    // Malformed UTF-8 shows up as an error here, and out then holds no usable text.
    if (U_FAILURE(error))
        return false;
    out.resize(size_t(length));
    return true;
}

static inline uint16_t sReadUInt16(const unsigned char* p, bool bigEndian)
{
    // Puts the value together from single bytes, so p needs no alignment and the host's own byte
    // order plays no part.
    return bigEndian ? uint16_t((p[0] << 8) | p[1]) : uint16_t((p[1] << 8) | p[0]);
}

static inline uint32_t sReadUInt32(const unsigned char* p, bool bigEndian)
{
    // The bytes are widened before shifting, since a byte of 0x80 or more shifted by 24 would not
    // fit an int.
    return bigEndian ? (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]
                     : (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

// Replaces out with the UTF-16 form of the bytes. False means that the bytes do not fit the
// encoding; out may then hold part of a result and must not be used. Latin 1, Mac OS Roman and
// Windows Latin 1 accept every byte value.
bool decodeText(const void* bytes, size_t count, TextEncoding encoding, bool honourByteOrderMark,
                TextUnits& out)
{
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    out.clear();
    switch (encoding) {
    case TextEncoding::kASCII:
        if (!isASCII(reinterpret_cast<const char*>(p), count))
            return false;
        [[fallthrough]];
    case TextEncoding::kLatin1:
        out.resize(count);
        for (size_t i = 0; i < count; i++)
            out[i] = char16_t(p[i]);
        return true;

    case TextEncoding::kMacRoman: {
        const SMacRomanTables& tables = sMacRoman();
        out.resize(count);
        for (size_t i = 0; i < count; i++)
            out[i] = tables.mToUnicode[p[i]];
        return true;
    }

    case TextEncoding::kWindowsLatin1:
        out.resize(count);
        for (size_t i = 0; i < count; i++)
            out[i] = sWindowsLatin1Character(p[i]);
        return true;

    case TextEncoding::kUTF8:
        return sDecodeUTF8(reinterpret_cast<const char*>(p), count, out);

    case TextEncoding::kUTF16Host:
    case TextEncoding::kUTF16BE:
    case TextEncoding::kUTF16LE: {
        if ((count % 2) != 0)
            return false;
        bool bigEndian = (encoding == TextEncoding::kUTF16BE) ||
                         ((encoding == TextEncoding::kUTF16Host) && sIsHostBigEndian());
        if (honourByteOrderMark && (count >= 2)) {
            // A mark is dropped when it agrees with the stated order; with the host encoding
            // either mark is taken and sets the order. In UTF-16LE input that starts with FE FF
            // nothing is skipped, and the first unit decodes as 0xFFFE.
            if ((p[0] == 0xFE) && (p[1] == 0xFF) && (bigEndian || (encoding == TextEncoding::kUTF16Host))) {
                bigEndian = true;
                p += 2;
                count -= 2;
            } else if ((p[0] == 0xFF) && (p[1] == 0xFE) &&
                       (!bigEndian || (encoding == TextEncoding::kUTF16Host))) {
                bigEndian = false;
                p += 2;
                count -= 2;
            }
        }
        out.resize(count / 2);
        // Surrogates are not checked, so a lone one passes here, unlike in the UTF-32 branch.
        for (size_t i = 0; i < count / 2; i++)
            out[i] = char16_t(sReadUInt16(p + 2 * i, bigEndian));
        return true;
    }

    case TextEncoding::kUTF32Host:
    case TextEncoding::kUTF32BE:
    case TextEncoding::kUTF32LE: {
        if ((count % 4) != 0)
            return false;
        bool bigEndian = (encoding == TextEncoding::kUTF32BE) ||
                         ((encoding == TextEncoding::kUTF32Host) && sIsHostBigEndian());
        if (honourByteOrderMark && (count >= 4)) {
            // Read as big-endian, the bytes 00 00 FE FF give 0x0000FEFF and FF FE 00 00 give
            // 0xFFFE0000, so one read tells both marks apart.
            uint32_t asBig = sReadUInt32(p, true);
            if ((asBig == 0x0000FEFF) && (bigEndian || (encoding == TextEncoding::kUTF32Host))) {
                bigEndian = true;
                p += 4;
                count -= 4;
            } else if ((asBig == 0xFFFE0000) && (!bigEndian || (encoding == TextEncoding::kUTF32Host))) {
                bigEndian = false;
                p += 4;
                count -= 4;
            }
        }
        out.reserve(count / 4);
        for (size_t i = 0; i < count / 4; i++) {
            uint32_t c = sReadUInt32(p + 4 * i, bigEndian);
            // Surrogate values and numbers past the end of Unicode are not characters; a single
            // one fails the whole text.
            if ((c > 0x10FFFF) || ((c >= 0xD800) && (c <= 0xDFFF)))
                return false;
            if (c < 0x10000)
                out.push_back(char16_t(c));
            else {
                // Characters from 0x10000 up need a pair: U+1F600 becomes 0xD83D 0xDE00. The text
                // can therefore outgrow the reserved size.
                out.push_back(char16_t(U16_LEAD(c)));
                out.push_back(char16_t(U16_TRAIL(c)));
            }
        }
        return true;
    }
    }
    return false;
}

// MARK: Encoding

size_t encodeCharacter(char32_t c, TextEncoding encoding, char* out)
{
    // UTF-8 and UTF-32 refuse surrogate halves, while UTF-16 lets a lone one through, so units
    // that decodeText accepted can be written back. The result is the number of bytes put into
    // out, which needs room for four; 0 means that the encoding has no form for the character.
    bool isSurrogate = (c >= 0xD800) && (c <= 0xDFFF);
    switch (encoding) {
    case TextEncoding::kASCII:
        if (c >= 0x80)
            return 0;
        out[0] = char(c);
        return 1;
    case TextEncoding::kLatin1:
        if (c >= 0x100)
            return 0;
        out[0] = char(c);
        return 1;
    case TextEncoding::kMacRoman: {
        int byte = sMacRoman().getByte(c);
        if (byte < 0)
            return 0;
        out[0] = char(byte);
        return 1;
    }
    case TextEncoding::kWindowsLatin1: {
        int byte = sWindowsLatin1Byte(c);
        if (byte < 0)
            return 0;
        out[0] = char(byte);
        return 1;
    }
    case TextEncoding::kUTF8:
        if (isSurrogate || (c > 0x10FFFF))
            return 0;
        if (c < 0x80) {
            out[0] = char(c);
            return 1;
        }
        // U+00E9 takes this branch and becomes C3 A9.
        if (c < 0x800) {
            out[0] = char(0xC0 | (c >> 6));
            out[1] = char(0x80 | (c & 0x3F));
            return 2;
        }
        // U+20AC has its bits split into 4, 6 and 6 and becomes E2 82 AC.
        if (c < 0x10000) {
            out[0] = char(0xE0 | (c >> 12));
            out[1] = char(0x80 | ((c >> 6) & 0x3F));
            out[2] = char(0x80 | (c & 0x3F));
            return 3;
        }
        // U+1F600 becomes F0 9F 98 80.
        out[0] = char(0xF0 | (c >> 18));
        out[1] = char(0x80 | ((c >> 12) & 0x3F));
        out[2] = char(0x80 | ((c >> 6) & 0x3F));
        out[3] = char(0x80 | (c & 0x3F));
        return 4;
    case TextEncoding::kUTF16Host:
    case TextEncoding::kUTF16BE:
    case TextEncoding::kUTF16LE: {
        if (c > 0x10FFFF)
            return 0;
        bool bigEndian = (encoding == TextEncoding::kUTF16BE) ||
                         ((encoding == TextEncoding::kUTF16Host) && sIsHostBigEndian());
        char16_t units[2];
        size_t n = 1;
        if (c < 0x10000)
            units[0] = char16_t(c);
        else {
            units[0] = char16_t(U16_LEAD(c));
            units[1] = char16_t(U16_TRAIL(c));
            n = 2;
        }
        for (size_t i = 0; i < n; i++) {
            // The high byte goes first in big-endian order and second otherwise: 0xD83D is written
            // D8 3D or 3D D8.
            out[2 * i + (bigEndian ? 0 : 1)] = char(units[i] >> 8);
            out[2 * i + (bigEndian ? 1 : 0)] = char(units[i] & 0xFF);
        }
        return 2 * n;
    }
    case TextEncoding::kUTF32Host:
    case TextEncoding::kUTF32BE:
    case TextEncoding::kUTF32LE: {
        if (isSurrogate || (c > 0x10FFFF))
            return 0;
        bool bigEndian = (encoding == TextEncoding::kUTF32BE) ||
                         ((encoding == TextEncoding::kUTF32Host) && sIsHostBigEndian());
        // i counts from the most significant byte: for i = 0 the shift is 24, and the byte lands
        // at index 0 in big-endian order and at index 3 in little-endian.
        for (int i = 0; i < 4; i++)
            out[bigEndian ? i : 3 - i] = char((c >> (24 - 8 * i)) & 0xFF);
        return 4;
    }
    }
    return 0;
}

// Appends to out, keeping what is already there. A character that the encoding lacks ends the call
// with false when lossByte is 0, and out then keeps what was appended before it.
bool encodeText(const char16_t* units, size_t count, TextEncoding encoding, uint8_t lossByte,
                bool byteOrderMark, std::string& out)
{
    char buffer[4];
    // The mark is written just for the host-order encodings; those with a stated order go without
    // it even when it was asked for.
    if (byteOrderMark && ((encoding == TextEncoding::kUTF16Host) || (encoding == TextEncoding::kUTF32Host)))
        out.append(buffer, encodeCharacter(0xFEFF, encoding, buffer));

    // These five encodings write ASCII characters as the same single bytes, so such text is simply
    // narrowed.
    if (((encoding == TextEncoding::kUTF8) || (encoding == TextEncoding::kASCII) ||
         (encoding == TextEncoding::kMacRoman) || (encoding == TextEncoding::kLatin1) ||
         (encoding == TextEncoding::kWindowsLatin1)) &&
        isASCII(units, count)) {
        size_t start = out.size();
        out.resize(start + count);
        for (size_t i = 0; i < count; i++)
            out[start + i] = char(units[i]);
        return true;
    }

    size_t i = 0;
    while (i < count) {
        char32_t c = units[i];
        size_t unitCount = 1;
        // A lead with its trail counts as one character, so U+1F600 in Latin 1 yields one loss
        // byte and not two. A lone half goes on as it is, and encodeCharacter decides whether the
        // encoding takes it.
        if (U16_IS_LEAD(c) && (i + 1 < count) && U16_IS_TRAIL(units[i + 1])) {
            c = U16_GET_SUPPLEMENTARY(c, units[i + 1]);
            unitCount = 2;
        }
        size_t n = encodeCharacter(c, encoding, buffer);
        if (n == 0) {
            if (lossByte == 0)
                return false;
            out.push_back(char(lossByte));
        } else
            out.append(buffer, n);
        i += unitCount;
    }
    return true;
}

// MARK: Normalisation and case

static const UNormalizer2* sNormalizer(NormalForm form)
{
    UErrorCode error = U_ZERO_ERROR;
    // ICU owns these shared instances, so they must not be closed.
    return (form == NormalForm::kNFD) ? unorm2_getNFDInstance(&error) : unorm2_getNFCInstance(&error);
}

bool isNormalized(const char16_t* units, size_t count, NormalForm form)
{
    if (isASCII(units, count))
        return true;
    UErrorCode error = U_ZERO_ERROR;
    // The quick check may answer "maybe", which counts as no here. False thus means not known to
    // be normalised, and normalize then does the full work.
    UNormalizationCheckResult result = unorm2_quickCheck(sNormalizer(form), units, int32_t(count), &error);
    return U_SUCCESS(error) && (result == UNORM_YES);
}

// Runs an ICU transformation that preflights: tries with a guessed capacity, then with the exact one.
template <typename F> static void sTransform(size_t count, size_t guess, TextUnits& out, F&& transform)
{
    // A result that does not fit makes ICU report the length it needs, so a second run is enough.
    // The source must not lie in out, which is resized here and written while the source is read.
    out.resize(std::max<size_t>(guess, 1));
    UErrorCode error = U_ZERO_ERROR;
    int32_t length = transform(out.data(), int32_t(out.size()), &error);
    if (error == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(size_t(length));
        error = U_ZERO_ERROR;
        length = transform(out.data(), int32_t(out.size()), &error);
    }
    // A result that just fills the buffer, with no room for a closing zero, is a warning to ICU
    // and not a failure. After a failure out is empty.
    out.resize(U_SUCCESS(error) ? size_t(length) : 0);
    (void)count;
}

void normalize(const char16_t* units, size_t count, NormalForm form, TextUnits& out)
{
    if (isNormalized(units, count, form)) {
        out.assign(units, count);
        return;
    }
    const UNormalizer2* normalizer = sNormalizer(form);
    // Decomposing makes text longer, hence the half on top: 100 units get room for 158 at first.
    sTransform(count, count + count / 2 + 8, out, [&](char16_t* dest, int32_t capacity, UErrorCode* error) {
        return unorm2_normalize(normalizer, units, int32_t(count), dest, capacity, error);
    });
}

void toLowerCase(const char16_t* units, size_t count, TextUnits& out)
{
    if (isASCII(units, count)) {
        out.assign(units, count);
        // In ASCII the two cases lie 32 apart: A is 65 and a is 97.
        for (char16_t& c : out)
            if ((c >= 'A') && (c <= 'Z'))
                c = char16_t(c + 32);
        return;
    }
    sTransform(count, count + 8, out, [&](char16_t* dest, int32_t capacity, UErrorCode* error) {
        return u_strToLower(dest, capacity, units, int32_t(count), "", error);
    });
}

void toUpperCase(const char16_t* units, size_t count, TextUnits& out)
{
    if (isASCII(units, count)) {
        out.assign(units, count);
        for (char16_t& c : out)
            if ((c >= 'a') && (c <= 'z'))
                c = char16_t(c - 32);
        return;
    }
    // Uppercase text can be longer: Straße has 6 units and STRASSE 7, and the first guess is 6 + 1
    // + 8 = 15.
    sTransform(count, count + count / 4 + 8, out, [&](char16_t* dest, int32_t capacity, UErrorCode* error) {
        return u_strToUpper(dest, capacity, units, int32_t(count), "", error);
    });
}

void foldCase(const char16_t* units, size_t count, TextUnits& out)
{
    if (isASCII(units, count)) {
        // For ASCII, case folding and lowercasing give the same text.
        toLowerCase(units, count, out);
        return;
    }
    sTransform(count, count + count / 4 + 8, out, [&](char16_t* dest, int32_t capacity, UErrorCode* error) {
        return u_strFoldCase(dest, capacity, units, int32_t(count), U_FOLD_CASE_DEFAULT, error);
    });
}

uint8_t getCombiningClass(char32_t character)
{
    return u_getCombiningClass(UChar32(character));
}

// MARK: Collation locale

static std::mutex sLocaleLock;
// Guarded by sLocaleLock. While it is empty, ICU's default locale holds.
static std::string sLocaleOverride;
// Starts at 1, so the 0 of a fresh slot or table entry reads as out of date.
static std::atomic<uint32_t> sLocaleGeneration{1};

static std::string sResolveLocale()
{
    std::lock_guard<std::mutex> lock(sLocaleLock);
    if (!sLocaleOverride.empty())
        return sLocaleOverride;
    std::string name = uloc_getDefault();
    // The C and POSIX locales collate as the root locale, not in code-point order.
    if ((name == "en_US_POSIX") || (name == "c") || (name == "posix"))
        name.clear();
    return name;
}

void setCollationLocale(const char* localeName)
{
    {
        std::lock_guard<std::mutex> lock(sLocaleLock);
        sLocaleOverride = (localeName != nullptr) ? localeName : "";
    }
    // Raised after the name is stored, so a thread that sees the new number also finds the new
    // name. The other way round, it could keep the old locale under the new number.
    sLocaleGeneration.fetch_add(1, std::memory_order_acq_rel);
}

std::string getCollationLocale()
{
    return sResolveLocale();
}

// Results kept from an earlier number, such as collation keys, may no longer agree with a new
// comparison.
uint32_t getCollationLocaleGeneration()
{
    return sLocaleGeneration.load(std::memory_order_acquire);
}

// MARK: ASCII collation tables

// What a collator does with every ASCII character, read from the collator itself: the rank of the
// character's primary weight among the ASCII characters (0 for completely ignorable characters), and its
// secondary and tertiary rank among the characters of the same primary weight. Valid only where each
// ASCII character has at most one collation element and no tailoring touches ASCII; then comparing two
// ASCII texts level by level over these ranks gives exactly the collator's result.
struct SASCIITables
{
    // While this is false the ranks must not be used for comparing.
    bool mValid = false;
    bool mNumericValid = false;
    // When false, the secondary level can't tell two ASCII texts apart, and sCompareASCII skips
    // it.
    bool mHasSecondaryDifferences = false;
    uint8_t mPrimary[128] = {};
    uint8_t mSecondary[128] = {};
    uint8_t mTertiary[128] = {};
    // The primary rank of the digit 0, which stands for a whole number when one is compared with
    // another character.
    uint8_t mDigitPrimary = 0;
};

// The caller closes the collator. When the wanted locale does not open, a second open is tried,
// and null means that this failed too.
static UCollator* sOpenCollator(const std::string& locale, const SCollationOptions& options)
{
    UErrorCode error = U_ZERO_ERROR;
    UCollator* collator = ucol_open(locale.c_str(), &error);
    if (U_FAILURE(error) || (collator == nullptr)) {
        error = U_ZERO_ERROR;
        collator = ucol_open("", &error);
        if (U_FAILURE(error))
            return nullptr;
    }
    // Ignoring diacritics outranks ignoring case, as the primary strength leaves out both: a, A
    // and á are then equal. The secondary strength keeps a and á apart and still joins a and A.
    ucol_setAttribute(collator, UCOL_STRENGTH,
                      options.mDiacriticInsensitive ? UCOL_PRIMARY
                      : options.mCaseInsensitive    ? UCOL_SECONDARY
                                                    : UCOL_TERTIARY,
                      &error);
    ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, options.mNumeric ? UCOL_ON : UCOL_OFF, &error);
    ucol_setAttribute(collator, UCOL_NORMALIZATION_MODE, options.mNormalize ? UCOL_ON : UCOL_OFF, &error);
    return collator;
}

static bool sCollatesEqual(const UCollator* collator, char16_t a, const char16_t* b, int32_t bCount)
{
    // With a bCount of 0 the character is compared with the empty text, and equality means that it
    // is ignorable at the current strength.
    return ucol_strcoll(collator, &a, 1, b, bCount) == UCOL_EQUAL;
}

// Ranks the members of one group by the collator at its current strength; equal members share a rank.
static void sRank(const UCollator* collator, std::vector<char16_t>& members, uint8_t* ranks,
                  uint8_t firstRank)
{
    std::stable_sort(members.begin(), members.end(), [collator](char16_t a, char16_t b) {
        return ucol_strcoll(collator, &a, 1, &b, 1) == UCOL_LESS;
    });
    // With b, A and a at primary strength and a first rank of 1, A and a get 1 and b gets 2. At
    // tertiary strength the group of A and a gets two ranks, in the collator's order.
    uint8_t rank = firstRank;
    for (size_t i = 0; i < members.size(); i++) {
        if ((i > 0) && !sCollatesEqual(collator, members[i - 1], &members[i], 1))
            rank++;
        ranks[members[i]] = rank;
    }
}

// Finds the ranks by asking a collator of its own, so the changes of strength below disturb no
// slot. An object comes back even on failure, with mValid false, so callers have to test the flag
// and not the pointer.
static std::shared_ptr<const SASCIITables> sBuildASCIITables(const std::string& locale, bool caseInsensitive)
{
    auto tables = std::make_shared<SASCIITables>();
    UCollator* collator = sOpenCollator(locale, SCollationOptions{caseInsensitive, false, false});
    if (collator == nullptr)
        return tables;

    UErrorCode error = U_ZERO_ERROR;
    // French collation compares secondary weights from the end, and the case level adds a level of
    // its own; the forward walk over three levels in sCompareASCII models neither.
    bool valid = (ucol_getAttribute(collator, UCOL_FRENCH_COLLATION, &error) == UCOL_OFF) &&
                 (ucol_getAttribute(collator, UCOL_CASE_LEVEL, &error) == UCOL_OFF) && U_SUCCESS(error);

    // No tailoring may touch an ASCII character, alone or in a contraction.
    USet* tailored = ucol_getTailoredSet(collator, &error);
    if (U_FAILURE(error) || (tailored == nullptr))
        valid = false;
    else {
        int32_t itemCount = uset_getItemCount(tailored);
        for (int32_t i = 0; valid && (i < itemCount); i++) {
            UChar32 start, end;
            char16_t text[64];
            UErrorCode itemError = U_ZERO_ERROR;
            int32_t length = uset_getItem(tailored, i, &start, &end, text, 64, &itemError);
            // A length of 0 marks a range of characters, whose start is its lowest member, so
            // testing the start is enough. Otherwise the item is a string; one too long for the
            // buffer sets itemError and rules the tables out.
            if (length == 0)
                valid = start >= 0x80;
            else
                valid = U_SUCCESS(itemError) && !std::any_of(text, text + std::min(length, int32_t(64)),
                                                             [](char16_t c) { return c < 0x80; });
        }
        uset_close(tailored);
    }

    // At most one collation element per character.
    for (char16_t c = 0; valid && (c < 0x80); c++) {
        error = U_ZERO_ERROR;
        UCollationElements* elements = ucol_openElements(collator, &c, 1, &error);
        if (U_FAILURE(error)) {
            valid = false;
            break;
        }
        int count = 0;
        // An element of 0 is completely ignorable and does not count. A character with two
        // elements could not be described by one rank per level.
        for (int32_t order; (order = ucol_next(elements, &error)) != UCOL_NULLORDER && U_SUCCESS(error);)
            if (order != 0)
                count++;
        ucol_closeElements(elements);
        valid = U_SUCCESS(error) && (count <= 1);
    }

    if (valid) {
        error = U_ZERO_ERROR;
        // Primary ranks: completely ignorable characters get 0, the others 1 and up.
        ucol_setStrength(collator, UCOL_PRIMARY);
        std::vector<char16_t> members;
        for (char16_t c = 0; c < 0x80; c++) {
            if (sCollatesEqual(collator, c, nullptr, 0))
                tables->mPrimary[c] = 0;
            else
                members.push_back(c);
        }
        sRank(collator, members, tables->mPrimary, 1);

        // Secondary and tertiary ranks within each primary group.
        for (UCollationStrength strength : {UCOL_SECONDARY, UCOL_TERTIARY}) {
            // With case ignored mTertiary stays 0 throughout, and comparisons at that strength do
            // not read it.
            if ((strength == UCOL_TERTIARY) && caseInsensitive)
                break;
            // At tertiary strength the collator still orders by secondary weight first. The ranks
            // serve all the same, because the tertiary level is consulted after the secondary
            // ranks of both texts have proved equal.
            ucol_setStrength(collator, strength);
            uint8_t* ranks = (strength == UCOL_SECONDARY) ? tables->mSecondary : tables->mTertiary;
            for (int primary = 1; primary < 128; primary++) {
                std::vector<char16_t> group;
                for (char16_t c = 0; c < 0x80; c++)
                    if (tables->mPrimary[c] == primary)
                        group.push_back(c);
                if (!group.empty())
                    sRank(collator, group, ranks, 0);
            }
        }
        // An ignorable character must be ignorable at every level.
        ucol_setStrength(collator, caseInsensitive ? UCOL_SECONDARY : UCOL_TERTIARY);
        // Comparisons drop characters of primary rank 0 altogether, so one that still carries a
        // secondary or tertiary weight would be lost.
        for (char16_t c = 0; c < 0x80; c++)
            if ((tables->mPrimary[c] == 0) && !sCollatesEqual(collator, c, nullptr, 0))
                valid = false;
        for (char16_t c = 0; c < 0x80; c++)
            if (tables->mSecondary[c] != 0)
                tables->mHasSecondaryDifferences = true;

        // Numbers collate where the digits do: the ten digits must follow one another with nothing else
        // of theirs in between, and carry no secondary or tertiary difference.
        uint8_t zero = tables->mPrimary[size_t('0')];
        bool numericValid = zero != 0;
        for (int d = 0; d < 10; d++)
            numericValid = numericValid && (tables->mPrimary['0' + d] == zero + d) &&
                           (tables->mSecondary['0' + d] == 0) && (tables->mTertiary['0' + d] == 0);
        for (char16_t c = 0; c < 0x80; c++)
            if (((c < '0') || (c > '9')) && (tables->mPrimary[c] >= zero) &&
                (tables->mPrimary[c] <= zero + 9))
                numericValid = false;
        tables->mDigitPrimary = zero;
        tables->mNumericValid = numericValid;
    }
    tables->mValid = valid;
    ucol_close(collator);
    return tables;
}

// The tables of the current locale, built once per locale and strength for the whole process.
static std::shared_ptr<const SASCIITables> sGetASCIITables(uint32_t generation, const std::string& locale,
                                                           bool caseInsensitive)
{
    static std::mutex sLock;
    static std::shared_ptr<const SASCIITables> sTables[2];
    static uint32_t sGenerations[2] = {0, 0};
    // Held while building, so a second thread waits for the tables instead of building them too. A
    // slot that still uses older tables keeps them alive through its shared pointer.
    std::lock_guard<std::mutex> lock(sLock);
    int index = caseInsensitive ? 1 : 0;
    if ((sGenerations[index] != generation) || !sTables[index]) {
        sTables[index] = sBuildASCIITables(locale, caseInsensitive);
        sGenerations[index] = generation;
    }
    return sTables[index];
}

// MARK: Per-thread collators

struct SCollatorSlot
{
    // Owned by the slot, as is mSearch, which findCollated opens when it first needs it.
    UCollator* mCollator = nullptr;
    UStringSearch* mSearch = nullptr;
    // Keeps alive what mASCIITables points to.
    std::shared_ptr<const SASCIITables> mTables;
    // The tables when they serve these options, else null.
    const SASCIITables* mASCIITables = nullptr;
    uint32_t mGeneration = 0;

    void close()
    {
        // The search uses the collator without owning it, so it has to go first. The pointers are
        // cleared below, which lets the slot be filled again or closed twice.
        if (mSearch != nullptr)
            usearch_close(mSearch);
        if (mCollator != nullptr)
            ucol_close(mCollator);
        mSearch = nullptr;
        mCollator = nullptr;
        mTables.reset();
        mASCIITables = nullptr;
    }
};

struct SThreadCollators
{
    // One slot for each combination of the four options. As they belong to one thread, the
    // collators are used without a lock, and they are closed when the thread ends.
    SCollatorSlot mSlots[16];
    ~SThreadCollators()
    {
        for (SCollatorSlot& slot : mSlots)
            slot.close();
    }
};

static thread_local SThreadCollators tCollators;

// Gives the calling thread's slot, filling it first when it has no collator or the locale has
// changed. Use the reference before the next call with the same options, which may close and
// refill the slot.
static SCollatorSlot& sGetSlot(const SCollationOptions& options)
{
    // The options form a number from 0 to 15: ignoring case with numbers on gives 1 | 2 = 3.
    int index = (options.mCaseInsensitive ? 1 : 0) | (options.mNumeric ? 2 : 0) |
                (options.mNormalize ? 4 : 0) | (options.mDiacriticInsensitive ? 8 : 0);
    SCollatorSlot& slot = tCollators.mSlots[index];
    // Read before the locale is resolved. If the locale changes in between, the slot carries the
    // older number and is rebuilt on the next call; read afterwards, the new number could hide an
    // old locale.
    uint32_t generation = sLocaleGeneration.load(std::memory_order_acquire);
    if ((slot.mCollator == nullptr) || (slot.mGeneration != generation)) {
        slot.close();
        std::string locale = sResolveLocale();
        slot.mCollator = sOpenCollator(locale, options);
        // Case is the one option that changes the tables themselves. Normalisation has no say in
        // their use, since ASCII text is already normalised.
        slot.mTables = sGetASCIITables(generation, locale, options.mCaseInsensitive);
        const SASCIITables* tables = slot.mTables.get();
        // The tables rank the secondary and tertiary levels, which the primary strength ignores.
        if ((slot.mCollator != nullptr) && tables->mValid && (!options.mNumeric || tables->mNumericValid) &&
            !options.mDiacriticInsensitive)
            slot.mASCIITables = tables;
        slot.mGeneration = generation;
    }
    return slot;
}

// Walks the collation units of an ASCII text: characters that are not ignorable and, in numeric
// collation, runs of digits.
struct SASCIICursor
{
    const char16_t* mNext;
    const char16_t* mEnd;

    enum Kind { kEnd, kCharacter, kNumber, kTooLong };
    struct SToken
    {
        Kind mKind;
        char16_t mCharacter;
        const char16_t* mDigits; // significant digits of a number (leading zeros skipped)
        size_t mDigitCount;
    };

    // Moves past one token and describes it. The text must be ASCII, because its units index
    // tables of 128 entries. mCharacter is set for kCharacter alone, and the digits for kNumber
    // alone.
    Kind next(const SASCIITables& tables, bool numeric, SToken& token)
    {
        while ((mNext < mEnd) && (tables.mPrimary[*mNext] == 0))
            mNext++;
        if (mNext == mEnd)
            return token.mKind = kEnd;
        char16_t c = *mNext;
        if (numeric && (c >= '0') && (c <= '9')) {
            const char16_t* start = mNext;
            while ((mNext < mEnd) && (*mNext >= '0') && (*mNext <= '9'))
                mNext++;
            // ICU splits longer runs into pieces; leave those to the collator.
            if (mNext - start > 254)
                return token.mKind = kTooLong;
            // 007 leaves one digit, 7, while 0 and 000 leave none, so numbers of equal value give
            // equal digits however many zeros lead them.
            while ((start < mNext) && (*start == '0'))
                start++;
            token.mDigits = start;
            token.mDigitCount = size_t(mNext - start);
            return token.mKind = kNumber;
        }
        mNext++;
        token.mCharacter = c;
        return token.mKind = kCharacter;
    }
};

// One level of two ASCII texts without numbers: the weights of the characters that are not ignorable.
static inline int sCompareLevel(const uint8_t* primary, const uint8_t* weights, const char16_t* a,
                                size_t aCount, const char16_t* b, size_t bCount)
{
    // i and j move apart when one text has ignorable characters that the other lacks. A text that
    // runs out first sorts first, so ab comes before abc.
    size_t i = 0, j = 0;
    for (;;) {
        while ((i < aCount) && (primary[a[i]] == 0))
            i++;
        while ((j < bCount) && (primary[b[j]] == 0))
            j++;
        if ((i == aCount) || (j == bCount))
            return (i == aCount) ? ((j == bCount) ? 0 : -1) : 1;
        unsigned weightA = weights[a[i]], weightB = weights[b[j]];
        if (weightA != weightB)
            return (weightA < weightB) ? -1 : 1;
        i++;
        j++;
    }
}

// Compares two ASCII texts level by level; 2 when the collator has to decide.
static int sCompareASCII(const SASCIITables& tables, const char16_t* a, size_t aCount, const char16_t* b,
                         size_t bCount, bool numeric, bool tertiary)
{
    const uint8_t* levels[3] = {tables.mPrimary, tables.mSecondary, tables.mTertiary};
    int levelCount = tertiary ? 3 : 2;
    // A level is walked over the whole text before the next has a say: Ab sorts before ac by the
    // primary ranks of b and c, whatever the order of A and a.
    if (!numeric) {
        for (int level = 0; level < levelCount; level++) {
            if ((level == 1) && !tables.mHasSecondaryDifferences)
                continue;
            int result = sCompareLevel(tables.mPrimary, levels[level], a, aCount, b, bCount);
            if (result != 0)
                return result;
        }
        return 0;
    }
    for (int level = 0; level < levelCount; level++) {
        if ((level == 1) && !tables.mHasSecondaryDifferences)
            continue;
        const uint8_t* weights = levels[level];
        // Both cursors start over at each level. Levels above the first are reached when the
        // primaries matched throughout, so the tokens then come in step.
        SASCIICursor cursorA{a, a + aCount}, cursorB{b, b + bCount};
        SASCIICursor::SToken tokenA{}, tokenB{};
        for (;;) {
            SASCIICursor::Kind kindA = cursorA.next(tables, numeric, tokenA);
            SASCIICursor::Kind kindB = cursorB.next(tables, numeric, tokenB);
            if ((kindA == SASCIICursor::kTooLong) || (kindB == SASCIICursor::kTooLong))
                return 2;
            if ((kindA == SASCIICursor::kEnd) || (kindB == SASCIICursor::kEnd)) {
                if (kindA != kindB)
                    return (kindA == SASCIICursor::kEnd) ? -1 : 1;
                break;
            }
            if (level == 0) {
                // A number takes the place of the digit 0 among the characters, so it sorts before
                // or after a letter as a digit would.
                unsigned weightA =
                    (kindA == SASCIICursor::kNumber) ? tables.mDigitPrimary : weights[tokenA.mCharacter];
                unsigned weightB =
                    (kindB == SASCIICursor::kNumber) ? tables.mDigitPrimary : weights[tokenB.mCharacter];
                if (weightA != weightB)
                    return (weightA < weightB) ? -1 : 1;
                if (kindA == SASCIICursor::kNumber) {
                    // Without leading zeros, more digits mean a larger number: file10 comes after
                    // file9, having 2 digits against 1. With equal counts the first differing
                    // digit decides, and file007 equals file7.
                    if (tokenA.mDigitCount != tokenB.mDigitCount)
                        return (tokenA.mDigitCount < tokenB.mDigitCount) ? -1 : 1;
                    for (size_t i = 0; i < tokenA.mDigitCount; i++)
                        if (tokenA.mDigits[i] != tokenB.mDigits[i])
                            return (tokenA.mDigits[i] < tokenB.mDigits[i]) ? -1 : 1;
                }
            } else if (kindA == SASCIICursor::kCharacter) {
                // Equal primaries: both are characters of the same group, or both are numbers.
                unsigned weightA = weights[tokenA.mCharacter], weightB = weights[tokenB.mCharacter];
                if (weightA != weightB)
                    return (weightA < weightB) ? -1 : 1;
            }
        }
    }
    return 0;
}

// Gives -1, 0 or 1. bothASCII spares the scan of both texts and must not be true unless both are
// ASCII, since the tables are then indexed without a check.
int compareCollated(const char16_t* units1, size_t count1, const char16_t* units2, size_t count2,
                    const SCollationOptions& options, bool bothASCII)
{
    SCollatorSlot& slot = sGetSlot(options);
    if ((slot.mASCIITables != nullptr) &&
        (bothASCII || (isASCII(units1, count1) && isASCII(units2, count2)))) {
        int result = sCompareASCII(*slot.mASCIITables, units1, count1, units2, count2, options.mNumeric,
                                   !options.mCaseInsensitive);
        if (result != 2)
            return result;
    }
    // Without a collator there is no order to go by, and the texts count as equal.
    if (slot.mCollator == nullptr)
        return 0;
    switch (ucol_strcoll(slot.mCollator, units1, int32_t(count1), units2, int32_t(count2))) {
    case UCOL_LESS:
        return -1;
    case UCOL_GREATER:
        return 1;
    default:
        return 0;
    }
}

bool hasASCIICollationTables(const SCollationOptions& options)
{
    // Asking may fill the calling thread's slot, and the answer can change with the locale.
    return sGetSlot(options).mASCIITables != nullptr;
}

// Keys made this way compare byte by byte as the primary level does. Texts that differ in case
// alone, such as a and A, get the same key, so equal keys do not mean that compareCollated gives
// 0. Numbers are refused because their order depends on the count of digits, which single ranks do
// not show. When the answer is false, key is unchanged.
bool appendASCIIPrimaryCollationKey(const char16_t* units, size_t count, const SCollationOptions& options,
                                    std::string& key)
{
    if (options.mNumeric || !isASCII(units, count))
        return false;
    const SASCIITables* tables = sGetSlot(options).mASCIITables;
    if (tables == nullptr)
        return false;
    // The first level of sCompareASCII without numbers: the primaries of the characters that count.
    for (size_t i = 0; i < count; i++)
        if (uint8_t weight = tables->mPrimary[units[i]]; weight != 0)
            key.push_back(char(weight));
    return true;
}

bool findCollated(const char16_t* text, size_t textCount, const char16_t* pattern, size_t patternCount,
                  const SCollationOptions& options)
{
    if ((patternCount == 0) || (textCount == 0))
        return false;
    SCollationOptions searchOptions = options;
    // Digits are to match one by one, so that 1 is found in a12; numeric collation would take 12
    // as one unit.
    searchOptions.mNumeric = false;
    SCollatorSlot& slot = sGetSlot(searchOptions);

    // ASCII without ignorable characters or line ends: a character matches exactly the characters of the
    // same ranks.
    const SASCIITables* tables = slot.mASCIITables;
    if ((tables != nullptr) && isASCII(text, textCount) && isASCII(pattern, patternCount)) {
        auto usable = [tables](char16_t c) {
            return (tables->mPrimary[c] != 0) && (c != '\r') && (c != '\n');
        };
        if (std::all_of(text, text + textCount, usable) &&
            std::all_of(pattern, pattern + patternCount, usable)) {
            bool tertiary = !options.mCaseInsensitive;
            // Characters match when their ranks agree up to the strength in use. With case ignored
            // the tertiary rank is left out, and A matches a.
            auto same = [tables, tertiary](char16_t a, char16_t b) {
                return (a == b) || ((tables->mPrimary[a] == tables->mPrimary[b]) &&
                                    (tables->mSecondary[a] == tables->mSecondary[b]) &&
                                    (!tertiary || (tables->mTertiary[a] == tables->mTertiary[b])));
            };
            return std::search(text, text + textCount, pattern, pattern + patternCount, same) !=
                   text + textCount;
        }
    }

    if (slot.mCollator == nullptr)
        return false;
    UErrorCode error = U_ZERO_ERROR;
    if (slot.mSearch == nullptr) {
        // Kept in the slot for later calls and closed along with the collator it was opened from.
        slot.mSearch = usearch_openFromCollator(pattern, int32_t(patternCount), text, int32_t(textCount),
                                                slot.mCollator, nullptr, &error);
        if (U_FAILURE(error)) {
            slot.mSearch = nullptr;
            return false;
        }
    } else {
        // The kept object still refers to the text and pattern of an earlier call, so both must be
        // replaced before searching.
        usearch_setText(slot.mSearch, text, int32_t(textCount), &error);
        usearch_setPattern(slot.mSearch, pattern, int32_t(patternCount), &error);
    }
    // ICU functions do nothing when handed an error that is already a failure, so the check below
    // covers the two setters as well.
    int32_t found = usearch_first(slot.mSearch, &error);
    return U_SUCCESS(error) && (found != USEARCH_DONE);
}

// MARK: Character classes

bool isCharacterInClass(char32_t character, CharacterClass characterClass)
{
    // Numbers past the end of Unicode have no category to look up; they belong to the illegal
    // class and to no other.
    if (character > 0x10FFFF)
        return characterClass == CharacterClass::kIllegal;
    UChar32 c = UChar32(character);
    // The category becomes a single bit, so that a class can be tested as a mask of several
    // categories.
    uint32_t category = U_MASK(u_charType(c));
    switch (characterClass) {
    case CharacterClass::kControl:
        // Format characters count too, such as the zero width joiner U+200D.
        return (category & (U_GC_CC_MASK | U_GC_CF_MASK)) != 0;
    case CharacterClass::kWhitespace:
        // Tab is a control character by category, so it has to be named; line ends are not in this
        // class.
        return (c == 0x09) || ((category & U_GC_ZS_MASK) != 0);
    case CharacterClass::kWhitespaceAndNewline:
        // U+0009 to U+000D and U+0085 are control characters by category and have to be named. The
        // Z mask adds the separators U+2028 and U+2029 to the spaces.
        return ((c >= 0x09) && (c <= 0x0D)) || (c == 0x85) || ((category & U_GC_Z_MASK) != 0);
    case CharacterClass::kDecimalDigit:
        return (category & U_GC_ND_MASK) != 0;
    case CharacterClass::kLetter:
        // Combining marks count as letters, so both parts of a decomposed é are in the class.
        return (category & (U_GC_L_MASK | U_GC_M_MASK)) != 0;
    case CharacterClass::kLowercaseLetter:
        return (category & U_GC_LL_MASK) != 0;
    case CharacterClass::kUppercaseLetter:
        // Titlecase letters such as U+01C5 count as uppercase; kCapitalizedLetter below takes just
        // those.
        return (category & (U_GC_LU_MASK | U_GC_LT_MASK)) != 0;
    case CharacterClass::kNonBase:
        return (category & U_GC_M_MASK) != 0;
    case CharacterClass::kDecomposable:
        // Canonical decompositions alone count: é (U+00E9) is in, while the ligature U+FB01, which
        // has a compatibility decomposition, is not.
        return u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE) == U_DT_CANONICAL;
    case CharacterClass::kAlphaNumeric:
        // Takes in number characters beyond the decimal digits, such as ½ (U+00BD).
        return (category & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
    case CharacterClass::kPunctuation:
        return (category & U_GC_P_MASK) != 0;
    case CharacterClass::kIllegal:
        // These are the unassigned code points; surrogates have a category of their own and are
        // not among them.
        return (category & U_GC_CN_MASK) != 0;
    case CharacterClass::kCapitalizedLetter:
        return (category & U_GC_LT_MASK) != 0;
    case CharacterClass::kSymbol:
        return (category & U_GC_S_MASK) != 0;
    }
    return false;
}

} // namespace platform
