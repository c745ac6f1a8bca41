// The source-list model: the tree it builds, how it follows the database's and the session's broadcasts,
// what it tells its view, the selection and the assets it shows, the searched assets, sorting and the
// saved state of the headings.
#include "SearchMasterListTestSupport.h"

#include "jobs/sourcelist/CSearchMasterListCoreInternals.h"

#include <memory>

using namespace sourcelisttest;

namespace {

// Builds a session and a database with something under every heading, then walks the finished tree
// from the root and compares each row's object with the one created. The nested library and set
// show that children hang under their parent's row and not under the heading.
TEST_F(SearchMasterListTest, TheTreeHasFiveExpandedHeadingsOverTheDatabaseAndTheSession)
{
    CMediaAssetLibrary* drums = addLibrary("Drums", 1);
    CMediaAssetLibrary* kicks = addChildLibrary(drums, "Kicks", 1);
    addLibrary("Keys", 0);
    CMediaAssetSet* loops = CDatabase::newMediaAssetSet(CString("Loops"), nullptr, CMediaAssetArray());
    CMediaAssetSet* fills = CDatabase::newMediaAssetSet(CString("Fills"), loops, CMediaAssetArray());
    CMediaAssetSet* smart = addSmartSet("Long", CMediaAssetArray());
    CMediaAssetBin* second = mSession->newMediaAssetBin(CString("Second"));
    CMediaAssetRecentSearch* search = mSession->addRecentSearch(CString("kick"), CMediaAssetArray());
    CSearchMasterListCore& model = makeModel();

    const char* names[] = {"Libraries", "Sets", "Smart Sets", "Bins", "Recent Searches"};
    // The order of the root list is the order of the names above, and the heading types are the
    // even numbers from 0: Bins, at index 3, has type 6.
    const CSMLItemList& root = model.getRootItems();
    // Stops here if the count is wrong, as the loop and everything below index this list.
    ASSERT_EQ(root.getCount(), 5u);
    for (UInt32 i = 0; i < 5; i++) {
        EXPECT_EQ(root[i]->getType(), 2 * i);
        EXPECT_EQ(sUTF8(model.getItemObjectValue(root[i], 0)), names[i]);
        EXPECT_TRUE(model.isItemExpanded(root[i]));
        EXPECT_TRUE(model.isHeadingItem(root[i]));
        EXPECT_FALSE(model.isItemSelectable(root[i]));
        EXPECT_EQ(model.getHeadingItem(2 * i), root[i]);
    }
    // An odd type belongs to the rows under a heading, so there is no heading to return for it.
    EXPECT_EQ(model.getHeadingItem(1), nullptr);

    CSMLItem* libraries = root[0];
    ASSERT_EQ(libraries->getChildren().getCount(), 2u);
    EXPECT_EQ(model.getItemObject(child(libraries, 0)), drums);
    // Drums can be expanded because it has a child, yet it starts collapsed, unlike the headings.
    // Keys has no child and cannot be expanded.
    EXPECT_TRUE(model.isItemExpandable(child(libraries, 0)));
    EXPECT_FALSE(model.isItemExpanded(child(libraries, 0)));
    EXPECT_EQ(model.getItemObject(child(child(libraries, 0), 0)), kicks);
    EXPECT_FALSE(model.isItemExpandable(child(libraries, 1)));
    ASSERT_EQ(root[1]->getChildren().getCount(), 1u);
    EXPECT_EQ(model.getItemObject(child(root[1], 0)), loops);
    EXPECT_EQ(model.getItemObject(child(child(root[1], 0), 0)), fills);
    ASSERT_EQ(root[2]->getChildren().getCount(), 1u);
    EXPECT_EQ(model.getItemType(child(root[2], 0)), UInt32(kSMLItemTypeSmartSet));
    EXPECT_EQ(model.getItemObject(child(root[2], 0)), smart);
    ASSERT_EQ(root[3]->getChildren().getCount(), 2u);
    EXPECT_EQ(model.getItemObject(binItem(1)), second);
    // Two bins: both have check boxes, the session's first bin is current.
    EXPECT_EQ(model.getItemCheckState(binItem(0)), UInt32(kSMLItemCheckStateCurrentBin));
    EXPECT_EQ(model.getItemCheckState(binItem(1)), UInt32(kSMLItemCheckStateOtherBin));
    ASSERT_EQ(root[4]->getChildren().getCount(), 1u);
    EXPECT_EQ(model.getItemObject(child(root[4], 0)), search);
    // Building sends nothing; the view asks for the root.
    EXPECT_TRUE(mView.mSent.empty());
    // Null stands for the root, so the event names no item and carries the five headings as its
    // list.
    model.postItemsChanged(nullptr);
    ASSERT_EQ(mView.mSent.size(), 1u);
    EXPECT_EQ(mView.mSent[0].mKind, OSType('SMC1'));
    EXPECT_EQ(mView.mSent[0].mItem, nullptr);
    EXPECT_EQ(mView.mSent[0].mItems.size(), 5u);
}

// Follows additions at two depths and shows that what the view is told depends on what it can see:
// a new row under an expanded heading needs the heading's children again, one inside a collapsed
// row needs only that row redrawn.
TEST_F(SearchMasterListTest, LibrariesAddedAreFoundOrMadeUnderTheirParents)
{
    CMediaAssetLibrary* drums = addLibrary("Drums", 0);
    CSearchMasterListCore& model = makeModel();
    // Listens in the registry for the model's own event kinds. It must still be empty at the end,
    // because these events go to the model's view and not to other listeners.
    CBroadcastLog broadcasts({'SMC1', 'SMC2', 'SMC3', 'SMC4', 'SMC5', 'SMC6', 'SMC7'});
    CSMLItem* libraries = heading(kSMLItemTypeLibrariesHeading);

    // A top-level library: its row shows at once and its heading is expanded.
    CMediaAssetLibrary* keys = addLibrary("Keys", 0);
    CDatabase::sendMediaAssetLibraryEvent(kMediaAssetLibraryAddedEventKind, keys);
    ASSERT_EQ(libraries->getChildren().getCount(), 2u);
    EXPECT_EQ(child(libraries, 1)->getObject(), keys);
    ASSERT_EQ(mView.kinds(), (std::vector<OSType>{'SMC1', 'SMC4'}));
    EXPECT_EQ(mView.mSent[0].mItem, libraries);
    // The heading is named again in 'SMC4' after its children were sent in 'SMC1', so the view has
    // the new row by the time it expands the heading.
    EXPECT_EQ(mView.mSent[1].mItems, (std::vector<CSMLItem*>{libraries}));

    // Inside a collapsed library whose row is visible: only that row is redrawn.
    mView.clear();
    // Drums had no child when the model was built, so this addition also turns its row into an
    // expandable one.
    CMediaAssetLibrary* kicks = addChildLibrary(drums, "Kicks", 0);
    CDatabase::sendMediaAssetLibraryEvent(kMediaAssetLibraryAddedEventKind, kicks);
    CSMLItem* drumsItem = child(libraries, 0);
    ASSERT_EQ(mView.mSent.size(), 1u);
    EXPECT_EQ(mView.mSent[0].mKind, OSType('SMC2'));
    EXPECT_EQ(mView.mSent[0].mItems, (std::vector<CSMLItem*>{drumsItem}));
    // The new child shows once the row is expanded.
    ASSERT_EQ(drumsItem->getChildren().getCount(), 1u);
    EXPECT_EQ(child(drumsItem, 0)->getObject(), kicks);
    // The same announcement again finds the item rather than making a second.
    CDatabase::sendMediaAssetLibraryEvent(kMediaAssetLibraryAddedEventKind, kicks);
    // Handling an addition twice must be harmless, so the item is looked up by its object before
    // one is made.
    EXPECT_EQ(drumsItem->getChildren().getCount(), 1u);

    // A library that is not the database's (a convert session's) has no place here.
    mView.clear();
    // It has no parent, just as a top-level library has none, so the model must tell by the
    // database that it does not belong under the heading.
    CMediaAssetLibrary outside(nullptr, libraryDictionary("Outside", mFolder), 0);
    CEvent added(kEventClassCustom, kMediaAssetLibraryAddedEventKind);
    added.setObjectParameter(kMediaAssetLibraryParameter, &outside);
    // Handed to the model directly, with the library as its parameter; it answers 0 as for an
    // event it has dealt with.
    EXPECT_EQ(model.handleEvent(added), 0u);
    EXPECT_EQ(libraries->getChildren().getCount(), 2u);
    EXPECT_TRUE(mView.mSent.empty());
    EXPECT_TRUE(broadcasts.mKinds.empty());
}

// A smart set's row takes no children, so a set placed under one has no row (and breaks nothing).
TEST_F(SearchMasterListTest, ASetUnderASmartSetHasNoRow)
{
    CMediaAssetSet* smart = addSmartSet("Long", CMediaAssetArray());
    CSearchMasterListCore& model = makeModel();
    // The parent has a row but cannot take children, so the addition ends without an item and
    // without an event to the view.
    CMediaAssetSet* inner = CDatabase::newMediaAssetSet(CString("Inner"), smart, CMediaAssetArray());
    EXPECT_EQ(heading(kSMLItemTypeSmartSetsHeading)->getChildren().getCount(), 1u);
    EXPECT_EQ(child(heading(kSMLItemTypeSmartSetsHeading), 0)->getChildren().getCount(), 0u);
    EXPECT_TRUE(mView.mSent.empty());
    // An update for a set that has no item must pass without harm, and so must the removal of its
    // parent below.
    CDatabase::sendMediaAssetSetEvent(kMediaAssetSetUpdatedEventKind, inner);
    CDatabase::removeMediaAssetSet(smart);
    EXPECT_EQ(heading(kSMLItemTypeSmartSetsHeading)->getChildren().getCount(), 0u);
    EXPECT_EQ(model.getSelectedItems().getCount(), 0u);
}

// Removing an object has to clear its row, the rows beneath it and any of them in the selection,
// since the selection holds pointers to items that go away with the tree's branch.
TEST_F(SearchMasterListTest, RemovedLibrariesAndSetsLeaveTreeAndSelection)
{
    CMediaAssetArray own, inner;
    CMediaAssetLibrary* drums = addLibrary("Drums", 1, &own);
    addChildLibrary(drums, "Kicks", 2, &inner);
    // Loops holds the asset that belongs to Drums, which decides what is shown once Drums is gone.
    CMediaAssetSet* loops = CDatabase::newMediaAssetSet(CString("Loops"), nullptr, own);
    CSearchMasterListCore& model = makeModel();
    CSMLItem* drumsItem = child(heading(kSMLItemTypeLibrariesHeading), 0);
    CSMLItem* kicksItem = child(drumsItem, 0);
    CSMLItem* loopsItem = child(heading(kSMLItemTypeSetsHeading), 0);
    // Picks the child and not the removed library itself, so the model has to look through the
    // whole branch to find what must leave the selection.
    model.setSelectedItems(CSMLItemList{kicksItem, loopsItem});
    mView.clear();

    // The selected child goes with its library: nothing of it may stay in the selection.
    CDatabase::removeMediaAssetLibrary(drums);
    EXPECT_EQ(heading(kSMLItemTypeLibrariesHeading)->getChildren().getCount(), 0u);
    // Two items were selected and one goes, which leaves Loops as the only one.
    ASSERT_EQ(model.getSelectedItems().getCount(), 1u);
    EXPECT_EQ(model.getSelectedItems()[0], loopsItem);
    const SSent* shown = mView.last('SMC6');
    ASSERT_NE(shown, nullptr);
    // Loops is still selected, but its one asset went with the library, so the recomputed list is
    // empty.
    EXPECT_TRUE(shown->mAssets.empty());
    EXPECT_EQ(model.getSelectionCounts().mAll, 1u);

    mView.clear();
    // This time the removed row is itself the selected one; the view is sent the heading's
    // children and a fresh, now empty, selection.
    CDatabase::removeMediaAssetSet(loops);
    EXPECT_EQ(heading(kSMLItemTypeSetsHeading)->getChildren().getCount(), 0u);
    EXPECT_EQ(model.getSelectedItems().getCount(), 0u);
    EXPECT_NE(mView.last('SMC1'), nullptr);
    EXPECT_NE(mView.last('SMC6'), nullptr);
}

// Several sessions can broadcast at once, so the model has to compare the sender with its own
// session before it touches the tree. The first half feeds it a foreign session, the second half
// its own.
TEST_F(SearchMasterListTest, TheSessionsOwnBroadcastsUpdateBinsAndSearchesOthersChangeNothing)
{
    CSearchMasterListCore& model = makeModel();
    CSearchSession other;
    CMediaAssetArray assets;
    addLibrary("Drums", 2, &assets);

    // Another search window's session: no item, no event, and still handled.
    CMediaAssetBin* foreignBin = other.newMediaAssetBin(CString("Theirs"));
    // Runs the foreign session through its usual operations, so its real broadcasts reach the
    // model as well as the hand-made ones below.
    other.addMediaAssetsToCurrentBin(assets);
    other.addRecentSearch(CString("kick"), assets);
    other.removeMediaAssetsFromRecentSearches(assets, {other.getRecentSearchAt(0)});
    EXPECT_TRUE(mView.mSent.empty());
    EXPECT_EQ(heading(kSMLItemTypeBinsHeading)->getChildren().getCount(), 1u);
    EXPECT_EQ(heading(kSMLItemTypeRecentSearchesHeading)->getChildren().getCount(), 0u);
    for (OSType kind : {'SS01', 'SS02', 'SS03', 'SS04'}) {
        // One event shape serves all four kinds: it carries a bin, a search and the sender
        // together, so whichever parameter a kind needs is present and the sender alone marks it
        // as foreign.
        CEvent event(kEventClassCustom, kind);
        event.setObjectParameter('MABi', foreignBin);
        event.setObjectParameter('MARS', other.getRecentSearchAt(0));
        event.setObjectParameter(kEventRegistrySenderParameter, &other);
        EXPECT_EQ(model.handleEvent(event), 0u);
    }
    EXPECT_TRUE(mView.mSent.empty());

    // The only bin has no check box; a second bin gives both one through 'SMC2'.
    EXPECT_EQ(model.getItemCheckState(binItem(0)), UInt32(kSMLItemCheckStateNone));
    CMediaAssetBin* second = mSession->newMediaAssetBin(CString("Second"));
    ASSERT_EQ(mView.kinds(), (std::vector<OSType>{'SMC1', 'SMC4', 'SMC2'}));
    CSMLItem* bins = heading(kSMLItemTypeBinsHeading);
    EXPECT_EQ(mView.mSent[0].mItem, bins);
    EXPECT_EQ(mView.mSent[1].mItems, (std::vector<CSMLItem*>{bins}));
    // The old bin's row is included because its state changes too, from no check box to the
    // current bin's.
    EXPECT_EQ(mView.mSent[2].mItems, (std::vector<CSMLItem*>{binItem(0), binItem(1)}));
    EXPECT_EQ(binItem(1)->getObject(), second);
    EXPECT_EQ(model.getItemCheckState(binItem(0)), UInt32(kSMLItemCheckStateCurrentBin));
    EXPECT_EQ(model.getItemCheckState(binItem(1)), UInt32(kSMLItemCheckStateOtherBin));

    // A bin's content changing redraws its row.
    mView.clear();
    mSession->addMediaAssetsToCurrentBin(assets);
    ASSERT_EQ(mView.kinds(), (std::vector<OSType>{'SMC2'}));
    // The heading's children are the same as before, so the row is redrawn alone and no 'SMC1' is
    // sent.
    EXPECT_EQ(mView.mSent[0].mItems, (std::vector<CSMLItem*>{binItem(0)}));
}

// A library and a bin are selected beforehand, so the test can tell replacing the selection from
// adding to it.
TEST_F(SearchMasterListTest, ANewRecentSearchBecomesTheOnlySelectedItem)
{
    CMediaAssetArray assets;
    addLibrary("Drums", 3, &assets);
    CSearchMasterListCore& model = makeModel();
    model.setSelectedItems(CSMLItemList{child(heading(kSMLItemTypeLibrariesHeading), 0), binItem(0)});
    mView.clear();

    // One asset out of three, so the list sent at the end can be told apart from what the library
    // or the earlier selection would show.
    CMediaAssetArray found(assets[1], false);
    CMediaAssetRecentSearch* search = mSession->addRecentSearch(CString("snare"), found);
    CSMLItem* searches = heading(kSMLItemTypeRecentSearchesHeading);
    ASSERT_EQ(searches->getChildren().getCount(), 1u);
    CSMLItem* item = child(searches, 0);
    EXPECT_EQ(item->getObject(), search);
    // The order matters to the view: it gets the new row and the expanded heading first, and the
    // assets to show last.
    ASSERT_EQ(mView.kinds(), (std::vector<OSType>{'SMC1', 'SMC4', 'SMC5', 'SMC6'}));
    EXPECT_EQ(mView.mSent[0].mItem, searches);
    EXPECT_EQ(mView.mSent[3].mAssets, sVector(found));
    ASSERT_EQ(model.getSelectedItems().getCount(), 1u);
    EXPECT_EQ(model.getSelectedItems()[0], item);
    EXPECT_EQ(model.getSelectionCounts().mRecentSearches, 1u);
    // The counts are recomputed with the selection; the library selected earlier is no longer
    // counted.
    EXPECT_EQ(model.getSelectionCounts().mLibraries, 0u);
    EXPECT_FALSE(model.isItemEditable(item));
}

// What a selection shows: expanded libraries and sets their own assets, collapsed ones their subtree's;
// every asset once; counts by kind.
TEST_F(SearchMasterListTest, TheSelectionShowsEachAssetOnceAndCountsByKind)
{
    CMediaAssetArray drumsOwn, kicksOwn, keysOwn;
    CMediaAssetLibrary* drums = addLibrary("Drums", 2, &drumsOwn);
    addChildLibrary(drums, "Kicks", 2, &kicksOwn);
    addLibrary("Keys", 2, &keysOwn);
    // Loops holds keysOwn[0], and its child Fills holds keysOwn[1] and drumsOwn[0]. The overlap
    // with the libraries is deliberate, so that repeated assets turn up in most selections below.
    CMediaAssetSet* loops =
        CDatabase::newMediaAssetSet(CString("Loops"), nullptr, CMediaAssetArray(keysOwn[0], false));
    CMediaAssetArray fillsAssets(keysOwn[1], false);
    fillsAssets.add(drumsOwn[0]);
    CDatabase::newMediaAssetSet(CString("Fills"), loops, fillsAssets);
    addSmartSet("Long", CMediaAssetArray(kicksOwn[0], false));
    mSession->addMediaAssetsToCurrentBin(CMediaAssetArray(drumsOwn[1], false));
    mSession->addRecentSearch(CString("kick"), kicksOwn);
    CSearchMasterListCore& model = makeModel();
    CSMLItem* drumsItem = child(heading(kSMLItemTypeLibrariesHeading), 0);
    CSMLItem* keysItem = child(heading(kSMLItemTypeLibrariesHeading), 1);
    CSMLItem* loopsItem = child(heading(kSMLItemTypeSetsHeading), 0);
    CSMLItem* smartItem = child(heading(kSMLItemTypeSmartSetsHeading), 0);
    CSMLItem* searchItem = child(heading(kSMLItemTypeRecentSearchesHeading), 0);
    mView.clear();

    // The expected assets are compared in order, not just as a set.
    struct SCase
    {
        const char* mName;
        CSMLItemList mItems;
        std::vector<CMediaAsset*> mShown;
    };
    // In the third row Keys gives its two assets, the collapsed Loops adds drumsOwn[0] through
    // Fills, the bin adds drumsOwn[1], and the search covers both of kicksOwn, one of which the
    // smart set also holds. Six assets remain, each listed where it was first met.
    const SCase cases[] = {
        {"collapsed library: with its descendants", {drumsItem}, sJoined({drumsOwn, kicksOwn})},
        {"collapsed set: with its child sets, each asset once",
         {loopsItem},
         {keysOwn[0], keysOwn[1], drumsOwn[0]}},
        {"sets, bins and searches skip what is there",
         {keysItem, loopsItem, binItem(0), searchItem, smartItem},
         {keysOwn[0], keysOwn[1], drumsOwn[0], drumsOwn[1], kicksOwn[0], kicksOwn[1]}},
        {"a library and its own child: each asset once",
         {drumsItem, child(drumsItem, 0)},
         sJoined({drumsOwn, kicksOwn})},
    };
    for (const SCase& c : cases) {
        mView.clear();
        model.setSelectedItems(c.mItems);
        ASSERT_EQ(mView.kinds(), (std::vector<OSType>{'SMC6'})) << c.mName;
        EXPECT_EQ(mView.mSent[0].mAssets, c.mShown) << c.mName;
    }

    // Expanding a selected library shows its own assets only, and marks the session modified.
    mSession->setModified(false);
    model.setSelectedItems(CSMLItemList{drumsItem, loopsItem});
    mView.clear();
    model.setItemExpanded(drumsItem, true);
    ASSERT_NE(mView.last('SMC6'), nullptr);
    // Drums is expanded and gives its own two, without those of Kicks. Loops is still collapsed
    // and adds keysOwn[0] and, through Fills, keysOwn[1]; drumsOwn[0] is there already.
    EXPECT_EQ(mView.last('SMC6')->mAssets,
              sJoined({drumsOwn, CMediaAssetArray(keysOwn[0], false), CMediaAssetArray(keysOwn[1], false)}));
    EXPECT_TRUE(mSession->isModified());
    model.setItemExpanded(loopsItem, true);
    // Once expanded, Loops no longer speaks for Fills, so keysOwn[1] drops out and three assets
    // are left.
    EXPECT_EQ(mView.last('SMC6')->mAssets, sJoined({drumsOwn, CMediaAssetArray(keysOwn[0], false)}));
    // Expanding an unselected item recomputes nothing.
    mView.clear();
    model.setItemExpanded(keysItem, true);
    EXPECT_TRUE(mView.mSent.empty());

    // The six counts.
    model.setSelectedItems(CSMLItemList{drumsItem, keysItem, loopsItem, smartItem, binItem(0), searchItem,
                                        heading(kSMLItemTypeBinsHeading)});
    // Seven items were passed and six are counted: the heading belongs to none of the kinds and
    // does not enter mAll either.
    const SSearchMasterListCounts& counts = model.getSelectionCounts();
    EXPECT_EQ(counts.mLibraries, 2u);
    EXPECT_EQ(counts.mSets, 1u);
    EXPECT_EQ(counts.mSmartSets, 1u);
    EXPECT_EQ(counts.mBins, 1u);
    EXPECT_EQ(counts.mRecentSearches, 1u);
    EXPECT_EQ(counts.mAll, 6u);
    EXPECT_EQ(model.getSelectedLibraries().getCount(), 2u);
    // The selected objects are handed out by kind, so the position is within that kind and not
    // within the selection.
    EXPECT_EQ(model.getSelectedSets()[0], loops);
    EXPECT_EQ(model.getSelectedBins()[0], mSession->getCurrentMediaAssetBin());
}

// Switches flags off and on step by step and recomputes the list each time. A check box writes its
// state into the descendants when it is clicked, but the search then reads each item's own flag
// without asking its parents.
TEST_F(SearchMasterListTest, SearchedAssetsFollowEachItemsOwnFlag)
{
    CMediaAssetArray drumsOwn, kicksOwn, keysOwn;
    CMediaAssetLibrary* drums = addLibrary("Drums", 1, &drumsOwn);
    addChildLibrary(drums, "Kicks", 1, &kicksOwn);
    addLibrary("Keys", 1, &keysOwn);
    // Loops repeats the asset of Kicks, while Fills and Long repeat that of Keys. Each asset can
    // thus still be reached through a set after its library is switched off.
    CMediaAssetSet* loops = CDatabase::newMediaAssetSet(CString("Loops"), nullptr, kicksOwn);
    CDatabase::newMediaAssetSet(CString("Fills"), loops, keysOwn);
    addSmartSet("Long", keysOwn);
    CSearchMasterListCore& model = makeModel();
    CSMLItem* drumsItem = child(heading(kSMLItemTypeLibrariesHeading), 0);
    CSMLItem* keysItem = child(heading(kSMLItemTypeLibrariesHeading), 1);
    CSMLItem* loopsItem = child(heading(kSMLItemTypeSetsHeading), 0);

    // Everything searchable: libraries first, then sets and smart sets, each asset once.
    EXPECT_EQ(sVector(model.getSearchedMediaAssets()), sJoined({drumsOwn, kicksOwn, keysOwn}));

    // Unchecking a library unchecks its descendants and redraws their rows, not its own.
    mView.clear();
    model.setItemCheckState(drumsItem, 0);
    ASSERT_EQ(mView.kinds(), (std::vector<OSType>{'SMC2'}));
    EXPECT_EQ(mView.mSent[0].mItems, (std::vector<CSMLItem*>{child(drumsItem, 0)}));
    EXPECT_EQ(model.getItemCheckState(child(drumsItem, 0)), UInt32(kSMLItemCheckStateNotSearched));
    // The set still brings the child library's asset in; the sets' own flags count.
    model.setItemCheckState(keysItem, 0);
    // All three libraries are off by now. Loops brings in the asset of Kicks, and Fills and the
    // smart set both bring in that of Keys, which is listed once.
    EXPECT_EQ(sVector(model.getSearchedMediaAssets()), sJoined({kicksOwn, keysOwn}));
    // Takes Fills along with it, so the smart set is the last source left.
    model.setItemCheckState(loopsItem, 0);
    EXPECT_EQ(sVector(model.getSearchedMediaAssets()), sVector(keysOwn)); // the smart set
    // A searchable child under an unsearchable parent counts.
    model.setItemCheckState(child(loopsItem, 0), 1);
    model.setItemCheckState(child(drumsItem, 0), 1);
    // Kicks counts although Drums is off, and Fills although Loops is off. The asset of Kicks
    // comes first because libraries are collected before sets.
    EXPECT_EQ(sVector(model.getSearchedMediaAssets()), sJoined({kicksOwn, keysOwn}));
    model.setItemCheckState(child(heading(kSMLItemTypeSmartSetsHeading), 0), 0);
    model.setItemCheckState(child(loopsItem, 0), 0);
    // With the smart set and Fills off, the child library Kicks is the only item still searched.
    EXPECT_EQ(sVector(model.getSearchedMediaAssets()), sVector(kicksOwn));
}

// A bin's check box works like one of a group: setting it selects that bin, even with state 0, and
// there is no way to leave the session without a current one by unchecking.
TEST_F(SearchMasterListTest, CheckingABinMakesItCurrentWhateverTheState)
{
    CMediaAssetBin* second = mSession->newMediaAssetBin(CString("Second"));
    CSearchMasterListCore& model = makeModel();
    mSession->setModified(false);
    model.setItemCheckState(binItem(1), 0);
    EXPECT_EQ(mSession->getCurrentMediaAssetBin(), second);
    ASSERT_EQ(mView.kinds(), (std::vector<OSType>{'SMC2', 'SMC7'}));
    // Both rows are redrawn, since one loses the current state as the other gains it.
    EXPECT_EQ(mView.mSent[0].mItems, (std::vector<CSMLItem*>{binItem(0), binItem(1)}));
    EXPECT_EQ(model.getItemCheckState(binItem(0)), UInt32(kSMLItemCheckStateOtherBin));
    EXPECT_EQ(model.getItemCheckState(binItem(1)), UInt32(kSMLItemCheckStateCurrentBin));
    EXPECT_TRUE(mSession->isModified());

    // Headings and recent searches have no check box to set.
    mView.clear();
    // A heading is passed over without an event, although the state given is one that a library
    // would accept.
    model.setItemCheckState(heading(kSMLItemTypeLibrariesHeading), 1);
    EXPECT_TRUE(mView.mSent.empty());
}

// Checks the comparison column by column, with the sign as the result: -1 puts the first item
// before the second. Descending order reverses names and comments, but not the place of headings
// nor the order of check states.
TEST_F(SearchMasterListTest, CompareItemsAsTheViewSorts)
{
    // Plain character order would put "take 10" before "Take 2", as '1' comes before '2';
    // comparing the digits as numbers puts 2 before 10.
    CMediaAssetLibrary* a2 = addLibrary("Take 2", 0);
    CMediaAssetLibrary* a10 = addLibrary("take 10", 0);
    addLibrary("TAKE 2", 0);
    a2->setString('LCom', CString("beta"));
    a10->setString('LCom', CString("Alpha"));
    mSession->newMediaAssetBin(CString("Second"));
    CSearchMasterListCore& model = makeModel();
    CSMLItem* libraries = heading(kSMLItemTypeLibrariesHeading);
    CSMLItem* take2 = child(libraries, 0);
    CSMLItem* take10 = child(libraries, 1);
    CSMLItem* takeUpper = child(libraries, 2);
    // Gives the check box column one library that is not searched to set against one that is.
    model.setItemCheckState(take10, 0);

    struct SCase
    {
        const char* mName;
        UInt32 mColumn;
        CSMLItem* mItem1;
        CSMLItem* mItem2;
        bool mAscending;
        SInt32 mResult;
    };
    // The check box column ranks only like with like: searched against not searched, or current
    // bin against other bin. A library against a bin gives 0, as does a column the comparison does
    // not know.
    const SCase cases[] = {
        {"a heading first", 0, libraries, take2, true, -1},
        {"a heading first, descending", 1, libraries, take2, false, -1},
        {"names: numeric and case-insensitive", 0, take2, take10, true, -1},
        {"names, descending", 0, take2, take10, false, 1},
        {"the same name", 0, take2, take2, true, 0},
        {"names differing only in case", 0, take2, takeUpper, true, 0},
        {"names differing only in case, descending", 0, takeUpper, take2, false, 0},
        {"searched before not searched", 1, take2, take10, true, -1},
        {"searched before not searched, descending", 1, take2, take10, false, -1},
        {"not searched after searched", 1, take10, take2, true, 1},
        {"current bin first", 1, binItem(0), binItem(1), true, -1},
        {"current bin first, descending", 1, binItem(0), binItem(1), false, -1},
        {"other bin after the current", 1, binItem(1), binItem(0), false, 1},
        {"a searched library and a bin", 1, take2, binItem(0), true, 0},
        {"comments", 2, take2, take10, true, 1},
        {"comments, descending", 2, take2, take10, false, -1},
        {"locations", 3, take2, take10, true, -1},
        {"another column", 4, take2, take10, true, 0},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(model.compareItems(c.mColumn, c.mItem1, c.mItem2, c.mAscending), c.mResult) << c.mName;

    // With no check box on the first item the answer is 0.
    mSession->removeMediaAssetBin(mSession->getMediaAssetBinAt(1));
    // A second model on the same session, with no view to send to; it builds its tree from the
    // session as it is now.
    CSearchMasterListCore single(nullptr, mSession.get());
    CSMLItem* onlyBin = single.getHeadingItem(kSMLItemTypeBinsHeading)->getChildren()[0];
    EXPECT_EQ(single.compareItems(1, onlyBin, take2, true), 0);
}

// Edits go through the model and are checked in the object, in the registry's broadcasts and in
// what the view receives. Library and set changes are broadcast; a bin's reach this window's view
// without that.
TEST_F(SearchMasterListTest, RenamesAndCommentsReachObjectsAndViews)
{
    CMediaAssetLibrary* drums = addLibrary("Drums", 0);
    CMediaAssetSet* loops = CDatabase::newMediaAssetSet(CString("Loops"), nullptr, CMediaAssetArray());
    CSearchMasterListCore& model = makeModel();
    CBroadcastLog broadcasts({'LiUp', 'SeUp'});
    CSMLItem* libraries = heading(kSMLItemTypeLibrariesHeading);

    model.renameItem(child(libraries, 0), CString("Percussion"));
    EXPECT_EQ(sUTF8(drums->getName()), "Percussion");
    model.setItemComment(child(heading(kSMLItemTypeSetsHeading), 0), CString("grooves"));
    EXPECT_EQ(sUTF8(loops->getString('SCom')), "grooves");
    // One announcement for each edit, in the order of the edits: the library's name, then the
    // set's comment.
    EXPECT_EQ(broadcasts.mKinds, (std::vector<OSType>{'LiUp', 'SeUp'}));
    // The model hears its own announcement: the visible row's list is redrawn.
    ASSERT_NE(mView.last('SMC1'), nullptr);
    // The first event comes from the rename, so it names the Libraries heading; the set's comment
    // came later.
    EXPECT_EQ(mView.mSent[0].mItem, libraries);

    mView.clear();
    mSession->setModified(false);
    model.renameItem(binItem(0), CString("Keepers"));
    EXPECT_EQ(sUTF8(mSession->getCurrentMediaAssetBin()->getName()), "Keepers");
    EXPECT_TRUE(mSession->isModified());
    ASSERT_EQ(mView.kinds(), (std::vector<OSType>{'SMC1'}));
    EXPECT_EQ(mView.mSent[0].mItem, heading(kSMLItemTypeBinsHeading));
    // Reset between the two edits, otherwise the mark left by the rename would satisfy the check
    // on the comment.
    mSession->setModified(false);
    model.setItemComment(binItem(0), CString("best"));
    EXPECT_TRUE(mSession->isModified());
    EXPECT_EQ(sUTF8(model.getItemComment(binItem(0))), "best");
}

// Changes one thing of each sort (an expanded row, an unchecked library, a selected item and a
// collapsed heading), saves it by heading, then loads it into a fresh model over the same session
// and database.
TEST_F(SearchMasterListTest, HeadingStatesAreSavedAndRestoredBeforeTheRootIsAsked)
{
    addLibrary("Drums", 0);
    addLibrary("Keys", 0);
    mSession->addRecentSearch(CString("kick"), CMediaAssetArray());
    CSearchMasterListCore& model = makeModel();
    CSMLItem* libraries = heading(kSMLItemTypeLibrariesHeading);
    // Keys has no children, yet its expanded flag can be set and has to survive the round trip.
    model.setItemExpanded(child(libraries, 1), true);
    model.setItemCheckState(child(libraries, 0), 0);
    model.setSelectedItems(CSMLItemList{child(libraries, 1)});
    model.setItemExpanded(heading(kSMLItemTypeSetsHeading), false);
    // The settings are taken as values while the model exists, so they remain usable after it is
    // deleted.
    CDictionaryX savedLibraries = model.getHeadingUISettings(kSMLItemTypeLibrariesHeading);
    CDictionaryX savedSets = model.getHeadingUISettings(kSMLItemTypeSetsHeading);
    CDictionaryX savedSearches = model.getHeadingUISettings(kSMLItemTypeRecentSearchesHeading);
    // Type 3 is no heading's, so the answer is an empty dictionary instead of a failure.
    EXPECT_EQ(model.getHeadingUISettings(3).getCount(), 0u);
    mModel.reset();

    CSearchMasterListCore& restored = makeModel();
    mView.clear();
    restored.setHeadingUISettings(kSMLItemTypeLibrariesHeading, savedLibraries);
    restored.setHeadingUISettings(kSMLItemTypeSetsHeading, savedSets);
    restored.setHeadingUISettings(kSMLItemTypeRecentSearchesHeading, savedSearches);
    // An odd type on the way in is passed over as well: the settings of Sets given here must not
    // land on another heading.
    restored.setHeadingUISettings(7, savedSets);
    // Looked up again because the earlier pointer belonged to the deleted model's tree.
    libraries = heading(kSMLItemTypeLibrariesHeading);
    EXPECT_FALSE(heading(kSMLItemTypeSetsHeading)->isExpanded());
    EXPECT_TRUE(libraries->isExpanded());
    EXPECT_EQ(child(libraries, 0)->getCheckFlag(), 0);
    EXPECT_TRUE(child(libraries, 1)->isExpanded());
    // Selected items join the selection without a recompute: nothing is sent.
    ASSERT_EQ(restored.getSelectedItems().getCount(), 1u);
    EXPECT_EQ(restored.getSelectedItems()[0], child(libraries, 1));
    // The view has not asked for the root yet, so events about rows would name items it does not
    // know.
    EXPECT_TRUE(mView.mSent.empty());
}

// Guards against collecting by linear lookups: with 100,000 assets a quadratic walk would not finish.
TEST_F(SearchMasterListTest, LargeSelectionsAndSearchesCollectEachAssetOnce)
{
    // Large enough that comparing each new asset with all those collected before would take
    // billions of steps.
    constexpr UInt32 kCount = 100000;
    CMediaAssetArray assets;
    addLibrary("Big", kCount, &assets);
    CDatabase::newMediaAssetSet(CString("All"), nullptr, assets);
    mSession->addMediaAssetsToCurrentBin(assets);
    mSession->addRecentSearch(CString("all"), assets);
    CSearchMasterListCore& model = makeModel();
    // The same 100,000 assets arrive by four routes, so after the first item everything the
    // collector meets is a repeat.
    CSMLItemList everything{child(heading(kSMLItemTypeLibrariesHeading), 0),
                            child(heading(kSMLItemTypeSetsHeading), 0), binItem(0),
                            child(heading(kSMLItemTypeRecentSearchesHeading), 0)};
    model.setSelectedItems(everything);
    ASSERT_NE(mView.last('SMC6'), nullptr);
    EXPECT_EQ(mView.last('SMC6')->mAssets.size(), kCount);
    // The library and the set both offer all of the assets, and the result still holds each of
    // them once.
    EXPECT_EQ(model.getSearchedMediaAssets().getCount(), kCount);
}

} // namespace

// Collecting keeps each asset once and in the order first met, also past the table's growth.
TEST(MediaAssetCollector, KeepsEachAssetOnceInTheOrderFirstMet)
{
    CMultiFileMediaInfo info;
    // Owns the assets, while the arrays used below refer to the same objects; it must therefore
    // outlive them and the collectors.
    std::vector<std::unique_ptr<CMediaAsset>> owned;
    CMediaAssetArray all;
    for (int i = 0; i < 3000; i++) {
        owned.push_back(std::make_unique<CMediaAsset>(info));
        all.add(owned.back().get());
    }
    // firstHalf takes positions 0 to 1499 and evens takes 0, 2, 4 up to 2998. Each has 1500
    // assets, and 750 of them are in both.
    CMediaAssetArray firstHalf, evens;
    for (UInt32 i = 0; i < 3000; i++) {
        if (i < 1500)
            firstHalf.add(all[i]);
        if (i % 2 == 0)
            evens.add(all[i]);
    }
    // Worked out from the order of the calls below: 1500 even ones, the 750 odd ones below 1500
    // that firstHalf adds, the single 2999, and the 749 odd ones from 1501 to 2997 that the full
    // list adds. Together that is 3000.
    std::vector<CMediaAsset*> expected;
    for (UInt32 i = 0; i < evens.getCount(); i++)
        expected.push_back(evens[i]);
    for (UInt32 i = 1; i < 1500; i += 2)
        expected.push_back(all[i]);
    expected.push_back(all[2999]);
    // Stops short of 2999, which was added on its own before the full list and keeps that earlier
    // place.
    for (UInt32 i = 1501; i < 2999; i += 2)
        expected.push_back(all[i]);
    // Lists of collections are taken whole while they are the only ones; what comes after them still
    // skips what they hold, whichever way it comes.
    for (bool collections : {false, true}) {
        SCOPED_TRACE(collections ? "as collections" : "as lists");
        CMediaAssetCollector collector;
        // Sends the same lists through either entry point, so both passes share one expected
        // order.
        auto addList = [&collector, collections](const CMediaAssetArray& assets) {
            if (collections)
                collector.addCollection(assets);
            else
                collector.add(assets);
        };
        // An empty list first must neither add anything nor upset the lists that follow.
        addList(CMediaAssetArray());
        addList(evens);
        addList(firstHalf);
        // A single asset between two lists; in the collections pass it ends the stretch in which
        // lists were the only input, so the full list after it has to be checked asset by asset.
        collector.add(all[2999]);
        addList(all);
        const CMediaAssetArray& collected = collector.getAssets();
        // Fatal, because the loop reads 3000 positions.
        ASSERT_EQ(collected.getCount(), 3000u);
        for (UInt32 i = 0; i < 3000; i++)
            EXPECT_EQ(collected[i], expected[i]) << i;
    }
    // One collection alone is its list as it stands; a single asset after it is not taken twice.
    CMediaAssetCollector alone;
    alone.addCollection(evens);
    EXPECT_EQ(alone.getAssets().getCount(), evens.getCount());
    // This is all[14], already held by the collection, whereas all[1] has an odd position and is
    // new. The count therefore grows by one, and the new asset stands at the end.
    alone.add(evens[7]);
    alone.add(all[1]);
    ASSERT_EQ(alone.getAssets().getCount(), evens.getCount() + 1);
    EXPECT_EQ(alone.getAssets()[evens.getCount()], all[1]);
    EXPECT_EQ(evens.getCount(), 1500u); // the collection's own list is left as it was
}
