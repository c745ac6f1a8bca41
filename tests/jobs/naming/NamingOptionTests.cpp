/*
 * Checks how naming options turn a source name, an extension, metadata and a counter into a file
 * name, how they survive a trip through a dictionary, and how the registry stores their list and
 * announces changes. sItem and sOption assemble options in memory, and buildName then does the
 * work under test. The spaces setting and the list of options live outside the option objects, so
 * the tests change them through the registry and check them through the preferences, a Python
 * script or a reload after forgetLists. sRegisterTestItem has to run before a name is built from
 * kTestItemID, and a CUpdateCounter has to exist before the change it should count.
 */
#include "../settings/ProcessSettingsTestSupport.h"

#include "framework/CEvent.h"
#include "framework/CEventRegistry.h"
#include "jobs/naming/CNamingOption.h"
#include "jobs/naming/CNamingOptionsRegistry.h"
#include "library/CMetadataRegistry.h"
#include "library/CMetadataSource.h"
#include "toolbox/CPreferences.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A text item of a family of the tests' own, registered once in the shared registry.
constexpr UInt32 kTestFamilyID = 'tNaF';
constexpr UInt32 kTestItemID = 'tNaT';

void sRegisterTestItem()
{
    CHYMetadataRegistry& registry = CHYMetadataRegistry::getSharedRegistry();
    // The shared registry outlives a single call, so an item found there means an earlier call has
    // already registered both the family and the item.
    if (registry.getItem(kTestItemID) != nullptr)
        return;
    registry.registerMetadataFamily(kTestFamilyID, CString("Naming Tests"), 0x40000000);
    registry.registerMetadataItem(kTestFamilyID,
                                  CStringMetadataItem(kTestItemID, CString("Take"), CString("Take Name"), 0));
}

// The text matters for kTypeText items; the other types get their part of the name from the
// arguments of buildName and leave it empty.
CNamingOptionItem sItem(UInt32 typeID, const char* text = "")
{
    CNamingOptionItem item;
    item.setTypeID(typeID);
    item.setText(CString(text));
    return item;
}

// The given list replaces the source-file-name item that a fresh option starts with, so
// sOption({}) really has no items.
CNamingOption sOption(std::vector<CNamingOptionItem> items, const char* separator = "_")
{
    CNamingOption option;
    option.setSeparator(CString(separator));
    option.setNamingOptionItems(items);
    return option;
}

// The preference is named here directly so that a test can also store values the registry's setter
// does not write, such as 2.
constexpr SUInt32Pref kDisallowSpacesPref = {{"disallowSpacesInFilenames"}, 0};
const UInt64 kNamingOptionsUpdated = makeEventClassAndKind(kEventClassCustom, 'NORU');

// Counts the update events sent during its lifetime. It registers its own address, so the
// destructor has to take it out again before the object goes away.
class CUpdateCounter : public CEventHandler
{
public:
    CUpdateCounter() { CEventRegistry::addHandler(kNamingOptionsUpdated, this); }
    ~CUpdateCounter() override { CEventRegistry::removeHandler(kNamingOptionsUpdated, this); }
    UInt64 handleEvent(const CEvent&) override
    {
        mCount++;
        return 0;
    }
    int mCount = 0;
};

} // namespace

using NamingOptions = CProcessSettingsTest;

// Each case builds one name from a fresh metadata source. The limit covers the whole name, with
// separators and extension.
TEST_F(NamingOptions, BuildNameJoinsTheItemsWithinTheLengthBudget)
{
    sRegisterTestItem();
    using Type = CNamingOptionItem;
    const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
    struct SCase
    {
        const char* mName;
        CNamingOption mOption;
        std::string mSource;
        const char* mExtension;
        UInt32 mLimit;
        std::string mMetadataValue;
        std::string mExpected;
    };
    // Fair shares adds up to 9 + 1 + 8 + 1 + 8 = 27 units, and .wav makes it 31: separators use up
    // budget too, so the second and third items get 8 units of their own. In the next case "7_x_"
    // takes only 4 of the 27, which leaves 23 letters, A to W. With a limit of 3 no stem is left
    // and the extension itself is cut.
    const SCase cases[] = {
        {"default option", CNamingOption(), "Rain", ".wav", 255, "", "Rain.wav"},
        {"source, text, counter",
         sOption(
             {sItem(Type::kTypeSourceFileName), sItem(Type::kTypeText, "Take"), sItem(Type::kTypeCounter)}),
         "Rain", ".wav", 255, "", "Rain_Take_7.wav"},
        // (31 − 4) / 3 = 9 units per item: the first is cut to 9, the second may fill up to 18, the third to
        // 27, and the extension always follows.
        {"fair shares",
         sOption({sItem(Type::kTypeSourceFileName), sItem(Type::kTypeText, "TakeTakeTakeTake"),
                  sItem(Type::kTypeSourceFileName)}),
         twenty, ".wav", 31, "", "ABCDEFGHI_TakeTake_ABCDEFGH.wav"},
        {"short items leave room to later ones",
         sOption({sItem(Type::kTypeCounter), sItem(Type::kTypeText, "x"), sItem(Type::kTypeSourceFileName)}),
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ", ".wav", 31, "", "7_x_ABCDEFGHIJKLMNOPQRSTUVW.wav"},
        {"metadata value", sOption({sItem(Type::kTypeSourceFileName), sItem(kTestItemID)}, "-"), "Rain",
         ".aif", 255, "Night", "Rain-Night.aif"},
        {"unknown metadata item", sOption({sItem('zzZZ')}), "Rain", ".wav", 255, "",
         "Unknown metadata item.wav"},
        {"colon", CNamingOption(), "Rain:Storm", ".wav", 255, "", "Rain_Storm.wav"},
        {"slash from metadata", sOption({sItem(kTestItemID)}), "Rain", ".mp3", 255, "AC/DC", "AC_DC.mp3"},
        {"dot from metadata", sOption({sItem(kTestItemID)}), "Rain", "", 255, ".", "_"},
        {"dot dot from metadata", sOption({sItem(kTestItemID)}), "Rain", "", 255, "..", "__"},
        {"extension longer than the limit", CNamingOption(), "Rain", ".aiff", 3, "", ".ai"},
        {"separator only between items",
         sOption({sItem(Type::kTypeText, "a"), sItem(Type::kTypeText, "b")}, " + "), "Rain", ".wav", 255, "",
         "a + b.wav"},
    };
    for (const SCase& testCase : cases) {
        CMetadataSource metadata;
        // Without a value the item is not set at all, rather than set to an empty string.
        if (!testCase.mMetadataValue.empty())
            metadata.setString(kTestItemID, CString(testCase.mMetadataValue));
        // The counter is 7 in every case but shows up only where the option has a counter item.
        CString name = testCase.mOption.buildName(CString(testCase.mSource), CString(testCase.mExtension),
                                                  testCase.mLimit, metadata, 7);
        EXPECT_EQ(name.getUTF8String(), testCase.mExpected) << testCase.mName;
    }
}

// A stored option may lack both items and separator. The separator falls back to an underscore,
// the item count stays 0, and buildName uses the source name instead of returning a bare
// extension.
TEST_F(NamingOptions, AnOptionWithoutItemsNamesByTheSourceFile)
{
    CDictionaryX stored;
    stored.setString(CString("name"), CString("Stored Without Items"));
    CNamingOption option(stored);
    EXPECT_EQ(option.getNamingOptionItemCount(), 0u);
    EXPECT_EQ(option.getSeparator(), CString("_"));
    EXPECT_EQ(option.buildName(CString("Rain"), CString(".wav"), 31, CMetadataSource(), 1),
              CString("Rain.wav"));
}

TEST_F(NamingOptions, SpacesAreReplacedOnlyWhenDisallowed)
{
    CNamingOption option;
    EXPECT_FALSE(CNamingOptionsRegistry::getDisallowSpacesInFilenames());
    EXPECT_EQ(option.buildName(CString("Big Rain"), CString(".wav"), 255, CMetadataSource(), 1),
              CString("Big Rain.wav"));

    // The same option object gives both names, so the setting has to be looked up while the name
    // is built, not when the option is created.
    CNamingOptionsRegistry::setDisallowSpacesInFilenames(true);
    EXPECT_EQ(CPreferences::getSInt32(kDisallowSpacesPref), 1);
    EXPECT_EQ(option.buildName(CString("Big Rain"), CString(".wav"), 255, CMetadataSource(), 1),
              CString("Big_Rain.wav"));

    // Only the value 1 disallows them.
    CPreferences::set(kDisallowSpacesPref, SInt32(2));
    EXPECT_FALSE(CNamingOptionsRegistry::getDisallowSpacesInFilenames());
}

TEST_F(NamingOptions, LongNamesAreCutOnCharacterBoundaries)
{
    CNamingOption option;
    // 200 two-byte characters fit the 255 units but not the 255 bytes of a Linux file name: the stem
    // loses its end on a character boundary and the extension stays.
    std::string accented;
    for (int i = 0; i < 200; i++)
        accented += "é";
    CString name = option.buildName(CString(accented), CString(".wav"), 255, CMetadataSource(), 1);
    std::string bytes = name.getUTF8String();
    EXPECT_LE(bytes.size(), 255u);
    std::string expected;
    // The extension takes 4 of the 255 bytes, which leaves 251 for the stem. At 2 bytes each, 125
    // characters use 250 and a 126th would need 252, so the whole name has 254 bytes.
    for (int i = 0; i < 125; i++)
        expected += "é";
    EXPECT_EQ(bytes, expected + ".wav");

    // Characters outside the basic plane take two UTF-16 units: a cut never splits them.
    std::string faces;
    for (int i = 0; i < 20; i++)
        faces += "😀";
    name = option.buildName(CString(faces), CString(".wav"), 31, CMetadataSource(), 1);
    expected.clear();
    // 31 − 4 leaves 27 units for the stem. 13 characters take 26, and the odd unit stays unused
    // because half a surrogate pair would not be valid text.
    for (int i = 0; i < 13; i++)
        expected += "😀";
    EXPECT_EQ(name.getUTF8String(), expected + ".wav");
}

TEST_F(NamingOptions, DictionaryFormsAndDefaults)
{
    CNamingOption fresh;
    EXPECT_EQ(fresh.getName(), CString("New Naming Option"));
    EXPECT_EQ(fresh.getSeparator(), CString("_"));
    ASSERT_EQ(fresh.getNamingOptionItemCount(), 1u);
    EXPECT_EQ(fresh.getNamingOptionItemAtIndex(0).getTypeID(),
              UInt32(CNamingOptionItem::kTypeSourceFileName));

    // The second item has a metadata type and no text, so the round trip covers both kinds of
    // item.
    CNamingOption option = sOption({sItem(CNamingOptionItem::kTypeText, "Take"), sItem('TIT2')}, ".");
    option.setName(CString("Takes"));
    CDictionaryX written = option.writeToDictionary();
    CNamingOption readBack(written);
    EXPECT_EQ(readBack.getName(), CString("Takes"));
    EXPECT_EQ(readBack.getSeparator(), CString("."));
    ASSERT_EQ(readBack.getNamingOptionItemCount(), 2u);
    EXPECT_EQ(readBack.getNamingOptionItemAtIndex(0).getText(), CString("Take"));
    EXPECT_EQ(readBack.getNamingOptionItemAtIndex(1).getTypeID(), UInt32('TIT2'));

    // Items stored without keys are source-file-name items.
    CArrayX items;
    items += CDictionaryX();
    CDictionaryX stored;
    stored.setArray(CString("items"), items);
    CNamingOption fromStored(stored);
    ASSERT_EQ(fromStored.getNamingOptionItemCount(), 1u);
    EXPECT_EQ(fromStored.getNamingOptionItemAtIndex(0).getTypeID(), 1u);
    // A missing name reads back as empty; "New Naming Option" is given only to options created
    // without a dictionary.
    EXPECT_EQ(fromStored.getName(), CString());

    // An empty list leaves the key out instead of writing an empty array.
    CNamingOption empty = sOption({});
    EXPECT_FALSE(empty.writeToDictionary().containsKey(CString("items")));

    // Valid indices are 0 and 1, so 2 is the first one past the end. The death test runs the call
    // in a child process, which lets this process go on.
    EXPECT_DEATH(option.getNamingOptionItemAtIndex(2), "getNamingOptionItemAtIndex");
}

// The steps build on each other: the counter's total and the stored list carry over from one block
// to the next.
TEST_F(NamingOptions, TheRegistryStoresEveryChangeAndAnnouncesIt)
{
    CUpdateCounter updates;
    EXPECT_EQ(CNamingOptionsRegistry::getNamingOptionCount(), 0u);

    CNamingOption takes =
        sOption({sItem(CNamingOptionItem::kTypeSourceFileName), sItem(CNamingOptionItem::kTypeCounter)});
    takes.setName(CString("Takes"));
    CNamingOption bare = sOption({});
    bare.setName(CString("Bare"));
    // Setting a list of two options is one change and sends one event, not one for each option.
    CNamingOptionsRegistry::setNamingOptions({takes, bare});
    EXPECT_EQ(updates.mCount, 1);
    EXPECT_EQ(CNamingOptionsRegistry::getNamingOptionCount(), 2u);

    // Reading with Python checks the stored form without the program's own reader. Types 1 and 3
    // are the source file name and the counter.
    EXPECT_EQ(
        readPreferencesWithPython("for o in prefs['namingOptionsFactoryItems']:\n"
                                  "    print(o['name'], o['separator'], [(i['typeID'], i['text']) for i in "
                                  "o['items']] if 'items' in o else 'no items')\n"),
        "Takes _ [(1, ''), (3, '')]\nBare _ no items\n");

    // Copies belong to the caller: changing them changes nothing stored.
    std::vector<CNamingOption> copies = CNamingOptionsRegistry::copyNamingOptions();
    ASSERT_EQ(copies.size(), 2u);
    copies[0].setName(CString("Changed"));
    EXPECT_EQ(CNamingOptionsRegistry::getNamingOptionAtIndex(0)->getName(), CString("Takes"));

    // A new process reads the list back.
    forgetLists();
    // An assertion, because the indexed calls below would end the process if the list came back
    // too short.
    ASSERT_EQ(CNamingOptionsRegistry::getNamingOptionCount(), 2u);
    EXPECT_EQ(CNamingOptionsRegistry::getNamingOptionAtIndex(1)->getName(), CString("Bare"));
    EXPECT_EQ(CNamingOptionsRegistry::getNamingOptionAtIndex(0)->getNamingOptionItemCount(), 2u);

    // Deleting every option is stored too, so the options do not come back at the next launch.
    CNamingOptionsRegistry::setNamingOptions({});
    // Still only the two calls of setNamingOptions: copying, editing a copy and reloading announce
    // nothing.
    EXPECT_EQ(updates.mCount, 2);
    EXPECT_EQ(CNamingOptionsRegistry::getNamingOptionCount(), 0u);
    // The key stays, with an empty array as its value, which tells a list emptied on purpose from
    // one never stored.
    EXPECT_EQ(readPreferencesWithPython("print(prefs['namingOptionsFactoryItems'], end='')\n"), "[]");
    forgetLists();
    EXPECT_EQ(CNamingOptionsRegistry::getNamingOptionCount(), 0u);

    EXPECT_DEATH(CNamingOptionsRegistry::getNamingOptionAtIndex(0), "getNamingOptionAtIndex");
}
