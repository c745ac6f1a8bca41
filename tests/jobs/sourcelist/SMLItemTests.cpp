// The source-list rows: what each kind shows per mode, its check box, buttons and style, renaming and
// comments, and saving and restoring the state of a subtree.
#include "SourceListTestSupport.h"

#include "framework/CArrayX.h"
#include "jobs/sourcelist/CSMLItem.h"

#include <gtest/gtest.h>

#include <memory>

using namespace sourcelisttest;

namespace {

// One expected text: the row asked, the mode bits passed to it (0 for the plain text) and the
// answer.
struct SRow
{
    const char* mName;
    CSMLItem* mItem;
    UInt32 mMode;
    const char* mText;
};

// What every row answers besides its text.
struct SLook
{
    const char* mName;
    CSMLItem* mItem;
    UInt32 mCheckState;
    UInt32 mFirstButton;
    UInt32 mSecondButton;
    UInt32 mAttribute;
    bool mEditable;
    const char* mCheckToolTip;
};

// Tests make rows over the objects built here. The asset counts chosen in SetUp are the numbers in
// the expected texts, so changing one means changing the tables too.
class SMLItemTest : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        // An available library with 2 assets and a child with 3; an offline one without assets.
        mLibrary.reset(new CMediaAssetLibrary(nullptr, libraryDictionary("Drums", mFolder), 0));
        // These two assets are the library's own count. With the three of its child below, the
        // plain text says 2 + 3 = 5 and the expanded one 2.
        mOwnAssets = addAssets(mLibrary.get(), 2);
        CMediaAssetLibrary* child =
            mLibrary->newChildMediaAssetLibrary(childLibraryDictionary("Kicks", "kicks"), 0);
        mChildAssets = addAssets(child, 3);
        // Nothing here creates the folder "gone", so the library's location does not exist and its
        // row is expected to be offline.
        mOffline.reset(new CMediaAssetLibrary(nullptr, libraryDictionary("Tape", mFolder + "/gone"), 0));

        // A set with one asset and a child set with two; a smart set with one; bins and a search.
        mSet.reset(newSet("Loops", false, CMediaAssetArray(mOwnAssets[0], false)));
        // The result is not kept, as the set is created below mSet and reached through it. It
        // takes all of mChildAssets, so "Loops" counts 1 + 3 = 4 when plain and 1 when expanded.
        newSet("Fills", false, mChildAssets, mSet.get());
        mSmartSet.reset(newSet("Long", true, CMediaAssetArray(mChildAssets[0], false)));
        mFullBin = std::make_unique<CMediaAssetBin>(CString("Picks"));
        mFullBin->addMediaAssets(mOwnAssets);
        mEmptyBin = std::make_unique<CMediaAssetBin>(CString("Spare"));
        mSearch = std::make_unique<CMediaAssetRecentSearch>(CString("snare"));
        // The search holds the three child assets, which gives "snare (3)".
        mSearch->addMediaAssets(mChildAssets);
    }
    void TearDown() override
    {
        // The rows go first because they point to the objects released below. Searches, bins and
        // sets follow before the libraries, since the assets they hold came from a library.
        mItems.clear();
        mSearch.reset();
        mEmptyBin.reset();
        mFullBin.reset();
        mSmartSet.reset();
        mSet.reset();
        mOffline.reset();
        mLibrary.reset();
        CTestFolderFixture::TearDown();
    }

    // Hands a heap-allocated row to mItems, which deletes it in TearDown, and returns it with its
    // own type so that a test can still call the methods of that kind. It is meant for rows
    // without a parent; rows added to a heading's children are not passed here as well.
    template <typename T> T* keep(T* item)
    {
        mItems.emplace_back(item);
        return item;
    }

    std::unique_ptr<CMediaAssetLibrary> mLibrary;
    std::unique_ptr<CMediaAssetLibrary> mOffline;
    CMediaAssetArray mOwnAssets;
    CMediaAssetArray mChildAssets;
    std::unique_ptr<CMediaAssetSet> mSet;
    std::unique_ptr<CMediaAssetSet> mSmartSet;
    std::unique_ptr<CMediaAssetBin> mFullBin;
    std::unique_ptr<CMediaAssetBin> mEmptyBin;
    std::unique_ptr<CMediaAssetRecentSearch> mSearch;
    std::vector<std::unique_ptr<CSMLItem>> mItems;
};

TEST_F(SMLItemTest, TextsPerModeWithCountsAndHints)
{
    auto* library = keep(new CSMLItemLibrary(mLibrary.get()));
    auto* offline = keep(new CSMLItemLibrary(mOffline.get()));
    auto* set = keep(new CSMLItemSet(mSet.get()));
    auto* smart = keep(new CSMLItemSmartSet(mSmartSet.get()));
    auto* choiceBin = keep(new CSMLItemBin(mFullBin.get()));
    // The choice flag tells a bin's row that there are several bins to choose from. It adds the
    // hint about removing the bin, which the row without the flag does not show.
    choiceBin->setChoiceFlag(true);
    auto* onlyBin = keep(new CSMLItemBin(mEmptyBin.get()));
    auto* search = keep(new CSMLItemRecentSearch(mSearch.get()));
    auto* heading = keep(new CSMLItemHeading(kSMLItemTypeSmartSetsHeading));

    // The plain text counts the assets of child objects too, and the expanded mode just the
    // object's own, since the children then show their own counts. The mode comes from the caller:
    // no row here is actually expanded. Editing drops the count, except for a recent search, which
    // cannot be edited. A tool tip adds a hint where the kind has one, and an offline library says
    // so instead of offering a refresh.
    const SRow rows[] = {
        {"library, plain", library, 0, "Drums (5)"},
        {"library, editing", library, kSMLValueModeEditing, "Drums"},
        {"library, expanded: own assets only", library, kSMLValueModeExpanded, "Drums (2)"},
        {"library, tool tip", library, kSMLValueModeToolTip,
         "Drums (5) Click circle arrows to refresh the Library if files have been added in the Finder"},
        {"offline library, tool tip", offline, kSMLValueModeToolTip, "Tape (0)   (offline)"},
        {"set, plain: over child sets", set, 0, "Loops (4)"},
        {"set, expanded", set, kSMLValueModeExpanded, "Loops (1)"},
        {"set, editing", set, kSMLValueModeEditing, "Loops"},
        {"set, tool tip: no hint", set, kSMLValueModeToolTip, "Loops (4)"},
        {"smart set, plain", smart, 0, "Long (1)"},
        {"smart set, editing", smart, kSMLValueModeEditing, "Long"},
        {"bin, plain", choiceBin, 0, "Picks (2)"},
        {"bin, editing", choiceBin, kSMLValueModeEditing, "Picks"},
        {"bin with choice, tool tip", choiceBin, kSMLValueModeToolTip,
         "Picks (2) Click \"-\" to clear this Bin.  Click \"X\" to remove this Bin."},
        {"only bin, tool tip", onlyBin, kSMLValueModeToolTip, "Spare (0) Click \"-\" to clear this Bin."},
        {"recent search, plain", search, 0, "snare (3)"},
        {"recent search, editing keeps the count", search, kSMLValueModeEditing, "snare (3)"},
        {"recent search, tool tip", search, kSMLValueModeToolTip,
         "snare (3) Click \"X\" to remove this Search."},
        {"heading, any mode", heading, kSMLValueModeToolTip | kSMLValueModeExpanded, "Smart Sets"},
    };
    for (const SRow& row : rows)
        EXPECT_EQ(sUTF8(row.mItem->getObjectValue(row.mMode)), row.mText) << row.mName;
}

TEST_F(SMLItemTest, CheckStatesButtonsStylesAndToolTips)
{
    auto* library = keep(new CSMLItemLibrary(mLibrary.get()));
    // A second row over the same library: the check flag belongs to the row, so one can be
    // unsearched while the other stays searched.
    auto* unsearched = keep(new CSMLItemLibrary(mLibrary.get()));
    unsearched->setCheckFlag(0);
    auto* offline = keep(new CSMLItemLibrary(mOffline.get()));
    auto* set = keep(new CSMLItemSet(mSet.get()));
    auto* smart = keep(new CSMLItemSmartSet(mSmartSet.get()));
    smart->setCheckFlag(0);
    auto* currentBin = keep(new CSMLItemBin(mFullBin.get()));
    currentBin->setChoiceFlag(true);
    currentBin->setCheckFlag(1);
    auto* otherBin = keep(new CSMLItemBin(mEmptyBin.get()));
    otherBin->setChoiceFlag(true);
    // The same bin without the choice flag. Its check flag is on, yet the check state must be 0,
    // because a single bin leaves nothing to choose.
    auto* onlyFullBin = keep(new CSMLItemBin(mFullBin.get()));
    onlyFullBin->setCheckFlag(1);
    auto* onlyEmptyBin = keep(new CSMLItemBin(mEmptyBin.get()));
    auto* search = keep(new CSMLItemRecentSearch(mSearch.get()));
    auto* heading = keep(new CSMLItemHeading(kSMLItemTypeLibrariesHeading));

    // Check state 1 is searched, 2 unsearched, 3 the current bin, 4 another bin and 0 no check
    // box. A full bin among several has button 2 first and 3 second; when it is the only bin, 2
    // moves to the second place and 3 is gone. An empty bin has no button 2. Attribute 1 goes with
    // the bold heading and 2 with the gray offline library.
    const SLook looks[] = {
        {"searched library", library, 1, 0, 1, 0, true, "Toggle including this Library in new searches."},
        {"unsearched library", unsearched, 2, 0, 1, 0, true,
         "Toggle including this Library in new searches."},
        {"offline library: gray, no update", offline, 1, 0, 0, 2, true,
         "Toggle including this Library in new searches."},
        {"set", set, 1, 0, 0, 0, true, "Toggle including this Set in new searches."},
        {"unsearched smart set", smart, 2, 0, 0, 0, true, "Toggle including this Smart Set in new searches."},
        {"current bin of several", currentBin, 3, 2, 3, 0, true, "Set the current Bin."},
        {"empty other bin of several", otherBin, 4, 0, 3, 0, true, "Set the current Bin."},
        {"only bin, with assets", onlyFullBin, 0, 0, 2, 0, true, "Set the current Bin."},
        {"only bin, empty", onlyEmptyBin, 0, 0, 0, 0, true, "Set the current Bin."},
        {"recent search", search, 0, 0, 4, 0, false, ""},
        {"heading: bold", heading, 0, 0, 0, 1, false, ""},
    };
    for (const SLook& look : looks) {
        // 99 is no code in the table, so a row that leaves a button unwritten fails the comparison
        // instead of passing as 0.
        UInt32 first = 99, second = 99;
        (void)look.mItem->getObjectValue(0, nullptr, &first, &second);
        EXPECT_EQ(look.mItem->getCheckState(), look.mCheckState) << look.mName;
        EXPECT_EQ(first, look.mFirstButton) << look.mName;
        EXPECT_EQ(second, look.mSecondButton) << look.mName;
        EXPECT_EQ(look.mItem->getAttribute(), look.mAttribute) << look.mName;
        EXPECT_EQ(look.mItem->isEditable(), look.mEditable) << look.mName;
        EXPECT_EQ(sUTF8(look.mItem->getCheckToolTip()), look.mCheckToolTip) << look.mName;
    }
}

TEST_F(SMLItemTest, IconsOfEachKind)
{
    // The 16 bytes of 255 make 2 by 2 pixels of 4 bytes each.
    CImageX setImage(platform::createImageFromPixels(std::vector<unsigned char>(16, 255).data(), 2, 2, 8));
    // The image is set on the class, not on a row, so the rows made afterwards need no image of
    // their own.
    CSMLItemSet::setImage(setImage);
    CSMLItemBin::setImage(setImage);

    auto* library = keep(new CSMLItemLibrary(mLibrary.get()));
    auto* set = keep(new CSMLItemSet(mSet.get()));
    auto* bin = keep(new CSMLItemBin(mEmptyBin.get()));
    auto* heading = keep(new CSMLItemHeading(kSMLItemTypeBinsHeading));

    const CImageX* icon = nullptr;
    (void)library->getObjectValue(0, &icon);
    // The folder's icon, or headless the default picture: a row always has one.
    ASSERT_NE(icon, nullptr);
    EXPECT_NE(icon->getCGImageRef(), nullptr);
    (void)set->getObjectValue(0, &icon);
    // Compares addresses: the row answers the class's own image object, not a copy. The next check
    // ties that object to the picture set above.
    EXPECT_EQ(icon, CSMLItemSet::getImage());
    EXPECT_TRUE(icon->sharesRecordWith(setImage));
    (void)bin->getObjectValue(0, &icon);
    EXPECT_EQ(icon, CSMLItemBin::getImage());
    // Starts from a non-null pointer, so the null expected below proves that the heading writes
    // the icon and does not merely leave the argument alone.
    icon = &setImage;
    (void)heading->getObjectValue(0, &icon);
    EXPECT_EQ(icon, nullptr);
}

TEST_F(SMLItemTest, RenamingAndCommentsReachTheObjects)
{
    auto* library = keep(new CSMLItemLibrary(mLibrary.get()));
    auto* set = keep(new CSMLItemSet(mSet.get()));
    auto* bin = keep(new CSMLItemBin(mFullBin.get()));
    auto* search = keep(new CSMLItemRecentSearch(mSearch.get()));
    auto* heading = keep(new CSMLItemHeading(kSMLItemTypeSetsHeading));

    // Renames through the rows and then reads the names from the objects, so a row that merely
    // kept the new text itself would fail.
    library->setObjectValue(CString("Percussion"));
    set->setObjectValue(CString("Grooves"));
    bin->setObjectValue(CString("Keepers"));
    // A recent search and a heading take the call without effect: the search string stays "snare",
    // and the heading's text still follows from its type.
    search->setObjectValue(CString("ignored"));
    heading->setObjectValue(CString("ignored"));
    EXPECT_EQ(sUTF8(mLibrary->getName()), "Percussion");
    EXPECT_EQ(sUTF8(mSet->getName()), "Grooves");
    EXPECT_EQ(sUTF8(mFullBin->getName()), "Keepers");
    EXPECT_EQ(sUTF8(mSearch->getSearchString()), "snare");
    EXPECT_EQ(sUTF8(heading->getObjectValue(0)), "Sets");

    library->setComment(CString("studio A"));
    set->setComment(CString("for the edit"));
    bin->setComment(CString("best takes"));
    search->setComment(CString("from Tuesday"));
    heading->setComment(CString("ignored"));
    // Reads the comment from the library under its four-character key, bypassing the row. Sets use
    // a different key, 'SCom', and are checked both ways.
    EXPECT_EQ(sUTF8(mLibrary->getString('LCom')), "studio A");
    EXPECT_EQ(sUTF8(mSet->getString('SCom')), "for the edit");
    EXPECT_EQ(sUTF8(set->getComment()), "for the edit");
    EXPECT_EQ(sUTF8(mFullBin->getComment()), "best takes");
    EXPECT_EQ(sUTF8(search->getComment()), "from Tuesday");
    // Unlike a recent search, which does keep a comment, a heading drops it and answers an empty
    // string.
    EXPECT_EQ(sUTF8(heading->getComment()), "");

    // A library's location is its folder's path; a set has no folder and answers an empty string.
    EXPECT_EQ(sUTF8(library->getLocation()), mFolder);
    EXPECT_EQ(sUTF8(set->getLocation()), "");
}

TEST_F(SMLItemTest, ChildrenAreBuiltForLibrariesAndSetsOnly)
{
    auto* library = keep(new CSMLItemLibrary(mLibrary.get()));
    auto* set = keep(new CSMLItemSet(mSet.get()));
    auto* smart = keep(new CSMLItemSmartSet(mSmartSet.get()));
    auto* bin = keep(new CSMLItemBin(mFullBin.get()));

    // The child rows are there although the library was never expanded. The assertion also guards
    // the index used in the next lines.
    ASSERT_EQ(library->getChildren().getCount(), 1u);
    EXPECT_EQ(library->getChildren()[0]->getType(), UInt32(kSMLItemTypeLibrary));
    // The child row must stand for the very object in the library, not for a copy.
    EXPECT_EQ(library->getChildren()[0]->getObject(), mLibrary->getChildAtIndex(0));
    ASSERT_EQ(set->getChildren().getCount(), 1u);
    EXPECT_EQ(set->getChildren()[0]->getType(), UInt32(kSMLItemTypeSet));
    // A kind without children has no list to change, but getChildren() still answers a reference.
    // The next check compares addresses: bins and smart sets share one list.
    EXPECT_EQ(smart->getMutableChildren(), nullptr);
    EXPECT_EQ(&bin->getChildren(), &smart->getChildren());
    // The starting states that other tests rely on: libraries are collapsed and searchable, bins
    // unchecked, and headings open.
    EXPECT_FALSE(library->isExpanded());
    EXPECT_EQ(library->getCheckFlag(), 1);
    EXPECT_EQ(bin->getCheckFlag(), 0);
    EXPECT_TRUE(CSMLItemHeading(kSMLItemTypeRecentSearchesHeading).isExpanded());
}

// Saving a tree's state and applying it to a fresh tree of the same objects.
TEST_F(SMLItemTest, SavedStateRestoresExpandedSelectedAndSearchable)
{
    // Only the heading goes to keep(); the two library rows are added as its children.
    auto* heading = keep(new CSMLItemHeading(kSMLItemTypeLibrariesHeading));
    auto* library = new CSMLItemLibrary(mLibrary.get());
    heading->getMutableChildren()->add(library);
    heading->getMutableChildren()->add(new CSMLItemLibrary(mOffline.get()));
    library->setExpanded(true);
    // The library row made this child itself. It becomes the one row that is unsearched and
    // selected, so its entry can be told from its parent's.
    CSMLItem* child = library->getChildren()[0];
    child->setCheckFlag(0);
    CSMLItemList selected{child};

    CDictionaryX saved = heading->getUISettings(selected);
    EXPECT_TRUE(saved.getBool(CString("containerOpened")));
    // The selection holds just the child, and neither the heading nor the library above it is
    // marked for that.
    EXPECT_FALSE(saved.containsKey(CString("selected")));
    // The entries follow the order of the rows: 0 is "Drums", the first one added, and the offline
    // library comes after it.
    CDictionaryX savedLibrary = saved.getArray(CString("array")).getDictionaryAtIndex(0);
    EXPECT_EQ(sUTF8(savedLibrary.getString(CString("name"))), "Drums");
    EXPECT_TRUE(savedLibrary.getBool(CString("searchable")));
    CDictionaryX savedChild = savedLibrary.getArray(CString("array")).getDictionaryAtIndex(0);
    EXPECT_FALSE(savedChild.containsKey(CString("searchable")));
    EXPECT_FALSE(savedChild.containsKey(CString("containerOpened")));
    // A row without children writes no "array" at all, rather than an empty one.
    EXPECT_FALSE(savedChild.containsKey(CString("array")));
    EXPECT_TRUE(savedChild.getBool(CString("selected")));

    // A fresh tree, collapsed and all searchable, takes the saved state.
    auto* restored = keep(new CSMLItemHeading(kSMLItemTypeLibrariesHeading));
    auto* restoredLibrary = new CSMLItemLibrary(mLibrary.get());
    restored->getMutableChildren()->add(restoredLibrary);
    auto* restoredOffline = new CSMLItemLibrary(mOffline.get());
    restored->getMutableChildren()->add(restoredOffline);
    // Headings start open, so this one is closed first; otherwise the check that it is open
    // afterwards would prove nothing.
    restored->setExpanded(false);
    CSMLItemList restoredSelection;
    restored->setUISettings(saved, restoredSelection);
    EXPECT_TRUE(restored->isExpanded());
    EXPECT_TRUE(restoredLibrary->isExpanded());
    EXPECT_EQ(restoredLibrary->getCheckFlag(), 1);
    // A new row has the flag 1, so 0 can only come from the missing "searchable" key in the
    // child's entry.
    EXPECT_EQ(restoredLibrary->getChildren()[0]->getCheckFlag(), 0);
    EXPECT_EQ(restoredOffline->getCheckFlag(), 1);
    ASSERT_EQ(restoredSelection.getCount(), 1u);
    // The selection must hold the row of the new tree that matches the saved entry, not the row of
    // the old tree that was selected when saving.
    EXPECT_EQ(restoredSelection[0], restoredLibrary->getChildren()[0]);
}

TEST_F(SMLItemTest, RestoringTakesPresenceNotValues)
{
    // The new row is collapsed and searchable, the opposite of what is expected below, so both
    // flags have to change.
    auto* library = keep(new CSMLItemLibrary(mLibrary.get()));
    CDictionaryX settings;
    settings.setBool(CString("containerOpened"), false);
    settings.setString(CString("name"), CString("Drums"));
    CSMLItemList selection;
    library->setUISettings(settings, selection);
    // "containerOpened" is there, whatever it says; "searchable" is not, so the library is not searched.
    EXPECT_TRUE(library->isExpanded());
    EXPECT_EQ(library->getCheckFlag(), 0);
    EXPECT_EQ(selection.getCount(), 0u);
}

TEST_F(SMLItemTest, MatchingByNameOrUniqueIDAndNeverForBinsAndSearches)
{
    auto* library = keep(new CSMLItemLibrary(mLibrary.get()));
    auto* set = keep(new CSMLItemSet(mSet.get()));
    auto* smart = keep(new CSMLItemSmartSet(mSmartSet.get()));
    auto* bin = keep(new CSMLItemBin(mFullBin.get()));
    auto* search = keep(new CSMLItemRecentSearch(mSearch.get()));
    auto* heading = keep(new CSMLItemHeading(kSMLItemTypeBinsHeading));

    // Builds a dictionary of strings from key and value pairs, so that each case in the table can
    // state its settings in place.
    auto with = [](std::initializer_list<std::pair<const char*, CString>> entries) {
        CDictionaryX dictionary;
        for (const auto& [key, value] : entries)
            dictionary.setString(CString(key), value);
        return dictionary;
    };
    struct SMatch
    {
        const char* mName;
        CSMLItem* mItem;
        CDictionaryX mSettings;
        bool mMatches;
    };
    // A library matches by its exact name. A set goes by its unique ID whenever the settings have
    // one, and by name only without it: {"uniqueID": "other", "name": "Loops"} fails although the
    // name is right, while {"name": "Loops"} alone matches. Bins, searches and headings get the
    // very dictionary they wrote themselves and still must not match.
    const SMatch cases[] = {
        {"library by name", library, with({{"name", CString("Drums")}}), true},
        {"library names are case-sensitive", library, with({{"name", CString("drums")}}), false},
        {"library without name", library, CDictionaryX(), false},
        {"set by unique ID", set, with({{"uniqueID", mSet->getUniqueID()}, {"name", CString("x")}}), true},
        {"set: an ID that differs wins over the name", set,
         with({{"uniqueID", CString("other")}, {"name", CString("Loops")}}), false},
        {"set by name without ID", set, with({{"name", CString("Loops")}}), true},
        {"smart set by unique ID", smart, with({{"uniqueID", mSmartSet->getUniqueID()}}), true},
        {"bin never", bin, bin->getUISettings(CSMLItemList()), false},
        {"recent search never", search, search->getUISettings(CSMLItemList()), false},
        {"heading never", heading, heading->getUISettings(CSMLItemList()), false},
    };
    for (const SMatch& match : cases)
        EXPECT_EQ(match.mItem->matchesUISettings(match.mSettings), match.mMatches) << match.mName;

    // The ID is written even though it is never used for matching.
    EXPECT_EQ(sUTF8(bin->getUISettings(CSMLItemList()).getString(CString("uniqueID"))),
              sUTF8(mFullBin->getUniqueID()));
    EXPECT_EQ(sUTF8(search->getUISettings(CSMLItemList()).getString(CString("uniqueID"))),
              sUTF8(mSearch->getUniqueID()));
    EXPECT_FALSE(bin->getUISettings(CSMLItemList()).containsKey(CString("searchable")));
}

TEST_F(SMLItemTest, DamagedStateEntriesAreSkipped)
{
    auto* set = keep(new CSMLItemSet(mSet.get()));
    CArrayX array;
    // A string stands where a child's dictionary belongs. The restore must pass over it, leave the
    // child row collapsed and still apply the set's own keys.
    array += CString("not a dictionary");
    CDictionaryX settings;
    settings.setArray(CString("array"), array);
    settings.setBool(CString("searchable"), true);
    CSMLItemList selection;
    set->setUISettings(settings, selection);
    EXPECT_FALSE(set->getChildren()[0]->isExpanded());
    EXPECT_EQ(set->getCheckFlag(), 1);

    // "array" of another kind is no child list.
    settings.setString(CString("array"), CString("oops"));
    // With "searchable" gone, the flag has to drop from 1 to 0. That shows the rest of the
    // settings is still applied when "array" is a string.
    settings.removeKey(CString("searchable"));
    set->setUISettings(settings, selection);
    EXPECT_EQ(set->getCheckFlag(), 0);
    EXPECT_EQ(selection.getCount(), 0u);
}

} // namespace
