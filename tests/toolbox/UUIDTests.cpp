/*
 * Checks the conversions of an identifier between text, bytes and data, along with its random
 * generation, equality and hash. Text of 36 characters is parsed, text of another length yields a
 * new random identifier, and data must hold exactly 16 bytes or the process ends.
 */
#include "toolbox/CUUID.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(UUID, TextRoundTripsInLowerCase)
{
    struct SCase
    {
        const char* text;
        const char* printed;
    } cases[] = {
        {"00000000-0000-0000-0000-000000000000", "00000000-0000-0000-0000-000000000000"},
        {"0123ABCD-EF01-4567-89AB-CDEF01234567", "0123abcd-ef01-4567-89ab-cdef01234567"},
        // Separators are not looked at; a pair that is not hexadecimal reads its leading digit, or 0.
        {"0123abcdxef01x4567x89abxcdef0123zz5g", "0123abcd-ef01-4567-89ab-cdef01230005"},
    };
    // In the last case the pair "zz" reads as 00 and "5g" as 05, so the text ends in 01230005.
    for (const SCase& c : cases)
        EXPECT_EQ(CUUID(CString(c.text)).getString().getUTF8String(), c.printed) << c.text;

    CUUID mixed(CString("0123ABCD-EF01-4567-89AB-CDEF01234567"));
    SUUIDBytes bytes = mixed.getBytes();
    // Bytes follow the order of the text: the first pair, 01, is byte 0 and the last, 67, is byte
    // 15.
    EXPECT_EQ(bytes.mBytes[0], 0x01);
    EXPECT_EQ(bytes.mBytes[15], 0x67);
    EXPECT_TRUE(mixed == CUUID(CString("0123abcd-ef01-4567-89ab-cdef01234567")));
    EXPECT_TRUE(CUUID(CString("00000000-0000-0000-0000-000000000000")) == CUUID::mNull);
}

TEST(UUID, OtherLengthsGiveFreshRandomIdentifiers)
{
    for (const char* text :
         {"00000000-0000-0000-0000-00000000000", "00000000-0000-0000-0000-0000000000000", ""}) {
        // The same text gives two different identifiers, so neither is derived from it. The inner
        // parentheses are needed: without them each would declare a function.
        CUUID first((CString(text))), second((CString(text)));
        EXPECT_FALSE(first == second) << text;
        EXPECT_FALSE(first == CUUID::mNull);
    }
}

TEST(UUID, RandomIdentifiersAreVersion4AndDistinct)
{
    std::set<std::string> seen;
    for (int i = 0; i < 200; i++) {
        CUUID uuid;
        SUUIDBytes bytes = uuid.getBytes();
        // The upper half of byte 6 holds the version, 4, and the top two bits of byte 8 hold the
        // variant, binary 10.
        EXPECT_EQ(bytes.mBytes[6] & 0xF0, 0x40);
        EXPECT_EQ(bytes.mBytes[8] & 0xC0, 0x80);
        std::string text = uuid.getString().getUTF8String();
        EXPECT_EQ(text.size(), 36u);
        // Index 14 is the first digit of the third group, after 8 + 1 + 4 + 1 characters, where
        // byte 6 begins.
        EXPECT_EQ(text[14], '4');
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(UUID, BytesDataAndHash)
{
    SUUIDBytes bytes{{0xF0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0xFF}};
    CUUID fromBytes(bytes);
    CData data = fromBytes.getData();
    ASSERT_EQ(data.getLength(), 16u);
    CUUID fromData(data);
    EXPECT_TRUE(fromData == fromBytes);
    EXPECT_TRUE(fromData.getBytes() == bytes);

    // The hash is the string hash of the Base64 text.
    CStringHasher hasher;
    hasher.add(CData::encodeBase64(bytes.mBytes, 16, false).c_str());
    EXPECT_EQ(fromBytes.getHashValue(), hasher.getValue());
    CUUID parsed(fromBytes.getString());
    EXPECT_TRUE(parsed == fromBytes);
    // Equal identifiers must hash alike, however they were made.
    EXPECT_EQ(parsed.getHashValue(), fromBytes.getHashValue());

    CUUID copy(fromBytes);
    copy = CUUID::mNull;
    EXPECT_TRUE(copy == CUUID::mNull);
    // Assigning to the copy must leave its source as it was.
    EXPECT_TRUE(fromBytes == CUUID(bytes));
}

TEST(UUIDDeathTest, DataOfAnotherSizeIsFatal)
{
    // The sizes on either side of 16. Each statement runs in a child process, so its end does not
    // stop the tests, and the pattern is matched against what the child wrote to the error output.
    EXPECT_DEATH(CUUID(CData(UInt32(15))), "'ASRT'.*CUUIDInternals");
    EXPECT_DEATH(CUUID(CData(UInt32(17))), "'ASRT'.*CUUIDInternals");
}

} // namespace
