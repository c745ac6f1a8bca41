/*
 * Tests CData in two parts: its base64 encoding and decoding, and its behaviour as a byte buffer
 * whose copies share storage until one of them is written. The buffer tests change one handle and
 * then check that the others, or the constant bytes behind it, are unchanged. The last test checks
 * that bad ranges and null pointers end the process instead of returning an error.
 */
#include "toolbox/CData.h"

#include <gtest/gtest.h>

#include <cstring>

#include <string>

namespace {

// Passes the length explicitly, so zero bytes inside the data survive the comparison.
std::string sText(const CData& data)
{
    return std::string(static_cast<const char*>(data.getBytePtr()), data.getLength());
}

CData sData(const std::string& text) { return CData(text.data(), UInt32(text.size())); }

TEST(DataBase64, EncodesWithAndWithoutLineBreaks)
{
    struct SCase {
        const char* bytes;
        const char* plain;
    } cases[] = {{"abc", "YWJj"}, {"ab", "YWI="}, {"a", "YQ=="}, {"", ""}};
    for (const SCase& c : cases) {
        CData data = sData(c.bytes);
        EXPECT_EQ(CData::encodeBase64(data.getBytePtr(), data.getLength(), false), c.plain);
        std::string broken = CData::encodeBase64(data.getBytePtr(), data.getLength(), true);
        // With line breaks on, even a short last line ends in a break; empty input yields no line
        // and so no break.
        EXPECT_EQ(broken, std::string(c.plain) + (c.bytes[0] != 0 ? "\n" : ""));
    }
}

TEST(DataBase64, BreaksLinesAt72Characters)
{
    // Every 3 bytes become 4 characters, so 54 bytes fill one line of 72 exactly. 57 bytes give 76
    // characters, split as 72 and 4, with a break after each part.
    std::string bytes54(54, 'x'), bytes57(57, 'x'), bytes108(108, 'x');
    std::string line54 = CData::encodeBase64(bytes54.data(), 54, true);
    ASSERT_EQ(line54.size(), 73u);
    EXPECT_EQ(line54.find('\n'), 72u);

    std::string line57 = CData::encodeBase64(bytes57.data(), 57, true);
    ASSERT_EQ(line57.size(), 72u + 1 + 4 + 1);
    EXPECT_EQ(line57[72], '\n');
    EXPECT_EQ(line57.back(), '\n');

    // Two full lines: each ends in a break, with no empty line after them.
    std::string line108 = CData::encodeBase64(bytes108.data(), 108, true);
    // 108 bytes give 144 characters, plus two breaks, which makes 146.
    EXPECT_EQ(line108.size(), 146u);
    EXPECT_EQ(line108[72], '\n');
    EXPECT_EQ(line108[145], '\n');
}

TEST(DataBase64, DecodesPaddedUnpaddedAndURLAlphabets)
{
    struct SCase {
        const char* text;
        std::string bytes;
    } cases[] = {
        {"YWJj", "abc"}, {"YWI=", "ab"}, {"YWI", "ab"}, {"YQ==", "a"}, {"YQ", "a"}, {"", ""},
        {"YWJjYQ==", "abca"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(sText(CData::decodeBase64(c.text, UInt32(std::strlen(c.text)))), c.bytes) << c.text;

    // The decoder takes '-' or '.' for '+', and '_' or ',' for '/', so all three spellings give
    // the same bytes.
    CData urlForm = CData::decodeBase64("YW-_", 4);
    CData standard = CData::decodeBase64("YW+/", 4);
    EXPECT_EQ(urlForm, standard);
    EXPECT_EQ(CData::decodeBase64("YW.,", 4), standard);
}

TEST(DataBase64, RoundTripsEveryByte)
{
    // 256 bytes leave a remainder of 1 when divided by 3, so this also covers a padded final
    // group.
    std::string bytes;
    for (int i = 0; i < 256; i++)
        bytes += char(i);
    for (bool lineBreaks : {false, true}) {
        std::string text = CData::encodeBase64(bytes.data(), UInt32(bytes.size()), lineBreaks);
        // The breaks are removed before decoding, so this test says nothing about how the decoder
        // treats them.
        std::string flat;
        for (char c : text)
            if (c != '\n')
                flat += c;
        EXPECT_EQ(sText(CData::decodeBase64(flat.data(), UInt32(flat.size()))), bytes);
    }
}

TEST(Data, CopiesShareUntilWritten)
{
    CData original = sData("hello world");
    CData copy(original);
    EXPECT_TRUE(copy.sharesInternalsWith(original));
    // Two handles, one buffer: the count covers original and copy.
    EXPECT_EQ(original.getReferenceCount(), 2u);

    // The write must first give copy a buffer of its own, or original would change with it.
    copy.appendBytes("!", 1);
    EXPECT_EQ(sText(original), "hello world");
    EXPECT_EQ(sText(copy), "hello world!");
    EXPECT_FALSE(copy.sharesInternalsWith(original));

    CData shared(original);
    shared.replaceBytes(0, 5, "bye", 3);
    EXPECT_EQ(sText(shared), "bye world");
    EXPECT_EQ(sText(original), "hello world");
}

TEST(Data, ReplacesRangesOfEverySize)
{
    // Each case replaces count bytes at offset with a string whose length may differ, so the tail
    // has to move up, move down or stay. Offset 11 equals the length and is still valid, as long
    // as count is 0.
    struct SCase {
        UInt32 offset, count;
        const char* bytes;
        const char* expected;
    } cases[] = {
        {0, 5, "HELLO", "HELLO world"},    // same size
        {6, 5, "there!!", "hello there!!"}, // larger, at the end
        {0, 6, "", "world"},               // removal
        {5, 0, ",", "hello, world"},       // pure insertion
        {11, 0, "?", "hello world?"},      // at the very end
    };
    for (const SCase& c : cases) {
        CData data = sData("hello world");
        data.replaceBytes(c.offset, c.count, c.bytes, UInt32(std::strlen(c.bytes)));
        EXPECT_EQ(sText(data), c.expected);
    }
}

TEST(Data, AppendsItsOwnBytes)
{
    CData data = sData("abc");
    // Source and destination are the same buffer. If growing it moves or frees the storage, the
    // bytes to append must still be read correctly.
    data.appendData(data);
    EXPECT_EQ(sText(data), "abcabc");
    data.appendBytes(data.getBytePtr(), 2);
    EXPECT_EQ(sText(data), "abcabcab");
}

TEST(Data, ConstantViewsAreNeverWritten)
{
    // pad starts as a copy of a shared constant, so the append must not reach the constant that
    // other code reads.
    CData pad = CData::mZeroByte;
    pad.appendBytes("x", 1);
    EXPECT_EQ(CData::mZeroByte.getLength(), 1u);
    EXPECT_EQ(*static_cast<const UInt8*>(CData::mZeroByte.getBytePtr()), 0);
    // The length is given because the literal starts with a zero byte and would otherwise make an
    // empty string.
    EXPECT_EQ(sText(pad), std::string("\0x", 2));

    static const char sConstant[] = "constant";
    CData view(sConstant, 8, false);
    // Asking for a mutable pointer must produce a private copy first; the write then changes view
    // but not sConstant.
    static_cast<char*>(view.getMutableBytePtr())[0] = 'C';
    EXPECT_STREQ(sConstant, "constant");
    EXPECT_EQ(sText(view), "Constant");
}

TEST(Data, SizesEqualityAndCopyBytes)
{
    EXPECT_EQ(CData(), CData::mEmpty);
    EXPECT_EQ(CData(UInt32(0)).getBytePtr(), nullptr);
    CData zeros(UInt32(4));
    EXPECT_EQ(sText(zeros), std::string(4, '\0'));
    // A null source with a nonzero length gives that many zero bytes, the same as the constructor
    // that takes only a size.
    EXPECT_EQ(CData(nullptr, 3), CData(UInt32(3)));
    EXPECT_EQ(sText(sData("ab") + sData("cd")), "abcd");
    EXPECT_NE(sData("ab"), sData("abc"));

    CData data = sData("abcdef");
    char buffer[8] = {};
    // Copies 3 bytes from offset 2, "cde"; the zeroed buffer supplies the terminator.
    data.copyBytes(buffer, 2, TOptional<UInt32>(3));
    EXPECT_STREQ(buffer, "cde");
    // An offset equal to the length is allowed and copies nothing, whether the count is left out
    // or 0.
    data.copyBytes(buffer, 6, TOptional<UInt32>()); // nothing from the very end
    data.copyBytes(buffer, 6, TOptional<UInt32>(0));
    EXPECT_STREQ(buffer, "cde");

    // The returned pointer is to the start of the data and not to the new bytes, so these are
    // written at indexes 6 and 7.
    char* grown = static_cast<char*>(data.increaseSize(2));
    grown[6] = 'g';
    grown[7] = 'h';
    EXPECT_EQ(sText(data), "abcdefgh");
    data.setSize(3);
    EXPECT_EQ(sText(data), "abc");
}

// EXPECT_DEATH runs each call in a child process and matches its error output, so data stays
// intact from one check to the next. The range cases ask for 2 bytes at offset 2 of 3, one past
// the end.
TEST(DataDeathTest, BadArgumentsAreFatal)
{
    CData data = sData("abc");
    char buffer[4];
    EXPECT_DEATH(data.copyBytes(nullptr, 0), "'nil!'.*copyBytes");
    EXPECT_DEATH(data.copyBytes(buffer, 2, TOptional<UInt32>(2)), "'ASRT'.*copyBytes");
    EXPECT_DEATH(data.appendBytes(nullptr, 1), "'nil!'.*appendBytes");
    EXPECT_DEATH(data.replaceBytes(2, 2, "x", 1), "'ASRT'.*replaceBytes");
}

} // namespace
