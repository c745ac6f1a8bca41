/*
 * Checks the string class from storage to collation: sharing, encodings, numbers, splitting,
 * comparison, formatting and Base64. Most tests build a CString from bytes, run one operation and
 * compare the UTF-8 text that comes back, using tables of cases. Lengths and indices count UTF-16
 * code units, not bytes or characters. The collation locale is one setting for the whole process,
 * so a test that changes it has to reset it.
 */
#include "toolbox/CString.h"

#include "platform/TextServices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string utf8(const CString& string)
{
    return string.getUTF8String();
}

// Collation depends on the locale: these tests pin the root collation, whatever the machine says.
class StringCollation : public ::testing::Test
{
protected:
    void SetUp() override { platform::setCollationLocale("root"); }
    // The locale outlives the test, so it is reset here for the tests that follow.
    void TearDown() override { platform::setCollationLocale(""); }
};

// MARK: Storage and lengths

TEST(String, CopiesShareStorageAndConstantsAreReady)
{
    CString a("hello");
    CString b(a);
    EXPECT_TRUE(a.sharesStorageWith(b));
    // The optional number is a maximum length. With 3, "hello" is cut to "hel"; 10 exceeds the
    // length, which is no error, and the result simply shares the original's storage.
    CString c(a, TOptional<UInt32>(3));
    EXPECT_EQ(utf8(c), "hel");
    EXPECT_EQ(utf8(CString(a, TOptional<UInt32>(10))), "hello");
    EXPECT_TRUE(CString(a, TOptional<UInt32>(10)).sharesStorageWith(a));

    // Assigning to b changes only what b refers to; a keeps the storage the two had shared.
    b = CString("other");
    EXPECT_EQ(utf8(a), "hello");
    EXPECT_EQ(utf8(b), "other");

    // Empty strings use the storage of the one empty constant, whether they come from no argument
    // or from "".
    EXPECT_TRUE(CString().sharesStorageWith(CString::mEmpty));
    EXPECT_TRUE(CString("").sharesStorageWith(CString::mEmpty));
    EXPECT_EQ(utf8(CString::mSpaceX4), "    ");
    EXPECT_EQ(utf8(CString::mNewlineReturn), "\n\r");
    EXPECT_EQ(utf8(CString::mLineEnd), "\n");
    EXPECT_EQ(utf8(CString::mComma) + utf8(CString::mPeriod) + utf8(CString::mTab) + utf8(CString::mReturn),
              ",.\t\r");
}

TEST(String, CountsUTF16CodeUnits)
{
    // "a", U+1F600 (two units), "é" precomposed, "b".
    CString text("a\xF0\x9F\x98\x80\xC3\xA9"
                 "b");
    // The units are 1 + 2 + 1 + 1 = 5, while the same text takes 1 + 4 + 2 + 1 = 8 bytes in UTF-8.
    EXPECT_EQ(text.getLength(), 5u);
    // U+1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, give 0xD83D and its lower ten,
    // 0x200, give 0xDE00.
    EXPECT_EQ(text.getCharacterAtIndex(1), 0xD83Du);
    EXPECT_EQ(text.getCharacterAtIndex(2), 0xDE00u);
    EXPECT_EQ(utf8(text.getSubString(1, 2)), "\xF0\x9F\x98\x80");
    // The literal is split because b is a hexadecimal digit and would otherwise be read as part of
    // the escape before it.
    EXPECT_EQ(utf8(text.getSubString(3)), "\xC3\xA9"
                                          "b");
    EXPECT_EQ(text.find(CString("b")), (CString::Range{4, 1}));
    EXPECT_EQ(text.find(CString("\xC3\xA9")), (CString::Range{3, 1}));
    // The search starts behind the only "a". Not found is the range {0, 0}; its length of zero
    // tells it from a match at index 0.
    EXPECT_EQ(text.find(CString("a"), 1), (CString::Range{0, 0}));
    EXPECT_EQ(text.getByteCount(), 8u);
}

TEST(String, ConcatenatesAndAppends)
{
    CString a("ab");
    CString b = a + CString("\xC3\xA9");
    EXPECT_EQ(utf8(b), "ab\xC3\xA9");
    EXPECT_EQ(b.getLength(), 3u);
    a += CString("cd");
    EXPECT_EQ(utf8(a), "abcd");
    // Adding an empty string makes no new storage.
    EXPECT_TRUE((a + CString()).sharesStorageWith(a));
}

// MARK: Encodings

struct SDecodeCase
{
    const char* bytes;
    // Bytes to read at most, or kUpToNUL to read as far as the terminator.
    UInt32 count;
    CString::Encoding encoding;
    const char* utf8;
};

TEST(StringEncoding, DecodesEveryEncoding)
{
    // The letter é is the byte E9 in ISO Latin 1 and code page 1252, 8E in Mac Roman, and the pair
    // C3 A9 in UTF-8. The last case begins with a zero byte, the upper half of a UTF-16 unit, so
    // the text ends before its first letter.
    const SDecodeCase cases[] = {
        {"plain", CString::kUpToNUL, CString::kEncodingASCII, "plain"},
        {"\xE9t\xE9", CString::kUpToNUL, CString::kEncodingISOLatin, "\xC3\xA9t\xC3\xA9"},
        {"\x8Et\x8E", CString::kUpToNUL, CString::kEncodingMacRoman, "\xC3\xA9t\xC3\xA9"},
        {"\xC3\xA9", CString::kUpToNUL, CString::kEncodingUTF8, "\xC3\xA9"},
        {"\xC3\xA9", CString::kUpToNUL, CString::Encoding(11), "\xC3\xA9"}, // an unnumbered index is UTF-8
        {"\x80\xE9", CString::kUpToNUL, CString::kEncodingWindowsLatin1, "\xE2\x82\xAC\xC3\xA9"},
        {"abcdef", 3, CString::kEncodingUTF8, "abc"},
        {"ab\0cd", 5, CString::kEncodingUTF8, "ab"}, // a counted text ends at an embedded NUL
        {"\x00"
         "A\x00"
         "B",
         4, CString::kEncodingUTF16BE, ""}, // ... even in a wide encoding
    };
    for (const SDecodeCase& c : cases)
        EXPECT_EQ(utf8(CString(c.bytes, c.count, c.encoding)), c.utf8) << c.bytes << " in " << c.encoding;
}

TEST(StringEncoding, UndecodableTextGivesTheMessage)
{
    // These constructors have no error result: text that cannot be decoded becomes this message.
    const char* message = "<Unable to create string - likely bad characters or wrong encoding>";
    EXPECT_EQ(utf8(CString("caf\xE9", CString::kUpToNUL, CString::kEncodingUTF8)), message);
    EXPECT_EQ(utf8(CString("\xC0\xAF", CString::kUpToNUL, CString::kEncodingUTF8)), message);     // overlong
    EXPECT_EQ(utf8(CString("\xED\xA0\x80", CString::kUpToNUL, CString::kEncodingUTF8)), message); // surrogate
    EXPECT_EQ(utf8(CString("\x80", CString::kUpToNUL, CString::kEncodingASCII)), message);
    // The message is a shared constant, so a failed conversion can be recognised by its storage.
    EXPECT_TRUE(CString("\xFF", CString::kUpToNUL, CString::kEncodingUTF8)
                    .sharesStorageWith(CString::mUndecodableText));
    // One past U+10FFFF, the last Unicode code point.
    const UInt32 bad[] = {0x00110000};
    EXPECT_EQ(utf8(CString(bad, 1, CString::kEncodingUTF32LE)), message);
}

TEST(StringEncoding, ByteEncodingsRoundTripAllBytes)
{
    char bytes[256];
    // Byte 0 is replaced by 1, since a zero would end the counted text at once.
    for (int i = 0; i < 256; i++)
        bytes[i] = char(i == 0 ? 1 : i);
    struct SCase
    {
        CString::Encoding mEncoding;
        std::vector<std::pair<UInt32, UInt32>> mCharacters; // byte, character
    };
    const SCase cases[] = {
        {CString::kEncodingMacRoman, {{0xDB, 0x20AC}, {0xF0, 0xF8FF}}},
        // Code page 1252; the bytes it leaves undefined stand for the control characters of their value.
        {CString::kEncodingWindowsLatin1, {{0x80, 0x20AC}, {0x96, 0x2013}, {0x81, 0x81}, {0xE9, 0xE9}}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mEncoding);
        CString text(bytes, 256, c.mEncoding);
        // One unit for each byte, which is what lets the loop below use the byte value as an
        // index. Index 0 holds the character 1.
        ASSERT_EQ(text.getLength(), 256u);
        for (auto [byte, character] : c.mCharacters)
            EXPECT_EQ(text.getCharacterAtIndex(byte), character) << byte;
        CCharBuffer back = text.getCString(c.mEncoding);
        // The length leaves out the terminator.
        ASSERT_EQ(back.getLength(), 256u);
        EXPECT_EQ(std::memcmp(*back, bytes, 256), 0);
    }
    // A character code page 1252 lacks takes the loss byte.
    EXPECT_EQ(CString("\xE2\x98\x83").getData(CString::kEncodingWindowsLatin1, '?'), CData("?", 1));
}

TEST(StringEncoding, UTF8OrAFallbackNeverGivesTheMessage)
{
    struct SCase
    {
        const char* mName;
        // A std::string rather than a C string, so that a case can contain a NUL and still have
        // its full count.
        std::string mBytes;
        CString::Encoding mFallback;
        const char* mUTF8;
    };
    // In the case with a stray byte, C3 A9 alone would be é. The lone E9 after it makes the whole
    // text invalid, so C3 and A9 are read as two separate characters of code page 1252.
    const SCase cases[] = {
        {"valid UTF-8 stays UTF-8", "\xC3\xA9t\xC3\xA9", CString::kEncodingWindowsLatin1,
         "\xC3\xA9t\xC3\xA9"},
        {"code page 1252",
         "\x93"
         "caf\xE9\x94",
         CString::kEncodingWindowsLatin1,
         "\xE2\x80\x9C"
         "caf\xC3\xA9\xE2\x80\x9D"},
        {"Mac Roman", "caf\x8E \xA5", CString::kEncodingMacRoman, "caf\xC3\xA9 \xE2\x80\xA2"},
        {"ISO Latin 1", "caf\xE9", CString::kEncodingISOLatin, "caf\xC3\xA9"},
        // One bad sequence is enough: the whole text is read in the fallback, never half and half.
        {"UTF-8 with one stray byte", "\xC3\xA9 \xE9", CString::kEncodingWindowsLatin1,
         "\xC3\x83\xC2\xA9 \xC3\xA9"},
        {"ends at a NUL", std::string("ab\0\xFF", 4), CString::kEncodingWindowsLatin1, "ab"},
        {"empty", "", CString::kEncodingMacRoman, ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(utf8(CString::withUTF8OrFallback(c.mBytes.data(), UInt32(c.mBytes.size()), c.mFallback)),
                  c.mUTF8);
    }
    // An empty chunk's body has no bytes at all: no text, and no fault.
    EXPECT_EQ(utf8(CString::withUTF8OrFallback(nullptr, 0, CString::kEncodingMacRoman)), "");
}

TEST(StringEncoding, WideUnitConstructorsTakeByteOrder)
{
    // Four units but three characters: the last two units are the surrogate pair of U+1F600.
    const UInt16 host[] = {0x0041, 0x00E9, 0xD83D, 0xDE00};
    EXPECT_EQ(utf8(CString(host, 4, CString::kEncodingUTF16)), "A\xC3\xA9\xF0\x9F\x98\x80");
    // The count of 2 ends the text before the surrogate pair.
    EXPECT_EQ(utf8(CString(host, 2, CString::kEncodingUnicode)), "A\xC3\xA9");

    const UInt8 bigEndian[] = {0x00, 0x41, 0x00, 0xE9};
    const UInt8 littleEndian[] = {0x41, 0x00, 0xE9, 0x00};
    UInt16 units[2];
    // Copying bytes into the units fixes their order in memory, so the test means the same on any
    // host.
    std::memcpy(units, bigEndian, 4);
    EXPECT_EQ(utf8(CString(units, 2, CString::kEncodingUTF16BE)), "A\xC3\xA9");
    std::memcpy(units, littleEndian, 4);
    EXPECT_EQ(utf8(CString(units, 2, CString::kEncodingUTF16LE)), "A\xC3\xA9");

    // The code points 0001F600 and 00000062 with the high byte first; the next array holds the
    // same two with the low byte first.
    const UInt8 wideBig[] = {0x00, 0x01, 0xF6, 0x00, 0x00, 0x00, 0x00, 0x62};
    const UInt8 wideLittle[] = {0x00, 0xF6, 0x01, 0x00, 0x62, 0x00, 0x00, 0x00};
    UInt32 wide[2];
    std::memcpy(wide, wideBig, 8);
    EXPECT_EQ(utf8(CString(wide, 2, CString::kEncodingUTF32BE)), "\xF0\x9F\x98\x80"
                                                                 "b");
    std::memcpy(wide, wideLittle, 8);
    EXPECT_EQ(utf8(CString(wide, 2, CString::kEncodingUTF32LE)), "\xF0\x9F\x98\x80"
                                                                 "b");

    // Back out as UTF-16 units in a stated byte order.
    CString text("A\xC3\xA9");
    UInt16 out[4] = {};
    // The capacity and the result both count 16-bit units, not bytes, and no terminator is
    // included.
    EXPECT_EQ(text.get(out, 4, CString::kEncodingUTF16BE), 2u);
    EXPECT_EQ(std::memcmp(out, bigEndian, 4), 0);
    // With room for one unit only the A is written, and that is no error.
    EXPECT_EQ(text.get(out, 1, CString::kEncodingUTF16LE), 1u);
    EXPECT_EQ(std::memcmp(out, littleEndian, 2), 0);
}

TEST(StringEncoding, ExternalRepresentationsCarryByteOrderMarks)
{
    CString text("A\xF0\x9F\x98\x80");
    struct SCase
    {
        CString::Encoding encoding;
        // The text is "A" and U+1F600: 1 + 4 bytes in UTF-8, three units or 6 bytes in UTF-16, two
        // units or 8 bytes in UTF-32. The encodings without a stated byte order add a mark, 2
        // bytes for UTF-16 and 4 for UTF-32, which gives 8 and 12.
        UInt32 bytes;
    } cases[] = {
        {CString::kEncodingUTF8, 5},    {CString::kEncodingUTF16, 8},   {CString::kEncodingUTF16BE, 6},
        {CString::kEncodingUTF16LE, 6}, {CString::kEncodingUTF32, 12},  {CString::kEncodingUTF32BE, 8},
        {CString::kEncodingUTF32LE, 8}, {CString::kEncodingUnicode, 8},
    };
    for (const SCase& c : cases) {
        CData data = text.getData(c.encoding);
        EXPECT_EQ(data.getLength(), c.bytes) << c.encoding;
        // The 0 means no loss byte, and true asks for the size with the mark, so that it equals
        // the length of the data.
        EXPECT_EQ(text.getByteCount(c.encoding, 0, true), c.bytes) << c.encoding;
        // Reading the data back must drop the mark instead of keeping it as a character.
        EXPECT_EQ(utf8(CString(data, c.encoding)), utf8(text)) << c.encoding;
    }
    // A mark decides the order of the host-order encodings.
    const UInt8 bigWithMark[] = {0xFE, 0xFF, 0x00, 0x41};
    const UInt8 littleWithMark[] = {0xFF, 0xFE, 0x41, 0x00};
    EXPECT_EQ(utf8(CString(CData(bigWithMark, 4), CString::kEncodingUTF16)), "A");
    EXPECT_EQ(utf8(CString(CData(littleWithMark, 4), CString::kEncodingUTF16)), "A");
    EXPECT_EQ(utf8(CString(CData(bigWithMark, 4), CString::kEncodingUTF16BE)), "A");
}

TEST(StringEncoding, FailedExternalConversionsLogAndGiveEmptyValues)
{
    // Both failing conversions have to run before the capture ends, because their messages are
    // searched for afterwards.
    testing::internal::CaptureStdout();
    // C3 opens a two-byte sequence that never ends. Conversions from and to CData give an empty
    // value on failure, not the message the byte constructors give.
    CString decoded(CData("\xC3", 1), CString::kEncodingUTF8);
    CData encoded = CString("\xC3\xA9t\xC3\xA9").getData(CString::kEncodingASCII);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(decoded.isEmpty());
    EXPECT_TRUE(encoded.isEmpty());
    EXPECT_NE(log.find("creating CFStringRef from external representation"), std::string::npos);
    EXPECT_NE(log.find("creating external representation"), std::string::npos);
    EXPECT_NE(log.find("Core"), std::string::npos);

    // With a loss byte the text converts, each unconvertible character standing as that byte.
    CData lossy = CString("\xC3\xA9t\xC3\xA9").getData(CString::kEncodingASCII, '?');
    EXPECT_EQ(std::string(static_cast<const char*>(lossy.getBytePtr()), lossy.getLength()), "?t?");
    // One byte for each of the three characters, é included, because the loss byte stands in for
    // it.
    EXPECT_EQ(CString("\xC3\xA9t\xC3\xA9").getByteCount(CString::kEncodingASCII, '?'), 3u);
    // Without a loss byte the count stops at the first character ASCII lacks, so only the leading
    // t is counted.
    EXPECT_EQ(CString("t\xC3\xA9t").getByteCount(CString::kEncodingASCII, 0), 1u);
    // ISO Latin 1 has no euro sign. The result is wholly empty; the "a" that would convert is not
    // kept.
    EXPECT_EQ(std::string(*CString("a\xE2\x82\xAC").getCString(CString::kEncodingISOLatin)), "");
}

TEST(StringEncoding, GetNeverSplitsACharacter)
{
    CString text("a\xC3\xA9\xE2\x82\xAC"); // a, é (2 bytes), € (3 bytes)
    char buffer[16];
    // Filled with x so that a zero found later must have been written by the call.
    std::memset(buffer, 'x', sizeof(buffer));
    // A size of 1 leaves room for the terminator alone.
    EXPECT_EQ(text.get(buffer, 1), 1u);
    EXPECT_EQ(buffer[0], 0);

    struct SCase
    {
        UInt32 size;
        bool addNull;
        // Bytes written, terminator included. "a" and é need 1 + 2 + 1 = 4, so a size of 3 yields
        // only "a" and writes 2. The euro sign brings the total to 7, so a size of 6 still stops
        // after é.
        UInt32 written;
        const char* bytes;
    } cases[] = {
        {2, true, 2, "a"},
        {3, true, 2, "a"},
        {4, true, 4, "a\xC3\xA9"},
        {6, true, 4, "a\xC3\xA9"},
        {7, true, 7, "a\xC3\xA9\xE2\x82\xAC"},
        {3, false, 3, "a\xC3\xA9"},
        {16, false, 6, "a\xC3\xA9\xE2\x82\xAC"},
    };
    for (const SCase& c : cases) {
        std::memset(buffer, 'x', sizeof(buffer));
        EXPECT_EQ(text.get(buffer, c.size, c.addNull), c.written) << c.size;
        // Leaves the terminator out of the comparison; the bytes after the written part are not
        // looked at.
        EXPECT_EQ(std::string(buffer, c.written - (c.addNull ? 1 : 0)), c.bytes) << c.size;
        if (c.addNull) {
            EXPECT_EQ(buffer[c.written - 1], 0);
        }
    }
    // Conversion stops at the first character the encoding cannot hold.
    EXPECT_EQ(text.get(buffer, 16, true, CString::kEncodingISOLatin), 3u);
    EXPECT_EQ(std::string(buffer), "a\xE9");
    // The character needs four bytes in UTF-16, which leaves no room for the terminator, so only
    // the terminator is written.
    EXPECT_EQ(CString("\xF0\x9F\x98\x80").get(buffer, 4, true, CString::kEncodingUTF16BE), 1u);
}

TEST(StringDeathTest, BadArgumentsAreFatal)
{
    // A bare nullptr would fit several constructors; the typed pointers choose the one that is
    // meant.
    const char* nullText = nullptr;
    const UInt16* nullUnits = nullptr;
    const UInt32* nullWide = nullptr;
    const UInt16 units[] = {0x41};
    const UInt32 wide[] = {0x41};
    char buffer[4];
    // Braces, because CString(nullText) as a statement would declare a variable. The outer
    // parentheses in the next lines keep the macro from splitting its arguments at the commas.
    EXPECT_DEATH(CString{nullText}, "'nil!'.*CString");
    EXPECT_DEATH((CString{nullUnits, 1, CString::kEncodingUTF16}), "'nil!'.*CString");
    EXPECT_DEATH((CString{nullWide, 1, CString::kEncodingUTF32BE}), "'nil!'.*CString");
    // The 16-bit constructor refuses a byte encoding, and the 32-bit one takes neither UTF-16 nor
    // UTF-32 without a stated byte order.
    EXPECT_DEATH((CString{units, 1, CString::kEncodingUTF8}), "'ASRT'.*CString");
    EXPECT_DEATH((CString{wide, 1, CString::kEncodingUTF32}), "'ASRT'.*CString");
    EXPECT_DEATH((CString{wide, 1, CString::kEncodingUTF16}), "'ASRT'.*CString");
    EXPECT_DEATH(CString("ab").get(static_cast<char*>(nullptr), 4), "'nil!'.*get");
    // A size of 0 has no room even for the terminator.
    EXPECT_DEATH(CString("ab").get(buffer, 0), "'ASRT'.*get");
    UInt16 out[2];
    // Writing units needs a stated byte order, so plain UTF-16 is refused.
    EXPECT_DEATH(CString("ab").get(out, 2, CString::kEncodingUTF16), "'ASRT'.*get");
    // The index equals the length, which is already out of range.
    EXPECT_DEATH(CString("ab").getCharacterAtIndex(2), "'ASRT'.*getCharacterAtIndex");
    // Start 1 plus count 2 reaches 3, beyond the length of 2. The range is not clipped as it is in
    // getSubString.
    EXPECT_DEATH(CString("ab").find(CString("a"), 1, TOptional<UInt32>(2)), "'ASRT'.*find");
}

// MARK: Numbers

TEST(StringNumbers, FormatsLikePrintf)
{
    struct SCase
    {
        // Integers take a width, zero padding and hexadecimal; floating-point numbers take a
        // width, the number of decimals and zero padding. With zeros the width counts digits only,
        // so 8 gives 0x and eight digits and -300 with 5 gives -00300. With spaces it includes
        // prefix and sign, as in "  0xff". A width of 0 prints 255 in decimal even when
        // hexadecimal is asked for.
        CString text;
        const char* expected;
    } cases[] = {
        {CString(UInt32(255), 8, true, true), "0x000000ff"},
        {CString(UInt32(255), 0, true, true), "255"},
        {CString(UInt32(255), 6, false, true), "  0xff"},
        {CString(UInt32(42), 5, true), "00042"},
        {CString(UInt32(42), 5, false), "   42"},
        {CString(UInt8(200)), "200"},
        {CString(UInt16(0xABCD), 4, true, true), "0xabcd"},
        {CString(UInt64(0xFFFFFFFFFFFFFFFFull)), "18446744073709551615"},
        {CString(UInt64(0x123456789ull), 12, true, true), "0x000123456789"},
        {CString(SInt8(-5)), "-5"},
        {CString(SInt16(-300), 5, true), "-00300"},
        {CString(SInt32(-42), 5, false), "  -42"},
        {CString(SInt64(-9000000000ll)), "-9000000000"},
        {CString(SInt64(7), 3, true), "007"},
        {CString(3.14159, 0, 2), "3.14"},
        {CString(3.14159, 8, 3, true), "0003.142"},
        {CString(3.14159, 8, 3, false), "   3.142"},
        {CString(Float32(0.5f), 0, 1), "0.5"},
        {CString::forOSType('abcd', true), "'abcd'"},
        {CString::forOSType('abcd', false), "abcd"},
        {CString::forOSType('PNG ', true), "'PNG '"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(utf8(c.text), c.expected);
    // How a null pointer prints is left open; the text only has to be something.
    EXPECT_EQ(utf8(CString(static_cast<const void*>(nullptr))).empty(), false);
}

TEST(StringNumbers, ByteCountTexts)
{
    struct SCase
    {
        UInt64 value;
        // The cases pin the steps between units. With 0x1F, 3,997 stays in bytes and 3,998 becomes
        // 4.00KB; 1,000,000 is still 1000.00KB and one more makes it 1.00MB. With 0x3E0, 1,024,001
        // / 1,048,576 is 0.977, shown as 0.98MiB. The flags 0x0C and 0 give an empty text.
        UInt32 flags;
        const char* expected;
    } cases[] = {
        {512, 0x1F, "512 bytes"},
        {3997, 0x1F, "3,997 bytes"},
        {3998, 0x1F, "4.00KB (3,998 bytes)"},
        {1000000, 0x1F, "1000.00KB (1,000,000 bytes)"},
        {1000001, 0x1F, "1.00MB (1,000,001 bytes)"},
        {1500000000, 0x1F, "1.50GB (1,500,000,000 bytes)"},
        {5000000000000ull, 0x1F, "5000.00GB (5,000,000,000,000 bytes)"},
        {512, 0x03, "512 bytes"},
        {3998, 0x03, "4.00KB"},
        {1234567, 0x0D, "1,234,567"},
        {1234567, 0x0C, ""},
        {1048576, 0x3E0, "1.00MiB (1,048,576 bytes)"},
        {4097, 0x3E0, "4,097 bytes"},
        {4098, 0x3E0, "4.00KiB (4,098 bytes)"},
        {1024000, 0x3E0, "1000.00KiB (1,024,000 bytes)"},
        {1024001, 0x3E0, "0.98MiB (1,024,001 bytes)"},
        {1073741825, 0x60, "1.00GiB"},
        {123456789, 0x3C00, "$1,234,567.89"},
        {5, 0x2400, "0.05"},
        {123405, 0x1C00, "$1,234"},
        {123456789, 0x23 | 0x60, "123.46MB"}, // 1000 units win over 1024 units
        {123456789, 0, ""},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(utf8(CString::forByteCount(c.value, c.flags)), c.expected) << c.value << " / " << c.flags;
}

TEST(StringNumbers, ParsesNumbersAndSizes)
{
    // KB, MB and GB count in thousands, KiB and GiB in steps of 1024, and case is ignored. 1.5 gib
    // is 1.5 * 1,073,741,824 = 1,610,612,736. A number without a unit is in bytes.
    EXPECT_EQ(CString("1.5 GB").getByteCountFromSizeText(), 1500000000u);
    EXPECT_EQ(CString("2 KiB").getByteCountFromSizeText(), 2048u);
    EXPECT_EQ(CString("3 mb").getByteCountFromSizeText(), 3000000u);
    EXPECT_EQ(CString("1.5 gib").getByteCountFromSizeText(), 1610612736u);
    EXPECT_EQ(CString("12345").getByteCountFromSizeText(), 12345u);

    // Leading spaces are skipped and reading stops at the first character that does not fit, so
    // -12.5e2 is used and xyz is left.
    EXPECT_EQ(CString("  -12.5e2xyz").getFloat64(), -1250.0);
    EXPECT_EQ(CString(".5").getFloat64(), 0.5);
    EXPECT_EQ(CString("abc").getFloat64(), 0.0);
    // Words for infinity are not numbers here; text without a number gives 0.
    EXPECT_EQ(CString("inf").getFloat64(), 0.0);
    // An exponent without digits is ignored and the number before it stands.
    EXPECT_EQ(CString("3e").getFloat64(), 3.0);
    EXPECT_EQ(CString("0.25").getFloat32(), 0.25f);
    // Beyond the single-precision range: infinities. The text of the largest float still reads as it.
    EXPECT_EQ(CString("4e40").getFloat32(), std::numeric_limits<Float32>::infinity());
    EXPECT_EQ(CString("-1e300").getFloat32(), -std::numeric_limits<Float32>::infinity());
    EXPECT_EQ(CString("3.4028235e38").getFloat32(), std::numeric_limits<Float32>::max());

    // 300 - 256 = 44.
    EXPECT_EQ(CString("300").getUInt8(), 44u); // cut to the width
    EXPECT_EQ(CString("-1").getUInt16(), 0xFFFFu);
    EXPECT_EQ(CString("70000").getSInt16(), SInt16(70000 - 65536));
    EXPECT_EQ(CString(" 42abc").getSInt32(), 42);
    EXPECT_EQ(CString("ff").getUInt32(16), 255u);
    // Base 0 lets the prefix decide: 0x means hexadecimal, and a leading 0 means octal, so 010 is
    // 8.
    EXPECT_EQ(CString("0x1F").getUInt32(0), 31u);
    EXPECT_EQ(CString("010").getSInt32(0), 8);
    EXPECT_EQ(CString("-9000000000").getSInt64(), -9000000000ll);
    EXPECT_EQ(CString("18446744073709551615").getUInt64(), 18446744073709551615ull);
    // 2 to the power of 32 has only zeros in its lower 32 bits, so the cut leaves 0.
    EXPECT_EQ(CString("4294967296").getSInt32(), 0);
    EXPECT_EQ(CString("x").getSInt8(), 0);

    EXPECT_EQ(CString("abcd").getOSType(), OSType('abcd'));
    // A text shorter than four characters is filled up with zero bytes at the end.
    EXPECT_EQ(CString("ab").getOSType(), OSType(0x61620000));
}

// MARK: Pieces

TEST(StringPieces, SubstringsReplacementsAndTrimming)
{
    CString text("abcdef");
    // A count past the end is clipped, and a start at or beyond the end gives an empty string.
    // Neither is fatal, unlike a bad index in getCharacterAtIndex.
    EXPECT_EQ(utf8(text.getSubString(2, 100)), "cdef");
    EXPECT_EQ(utf8(text.getSubString(6)), "");
    EXPECT_EQ(utf8(text.getSubString(9, 2)), "");
    EXPECT_EQ(utf8(CString("a-b--c").replacingSubStrings(CString("-"), CString("+="))), "a+=b+=+=c");
    // Matches are taken from the left and do not overlap: the first two letters become b and the
    // third stays.
    EXPECT_EQ(utf8(CString("aaa").replacingSubStrings(CString("aa"), CString("b"))), "ba");
    // The search respects case, and an empty replacement deletes the match.
    EXPECT_EQ(utf8(CString("Aa").replacingSubStrings(CString("a"), CString())), "A");
    EXPECT_EQ(utf8(text.replacingCharacters(1, 2, CString("XYZ"))), "aXYZdef");
    // The count is clipped at the end of the text. In the next line the start lies beyond the end,
    // so the replacement is appended.
    EXPECT_EQ(utf8(text.replacingCharacters(4, 10, CString("!"))), "abcd!");
    EXPECT_EQ(utf8(text.replacingCharacters(10, 1, CString("!"))), "abcdef!");

    // Only whitespace at the two ends goes; the space between a and b stays.
    EXPECT_EQ(utf8(CString(" \t\r\n a b \n").removingLeadingAndTrailingWhitespace()), "a b");
    // The no-break space and the vertical tab do not count as whitespace for trimming.
    EXPECT_EQ(utf8(CString("\xC2\xA0"
                           "a\v")
                       .removingLeadingAndTrailingWhitespace()),
              "\xC2\xA0"
              "a\v");
    EXPECT_EQ(utf8(CString(" a\tb\nc\rd\v").removingWhitespace()), "abcd\v");
    EXPECT_EQ(utf8(CString("\"x\"").removingEnclosingQuotes()), "x");
    // The quotes need not come in pairs: a single one at either end is removed too.
    EXPECT_EQ(utf8(CString("\"x").removingEnclosingQuotes()), "x");
    EXPECT_EQ(utf8(CString("x").removingEnclosingQuotes()), "x");
    // A lone quote is both the first and the last character and must be removed only once.
    EXPECT_EQ(utf8(CString("\"").removingEnclosingQuotes()), "");
    EXPECT_EQ(utf8(CString("abc").getCommonPrefix(CString("abd"))), "ab");
    EXPECT_EQ(utf8(CString("ab").getCommonPrefix(CString("abc"))), "ab");

    EXPECT_EQ(utf8(CString("\xC3\x89t\xC3\xA9 \xC3\x9F").lowercased()), "\xC3\xA9t\xC3\xA9 \xC3\x9F");
    // The sharp s becomes SS, so the result can be longer than the text.
    EXPECT_EQ(utf8(CString("\xC3\xA9t\xC3\xA9 \xC3\x9F").uppercased()), "\xC3\x89T\xC3\x89 SS");
    // Case mapping does not follow the locale: no Turkish dotless i.
    EXPECT_EQ(utf8(CString("I").lowercased()), "i");

    EXPECT_TRUE(text.hasPrefix(CString("abc")));
    EXPECT_FALSE(text.hasPrefix(CString("ABC")));
    EXPECT_TRUE(text.hasSuffix(CString("def")));
    EXPECT_FALSE(text.hasSuffix(CString("abcdefg")));
    // Three units from index 1 cover "bcd", which holds the match. The two units in the next line
    // cover "bc", and a match has to lie wholly inside the range.
    EXPECT_EQ(text.find(CString("cd"), 1, TOptional<UInt32>(3)), (CString::Range{2, 2}));
    EXPECT_EQ(text.find(CString("cd"), 1, TOptional<UInt32>(2)), (CString::Range{0, 0}));
}

std::vector<std::string> pieces(const TArray<CString>& array)
{
    std::vector<std::string> result;
    for (UInt32 i = 0; i < array.getCount(); i++)
        result.push_back(utf8(array[i]));
    return result;
}

TEST(StringPieces, SplitsAtSeparators)
{
    using Pieces = std::vector<std::string>;
    // The flag says whether empty pieces are kept. When they are, a separator at the start or end
    // also yields one.
    EXPECT_EQ(pieces(CString("a,,b").components(CString::mComma, false)), (Pieces{"a", "b"}));
    EXPECT_EQ(pieces(CString("a,,b").components(CString::mComma, true)), (Pieces{"a", "", "b"}));
    EXPECT_EQ(pieces(CString(",a,").components(CString::mComma, true)), (Pieces{"", "a", ""}));
    EXPECT_EQ(pieces(CString("a::b").components(CString("::"), true)), (Pieces{"a", "b"}));
    EXPECT_EQ(pieces(CString("ab").components(CString::mComma, true)), (Pieces{"ab"}));
    // No pieces at all, not one empty piece.
    EXPECT_EQ(pieces(CString().components(CString::mComma, false)), (Pieces{}));

    // Quotes protect the separators inside them and are dropped. The empty piece in the middle is
    // kept, but the separator at the end adds none.
    EXPECT_EQ(pieces(CString("a,\"b,c\",,d,").getQuotedComponents(CString::mComma)),
              (Pieces{"a", "b,c", "", "d"}));
    // Quotes may also open in the middle of a piece, and the space after the separator is kept.
    EXPECT_EQ(pieces(CString("x\"y\"z;; w").getQuotedComponents(CString(";;"))), (Pieces{"xyz", " w"}));
    // An empty separator does not split, so the text comes back as one piece.
    EXPECT_EQ(pieces(CString("ab").getQuotedComponents(CString())), (Pieces{"ab"}));
}

TEST(StringPieces, ValidatesEmailAddresses)
{
    struct SCase
    {
        // In these cases the ending decides: two lower-case letters pass, as do com, org and
        // museum, while abc and COM do not. The part before the @ may be empty or contain another
        // @. In the last case é counts as one letter, so the ending has two.
        const char* address;
        bool valid;
    } cases[] = {
        {"name@b.com", true},  {"name@b.uk", true},   {"@b.org", true},     {"a@b@c.museum", true},
        {"name@b.COM", false}, {"name@b", false},     {"name@.com", false}, {"name@b..com", false},
        {"name", false},       {"name@b.abc", false}, {"name@b.c", false},  {"name@b.c\xC3\xA9", true},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CString(c.address).isValidEmailAddress(), c.valid) << c.address;
}

// MARK: Comparison

TEST_F(StringCollation, CompareFlags)
{
    struct SCase
    {
        const char* a;
        const char* b;
        // Bits that add up: 1 ignores case, 2 is backwards, 4 is non-literal, 8 is localized and
        // 16 is numeric. So 12 is localized and non-literal, 13 also ignores case, and 29 adds
        // numeric order to that.
        UInt32 flags;
        SInt32 result;
    } cases[] = {
        // Literal: code units.
        {"abc", "abc", 0, 0},
        {"B", "a", 0, -1},
        {"a", "B", 0, 1},
        {"ab", "abc", 0, -1},
        {"abc", "ABC", 0, 1},
        // Case-insensitive, by full case folding.
        {"abc", "ABC", 1, 0},
        {"Stra\xC3\x9F"
         "e",
         "STRASSE", 1, 0},
        {"a", "B", 1, -1},
        // Backwards has no meaning for ordering; bits above 16 are ignored.
        {"abc", "abd", 2, -1},
        {"abc", "ABC", 1 | 0x20 | 0x100, 0},
        // Non-literal: canonically equivalent spellings are equal.
        {"\xC3\xA9", "e\xCC\x81", 4, 0},
        {"\xC3\xA9", "e\xCC\x81", 0, 1},
        {"\xC3\x89", "e\xCC\x81", 5, 0},
        // Numeric: runs of digits by value.
        {"file2", "file10", 16, -1},
        {"file2", "file10", 0, 1},
        {"file010", "file10", 16, 0},
        {"a9b", "a10a", 16, -1},
        // Localized: the collation of the locale, ties broken without it.
        {"a", "B", 8, -1},
        {"b", "A", 8, 1},
        {"a", "A", 8, -1},
        {"ab", "Aa", 8, 1},
        {"\xC3\xA9", "f", 8, -1},
        {"\xC3\xA9", "f", 0, 1},
        {"\xC3\xA9", "e\xCC\x81", 12, 0},
        {"\xC3\xA9", "e\xCC\x81", 8, 1},
        {"ABC", "abc", 13, 0},
        {"\xC3\x89", "e\xCC\x81", 13, 0},
        {"\xC3\xA9", "e", 13, 1},
        {"file2", "File10", 29, -1},
        {"File10", "file2", 29, 1},
        {"x10", "x9", 29, 1},
        {"x10", "x9", 13, -1},
        {"a\x01"
         "b",
         "ab", 12, -1},
        {"a b", "a-b", 12, -1},
    };
    for (const SCase& c : cases) {
        CString a(c.a), b(c.b);
        EXPECT_EQ(a.compareTo(b, c.flags), c.result) << c.a << " ? " << c.b << " flags " << c.flags;
        // Swapping the operands must turn the sign round, or sorting with these flags would not be
        // reliable.
        EXPECT_EQ(b.compareTo(a, c.flags), -c.result) << c.b << " ? " << c.a << " flags " << c.flags;
        // equals has to agree with compareTo under the same flags.
        EXPECT_EQ(a.equals(b, c.flags), c.result == 0) << c.a << " = " << c.b << " flags " << c.flags;
    }
}

TEST_F(StringCollation, EqualityAndHashingAgree)
{
    CString composed("caf\xC3\xA9");
    CString decomposed("cafe\xCC\x81");
    EXPECT_TRUE(composed == decomposed);
    EXPECT_FALSE(composed == CString("cafe"));
    EXPECT_FALSE(CString("a") == CString("A"));
    // Equal texts hash alike; composed text hashes as its own UTF-8 bytes.
    EXPECT_EQ(composed.getHashValue(), decomposed.getHashValue());
    // The empty text keeps the hasher's starting value.
    EXPECT_EQ(CString().getHashValue(), 37u);
    EXPECT_EQ(CString("a").getHashValue(), 0x006F6CF4u);
    EXPECT_EQ(CString("abc").getHashValue(), 0x499F72D7u);
    EXPECT_EQ(CString("\xC3\xA9").getHashValue(), 0x8ABED391u);
    // The three bytes 65 CC 81 are composed to C3 A9 before hashing, hence the same value as in
    // the line above.
    EXPECT_EQ(CString("e\xCC\x81").getHashValue(), 0x8ABED391u);
    std::string longText;
    // Each round adds characters of 1, 2 and 4 bytes, 700 bytes in total, so a hash taken piece by
    // piece must also come out right across a character.
    for (int i = 0; i < 100; i++)
        longText += "x\xC3\xA9\xF0\x9F\x98\x80";
    CStringHasher expected;
    expected.add(longText.c_str());
    EXPECT_EQ(CString(longText).getHashValue(), expected.getValue());
    // Through the polymorphic interface too.
    const CEquatable& equatable = composed;
    // Both sides are seen as the base type, so the comparison goes through the virtual operator.
    EXPECT_TRUE(equatable == static_cast<const CEquatable&>(decomposed));
}

TEST_F(StringCollation, ContainsWithFlags)
{
    struct SCase
    {
        const char* text;
        const char* other;
        // The same bits as for comparing. An empty search text is never found, not even with
        // flags, and with non-literal matching a match may not end between a letter and its
        // accent.
        UInt32 flags;
        bool found;
    } cases[] = {
        {"Hello World", "World", 0, true},
        {"Hello World", "world", 0, false},
        {"Hello World", "world", 1, true},
        {"Hello World", "WORLD", 13, true},
        {"Hello World", "world", 12, false},
        {"Hello", "", 13, false},
        {"", "a", 13, false},
        {"caf\xC3\xA9", "e\xCC\x81", 4, true},
        {"cafe\xCC\x81", "\xC3\xA9", 12, true},
        {"cafe\xCC\x81", "cafe", 4, false}, // would end inside the accented letter
        {"cafe\xCC\x81", "cafe", 0, true},
        {"CAF\xC3\x89 au lait", "caf\xC3\xA9", 13, true},
        {"CAF\xC3\x89 au lait", "cafe", 13, false},
        {"Stra\xC3\x9F"
         "e",
         "STRASSE", 1, true},
        {"a\r\nb", "\r\n", 13, true},
        {"abc", "abc", 2, true},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CString(c.text).contains(CString(c.other), c.flags), c.found)
            << c.text << " / " << c.other << " / " << c.flags;
}

TEST_F(StringCollation, SortsWithTheCompareProcedure)
{
    TNArray<CString> names{CString("file10"),
                           CString("File2"),
                           CString("apple"),
                           CString("\xC3\x89"
                                   "clair"),
                           CString("eclair"),
                           CString("file1"),
                           CString("Zebra"),
                           CString("zoo")};
    // Handed to the compare procedure by address, so it has to be a UInt32 and outlive the sort.
    UInt32 flags = CString::kCompareFlagsSortDefault;
    names.sort(CString::compareStringsProc, &flags);
    using Pieces = std::vector<std::string>;
    // Accents and case only break ties, so eclair stands directly before its accented form and
    // File2 between the other two files; digits compare by value, so 2 comes before 10.
    EXPECT_EQ(pieces(names), (Pieces{"apple", "eclair",
                                     "\xC3\x89"
                                     "clair",
                                     "file1", "File2", "file10", "Zebra", "zoo"}));
}

TEST(StringCollationLocale, FollowsTheNamedLocale)
{
    // Swedish sorts "ä" after "z"; German sorts it with "a".
    CString a("\xC3\xA4"), z("z");
    // The same string objects are compared under each locale, so a change of locale must take
    // effect at the next comparison.
    platform::setCollationLocale("sv");
    EXPECT_EQ(a.compareTo(z, 12), 1);
    platform::setCollationLocale("de");
    EXPECT_EQ(a.compareTo(z, 12), -1);
    // Czech treats "ch" as one letter after "h".
    platform::setCollationLocale("cs");
    EXPECT_EQ(CString("chata").compareTo(CString("hrad"), 12), 1);
    platform::setCollationLocale("root");
    EXPECT_EQ(CString("chata").compareTo(CString("hrad"), 12), -1);
    // This test runs without the fixture, so it resets the shared locale itself.
    platform::setCollationLocale("");
}

TEST_F(StringCollation, ComparesOnManyThreads)
{
    std::vector<CString> texts;
    // 7919 and 1000 have no common factor, so the 200 numbers are all different and come in
    // scrambled order.
    for (int i = 0; i < 200; i++)
        texts.push_back(CString::withFormat("Name %d \xC3\xA9t\xC3\xA9", (i * 7919) % 1000));
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; t++)
        threads.emplace_back([&texts, &failures] {
            // Each thread sorts an array of its own; what the threads share is the list of texts
            // and the collation.
            TNArray<CString> array;
            for (const CString& text : texts)
                array.add(text);
            UInt32 flags = 29;
            array.sort(CString::compareStringsProc, &flags);
            // In a sorted array no item may compare greater than the next one.
            for (UInt32 i = 1; i < array.getCount(); i++)
                if (array[i - 1].compareTo(array[i], 29) > 0)
                    failures++;
        });
    for (std::thread& thread : threads)
        thread.join();
    // Read only after the threads have been joined, so the total is final.
    EXPECT_EQ(failures.load(), 0);
}

// MARK: Formatting and character sets

TEST(StringFormat, FormatsArgumentsAndReadsEightBitText)
{
    // 2.25 lies exactly between 2.2 and 2.3 and is rounded to the even digit; the width of 4 puts
    // a space before it.
    EXPECT_EQ(utf8(CString::withFormat("%s=%d (%4.1f)", "x", 42, 2.25)), "x=42 ( 2.2)");
    EXPECT_EQ(utf8(CString::withFormat("%s", "caf\xC3\xA9")), "caf\xC3\xA9");
    // Bytes that are not UTF-8 are read as Mac OS Roman.
    EXPECT_EQ(utf8(CString::withFormat("caf\x8E")), "caf\xC3\xA9");
    std::string longText(1000, 'y');
    // 1,000 letters and the exclamation mark: long results must not be cut to a fixed buffer.
    EXPECT_EQ(CString::withFormat("%s!", longText.c_str()).getLength(), 1001u);
    EXPECT_EQ(utf8(CString::withFormat("%lld", 1234567890123ll)), "1234567890123");
}

TEST(StringFormat, CharacterSets)
{
    struct SCase
    {
        // A whole code point, not a UTF-16 unit. The last case passes a set number outside the
        // named ones, which has no members instead of being an error.
        UInt32 character;
        CString::CharacterSet set;
        bool member;
    } cases[] = {
        {0x07, CString::kCharacterSetControl, true},
        {'a', CString::kCharacterSetControl, false},
        {' ', CString::kCharacterSetWhitespace, true},
        {'\t', CString::kCharacterSetWhitespace, true},
        {'\n', CString::kCharacterSetWhitespace, false},
        {'\n', CString::kCharacterSetWhitespaceAndNewline, true},
        {0x0663, CString::kCharacterSetDecimalDigit, true},
        {'x', CString::kCharacterSetDecimalDigit, false},
        {0x00E9, CString::kCharacterSetLetter, true},
        {'a', CString::kCharacterSetLowercaseLetter, true},
        {'A', CString::kCharacterSetLowercaseLetter, false},
        {'A', CString::kCharacterSetUppercaseLetter, true},
        {0x0301, CString::kCharacterSetNonBase, true},
        {0x00E9, CString::kCharacterSetDecomposable, true},
        {'e', CString::kCharacterSetDecomposable, false},
        {'7', CString::kCharacterSetAlphaNumeric, true},
        {'!', CString::kCharacterSetPunctuation, true},
        {0x0378, CString::kCharacterSetIllegal, true},
        {0x01C5, CString::kCharacterSetCapitalizedLetter, true},
        {'+', CString::kCharacterSetSymbol, true},
        {'a', CString::CharacterSet(14), false},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CString::isCharacterInSet(c.character, c.set), c.member) << c.character << " in " << c.set;
}

// MARK: Base64 through text

TEST(StringBase64, DataConvertsToAndFromBase64Text)
{
    EXPECT_EQ(utf8(CData("abc", 3).getBase64String()), "YWJj");
    // The flag ends the text with a line break; the next line shows that empty data gets none.
    EXPECT_EQ(utf8(CData("a", 1).getBase64String(true)), "YQ==\n");
    EXPECT_TRUE(CData().getBase64String(true).isEmpty());
    // The URL-safe signs - and _ are read as + and /.
    CData decoded{CString("YW-_")};
    EXPECT_EQ(decoded, CData{CString("YW+/")});
    // The padding at the end may be missing.
    EXPECT_EQ(CData{CString("YWI")}, CData("ab", 2));
    EXPECT_TRUE(CData{CString()}.isEmpty());
    std::string bytes;
    for (int i = 0; i < 256; i++)
        bytes += char(i);
    CData all(bytes.data(), 256);
    // Holds each of the 256 byte values once, so zero bytes and bytes above 0x7F are covered too.
    EXPECT_EQ(CData{all.getBase64String(false)}, all);
    // Line breaks, such as those of the encoder, are not part of the Base64 text.
    EXPECT_EQ(CData{all.getBase64String(true)}, all);
    EXPECT_EQ(CData{CString("YW\r\nI=\n")}, CData("ab", 2));
}

} // namespace
