// The source list's commands and which of its actions are enabled, with plural titles.
#include "SearchMasterListTestSupport.h"

using namespace sourcelisttest;

namespace {

// A database and session with something of every kind: libraries Drums (with the child Kicks) and Keys,
// sets Loops (with the child Fills) and Beats, smart sets Long and Short, three bins (the current one
// holding an asset) and two recent searches.
class SearchMasterListCommandTest : public SearchMasterListTest
{
protected:
    // The database and session are filled before the model is made, so the model has to build
    // these rows from what it finds rather than from announcements. The rows can be looked up only
    // after that.
    void SetUp() override
    {
        SearchMasterListTest::SetUp();
        // The two assets added here also go into Loops, Long, the current bin and the "kick"
        // search below. Sharing them lets the removal tests follow one asset through each kind of
        // collection.
        mDrums = addLibrary("Drums", 2, &mDrumsAssets);
        addChildLibrary(mDrums, "Kicks", 1);
        addLibrary("Keys", 1);
        mLoops = CDatabase::newMediaAssetSet(CString("Loops"), nullptr, mDrumsAssets);
        CDatabase::newMediaAssetSet(CString("Fills"), mLoops, CMediaAssetArray());
        CDatabase::newMediaAssetSet(CString("Beats"), nullptr, CMediaAssetArray());
        mLong = addSmartSet("Long", mDrumsAssets);
        addSmartSet("Short", CMediaAssetArray());
        mSession->addMediaAssetsToCurrentBin(mDrumsAssets);
        // Adding more bins leaves the first one current, so binItem(0) stands for the current bin
        // in the tests below.
        mSession->newMediaAssetBin(CString("Second"));
        mSession->newMediaAssetBin(CString("Third"));
        mSession->addRecentSearch(CString("kick"), mDrumsAssets);
        mSession->addRecentSearch(CString("snare"), CMediaAssetArray());
        makeModel();
        CSMLItem* libraries = heading(kSMLItemTypeLibrariesHeading);
        CSMLItem* sets = heading(kSMLItemTypeSetsHeading);
        CSMLItem* smartSets = heading(kSMLItemTypeSmartSetsHeading);
        CSMLItem* searches = heading(kSMLItemTypeRecentSearchesHeading);
        // Rows are found by position, which follows the order of adding above: Drums is 0 and Keys
        // is 1, with Kicks inside Drums. A change to that order must be matched here.
        mDrumsItem = child(libraries, 0);
        mKicksItem = child(mDrumsItem, 0);
        mKeysItem = child(libraries, 1);
        mLoopsItem = child(sets, 0);
        mBeatsItem = child(sets, 1);
        mLongItem = child(smartSets, 0);
        mShortItem = child(smartSets, 1);
        mSearch1Item = child(searches, 0);
        mSearch2Item = child(searches, 1);
        // Drops whatever the view was sent while the model was made, so a test's expected messages
        // start with its own first action.
        mView.clear();
    }

    CMediaAssetLibrary* mDrums = nullptr;
    CMediaAssetArray mDrumsAssets;
    CMediaAssetSet* mLoops = nullptr;
    CMediaAssetSet* mLong = nullptr;
    // Rows are looked up once in SetUp and kept for the table entries and selections. Bin rows
    // have no field; the tests fetch them by index with binItem().
    CSMLItem* mDrumsItem = nullptr;
    CSMLItem* mKicksItem = nullptr;
    CSMLItem* mKeysItem = nullptr;
    CSMLItem* mLoopsItem = nullptr;
    CSMLItem* mBeatsItem = nullptr;
    CSMLItem* mLongItem = nullptr;
    CSMLItem* mShortItem = nullptr;
    CSMLItem* mSearch1Item = nullptr;
    CSMLItem* mSearch2Item = nullptr;
};

// One table entry: an action number, the selection it is asked about, and the two expected
// answers. The menu bar and the contextual menu number their actions separately, so the same
// number means different things in the two tables.
struct SEnabling
{
    UInt32 mAction;
    std::vector<CSMLItem*> mSelection;
    bool mEnabled;
    bool mPlural;
};

// Turns a table entry's vector into the list type the model takes, keeping its order. An empty
// vector gives an empty list, which clears the selection.
CSMLItemList sList(const std::vector<CSMLItem*>& items)
{
    CSMLItemList list;
    for (CSMLItem* item : items)
        list.add(item);
    return list;
}

TEST_F(SearchMasterListCommandTest, MenuBarActions)
{
    CSMLItem* bin0 = binItem(0);
    CSMLItem* bin1 = binItem(1);
    CSMLItem* bin2 = binItem(2);
    // The enabled answer depends on the kind, number and place of the selected rows. Action 1
    // accepts Drums but not Kicks, which is a child, while action 2 accepts Kicks. Action 15
    // accepts two of the three bins but not all three, since one must remain. The plural flag is
    // not a plain count here: action 5 with two libraries stays singular, and so does action 0
    // with a library and a bin. An unknown number such as 99 is reported as enabled.
    const SEnabling cases[] = {
        {0, {mDrumsItem}, true, false},
        {0, {mDrumsItem, mKeysItem}, true, true},
        {0, {mDrumsItem, bin0}, false, false},
        {0, {}, false, false},
        {1, {mDrumsItem}, true, false},
        {1, {mKicksItem}, false, false},
        {1, {mDrumsItem, mKeysItem}, false, false},
        {2, {mKicksItem}, true, false},
        {2, {mDrumsItem, mKeysItem}, false, false},
        {3, {mDrumsItem, mKeysItem}, true, true},
        {3, {mLoopsItem}, false, false},
        {4, {}, true, false},
        {5, {mDrumsItem, mKeysItem}, true, false},
        {6, {mLongItem}, true, false},
        {6, {mLoopsItem}, false, false},
        {6, {mLongItem, mShortItem}, false, false},
        {7, {mLoopsItem}, true, false},
        {7, {mLongItem}, true, false},
        {7, {mLoopsItem, mLongItem}, false, false},
        {8, {mLoopsItem}, true, false},
        {8, {mLoopsItem, mLongItem}, true, true},
        {8, {mLoopsItem, bin0}, false, false},
        {9, {mBeatsItem, mShortItem}, true, true},
        {9, {mDrumsItem}, false, false},
        {10, {mDrumsItem}, true, false},
        {11, {}, true, false},
        {12, {}, true, false},
        {13, {}, true, false},
        {14, {bin1}, true, false},
        {14, {bin0, bin1}, false, false},
        {15, {bin0}, true, false},
        {15, {bin0, bin1}, true, true},
        {15, {bin0, bin1, bin2}, false, true},
        {15, {bin0, mSearch1Item}, false, false},
        {16, {mSearch1Item}, true, false},
        {16, {mSearch1Item, mSearch2Item}, true, true},
        {16, {mSearch1Item, bin0}, false, false},
        {17, {}, true, false},
        {18, {}, true, false},
        {99, {}, true, false},
    };
    CSearchMasterListCore& model = *mModel;
    for (const SEnabling& c : cases) {
        model.setSelectedItems(sList(c.mSelection));
        // Starts as the opposite of the expected value, so a call that never writes the flag fails
        // the check below.
        bool plural = !c.mPlural;
        EXPECT_EQ(model.isMenuBarActionEnabled(c.mAction, &plural), c.mEnabled)
            << "action " << c.mAction << ", " << c.mSelection.size() << " selected";
        // The flag is checked for disabled actions too: action 15 with three bins is disabled but
        // still plural.
        EXPECT_EQ(plural, c.mPlural) << "action " << c.mAction << ", " << c.mSelection.size() << " selected";
    }

    // The bins' contents decide 11 to 13.
    model.emptyBin(mSession->getCurrentMediaAssetBin());
    // Only the current bin held assets, so emptying it leaves all three bins empty and disables
    // all three actions. These calls also leave out the plural argument, which is optional.
    EXPECT_FALSE(model.isMenuBarActionEnabled(kMenuBarActionShowCurrentBin));
    EXPECT_FALSE(model.isMenuBarActionEnabled(kMenuBarActionEmptyCurrentBin));
    EXPECT_FALSE(model.isMenuBarActionEnabled(kMenuBarActionEmptyAllBins));
    // Filling the third bin, which is not current, separates the two conditions: showing the
    // current bin stays disabled while emptying all bins is enabled again.
    mSession->getMediaAssetBinAt(2)->addMediaAssets(mDrumsAssets);
    EXPECT_FALSE(model.isMenuBarActionEnabled(kMenuBarActionShowCurrentBin));
    EXPECT_TRUE(model.isMenuBarActionEnabled(kMenuBarActionEmptyAllBins));
    model.removeAllRecentSearches();
    EXPECT_FALSE(model.isMenuBarActionEnabled(kMenuBarActionRemoveAllRecentSearches));
}

TEST_F(SearchMasterListCommandTest, ContextualMenuActions)
{
    CSMLItem* bin0 = binItem(0);
    CSMLItem* bin1 = binItem(1);
    CSMLItem* bin2 = binItem(2);
    // The plural flag is T > 1 for every action.
    const SEnabling cases[] = {
        {0, {mDrumsItem, mKeysItem}, true, true},
        {0, {mDrumsItem, bin0}, false, true},
        {0, {}, false, false},
        {1, {mKicksItem}, true, false},
        {2, {mDrumsItem}, true, false},
        {2, {mLoopsItem}, false, false},
        {3, {mKeysItem}, true, false},
        {4, {mDrumsItem, mKeysItem}, true, true},
        {5, {mLoopsItem}, true, false},
        {5, {mLongItem}, false, false},
        {6, {mLoopsItem}, true, false},
        {7, {mLoopsItem, mBeatsItem}, true, true},
        {7, {mLoopsItem, mLongItem}, false, true},
        {8, {mBeatsItem}, true, false},
        {9, {}, true, false},
        {10, {mLongItem}, true, false},
        {10, {mLoopsItem}, false, false},
        {11, {mShortItem}, true, false},
        {12, {mLongItem, mShortItem}, true, true},
        {12, {mLoopsItem}, false, false},
        {13, {mShortItem}, true, false},
        {14, {bin0}, true, false},
        {15, {}, true, false},
        {16, {bin0}, true, false},
        {16, {bin1}, false, false},
        {16, {bin0, bin1}, false, true},
        {17, {}, true, false},
        {18, {bin0}, true, false},
        {18, {bin2}, false, false},
        {19, {}, true, false},
        {20, {bin2}, true, false},
        {20, {bin2, mSearch1Item}, false, true},
        {21, {bin0, bin1}, true, true},
        {21, {bin0, bin1, bin2}, false, true},
        {22, {mSearch1Item, mSearch2Item}, true, true},
        {22, {mSearch1Item, mLoopsItem}, false, true},
        {23, {}, true, false},
        {24, {}, false, false},
        {100, {mDrumsItem}, false, false},
    };
    CSearchMasterListCore& model = *mModel;
    for (const SEnabling& c : cases) {
        model.setSelectedItems(sList(c.mSelection));
        bool plural = !c.mPlural;
        EXPECT_EQ(model.isContextualMenuActionEnabled(c.mAction, &plural), c.mEnabled)
            << "action " << c.mAction << ", " << c.mSelection.size() << " selected";
        EXPECT_EQ(plural, c.mPlural) << "action " << c.mAction << ", " << c.mSelection.size() << " selected";
    }
}

// The model reports a title kind along with the enabled answer. The kind comes from the selection,
// while the answer also needs at least one asset to remove.
TEST_F(SearchMasterListCommandTest, RemoveAssetsActionTitles)
{
    CSMLItem* bin0 = binItem(0);
    CSMLItem* bin1 = binItem(1);
    struct SCase
    {
        std::vector<CSMLItem*> mSelection;
        // Passed straight to the model as the number of assets to remove; it is not worked out
        // from the selected rows.
        UInt32 mAssetCount;
        bool mEnabled;
        UInt32 mKind;
    };
    // A selected library decides the kind whatever else is selected, giving 0. Otherwise a mix of
    // sets, bins and searches gives 1, and a single type gives one kind for several rows and
    // another for one: 2 and 3 for sets, 4 and 5 for bins, 6 and 7 for searches. Smart sets do not
    // count, so Loops with Long gives 3 like Loops alone, and Long alone gives 8 like an empty
    // selection. With no assets the kind is still reported: bin0 gives 5, but disabled.
    const SCase cases[] = {
        {{mDrumsItem, bin0}, 2, true, 0},
        {{mLoopsItem, bin0}, 2, true, 1},
        {{mLoopsItem, mSearch1Item}, 2, true, 1},
        {{bin0, mSearch1Item}, 2, true, 1},
        {{mLoopsItem, mBeatsItem}, 2, true, 2},
        {{mLoopsItem}, 2, true, 3},
        {{mLoopsItem, mLongItem}, 2, true, 3},
        {{bin0, bin1}, 2, true, 4},
        {{bin0}, 2, true, 5},
        {{mSearch1Item, mSearch2Item}, 2, true, 6},
        {{mSearch1Item}, 2, true, 7},
        {{}, 2, false, 8},
        {{mLongItem}, 2, false, 8},
        {{bin0}, 0, false, 5},
        {{mDrumsItem}, 0, false, 0},
    };
    for (const SCase& c : cases) {
        mModel->setSelectedItems(sList(c.mSelection));
        // 99 is not an expected kind, so a call that leaves the value unwritten is caught.
        UInt32 kind = 99;
        EXPECT_EQ(mModel->getRemoveMediaAssetsAction(c.mAssetCount, &kind), c.mEnabled)
            << c.mSelection.size();
        EXPECT_EQ(kind, c.mKind) << c.mSelection.size() << " selected, " << c.mAssetCount << " assets";
    }
}

TEST_F(SearchMasterListTest, WithOneBinRemovingBinsIsNeverEnabled)
{
    CSearchMasterListCore& model = makeModel();
    // The bin is selected so that an empty selection cannot be the reason the actions are
    // disabled.
    model.setSelectedItems(CSMLItemList{binItem(0)});
    EXPECT_FALSE(model.isMenuBarActionEnabled(kMenuBarActionRemoveBin));
    EXPECT_FALSE(model.isContextualMenuActionEnabled(kContextualActionRemoveBin));
    // Asked anyway, the last bin stays: the session always has a current one.
    model.removeBins(TPtrArray<CMediaAssetBin*>{mSession->getMediaAssetBinAt(0)});
    // The refused removal must leave the session, the row and the selection as they were.
    EXPECT_EQ(mSession->getMediaAssetBinCount(), 1u);
    EXPECT_EQ(heading(kSMLItemTypeBinsHeading)->getChildren().getCount(), 1u);
    EXPECT_EQ(model.getSelectedItems().getCount(), 1u);
}

TEST_F(SearchMasterListCommandTest, RemovingAssetsWithALibrarySelectedRemovesThemFromTheDatabase)
{
    SDatabaseInterfaceHooks hooks;
    // Answers the removal's confirmation with yes, so the test runs without asking a user.
    hooks.mConfirmRemoveMediaAssets = [](const CMediaAssetArray&, bool& suppress) {
        suppress = false;
        return true;
    };
    CDatabaseUI::setInterfaceHooks(hooks);
    CMediaAssetBin* bin = mSession->getCurrentMediaAssetBin();
    // The bin is selected as well, to show that the library takes precedence and the removal goes
    // to the database instead of to the bin alone.
    mModel->setSelectedItems(CSMLItemList{mDrumsItem, binItem(0)});
    CMediaAssetArray removed(mDrumsAssets[0], false);

    mModel->removeMediaAssetsFromSelection(removed);
    EXPECT_EQ(mDrums->getNumMediaAssets(), 1u);
    // The bin, the set and the recent search lose it through the database's announcements.
    EXPECT_EQ(sVector(bin->getMediaAssets()), sVector(CMediaAssetArray(mDrumsAssets[1], false)));
    // Loops and the search were not selected, yet each drops from two assets to one, because the
    // asset has left the database.
    EXPECT_EQ(mLoops->getNumMediaAssets(), 1u);
    EXPECT_EQ(mSession->getRecentSearchAt(0)->getNumMediaAssets(), 1u);
}

TEST_F(SearchMasterListCommandTest, RemovingAssetsFromCollectionsLeavesSmartSetsAlone)
{
    CMediaAssetBin* bin = mSession->getCurrentMediaAssetBin();
    // No library is selected, so the asset is taken out of the selected collections and stays in
    // the database. Drums therefore still has both assets below.
    mModel->setSelectedItems(CSMLItemList{mLoopsItem, mLongItem, binItem(0), mSearch1Item});
    mModel->removeMediaAssetsFromSelection(CMediaAssetArray(mDrumsAssets[0], false));
    EXPECT_EQ(mDrums->getNumMediaAssets(), 2u);
    EXPECT_EQ(mLoops->getNumMediaAssets(), 1u);
    EXPECT_EQ(bin->getNumMediaAssets(), 1u);
    EXPECT_EQ(mSession->getRecentSearchAt(0)->getNumMediaAssets(), 1u);
    EXPECT_EQ(mLong->getNumMediaAssets(), 2u);
    // The selection shows what is left, the smart set's assets included.
    ASSERT_NE(mView.last('SMC6'), nullptr);
    // The shown assets follow the selection's order without duplicates. Loops comes first and now
    // gives only asset 1; Long then gives both, of which only asset 0 is new. The bin and the
    // search add nothing further.
    EXPECT_EQ(mView.last('SMC6')->mAssets, (std::vector<CMediaAsset*>{mDrumsAssets[1], mDrumsAssets[0]}));
}

TEST_F(SearchMasterListCommandTest, EmptyingBins)
{
    CMediaAssetBin* current = mSession->getCurrentMediaAssetBin();
    // Not selected: the rows are redrawn and the bins refreshed, but the shown assets stay.
    mModel->setSelectedItems(CSMLItemList{mLoopsItem});
    mView.clear();
    // Cleared so that the check below can only pass if emptying the bin marks the session as
    // modified.
    mSession->setModified(false);
    mModel->emptyBin(current);
    EXPECT_EQ(current->getNumMediaAssets(), 0u);
    EXPECT_EQ(mView.kinds(), (std::vector<OSType>{'SMC2', 'SMC7'}));
    EXPECT_EQ(mView.mSent[0].mItems, (std::vector<CSMLItem*>{binItem(0)}));
    EXPECT_TRUE(mSession->isModified());

    // Selected: the selection is recomputed instead.
    current->addMediaAssets(mDrumsAssets);
    mSession->getMediaAssetBinAt(1)->addMediaAssets(mDrumsAssets);
    mModel->setSelectedItems(CSMLItemList{binItem(1)});
    mView.clear();
    mModel->emptyAllBins();
    // Each of the three bins gets its row redrawn, even the third, which was already empty. The
    // selection is recomputed once, after the last row.
    EXPECT_EQ(mView.kinds(), (std::vector<OSType>{'SMC2', 'SMC2', 'SMC2', 'SMC6'}));
    EXPECT_TRUE(mView.last('SMC6')->mAssets.empty());
    for (UInt32 i = 0; i < 3; i++)
        EXPECT_EQ(mSession->getMediaAssetBinAt(i)->getNumMediaAssets(), 0u);

    // A collapsed heading hides the rows: nothing to redraw.
    mModel->setSelectedItems(CSMLItemList());
    // Collapsed before the log is cleared, so messages from collapsing do not mix with those from
    // emptying.
    mModel->setItemExpanded(heading(kSMLItemTypeBinsHeading), false);
    mView.clear();
    mModel->emptyBin(current);
    // The bin is already empty by now, and the refresh is still sent.
    EXPECT_EQ(mView.kinds(), (std::vector<OSType>{'SMC7'}));
}

TEST_F(SearchMasterListCommandTest, NewBinsAndSetsStartWithAnEmptyNameBeingEdited)
{
    mModel->newBin();
    ASSERT_EQ(mSession->getMediaAssetBinCount(), 4u);
    CMediaAssetBin* bin = mSession->getMediaAssetBinAt(3);
    EXPECT_EQ(sUTF8(bin->getName()), "");
    // The heading's children are redrawn before the last message starts editing, so the view knows
    // the new row by the time it has to edit it.
    EXPECT_EQ(mView.kinds(), (std::vector<OSType>{'SMC1', 'SMC4', 'SMC2', 'SMC3'}));
    EXPECT_EQ(mView.mSent[3].mItem, binItem(3));
    EXPECT_EQ(binItem(3)->getObject(), bin);

    mView.clear();
    mModel->newRegularSet(nullptr);
    CSMLItem* sets = heading(kSMLItemTypeSetsHeading);
    // Loops, Beats and the new set; Fills sits under Loops and is not counted here.
    ASSERT_EQ(sets->getChildren().getCount(), 3u);
    CSMLItem* newItem = child(sets, 2);
    EXPECT_EQ(sUTF8(static_cast<CMediaAssetSet*>(newItem->getObject())->getName()), "");
    EXPECT_EQ(mView.kinds(), (std::vector<OSType>{'SMC1', 'SMC4', 'SMC3'}));
    EXPECT_EQ(mView.mSent[2].mItem, newItem);

    // Under a collapsed set: its row is redrawn, then expanded, then the new child is edited.
    mView.clear();
    mModel->newRegularSet(mLoopsItem);
    ASSERT_EQ(mLoopsItem->getChildren().getCount(), 2u);
    EXPECT_EQ(mView.kinds(), (std::vector<OSType>{'SMC2', 'SMC4', 'SMC3'}));
    // The parent has to be expanded before editing starts, or the edited row would be hidden.
    EXPECT_EQ(mView.mSent[1].mItems, (std::vector<CSMLItem*>{mLoopsItem}));
    EXPECT_EQ(mView.mSent[2].mItem, child(mLoopsItem, 1));
    // The new set must be a child in the database as well as in the rows.
    EXPECT_EQ(mLoops->getNumChildren(), 2u);
}

TEST_F(SearchMasterListCommandTest, DuplicatedSetsAreAnnouncedAndShown)
{
    // Created before the call so that it hears the announcements.
    CBroadcastLog broadcasts({'SeAd'});
    // The library in the list is skipped: three rows go in and two sets are announced. Each copy
    // goes under the heading of its own kind, after the two rows already there.
    mModel->duplicateSets(CSMLItemList{mBeatsItem, mLongItem, mDrumsItem});
    EXPECT_EQ(broadcasts.mKinds, (std::vector<OSType>{'SeAd', 'SeAd'}));
    CSMLItem* sets = heading(kSMLItemTypeSetsHeading);
    CSMLItem* smartSets = heading(kSMLItemTypeSmartSetsHeading);
    ASSERT_EQ(sets->getChildren().getCount(), 3u);
    EXPECT_EQ(sUTF8(child(sets, 2)->getObjectValue(kSMLValueModeEditing)), "Beats copy");
    ASSERT_EQ(smartSets->getChildren().getCount(), 3u);
    EXPECT_EQ(sUTF8(child(smartSets, 2)->getObjectValue(kSMLValueModeEditing)), "Long copy");
    EXPECT_EQ(child(smartSets, 2)->getType(), UInt32(kSMLItemTypeSmartSet));
}

TEST_F(SearchMasterListCommandTest, ShowingAndRemovingBins)
{
    CMediaAssetBin* current = mSession->getCurrentMediaAssetBin();
    mModel->selectCurrentBin();
    EXPECT_EQ(mView.kinds(), (std::vector<OSType>{'SMC5', 'SMC6'}));
    EXPECT_EQ(mView.mSent[1].mAssets, sVector(mDrumsAssets));
    ASSERT_EQ(mModel->getSelectedItems().getCount(), 1u);
    EXPECT_EQ(mModel->getSelectedItems()[0], binItem(0));

    // Removing the selected current bin: the first remaining one becomes current.
    mView.clear();
    // Two of the three bins go, the selected one among them. The heading's children are redrawn
    // once for both, and the shown assets are recomputed because a selected row is gone.
    mModel->removeBins(TPtrArray<CMediaAssetBin*>{current, mSession->getMediaAssetBinAt(1)});
    EXPECT_EQ(mSession->getMediaAssetBinCount(), 1u);
    EXPECT_EQ(heading(kSMLItemTypeBinsHeading)->getChildren().getCount(), 1u);
    EXPECT_EQ(mView.kinds(), (std::vector<OSType>{'SMC1', 'SMC2', 'SMC6'}));
    EXPECT_EQ(mModel->getSelectedItems().getCount(), 0u);
    // The bin left over is now the current one, as the next check confirms, yet its row carries no
    // check mark.
    EXPECT_EQ(mModel->getItemCheckState(binItem(0)), UInt32(kSMLItemCheckStateNone));
    EXPECT_EQ(binItem(0)->getObject(), mSession->getCurrentMediaAssetBin());
}

TEST_F(SearchMasterListCommandTest, RemovingRecentSearches)
{
    mModel->setSelectedItems(CSMLItemList{mSearch2Item});
    mView.clear();
    // An empty list removes nothing, but the heading's children are still redrawn.
    mModel->removeRecentSearches(TPtrArray<CMediaAssetRecentSearch*>());
    EXPECT_EQ(mView.kinds(), (std::vector<OSType>{'SMC1'}));

    mView.clear();
    // This is the "kick" search, while the selected one is "snare", so the rows are redrawn and
    // the shown assets stay.
    mModel->removeRecentSearches(TPtrArray<CMediaAssetRecentSearch*>{mSession->getRecentSearchAt(0)});
    EXPECT_EQ(mSession->getRecentSearchCount(), 1u);
    EXPECT_EQ(mView.kinds(), (std::vector<OSType>{'SMC1'}));

    mView.clear();
    // Now the selected search goes too, which empties the selection and adds the message for the
    // shown assets after the redraw.
    mModel->removeAllRecentSearches();
    EXPECT_EQ(mSession->getRecentSearchCount(), 0u);
    EXPECT_EQ(heading(kSMLItemTypeRecentSearchesHeading)->getChildren().getCount(), 0u);
    EXPECT_EQ(mView.kinds(), (std::vector<OSType>{'SMC1', 'SMC6'}));
    EXPECT_EQ(mModel->getSelectedItems().getCount(), 0u);
}

} // namespace
