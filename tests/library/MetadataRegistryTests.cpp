/*
 * Checks the registry that groups metadata items into families, links equivalent items and answers
 * queries over them. Families carry category bits and items carry flags; lists are selected by
 * both. Tests register families first, then items, then equivalences, because an equivalence needs
 * both its items to be known. The static helpers work on items and providers without a registry:
 * common values, filtering by rules, sorting. The last part layers a CHYMetadataRegistry over the
 * shared one and checks that lookups try its own entries first and that lists join both.
 */
#include "library/CMetadataRegistry.h"

#include "LibraryTestSupport.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Without a full name the short one serves as both. The default flags 6 make the item displayable
// and editable.
CStringMetadataItem sTextItem(UInt32 itemID, const char* shortName, UInt32 flags = 6,
                              const char* fullName = nullptr)
{
    return CStringMetadataItem(itemID, CString(shortName),
                               CString(fullName != nullptr ? fullName : shortName), flags);
}

// Turns a code into its four characters, so a failed comparison prints "TIT2" and not a number.
std::string sCode(UInt32 code)
{
    return getMetadataItemKey(code).getUTF8String();
}

std::vector<std::string> sItemIDs(const TPtrArray<const CMetadataItem*>& items)
{
    std::vector<std::string> ids;
    for (UInt32 i = 0; i < items.getCount(); i++)
        ids.push_back(sCode(items[i]->getItemID()));
    return ids;
}

std::vector<std::string> sFamilyCodes(const TPtrArray<const SMetadataFamily*>& families)
{
    std::vector<std::string> ids;
    for (UInt32 i = 0; i < families.getCount(); i++)
        ids.push_back(sCode(families[i]->mFamilyID));
    return ids;
}

std::vector<std::string> sEquivalentCodes(const TPtrArray<const SEquivalentMetadataItemInfo*>& equivalents)
{
    std::vector<std::string> ids;
    for (UInt32 i = 0; i < equivalents.getCount(); i++)
        ids.push_back(sCode(equivalents[i]->mItem->getItemID()));
    return ids;
}

// Converters receive the ID to read and the provider to read it from. strtoul gives 0 for text
// without leading digits.
UInt32 sTextToNumber(UInt32 itemID, const CMetadataValueProvider& provider)
{
    return UInt32(std::strtoul(provider.getString(itemID).getUTF8String().c_str(), nullptr, 10));
}

CString sNumberToText(UInt32 itemID, const CMetadataValueProvider& provider)
{
    return CString(UInt64(provider.getUInt32(itemID)));
}

// Serves for its address alone: the tests check which slot holds it, and the empty result is never
// looked at.
CData sDataConverter(UInt32, const CMetadataValueProvider&)
{
    return CData();
}

// Objects holding the texts under 'TIT2', one per text.
class TitleObjects
{
public:
    // A null text adds an object without a value, so that indexes still match the positions in the
    // list.
    explicit TitleObjects(const std::vector<const char*>& texts)
    {
        for (const char* text : texts) {
            mObjects.push_back(std::make_unique<CMetadataObject>());
            if (text != nullptr)
                mObjects.back()->setString('TIT2', CString(text));
        }
    }
    // The pointers are borrowed and valid as long as this TitleObjects lives.
    TPtrArray<const CMetadataValueProvider*> providers() const
    {
        TPtrArray<const CMetadataValueProvider*> array;
        for (const auto& object : mObjects)
            array.add(object.get());
        return array;
    }
    const CMetadataObject* operator[](size_t index) const { return mObjects[index].get(); }

private:
    std::vector<std::unique_ptr<CMetadataObject>> mObjects;
};

// Goes through the rule dictionary, the same way an archived rule is read. The compare info refers
// to the item, which therefore has to outlive it.
CMetadataItemValueCompareInfo sTextRule(const CMetadataItem& item, UInt32 operation, const char* value)
{
    return item.newValueCompareInfo(item.newRuleFromString(operation, CString(value)));
}

} // namespace

TEST(MetadataRegistry, FamilyRegisteredAgainTakesItsNewCategories)
{
    CMetadataRegistry registry;
    registry.registerMetadataFamily('CFMI', CString("File Info"), 16);
    registry.registerMetadataItem('CFMI', sTextItem('FlNm', "Name"));
    registry.registerMetadataItem('CFMI', sTextItem('FlFC', "Comment"));
    // The new categories replace the old ones and are not added to them: the family no longer
    // answers to 16. Its items stay, including 'FlFC', which is not registered again.
    registry.registerMetadataFamily('CFMI', CString("File Info"), 32);
    registry.registerMetadataItem('CFMI', sTextItem('FlNm', "File Name"));

    EXPECT_TRUE(registry.getFamilies(16, 0).isEmpty());
    EXPECT_EQ(sFamilyCodes(registry.getFamilies(32, 0)), (std::vector<std::string>{"CFMI"}));
    EXPECT_EQ(registry.getFamilyOfItem('FlFC')->mCategoryBits, 32u);
    EXPECT_EQ(registry.getItem('FlNm')->getName(0).getUTF8String(), "File Name");
    // The order inside a family is not promised for an unsorted list, so the check asks for the
    // count and then looks for the item.
    std::vector<std::string> items = sItemIDs(registry.getItemsOfFamily('CFMI', 0, 0));
    EXPECT_EQ(items.size(), 2u);
    EXPECT_NE(std::find(items.begin(), items.end(), "FlFC"), items.end());
    EXPECT_EQ(registry.getFamilyOfItem('none'), nullptr);
    EXPECT_EQ(registry.getItem('none'), nullptr);
}

TEST(MetadataRegistry, RegisteredItemIsTheRegistrysOwnCopy)
{
    CMetadataRegistry registry;
    registry.registerMetadataFamily('ID3 ', CString("ID3"), 1);
    {
        // The inner scope renames and then destroys the caller's item before the registry is
        // asked, so a stored pointer or reference would show.
        CStringMetadataItem item = sTextItem('TIT2', "Title");
        registry.registerMetadataItem('ID3 ', item);
        item.setName(CString("Changed"));
    }
    ASSERT_NE(registry.getItem('TIT2'), nullptr);
    EXPECT_EQ(registry.getItem('TIT2')->getName(0).getUTF8String(), "Title");
    EXPECT_EQ(registry.getItem('TIT2')->getDataTypeID(), UInt32('Strn'));
}

TEST(MetadataRegistry, EquivalentsKeepRegistrationOrderAndDirection)
{
    CMetadataRegistry registry;
    registry.registerMetadataFamily('tags', CString("Tags"), 1);
    for (UInt32 itemID : {'TYER', 'FLYe', 'M4Yr', 'ICRD', 'iTYr', 'APIC', 'M4Cv'})
        registry.registerMetadataItem('tags', sTextItem(itemID, "Item"));

    // The call adds the first item to the list of the second, with a converter that turns the
    // first one's value into the second's type. This one therefore puts 'TYER' in the list of
    // 'FLYe'; the next call does the opposite.
    registry.registerOneWayEquivalentItem('TYER', 'FLYe', sNumberToText);
    registry.registerOneWayEquivalentItem('FLYe', 'TYER', sTextToNumber);
    registry.registerEquivalentItems('FLYe', 'M4Yr');
    registry.registerOneWayEquivalentItem('M4Yr', 'TYER', sTextToNumber);
    registry.registerOneWayEquivalentItem('ICRD', 'TYER', sTextToNumber);
    registry.registerEquivalentItems('iTYr', 'TYER');
    registry.registerEquivalentItems('APIC', 'M4Cv', sDataConverter);

    // 'FLYe', 'M4Yr' and 'ICRD' come from the one-way calls and 'iTYr' from the two-way one, in
    // the order of those calls. The first call in the sequence adds nothing here, as it serves
    // 'FLYe'.
    EXPECT_EQ(sEquivalentCodes(registry.getEquivalents('TYER')),
              (std::vector<std::string>{"FLYe", "M4Yr", "ICRD", "iTYr"}));
    EXPECT_EQ(sEquivalentCodes(registry.getEquivalents('FLYe')), (std::vector<std::string>{"TYER", "M4Yr"}));
    EXPECT_TRUE(registry.getEquivalents('none').isEmpty());

    // Each converter sits in its own slot; a two-way pair without one has none.
    TPtrArray<const SEquivalentMetadataItemInfo*> year = registry.getEquivalents('TYER');
    // The converter's return type decides the slot: a number, a text or data. The other two slots
    // stay null.
    EXPECT_EQ(year[0]->mUInt32ConverterProc, &sTextToNumber);
    EXPECT_EQ(year[0]->mStringConverterProc, nullptr);
    EXPECT_EQ(year[0]->mDataConverterProc, nullptr);
    EXPECT_EQ(year[3]->mUInt32ConverterProc, nullptr);
    EXPECT_EQ(registry.getEquivalents('FLYe')[0]->mStringConverterProc, &sNumberToText);
    // A two-way pair has a single converter, and both directions carry it.
    EXPECT_EQ(registry.getEquivalents('APIC')[0]->mDataConverterProc, &sDataConverter);
    EXPECT_EQ(registry.getEquivalents('M4Cv')[0]->mDataConverterProc, &sDataConverter);
    EXPECT_EQ(year[0]->mItem, registry.getItem('FLYe'));

    // A one-way equivalence serves only the second item.
    CMetadataRegistry other;
    other.registerMetadataFamily('tags', CString("Tags"), 1);
    other.registerMetadataItem('tags', sTextItem('FLYe', "Year"));
    other.registerMetadataItem('tags', sTextItem('TYER', "Year"));
    other.registerOneWayEquivalentItem('FLYe', 'TYER', sTextToNumber);
    EXPECT_EQ(sEquivalentCodes(other.getEquivalents('TYER')), (std::vector<std::string>{"FLYe"}));
    EXPECT_TRUE(other.getEquivalents('FLYe').isEmpty());
    // Asks whether the second argument is in the first one's list, so swapping the arguments
    // changes the answer. An item that was never registered gives false and is not fatal here,
    // unlike in registration.
    EXPECT_TRUE(other.isEquivalent(*other.getItem('TYER'), *other.getItem('FLYe')));
    EXPECT_FALSE(other.isEquivalent(*other.getItem('FLYe'), *other.getItem('TYER')));
    EXPECT_FALSE(other.isEquivalent(sTextItem('none', "None"), *other.getItem('TYER')));
}

TEST(MetadataRegistry, ItemRegisteredAgainKeepsOthersEquivalentsValid)
{
    CMetadataRegistry registry;
    registry.registerMetadataFamily('tags', CString("Tags"), 1);
    registry.registerMetadataItem('tags', sTextItem('TALB', "Album"));
    registry.registerMetadataItem('tags', sTextItem('M4Al', "Album"));
    registry.registerEquivalentItems('TALB', 'M4Al');
    // Replaces the registry's copy, so a pointer obtained earlier from getItem('M4Al') must be
    // fetched again.
    registry.registerMetadataItem('tags', sTextItem('M4Al', "MP4 Album"));

    // The entry of 'TALB' names the copy registered last, not the freed one.
    TPtrArray<const SEquivalentMetadataItemInfo*> equivalents = registry.getEquivalents('TALB');
    ASSERT_EQ(equivalents.getCount(), 1u);
    EXPECT_EQ(equivalents[0]->mItem, registry.getItem('M4Al'));
    EXPECT_EQ(equivalents[0]->mItem->getName(0).getUTF8String(), "MP4 Album");
    // The item registered anew starts without equivalents of its own.
    EXPECT_TRUE(registry.getEquivalents('M4Al').isEmpty());
}

TEST(MetadataRegistry, ListsFilterAndSortByFlags)
{
    CMetadataRegistry registry;
    registry.registerMetadataFamily('famA', CString("beta"), 1);
    registry.registerMetadataFamily('famB', CString("Alpha"), 2);
    registry.registerMetadataFamily('famC', CString("Family 10"), 4);
    registry.registerMetadataFamily('famD', CString("family 9"), 8);
    registry.registerMetadataItem('famA', sTextItem('iDis', "item 10", 2, "b full"));
    registry.registerMetadataItem('famA', sTextItem('iEdi', "Item 9", 4, "c full"));
    registry.registerMetadataItem('famA', sTextItem('iCus', "x custom", 8, "a full"));
    registry.registerMetadataItem('famA', sTextItem('iBot', "both", 6, "d full"));
    registry.registerMetadataItem('famB', sTextItem('iOth', "other", 6));

    // 15 has the bits of all four families. Flag 8 sorts by name without regard to case and with
    // numbers by value: Alpha, beta, family 9, Family 10.
    EXPECT_EQ(sFamilyCodes(registry.getFamilies(15, 8)),
              (std::vector<std::string>{"famB", "famA", "famD", "famC"}));
    // One common bit is enough: 6 is 2 | 4 and matches 'famB' and 'famC'.
    EXPECT_EQ(registry.getFamilies(6, 0).getCount(), 2u);
    EXPECT_TRUE(registry.getFamilies(16, 8).isEmpty());

    // In the flags, 8 sorts by the name that the name index selects. 1 keeps items with item flag
    // 2, and 2 keeps items with item flag 4; together they leave 'iBot', which has both. 4 drops
    // 'iEdi', whose flags are 4 alone, but keeps 'iCus' with 8. Mask 4 selects 'famC', which has
    // no items.
    struct SCase
    {
        UInt32 mMask;
        UInt32 mFlags;
        UInt32 mNameIndex;
        std::vector<std::string> mItems;
    } cases[] = {
        {1, 8, 0, {"iBot", "iEdi", "iDis", "iCus"}},
        {1, 8, 1, {"iCus", "iDis", "iEdi", "iBot"}},
        {1, 1 | 8, 0, {"iBot", "iDis"}},
        {1, 2 | 8, 0, {"iBot", "iEdi"}},
        {1, 4 | 8, 0, {"iBot", "iDis", "iCus"}},
        {1, 1 | 2 | 8, 0, {"iBot"}},
        {3, 1 | 8, 0, {"iBot", "iDis", "iOth"}},
        {4, 8, 0, {}},
    };
    // By short name the order is both, Item 9, item 10, x custom; by full name the letters a to d
    // give another one, so a wrong name index shows.
    for (const SCase& testCase : cases) {
        EXPECT_EQ(sItemIDs(registry.getItems(testCase.mMask, testCase.mFlags, testCase.mNameIndex)),
                  testCase.mItems)
            << "mask " << testCase.mMask << " flags " << testCase.mFlags << " name " << testCase.mNameIndex;
    }
    EXPECT_EQ(sItemIDs(registry.getItemsOfFamily('famA', 2 | 8, 0)),
              (std::vector<std::string>{"iBot", "iEdi"}));
    EXPECT_EQ(sItemIDs(registry.getItemsOfFamily('famB', 0, 0)), (std::vector<std::string>{"iOth"}));
    EXPECT_TRUE(registry.getItemsOfFamily('none', 0, 0).isEmpty());

    TPtrArray<const CMetadataItem*> items = registry.getItems(1, 0, 0);
    // False means descending: this is the first row of the table backwards.
    CHYMetadataRegistry::sSortMetadataItemsByName(items, false, 0);
    EXPECT_EQ(sItemIDs(items), (std::vector<std::string>{"iCus", "iDis", "iEdi", "iBot"}));
}

// GoogleTest runs suites whose names end in DeathTest before the others, so they come ahead of the
// test that starts threads.
TEST(MetadataRegistryDeathTest, ListingAnItemWithoutFamilyIsFatal)
{
    CMetadataRegistry registry;
    // Registration accepts an item whose family is unknown. The missing family matters only once a
    // list needs its category bits.
    registry.registerMetadataItem('none', sTextItem('TIT2', "Title"));
    EXPECT_DEATH(registry.getItems(0xFFFFFFFF, 0, 0), "ASRT");
}

TEST(MetadataRegistryDeathTest, EquivalenceOfAnUnknownItemIsFatal)
{
    CMetadataRegistry registry;
    registry.registerMetadataFamily('tags', CString("Tags"), 1);
    registry.registerMetadataItem('tags', sTextItem('TIT2', "Title"));
    // Each death statement runs in a child process, so the registry here is unchanged and the
    // second one can follow. The unknown item is tried in both places.
    EXPECT_DEATH(registry.registerEquivalentItems('TIT2', 'none'), "ASRT");
    EXPECT_DEATH(registry.registerOneWayEquivalentItem('none', 'TIT2', sTextToNumber), "ASRT");
}

TEST(MetadataRegistry, CopyValuesSkipsDerivedItemsAndOtherCategories)
{
    CMetadataRegistry registry;
    registry.registerMetadataFamily('tags', CString("Tags"), 1);
    registry.registerMetadataFamily('info', CString("Info"), 2);
    registry.registerMetadataItem('tags', sTextItem('TIT2', "Title"));
    registry.registerMetadataItem('tags', sTextItem('TALB', "Album"));
    // Flag 1 marks a derived item, which is skipped even though its family matches and the source
    // has a value.
    registry.registerMetadataItem('tags', sTextItem('Dura', "Duration", 1 | 2));
    registry.registerMetadataItem('info', sTextItem('FlNm', "Name"));
    registry.registerMetadataItem('tags', sTextItem('M4Al', "Album"));
    registry.registerEquivalentItems('TALB', 'M4Al');

    CMetadataObject source, target;
    source.setString('TIT2', CString("Song"));
    source.setString('Dura', CString("1:00"));
    source.setString('FlNm', CString("a.wav"));
    source.setString('M4Al', CString("Record"));
    // Category 1 covers 'tags' alone, which leaves 'FlNm' out. Of the remaining items 'TIT2' and
    // 'M4Al' have values to copy.
    registry.copyValues(1, source, target);

    EXPECT_EQ(target.getString('TIT2').getUTF8String(), "Song");
    EXPECT_EQ(target.getString('M4Al').getUTF8String(), "Record");
    EXPECT_FALSE(target.hasValue('Dura'));
    EXPECT_FALSE(target.hasValue('FlNm'));
    // Equivalences play no part in copying; an item the source lacks is not written.
    EXPECT_FALSE(target.hasValue('TALB'));
}

TEST(MetadataRegistry, CommonValueString)
{
    CStringMetadataItem item = sTextItem('TIT2', "Title");
    TitleObjects differing({"A", "A", "B"});
    EXPECT_EQ(CMetadataRegistry::getCommonValueString(item, differing.providers(), false).getUTF8String(),
              "<MULTIPLE VALUES PLACEHOLDER>");
    // With the last argument true a text from the providers is returned although they differ.
    EXPECT_EQ(CMetadataRegistry::getCommonValueString(item, differing.providers(), true).getUTF8String(),
              "A");
    TitleObjects same({"A", "A"});
    EXPECT_EQ(CMetadataRegistry::getCommonValueString(item, same.providers(), false).getUTF8String(), "A");
    // No providers means an empty text, not the placeholder.
    EXPECT_TRUE(
        CMetadataRegistry::getCommonValueString(item, TPtrArray<const CMetadataValueProvider*>(), false)
            .isEmpty());
    // Texts compare exactly: a difference in case is a different value.
    TitleObjects cased({"a", "A"});
    EXPECT_EQ(CMetadataRegistry::getCommonValueString(item, cased.providers(), false),
              CMetadataRegistry::getMultipleValuesPlaceholder());
}

// The program sets its own text at launch; value texts over differing values use it from then on.
TEST(MetadataRegistry, CommonValueStringUsesTheTextSetAtLaunch)
{
    CStringMetadataItem item = sTextItem('TIT2', "Title");
    TitleObjects differing({"A", "B"});
    // The placeholder is static and shared by all registries and tests. It is kept as a copy and
    // put back before the first check, so that later tests find it unchanged.
    const CString original = CMetadataRegistry::getMultipleValuesPlaceholder();
    CMetadataRegistry::setMultipleValuesPlaceholder(CString("<multiple values>"));
    CString shown = CMetadataRegistry::getCommonValueString(item, differing.providers(), false);
    CMetadataRegistry::setMultipleValuesPlaceholder(original);
    EXPECT_EQ(shown.getUTF8String(), "<multiple values>");
    EXPECT_EQ(CMetadataRegistry::getCommonValueString(item, differing.providers(), false).getUTF8String(),
              "<MULTIPLE VALUES PLACEHOLDER>");
}

TEST(MetadataRegistry, FilterProvidersByInclusionMethod)
{
    CStringMetadataItem item = sTextItem('TIT2', "Title");
    TitleObjects objects({"beta", "alpha", "alphabet", "gamma"});
    TNArray<CMetadataItemValueCompareInfo> rules;
    // The first rule, begins with "gam", passes index 3; the second, contains "alpha", passes 1
    // and 2. Method 0 joins them in rule order as 3, 1, 2, and method 1 wants both at once, which
    // no text satisfies.
    rules.add(sTextRule(item, 4, "gam")).add(sTextRule(item, 2, "alpha"));
    TNArray<CMetadataItemValueCompareInfo> noRules;

    struct SCase
    {
        UInt32 mMethod;
        const CArray* mRules;
        std::vector<size_t> mSelected;
    } cases[] = {
        // Method 0: what passes the first rule first, each provider once.
        {0, &rules, {3, 1, 2}}, {1, &rules, {}},        {1, &noRules, {0, 1, 2, 3}},
        {0, &noRules, {}},      {7, &rules, {3, 1, 2}},
    };
    for (const SCase& testCase : cases) {
        TPtrArray<const CMetadataValueProvider*> selected =
            CMetadataRegistry::filterProviders(objects.providers(), testCase.mMethod, *testCase.mRules);
        std::vector<size_t> indexes;
        // Translates the selected pointers back to positions in the text list, in the order of the
        // selection. The 4 is the number of texts above.
        for (UInt32 i = 0; i < selected.getCount(); i++)
            for (size_t j = 0; j < 4; j++)
                if (selected[i] == objects[j])
                    indexes.push_back(j);
        EXPECT_EQ(indexes, testCase.mSelected) << "method " << testCase.mMethod;
    }

    // Every rule must pass: the result keeps the input order.
    TNArray<CMetadataItemValueCompareInfo> both;
    // "ph" is in alpha and alphabet, and the second rule rejects texts with "bet", which leaves
    // alpha.
    both.add(sTextRule(item, 2, "ph")).add(sTextRule(item, 3, "bet"));
    TPtrArray<const CMetadataValueProvider*> selected =
        CMetadataRegistry::filterProviders(objects.providers(), 1, both);
    ASSERT_EQ(selected.getCount(), 1u);
    EXPECT_EQ(selected[0], objects[1]);

    // A provider passing two rules is listed once.
    TNArray<CMetadataItemValueCompareInfo> overlapping;
    // alphabet contains both "alpha" and "bet". It keeps its place from the first rule, and the
    // second adds only beta.
    overlapping.add(sTextRule(item, 2, "alpha")).add(sTextRule(item, 2, "bet"));
    selected = CMetadataRegistry::filterProviders(objects.providers(), 0, overlapping);
    ASSERT_EQ(selected.getCount(), 3u);
    EXPECT_EQ(selected[0], objects[1]);
    EXPECT_EQ(selected[1], objects[2]);
    EXPECT_EQ(selected[2], objects[0]);
}

TEST(MetadataRegistry, RulesReadBackFromArchivedDictionaries)
{
    CMetadataRegistry registry;
    registry.registerMetadataFamily('tags', CString("Tags"), 1);
    registry.registerMetadataItem('tags', sTextItem('TIT2', "Title"));
    registry.registerMetadataItem('tags',
                                  CTestDataMetadataItem('APIC', CString("Picture"), CString("Picture"), 8));
    const CMetadataItem* title = registry.getItem('TIT2');

    CArrayX archived;
    archived += title->newRuleFromString(2, CString("abc"));
    // A rule in the older form, with the item under "dataTypeID".
    CDictionaryX legacy;
    legacy.setUInt32(CString("dataTypeID"), 'TIT2');
    legacy.setUInt8(CString("operation"), 1);
    legacy.setString(CString("value"), CString("old"));
    archived += legacy;
    CDictionaryX unknown;
    unknown.setUInt32(CString("itemID"), 'none');
    archived += unknown;
    CDictionaryX picture;
    picture.setUInt32(CString("itemID"), 'APIC');
    archived += picture;

    // Two of the four entries are left out: the one whose item is not registered, and the one for
    // 'APIC', whose item offers no comparison. The others keep their order.
    TNArray<CMetadataItemValueCompareInfo> rules = registry.newMetadataItemValueCompareInfos(archived);
    ASSERT_EQ(rules.getCount(), 2u);
    EXPECT_EQ(rules[0].getItem(), title);
    EXPECT_EQ(rules[0].getOperation(), 2u);
    EXPECT_EQ(rules[0].getValueAsString().getUTF8String(), "abc");
    EXPECT_EQ(rules[1].getOperation(), 1u);
    EXPECT_EQ(rules[1].getValueAsString().getUTF8String(), "old");

    CArrayX written = CMetadataRegistry::archiveMetadataItemValueCompareInfos(rules);
    ASSERT_EQ(written.getCount(), 2u);
    EXPECT_EQ(written.getDictionaryAtIndex(0).getString(CString("value")).getUTF8String(), "abc");
    // A rule read from the older form is written back with its old key, so archiving does not
    // convert it. The next line shows that the result can be read again.
    EXPECT_EQ(written.getDictionaryAtIndex(1).getUInt32(CString("dataTypeID")), UInt32('TIT2'));
    EXPECT_EQ(registry.newMetadataItemValueCompareInfos(written).getCount(), 2u);

    // A rule list of anything but dictionaries holds no rules.
    CArrayX texts;
    texts += CString("TIT2");
    EXPECT_EQ(registry.newMetadataItemValueCompareInfos(texts).getCount(), 0u);
}

TEST(MetadataRegistry, SortByValuePutsEmptyTextsLastBothWays)
{
    CStringMetadataItem title = sTextItem('TIT2', "Title");
    CStringMetadataItem album = sTextItem('TALB', "Album");
    CStringMetadataItem artist = sTextItem('TPE1', "Artist");
    CStringMetadataItem mixed = sTextItem('TCOM', "Composer");
    CStringMetadataItem empty = sTextItem('TCON', "Genre");
    CMetadataObject first, second;
    // Both objects share title, album and artist, so these have common values b, c and a. Composer
    // differs and genre is left unset.
    for (CMetadataObject* object : {&first, &second}) {
        object->setString('TIT2', CString("b"));
        object->setString('TALB', CString("c"));
        object->setString('TPE1', CString("a"));
    }
    first.setString('TCOM', CString("x"));
    second.setString('TCOM', CString("y"));
    TPtrArray<const CMetadataValueProvider*> providers{&first, &second};

    // 'TCOM' reads as the placeholder, which sorts before the letters.
    TPtrArray<const CMetadataItem*> items{&empty, &title, &album, &mixed, &artist};
    // The last argument gives the direction: 1 ascending, 0 descending.
    CHYMetadataRegistry::sSortMetadataItemsByValue(items, providers, 1);
    EXPECT_EQ(sItemIDs(items), (std::vector<std::string>{"TCOM", "TPE1", "TIT2", "TALB", "TCON"}));
    CHYMetadataRegistry::sSortMetadataItemsByValue(items, providers, 0);
    // The four items with text appear in reverse, but the empty 'TCON' stays last, so descending
    // is not a plain reversal of the whole list.
    EXPECT_EQ(sItemIDs(items), (std::vector<std::string>{"TALB", "TIT2", "TPE1", "TCOM", "TCON"}));
    // For the value 2 the check covers just the place of the empty item.
    CHYMetadataRegistry::sSortMetadataItemsByValue(items, providers, 2);
    EXPECT_EQ(sItemIDs(items).back(), "TCON");
}

namespace {

// A registry of its own over the shared one, which holds a stand-in family for these tests.
class DerivedMetadataRegistry : public ::testing::Test
{
protected:
    // Runs once for the whole suite. The shared registry lives longer than any fixture, so these
    // entries remain after the tests and must not be changed by them.
    static void SetUpTestSuite()
    {
        CHYMetadataRegistry& shared = CHYMetadataRegistry::getSharedRegistry();
        shared.registerMetadataFamily('zShF', CString("Shared family"), 0x10000);
        shared.registerMetadataItem('zShF', sTextItem('zSh1', "Shared one"));
        shared.registerMetadataItem('zShF', sTextItem('zSh2', "shared two", 1 | 2));
        shared.registerMetadataItem('zShF', sTextItem('zSh3', "Amid"));
        shared.registerEquivalentItems('zSh1', 'zSh2');
    }

    // Runs before each test on a new registry. 'zSh1' exists in both registries on purpose: the
    // own copy has another name, belongs to 'zOwF' and is derived, where the shared one is
    // editable.
    void SetUp() override
    {
        mRegistry.registerMetadataFamily('zOwF', CString("Own family"), 0x10000 | 0x20000);
        mRegistry.registerMetadataFamily('zOwG', CString("a family"), 0x20000);
        mRegistry.registerMetadataItem('zOwF', sTextItem('zOw1', "Own one"));
        mRegistry.registerMetadataItem('zOwF', sTextItem('zSh1', "Own shared one", 1 | 2));
        mRegistry.registerEquivalentItems('zOw1', 'zSh1');
    }

    CHYMetadataRegistry mRegistry;
};

} // namespace

TEST_F(DerivedMetadataRegistry, AnswersFromItselfThenFromTheSharedRegistry)
{
    const CHYMetadataRegistry& shared = CHYMetadataRegistry::getSharedRegistry();
    EXPECT_EQ(&shared, &CHYMetadataRegistry::getSharedRegistry());
    // Equal pointers: an item found in the shared registry is handed out as it is, not copied.
    EXPECT_EQ(mRegistry.getItem('zSh2'), shared.getItem('zSh2'));
    EXPECT_NE(mRegistry.getItem('zSh1'), shared.getItem('zSh1'));
    EXPECT_EQ(mRegistry.getItem('zSh1')->getName(0).getUTF8String(), "Own shared one");
    EXPECT_EQ(mRegistry.getFamilyOfItem('zSh2')->mFamilyID, UInt32('zShF'));
    EXPECT_EQ(mRegistry.getFamilyOfItem('zSh1')->mFamilyID, UInt32('zOwF'));
    EXPECT_EQ(mRegistry.getItem('none'), nullptr);
    EXPECT_EQ(mRegistry.getFamilyOfItem('none'), nullptr);
    // The shared registry knows nothing of the other instance.
    EXPECT_EQ(shared.getItem('zOw1'), nullptr);

    // Own entries first, then the shared registry's.
    EXPECT_EQ(sEquivalentCodes(mRegistry.getEquivalents('zSh1')), (std::vector<std::string>{"zOw1", "zSh2"}));
    // 'zSh2' is linked to the shared 'zSh1', and the item passed here is the registry's own
    // 'zSh1'. The match therefore goes by item ID and not by address.
    EXPECT_TRUE(mRegistry.isEquivalent(*mRegistry.getItem('zSh1'), *mRegistry.getItem('zSh2')));
    EXPECT_TRUE(mRegistry.isEquivalent(*mRegistry.getItem('zSh1'), *mRegistry.getItem('zOw1')));
    // The link between 'zOw1' and 'zSh1' was made in the derived registry and does not reach the
    // shared one.
    EXPECT_FALSE(shared.isEquivalent(*shared.getItem('zSh1'), *mRegistry.getItem('zOw1')));
}

TEST_F(DerivedMetadataRegistry, CombinedListsAndTheirSorting)
{
    // Own families then the shared one's; sorted as a whole, case-sensitively.
    EXPECT_EQ(sFamilyCodes(mRegistry.getFamilies(0x10000, 0)), (std::vector<std::string>{"zOwF", "zShF"}));
    // 'zOwF' has both bits of the mask and is still listed once. "a family" comes before "Own
    // family", which a comparison of character codes would turn round.
    EXPECT_EQ(sFamilyCodes(mRegistry.getFamilies(0x30000, 8)),
              (std::vector<std::string>{"zOwG", "zOwF", "zShF"}));

    // Unsorted, the own items (in the registry's order) come before the shared ones.
    std::vector<std::string> unsorted = sItemIDs(mRegistry.getItems(0x10000, 0, 0));
    // Two own items and three shared ones: in lists the own 'zSh1' does not hide the shared one,
    // as it does in getItem. The size must be right before the list is split after its second
    // entry.
    ASSERT_EQ(unsorted.size(), 5u);
    // Sorting each part by itself makes the check independent of the order inside a registry,
    // while an own item among the shared ones would still fail.
    std::sort(unsorted.begin(), unsorted.begin() + 2);
    std::sort(unsorted.begin() + 2, unsorted.end());
    EXPECT_EQ(unsorted, (std::vector<std::string>{"zOw1", "zSh1", "zSh1", "zSh2", "zSh3"}));
    // By short name: Amid, Own one, Own shared one, Shared one, shared two. The first 'zSh1' is
    // the own copy and the second the shared one.
    EXPECT_EQ(sItemIDs(mRegistry.getItems(0x10000, 8, 0)),
              (std::vector<std::string>{"zSh3", "zOw1", "zSh1", "zSh1", "zSh2"}));
    // Flag 2 keeps editable items. The own 'zSh1' and the shared 'zSh2' have flags 1 | 2 and drop
    // out, so the 'zSh1' left here is the shared one.
    EXPECT_EQ(sItemIDs(mRegistry.getItems(0x10000, 2 | 8, 0)),
              (std::vector<std::string>{"zSh3", "zOw1", "zSh1"}));
    // The own 'zSh1' belongs to 'zOwF' and does not appear in the shared family.
    EXPECT_EQ(sItemIDs(mRegistry.getItemsOfFamily('zShF', 8, 0)),
              (std::vector<std::string>{"zSh3", "zSh1", "zSh2"}));
    EXPECT_EQ(mRegistry.getItemsOfFamily('zOwF', 0, 0).getCount(), 2u);
}

TEST_F(DerivedMetadataRegistry, CopiesItsOwnAndTheSharedValues)
{
    CMetadataObject source, target;
    source.setString('zOw1', CString("own"));
    source.setString('zSh2', CString("derived"));
    source.setString('zSh3', CString("shared"));
    // 'zOwF' and 'zShF' both have this bit, so the values come from both registries. 'zSh2' is
    // derived and is skipped in the shared one too.
    mRegistry.copyValues(0x10000, source, target);
    EXPECT_EQ(target.getString('zOw1').getUTF8String(), "own");
    EXPECT_EQ(target.getString('zSh3').getUTF8String(), "shared");
    EXPECT_FALSE(target.hasValue('zSh2'));

    CMetadataObject onlyOwn;
    // This bit belongs to own families alone, so the shared items are left out.
    mRegistry.copyValues(0x20000, source, onlyOwn);
    EXPECT_EQ(onlyOwn.getString('zOw1').getUTF8String(), "own");
    EXPECT_FALSE(onlyOwn.hasValue('zSh3'));
}

TEST_F(DerivedMetadataRegistry, ManyThreadsReadAtOnce)
{
    const CHYMetadataRegistry& shared = CHYMetadataRegistry::getSharedRegistry();
    // Fetched before the threads start; each thread must get the same pointers. Registration is
    // finished by then, and the threads do nothing but read.
    const CMetadataItem* expectedShared = shared.getItem('zSh2');
    const CMetadataItem* expectedOwn = mRegistry.getItem('zOw1');
    // Threads count their failures here, and the test checks the sum once at the end instead of
    // asserting inside each of the 8 * 300 rounds.
    std::atomic<UInt32> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; t++)
        threads.emplace_back([&]() {
            for (int i = 0; i < 300; i++) {
                // The counts are those of the tests above: two equivalents, five items, three
                // families. Flag 8 makes each call sort its own result, so that sorting runs in
                // parallel too.
                bool good = (mRegistry.getItem('zSh2') == expectedShared) &&
                            (mRegistry.getItem('zOw1') == expectedOwn) &&
                            (mRegistry.getEquivalents('zSh1').getCount() == 2) &&
                            (mRegistry.getItems(0x10000, 8, 0).getCount() == 5) &&
                            (mRegistry.getFamilies(0x30000, 8).getCount() == 3) &&
                            (mRegistry.getFamilyOfItem('zSh3') != nullptr);
                if (!good)
                    mismatches++;
            }
        });
    // All threads must be joined before the count is final, and before the locals they hold by
    // reference go away.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0u);
}
