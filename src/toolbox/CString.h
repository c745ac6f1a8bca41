// The program's one text value: immutable Unicode text held as UTF-16 code units, cheap to copy (the
// storage is shared, with an atomic count), usable as a dictionary key and set member. Lengths, indexes
// and ranges count UTF-16 code units: a character outside the Basic Multilingual Plane counts two.
#pragma once

#include "toolbox/CArray.h"
#include "toolbox/CData.h"
#include "toolbox/Equatable.h"
#include "toolbox/Optional.h"

#include <cstdarg>
#include <string>

class CStringInternals;

// The result of CString::getCString: a shared NUL-terminated 8-bit buffer.
class CCharBuffer
{
public:
    CCharBuffer(const char* bytes, UInt32 byteCount);
    CCharBuffer(const CCharBuffer& other);
    CCharBuffer& operator=(const CCharBuffer& other);
    ~CCharBuffer();

    const char* operator*() const { return mBytes; }
    const char* getBytes() const { return mBytes; }
    UInt32 getLength() const { return mLength; }

private:
    UInt32* mCount;
    char* mBytes;
    UInt32 mLength;
};

class CString : public CHashable
{
public:
    // Encoding indexes; any other index means UTF-8.
    enum Encoding : UInt32 {
        kEncodingASCII = 0,
        kEncodingMacRoman = 1,
        kEncodingUTF8 = 2,
        kEncodingISOLatin = 3,
        kEncodingUTF16 = 4,   // host byte order
        kEncodingUnicode = 5, // host byte order
        kEncodingUTF16BE = 6,
        kEncodingUTF16LE = 7,
        kEncodingUTF32 = 8, // host byte order
        kEncodingUTF32BE = 9,
        kEncodingUTF32LE = 10,
        // Code page 1252, in which most Windows programs wrote 8-bit text; numbered apart from the rest
        // as the system's own encoding numbers do.
        kEncodingWindowsLatin1 = 0x0500,
    };

    // Compare flags; bits above 16 are ignored.
    enum CompareFlags : UInt32 {
        kCompareFlagsNone = 0,
        kCompareFlagsCaseInsensitive = 1,
        kCompareFlagsBackwards = 2,
        kCompareFlagsNonliteral = 4,   // canonically equivalent sequences compare equal
        kCompareFlagsLocalized = 8,    // the collation of the current locale
        kCompareFlagsNumerically = 16, // runs of digits compare by value
        kCompareFlagsDefault = kCompareFlagsNonliteral | kCompareFlagsLocalized,   // 12
        kCompareFlagsSearch = kCompareFlagsDefault | kCompareFlagsCaseInsensitive, // 13
        kCompareFlagsSortDefault = kCompareFlagsSearch | kCompareFlagsNumerically, // 29
    };

    // Character sets for isCharacterInSet.
    enum CharacterSet : UInt32 {
        kCharacterSetControl = 0,
        kCharacterSetWhitespace = 1,
        kCharacterSetWhitespaceAndNewline = 2,
        kCharacterSetDecimalDigit = 3,
        kCharacterSetLetter = 4,
        kCharacterSetLowercaseLetter = 5,
        kCharacterSetUppercaseLetter = 6,
        kCharacterSetNonBase = 7,
        kCharacterSetDecomposable = 8,
        kCharacterSetAlphaNumeric = 9,
        kCharacterSetPunctuation = 10,
        kCharacterSetIllegal = 11,
        kCharacterSetCapitalizedLetter = 12,
        kCharacterSetSymbol = 13,
    };

    // Byte-count text flags.
    enum ByteCountFlags : UInt32 {
        kByteCount1000Units = 0x1,
        kByteCount1000ShortForm = 0x2,
        kByteCount1000ExactCount = 0x4,
        kByteCount1000Separators = 0x8,
        kByteCount1000BytesWord = 0x10,
        kByteCount1024Units = 0x20,
        kByteCount1024ShortForm = 0x40,
        kByteCount1024ExactCount = 0x80,
        kByteCount1024Separators = 0x100,
        kByteCount1024BytesWord = 0x200,
        kByteCountMoney = 0x400,
        kByteCountMoneySign = 0x800,
        kByteCountMoneyGrouping = 0x1000,
        kByteCountMoneyCents = 0x2000,
    };

    struct Range
    {
        UInt32 mStart;
        UInt32 mLength;
        bool operator==(const Range& other) const = default;
    };

    static constexpr UInt32 kUpToNUL = 0xFFFFFFFF;

    CString();
    CString(const CString& other, const TOptional<UInt32>& maxLength = TOptional<UInt32>());
    // 8-bit text in an encoding; byteCount kUpToNUL reads up to the first NUL. Undecodable bytes give
    // the undecodable-text message.
    CString(const char* text, UInt32 byteCount = kUpToNUL, Encoding encoding = kEncodingUTF8);
    CString(const std::string& text, Encoding encoding = kEncodingUTF8);
    // 8-bit text that ought to be UTF-8 but that other programs often wrote in a legacy code page: bytes
    // that are valid UTF-8 are read as UTF-8, any others as the fallback encoding (which decodes every
    // byte), so the text is never replaced by the undecodable-text message. Reads up to the first NUL.
    static CString withUTF8OrFallback(const void* text, UInt32 byteCount, Encoding fallback);
    // UTF-16 code units; encoding 4-7.
    CString(const UInt16* units, UInt32 count, Encoding encoding = kEncodingUTF16);
    // UTF-32 units; encoding 9 or 10.
    CString(const UInt32* units, UInt32 count, Encoding encoding);
    CString(Float32 value, UInt32 width = 0, UInt32 decimals = 0, bool zeroPad = false);
    CString(Float64 value, UInt32 width = 0, UInt32 decimals = 0, bool zeroPad = false);
    CString(SInt8 value, UInt32 digits = 0, bool zeroPad = false);
    CString(SInt16 value, UInt32 digits = 0, bool zeroPad = false);
    CString(SInt32 value, UInt32 digits = 0, bool zeroPad = false);
    CString(SInt64 value, UInt32 digits = 0, bool zeroPad = false);
    CString(UInt8 value, UInt32 digits = 0, bool zeroPad = false, bool hex = false);
    CString(UInt16 value, UInt32 digits = 0, bool zeroPad = false, bool hex = false);
    CString(UInt32 value, UInt32 digits = 0, bool zeroPad = false, bool hex = false);
    CString(UInt64 value, UInt32 digits = 0, bool zeroPad = false, bool hex = false);
    CString(const void* pointer);
    // Bytes decoded as an external representation (a byte-order mark honoured for the Unicode encodings).
    CString(const CData& data, Encoding encoding);
    ~CString() override;

    CString& operator=(const CString& other);
    CString& operator+=(const CString& other);
    CString operator+(const CString& other) const;

    bool operator==(const CEquatable& other) const override
    {
        return *this == static_cast<const CString&>(other);
    }
    // Non-literal, localized, case-sensitive.
    bool operator==(const CString& other) const;
    bool operator!=(const CString& other) const { return !(*this == other); }
    void hashInto(CStringHasher& hasher) const override;

    UInt32 getLength() const;
    bool isEmpty() const { return getLength() == 0; }
    // Direct access to the UTF-16 code units (not NUL-terminated).
    const UniChar* getUnicodeChars() const;

    CCharBuffer getCString(Encoding encoding = kEncodingUTF8) const;
    std::string getUTF8String() const;
    UInt32 getByteCount(Encoding encoding = kEncodingUTF8, UInt8 lossByte = 0,
                        bool isExternalRepresentation = false) const;
    UInt32 get(char* buffer, UInt32 bufferSize, bool addNull = true, Encoding encoding = kEncodingUTF8) const;
    UInt32 get(UInt16* buffer, UInt32 count, Encoding encoding) const;
    UInt32 getCharacterAtIndex(UInt32 index) const;

    Float32 getFloat32() const;
    Float64 getFloat64() const;
    SInt8 getSInt8(UInt32 base = 10) const;
    SInt16 getSInt16(UInt32 base = 10) const;
    SInt32 getSInt32(UInt32 base = 10) const;
    SInt64 getSInt64(UInt32 base = 10) const;
    UInt8 getUInt8(UInt32 base = 10) const;
    UInt16 getUInt16(UInt32 base = 10) const;
    UInt32 getUInt32(UInt32 base = 10) const;
    UInt64 getUInt64(UInt32 base = 10) const;
    OSType getOSType() const;
    UInt64 getByteCountFromSizeText() const;
    CData getData(Encoding encoding = kEncodingUTF8, UInt8 lossByte = 0) const;

    CString getSubString(UInt32 start, TOptional<UInt32> length = TOptional<UInt32>()) const;
    CString replacingSubStrings(const CString& find, const CString& replacement) const;
    CString replacingCharacters(UInt32 start, UInt32 length, const CString& replacement) const;
    Range find(const CString& other, UInt32 start = 0, TOptional<UInt32> length = TOptional<UInt32>()) const;
    CString lowercased() const;
    CString uppercased() const;
    CString removingLeadingAndTrailingWhitespace() const;
    CString removingWhitespace() const;
    CString removingEnclosingQuotes() const;
    CString getCommonPrefix(const CString& other) const;
    TArray<CString> components(const CString& separator, bool includeEmptyComponents = true) const;
    TArray<CString> getQuotedComponents(const CString& separator) const;

    SInt32 compareTo(const CString& other, UInt32 compareFlags = kCompareFlagsSortDefault) const;
    bool equals(const CString& other, UInt32 compareFlags = kCompareFlagsDefault) const;
    bool contains(const CString& other, UInt32 compareFlags = kCompareFlagsDefault) const;
    bool hasPrefix(const CString& other) const;
    bool hasSuffix(const CString& other) const;
    bool isValidEmailAddress() const;

    // The code's four bytes, big-endian, through "'%4.4s'" (quoted) or "%4.4s".
    static CString forOSType(OSType osType, bool quoted = true);
    // The byte-count text of a value, by the ByteCountFlags.
    static CString forByteCount(UInt64 byteCount, UInt32 byteCountFlags);

    static CString withFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static CString withFormatArguments(const char* format, va_list arguments);
    static bool isCharacterInSet(UInt32 character, CharacterSet characterSet);
    // The compare procedure handed to CArray sorts; the user data points to the UInt32 flags.
    static int compareStringsProc(const CString& string1, const CString& string2, void* compareFlags);

    // Storage sharing, for tests and diagnostics.
    bool sharesStorageWith(const CString& other) const { return mInternals == other.mInternals; }

    static const CString mEmpty;
    static const CString mComma;
    static const CString mPeriod;
    static const CString mSpace;
    static const CString mSpaceX4;
    static const CString mTab;
    static const CString mNewline;
    static const CString mReturn;
    static const CString mNewlineReturn;
    static const CString mLineEnd;
    static const CString mUndecodableText;

private:
    friend class CStringInternals;
    // Takes over one reference to the internals.
    constexpr explicit CString(CStringInternals* internals) : mInternals(internals) {}

    CStringInternals* mInternals;
};
