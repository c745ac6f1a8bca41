/*
 * Implements text as a handle on immutable UTF-16 units: copies and unchanged results share one
 * internals object, and operations that alter text build a new one. Input in other encodings is
 * decoded on the way in and encoded again on the way out, with shortcuts for text known to be
 * ASCII. Equality means canonical equivalence, and hashInto() hashes the composed form to agree
 * with it. The ordering functions either ask the platform's collator or compare units in a folded
 * or decomposed form. Lengths and indexes count UTF-16 units, not characters.
 */
#include "toolbox/CString.h"

#include "platform/TextServices.h"
#include "toolbox/Assertion.h"
#include "toolbox/CLogFile.h"
#include "toolbox/ReferenceCountable.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <new>
#include <string_view>

using platform::TextUnits;
using UnitView = std::u16string_view;

// MARK: Internals

// Immutable UTF-16 text with its count of references. Dynamic internals keep their units right after
// themselves in one block; the shared constants are static and never counted.
class CStringInternals : public TReferenceCountable<CStringInternals>
{
public:
    constexpr CStringInternals(const char16_t* units, UInt32 length, bool isASCII, bool isStatic)
        : mUnits(units), mLength(length), mIsASCII(isASCII), mIsStatic(isStatic)
    {
    }

    static CStringInternals* create(const char16_t* units, size_t count);
    static CStringInternals* create(const TextUnits& units) { return create(units.data(), units.size()); }
    static CStringInternals* createFromASCII(const char* text, size_t count);

    // The block is larger than the object, as the units follow it. Without this operator a delete
    // expression could hand the object's own size to a sized global delete, which would not match
    // the size allocated.
    static void operator delete(void* memory) { ::operator delete(memory); }

    // Returns the object itself, so that a constructor or an assignment can take the reference and
    // store the pointer in one step. The constants skip the counting, so their count can't reach
    // zero and they are never deleted.
    CStringInternals* retain()
    {
        if (!mIsStatic)
            addReference();
        return this;
    }
    void release()
    {
        if (!mIsStatic)
            removeReference();
    }

    UnitView view() const { return UnitView(mUnits, mLength); }

    const char16_t* mUnits;
    // Counted in UTF-16 units: a character beyond U+FFFF is a surrogate pair and counts as two.
    UInt32 mLength;
    // Worked out once at creation. It lets other methods copy one unit to one byte and skip
    // folding tables and normalisation, since ASCII text is already both composed and decomposed.
    bool mIsASCII;
    bool mIsStatic;
};

// This and sTextLength() are constexpr because the constinit constants below need their length and
// ASCII flag at compile time.
static constexpr bool sIsASCIIText(const char16_t* units)
{
    for (; *units != 0; units++)
        if (*units >= 0x80)
            return false;
    return true;
}

static constexpr UInt32 sTextLength(const char16_t* units)
{
    UInt32 length = 0;
    while (units[length] != 0)
        length++;
    return length;
}

// Defines the array of units and the static internals pointing to it. The last argument marks them
// as static, which keeps them out of reference counting.
#define STATIC_INTERNALS(name, text)                                                                         \
    static constexpr char16_t name##Units[] = text;                                                          \
    constinit static CStringInternals name(name##Units, sTextLength(name##Units), sIsASCIIText(name##Units), \
                                           true)

STATIC_INTERNALS(sEmptyInternals, u"");
STATIC_INTERNALS(sCommaInternals, u",");
STATIC_INTERNALS(sPeriodInternals, u".");
STATIC_INTERNALS(sSpaceInternals, u" ");
STATIC_INTERNALS(sSpaceX4Internals, u"    ");
STATIC_INTERNALS(sTabInternals, u"\t");
STATIC_INTERNALS(sNewlineInternals, u"\n");
STATIC_INTERNALS(sReturnInternals, u"\r");
STATIC_INTERNALS(sNewlineReturnInternals, u"\n\r");
STATIC_INTERNALS(sUndecodableTextInternals,
                 u"<Unable to create string - likely bad characters or wrong encoding>");

// The constants are ready before any dynamic initialiser runs, so other files' initialisers may use them.
constinit const CString CString::mEmpty(&sEmptyInternals);
constinit const CString CString::mComma(&sCommaInternals);
constinit const CString CString::mPeriod(&sPeriodInternals);
constinit const CString CString::mSpace(&sSpaceInternals);
constinit const CString CString::mSpaceX4(&sSpaceX4Internals);
constinit const CString CString::mTab(&sTabInternals);
constinit const CString CString::mNewline(&sNewlineInternals);
constinit const CString CString::mReturn(&sReturnInternals);
constinit const CString CString::mNewlineReturn(&sNewlineReturnInternals);
// Uses the same internals as mNewline, so a line end is a single "\n".
constinit const CString CString::mLineEnd(&sNewlineInternals);
constinit const CString CString::mUndecodableText(&sUndecodableTextInternals);

// Makes one block holding the object and then its units; a text of 5 units needs
// sizeof(CStringInternals) + 10 bytes. No terminating NUL is stored. An empty text gives the
// shared constant, so there are no dynamic internals of length 0.
CStringInternals* CStringInternals::create(const char16_t* units, size_t count)
{
    if (count == 0)
        return &sEmptyInternals;
    void* memory = ::operator new(sizeof(CStringInternals) + count * sizeof(char16_t));
    char16_t* storage = reinterpret_cast<char16_t*>(static_cast<char*>(memory) + sizeof(CStringInternals));
    std::memcpy(storage, units, count * sizeof(char16_t));
    return new (memory) CStringInternals(storage, UInt32(count), platform::isASCII(storage, count), false);
}

CStringInternals* CStringInternals::createFromASCII(const char* text, size_t count)
{
    if (count == 0)
        return &sEmptyInternals;
    void* memory = ::operator new(sizeof(CStringInternals) + count * sizeof(char16_t));
    char16_t* storage = reinterpret_cast<char16_t*>(static_cast<char*>(memory) + sizeof(CStringInternals));
    // Going through unsigned char keeps a byte of 0x80 or more from being sign-extended into a
    // unit such as 0xFF80.
    for (size_t i = 0; i < count; i++)
        storage[i] = char16_t(static_cast<unsigned char>(text[i]));
    return new (memory) CStringInternals(storage, UInt32(count), platform::isASCII(text, count), false);
}

// MARK: Helpers

static platform::TextEncoding sTextEncoding(UInt32 encoding)
{
    // A value without a case of its own, kEncodingUTF8 among them, is treated as UTF-8.
    switch (encoding) {
    case CString::kEncodingASCII:
        return platform::TextEncoding::kASCII;
    case CString::kEncodingMacRoman:
        return platform::TextEncoding::kMacRoman;
    case CString::kEncodingISOLatin:
        return platform::TextEncoding::kLatin1;
    case CString::kEncodingWindowsLatin1:
        return platform::TextEncoding::kWindowsLatin1;
    case CString::kEncodingUTF16:
    case CString::kEncodingUnicode:
        return platform::TextEncoding::kUTF16Host;
    case CString::kEncodingUTF16BE:
        return platform::TextEncoding::kUTF16BE;
    case CString::kEncodingUTF16LE:
        return platform::TextEncoding::kUTF16LE;
    case CString::kEncodingUTF32:
        return platform::TextEncoding::kUTF32Host;
    case CString::kEncodingUTF32BE:
        return platform::TextEncoding::kUTF32BE;
    case CString::kEncodingUTF32LE:
        return platform::TextEncoding::kUTF32LE;
    default:
        return platform::TextEncoding::kUTF8;
    }
}

// Formats with the C library into a new internals; the numeric forms give ASCII only.
__attribute__((format(printf, 1, 2))) static CStringInternals* sFormatASCII(const char* format, ...)
{
    // Enough for ordinary numbers; a result of up to 127 characters plus its NUL is finished in
    // this first pass.
    char buffer[128];
    va_list arguments;
    va_start(arguments, format);
    int count = std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    if (count < 0)
        return &sEmptyInternals;
    if (size_t(count) < sizeof(buffer))
        return CStringInternals::createFromASCII(buffer, size_t(count));

    // The first pass used up the argument list, so it is started afresh for the second, which has
    // the exact size. For example, 1e300 with two decimals has 301 digits, a point and 2 more
    // digits: 304 characters.
    std::string text(size_t(count) + 1, '\0');
    va_start(arguments, format);
    std::vsnprintf(text.data(), text.size(), format, arguments);
    va_end(arguments);
    return CStringInternals::createFromASCII(text.data(), size_t(count));
}

// Decodes 8-bit text; text that is not valid in the encoding gives the undecodable-text message.
static CStringInternals* sDecodeOrMessage(const void* bytes, size_t count, UInt32 encoding, bool external)
{
    platform::TextEncoding textEncoding = sTextEncoding(encoding);
    if ((textEncoding == platform::TextEncoding::kUTF8) || (textEncoding == platform::TextEncoding::kASCII) ||
        (textEncoding == platform::TextEncoding::kLatin1) ||
        (textEncoding == platform::TextEncoding::kWindowsLatin1) ||
        (textEncoding == platform::TextEncoding::kMacRoman)) {
        // In these five encodings the ASCII bytes mean the same characters, so pure ASCII needs no
        // decoding. The wide encodings must not come this way, because their bytes are not one
        // character each.
        if (platform::isASCII(static_cast<const char*>(bytes), count))
            return CStringInternals::createFromASCII(static_cast<const char*>(bytes), count);
    }
    TextUnits units;
    // The message is returned as the constant itself, so a caller can recognise the failure by its
    // address.
    if (!platform::decodeText(bytes, count, textEncoding, external, units))
        return &sUndecodableTextInternals;
    return CStringInternals::create(units);
}

// MARK: Construction

CString::CString() : mInternals(&sEmptyInternals) {}

// Shares the other text unless the maximum really shortens it. The cut is made at a count of
// units, and a maximum of 0 gives the shared empty internals.
CString::CString(const CString& other, const TOptional<UInt32>& maxLength)
{
    if (maxLength.hasValue() && (*maxLength < other.mInternals->mLength))
        mInternals = CStringInternals::create(other.mInternals->mUnits, *maxLength);
    else
        mInternals = other.mInternals->retain();
}

CString::CString(const char* text, UInt32 byteCount, Encoding encoding) : mInternals(&sEmptyInternals)
{
    if (AssertFailIfNil(text))
        return;
    // The count is an upper limit: a NUL within it ends the text earlier, and strnlen() reads no
    // further than the limit when there is none.
    size_t count = (byteCount == kUpToNUL) ? std::strlen(text) : strnlen(text, byteCount);
    mInternals = sDecodeOrMessage(text, count, encoding, false);
}

CString::CString(const std::string& text, Encoding encoding) : mInternals(&sEmptyInternals)
{
    // As with a counted C string, an embedded NUL ends the text.
    mInternals = sDecodeOrMessage(text.data(), strnlen(text.c_str(), text.size()), encoding, false);
}

CString CString::withUTF8OrFallback(const void* text, UInt32 byteCount, Encoding fallback)
{
    // No bytes is an empty text, wherever the (absent) bytes point: an empty chunk's body has no address.
    if (byteCount == 0)
        return CString();
    if (AssertFailIfNil(text))
        return CString();
    const char* bytes = static_cast<const char*>(text);
    size_t count = strnlen(bytes, byteCount);
    CStringInternals* internals = sDecodeOrMessage(bytes, count, kEncodingUTF8, false);
    // Compares addresses, not text, so valid input that happens to spell out the message is not
    // mistaken for a failure. If the fallback can't decode the bytes either, the message is what
    // the caller gets.
    if (internals == &sUndecodableTextInternals)
        internals = sDecodeOrMessage(bytes, count, fallback, false);
    return CString(internals);
}

CString::CString(const UInt16* units, UInt32 count, Encoding encoding) : mInternals(&sEmptyInternals)
{
    if (AssertFailIfNil(units))
        return;
    // This range test depends on the order of the enumeration's values, so changing that order
    // changes what is accepted here.
    if (AssertFailIf((encoding < kEncodingUTF16) || (encoding > kEncodingUTF16LE)))
        return;
    if ((encoding == kEncodingUTF16) || (encoding == kEncodingUnicode)) {
        // Units in host order are copied as they are, without validation, so lone surrogates can
        // enter a text here. Later conversions have to deal with them.
        mInternals = CStringInternals::create(reinterpret_cast<const char16_t*>(units), count);
        return;
    }
    // The count is widened before it is multiplied, so the number of bytes can't overflow 32 bits.
    mInternals = sDecodeOrMessage(units, size_t(count) * 2, encoding, false);
}

CString::CString(const UInt32* units, UInt32 count, Encoding encoding) : mInternals(&sEmptyInternals)
{
    if (AssertFailIfNil(units))
        return;
    // Only the two encodings with an explicit byte order are accepted; kEncodingUTF32 fails the
    // check and leaves the text empty.
    if (AssertFailIf((encoding != kEncodingUTF32BE) && (encoding != kEncodingUTF32LE)))
        return;
    mInternals = sDecodeOrMessage(units, size_t(count) * 4, encoding, false);
}

CString::CString(Float32 value, UInt32 width, UInt32 decimals, bool zeroPad)
    : CString(Float64(value), width, decimals, zeroPad)
{
}

// The width is a minimum that includes the point and the decimals. 3.14159 with width 8 and 2
// decimals gives "00003.14" with zero padding and "    3.14" without. With width 0 there is no
// padding, and it gives "3.14".
CString::CString(Float64 value, UInt32 width, UInt32 decimals, bool zeroPad)
    : mInternals(((width != 0) && zeroPad) ? sFormatASCII("%0*.*f", int(width), int(decimals), value)
                                           : sFormatASCII("%*.*f", int(width), int(decimals), value))
{
}

CString::CString(SInt8 value, UInt32 digits, bool zeroPad) : CString(SInt16(value), digits, zeroPad) {}

// Zero padding uses the precision, which counts digits only, while blank padding uses the width,
// which counts the sign too. With 3 digits, -5 gives "-005" when padded with zeros and " -5" when
// padded with blanks. The wider signed forms work the same way.
CString::CString(SInt16 value, UInt32 digits, bool zeroPad)
    : mInternals((digits == 0) ? sFormatASCII("%hi", value)
                 : zeroPad     ? sFormatASCII("%.*hi", int(digits), value)
                               : sFormatASCII("%*hi", int(digits), value))
{
}

CString::CString(SInt32 value, UInt32 digits, bool zeroPad)
    : mInternals((digits == 0) ? sFormatASCII("%d", value)
                 : zeroPad     ? sFormatASCII("%.*d", int(digits), value)
                               : sFormatASCII("%*d", int(digits), value))
{
}

CString::CString(SInt64 value, UInt32 digits, bool zeroPad)
    : mInternals((digits == 0) ? sFormatASCII("%lld", (long long)value)
                 : zeroPad     ? sFormatASCII("%.*lld", int(digits), (long long)value)
                               : sFormatASCII("%*lld", int(digits), (long long)value))
{
}

CString::CString(UInt8 value, UInt32 digits, bool zeroPad, bool hex)
    : CString(UInt16(value), digits, zeroPad, hex)
{
}

// Hexadecimal applies only when a digit count is given; with 0 digits the value is written in
// decimal. The "0x" prefix is extra to a zero-padded count but part of a blank-padded one: 255
// gives "0x00ff" for 4 digits with zeros, and "  0xff" for 6 with blanks. C's "#" flag adds no
// prefix to the value 0.
CString::CString(UInt16 value, UInt32 digits, bool zeroPad, bool hex)
    : mInternals((digits == 0) ? sFormatASCII("%hu", value)
                 : zeroPad     ? (hex ? sFormatASCII("%#.*x", int(digits), unsigned(value))
                                      : sFormatASCII("%.*hu", int(digits), value))
                               : (hex ? sFormatASCII("%#*x", int(digits), unsigned(value))
                                      : sFormatASCII("%*hu", int(digits), value)))
{
}

CString::CString(UInt32 value, UInt32 digits, bool zeroPad, bool hex)
    : mInternals(
          (digits == 0) ? sFormatASCII("%u", value)
          : zeroPad
              ? (hex ? sFormatASCII("%#.*x", int(digits), value) : sFormatASCII("%.*u", int(digits), value))
              : (hex ? sFormatASCII("%#*x", int(digits), value) : sFormatASCII("%*u", int(digits), value)))
{
}

CString::CString(UInt64 value, UInt32 digits, bool zeroPad, bool hex)
    : mInternals((digits == 0) ? sFormatASCII("%llu", (unsigned long long)value)
                 : zeroPad     ? (hex ? sFormatASCII("%#.*llx", int(digits), (unsigned long long)value)
                                      : sFormatASCII("%.*llu", int(digits), (unsigned long long)value))
                               : (hex ? sFormatASCII("%#*llx", int(digits), (unsigned long long)value)
                                      : sFormatASCII("%*llu", int(digits), (unsigned long long)value)))
{
}

CString::CString(const void* pointer) : mInternals(sFormatASCII("%p", pointer)) {}

CString::CString(const CData& data, Encoding encoding) : mInternals(&sEmptyInternals)
{
    TextUnits units;
    // Decodes the data as an external representation. Unlike the constructors from bytes, a
    // failure here is logged and leaves the empty text, not the undecodable-text message.
    if (!platform::decodeText(data.getBytePtr(), data.getLength(), sTextEncoding(encoding), true, units)) {
        LogErrorCode(kParamError, CString("creating CFStringRef from external representation"));
        return;
    }
    mInternals = CStringInternals::create(units);
}

CString::~CString()
{
    mInternals->release();
}

CString& CString::operator=(const CString& other)
{
    // Retaining before releasing keeps the units alive when both sides share the same internals,
    // including assignment to itself.
    CStringInternals* internals = other.mInternals->retain();
    mInternals->release();
    mInternals = internals;
    return *this;
}

// Builds a new text each time, so appending in a loop copies everything gathered so far at each
// step. Other strings sharing the old internals are not affected.
CString& CString::operator+=(const CString& other)
{
    if (other.mInternals->mLength > 0)
        *this = *this + other;
    return *this;
}

CString CString::operator+(const CString& other) const
{
    // When either side is empty the other is returned as it is, sharing its internals, so nothing
    // is copied.
    if (other.mInternals->mLength == 0)
        return *this;
    if (mInternals->mLength == 0)
        return other;
    TextUnits units;
    units.reserve(size_t(mInternals->mLength) + other.mInternals->mLength);
    units.append(mInternals->view());
    units.append(other.mInternals->view());
    return CString(CStringInternals::create(units));
}

// MARK: Access

UInt32 CString::getLength() const
{
    return mInternals->mLength;
}

const UniChar* CString::getUnicodeChars() const
{
    // The pointer stays good only while some string holds these internals; assigning to this
    // string may free them. Dynamic text has no NUL at the end, so it must be read together with
    // getLength().
    return mInternals->mUnits;
}

// MARK: Conversion

CCharBuffer::CCharBuffer(const char* bytes, UInt32 byteCount)
    : mCount(new UInt32(1)), mBytes(static_cast<char*>(std::calloc(size_t(byteCount) + 4, 1))),
      mLength(byteCount)
{
    // Four NULs follow the bytes, so the buffer ends properly in the wide encodings too.
    if ((bytes != nullptr) && (byteCount > 0))
        std::memcpy(mBytes, bytes, byteCount);
}

CCharBuffer::CCharBuffer(const CCharBuffer& other)
    : mCount(other.mCount), mBytes(other.mBytes), mLength(other.mLength)
{
    // Relaxed order is enough for taking a reference, because the other buffer already holds one
    // and keeps the count and the bytes alive meanwhile.
    std::atomic_ref<UInt32>(*mCount).fetch_add(1, std::memory_order_relaxed);
}

CCharBuffer& CCharBuffer::operator=(const CCharBuffer& other)
{
    if (this != &other) {
        // The other buffer's reference is taken first. If both already share the same bytes, the
        // destructor call then can't bring the count to zero and free what is about to be stored.
        std::atomic_ref<UInt32>(*other.mCount).fetch_add(1, std::memory_order_relaxed);
        this->~CCharBuffer();
        mCount = other.mCount;
        mBytes = other.mBytes;
        mLength = other.mLength;
    }
    return *this;
}

CCharBuffer::~CCharBuffer()
{
    // fetch_sub() returns the count before the subtraction, so 1 means this was the last holder.
    // The acquire-release order makes the other holders' use of the bytes finish before they are
    // freed.
    if (std::atomic_ref<UInt32>(*mCount).fetch_sub(1, std::memory_order_acq_rel) == 1) {
        std::free(mBytes);
        delete mCount;
    }
}

CCharBuffer CString::getCString(Encoding encoding) const
{
    std::string bytes;
    // A loss byte of 0 is passed here, and if the encoding fails the result is an empty buffer.
    // That buffer still has its terminating NULs, so it can be read as an empty C string.
    if (!platform::encodeText(mInternals->mUnits, mInternals->mLength, sTextEncoding(encoding), 0, false,
                              bytes))
        return CCharBuffer(nullptr, 0);
    return CCharBuffer(bytes.data(), UInt32(bytes.size()));
}

std::string CString::getUTF8String() const
{
    const CStringInternals* internals = mInternals;
    // ASCII units are their own UTF-8 bytes, so they are narrowed one by one without the encoder.
    if (internals->mIsASCII) {
        std::string text(internals->mLength, '\0');
        for (UInt32 i = 0; i < internals->mLength; i++)
            text[i] = char(internals->mUnits[i]);
        return text;
    }
    // A lone surrogate has no UTF-8 form; it shows as a question mark.
    std::string text;
    platform::encodeText(internals->mUnits, internals->mLength, platform::TextEncoding::kUTF8, '?', false,
                         text);
    return text;
}

UInt32 CString::getByteCount(Encoding encoding, UInt8 lossByte, bool isExternalRepresentation) const
{
    platform::TextEncoding textEncoding = sTextEncoding(encoding);
    // One byte per unit holds only for ASCII text in these 8-bit encodings. An external
    // representation is measured by encoding it, since it may hold more than the characters.
    if (mInternals->mIsASCII && !isExternalRepresentation &&
        ((textEncoding == platform::TextEncoding::kUTF8) ||
         (textEncoding == platform::TextEncoding::kASCII) ||
         (textEncoding == platform::TextEncoding::kLatin1) ||
         (textEncoding == platform::TextEncoding::kWindowsLatin1) ||
         (textEncoding == platform::TextEncoding::kMacRoman)))
        return mInternals->mLength;
    std::string bytes;
    platform::encodeText(mInternals->mUnits, mInternals->mLength, textEncoding, lossByte,
                         isExternalRepresentation, bytes);
    return UInt32(bytes.size());
}

UInt32 CString::get(char* buffer, UInt32 bufferSize, bool addNull, Encoding encoding) const
{
    if (AssertFailIfNil(buffer))
        return 0;
    if (AssertFailIf(bufferSize == 0))
        return 0;

    // The whole leading characters that fit, stopping at the first one the encoding cannot hold.
    platform::TextEncoding textEncoding = sTextEncoding(encoding);
    // One byte is set aside for the NUL. With a buffer of 1 byte and addNull the room is 0, so
    // only the NUL is written and the result is 1.
    UInt32 room = addNull ? bufferSize - 1 : bufferSize;
    const char16_t* units = mInternals->mUnits;
    UInt32 length = mInternals->mLength;
    UInt32 written = 0;
    char bytes[4];
    for (UInt32 i = 0; i < length;) {
        char32_t c = units[i];
        UInt32 unitCount = 1;
        if ((c >= 0xD800) && (c < 0xDC00) && (i + 1 < length) && (units[i + 1] >= 0xDC00) &&
            (units[i + 1] < 0xE000)) {
            // Joins a surrogate pair into one character, so that it is written whole or not at
            // all. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A surrogate without
            // its partner goes to the encoder alone.
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            unitCount = 2;
        }
        size_t count = platform::encodeCharacter(c, textEncoding, bytes);
        // The size is checked before copying, so a character of several bytes is never cut at the
        // end of the buffer. Stopping here also means that no later, shorter character is put in
        // its place.
        if ((count == 0) || (written + count > room))
            break;
        std::memcpy(buffer + written, bytes, count);
        written += UInt32(count);
        i += unitCount;
    }
    // The terminator is a single byte whatever the encoding, and it is included in the returned
    // count.
    if (addNull) {
        buffer[written] = 0;
        written++;
    }
    return written;
}

UInt32 CString::get(UInt16* buffer, UInt32 count, Encoding encoding) const
{
    if (AssertFailIfNil(buffer))
        return 0;
    if (AssertFailIf((encoding != kEncodingUTF16BE) && (encoding != kEncodingUTF16LE)))
        return 0;
    // Both the limit and the result count units, not bytes. No terminator is added, so the caller
    // has to use the returned count.
    UInt32 n = std::min(count, mInternals->mLength);
    bool bigEndian = encoding == kEncodingUTF16BE;
    UInt8* bytes = reinterpret_cast<UInt8*>(buffer);
    for (UInt32 i = 0; i < n; i++) {
        char16_t unit = mInternals->mUnits[i];
        // Written byte by byte, so the result does not depend on the host's own byte order. The
        // unit 0x1234 becomes 12 34 in big-endian and 34 12 in little-endian.
        bytes[2 * i + (bigEndian ? 0 : 1)] = UInt8(unit >> 8);
        bytes[2 * i + (bigEndian ? 1 : 0)] = UInt8(unit & 0xFF);
    }
    return n;
}

UInt32 CString::getCharacterAtIndex(UInt32 index) const
{
    if (AssertFailIf(index >= mInternals->mLength))
        return 0;
    return mInternals->mUnits[index];
}

// MARK: Numbers

static locale_t sCLocale()
{
    // Created on first use and kept for the life of the process. Parsing with it keeps the decimal
    // point a "." even if the program has set another locale.
    static locale_t sLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    return sLocale;
}

Float64 CString::getFloat64() const
{
    // Leading blanks, an optional sign, digits with an optional point, an optional exponent; nothing else
    // (no hexadecimal, infinity or NaN forms) is read, and the point is always ".".
    std::string text = getUTF8String();
    const char* p = text.c_str();
    while ((*p == ' ') || (*p == '\t') || (*p == '\n') || (*p == '\r') || (*p == '\f') || (*p == '\v'))
        p++;
    const char* start = p;
    if ((*p == '+') || (*p == '-'))
        p++;
    size_t digits = 0;
    for (; (*p >= '0') && (*p <= '9'); p++)
        digits++;
    if (*p == '.')
        for (p++; (*p >= '0') && (*p <= '9'); p++)
            digits++;
    // At least one digit is needed on either side of the point: ".5" and "5." are numbers, while
    // "." or "-" alone gives 0.
    if (digits == 0)
        return 0;
    if ((*p == 'e') || (*p == 'E')) {
        const char* exponent = p + 1;
        if ((*exponent == '+') || (*exponent == '-'))
            exponent++;
        // The exponent is taken only if a digit follows it. "1e" and "1e+" are read as 1, because
        // p then still stands before the "e".
        if ((*exponent >= '0') && (*exponent <= '9')) {
            for (p = exponent; (*p >= '0') && (*p <= '9'); p++) {
            }
        }
    }
    // Only the part scanned above goes to strtod_l(), which would otherwise accept more forms. "
    // -1.5e3kg" passes "-1.5e3" and gives -1500, and "0x10" passes "0".
    std::string number(start, size_t(p - start));
    return strtod_l(number.c_str(), nullptr, sCLocale());
}

Float32 CString::getFloat32() const
{
    // Narrowing a double beyond the single-precision range is undefined; numbers that would round past the
    // largest float (from halfway between it and 2^128 on) become infinities.
    Float64 value = getFloat64();
    if (std::fabs(value) >= 0x1.ffffffp127)
        return (value > 0) ? std::numeric_limits<Float32>::infinity()
                           : -std::numeric_limits<Float32>::infinity();
    return Float32(value);
}

SInt8 CString::getSInt8(UInt32 base) const
{
    // As with the other integer getters, reading stops at the first character that is no digit in
    // the base, and text without a number gives 0. The narrow forms cut the result to their size
    // without clamping it: "300" gives 300 - 256 = 44.
    return SInt8(std::strtol(getUTF8String().c_str(), nullptr, int(base)));
}

SInt16 CString::getSInt16(UInt32 base) const
{
    return SInt16(std::strtol(getUTF8String().c_str(), nullptr, int(base)));
}

SInt32 CString::getSInt32(UInt32 base) const
{
    return SInt32(std::strtol(getUTF8String().c_str(), nullptr, int(base)));
}

SInt64 CString::getSInt64(UInt32 base) const
{
    // Has the full width of the C function, which clamps a number out of range to the nearest
    // limit.
    return SInt64(std::strtoll(getUTF8String().c_str(), nullptr, int(base)));
}

UInt8 CString::getUInt8(UInt32 base) const
{
    return UInt8(std::strtoul(getUTF8String().c_str(), nullptr, int(base)));
}

UInt16 CString::getUInt16(UInt32 base) const
{
    return UInt16(std::strtoul(getUTF8String().c_str(), nullptr, int(base)));
}

UInt32 CString::getUInt32(UInt32 base) const
{
    // The C function accepts a minus sign and negates in unsigned arithmetic, so "-1" gives
    // 4294967295.
    return UInt32(std::strtoul(getUTF8String().c_str(), nullptr, int(base)));
}

UInt64 CString::getUInt64(UInt32 base) const
{
    return UInt64(std::strtoull(getUTF8String().c_str(), nullptr, int(base)));
}

OSType CString::getOSType() const
{
    // A shorter text counts as ending in zero bytes.
    std::string text = getUTF8String();
    OSType code = 0;
    // The first byte ends up highest: "ABCD" gives 0x41424344 and "AB" gives 0x41420000. These are
    // UTF-8 bytes, so a character outside ASCII fills more than one of the four places; anything
    // after the fourth byte is ignored.
    for (size_t i = 0; i < 4; i++)
        code = (code << 8) | ((i < text.size()) ? UInt8(text[i]) : 0);
    return code;
}

UInt64 CString::getByteCountFromSizeText() const
{
    static const struct
    {
        const char* mUnit;
        Float64 mFactor;
    } sUnits[] = {
        {"GIB", 1024.0 * 1024.0 * 1024.0},
        {"GB", 1000.0 * 1000.0 * 1000.0},
        {"MIB", 1024.0 * 1024.0},
        {"MB", 1000.0 * 1000.0},
        {"KIB", 1024.0},
        {"KB", 1000.0},
    };
    CString upper = uppercased();
    // The first unit in the table found anywhere in the text decides the factor, and the number is
    // read from the start of the text. "1.5 GB" gives 1500000000 and "1.5 gib" gives 1610612736.
    for (const auto& unit : sUnits) {
        if (upper.contains(CString(unit.mUnit), kCompareFlagsCaseInsensitive)) {
            Float64 value = getFloat64() * unit.mFactor;
            // Written as a negation so that a NaN would also end here, along with zero and
            // negative sizes.
            if (!(value > 0))
                return 0;
            // The constant is 2^64. Converting a double that large to 64 bits is undefined, so it
            // is caught first and the largest value returned.
            if (value >= 18446744073709551616.0)
                return UINT64_MAX;
            return UInt64(value);
        }
    }
    // Without a known unit the text is a plain whole number of bytes, so "1.5" is read as 1.
    return getUInt64(10);
}

CData CString::getData(Encoding encoding, UInt8 lossByte) const
{
    std::string bytes;
    // The text is encoded as an external representation, the counterpart of what the constructor
    // from CData decodes.
    if (!platform::encodeText(mInternals->mUnits, mInternals->mLength, sTextEncoding(encoding), lossByte,
                              true, bytes)) {
        LogErrorCode(kParamError, CString("creating external representation"));
        return CData();
    }
    return CData(bytes.data(), UInt32(bytes.size()), true);
}

// MARK: Pieces

CString CString::getSubString(UInt32 start, TOptional<UInt32> length) const
{
    // A start beyond the end gives the empty text.
    UInt32 total = mInternals->mLength;
    if (start >= total)
        return CString();
    // The length is compared with what is left after the start, not added to the start, so a huge
    // length can't overflow.
    UInt32 count = total - start;
    if (length.hasValue() && (*length < count))
        count = *length;
    // The whole text was asked for, so its internals are shared rather than copied.
    if (count == total)
        return *this;
    return CString(CStringInternals::create(mInternals->mUnits + start, count));
}

CString CString::replacingSubStrings(const CString& find, const CString& replacement) const
{
    UnitView text = mInternals->view();
    UnitView pattern = find.mInternals->view();
    if (pattern.empty())
        return *this;
    size_t position = text.find(pattern);
    if (position == UnitView::npos)
        return *this;
    TextUnits units;
    size_t from = 0;
    // The search goes on after each match in the original text, so matches don't overlap and
    // replacements are not searched again. Replacing "aa" by "b" in "aaa" gives "ba".
    for (; position != UnitView::npos; position = text.find(pattern, from)) {
        units.append(text.substr(from, position - from));
        units.append(replacement.mInternals->view());
        from = position + pattern.size();
    }
    units.append(text.substr(from));
    return CString(CStringInternals::create(units));
}

CString CString::replacingCharacters(UInt32 start, UInt32 length, const CString& replacement) const
{
    // The range is cut to the end; a start beyond the end appends.
    UnitView text = mInternals->view();
    size_t from = std::min<size_t>(start, text.size());
    // The start was limited to the size first, so this subtraction can't wrap. For "abcdef" with
    // start 4 and length 10, 2 units are replaced and "abcd" is kept.
    size_t count = std::min<size_t>(length, text.size() - from);
    TextUnits units;
    units.reserve(text.size() - count + replacement.mInternals->mLength);
    units.append(text.substr(0, from));
    units.append(replacement.mInternals->view());
    units.append(text.substr(from + count));
    return CString(CStringInternals::create(units));
}

CString::Range CString::find(const CString& other, UInt32 start, TOptional<UInt32> length) const
{
    UInt32 total = mInternals->mLength;
    if (AssertFailIf(start > total))
        return Range{0, 0};
    UInt32 count = length.hasValue() ? *length : total - start;
    // Compared with the remaining units, so start + count can't overflow. A length given
    // explicitly must fit within the text; unlike in getSubString(), it is not cut.
    if (AssertFailIf(count > total - start))
        return Range{0, 0};
    UnitView pattern = other.mInternals->view();
    // A range of length 0 means not found, and an empty pattern gives the same. Callers have to
    // test the length, because a match at the very start also has position 0.
    if (pattern.empty())
        return Range{0, 0};
    size_t position = mInternals->view().substr(start, count).find(pattern);
    if (position == UnitView::npos)
        return Range{0, 0};
    // The position found is relative to the searched part, so the start is added back. Looking for
    // "l" in "hello" from 3 finds it at 0 of "lo" and gives {3, 1}.
    return Range{UInt32(start + position), UInt32(pattern.size())};
}

CString CString::lowercased() const
{
    TextUnits units;
    platform::toLowerCase(mInternals->mUnits, mInternals->mLength, units);
    // If nothing changed, the existing internals are returned and the converted copy is dropped.
    // The converted text may have another length, as some characters change into several.
    return (units == mInternals->view()) ? *this : CString(CStringInternals::create(units));
}

CString CString::uppercased() const
{
    TextUnits units;
    platform::toUpperCase(mInternals->mUnits, mInternals->mLength, units);
    return (units == mInternals->view()) ? *this : CString(CStringInternals::create(units));
}

static inline bool sIsTrimmedWhitespace(char16_t c)
{
    return (c == ' ') || (c == '\t') || (c == '\n') || (c == '\r');
}

CString CString::removingLeadingAndTrailingWhitespace() const
{
    UnitView text = mInternals->view();
    size_t first = 0, last = text.size();
    while ((first < last) && sIsTrimmedWhitespace(text[first]))
        first++;
    // Stopping at first keeps the two scans from crossing: text made only of blanks ends with
    // first equal to last and gives the empty text.
    while ((last > first) && sIsTrimmedWhitespace(text[last - 1]))
        last--;
    return getSubString(UInt32(first), UInt32(last - first));
}

CString CString::removingWhitespace() const
{
    UnitView text = mInternals->view();
    // Text without blanks, the cheap case, is shared and not rebuilt.
    if (std::none_of(text.begin(), text.end(), sIsTrimmedWhitespace))
        return *this;
    TextUnits units;
    units.reserve(text.size());
    for (char16_t c : text)
        if (!sIsTrimmedWhitespace(c))
            units.push_back(c);
    return CString(CStringInternals::create(units));
}

CString CString::removingEnclosingQuotes() const
{
    UnitView text = mInternals->view();
    size_t first = 0, last = text.size();
    // One quote is removed at each end, independently of the other: "\"a" without a closing quote
    // also becomes "a". After a lone quote is taken from the front, the second test sees an empty
    // range and leaves it.
    if ((first < last) && (text[first] == '"'))
        first++;
    if ((last > first) && (text[last - 1] == '"'))
        last--;
    return getSubString(UInt32(first), UInt32(last - first));
}

CString CString::getCommonPrefix(const CString& other) const
{
    UnitView a = mInternals->view(), b = other.mInternals->view();
    size_t count = 0;
    // Compares plain units, so canonically equivalent spellings count as different, and the prefix
    // may end between the halves of a surrogate pair.
    while ((count < a.size()) && (count < b.size()) && (a[count] == b[count]))
        count++;
    return getSubString(0, UInt32(count));
}

TArray<CString> CString::components(const CString& separator, bool includeEmptyComponents) const
{
    TNArray<CString> pieces;
    UnitView text = mInternals->view();
    UnitView pattern = separator.mInternals->view();
    // With nothing to split at, the text itself is the one piece. An empty text gives one empty
    // piece or none, depending on includeEmptyComponents.
    if (pattern.empty() || (text.find(pattern) == UnitView::npos)) {
        if (!text.empty() || includeEmptyComponents)
            pieces.add(*this);
        return pieces;
    }
    size_t from = 0;
    for (;;) {
        size_t position = text.find(pattern, from);
        size_t end = (position == UnitView::npos) ? text.size() : position;
        // "a,,b," split at "," gives "a", "", "b", "" with empty components and "a", "b" without.
        if ((end > from) || includeEmptyComponents)
            pieces.add(getSubString(UInt32(from), UInt32(end - from)));
        if (position == UnitView::npos)
            break;
        from = position + pattern.size();
    }
    return pieces;
}

TArray<CString> CString::getQuotedComponents(const CString& separator) const
{
    TNArray<CString> pieces;
    UnitView text = mInternals->view();
    UnitView pattern = separator.mInternals->view();
    TextUnits piece;
    bool quoted = false;
    for (size_t i = 0; i < text.size();) {
        char16_t c = text[i];
        if (c == '"') {
            // Quotes only switch the state and are not kept, so a separator between them is
            // ordinary text: a,"b,c",d gives "a", "b,c" and "d". An unclosed quote lasts to the
            // end of the text.
            quoted = !quoted;
            i++;
        } else if (!quoted && !pattern.empty() && (text.substr(i, pattern.size()) == pattern)) {
            pieces.add(CString(CStringInternals::create(piece)));
            piece.clear();
            i += pattern.size();
        } else {
            piece.push_back(c);
            i++;
        }
    }
    // The last piece is added only if it has text, while empty pieces between separators are kept:
    // "a,,b," gives "a", "" and "b".
    if (!piece.empty())
        pieces.add(CString(CStringInternals::create(piece)));
    return pieces;
}

// MARK: Comparison

static inline bool sIsDigit(char16_t c)
{
    return (c >= '0') && (c <= '9');
}

// Compares code units, with runs of digits by value when numeric. The map applies to every unit first.
template <typename Map>
static int sCompareUnits(const char16_t* a, size_t aCount, const char16_t* b, size_t bCount, bool numeric,
                         Map map)
{
    // The two positions are separate because equal numbers may have different lengths, such as
    // "007" and "7".
    size_t i = 0, j = 0;
    while ((i < aCount) && (j < bCount)) {
        char16_t ca = map(a[i]), cb = map(b[j]);
        if (numeric && sIsDigit(ca) && sIsDigit(cb)) {
            // Finds where both runs of digits end, then steps over the leading zeros. The runs are
            // read unmapped, which works because both maps in use leave digits as they are.
            size_t aEnd = i, bEnd = j;
            while ((aEnd < aCount) && sIsDigit(a[aEnd]))
                aEnd++;
            while ((bEnd < bCount) && sIsDigit(b[bEnd]))
                bEnd++;
            while ((i < aEnd) && (a[i] == '0'))
                i++;
            while ((j < bEnd) && (b[j] == '0'))
                j++;
            // Without leading zeros the number with more digits is the larger, so no value is
            // computed and runs of any length work. "a10" comes after "a9" because 2 digits beat
            // 1; runs of equal length are decided by the first differing digit.
            if (aEnd - i != bEnd - j)
                return (aEnd - i < bEnd - j) ? -1 : 1;
            for (; i < aEnd; i++, j++)
                if (a[i] != b[j])
                    return (a[i] < b[j]) ? -1 : 1;
            // The numbers are equal and both positions stand after their runs, so the comparison
            // continues there. "file007" and "file7" therefore compare equal when numeric.
            continue;
        }
        if (ca != cb)
            return (ca < cb) ? -1 : 1;
        i++;
        j++;
    }
    // All units up to the end of one text matched, so the text that still has units left comes
    // later.
    if (i < aCount)
        return 1;
    if (j < bCount)
        return -1;
    return 0;
}

static inline char16_t sIdentity(char16_t c)
{
    return c;
}
static inline char16_t sASCIILower(char16_t c)
{
    return ((c >= 'A') && (c <= 'Z')) ? char16_t(c + 32) : c;
}

// The form a text is compared in without a collator: case-folded when case is ignored, decomposed (NFD)
// when canonically equivalent spellings are to compare equal.
static const char16_t* sComparisonForm(const CStringInternals* internals, bool caseInsensitive,
                                       bool nonliteral, TextUnits& storage, size_t& count)
{
    // The result points either into the internals or into storage, so both must outlive its use.
    // Storage stays empty when neither option asks for a changed form.
    const char16_t* units = internals->mUnits;
    count = internals->mLength;
    if (caseInsensitive && nonliteral) {
        TextUnits folded, decomposed;
        // Decomposing first separates the marks from their letters, so that both spellings of a
        // letter fold alike. Folding can leave text that is no longer decomposed, which is why it
        // is normalised once more afterwards.
        platform::normalize(units, count, platform::NormalForm::kNFD, decomposed);
        platform::foldCase(decomposed.data(), decomposed.size(), folded);
        platform::normalize(folded.data(), folded.size(), platform::NormalForm::kNFD, storage);
    } else if (caseInsensitive)
        platform::foldCase(units, count, storage);
    else if (nonliteral)
        platform::normalize(units, count, platform::NormalForm::kNFD, storage);
    else
        return units;
    count = storage.size();
    return storage.data();
}

static int sCompareWithoutCollator(const CStringInternals* a, const CStringInternals* b, UInt32 flags)
{
    bool caseInsensitive = (flags & CString::kCompareFlagsCaseInsensitive) != 0;
    bool nonliteral = (flags & CString::kCompareFlagsNonliteral) != 0;
    bool numeric = (flags & CString::kCompareFlagsNumerically) != 0;
    // For ASCII, decomposition changes nothing and case folding is just lowering A to Z, so the
    // units can be compared in place, without any storage.
    if (a->mIsASCII && b->mIsASCII)
        return caseInsensitive
                   ? sCompareUnits(a->mUnits, a->mLength, b->mUnits, b->mLength, numeric, sASCIILower)
                   : sCompareUnits(a->mUnits, a->mLength, b->mUnits, b->mLength, numeric, sIdentity);
    TextUnits aStorage, bStorage;
    size_t aCount, bCount;
    const char16_t* aUnits = sComparisonForm(a, caseInsensitive, nonliteral, aStorage, aCount);
    const char16_t* bUnits = sComparisonForm(b, caseInsensitive, nonliteral, bStorage, bCount);
    return sCompareUnits(aUnits, aCount, bUnits, bCount, numeric, sIdentity);
}

static bool sAreCanonicallyEquivalent(const CStringInternals* a, const CStringInternals* b)
{
    if ((a == b) || (a->view() == b->view()))
        return true;
    // Two different ASCII texts can't be equivalent. If only one is ASCII they still can be: the
    // Kelvin sign U+212A decomposes to a plain "K".
    if (a->mIsASCII && b->mIsASCII)
        return false;
    // Different texts that are both composed (NFC, as nearly all text is) are not equivalent.
    if (platform::isNormalized(a->mUnits, a->mLength, platform::NormalForm::kNFC) &&
        platform::isNormalized(b->mUnits, b->mLength, platform::NormalForm::kNFC))
        return false;
    TextUnits aForm, bForm;
    // At least one text is not composed, so both are brought to the same decomposed form, in which
    // equivalent texts have identical units.
    platform::normalize(a->mUnits, a->mLength, platform::NormalForm::kNFD, aForm);
    platform::normalize(b->mUnits, b->mLength, platform::NormalForm::kNFD, bForm);
    return aForm == bForm;
}

SInt32 CString::compareTo(const CString& other, UInt32 compareFlags) const
{
    const CStringInternals* a = mInternals;
    const CStringInternals* b = other.mInternals;
    // Identical units are equal under any flags, so this shortcut holds for the collator as well.
    if ((a == b) || (a->view() == b->view()))
        return 0;
    // Only the low five bits are used, and equals() applies the same mask; the two must stay in
    // step.
    compareFlags &= 0x1F;
    if ((compareFlags & kCompareFlagsLocalized) != 0) {
        // The collator orders; texts it finds equal are ordered as without it, so that only texts that are
        // equal in that sense too compare equal (and equal texts hash alike).
        platform::SCollationOptions options;
        options.mCaseInsensitive = (compareFlags & kCompareFlagsCaseInsensitive) != 0;
        options.mNumeric = (compareFlags & kCompareFlagsNumerically) != 0;
        options.mNormalize = (compareFlags & kCompareFlagsNonliteral) != 0;
        int result = platform::compareCollated(a->mUnits, a->mLength, b->mUnits, b->mLength, options,
                                               a->mIsASCII && b->mIsASCII);
        if (result != 0)
            return result;
    }
    return sCompareWithoutCollator(a, b, compareFlags);
}

bool CString::equals(const CString& other, UInt32 compareFlags) const
{
    // Non-literal and case-significant, with or without the collator: equal exactly when canonically
    // equivalent (a collator with normalisation finds canonically equivalent texts equal).
    UInt32 flags = compareFlags & 0x1F & ~UInt32(kCompareFlagsBackwards | kCompareFlagsLocalized);
    if (flags == kCompareFlagsNonliteral)
        return sAreCanonicallyEquivalent(mInternals, other.mInternals);
    // Other flag combinations depend on the ordering, so equal means here that compareTo() finds
    // no difference. Numeric comparison, for one, makes "007" equal to "7".
    return compareTo(other, compareFlags) == 0;
}

bool CString::operator==(const CString& other) const
{
    // hashInto() relies on this definition of equality. If one changes the other has to follow, or
    // equal texts would get different hashes.
    return sAreCanonicallyEquivalent(mInternals, other.mInternals);
}

bool CString::contains(const CString& other, UInt32 compareFlags) const
{
    const CStringInternals* text = mInternals;
    const CStringInternals* pattern = other.mInternals;
    // An empty pattern is not found in any text, unlike in hasPrefix() and hasSuffix(), where it
    // matches.
    if ((pattern->mLength == 0) || (text->mLength == 0))
        return false;
    bool caseInsensitive = (compareFlags & kCompareFlagsCaseInsensitive) != 0;
    bool nonliteral = (compareFlags & kCompareFlagsNonliteral) != 0;
    if ((compareFlags & kCompareFlagsLocalized) != 0) {
        platform::SCollationOptions options;
        options.mCaseInsensitive = caseInsensitive;
        options.mNormalize = nonliteral;
        return platform::findCollated(text->mUnits, text->mLength, pattern->mUnits, pattern->mLength,
                                      options);
    }

    // Non-literal matching makes no difference between two ASCII texts, as they hold no combining
    // marks, so only case has to be considered.
    if (text->mIsASCII && pattern->mIsASCII) {
        UnitView t = text->view(), p = pattern->view();
        if (!caseInsensitive)
            return t.find(p) != UnitView::npos;
        auto same = [](char16_t a, char16_t b) { return sASCIILower(a) == sASCIILower(b); };
        return std::search(t.begin(), t.end(), p.begin(), p.end(), same) != t.end();
    }
    TextUnits textStorage, patternStorage;
    size_t textCount, patternCount;
    const char16_t* t = sComparisonForm(text, caseInsensitive, nonliteral, textStorage, textCount);
    const char16_t* p = sComparisonForm(pattern, caseInsensitive, nonliteral, patternStorage, patternCount);
    UnitView textView(t, textCount), patternView(p, patternCount);
    // A rejected match moves the search on by one unit, not by the pattern's length, so a match
    // overlapping the rejected one is still tried.
    for (size_t position = textView.find(patternView); position != UnitView::npos;
         position = textView.find(patternView, position + 1)) {
        // Non-literal: a match must not end inside a character's sequence of combining marks.
        size_t end = position + patternCount;
        // Searching "e" in a text that is just "é" matches the first unit of its decomposed form
        // U+0065 U+0301, but the next unit is a mark with a combining class other than 0, so that
        // match is passed over.
        if (!nonliteral || (end == textCount) || (platform::getCombiningClass(t[end]) == 0))
            return true;
    }
    return false;
}

bool CString::hasPrefix(const CString& other) const
{
    // Compares units exactly, with neither folding nor normalisation, so a composed and a
    // decomposed "é" are different here although == finds them equal.
    return mInternals->view().starts_with(other.mInternals->view());
}

bool CString::hasSuffix(const CString& other) const
{
    return mInternals->view().ends_with(other.mInternals->view());
}

bool CString::isValidEmailAddress() const
{
    static const char* const sTopLevelDomains[] = {"aero", "biz",  "com",    "edu",  "gov", "jobs", "info",
                                                   "mil",  "mobi", "museum", "name", "net", "org"};
    TArray<CString> pieces = components(CString("@"), true);
    if (pieces.getCount() < 2)
        return false;
    // Only what follows the last "@" is examined from here on. It must have at least two parts
    // separated by periods, none of them empty.
    TArray<CString> parts = pieces.getLastItem().components(mPeriod, true);
    if (parts.getCount() < 2)
        return false;
    for (UInt32 i = 0; i < parts.getCount(); i++)
        if (parts[i].isEmpty())
            return false;
    const CString& topLevelDomain = parts.getLastItem();
    for (const char* domain : sTopLevelDomains)
        if (topLevelDomain.equals(CString(domain), kCompareFlagsDefault))
            return true;
    // A last part that is not in the table is accepted if it is exactly two units long, whatever
    // those units are.
    return topLevelDomain.getLength() == 2;
}

void CString::hashInto(CStringHasher& hasher) const
{
    // Over the UTF-8 bytes of the composed form (NFC), so that texts equal under == hash alike; for
    // composed text these are its own UTF-8 bytes.
    const CStringInternals* internals = mInternals;
    if (internals->mIsASCII) {
        // The bytes are handed over in blocks of up to 256, while the path below cuts at other
        // places. As an ASCII and a non-ASCII text can be equal, the hash has to depend on the
        // bytes alone and not on how they are split into calls.
        char bytes[256];
        for (UInt32 i = 0; i < internals->mLength;) {
            UInt32 count = std::min<UInt32>(internals->mLength - i, sizeof(bytes));
            for (UInt32 k = 0; k < count; k++)
                bytes[k] = char(internals->mUnits[i + k]);
            hasher.add(bytes, count);
            i += count;
        }
        return;
    }
    TextUnits composed;
    const char16_t* units = internals->mUnits;
    size_t count = internals->mLength;
    // Text that is already composed is hashed from its own units without a copy. Otherwise units
    // and count are moved to the composed text, which must stay alive until the loop is done.
    if (!platform::isNormalized(units, count, platform::NormalForm::kNFC)) {
        platform::normalize(units, count, platform::NormalForm::kNFC, composed);
        units = composed.data();
        count = composed.size();
    }
    // A lone surrogate has no UTF-8 form; it counts as a question mark.
    char bytes[256];
    size_t used = 0;
    for (size_t i = 0; i < count;) {
        char32_t c = units[i++];
        if ((c >= 0xD800) && (c < 0xDC00) && (i < count) && (units[i] >= 0xDC00) && (units[i] < 0xE000))
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i++] - 0xDC00);
        // Makes sure that 4 bytes are free, the longest UTF-8 form, before a character is encoded
        // directly into the buffer. It is emptied once more than 252 bytes are used.
        if (used > sizeof(bytes) - 4) {
            hasher.add(bytes, used);
            used = 0;
        }
        size_t n = platform::encodeCharacter(c, platform::TextEncoding::kUTF8, bytes + used);
        if (n == 0)
            bytes[used++] = '?';
        else
            used += n;
    }
    hasher.add(bytes, used);
}

// MARK: Formatting

CString CString::forOSType(OSType osType, bool quoted)
{
    // The highest byte comes first, the order getOSType() reads, and the fifth byte ends the C
    // string. A zero byte ends it sooner and the format then pads on the left: 0x41420000 gives "
    // AB".
    char code[5] = {char(osType >> 24), char(osType >> 16), char(osType >> 8), char(osType), 0};
    return quoted ? withFormat("'%4.4s'", code) : withFormat("%4.4s", code);
}

// The decimal digits of a value in groups of three, with "," between the groups when asked for.
static std::string sGroupedDigits(UInt64 value, bool separators)
{
    std::string digits = std::to_string(value);
    if (!separators)
        return digits;
    std::string grouped;
    for (size_t i = 0; i < digits.size(); i++) {
        // A comma goes before a digit when the number of digits from it to the end is a multiple
        // of three. For 1234567 that happens with 6 and 3 digits left, giving "1,234,567".
        if ((i > 0) && ((digits.size() - i) % 3 == 0))
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

static std::string sTwoDecimals(Float64 value)
{
    return CString(value, 0, 2, false).getUTF8String();
}

CString CString::forByteCount(UInt64 value, UInt32 flags)
{
    // One system of units: its flags, thresholds, divisors and names. The code below is written
    // once against this table and serves both systems.
    struct SUnits
    {
        UInt32 mShortForm, mExactCount, mSeparators, mBytesWord;
        UInt64 mGiga, mMega, mKilo; // the thresholds of the short form
        Float64 mGigaDivisor, mMegaDivisor, mKiloDivisor;
        const char* mGigaName;
        const char* mMegaName;
        const char* mKiloName;
    };
    // The thresholds are not the divisors, so a value may stay in the smaller unit: 1000000 is
    // below 1000001 and gives "1000.00KB", and 3997 is still written as "3997 bytes" in the short
    // form.
    static const SUnits s1000 = {kByteCount1000ShortForm,
                                 kByteCount1000ExactCount,
                                 kByteCount1000Separators,
                                 kByteCount1000BytesWord,
                                 1000000001,
                                 1000001,
                                 3998,
                                 1e9,
                                 1e6,
                                 1e3,
                                 "GB",
                                 "MB",
                                 "KB"};
    static const SUnits s1024 = {kByteCount1024ShortForm,
                                 kByteCount1024ExactCount,
                                 kByteCount1024Separators,
                                 kByteCount1024BytesWord,
                                 1073741825,
                                 1024001,
                                 4098,
                                 1073741824.0,
                                 1048576.0,
                                 1024.0,
                                 "GiB",
                                 "MiB",
                                 "KiB"};

    std::string text;
    // Units of 1000 win over units of 1024 if both are asked for, and either wins over money. With
    // none of the three flags the result is the empty text.
    const SUnits* units = ((flags & kByteCount1000Units) != 0)   ? &s1000
                          : ((flags & kByteCount1024Units) != 0) ? &s1024
                                                                 : nullptr;
    if (units != nullptr) {
        bool shortForm = (flags & units->mShortForm) != 0;
        bool exactCount = (flags & units->mExactCount) != 0;
        if (shortForm) {
            if (value >= units->mGiga)
                text = sTwoDecimals(Float64(value) / units->mGigaDivisor) + units->mGigaName;
            else if (value >= units->mMega)
                text = sTwoDecimals(Float64(value) / units->mMegaDivisor) + units->mMegaName;
            else if (value >= units->mKilo)
                text = sTwoDecimals(Float64(value) / units->mKiloDivisor) + units->mKiloName;
            else if (!exactCount)
                text = std::to_string(value) + " bytes";
        }
        if (exactCount) {
            // The exact count goes into parentheses only after a short form that was really
            // written. With every option in units of 1000, 1500000 gives "1.50MB (1,500,000
            // bytes)", while 2000 gives just "2,000 bytes".
            bool parentheses = shortForm && (value >= units->mKilo);
            if (parentheses)
                text += " (";
            text += sGroupedDigits(value, (flags & units->mSeparators) != 0);
            if ((flags & units->mBytesWord) != 0)
                text += " bytes";
            if (parentheses)
                text += ")";
        }
    } else if ((flags & kByteCountMoney) != 0) {
        if ((flags & kByteCountMoneySign) != 0)
            text += "$";
        // The value counts cents: 123456 with sign, grouping and cents gives "$1,234.56". Without
        // the cents flag the remainder is dropped, not rounded.
        text += sGroupedDigits(value / 100, (flags & kByteCountMoneyGrouping) != 0);
        if ((flags & kByteCountMoneyCents) != 0) {
            char cents[8];
            // Two digits with a leading zero, so that 5 cents become ".05" and not ".5".
            std::snprintf(cents, sizeof(cents), ".%02u", unsigned(value % 100));
            text += cents;
        }
    }
    return CString(CStringInternals::createFromASCII(text.data(), text.size()));
}

CString CString::withFormat(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    CString result = withFormatArguments(format, arguments);
    va_end(arguments);
    return result;
}

CString CString::withFormatArguments(const char* format, va_list arguments)
{
    if (AssertFailIfNil(format))
        return CString();
    char buffer[256];
    va_list copy;
    // Formatting uses up an argument list. The first pass works on a copy, so that the original is
    // still unread if a second pass is needed.
    va_copy(copy, arguments);
    int count = std::vsnprintf(buffer, sizeof(buffer), format, copy);
    va_end(copy);
    if (count <= 0)
        return CString();
    std::string heap;
    const char* text = buffer;
    // count leaves out the NUL, so a result of 256 characters or more was cut short in the buffer.
    // It is formatted again into a string with room for the NUL.
    if (size_t(count) >= sizeof(buffer)) {
        heap.resize(size_t(count) + 1);
        std::vsnprintf(heap.data(), heap.size(), format, arguments);
        text = heap.data();
    }
    // The program's texts are UTF-8; 8-bit text that is not UTF-8 is read as Mac OS Roman, as the format
    // itself was, which never fails.
    TextUnits units;
    // Plain ASCII, the usual result, goes straight into new internals without being decoded.
    if (platform::isASCII(text, size_t(count)))
        return CString(CStringInternals::createFromASCII(text, size_t(count)));
    if (!platform::decodeText(text, size_t(count), platform::TextEncoding::kUTF8, false, units))
        platform::decodeText(text, size_t(count), platform::TextEncoding::kMacRoman, false, units);
    return CString(CStringInternals::create(units));
}

bool CString::isCharacterInSet(UInt32 character, CharacterSet characterSet)
{
    if (characterSet > kCharacterSetSymbol)
        return false;
    // The set's number is cast directly to the platform's class, so both enumerations must list
    // their members in the same order. The check above keeps out numbers past the last set.
    return platform::isCharacterInClass(char32_t(character), platform::CharacterClass(characterSet));
}

int CString::compareStringsProc(const CString& string1, const CString& string2, void* compareFlags)
{
    // The flags arrive as a pointer to a UInt32, which must still exist while sorting goes on. A
    // null pointer means no flags, a plain comparison of units.
    UInt32 flags = (compareFlags != nullptr) ? *static_cast<const UInt32*>(compareFlags) : 0;
    return string1.compareTo(string2, flags);
}
