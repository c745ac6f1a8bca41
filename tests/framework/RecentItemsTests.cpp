/*
 * Exercises the recent items registry against real files in a temporary folder and against the
 * preference it is stored in. The fixture unloads the registry around each test, so the first call
 * in a test loads whatever that test's preferences hold. Tests then look from two sides: namesIn
 * asks the registry, while storedItems reads the preference directly and so shows what the last
 * save wrote. restart joins the two by making the registry load its own saved data again.
 * Broadcasts are watched by CChangeRecorder.
 */
#include "../LogCapture.h"
#include "../PreferencesTestSupport.h"
#include "DocumentTestSupport.h"
#include "FrameworkTestSupport.h"

#include "framework/CEventRegistry.h"
#include "framework/CRecentItemsRegistry.h"
#include "toolbox/CDictionary.h"
#include "toolbox/CPreferences.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr UInt32 kDocs = 'Docs';
constexpr UInt32 kOther = 'Othr';
constexpr SPref kRecentItemsPref = {"recentItems"};
const UInt64 kChangedEvent = makeEventClassAndKind(kEventClassCustom, 'RIGU');

// Records the category of every 'RIGU' broadcast.
class CChangeRecorder : public CEventHandler
{
public:
    // The registry is given a plain pointer to this object, so the destructor has to take it out
    // again under the same code.
    CChangeRecorder() { CEventRegistry::addHandler(kChangedEvent, this); }
    ~CChangeRecorder() override { CEventRegistry::removeHandler(kChangedEvent, this); }

    UInt64 handleEvent(const CEvent& event) override
    {
        UInt32 category = 0;
        // A broadcast that lacks the 'RICa' parameter is not recorded, so the expected list in a
        // test also proves that the category was sent along.
        if (event.getParameter('RICa', 'magn', sizeof(category), &category) == kNoError)
            mCategories.push_back(category);
        return 0;
    }

    std::vector<UInt32> mCategories;
};

class RecentItems : public CPreferencesTest
{
protected:
    // The registry is unloaded last, once the preferences for this test are in place; state left
    // by an earlier test would otherwise answer the first query.
    void SetUp() override
    {
        CPreferencesTest::SetUp();
        std::filesystem::create_directory(mFolder + "/files");
        CRecentItemsRegistry::unload();
    }
    // Undoes SetUp in reverse: the registry lets go of its state before the base class ends the
    // preferences setup it was loaded from.
    void TearDown() override
    {
        CRecentItemsRegistry::unload();
        CPreferencesTest::TearDown();
    }

    std::string pathOf(const std::string& name) const { return mFolder + "/files/" + name; }
    // A file that exists.
    CFileX makeFile(const std::string& name) const
    {
        // The temporary stream is closed at the end of the statement, so the file is on disk
        // before the CFileX is built. Calling this again with the same name rewrites the same file
        // and gives an equal CFileX, which the tests use to add a file twice.
        std::ofstream(pathOf(name)) << name;
        return CFileX(CURLX(CString(pathOf(name)), false, CURLX::kPathStylePOSIX));
    }
    // The names in the category, newest first.
    static std::string namesIn(UInt32 categoryID)
    {
        std::string names;
        for (UInt32 i = 0; i < CRecentItemsRegistry::getItemCount(categoryID); i++)
            names += (i > 0 ? "," : "") + CRecentItemsRegistry::getItemName(categoryID, i).getUTF8String();
        return names;
    }
    // The item dictionaries stored for the category at that index of the preference.
    static TArray<CDictionary> storedItems(UInt32 index)
    {
        // The preference nests two lists under the same key: the outer "items" holds the
        // categories, and the "items" inside a category holds its files. A category without files
        // has no inner list and gives an empty array here.
        TArray<CDictionary> categories =
            CPreferences::getDictionary(kRecentItemsPref).getArrayOfDictionaries("items");
        return (index < categories.getCount()) ? categories[index].getArrayOfDictionaries("items")
                                               : TArray<CDictionary>();
    }
    // Reads the registry again, as a new process would.
    static void restart()
    {
        // Both layers have to go: the preferences domains and the registry's own state. If one
        // stayed, a later query could be answered from memory and would not prove that anything
        // was saved.
        platform::discardPreferencesDomains();
        CRecentItemsRegistry::unload();
    }
};

// Adds eleven files, a to k, against a maximum of 10, so a is the one that falls off the end.
TEST_F(RecentItems, TheEleventhFileDropsTheOldest)
{
    CRecentItemsRegistry::addCategory(kDocs, "Sessions");
    for (char name = 'a'; name <= 'k'; name++)
        CRecentItemsRegistry::addItem(kDocs, makeFile(std::string(1, name)));

    EXPECT_EQ(namesIn(kDocs), "k,j,i,h,g,f,e,d,c,b");
    EXPECT_EQ(storedItems(0).getCount(), 10u);
    EXPECT_EQ(CPreferences::getDictionary(kRecentItemsPref).getUInt32("maxItemsCount"), 10u);

    // A smaller maximum trims every category at once, and lasts.
    CRecentItemsRegistry::setMaxItemsCount(3);
    EXPECT_EQ(namesIn(kDocs), "k,j,i");
    restart();
    // Shows that the maximum of 3 was stored: after the reload l pushes out i. With the maximum
    // back at 10 the list would be l,k,j,i.
    CRecentItemsRegistry::addItem(kDocs, makeFile("l"));
    EXPECT_EQ(namesIn(kDocs), "l,k,j");
}

TEST_F(RecentItems, AddingAListedFileMovesItToTheFront)
{
    CRecentItemsRegistry::addCategory(kDocs, "Sessions");
    for (const char* name : {"a", "b", "c", "d"})
        CRecentItemsRegistry::addItem(kDocs, makeFile(name));
    ASSERT_EQ(namesIn(kDocs), "d,c,b,a");

    // This is a new CFileX for the same path, so the match is made by file and not by object. b
    // moves from index 2 to 0, the others keep their order, and the count stays 4.
    CRecentItemsRegistry::addItem(kDocs, makeFile("b")); // third in the list
    EXPECT_EQ(namesIn(kDocs), "b,d,c,a");
    restart();
    EXPECT_EQ(namesIn(kDocs), "b,d,c,a");
    EXPECT_EQ(CRecentItemsRegistry::getItemFile(kDocs, 0), makeFile("b"));
}

TEST_F(RecentItems, CategoriesKeepTheirOrderAndAreRenamedInPlace)
{
    CRecentItemsRegistry::addCategory(kDocs, "Sessions");
    CRecentItemsRegistry::addCategory(kOther, "Other");
    // Adding an ID that is already there changes its name but neither its position nor the number
    // of categories.
    CRecentItemsRegistry::addCategory(kDocs, "Recent Sessions");
    restart();

    ASSERT_EQ(CRecentItemsRegistry::getCategoryCount(), 2u);
    EXPECT_EQ(CRecentItemsRegistry::getCategoryIDAtIndex(0), kDocs);
    EXPECT_EQ(CRecentItemsRegistry::getCategoryNameAtIndex(0), CString("Recent Sessions"));
    EXPECT_EQ(CRecentItemsRegistry::getCategoryIDAtIndex(1), kOther);
    // Without items a category is stored without "items".
    EXPECT_FALSE(
        CPreferences::getDictionary(kRecentItemsPref).getArrayOfDictionaries("items")[0].contains("items"));
}

TEST_F(RecentItems, DeletedFilesLeaveTheQueriesAndTheNextSave)
{
    CRecentItemsRegistry::addCategory(kDocs, "Sessions");
    CRecentItemsRegistry::addCategory(kOther, "Other");
    for (const char* name : {"a", "b", "c"})
        CRecentItemsRegistry::addItem(kDocs, makeFile(name));
    std::filesystem::remove(pathOf("b"));

    // A save for another category, before any query of this one, leaves it out.
    CRecentItemsRegistry::addItem(kOther, makeFile("x"));
    // The preference is read before the registry is queried, because a query leaves out deleted
    // files too and could hide a save that had kept b.
    EXPECT_EQ(storedItems(0).getCount(), 2u);
    EXPECT_EQ(CRecentItemsRegistry::getItemCount(kDocs), 2u);
    EXPECT_EQ(namesIn(kDocs), "c,a");

    // A file deleted while the program was not running is not read.
    std::filesystem::remove(pathOf("a"));
    restart();
    EXPECT_EQ(namesIn(kDocs), "c");
}

TEST_F(RecentItems, ItemsThatCanNotBeResolvedAreDropped)
{
    CFileX kept = makeFile("kept");
    CData keptBookmark = kept.getURL().getFilesystemBookmarkData();
    CData rootBookmark = CURLX(CString("/"), true, CURLX::kPathStylePOSIX).getFilesystemBookmarkData();
    CFileX gone = makeFile("gone");
    // The bookmark has to be made while the file still exists; the file is removed right after,
    // which leaves valid data that leads nowhere.
    CData goneBookmark = gone.getURL().getFilesystemBookmarkData();
    std::filesystem::remove(pathOf("gone"));
    // With an empty bookmark the last stored item would be just another bad one, and the test
    // would say nothing about keeping good items.
    ASSERT_FALSE(keptBookmark.isEmpty());

    struct SItem
    {
        const char* mKey;
        CData mData;
    };
    const SItem stored[] = {
        {"bookmarkData", goneBookmark},       // the file was deleted
        {"bookmarkData", CData("junk", 4)},   // damaged
        {"bookmarkData", rootBookmark},       // a folder, never a recent file
        {"alias", CData("alias record", 12)}, // older data this system can't resolve
        {"bookmarkData", keptBookmark},
    };
    TArray<CDictionary> items;
    for (const SItem& item : stored) {
        CDictionary dictionary;
        dictionary.set(item.mKey, item.mData);
        items.add(dictionary);
    }
    // Builds the stored form by hand, one category with five items, four of which must be dropped.
    // The registry is still unloaded from SetUp, so the first query below loads exactly this.
    CDictionary category;
    category.set("ID", kDocs);
    category.set("name", CString("Sessions"));
    category.set("items", items);
    CDictionary preference;
    preference.set("items", TArray<CDictionary>(TNArray<CDictionary>(category)));
    CPreferences::setDictionary(kRecentItemsPref, preference);

    // Dropping items is expected to be silent: the log must stay empty through the load and both
    // queries.
    CLogCapture output;
    EXPECT_EQ(CRecentItemsRegistry::getItemCount(kDocs), 1u);
    EXPECT_EQ(CRecentItemsRegistry::getItemFile(kDocs, 0), kept);
    EXPECT_EQ(output.take(), "");

    // The next save writes the one file left, by its bookmark.
    CRecentItemsRegistry::addCategory(kDocs, "Sessions");
    TArray<CDictionary> saved = storedItems(0);
    ASSERT_EQ(saved.getCount(), 1u);
    EXPECT_EQ(saved[0].getData("bookmarkData"), keptBookmark);
    EXPECT_FALSE(saved[0].contains("alias"));
}

TEST_F(RecentItems, ChangesAreBroadcastWithTheirCategory)
{
    CChangeRecorder recorder;
    CRecentItemsRegistry::addCategory(kDocs, "Sessions");
    CRecentItemsRegistry::addCategory(kOther, "Other");
    EXPECT_TRUE(recorder.mCategories.empty()); // categories alone change no items

    CRecentItemsRegistry::addItem(kDocs, makeFile("a"));
    CRecentItemsRegistry::clearCategory(kOther);
    CRecentItemsRegistry::clearAll();
    // Clearing kOther is broadcast although it held no items, and clearAll sends a single '****'
    // instead of one event for each of the two categories.
    EXPECT_EQ(recorder.mCategories, (std::vector<UInt32>{kDocs, kOther, '****'}));
    EXPECT_EQ(CRecentItemsRegistry::getItemCount(kDocs), 0u);

    // An ID without a category changes nothing and says nothing.
    recorder.mCategories.clear();
    CRecentItemsRegistry::addItem('None', makeFile("b"));
    CRecentItemsRegistry::clearCategory('None');
    EXPECT_TRUE(recorder.mCategories.empty());
    EXPECT_EQ(CRecentItemsRegistry::getCategoryCount(), 2u);
    EXPECT_EQ(CRecentItemsRegistry::getItemCount('None'), 0u);
    EXPECT_EQ(CRecentItemsRegistry::getItemName('None', 0), CString());
    EXPECT_EQ(CRecentItemsRegistry::getItemFile('None', 0), CFileX::getPlaceholderFile());
}

TEST_F(RecentItems, IndexesBeyondTheCountAreFatal)
{
    CRecentItemsRegistry::addCategory(kDocs, "Sessions");
    CRecentItemsRegistry::addItem(kDocs, makeFile("a"));
    struct SCase
    {
        // The name as the assertion report spells it, which differs from the method called in two
        // rows: getItemName reports getItemNameAtIndex, and getItemFile reports
        // getItemFileAtIndex.
        const char* mFunction;
        // True when the call came back with the neutral value for its type. Index 1 is the first
        // invalid one, as there is one category with one item.
        std::function<bool()> mCallGivesFallback;
    };
    const SCase cases[] = {
        {"getCategoryIDAtIndex", [] { return CRecentItemsRegistry::getCategoryIDAtIndex(1) == 0; }},
        {"getCategoryNameAtIndex", [] { return CRecentItemsRegistry::getCategoryNameAtIndex(1).isEmpty(); }},
        {"getItemNameAtIndex", [] { return CRecentItemsRegistry::getItemName(kDocs, 1).isEmpty(); }},
        {"getItemFileAtIndex",
         [] { return CRecentItemsRegistry::getItemFile(kDocs, 1) == CFileX::getPlaceholderFile(); }},
    };
    for (const SCase& item : cases) {
        // Starts as false, so a call that never returns from its assertion fails the last check as
        // well.
        bool fallback = false;
        std::string report = sRunSurvivingAssertions([&] { fallback = item.mCallGivesFallback(); });
        EXPECT_TRUE(sReportsAssertion(report, "ASRT", item.mFunction));
        EXPECT_TRUE(fallback) << item.mFunction;
    }
}

} // namespace
