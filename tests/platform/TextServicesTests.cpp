/*
 * Checks the platform's text comparison, search and encoding, mostly by asking ICU the same
 * question and requiring the same answer. openCollator turns the options given to the platform
 * call into an ICU collator, and CTextMaker supplies ASCII texts from fixed seeds, so both sides
 * judge the same pairs on every run. The collation locale is shared state that outlives a test:
 * each collation test sets it before comparing and resets it at the end, or the next one would
 * compare under the wrong locale.
 */
#include "platform/TextServices.h"

#include <unicode/ucol.h>
#include <unicode/usearch.h>

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using platform::SCollationOptions;

// The caller owns the collator and must close it with ucol_close. Secondary strength ignores case
// but still tells accents apart; tertiary also counts case. Only these three options are carried
// over, so a comparison that ignores accents has no counterpart here.
UCollator* openCollator(const char* locale, const SCollationOptions& options)
{
    UErrorCode error = U_ZERO_ERROR;
    UCollator* collator = ucol_open(locale, &error);
    EXPECT_TRUE(U_SUCCESS(error)) << locale;
    ucol_setAttribute(collator, UCOL_STRENGTH, options.mCaseInsensitive ? UCOL_SECONDARY : UCOL_TERTIARY,
                      &error);
    ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, options.mNumeric ? UCOL_ON : UCOL_OFF, &error);
    ucol_setAttribute(collator, UCOL_NORMALIZATION_MODE, options.mNormalize ? UCOL_ON : UCOL_OFF, &error);
    return collator;
}

// Random ASCII texts that often differ only late, only in case, only in ignorable characters or only in
// the digits of a number, so that every level of the comparison is reached.
class CTextMaker
{
public:
    explicit CTextMaker(unsigned seed) : mRandom(seed) {}

    // Gives 0 to maxLength characters, so empty texts occur too. One in three is drawn from all of
    // ASCII, including NUL, which is why lengths are passed along everywhere instead of relying on
    // a terminator.
    std::u16string make(size_t maxLength)
    {
        // The doubled zero makes leading zeros more frequent; the punctuation, space and tab are
        // there for the ignorable levels.
        static const char16_t sCommon[] = u"aAbBcCzZ0019 -_.,'!~\t";
        std::u16string text;
        size_t length = mRandom() % (maxLength + 1);
        for (size_t i = 0; i < length; i++) {
            if (mRandom() % 3 == 0)
                text += char16_t(mRandom() % 128);
            else
                text += sCommon[mRandom() % (sizeof(sCommon) / sizeof(char16_t) - 1)];
        }
        return text;
    }

    // Makes one small change to a copy. The result can equal the input, as when the case flip
    // lands on a digit, so equal pairs are compared as well.
    std::u16string vary(std::u16string text)
    {
        if (text.empty())
            return make(4);
        // Only reached with a non-empty text; the remainder by a size of 0 would be undefined.
        size_t at = mRandom() % text.size();
        switch (mRandom() % 5) {
        case 0: // flip case
            if ((text[at] >= 'a') && (text[at] <= 'z'))
                text[at] = char16_t(text[at] - 32);
            else if ((text[at] >= 'A') && (text[at] <= 'Z'))
                text[at] = char16_t(text[at] + 32);
            break;
        case 1: // insert a control character or a leading zero
            // Character 1 is ignorable to the collator. A zero before a digit changes the text but
            // not the number's value.
            text.insert(at, 1, (mRandom() % 2) ? char16_t(1) : char16_t('0'));
            break;
        case 2:
            text[at] = char16_t(mRandom() % 128);
            break;
        case 3:
            text.erase(at, 1);
            break;
        default:
            text += make(2);
            break;
        }
        return text;
    }

private:
    // The standard fixes this generator's sequence, and plain remainders are used instead of
    // distributions, whose results differ between libraries. A failing pair number therefore
    // points at the same texts everywhere.
    std::mt19937 mRandom;
};

int sign(int value)
{
    return (value > 0) - (value < 0);
}

class TextCollation : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override { platform::setCollationLocale(GetParam()); }
    void TearDown() override { platform::setCollationLocale(""); }
};

// Runs all eight combinations of the three options; bits 5, for instance, sets the first and the
// third.
TEST_P(TextCollation, ASCIIShortcutGivesTheCollatorsAnswer)
{
    const char* locale = GetParam();
    CTextMaker maker(12345);
    for (int bits = 0; bits < 8; bits++) {
        SCollationOptions options{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
        UCollator* collator = openCollator(locale, options);
        for (int i = 0; i < 1500; i++) {
            std::u16string a = maker.make(8);
            // Even rounds compare a text with a slight variation of itself, which reaches the
            // later levels; odd rounds compare unrelated texts.
            std::u16string b = (i % 2 == 0) ? maker.vary(a) : maker.make(8);
            int expected = 0;
            switch (ucol_strcoll(collator, a.data(), int32_t(a.size()), b.data(), int32_t(b.size()))) {
            case UCOL_LESS:
                expected = -1;
                break;
            case UCOL_GREATER:
                expected = 1;
                break;
            default:
                break;
            }
            int result = platform::compareCollated(a.data(), a.size(), b.data(), b.size(), options);
            // The result must be exactly -1, 0 or 1, not just of the right sign. The swapped
            // comparison below needs only the opposite sign.
            ASSERT_EQ(result, expected) << locale << " options " << bits << " pair " << i;
            ASSERT_EQ(sign(platform::compareCollated(b.data(), b.size(), a.data(), a.size(), options)),
                      -expected);
        }
        ucol_close(collator);
    }
}

// Only whether the pattern occurs is compared, not where.
TEST_P(TextCollation, ASCIISearchShortcutGivesTheCollatorsAnswer)
{
    const char* locale = GetParam();
    CTextMaker maker(777);
    for (bool caseInsensitive : {false, true}) {
        SCollationOptions options{caseInsensitive, false, true};
        UCollator* collator = openCollator(locale, options);
        UErrorCode error = U_ZERO_ERROR;
        for (int i = 0; i < 1500; i++) {
            // The fixed last letters keep both text and pattern from being empty. Every third
            // round takes the pattern from the text itself and varies it, so that matches and near
            // misses are common.
            std::u16string text = maker.make(10) + u"x";
            std::u16string pattern = maker.make(2) + u"b";
            if (i % 3 == 0)
                pattern = maker.vary(text.substr(i % text.size(), 2));
            // Varying a one-character pattern can erase it, and ICU does not open a search for an
            // empty one.
            if (pattern.empty())
                continue;
            // ICU functions do nothing when handed an earlier failure, so each search starts from
            // a clean code.
            error = U_ZERO_ERROR;
            UStringSearch* search =
                usearch_openFromCollator(pattern.data(), int32_t(pattern.size()), text.data(),
                                         int32_t(text.size()), collator, nullptr, &error);
            ASSERT_TRUE(U_SUCCESS(error));
            bool expected = usearch_first(search, &error) != USEARCH_DONE;
            // Closes the search alone. The collator was lent to it and serves the remaining
            // rounds.
            usearch_close(search);
            EXPECT_EQ(
                platform::findCollated(text.data(), text.size(), pattern.data(), pattern.size(), options),
                expected)
                << locale << " case-insensitive " << caseInsensitive << " search " << i;
        }
        ucol_close(collator);
    }
}

// Includes locales without ASCII tables, such as "cs" and "en_US_POSIX", so the path that goes to
// the collator is held to the same answers as the shortcut.
INSTANTIATE_TEST_SUITE_P(Locales, TextCollation,
                         ::testing::Values("root", "en_US", "de", "fr", "fr_CA", "sv", "da", "cs", "es", "ja",
                                           "th", "tr", "en_US_POSIX"));

TEST(TextCollationTables, CoverTheCommonLocalesOnly)
{
    // The shortcut serves the locales whose collation leaves ASCII as the root has it.
    for (const char* locale : {"root", "en_US", "de", "fr", "ja"}) {
        platform::setCollationLocale(locale);
        for (int bits = 0; bits < 8; bits++)
            EXPECT_TRUE(platform::hasASCIICollationTables(
                SCollationOptions{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0}))
                << locale << " " << bits;
    }
    // Czech "ch" and code-point order of the POSIX locale are not.
    for (const char* locale : {"cs", "en_US_POSIX"}) {
        platform::setCollationLocale(locale);
        EXPECT_FALSE(platform::hasASCIICollationTables(SCollationOptions{})) << locale;
    }
    platform::setCollationLocale("");
    // The POSIX locale of the test runner collates as the root.
    EXPECT_EQ(platform::getCollationLocale(), "");
}

// Comparing as a reader does: with accents ignored, case, accents and full-width forms make no difference,
// and digit runs still compare by value; without it the same pairs differ.
TEST(TextCollation, AccentInsensitiveComparisonIgnoresCaseAccentsAndWidth)
{
    platform::setCollationLocale("root");
    struct SCase
    {
        std::u16string mA, mB;
        int mExpected;
        // False only skips the second comparison; it does not claim that the pair is equal without
        // the fourth option.
        bool mDiffersOtherwise;
    };
    // "track 9" sorts before "Track 10" because 9 is less than 10, although the character 9 is
    // greater than 1. "b" follows the accented a because that counts as a plain a.
    const SCase cases[] = {
        {u"\u00C9cole", u"ecole", 0, true},   {u"R\u00E9sum\u00E9", u"resume", 0, true},
        {u"\uFF21\uFF22C", u"abc", 0, false}, {u"ABC", u"abc", 0, false},
        {u"track 9", u"Track 10", -1, false}, {u"b", u"\u00E1", 1, false},
    };
    // The fourth option is the one that ignores accents; caseOnly leaves it at its default.
    SCollationOptions ignoring{true, true, false, true};
    SCollationOptions caseOnly{true, true, false};
    for (const SCase& test : cases) {
        EXPECT_EQ(platform::compareCollated(test.mA.data(), test.mA.size(), test.mB.data(), test.mB.size(),
                                            ignoring),
                  test.mExpected);
        EXPECT_EQ(platform::compareCollated(test.mB.data(), test.mB.size(), test.mA.data(), test.mA.size(),
                                            ignoring),
                  -test.mExpected);
        if (test.mDiffersOtherwise) {
            EXPECT_NE(platform::compareCollated(test.mA.data(), test.mA.size(), test.mB.data(),
                                                test.mB.size(), caseOnly),
                      0);
        }
    }
    platform::setCollationLocale("");
}

TEST(TextCollation, LongNumbersAreLeftToTheCollator)
{
    // The collator cuts runs of more than 254 digits into pieces; such texts take its own path.
    platform::setCollationLocale("root");
    // By value this is 10^300 - 1 and the next text 10^300, one more. As the collator compares
    // such runs in pieces, the expected order is taken from ICU and not from the values.
    std::u16string a = u"x" + std::u16string(300, u'9');
    std::u16string b = u"x1" + std::u16string(300, u'0');
    SCollationOptions numeric{false, true, false};
    UCollator* collator = openCollator("root", numeric);
    int expected =
        (ucol_strcoll(collator, a.data(), int32_t(a.size()), b.data(), int32_t(b.size())) == UCOL_LESS) ? -1
                                                                                                        : 1;
    ucol_close(collator);
    EXPECT_EQ(platform::compareCollated(a.data(), a.size(), b.data(), b.size(), numeric), expected);
    platform::setCollationLocale("");
}

TEST(TextEncodings, RoundTripEveryCharacterClass)
{
    // One character for each UTF-8 length from one to four bytes. The last is a surrogate pair in
    // UTF-16, so the count is five units for four characters.
    const char16_t text[] = u"A\u00E9\u20AC\U0001F600";
    const size_t count = sizeof(text) / sizeof(char16_t) - 1;
    for (platform::TextEncoding encoding :
         {platform::TextEncoding::kUTF8, platform::TextEncoding::kUTF16Host, platform::TextEncoding::kUTF16BE,
          platform::TextEncoding::kUTF16LE, platform::TextEncoding::kUTF32Host,
          platform::TextEncoding::kUTF32BE, platform::TextEncoding::kUTF32LE}) {
        std::string bytes;
        ASSERT_TRUE(platform::encodeText(text, count, encoding, 0, true, bytes));
        platform::TextUnits back;
        ASSERT_TRUE(platform::decodeText(bytes.data(), bytes.size(), encoding, true, back));
        EXPECT_EQ(back, std::u16string(text, count)) << int(encoding);
    }
    std::string bytes;
    EXPECT_FALSE(platform::encodeText(text, count, platform::TextEncoding::kMacRoman, 0, false, bytes));
    // Mac Roman has the first three characters but not the last. The call fails, yet the bytes
    // converted up to that point are kept.
    EXPECT_EQ(bytes, "A\x8E\xDB");
}

} // namespace
