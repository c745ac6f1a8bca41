/*
 * Checks single metadata items: their names, flags and copies, the values they read and write, the
 * rules they build, and their sorting. An item holds no value itself; it reads and writes a value
 * under its ID in the providers and storages passed to it. Rules go from text to a dictionary,
 * from there to compare info, and then into filter(). The sorting tests take a stable sort by
 * plain text comparison as the reference and require the item's sort to give the same objects in
 * the same places, under several collation locales.
 */
#include "library/CMetadataItem.h"

#include "LibraryTestSupport.h"

#include "library/CDatabaseMetadataItems.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaAsset.h"
#include "platform/TextServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Objects holding the texts under 'TIT2', one per text.
class TextProviders : public ::testing::Test
{
protected:
    // Destroys the objects of the previous call, so an array taken from providers() before it must
    // not be used afterwards.
    void setTexts(const std::vector<const char*>& texts)
    {
        mObjects.clear();
        for (const char* text : texts) {
            mObjects.push_back(std::make_unique<CMetadataObject>());
            mObjects.back()->setString('TIT2', CString(text));
        }
    }
    // The array borrows its pointers; mObjects keeps the ownership.
    TPtrArray<const CMetadataValueProvider*> providers() const
    {
        TPtrArray<const CMetadataValueProvider*> array;
        for (const auto& object : mObjects)
            array.add(object.get());
        return array;
    }
    // CArray hands out untyped pointers, so the cast is right only for arrays filled with const
    // CMetadataValueProvider pointers, as providers() does.
    std::vector<std::string> texts(const CArray& array) const
    {
        std::vector<std::string> result;
        for (UInt32 i = 0; i < array.getCount(); i++)
            result.push_back(static_cast<const CMetadataValueProvider*>(array.getItemAt(i))
                                 ->getString('TIT2')
                                 .getUTF8String());
        return result;
    }

    // Flags 6 are 2 (displayable) and 4 (editable).
    CStringMetadataItem mItem{'TIT2', CString("Title"), CString("Song Title"), 6};
    std::vector<std::unique_ptr<CMetadataObject>> mObjects;
};

} // namespace

TEST(MetadataItem, NamesFlagsAndClone)
{
    // 2 | 8 sets displayable and custom editor and leaves out 1 (derived) and 4 (editable), which
    // the four flag checks below read back one by one. Names have two indexes, 0 for the short and
    // 1 for the full one; index 2 gives an empty text.
    CStringMetadataItem item('TIT2', CString("Title"), CString("Song Title"), 2 | 8);
    EXPECT_EQ(item.getItemID(), UInt32('TIT2'));
    EXPECT_EQ(item.getName(0).getUTF8String(), "Title");
    EXPECT_EQ(item.getName(1).getUTF8String(), "Song Title");
    EXPECT_TRUE(item.getName(2).isEmpty());
    EXPECT_FALSE(item.isDerived());
    EXPECT_TRUE(item.isDisplayable());
    EXPECT_FALSE(item.isEditable());
    EXPECT_TRUE(item.hasCustomEditor());
    EXPECT_EQ(item.getDataTypeID(), UInt32('Strn'));

    std::unique_ptr<CMetadataItem> clone(item.clone());
    // Renaming the original after cloning shows that the clone holds its own name.
    item.setName(CString("Name"));
    EXPECT_EQ(item.getName(1).getUTF8String(), "Name");
    EXPECT_EQ(clone->getName(1).getUTF8String(), "Song Title");
    EXPECT_EQ(clone->getFlags(), 10u);
    EXPECT_EQ(clone->getDataTypeID(), UInt32('Strn'));
}

TEST(MetadataItem, TextValuesCopyAndSetOverStorages)
{
    CStringMetadataItem item('TIT2', CString("Title"), CString("Title"), 6);
    CMetadataObject source, target;
    EXPECT_FALSE(item.hasValue(source));
    source.setString('TIT2', CString("Song"));
    EXPECT_TRUE(item.hasValue(source));
    item.copyValue(source, target);
    EXPECT_EQ(item.getValueAsString(target, true).getUTF8String(), "Song");

    CMetadataMap map;
    // One call writes the text to all storages in the array, whatever their class: here an object
    // and a bare map. The overload used further down takes a single storage.
    TPtrArray<CMetadataValueStorage*> storages;
    storages.add(&target).add(&map);
    item.setValueFromString(CString("New"), storages);
    EXPECT_EQ(target.getString('TIT2').getUTF8String(), "New");
    EXPECT_EQ(map.getString('TIT2').getUTF8String(), "New");

    // An empty text is kept as an empty string, not removed.
    item.setValueFromString(CString(), map);
    EXPECT_TRUE(map.hasValue('TIT2'));
    EXPECT_TRUE(map.getString('TIT2').isEmpty());
}

// A text item that shows its stored text otherwise, as a genre shown by name does.
class CShownOtherwiseItem : public CStringMetadataItem
{
public:
    CShownOtherwiseItem() : CStringMetadataItem('TCON', CString("Genre"), CString("Genre"), 6) {}

    // The prefix makes the shown text differ from the stored one. An implementation of
    // getValueUnits that read the stored characters in place would return "Ambient" here instead
    // of "Shown Ambient".
    CString getValueAsString(const CMetadataValueProvider& provider, bool) const override
    {
        return CString("Shown ") + provider.getString(getItemID());
    }
};

TEST(MetadataItem, ValueUnitsAreTheUnitsOfTheValuesText)
{
    // Read in place for items that show the stored text, through the item's own text for those that show
    // it otherwise; from the asset's own values, else from its file's.
    CStringMetadataItem plain('TCON', CString("Genre"), CString("Genre"), 6);
    CMediaAssetStringMetadataItem assetText('TCON');
    CShownOtherwiseItem shownOtherwise;
    CMultiFileMediaInfo own;
    // Eight bytes in UTF-8 but six UTF-16 units, so a length taken in bytes would not match.
    own.setString('TCON', CString("R\xC3\xA9sum\xC3\xA9"));
    CMultiFileMediaInfo fromFile;
    auto* file = new CFileMediaInfo(nullptr);
    file->setString('TCON', CString("Ambient"));
    fromFile.addFileMediaInfo(file);
    CMultiFileMediaInfo none;
    for (const CMetadataItem* item :
         {static_cast<const CMetadataItem*>(&plain), static_cast<const CMetadataItem*>(&assetText),
          static_cast<const CMetadataItem*>(&shownOtherwise)}) {
        for (const CMultiFileMediaInfo* provider : {&own, &fromFile, &none}) {
            // The returned view may point into this string, so it is declared before the view and
            // lives until the comparison is done.
            CString holder;
            std::u16string_view units = item->getValueUnits(*provider, holder);
            CString text = item->getValueAsString(*provider, false);
            EXPECT_EQ(std::u16string(units),
                      std::u16string(reinterpret_cast<const char16_t*>(text.getUnicodeChars()), text.getLength()))
                << text.getUTF8String();
        }
    }
    // The loop compares two methods of the same item with each other; this literal also pins down
    // the text itself.
    CString holder;
    EXPECT_EQ(std::u16string(shownOtherwise.getValueUnits(fromFile, holder)), u"Shown Ambient");
}

TEST(MetadataItem, DataItemCopiesDataAndDoesNotSort)
{
    CTestDataMetadataItem item('APIC', CString("Picture"), CString("Picture"), 8);
    CMetadataObject source, target;
    UInt8 bytes[] = {1, 2, 3};
    source.setData('APIC', CData(bytes, 3));
    item.copyValue(source, target);
    EXPECT_EQ(target.getData('APIC').getLength(), 3u);
    EXPECT_TRUE(item.getValueAsString(source, true).isEmpty());
    // Kind 0 marks a compare info without a usable value, where text items give kind 3. The
    // registry drops such rules when it reads archived ones.
    EXPECT_EQ(item.newValueCompareInfo(CDictionaryX()).getValueKind(), 0u);
    EXPECT_EQ(item.newRuleFromText(0, CString("1")).getCount(), 0u);

    CMetadataObject other;
    // Two objects with equal data around none at all: sorting must leave the order exactly as
    // listed.
    TPtrArray<const CMetadataValueProvider*> providers{&target, &source, &other};
    item.sortByValue(providers, true);
    EXPECT_EQ(providers[0], &target);
    EXPECT_EQ(providers[1], &source);
    EXPECT_EQ(providers[2], &other);
}

TEST_F(TextProviders, TextRulesByOperation)
{
    setTexts({"ABC", "xabcx", "abd", "Abc"});
    // Operations come in pairs, the odd one passing what the even one before it rejects: 0 equal,
    // 2 contains, 4 begins with, 6 ends with. The first two pairs ignore case, the last two do
    // not, so 4 with "ab" passes "abd" but neither "ABC" nor "Abc". Operation 8 lies past the
    // pairs and passes nothing. Results keep the input order.
    struct SCase
    {
        UInt32 mOperation;
        const char* mValue;
        std::vector<std::string> mPassed;
    } cases[] = {
        {0, "abc", {"ABC", "Abc"}},
        {1, "abc", {"xabcx", "abd"}},
        {2, "ABC", {"ABC", "xabcx", "Abc"}},
        {3, "ABC", {"abd"}},
        {4, "ab", {"abd"}},
        {5, "ab", {"ABC", "xabcx", "Abc"}},
        {6, "bc", {"Abc"}},
        {7, "bc", {"ABC", "xabcx", "abd"}},
        {8, "abc", {}},
    };
    for (const SCase& testCase : cases) {
        CMetadataItemValueCompareInfo info =
            mItem.newValueCompareInfo(mItem.newRuleFromString(testCase.mOperation, CString(testCase.mValue)));
        EXPECT_EQ(info.getValueKind(), 3u);
        EXPECT_EQ(info.getOperation(), testCase.mOperation);
        EXPECT_EQ(texts(mItem.filter(providers(), info)), testCase.mPassed)
            << "operation " << testCase.mOperation;
    }
}

TEST_F(TextProviders, RuleDictionariesAndCompareInfoChanges)
{
    CDictionaryX rule = mItem.newRuleFromString(2, CString("abc"));
    EXPECT_EQ(rule.getUInt32(CString("itemID")), UInt32('TIT2'));
    EXPECT_EQ(rule.getUInt8(CString("operation")), 2);
    EXPECT_EQ(mItem.getCompareValueAsString(rule).getUTF8String(), "abc");
    EXPECT_EQ(mItem.newRuleFromText(0, CString("1")).getCount(), 0u);

    // Older rules name the item under "dataTypeID"; getRuleItemID falls back to that key when
    // there is no "itemID".
    CDictionaryX legacy;
    legacy.setUInt32(CString("dataTypeID"), 'TPE1');
    EXPECT_EQ(CMetadataItemValueCompareInfo::getRuleItemID(legacy), UInt32('TPE1'));
    EXPECT_EQ(CMetadataItemValueCompareInfo::getRuleItemID(rule), UInt32('TIT2'));

    CMetadataItemValueCompareInfo info = mItem.newValueCompareInfo(rule);
    std::unique_ptr<CMetadataItemValueCompareInfo> clone(info.clone());
    // Changes this compare info alone: the clone and the dictionary it was built from keep
    // operation and text, and the item stays the same.
    info.setOperationAndString(4, CString("x"));
    EXPECT_EQ(info.getOperation(), 4u);
    EXPECT_EQ(info.getValueAsString().getUTF8String(), "x");
    EXPECT_EQ(info.getItem(), &mItem);
    EXPECT_EQ(clone->getOperation(), 2u);
    EXPECT_EQ(clone->getValueAsString().getUTF8String(), "abc");
    EXPECT_EQ(rule.getString(CString("value")).getUTF8String(), "abc");
}

TEST_F(TextProviders, SortsByTextInBothDirections)
{
    setTexts({"b", "a", "c"});
    TPtrArray<const CMetadataValueProvider*> array = providers();
    mItem.sortByValue(array, true);
    EXPECT_EQ(texts(array), (std::vector<std::string>{"a", "b", "c"}));
    mItem.sortByValue(array, false);
    EXPECT_EQ(texts(array), (std::vector<std::string>{"c", "b", "a"}));
}

namespace {

// Names that sort apart only at some level of the collation, or not at all: case, accents composed and
// decomposed, ignorable control characters, punctuation and spaces, digits, long names alike in their
// first bytes, the empty name, contractions of some locales, texts beyond ASCII, and the same name twice.
const char* const kTrickyNames[] = {
    "",
    "a",
    "A",
    "\xC3\xA1",
    "a\xCC\x81",
    "ab",
    "aB",
    "Ab",
    "a b",
    "a-b",
    "a_b",
    "a.b",
    "a\x01"
    "b",
    "\x01",
    "-",
    "b",
    "B",
    "\xC3\xA4",
    "\xC3\xA6",
    "aa",
    "\xC3\xA5",
    "z",
    "Z",
    "ch",
    "cz",
    "h",
    "2",
    "10",
    "02",
    "a2",
    "a10",
    "a02",
    "file 1.wav",
    "file 01.wav",
    "File 1.wav",
    "ambient drone wind 10.wav",
    "ambient drone wind 1.wav",
    "ambient drone wind 1.WAV",
    "ambient drone wind  1.wav",
    "ambient drone winD 1.wav",
    "Ambient drone wind 1.wav",
    "ambient\x01"
    "drone",
    "ambientdrone",
    "ambient drone wind 1.wav",
    "\xC3\x84rger",
    "\xC3\xBC"
    "ber",
    "Zebra",
    "\xE6\x97\xA5\xE6\x9C\xAC",
    "\tTab",
    "rain",
    "Rain",
    "rain ",
    " rain",
    "b",
    "",
};

// Many short names over a small alphabet, so that most pairs share their beginnings.
std::vector<std::string> sGeneratedNames(size_t count)
{
    // Three of these 18 pieces fall outside printable ASCII: the control character and the two
    // forms of the accented e. "aa" and "ch" are there because some collations treat them as one
    // letter.
    const std::vector<std::string> pieces = {"a", "A", "b", "B", "c",    "C",        "h",         "0",  "1",
                                             " ", "-", ".", "_", "\x01", "\xC3\xA9", "e\xCC\x81", "aa", "ch"};
    // The fixed seed repeats the same names from run to run. The distributions are not specified
    // down to their results by the standard, so another standard library may produce other names.
    std::mt19937 random(20261213);
    std::uniform_int_distribution<size_t> piece(0, pieces.size() - 1);
    // Counts pieces, not characters. Length 0 is possible, so empty names occur several times in
    // the list and exercise the handling of equal rows.
    std::uniform_int_distribution<int> length(0, 14);
    std::vector<std::string> names;
    for (size_t i = 0; i < count; i++) {
        std::string name;
        for (int n = length(random); n > 0; n--)
            name += pieces[piece(random)];
        names.push_back(name);
    }
    return names;
}

class TextSortOrder : public TextProviders, public ::testing::WithParamInterface<const char*>
{
protected:
    void SetUp() override { platform::setCollationLocale(GetParam()); }
    // The locale is set outside the fixture object and would otherwise stay in force for the tests
    // that follow.
    void TearDown() override { platform::setCollationLocale(""); }
};

// The order of the providers as a stable sort by the texts' own comparison gives it, pair by pair.
std::vector<const void*> sOrderByComparison(const CArray& providers, bool ascending)
{
    std::vector<const void*> order;
    for (UInt32 i = 0; i < providers.getCount(); i++)
        order.push_back(providers.getItemAt(i));
    // Descending order negates the result instead of reversing the finished list. Equal texts
    // still compare as 0 and keep their input order; a reversal would swap them.
    std::stable_sort(order.begin(), order.end(), [ascending](const void* a, const void* b) {
        SInt32 result = static_cast<const CMetadataValueProvider*>(a)->getString('TIT2').compareTo(
            static_cast<const CMetadataValueProvider*>(b)->getString('TIT2'), CString::kCompareFlagsDefault);
        return (ascending ? result : -result) < 0;
    });
    return order;
}

} // namespace

// Sorting by a text item gives exactly the order of its comparison, rows it finds equal kept in their
// order, in locales whose collation the shortcut serves and in those it leaves to the collator.
TEST_P(TextSortOrder, SortsAsTheTextComparisonDoes)
{
    // Some names in the table are split into two literals so that the hex escape ends there:
    // written as one, "\x01b" would be the single character 0x1B.
    std::vector<std::string> tricky(std::begin(kTrickyNames), std::end(kTrickyNames));
    const std::vector<std::string> generated = sGeneratedNames(1500);
    tricky.insert(tricky.end(), generated.begin(), generated.end());
    // Plain letters, digits and marks only: where the locale's collation allows, every name then has a key
    // and the keys alone order them, many sharing their first bytes.
    std::vector<std::string> plain;
    // Fifteen of the 18 pieces pass this test, so with 0 to 14 pieces per name about 37 percent of
    // the names remain, some 560 of 1500. Bytes above 0x7F fail whether char is signed or not.
    // Empty names pass.
    for (const std::string& name : generated)
        if (std::all_of(name.begin(), name.end(), [](char c) { return (c >= 0x20) && (c < 0x7F); }))
            plain.push_back(name);
    // Guards against a change to the generator that would leave too few plain names for the second
    // set to mean anything.
    ASSERT_GT(plain.size(), 300u);
    for (const auto& [set, names] : {std::pair{"tricky", tricky}, std::pair{"plain", plain}})
    for (bool ascending : {true, false}) {
        SCOPED_TRACE(std::string(set) + (ascending ? ", ascending" : ", descending"));
        std::vector<const char*> texts;
        for (const std::string& name : names)
            texts.push_back(name.c_str());
        setTexts(texts);
        TPtrArray<const CMetadataValueProvider*> array = providers();
        // Taken before sortByValue, which reorders the array in place. getSortedOrder also needs
        // the input order, since its indexes refer to it.
        const std::vector<const void*> expected = sOrderByComparison(array, ascending);
        // order[i] is the input index of the row that belongs at place i: for "b", "a", "c"
        // ascending it is 1, 0, 2.
        const std::vector<UInt32> order = mItem.getSortedOrder(array, ascending);
        ASSERT_EQ(order.size(), expected.size());
        mItem.sortByValue(array, ascending);
        ASSERT_EQ(array.getCount(), expected.size());
        for (size_t i = 0; i < expected.size(); i++) {
            const std::string text =
                static_cast<const CMetadataValueProvider*>(expected[i])->getString('TIT2').getUTF8String();
            // Compares objects, not texts, so two rows with equal names in swapped places fail
            // too.
            ASSERT_EQ(array.getItemAt(UInt32(i)), expected[i]) << "place " << i << " \"" << text << "\"";
            // mObjects still has the input order, which is what the indexes count in. The
            // comparison is by address and relies on the provider base lying at the start of
            // CMetadataObject.
            ASSERT_EQ(mObjects[order[i]].get(), expected[i]) << "place " << i << " \"" << text << "\"";
        }
    }
}

// Assets keep their keys from sort to sort: the first sort makes them, the next ones use them, and each
// gives the order of the comparison.
TEST_P(TextSortOrder, SortsAssetsByTheirKeptKeysAsTheTextComparisonDoes)
{
    std::vector<std::string> names(std::begin(kTrickyNames), std::end(kTrickyNames));
    const std::vector<std::string> generated = sGeneratedNames(1500);
    names.insert(names.end(), generated.begin(), generated.end());
    std::vector<std::unique_ptr<CMediaAsset>> assets;
    TPtrArray<const CMetadataValueProvider*> array;
    for (const std::string& name : names) {
        // The assets are made once, outside the loop over the passes, so whatever a sort leaves in
        // them is there for the next one.
        assets.push_back(std::make_unique<CMediaAsset>(CMultiFileMediaInfo()));
        assets.back()->setString('TIT2', CString(name));
        array.add(assets.back().get());
    }
    for (const char* pass : {"keys made", "keys kept", "kept, other direction", "kept, first direction"}) {
        SCOPED_TRACE(pass);
        // The direction is found by comparing the label, so its text must stay the same here and
        // in the list above.
        const bool ascending = (std::string(pass) != "kept, other direction");
        const std::vector<const void*> expected = sOrderByComparison(array, ascending);
        const std::vector<UInt32> order = mItem.getSortedOrder(array, ascending);
        ASSERT_EQ(order.size(), expected.size());
        for (size_t i = 0; i < expected.size(); i++)
            ASSERT_EQ(array.getItemAt(order[i]), expected[i])
                << "place " << i << " \""
                << static_cast<const CMetadataValueProvider*>(expected[i])->getString('TIT2').getUTF8String()
                << "\"";
    }
}

// Each locale runs both tests above. Danish sorts "aa" like the letter å, Swedish puts ä and å
// after z, Czech has "ch" as a letter after h, and Canadian French weighs accents from the end of
// the word, so one fixed order of characters cannot satisfy them all.
INSTANTIATE_TEST_SUITE_P(Locales, TextSortOrder,
                         ::testing::Values("", "en_US", "de", "sv", "da", "cs", "fr_CA", "en_US_POSIX"));
