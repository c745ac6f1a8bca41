// The actions enabled by what the session's bins and recent searches hold rather than by the selection,
// in both menus.
#include "SearchMasterListTestSupport.h"

using namespace sourcelisttest;

namespace {

// Both bins are emptied and refilled for each row, then the row's item is selected and the two
// menus are asked about eight actions. The menu bar's answers hold whichever bin is selected,
// while the contextual show bin and empty bin follow the selected one.
TEST_F(SearchMasterListTest, BinActionsFollowWhatTheBinsHold)
{
    CMediaAssetArray assets;
    addLibrary("Drums", 1, &assets);
    // The session already has a current bin, and making a second one leaves that first bin
    // current.
    CMediaAssetBin* current = mSession->getCurrentMediaAssetBin();
    CMediaAssetBin* other = mSession->newMediaAssetBin(CString("Second"));
    CSearchMasterListCore& model = makeModel();
    // Both bins exist before the model is built, so their rows are there from the start, in the
    // session's order.
    CSMLItem* currentItem = binItem(0);
    CSMLItem* otherItem = binItem(1);

    struct SCase
    {
        const char* mName;
        bool mCurrentFull;
        bool mOtherFull;
        CSMLItem* mSelected;
        // Menu bar: show current, empty current, empty all.
        bool mMenuBar[3];
        // Contextual: show current, show bin, empty current, empty bin, empty all.
        bool mContextual[5];
    };
    // The third row separates the two notions of bin: the current one is full but the empty one is
    // selected, so show current and empty current are on, show bin and empty bin are off, and
    // empty all is on.
    const SCase cases[] = {
        {"all empty", false, false, currentItem, {false, false, false}, {false, false, false, false, false}},
        {"the current bin holds assets, selected",
         true,
         false,
         currentItem,
         {true, true, true},
         {true, true, true, true, true}},
        {"the current bin holds assets, the empty one selected",
         true,
         false,
         otherItem,
         {true, true, true},
         {true, false, true, false, true}},
        {"only the other bin holds assets, selected",
         false,
         true,
         otherItem,
         {false, false, true},
         {false, true, false, true, true}},
        {"only the other bin holds assets, the current selected",
         false,
         true,
         currentItem,
         {false, false, true},
         {false, false, false, false, true}},
    };
    // The positions here must match those in mMenuBar and mContextual, since the loops below pair
    // them by index.
    const UInt32 menuBar[] = {kMenuBarActionShowCurrentBin, kMenuBarActionEmptyCurrentBin,
                              kMenuBarActionEmptyAllBins};
    const UInt32 contextual[] = {kContextualActionShowCurrentBin, kContextualActionShowBin,
                                 kContextualActionEmptyCurrentBin, kContextualActionEmptyBin,
                                 kContextualActionEmptyAllBins};
    for (const SCase& c : cases) {
        // Without this the assets of one row would still be in the current bin when the rows that
        // expect it empty are reached.
        current->removeAllMediaAssets();
        other->removeAllMediaAssets();
        if (c.mCurrentFull)
            current->addMediaAssets(assets);
        if (c.mOtherFull)
            other->addMediaAssets(assets);
        model.setSelectedItems(CSMLItemList{c.mSelected});
        for (UInt32 i = 0; i < 3; i++)
            EXPECT_EQ(model.isMenuBarActionEnabled(menuBar[i]), c.mMenuBar[i])
                << c.mName << ", menu bar " << i;
        for (UInt32 i = 0; i < 5; i++)
            EXPECT_EQ(model.isContextualMenuActionEnabled(contextual[i]), c.mContextual[i])
                << c.mName << ", contextual " << i;
    }
}

// Starts with no recent search, so both menus refuse; a single search enables the action in both,
// even one that found no assets.
TEST_F(SearchMasterListTest, RemovingAllRecentSearchesNeedsOne)
{
    CSearchMasterListCore& model = makeModel();
    EXPECT_FALSE(model.isMenuBarActionEnabled(kMenuBarActionRemoveAllRecentSearches));
    EXPECT_FALSE(model.isContextualMenuActionEnabled(kContextualActionRemoveAllRecentSearches));
    (void)mSession->addRecentSearch(CString("kick"), CMediaAssetArray());
    // Whatever is selected.
    model.setSelectedItems(CSMLItemList());
    // A new search becomes the selected item, hence the selection is emptied first: what enables
    // the action now can only be the session's list.
    EXPECT_TRUE(model.isMenuBarActionEnabled(kMenuBarActionRemoveAllRecentSearches));
    EXPECT_TRUE(model.isContextualMenuActionEnabled(kContextualActionRemoveAllRecentSearches));
}

} // namespace
