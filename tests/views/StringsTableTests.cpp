/*
 * Checks how string tables are parsed and looked up. Table-driven cases feed text to the parser
 * and compare its result, the entries it filled in and its error offset. A second test runs the
 * same parser over the table files in the resource folder. The lookup test goes through a
 * temporary table instead, and reads back the list of keys that were not found.
 */
#include "../WidgetTestSupport.h"
#include "views/CStringsTable.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

struct SParseCase
{
    // Printed with a failed expectation, as the cases share one loop and the line number alone
    // would not tell them apart.
    const char* mName;
    std::string mText;
    bool mParses;
    // What the map must hold after the call, also when parsing fails: entries finished before the
    // fault stay, the one being read is not added.
    std::map<std::string, std::string> mEntries;
};

TEST(StringsTableTests, ParsesEntriesCommentsAndEscapesAndStopsAtTheFirstFault)
{
    const SParseCase cases[] = {
        {"empty", "", true, {}},
        {"one entry", "\"a\" = \"b\";", true, {{"a", "b"}}},
        {"blanks, line breaks and both comments",
         "/* c */\n\"a\"\t=\n\"b\" ; // d\n\"c\"=\"\";",
         true,
         {{"a", "b"}, {"c", ""}}},
        {"byte-order mark", "\xEF\xBB\xBF\"a\" = \"b\";", true, {{"a", "b"}}},
        {"escapes",
         R"("k\"q" = "line\none\ttab\\ \U00e9\u20AC";)",
         true,
         {{"k\"q", "line\none\ttab\\ \xC3\xA9\xE2\x82\xAC"}}},
        {"UTF-8 text as it is",
         "\"a\" = \"Gr\xC3\xBC\xC3\x9F"
         "e\";",
         true,
         {{"a", "Gr\xC3\xBC\xC3\x9F"
                "e"}}},
        {"a later entry replaces", "\"a\" = \"1\"; \"a\" = \"2\";", true, {{"a", "2"}}},
        {"a comma inside stays", "\"t\" = \"OK,Cancel\";", true, {{"t", "OK,Cancel"}}},
        {"no semicolon", "\"a\" = \"b\"", false, {}},
        {"unquoted key", "a = \"b\";", false, {}},
        {"unterminated text", "\"a\" = \"b;", false, {}},
        {"unterminated comment keeps what came before", "\"a\" = \"b\"; /* c", false, {{"a", "b"}}},
        {"unknown escape", R"("a" = "\q";)", false, {}},
        {"short code point", R"("a" = "\U12";)", false, {}},
        {"lone surrogate", R"("a" = "\UD800";)", false, {}},
        {"not UTF-8", "\"a\" = \"\xFF\";", false, {}},
    };
    for (const SParseCase& parseCase : cases) {
        std::map<std::string, std::string> entries;
        size_t errorOffset = 0;
        EXPECT_EQ(CStringsTable::parse(parseCase.mText, entries, errorOffset), parseCase.mParses)
            << parseCase.mName;
        EXPECT_EQ(entries, parseCase.mEntries) << parseCase.mName;
        // The offset may equal the size, which leaves room for a fault found at the very end of
        // the text.
        EXPECT_LE(errorOffset, parseCase.mText.size()) << parseCase.mName;
    }
}

// The tables the application ships must read whole: a damaged one would show keys in place of texts.
TEST(StringsTableTests, EveryShippedTableReadsWhole)
{
    size_t tableCount = 0;
    for (const auto& entry : std::filesystem::directory_iterator(BRINDLEWOOD_TEST_RESOURCE_FOLDER)) {
        if (entry.path().extension() != ".strings")
            continue;
        tableCount++;
        std::ifstream file(entry.path(), std::ios::binary);
        // The extra parentheses around the first argument keep this from being read as a function
        // declaration. Binary mode leaves line ends alone, so the offset reported below counts the
        // bytes of the file.
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::map<std::string, std::string> entries;
        size_t errorOffset = 0;
        EXPECT_TRUE(CStringsTable::parse(text, entries, errorOffset))
            << entry.path() << " is damaged at byte " << errorOffset;
        EXPECT_FALSE(entries.empty()) << entry.path();
    }
    // Without this, a folder that holds no tables would pass with nothing checked.
    EXPECT_GT(tableCount, 0u);
}

class StringsTableLookupTests : public uitest::WidgetTest
{
};

TEST_F(StringsTableLookupTests, AKeyMissingFromItsTableShowsTheKeyAndIsNoted)
{
    uitest::ExtraResources resources(uitest::ResourceFiles{{"Lookup.strings", "\"present\" = \"Here\";"}});
    EXPECT_EQ(CStringsTable::getString("Lookup", "present"), "Here");
    EXPECT_EQ(CStringsTable::getString("Lookup", "absent"), "absent");
    EXPECT_EQ(CStringsTable::getString("NoSuchTable", "key"), "key");

    // Both kinds of miss are noted in the order of the lookups, while the key that was found is
    // not. Taking the list also empties it, so the second call below returns nothing.
    std::vector<CStringsTable::SMissingKey> missing = CStringsTable::takeMissingKeys();
    ASSERT_EQ(missing.size(), 2u);
    EXPECT_EQ(missing[0].mTable, "Lookup");
    EXPECT_EQ(missing[0].mKey, "absent");
    EXPECT_EQ(missing[1].mTable, "NoSuchTable");
    EXPECT_TRUE(CStringsTable::takeMissingKeys().empty());
}

} // namespace
