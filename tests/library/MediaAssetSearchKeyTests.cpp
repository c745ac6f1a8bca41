#include "../LogCapture.h"

#include "library/MediaAssetKeptSearchTexts.h"
#include "library/MediaAssetSearchKeys.h"
#include "platform/TextServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> sTexts(const TIArray<CString>& keys)
{
    std::vector<std::string> texts;
    for (UInt32 i = 0; i < keys.getCount(); i++)
        texts.push_back(keys[i].getUTF8String());
    return texts;
}

// The lines the key log wrote, without their time stamps.
std::vector<std::string> sLoggedLines(const CMASESearchKeys& keys)
{
    CLogCapture capture;
    keys.log();
    std::string output = capture.take();
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = output.find('\n'); end != std::string::npos; end = output.find('\n', start)) {
        std::string line = output.substr(start, end - start);
        size_t stampEnd = line.find(": ");
        lines.push_back((stampEnd == std::string::npos) ? line : line.substr(stampEnd + 2));
        start = end + 1;
    }
    return lines;
}

// The three steps in full (decomposed, case-folded, decomposed again), which every text not of plain ASCII
// once took.
std::u16string sFoldedInFull(const std::u16string& units)
{
    platform::TextUnits decomposed, folded, out;
    platform::normalize(units.data(), units.size(), platform::NormalForm::kNFD, decomposed);
    platform::foldCase(decomposed.data(), decomposed.size(), folded);
    platform::normalize(folded.data(), folded.size(), platform::NormalForm::kNFD, out);
    return out;
}

std::u16string sFolded(const std::u16string& units)
{
    return CMASEFoldedText::fold(
        CString(reinterpret_cast<const UInt16*>(units.data()), UInt32(units.size())));
}

bool sFoldedContains(const char* text, const char* key)
{
    CMASEFoldedText folded;
    folded.set(CString(text));
    return folded.contains(CMASEFoldedText::fold(CString(key)));
}

} // namespace

TEST(MediaAssetSearchKeys, SplitsTheTextIntoIncludeAndExcludeKeys)
{
    struct SCase
    {
        const char* mText;
        std::vector<std::string> mInclude;
        std::vector<std::string> mExclude;
    };
    const SCase cases[] = {
        {"", {}, {}},
        {"   ", {}, {}},
        {"drum", {"drum"}, {}},
        {"Kick  Drum", {"Kick", "Drum"}, {}},
        {"-loop drum", {"drum"}, {"loop"}},
        {"hi-fi", {"hi"}, {"fi"}},
        // A quoted phrase is one include key, even right after a minus.
        {"-\"snare roll\"", {"snare roll"}, {}},
        {"\"a-b, c&d\"", {"a-b, c&d"}, {}},
        // The blank after a lone minus keeps the exclusion; an ampersand ends it.
        {"- drum", {}, {"drum"}},
        {"-&drum", {"drum"}, {}},
        {"-+drum", {"drum"}, {}},
        {"-,drum", {"drum"}, {}},
        // A word pending at an opening quote is dropped.
        {"ab\"cd\"", {"cd"}, {}},
        {"kick,snare+hat&tom", {"kick", "snare", "hat", "tom"}, {}},
        {"a--b", {"a"}, {"b"}},
        {"-a -b c", {"c"}, {"a", "b"}},
        // An unclosed quote keeps the rest as one key; the empty pair gives nothing.
        {"\"open phrase", {"open phrase"}, {}},
        {"\"\" x", {"x"}, {}},
        // Only the ASCII blank separates; other white space belongs to the word.
        {"a\tb", {"a\tb"}, {}},
        {"Café -Über", {"Café"}, {"Über"}},
    };
    for (const SCase& c : cases) {
        CMASESearchKeys keys{CString(c.mText)};
        EXPECT_EQ(sTexts(keys.getIncludeKeys()), c.mInclude) << c.mText;
        EXPECT_EQ(sTexts(keys.getExcludeKeys()), c.mExclude) << c.mText;
        EXPECT_EQ(keys.hasKeys(), !c.mInclude.empty() || !c.mExclude.empty()) << c.mText;
        EXPECT_EQ(keys.getFoldedIncludeKeys().size(), c.mInclude.size());
        EXPECT_EQ(keys.getFoldedExcludeKeys().size(), c.mExclude.size());
    }
}

TEST(MediaAssetSearchKeys, FoldsKeysOnceKeepingTheKeysThemselves)
{
    CMASESearchKeys keys{CString("Drum -LOOP")};
    EXPECT_EQ(sTexts(keys.getIncludeKeys()), std::vector<std::string>{"Drum"});
    EXPECT_EQ(keys.getFoldedIncludeKeys()[0], u"drum");
    EXPECT_EQ(keys.getFoldedExcludeKeys()[0], u"loop");
}

TEST(MediaAssetSearchKeys, LogsTheKeys)
{
    struct SCase
    {
        const char* mText;
        std::vector<std::string> mLines;
    };
    const SCase cases[] = {
        {"", {"No include or exclude keys"}},
        {"kick \"snare roll\"", {"Include keys: \"kick\", \"snare roll\"", "No exclude keys"}},
        {"-loop -fx", {"No include keys", "Exclude keys: \"loop\", \"fx\""}},
        {"drum -loop", {"Include keys: \"drum\"", "Exclude keys: \"loop\""}},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(sLoggedLines(CMASESearchKeys(CString(c.mText))), c.mLines) << c.mText;
}

TEST(MediaAssetSearchKeys, MatchesFoldedTextsIgnoringCaseAndSpelling)
{
    struct SCase
    {
        const char* mText;
        const char* mKey;
        bool mFound;
        // Whether the collated search of the text value agrees (it matches no expansions).
        bool mAsCollated = true;
    };
    const SCase cases[] = {
        {"Big Drum Loop", "drum", true},
        {"big drum loop", "DRUM", true},
        {"Drums", "drum", true},
        {"Dru", "drum", false},
        {"", "drum", false},
        {"drum", "", false},
        // Composed and decomposed spellings of the same character.
        {"Caf\xC3\xA9", "cafe\xCC\x81", true},
        {"Cafe\xCC\x81", "CAF\xC3\x89", true},
        // A base letter alone does not match the accented letter.
        {"Caf\xC3\xA9", "cafe", false},
        {"Caf\xC3\xA9s", "cafe", false},
        {"Cafe\xCC\x81 cafe", "cafe", true},
        // Full case folding.
        {"Stra\xC3\x9F"
         "e",
         "STRASSE", true, false},
        {"\xCE\xA3\xCE\x99\xCE\x93\xCE\x9C\xCE\x91", "\xCF\x83\xCE\xB9\xCE\xB3", true},
        // Texts outside the Basic Multilingual Plane.
        {"\xF0\x9D\x90\x80 note", "NOTE", true},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(sFoldedContains(c.mText, c.mKey), c.mFound) << c.mText << " / " << c.mKey;
        // The same answer as the localized, case-insensitive, non-literal comparison of the text value.
        if ((*c.mKey != 0) && c.mAsCollated) {
            EXPECT_EQ(CString(c.mText).contains(CString(c.mKey), CString::kCompareFlagsSearch), c.mFound)
                << c.mText << " / " << c.mKey;
        }
    }
}

TEST(MediaAssetSearchKeys, EveryCharacterBelowU0800FoldsAsTheFullStepsFoldIt)
{
    // Alone, between letters, beside its neighbours, after an accented letter, before a combining mark and
    // beside a character outside the plane: most of these texts are folded one character at a time, the
    // rest the full way, and the two must never differ.
    for (char16_t c = 1; c < 0x800; c++) {
        const char16_t next = char16_t(c + 1);
        for (const std::u16string& text :
             {std::u16string{c}, std::u16string{u'A', c, u'z'}, std::u16string{c, next, c},
              std::u16string{u'\u00C9', c, u'\u1E9E'}, std::u16string{c, u'\u0301', u'b'},
              std::u16string{u'\xD83C', u'\xDFB8', c}}) {
            EXPECT_EQ(sFolded(text), sFoldedInFull(text)) << "U+" << std::hex << unsigned(c);
        }
    }
}

TEST(MediaAssetSearchKeys, FoldedTextIsReusedForTextAfterText)
{
    CMASEFoldedText folded;
    folded.set(CString("Caf\xC3\xA9 Noir"));
    EXPECT_TRUE(folded.contains(u"noir"));
    folded.set(CString("Kick"));
    EXPECT_EQ(folded.getUnits(), u"kick");
    EXPECT_FALSE(folded.contains(u"noir"));
    EXPECT_FALSE(folded.contains(CMASEFoldedText::fold(CString("Caf\xC3\xA9"))));
}

TEST(MediaAssetSearchKeys, FoldingStraightIntoUTF8GivesTheFoldedUnitsInUTF8)
{
    // What fold and then appendUTF8 give, behind what the buffer held already.
    auto expected = [](const std::u16string& units, std::string& utf8) {
        return CMASEKeptTexts::appendUTF8(sFolded(units), utf8);
    };
    std::vector<std::u16string> texts = {
        u"",
        u"Kick",
        // ASCII taken eight units at a time: capitals at the edges of the blocks, and a tail.
        u"ABCDEFGH",
        u"ZabcdefgHIJKLMNOpqrstuvwxyZ@[`{",
        // Characters beyond ASCII at the start, inside and after the first blocks.
        u"\u00C9t\u00C9 Caf\u00C9",
        u"Big Drum Loop \u00C9T\u00C9",
        u"Big Drum Loop 120 BPM Caf\u00E9",
        u"\u039F\u0394\u038C\u03A3 \u041C\u041E\u0421\u041A\u0412\u0410",
        u"e\u0301 A\u030A \u0130stanbul \u0149",
        // Characters from U+0800 on, and outside the plane: folded the full way.
        u"Stra\u1E9Ee \u6771\u4EAC \uFB01",
        u"Guitar \xD83C\xDFB8 Loop",
        // A lone surrogate has no UTF-8 form.
        u"Take \xD800 one",
        u"\xDC00",
    };
    for (char16_t c = 0x80; c < 0x800; c++)
        texts.push_back(std::u16string{u'A', u'B', u'C', u'D', u'E', u'F', u'G', u'H', u'I', c, u'z'});
    for (const std::u16string& text : texts) {
        std::string want("kept\"");
        std::string got = want;
        std::u16string scratch;
        bool hasForm = expected(text, want);
        EXPECT_EQ(CMASEFoldedText::foldToUTF8(text, got, scratch), hasForm)
            << "U+" << std::hex << unsigned(text.empty() ? 0 : text[text.size() > 9 ? 9 : 0]);
        EXPECT_EQ(got, want) << "U+" << std::hex << unsigned(text.empty() ? 0 : text[text.size() > 9 ? 9 : 0]);
        if (!hasForm) {
            EXPECT_EQ(scratch, sFolded(text));
        }
    }
}
