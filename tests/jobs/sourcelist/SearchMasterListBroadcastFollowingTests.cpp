// How the model follows the database's and its session's announcements beyond the plain cases: rows made
// for parents never announced, rows redrawn only where they can be seen, and what the selection shows
// when a change reaches a selected row.
#include "SearchMasterListTestSupport.h"

#include <functional>

using namespace sourcelisttest;

namespace {

// A selected collapsed library shows its descendants' assets, so a child added under it changes what is
// shown as well as its row.
TEST_F(SearchMasterListTest, AChildAddedUnderASelectedCollapsedLibraryJoinsWhatItShows)
{
    CMediaAssetArray own, inner;
    CMediaAssetLibrary* drums = addLibrary("Drums", 1, &own);
    CSearchMasterListCore& model = makeModel();
    CSMLItem* drumsItem = child(heading(kSMLItemTypeLibrariesHeading), 0);
    model.setSelectedItems(CSMLItemList{drumsItem});
    mView.clear();

    CDatabase::sendMediaAssetLibraryEvent(kMediaAssetLibraryAddedEventKind,
                                          addChildLibrary(drums, "Kicks", 2, &inner));
    ASSERT_EQ(mView.kinds(), (std::vector<OSType>{'SMC2', 'SMC6'}));
    EXPECT_EQ(mView.mSent[0].mItems, (std::vector<CSMLItem*>{drumsItem}));
    EXPECT_EQ(mView.mSent[1].mAssets, sJoined({own, inner}));
}

// A library or set announced before its parent ever was gets its parent's row too, once.
TEST_F(SearchMasterListTest, AnItemWhoseParentHasNoRowBringsTheParentsRowAlong)
{
    CSearchMasterListCore& model = makeModel();
    CSMLItem* libraries = heading(kSMLItemTypeLibrariesHeading);
    CMediaAssetLibrary* drums = addLibrary("Drums", 0);
    CMediaAssetLibrary* kicks = addChildLibrary(drums, "Kicks", 0);
    CMediaAssetLibrary* deep = addChildLibrary(kicks, "Deep", 0);

    CDatabase::sendMediaAssetLibraryEvent(kMediaAssetLibraryAddedEventKind, deep);
    auto checkLibraries = [&] {
        ASSERT_EQ(libraries->getChildren().getCount(), 1u);
        CSMLItem* drumsItem = child(libraries, 0);
        EXPECT_EQ(drumsItem->getObject(), drums);
        ASSERT_EQ(drumsItem->getChildren().getCount(), 1u);
        EXPECT_EQ(child(drumsItem, 0)->getObject(), kicks);
        ASSERT_EQ(child(drumsItem, 0)->getChildren().getCount(), 1u);
        EXPECT_EQ(child(child(drumsItem, 0), 0)->getObject(), deep);
    };
    checkLibraries();
    // The parents announced afterwards find their rows.
    CDatabase::sendMediaAssetLibraryEvent(kMediaAssetLibraryAddedEventKind, kicks);
    CDatabase::sendMediaAssetLibraryEvent(kMediaAssetLibraryAddedEventKind, drums);
    checkLibraries();

    // Sets the same way, under "Sets".
    CMediaAssetSet* loops = newSet("Loops", false);
    CDatabase::addMediaAssetSet(loops);
    CMediaAssetSet* fills = newSet("Fills", false, CMediaAssetArray(), loops);
    CDatabase::sendMediaAssetSetEvent(kMediaAssetSetAddedEventKind, fills);
    CSMLItem* sets = heading(kSMLItemTypeSetsHeading);
    ASSERT_EQ(sets->getChildren().getCount(), 1u);
    EXPECT_EQ(child(sets, 0)->getObject(), loops);
    ASSERT_EQ(child(sets, 0)->getChildren().getCount(), 1u);
    EXPECT_EQ(child(child(sets, 0), 0)->getObject(), fills);
    CDatabase::sendMediaAssetSetEvent(kMediaAssetSetAddedEventKind, loops);
    EXPECT_EQ(sets->getChildren().getCount(), 1u);
    EXPECT_EQ(model.getHeadingItem(kSMLItemTypeSmartSetsHeading)->getChildren().getCount(), 0u);
}

// A removed row is redrawn away only when it could be seen; the selection is recomputed only when it
// held the row.
TEST_F(SearchMasterListTest, ARemovedRowIsRedrawnOnlyWhereVisible)
{
    CMediaAssetArray own;
    CMediaAssetLibrary* drums = addLibrary("Drums", 1, &own);
    CMediaAssetLibrary* kicks = addChildLibrary(drums, "Kicks", 1);
    CMediaAssetLibrary* snares = addChildLibrary(drums, "Snares", 1);
    CSearchMasterListCore& model = makeModel();
    CSMLItem* libraries = heading(kSMLItemTypeLibrariesHeading);
    CSMLItem* drumsItem = child(libraries, 0);
    mView.clear();

    // Inside the collapsed Drums: nothing to redraw, nothing shown changes.
    CDatabase::sendMediaAssetLibraryEvent(kMediaAssetLibraryRemovedEventKind, kicks);
    EXPECT_EQ(drumsItem->getChildren().getCount(), 1u);
    EXPECT_TRUE(mView.mSent.empty());

    // Selected but hidden: only what is shown changes.
    model.setSelectedItems(CSMLItemList{drumsItem, child(drumsItem, 0)});
    mView.clear();
    CDatabase::sendMediaAssetLibraryEvent(kMediaAssetLibraryRemovedEventKind, snares);
    ASSERT_EQ(mView.kinds(), (std::vector<OSType>{'SMC6'}));
    ASSERT_EQ(model.getSelectedItems().getCount(), 1u);
    EXPECT_EQ(model.getSelectionCounts().mLibraries, 1u);

    // A visible row: its parent's children are redrawn.
    mView.clear();
    model.setSelectedItems(CSMLItemList());
    mView.clear();
    CDatabase::sendMediaAssetLibraryEvent(kMediaAssetLibraryRemovedEventKind, drums);
    ASSERT_EQ(mView.kinds(), (std::vector<OSType>{'SMC1'}));
    EXPECT_EQ(mView.mSent[0].mItem, libraries);
    EXPECT_TRUE(mView.mSent[0].mItems.empty());
    // A library without a row: nothing.
    mView.clear();
    CDatabase::sendMediaAssetLibraryEvent(kMediaAssetLibraryRemovedEventKind, drums);
    EXPECT_TRUE(mView.mSent.empty());
}

// Changes to this session's bins and recent searches redraw their rows and, when selected, what is shown.
TEST_F(SearchMasterListTest, ChangedBinsAndSearchesRedrawTheirRowsAndWhatTheyShow)
{
    CMediaAssetArray assets;
    addLibrary("Drums", 2, &assets);
    CMediaAssetRecentSearch* search = mSession->addRecentSearch(CString("kick"), assets);
    CSearchMasterListCore& model = makeModel();
    CSMLItem* searchItem = child(heading(kSMLItemTypeRecentSearchesHeading), 0);

    struct SCase
    {
        const char* mName;
        CSMLItemList mSelection;
        std::function<void()> mChange;
        CSMLItem* mRow;
        std::vector<OSType> mKinds;
    };
    const SCase cases[] = {
        {"a search not selected",
         CSMLItemList(),
         [&] { mSession->removeMediaAssetsFromRecentSearches(CMediaAssetArray(assets[0], false), {search}); },
         searchItem,
         {'SMC2'}},
        {"the selected search",
         CSMLItemList{searchItem},
         [&] { mSession->removeMediaAssetsFromRecentSearches(CMediaAssetArray(assets[1], false), {search}); },
         searchItem,
         {'SMC2', 'SMC6'}},
        {"a bin not selected",
         CSMLItemList(),
         [&] { mSession->addMediaAssetsToCurrentBin(assets); },
         binItem(0),
         {'SMC2'}},
        {"the selected bin",
         CSMLItemList{binItem(0)},
         [&] { mSession->removeMediaAssetsFromCurrentBin(CMediaAssetArray(assets[0], false)); },
         binItem(0),
         {'SMC2', 'SMC6'}},
    };
    for (const SCase& c : cases) {
        model.setSelectedItems(c.mSelection);
        mView.clear();
        c.mChange();
        ASSERT_EQ(mView.kinds(), c.mKinds) << c.mName;
        EXPECT_EQ(mView.mSent[0].mItems, (std::vector<CSMLItem*>{c.mRow})) << c.mName;
    }
    // What the selected rows show after the changes.
    EXPECT_TRUE(search->getMediaAssets().isEmpty());
    EXPECT_EQ(mView.last('SMC6')->mAssets, (std::vector<CMediaAsset*>{assets[1]}));
}

TEST_F(SearchMasterListTest, EventsTheModelDoesNotKnowAreLeftUnhandled)
{
    CSearchMasterListCore& model = makeModel();
    EXPECT_EQ(model.handleEvent(CEvent(kEventClassCustom, 'Zzzz')), UInt64(kEventNotHandledResult));
    EXPECT_EQ(model.handleEvent(CEvent(kEventClassCustom, 'SeSa')), UInt64(kEventNotHandledResult));
    // Handled events without their object change nothing and still count as handled.
    EXPECT_EQ(model.handleEvent(CEvent(kEventClassCustom, kMediaAssetLibraryAddedEventKind)), 0u);
    EXPECT_EQ(model.handleEvent(CEvent(kEventClassCustom, kMediaAssetSetRemovedEventKind)), 0u);
    EXPECT_TRUE(mView.mSent.empty());
}

// A destroyed model hears nothing more: announcements after it is gone must not reach it.
TEST_F(SearchMasterListTest, ADestroyedModelHearsNoMoreAnnouncements)
{
    CMediaAssetLibrary* drums = addLibrary("Drums", 1);
    makeModel();
    mModel.reset();
    CDatabase::sendMediaAssetLibraryEvent(kMediaAssetLibraryAddedEventKind, drums);
    CDatabase::sendMediaAssetLibraryEvent(kMediaAssetLibraryUpdatedEventKind, drums);
    (void)CDatabase::newMediaAssetSet(CString("Loops"), nullptr, CMediaAssetArray());
    (void)mSession->newMediaAssetBin(CString("Second"));
    (void)mSession->addRecentSearch(CString("kick"), CMediaAssetArray());
    mSession->addMediaAssetsToCurrentBin(drums->getMediaAssets());
    CDatabase::removeMediaAssetLibrary(drums);
    EXPECT_TRUE(mView.mSent.empty());
}

} // namespace
