// The saved state of each kind of row: what it writes, and that restoring goes by the presence of a key,
// never its value, while the state saved for bins and recent searches is never applied.
#include "SourceListTestSupport.h"

#include "framework/CArrayX.h"
#include "jobs/sourcelist/CSMLItem.h"

#include <gtest/gtest.h>

#include <memory>

using namespace sourcelisttest;

namespace {

// The rows under test hold plain pointers to these objects. A test makes its rows as locals or
// under a local heading, so they are gone before TearDown releases what they point to.
class SMLItemSavedStateTest : public CTestFolderFixture
{
protected:
    // The base fixture runs first because the library's dictionary is built from mFolder.
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        mLibrary.reset(new CMediaAssetLibrary(nullptr, libraryDictionary("Drums", mFolder), 0));
        mSet.reset(newSet("Loops", false));
        mSmartSet.reset(newSet("Long", true));
        mBin = std::make_unique<CMediaAssetBin>(CString("Picks"));
        mSearch = std::make_unique<CMediaAssetRecentSearch>(CString("snare"));
    }
    // Releases the objects in the reverse order of their creation, and before the base fixture
    // cleans up.
    void TearDown() override
    {
        mSearch.reset();
        mBin.reset();
        mSmartSet.reset();
        mSet.reset();
        mLibrary.reset();
        CTestFolderFixture::TearDown();
    }

    std::unique_ptr<CMediaAssetLibrary> mLibrary;
    std::unique_ptr<CMediaAssetSet> mSet;
    std::unique_ptr<CMediaAssetSet> mSmartSet;
    std::unique_ptr<CMediaAssetBin> mBin;
    std::unique_ptr<CMediaAssetRecentSearch> mSearch;
};

// Libraries, sets and smart sets keep their searchable flag: written only when on, restored by presence.
TEST_F(SMLItemSavedStateTest, SearchableKindsWriteAndRestoreTheirFlagByPresence)
{
    CSMLItemLibrary library(mLibrary.get());
    CSMLItemSet set(mSet.get());
    CSMLItemSmartSet smart(mSmartSet.get());
    struct SKind
    {
        const char* mName;
        CSMLItem* mItem;
        const char* mIdentityKey;
        std::string mIdentity;
    };
    // A library is identified by its name, sets and smart sets by their unique ID, so the key to
    // look up differs per kind.
    const SKind kinds[] = {
        {"library", &library, "name", "Drums"},
        {"set", &set, "uniqueID", sUTF8(mSet->getUniqueID())},
        {"smart set", &smart, "uniqueID", sUTF8(mSmartSet->getUniqueID())},
    };
    for (const SKind& kind : kinds) {
        CSMLItem* item = kind.mItem;
        // With an empty selection list and a new row, which is collapsed and searchable,
        // "searchable" is the one state key expected. The other two are left out rather than
        // written as false.
        CDictionaryX searched = item->getUISettings(CSMLItemList());
        EXPECT_EQ(sUTF8(searched.getString(CString(kind.mIdentityKey))), kind.mIdentity) << kind.mName;
        EXPECT_TRUE(searched.getBool(CString("searchable"))) << kind.mName;
        EXPECT_FALSE(searched.containsKey(CString("containerOpened"))) << kind.mName;
        EXPECT_FALSE(searched.containsKey(CString("selected"))) << kind.mName;
        EXPECT_TRUE(item->matchesUISettings(searched)) << kind.mName;

        // Turns both flags round, and the next line selects the row, so the second dictionary is
        // the opposite of the first for all three state keys.
        item->setCheckFlag(0);
        item->setExpanded(true);
        CSMLItemList selected{item};
        CDictionaryX unsearched = item->getUISettings(selected);
        EXPECT_FALSE(unsearched.containsKey(CString("searchable"))) << kind.mName;
        EXPECT_TRUE(unsearched.getBool(CString("containerOpened"))) << kind.mName;
        EXPECT_TRUE(unsearched.getBool(CString("selected"))) << kind.mName;

        // Restoring the first state: searchable again, collapsed, not selected.
        CSMLItemList restored;
        // The row is now unsearched and expanded, so both flags have to change for the checks
        // below to pass. Rows saved as selected are reported through the second argument.
        item->setUISettings(searched, restored);
        EXPECT_EQ(item->getCheckFlag(), 1) << kind.mName;
        EXPECT_FALSE(item->isExpanded()) << kind.mName;
        EXPECT_EQ(restored.getCount(), 0u) << kind.mName;

        // "searchable" present but false still means searchable; absent means not.
        CDictionaryX presentButFalse = unsearched;
        // Changes a copy, as the unaltered dictionary is applied again at the end of the loop.
        // "containerOpened" stays in the copy, so the row must end up expanded.
        presentButFalse.setBool(CString("searchable"), false);
        presentButFalse.setBool(CString("selected"), false);
        item->setUISettings(presentButFalse, restored);
        EXPECT_EQ(item->getCheckFlag(), 1) << kind.mName;
        EXPECT_TRUE(item->isExpanded()) << kind.mName;
        ASSERT_EQ(restored.getCount(), 1u) << kind.mName;
        EXPECT_EQ(restored[0], item) << kind.mName;
        // This state selects the row once more while the list already holds it, and the count must
        // still be 1. The missing "searchable" takes the check flag from 1 to 0.
        item->setUISettings(unsearched, restored);
        EXPECT_EQ(item->getCheckFlag(), 0) << kind.mName;
        EXPECT_EQ(restored.getCount(), 1u) << kind.mName;
    }
}

// Bins and recent searches write their unique ID, but a heading never applies what was saved for them.
TEST_F(SMLItemSavedStateTest, TheStateOfBinsAndRecentSearchesIsNeverApplied)
{
    struct SKind
    {
        const char* mName;
        UInt32 mHeadingType;
        CSMLItem* mItem;
        std::string mUniqueID;
    };
    // Saving and restoring go through a heading here, because what is tested is how a heading
    // treats the saved entries of its children.
    CSMLItemHeading bins(kSMLItemTypeBinsHeading);
    CSMLItemHeading searches(kSMLItemTypeRecentSearchesHeading);
    auto* bin = new CSMLItemBin(mBin.get());
    bins.getMutableChildren()->add(bin);
    auto* search = new CSMLItemRecentSearch(mSearch.get());
    searches.getMutableChildren()->add(search);
    const SKind kinds[] = {
        {"bin", kSMLItemTypeBinsHeading, bin, sUTF8(mBin->getUniqueID())},
        {"recent search", kSMLItemTypeRecentSearchesHeading, search, sUTF8(mSearch->getUniqueID())},
    };
    for (const SKind& kind : kinds) {
        CSMLItem& heading = (kind.mHeadingType == kSMLItemTypeBinsHeading) ? static_cast<CSMLItem&>(bins)
                                                                           : static_cast<CSMLItem&>(searches);
        kind.mItem->setExpanded(true);
        CSMLItemList selected{kind.mItem};
        // The heading stores its children's dictionaries under "array". Each heading has one row,
        // so entry 0 is that row's.
        CDictionaryX saved = heading.getUISettings(selected);
        CDictionaryX savedItem = saved.getArray(CString("array")).getDictionaryAtIndex(0);
        EXPECT_EQ(sUTF8(savedItem.getString(CString("uniqueID"))), kind.mUniqueID) << kind.mName;
        EXPECT_TRUE(savedItem.getBool(CString("selected"))) << kind.mName;
        EXPECT_FALSE(savedItem.containsKey(CString("searchable"))) << kind.mName;
        EXPECT_FALSE(savedItem.containsKey(CString("name"))) << kind.mName;

        // Collapses the row after saving it as expanded and selected. If the heading applied the
        // entry, the row would open again and appear in the restored list.
        kind.mItem->setExpanded(false);
        CSMLItemList restored;
        heading.setUISettings(saved, restored);
        // The heading's own state still counts: it is open after the call, while the row below it
        // stays as it was.
        EXPECT_TRUE(heading.isExpanded()) << kind.mName;
        EXPECT_FALSE(kind.mItem->isExpanded()) << kind.mName;
        EXPECT_EQ(restored.getCount(), 0u) << kind.mName;
    }
}

} // namespace
