// The source list's commands, titles and enabling, its contextual menus and double-click, and its drag and
// drop (with the drops it must refuse).
#include "SearchMasterOutlineViewTestSupport.h"

#include "views/InProcessDragData.h"

#include <QAction>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>

#include <algorithm>
#include <functional>

using namespace sourcelisttest;

namespace {

// Picks which of the model's two enabling questions is asked. The two menus number their actions
// separately, so a number means nothing without its menu: 4 is mbNewSet in the menu bar and
// cmNewRegularSet in a contextual menu.
enum class EMenu { kMenuBar, kContextual };

// Ties the name the view knows an action by to the number the model knows it by, and to the
// strings table keys of its titles.
struct SActionCase
{
    const char* mAction;
    EMenu mMenu;
    UInt32 mNumber;
    // The two keys come as a pair: both set for an action whose title follows the selection, both
    // null for one whose title must be left as it is.
    const char* mOne;
    const char* mSeveral;
};

// The numbers are passed to the model as they stand, so each must match the model's numbering for
// its menu: 0 to 17 in the menu bar, 0 to 23 in the contextual menus. The menu bar has one set of
// commands for regular and smart sets, where the contextual menus have separate ones with their
// own numbers and, for smart sets, their own keys.
const SActionCase kActions[] = {
    {"mbUpdateLibrary", EMenu::kMenuBar, 0, "updateMediaAssetLibrary", "updateMediaAssetLibraries"},
    {"mbReconnectLibrary", EMenu::kMenuBar, 1, nullptr, nullptr},
    {"mbRenameLibrary", EMenu::kMenuBar, 2, nullptr, nullptr},
    {"mbRemoveLibrary", EMenu::kMenuBar, 3, "removeMediaAssetLibrary", "removeMediaAssetLibraries"},
    {"mbNewSet", EMenu::kMenuBar, 4, nullptr, nullptr},
    {"mbNewSmartSet", EMenu::kMenuBar, 5, nullptr, nullptr},
    {"mbEditSmartSet", EMenu::kMenuBar, 6, nullptr, nullptr},
    {"mbRenameSet", EMenu::kMenuBar, 7, nullptr, nullptr},
    {"mbDuplicateSet", EMenu::kMenuBar, 8, "duplicateMediaAssetSet", "duplicateMediaAssetSets"},
    {"mbRemoveSet", EMenu::kMenuBar, 9, "removeMediaAssetSet", "removeMediaAssetSets"},
    {"mbNewBin", EMenu::kMenuBar, 10, nullptr, nullptr},
    {"mbShowCurrentBin", EMenu::kMenuBar, 11, nullptr, nullptr},
    {"mbEmptyCurrentBin", EMenu::kMenuBar, 12, nullptr, nullptr},
    {"mbEmptyAllBins", EMenu::kMenuBar, 13, nullptr, nullptr},
    {"mbRenameBin", EMenu::kMenuBar, 14, nullptr, nullptr},
    {"mbRemoveBin", EMenu::kMenuBar, 15, "removeMediaAssetBin", "removeMediaAssetBins"},
    {"mbRemoveRecentSearch", EMenu::kMenuBar, 16, "removeMediaAssetRecentSearch",
     "removeMediaAssetRecentSearches"},
    {"mbRemoveAllRecentSearches", EMenu::kMenuBar, 17, nullptr, nullptr},
    {"cmUpdateLibrary", EMenu::kContextual, 0, "updateMediaAssetLibrary", "updateMediaAssetLibraries"},
    {"cmReconnectLibrary", EMenu::kContextual, 1, nullptr, nullptr},
    {"cmRenameLibrary", EMenu::kContextual, 2, nullptr, nullptr},
    {"cmRemoveLibrary", EMenu::kContextual, 3, "removeMediaAssetLibrary", "removeMediaAssetLibraries"},
    {"cmNewRegularSet", EMenu::kContextual, 4, nullptr, nullptr},
    {"cmNewChildRegularSet", EMenu::kContextual, 5, nullptr, nullptr},
    {"cmRenameRegularSet", EMenu::kContextual, 6, nullptr, nullptr},
    {"cmDuplicateRegularSet", EMenu::kContextual, 7, "duplicateMediaAssetSet", "duplicateMediaAssetSets"},
    {"cmRemoveRegularSet", EMenu::kContextual, 8, "removeMediaAssetSet", "removeMediaAssetSets"},
    {"cmNewSmartSet", EMenu::kContextual, 9, nullptr, nullptr},
    {"cmEditSmartSet", EMenu::kContextual, 10, nullptr, nullptr},
    {"cmRenameSmartSet", EMenu::kContextual, 11, nullptr, nullptr},
    {"cmDuplicateSmartSet", EMenu::kContextual, 12, "duplicateMediaAssetSmartSet",
     "duplicateMediaAssetSmartSets"},
    {"cmRemoveSmartSet", EMenu::kContextual, 13, "removeMediaAssetSmartSet", "removeMediaAssetSmartSets"},
    {"cmNewBin", EMenu::kContextual, 14, nullptr, nullptr},
    {"cmShowCurrentBin", EMenu::kContextual, 15, nullptr, nullptr},
    {"cmShowBin", EMenu::kContextual, 16, nullptr, nullptr},
    {"cmEmptyCurrentBin", EMenu::kContextual, 17, nullptr, nullptr},
    {"cmEmptyBin", EMenu::kContextual, 18, nullptr, nullptr},
    {"cmEmptyAllBins", EMenu::kContextual, 19, nullptr, nullptr},
    {"cmRenameBin", EMenu::kContextual, 20, nullptr, nullptr},
    {"cmRemoveBin", EMenu::kContextual, 21, "removeMediaAssetBin", "removeMediaAssetBins"},
    {"cmRemoveRecentSearch", EMenu::kContextual, 22, "removeMediaAssetRecentSearch",
     "removeMediaAssetRecentSearches"},
    {"cmRemoveAllRecentSearches", EMenu::kContextual, 23, nullptr, nullptr},
};

// Expected titles are read from the same table the list uses, so the tests pin the key that was
// chosen and not its wording. TearDown then fails the test for keys reported as missing, which
// keeps two failed lookups from passing as equal.
QString sTitle(const char* key)
{
    return CStringsTable::getString(HYSearchMasterOutlineView::kStringsTable, key);
}

// Every action, over several selections, is enabled exactly as the model answers for its number and is
// titled with the key the model's plural flag picks.
TEST_F(SearchMasterOutlineViewTest, EveryCommandIsEnabledAndTitledByTheModelForItsNumber)
{
    HYSearchMasterOutlineView& list = makeList();
    list.expandAll();
    CSMLItem* drums = itemOf(kSMLItemTypeLibrariesHeading, 0);
    CSMLItem* keys = itemOf(kSMLItemTypeLibrariesHeading, 1);
    CSMLItem* loops = itemOf(kSMLItemTypeSetsHeading, 0);
    CSMLItem* beats = itemOf(kSMLItemTypeSetsHeading, 1);
    CSMLItem* longSet = itemOf(kSMLItemTypeSmartSetsHeading, 0);
    CSMLItem* shortSet = itemOf(kSMLItemTypeSmartSetsHeading, 1);
    CSMLItem* bin2 = itemOf(kSMLItemTypeBinsHeading, 1);
    CSMLItem* bin3 = itemOf(kSMLItemTypeBinsHeading, 2);
    CSMLItem* search1 = itemOf(kSMLItemTypeRecentSearchesHeading, 0);
    CSMLItem* search2 = itemOf(kSMLItemTypeRecentSearchesHeading, 1);
    // Nothing, then one and two rows of each kind, then a mix of three kinds. The pairs are there
    // to make the model raise its plural flag.
    const std::vector<std::vector<CSMLItem*>> selections = {{},
                                                            {drums},
                                                            {drums, keys},
                                                            {loops},
                                                            {loops, beats},
                                                            {longSet},
                                                            {longSet, shortSet},
                                                            {bin2},
                                                            {bin2, bin3},
                                                            {search1},
                                                            {search1, search2},
                                                            {keys, loops, bin2}};
    // A single item serves all the cases, so its text carries over from one to the next unless it
    // is reset.
    QAction item("x");
    int pluralTitles = 0;
    for (const std::vector<CSMLItem*>& selection : selections) {
        // The Select flag below adds to what is selected already, so without this the rows of the
        // previous selection would stay in.
        mList->clearSelection();
        for (CSMLItem* selected : selection)
            list.selectionModel()->select(rowOf(selected),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        for (const SActionCase& c : kActions) {
            SCOPED_TRACE(std::string(c.mAction) + " over " + std::to_string(selection.size()) + " items");
            // Starts false for each action, so that a flag raised for one action cannot leak into
            // the expected title of the next.
            bool plural = false;
            // The expected answer comes from the model itself. The test therefore doesn't check
            // the rules of enabling, only that the view turns the name into the right menu and
            // number and passes the answer on unchanged.
            bool expected = c.mMenu == EMenu::kMenuBar
                                ? model().isMenuBarActionEnabled(c.mNumber, &plural)
                                : model().isContextualMenuActionEnabled(c.mNumber, &plural);
            // A text that no key is expected to give, set anew for each action, so that both a
            // title left alone and a title replaced can be told apart.
            item.setText("nib title");
            EXPECT_EQ(list.isActionEnabled(c.mAction, &item), expected);
            // With no keys the view must leave the title of the item untouched, whether or not the
            // action is enabled.
            if (c.mOne == nullptr) {
                EXPECT_EQ(item.text(), "nib title");
                continue;
            }
            // The title is checked for disabled actions as well: it follows the plural flag and
            // not the enabling. Over Drums and Keys, for example, a raised flag for
            // cmRemoveLibrary calls for the text of removeMediaAssetLibraries.
            EXPECT_EQ(item.text(), sTitle(plural ? c.mSeveral : c.mOne));
            pluralTitles += plural ? 1 : 0;
        }
    }
    // The selections of two reach the plural titles.
    EXPECT_GT(pluralTitles, 0);
    // A name the view has no number for is answered with disabled.
    EXPECT_FALSE(list.isActionEnabled("cmNoSuchCommand", &item));
}

// The test above hands the action's name over directly. This one goes through validateMenuItem,
// which has only the item to go by.
TEST_F(SearchMasterOutlineViewTest, TwoBinsTitleTheContextualRemoveInThePlural)
{
    HYSearchMasterOutlineView& list = makeList();
    selectItems({itemOf(kSMLItemTypeBinsHeading, 1), itemOf(kSMLItemTypeBinsHeading, 2)});
    QAction item("x");
    // The object name tells validateMenuItem which action the item stands for; the visible text
    // "x" plays no part.
    item.setObjectName("cmRemoveBin");
    // The answer is given twice, as the return value and as the item's own enabled state, and both
    // are checked.
    EXPECT_TRUE(list.validateMenuItem(&item));
    EXPECT_EQ(item.text(), sTitle("removeMediaAssetBins"));
    EXPECT_TRUE(item.isEnabled());
}

// One command with the rows selected before it and what must be true after it. The selection is a
// function, not a list of items, so that the items are looked up when the case runs and reflect
// what earlier commands did to the tree.
struct SCommandCase
{
    const char* mName;
    const char* mAction;
    std::function<std::vector<CSMLItem*>()> mSelection;
    std::function<void()> mCheck;
};

// The cases share one list, session and database and run in the order written, so a case starts
// from what the earlier ones left. Adding, removing or moving a case can change the counts that
// later ones expect.
TEST_F(SearchMasterOutlineViewTest, CommandsActOnExactlyTheRowsMeant)
{
    HYSearchMasterOutlineView& list = makeList();
    // Gives a function that looks the item up when called. Heading and index are captured by value
    // because they are parameters of this lambda and are gone by the time the inner one runs.
    auto item = [this](UInt32 heading, UInt32 index) { return [=, this] { return itemOf(heading, index); }; };
    auto library = item(kSMLItemTypeLibrariesHeading, 0);
    auto keys = item(kSMLItemTypeLibrariesHeading, 1);
    auto loops = item(kSMLItemTypeSetsHeading, 0);
    auto beats = item(kSMLItemTypeSetsHeading, 1);
    auto longSet = item(kSMLItemTypeSmartSetsHeading, 0);
    auto shortSet = item(kSMLItemTypeSmartSetsHeading, 1);
    auto bin1 = item(kSMLItemTypeBinsHeading, 0);
    auto bin2 = item(kSMLItemTypeBinsHeading, 1);
    auto bin3 = item(kSMLItemTypeBinsHeading, 2);
    auto search1 = item(kSMLItemTypeRecentSearchesHeading, 0);
    // The latest thing the list asked of the window, or an empty text when it has asked nothing,
    // so that a command that does nothing fails the comparison instead of reading from an empty
    // log.
    auto last = [this] { return mListener.mCalls.empty() ? std::string() : mListener.mCalls.back(); };
    // Taken before any case runs. The count still holds when the duplicate case is reached, since
    // the new and remove set commands before it only reach the listener, which logs them and
    // changes nothing.
    const UInt32 setCount = CDatabase::getNumMediaAssetSets();

    // Sets and libraries that are "removed" here stay in the database, because the listener only
    // logs the request; later cases go on using Beats and Loops. Bins and recent searches are
    // changed in the session for real, so their counts build up from case to case.
    const SCommandCase cases[] = {
        {"update two libraries", "mbUpdateLibrary",
         [&] {
             return std::vector{library(), keys()};
         },
         [&] { EXPECT_EQ(last(), "update Drums Keys"); }},
        // "First" is first in the rows' order, which the list sorts by name.
        {"reconnect the first library", "cmReconnectLibrary",
         [&] {
             // Selected in reverse on purpose: Keys is picked first, yet Drums must be the one
             // reconnected, since it comes first by name.
             return std::vector{keys(), library()};
         },
         [&] { EXPECT_EQ(last(), "reconnect Drums"); }},
        {"remove libraries", "cmRemoveLibrary", [&] { return std::vector{library()}; },
         [&] { EXPECT_EQ(last(), "removeLibraries Drums"); }},
        {"new set asks the window", "mbNewSet", [&] { return std::vector<CSMLItem*>{}; },
         [&] { EXPECT_EQ(last(), "newSet"); }},
        {"new smart set asks the window", "cmNewSmartSet", [&] { return std::vector<CSMLItem*>{}; },
         [&] { EXPECT_EQ(last(), "newSmartSet"); }},
        {"edit the first smart set", "mbEditSmartSet",
         [&] {
             // Short is picked before Long, and Long must still be the one edited.
             return std::vector{shortSet(), longSet()};
         },
         [&] { EXPECT_EQ(last(), "editSmartSet Long"); }},
        {"remove a lone smart set from the menu bar", "mbRemoveSet", [&] { return std::vector{shortSet()}; },
         [&] { EXPECT_EQ(last(), "removeSets Short"); }},
        {"the menu bar removes only the regular set of a mix", "mbRemoveSet",
         [&] {
             // The case before shows that this command does remove a smart set when it is alone.
             // Together with a regular set the smart one is left out, so only Beats reaches the
             // window.
             return std::vector{beats(), shortSet()};
         },
         [&] { EXPECT_EQ(last(), "removeSets Beats"); }},
        {"remove regular sets", "cmRemoveRegularSet",
         [&] {
             // The model holds Loops before Beats, and they are selected that way round, but the
             // window gets them in the order of the rows: Beats, then Loops.
             return std::vector{loops(), beats()};
         },
         [&] { EXPECT_EQ(last(), "removeSets Beats Loops"); }},
        {"remove smart sets", "cmRemoveSmartSet", [&] { return std::vector{longSet()}; },
         [&] { EXPECT_EQ(last(), "removeSets Long"); }},
        {"show a bin's assets", "cmShowBin", [&] { return std::vector{bin1()}; },
         [&] { EXPECT_EQ(last(), "show 2"); }},
        {"show the current bin's assets", "cmShowCurrentBin", [&] { return std::vector{bin2()}; },
         [&] { EXPECT_EQ(last(), "show 2"); }},
        {"the menu bar selects the current bin", "mbShowCurrentBin", [&] { return std::vector{loops()}; },
         [&] { EXPECT_EQ(selectedModelItems(), std::vector{bin1()}); }},
        {"duplicate a set", "mbDuplicateSet", [&] { return std::vector{beats()}; },
         [&] { EXPECT_EQ(CDatabase::getNumMediaAssetSets(), setCount + 1); }},
        {"empty the current bin", "mbEmptyCurrentBin", [&] { return std::vector{bin3()}; },
         [&] { EXPECT_EQ(mSession->getCurrentMediaAssetBin()->getNumMediaAssets(), 0u); }},
        {"new bin", "cmNewBin", [&] { return std::vector<CSMLItem*>{}; },
         [&] { EXPECT_EQ(mSession->getMediaAssetBinCount(), 4u); }},
        {"remove the selected bins", "mbRemoveBin",
         [&] {
             // The case before raised the bins from three to four, so removing two leaves two. The
             // new bin doesn't disturb places 1 and 2, which are still Second and Third.
             return std::vector{bin2(), bin3()};
         },
         [&] { EXPECT_EQ(mSession->getMediaAssetBinCount(), 2u); }},
        {"remove a recent search", "cmRemoveRecentSearch", [&] { return std::vector{search1()}; },
         [&] {
             // Stops before reading entry 0 if the count is wrong. It leaves only this check, not
             // the test, so the remaining cases still run. The searches are held in the order they
             // were added, so removing the first one takes "kick" and leaves "snare".
             ASSERT_EQ(mSession->getRecentSearchCount(), 1u);
             EXPECT_EQ(sUTF8(mSession->getRecentSearchAt(0)->getSearchString()), "snare");
         }},
        {"remove all recent searches", "mbRemoveAllRecentSearches", [&] { return std::vector<CSMLItem*>{}; },
         [&] { EXPECT_EQ(mSession->getRecentSearchCount(), 0u); }},
        {"new child set under the first selected set", "cmNewChildRegularSet",
         [&] { return std::vector{beats()}; },
         [&] {
             // Beats has no children in the fixture, so the one counted here is the new set.
             EXPECT_EQ(mBeats->getNumChildren(), 1u);
             // Its name is edited at once.
             EXPECT_TRUE(list.isEditing());
         }},
    };
    for (const SCommandCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // Fetched anew for each case, before the old selection is cleared, because earlier
        // commands may have added or removed items.
        std::vector<CSMLItem*> selection = c.mSelection();
        list.clearSelection();
        for (CSMLItem* selected : selection)
            list.selectionModel()->select(rowOf(selected),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // The command is performed by name without asking first whether it is enabled.
        list.performAction(c.mAction);
        c.mCheck();
        // A command may open a name editor, as the new child set does. It is closed here so that
        // the next case doesn't start in the middle of an edit.
        cancelEdit();
    }
}

// Two things pick the title: the kind of the selected row gives the place the assets are removed
// from, and the number of assets selected in the window gives the singular or plural. Two assets
// with a bin selected, for instance, give removeMediaAssetsFromBin.
TEST_F(SearchMasterOutlineViewTest, RemoveAssetIsTitledByTheModelsKindAndTheAssetCount)
{
    HYSearchMasterOutlineView& list = makeList();
    QAction item("x");
    item.setObjectName("removeAsset");
    struct SCase
    {
        const char* mName;
        // The items can be held directly here, unlike in the command cases, because validating an
        // item leaves the tree as it is.
        CSMLItem* mSelected;
        // At most 2, since the assets are taken from those of Drums, which has two.
        UInt32 mAssetCount;
        const char* mTitle;
    };
    const SCase cases[] = {
        {"one asset, a library", itemOf(kSMLItemTypeLibrariesHeading, 0), 1, "removeMediaAssetFromDatabase"},
        {"two assets, a library", itemOf(kSMLItemTypeLibrariesHeading, 0), 2,
         "removeMediaAssetsFromDatabase"},
        {"one asset, a set", itemOf(kSMLItemTypeSetsHeading, 0), 1, "removeMediaAssetFromSet"},
        {"two assets, a bin", itemOf(kSMLItemTypeBinsHeading, 0), 2, "removeMediaAssetsFromBin"},
        {"one asset, a recent search", itemOf(kSMLItemTypeRecentSearchesHeading, 0), 1,
         "removeMediaAssetFromRecentSearch"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        selectItems({c.mSelected});
        // Emptied first, or the assets of the previous case would be counted too and turn a
        // singular title into a plural.
        mListener.mSelectedAssets = CMediaAssetArray();
        for (UInt32 i = 0; i < c.mAssetCount; i++)
            mListener.mSelectedAssets.add(mDrumsAssets[i]);
        // Only there to receive the kind the model reports. The test doesn't compare it, as the
        // title checked below already depends on it.
        UInt32 kind = 99;
        // The view has to ask the listener for the selected assets to arrive at the same count
        // that is passed to the model here.
        ASSERT_EQ(list.validateMenuItem(&item), model().getRemoveMediaAssetsAction(c.mAssetCount, &kind));
        EXPECT_EQ(item.text(), sTitle(c.mTitle));
    }
    // With the bin selected, the command takes the window's assets out of it.
    selectItems({itemOf(kSMLItemTypeBinsHeading, 0)});
    mListener.mSelectedAssets = CMediaAssetArray();
    // One of the two Drums assets the fixture put in the current bin, so that exactly one must be
    // left in it afterwards.
    mListener.mSelectedAssets.add(mDrumsAssets[0]);
    list.performAction("removeAsset");
    EXPECT_EQ(mSession->getCurrentMediaAssetBin()->getNumMediaAssets(), 1u);
}

// --- Contextual menus and double-click ---

TEST_F(SearchMasterOutlineViewTest, TheContextualMenuFollowsTheClickedRowsKind)
{
    // Asking for the menu also changes the selection, so most steps check both. The steps build on
    // each other: each starts from the selection the one before it left, unless selectItems sets a
    // new one.
    HYSearchMasterOutlineView& list = makeList();
    CSMLItem* drums = itemOf(kSMLItemTypeLibrariesHeading, 0);
    CSMLItem* keys = itemOf(kSMLItemTypeLibrariesHeading, 1);
    CSMLItem* loops = itemOf(kSMLItemTypeSetsHeading, 0);
    CSMLItem* beats = itemOf(kSMLItemTypeSetsHeading, 1);
    CSMLItem* bin = itemOf(kSMLItemTypeBinsHeading, 1);

    // An unselected library while two sets are selected: only the library.
    selectItems({loops, beats});
    // The menus are compared by identity: the list must hand out the very menu it holds for that
    // kind of row.
    EXPECT_EQ(list.menuForTableColumn(0, rowOf(keys)), list.libraryContextualMenu());
    EXPECT_EQ(selectedModelItems(), std::vector<CSMLItem*>{keys});

    // One of three selected rows: the rows of its kind stay.
    selectItems({drums, keys, bin});
    EXPECT_EQ(list.menuForTableColumn(0, rowOf(keys)), list.libraryContextualMenu());
    // Drums stays because it is a library like the clicked Keys, and the bin drops out, so a
    // library command acts on both libraries and on nothing else.
    EXPECT_EQ(selectedModelItems(), (std::vector<CSMLItem*>{drums, keys}));

    // The step before took the bin out of the selection, so this is a click on an unselected row
    // again, as are those that follow.
    EXPECT_EQ(list.menuForTableColumn(0, rowOf(bin)), list.binContextualMenu());
    EXPECT_EQ(list.menuForTableColumn(0, rowOf(itemOf(kSMLItemTypeSmartSetsHeading, 0))),
              list.smartSetContextualMenu());
    EXPECT_EQ(list.menuForTableColumn(0, rowOf(itemOf(kSMLItemTypeRecentSearchesHeading, 0))),
              list.recentSearchContextualMenu());
    EXPECT_EQ(list.menuForTableColumn(0, rowOf(loops)), list.setContextualMenu());

    // A heading and the space below the rows: the master menu, nothing selected.
    EXPECT_EQ(list.menuForTableColumn(0, rowOf(listHeading(kSMLItemTypeSetsHeading))),
              list.masterContextualMenu());
    EXPECT_TRUE(selectedModelItems().empty());
    selectItems({loops});
    // Column -1 with an invalid index is how a click below the rows arrives. Loops was selected
    // just before so that there is something for the click to clear.
    EXPECT_EQ(list.menuForTableColumn(-1, QModelIndex()), list.masterContextualMenu());
    EXPECT_TRUE(selectedModelItems().empty());

    // The menu's items validate against the new selection, and choosing one performs it.
    selectItems({loops, beats});
    // Selects the bin alone in place of the two sets, so what follows is about one bin.
    QMenu* menu = list.menuForTableColumn(0, rowOf(bin));
    // The menu is never opened in the test, so the signal it would send on opening is sent by
    // hand. It is what makes the items validate; without it they would keep their earlier titles
    // and states.
    emit menu->aboutToShow();
    QAction* remove = menu->findChild<QAction*>("cmRemoveBin");
    // Stops here if the item is not found by its object name, as the lines below use the pointer.
    ASSERT_NE(remove, nullptr);
    EXPECT_TRUE(remove->isEnabled());
    // One selected bin gives the singular title, where two give removeMediaAssetBins.
    EXPECT_EQ(remove->text(), sTitle("removeMediaAssetBin"));
    remove->trigger();
    // Three bins less the one that was clicked.
    EXPECT_EQ(mSession->getMediaAssetBinCount(), 2u);
}

// The smart set is first double-clicked with a real mouse event, to cover the way from the
// viewport to doubleClick. The other cases call doubleClick directly.
TEST_F(SearchMasterOutlineViewTest, DoubleClickEditsASmartSetsRulesAndRenamesOtherRows)
{
    HYSearchMasterOutlineView& list = makeList();
    CSMLItem* longSet = itemOf(kSMLItemTypeSmartSetsHeading, 0);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(rowOf(longSet)).center());
    EXPECT_EQ(mListener.mCalls.back(), "editSmartSet Long");
    // The rules are edited by the window, so no name editor may open in the row as well.
    EXPECT_FALSE(list.isEditing());

    CSMLItem* beats = itemOf(kSMLItemTypeSetsHeading, 1);
    list.doubleClick(rowOf(beats), 0);
    EXPECT_TRUE(list.isEditing());
    // Closed so that the next check, that no edit is open, says something about the next call.
    cancelEdit();

    // No row clicked: nothing.
    list.doubleClick(QModelIndex(), 0);
    EXPECT_FALSE(list.isEditing());

    // The lists' double-click setting other than 1 edits nothing; a smart set is still edited.
    HYSearchMasterOutlineView::setDoubleClickAction(0);
    list.doubleClick(rowOf(beats), 0);
    EXPECT_FALSE(list.isEditing());
    list.doubleClick(rowOf(longSet), 0);
    // The whole log is counted, because its last entry could still be the one from the mouse
    // click. One request came from that click and the second from the call just above, made with
    // the setting at 0.
    EXPECT_EQ(std::count(mListener.mCalls.begin(), mListener.mCalls.end(), "editSmartSet Long"), 2);
    // The setting is static and outlives this list, so it is put back for the tests that run after
    // this one.
    HYSearchMasterOutlineView::setDoubleClickAction(1);
}

// --- Drag and drop ---

QByteArray sForeign(const QByteArray& payload)
{
    // Another process: the same payload under another process id.
    QList<QByteArray> fields = payload.split(' ');
    // The process id is the first of the space-separated fields and is written in hexadecimal, so
    // it is read and written back in base 16. A first field of 1a0 becomes 1a1, and the fields
    // after it stay as they were.
    fields[0] = QByteArray::number(fields[0].toLongLong(nullptr, 16) + 1, 16);
    return fields.join(' ');
}

TEST_F(SearchMasterOutlineViewTest, OnlyRegularSetsDrag)
{
    HYSearchMasterOutlineView& list = makeList();
    CSMLItem* loops = itemOf(kSMLItemTypeSetsHeading, 0);
    CSMLItem* beats = itemOf(kSMLItemTypeSetsHeading, 1);
    // The caller owns what mimeData returns, hence the unique_ptr here and in the loop below.
    std::unique_ptr<QMimeData> data(list.dataSource()->mimeData({rowOf(loops), rowOf(beats)}));
    ASSERT_NE(data, nullptr);
    // The quotes are part of the format's name. It must be the only format, so that a drag of sets
    // offers nothing else to a target.
    EXPECT_EQ(data->formats(), QStringList{"'MASe'"});
    // The payload is turned back into objects to show that it names these very sets, in the order
    // the rows were given.
    auto sets =
        InProcessDragData::resolve<CMediaAssetSet>(data->data("'MASe'"), LiveObjects::Kind::kMediaAssetSet);
    ASSERT_TRUE(sets.has_value());
    EXPECT_EQ(*sets, (std::vector<CMediaAssetSet*>{mLoops, mBeats}));

    // Each of the other kinds is paired with Loops, which can be dragged. A single row of the
    // wrong kind has to refuse the whole drag and not just be left out of it.
    for (CSMLItem* other : {itemOf(kSMLItemTypeBinsHeading, 0), itemOf(kSMLItemTypeSmartSetsHeading, 0),
                            itemOf(kSMLItemTypeLibrariesHeading, 0)}) {
        std::unique_ptr<QMimeData> mixed(list.dataSource()->mimeData({rowOf(loops), rowOf(other)}));
        EXPECT_EQ(mixed, nullptr);
    }
}

TEST_F(SearchMasterOutlineViewTest, DropsAreCheckedForTheirTargetTheirOriginAndCycles)
{
    // The cases call the data source directly with a row and a parent, so they don't depend on
    // where the pointer is.
    HYSearchMasterOutlineView& list = makeList();
    list.expandAll();
    CSMLItem* loops = itemOf(kSMLItemTypeSetsHeading, 0);
    CSMLItem* fills = listChild(loops, 0);
    CSMLItem* beats = itemOf(kSMLItemTypeSetsHeading, 1);
    CSMLItem* setsHeading = listHeading(kSMLItemTypeSetsHeading);
    CSMLItem* smart = itemOf(kSMLItemTypeSmartSetsHeading, 0);
    const QByteArray loopsPayload = InProcessDragData::encode({mLoops});
    const QByteArray assetsPayload = InProcessDragData::encode({mKeysAssets[0]});
    // A real asset, so that its payload is well formed and the only thing wrong with it is that
    // the asset no longer exists.
    auto* gone = new CMediaAsset(*mKeys);
    // Has to be encoded while the asset still exists. After the removal below, the pointer must
    // not be used again.
    const QByteArray gonePayload = InProcessDragData::encode({gone});
    mKeys->removeMediaAsset(gone); // the library owns and deletes it

    // One payload dropped on one target, with the answer the list must give.
    struct SCase
    {
        const char* mName;
        QString mType;
        QByteArray mPayload;
        CSMLItem* mTarget; // none: the list as a whole
        int mRow;          // −1: onto the target
        bool mAccepted;
    };
    const SCase cases[] = {
        {"sets onto the list", "'MASe'", loopsPayload, nullptr, -1, true},
        {"sets onto a set", "'MASe'", InProcessDragData::encode({mBeats}), loops, -1, true},
        {"a set onto itself", "'MASe'", loopsPayload, loops, -1, false},
        {"a set onto its own child", "'MASe'", loopsPayload, fills, -1, false},
        {"sets between rows", "'MASe'", loopsPayload, setsHeading, 0, false},
        {"sets onto a heading", "'MASe'", loopsPayload, setsHeading, -1, false},
        {"sets onto a smart set", "'MASe'", loopsPayload, smart, -1, false},
        {"sets from another process", "'MASe'", sForeign(loopsPayload), nullptr, -1, false},
        {"assets onto the list", "'MeAs'", assetsPayload, nullptr, -1, true},
        {"assets onto a set", "'MeAs'", assetsPayload, beats, -1, true},
        {"assets between rows", "'MeAs'", assetsPayload, setsHeading, 1, false},
        {"assets onto a heading", "'MeAs'", assetsPayload, setsHeading, -1, false},
        {"assets from another process", "'MeAs'", sForeign(assetsPayload), beats, -1, false},
        {"assets that are gone", "'MeAs'", gonePayload, beats, -1, false},
        {"anything else", "text/plain", "hello", nullptr, -1, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        QMimeData data;
        data.setData(c.mType, c.mPayload);
        // An invalid parent stands for the list as a whole, which is what a null target means.
        QModelIndex parent = c.mTarget != nullptr ? rowOf(c.mTarget) : QModelIndex();
        // A target whose item has no row would give an invalid index as well, and the case would
        // quietly test a drop on the whole list instead of on that target.
        ASSERT_TRUE(c.mTarget == nullptr || parent.isValid());
        EXPECT_EQ(list.dataSource()->canDropMimeData(&data, Qt::CopyAction, c.mRow, 0, parent), c.mAccepted);
        if (!c.mAccepted) {
            // A refusal while dragging isn't enough: the drop must refuse on its own as well.
            // Accepted cases are only asked about and never dropped, so the tree stays the same
            // for the cases after them.
            EXPECT_FALSE(list.dataSource()->dropMimeData(&data, Qt::CopyAction, c.mRow, 0, parent));
        }
    }
    // Nothing refused changed the tree.
    EXPECT_EQ(mFills->getParent(), mLoops);
    // Together these rule out the cycle that dropping Loops onto itself or onto Fills would have
    // made.
    EXPECT_EQ(mLoops->getParent(), nullptr);
}

TEST_F(SearchMasterOutlineViewTest, AcceptedDropsMoveSetsAndAddAssets)
{
    // The hook below captures nothing, so it passes the name out through a static.
    static CString sAskedName;
    SDatabaseInterfaceHooks hooks;
    // Answers in place of a dialog: it gives the new set a name, leaves it without a parent and
    // returns true to go ahead.
    hooks.mGetNewMediaAssetSetName = [](CString& name, CMediaAssetSet*& parent) {
        name = CString("Dropped");
        parent = nullptr;
        sAskedName = name;
        return true;
    };
    CDatabaseUI::setInterfaceHooks(hooks);
    HYSearchMasterOutlineView& list = makeList();
    list.expandAll();
    // Drops straight on the data source. The row of -1 means onto the target, and a null target
    // gives an invalid index, which means the list as a whole.
    auto drop = [&](const char* type, const QByteArray& payload, CSMLItem* target) {
        QMimeData data;
        data.setData(type, payload);
        return list.dataSource()->dropMimeData(&data, Qt::CopyAction, -1, 0,
                                               target != nullptr ? rowOf(target) : QModelIndex());
    };

    // Beats into Loops, then Fills out to the top level.
    EXPECT_FALSE(drop("'MASe'", InProcessDragData::encode({mBeats}), itemOf(kSMLItemTypeSetsHeading, 1)));
    // At this point Beats is still the second top-level set, so the drop above was onto its own
    // row.
    EXPECT_EQ(mBeats->getParent(), nullptr) << "a set dropped onto itself stays";
    // The items are looked up again for each drop, because a drop can change which sets stand
    // under the heading and at what place.
    EXPECT_TRUE(drop("'MASe'", InProcessDragData::encode({mBeats}), itemOf(kSMLItemTypeSetsHeading, 0)));
    EXPECT_EQ(mBeats->getParent(), mLoops);
    EXPECT_TRUE(drop("'MASe'", InProcessDragData::encode({mFills}), nullptr));
    EXPECT_EQ(mFills->getParent(), nullptr);

    // Assets onto a set join it; onto the list they make a new set, named by the user.
    const UInt32 keysBefore = mFills->getNumMediaAssets();
    // The two moves have changed what stands directly under the Sets heading, so Fills is found by
    // the object behind its item and not by a fixed place.
    CSMLItem* fillsItem = nullptr;
    for (UInt32 i = 0; i < listHeading(kSMLItemTypeSetsHeading)->getChildren().getCount(); i++)
        if (model().getItemObject(itemOf(kSMLItemTypeSetsHeading, i)) == mFills)
            fillsItem = itemOf(kSMLItemTypeSetsHeading, i);
    // A null item would turn the next drop into one on the list as a whole, which makes a new set
    // instead of adding to Fills.
    ASSERT_NE(fillsItem, nullptr);
    EXPECT_TRUE(drop("'MeAs'", InProcessDragData::encode({mKeysAssets[0]}), fillsItem));
    EXPECT_EQ(mFills->getNumMediaAssets(), keysBefore + 1);
    // Counted after the drop onto Fills, so that the one set added is due to the drop onto the
    // list.
    const UInt32 setCount = CDatabase::getNumMediaAssetSets();
    EXPECT_TRUE(drop("'MeAs'", InProcessDragData::encode({mKeysAssets[0]}), nullptr));
    // Shows that the name was asked for through the hook.
    EXPECT_EQ(sUTF8(sAskedName), "Dropped");
    EXPECT_EQ(CDatabase::getNumMediaAssetSets(), setCount + 1);
}

} // namespace

namespace {

// A drag entering the list at a point of its viewport and dropped there, as the toolkit delivers them;
// answers whether the list took the drop.
bool sDragAndDropAt(HYSearchMasterOutlineView& list, const QPoint& point, const QMimeData& data)
{
    // The three events go out in the order of a real drag: enter, move, drop. They are sent to the
    // viewport, which is where an item view receives its drag events.
    QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Each event is set to ignored before it is sent, so that an accepted state afterwards can
    // only come from the list's handling.
    enter.ignore();
    QApplication::sendEvent(list.viewport(), &enter);
    QDragMoveEvent move(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    move.ignore();
    QApplication::sendEvent(list.viewport(), &move);
    QDropEvent drop(QPointF(point), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    drop.setDropAction(Qt::CopyAction);
    drop.ignore();
    QApplication::sendEvent(list.viewport(), &drop);
    // sendEvent returns once the event has been handled, so the answer can be read at once. Only
    // the drop's answer counts here, not those to the enter and the move.
    return drop.isAccepted();
}

// Here the list has to work out the target from the pointer's position, which the tests that call
// the data source directly leave out.
TEST_F(SearchMasterOutlineViewTest, DroppedAssetsLandOnTheRowUnderThePointerOrStartANewSet)
{
    // Counts how often a name was asked for. It is static because the hook captures nothing.
    static int sAsked = 0;
    SDatabaseInterfaceHooks hooks;
    hooks.mGetNewMediaAssetSetName = [](CString& name, CMediaAssetSet*& parent) {
        sAsked++;
        name = CString("From the drop");
        parent = nullptr;
        return true;
    };
    CDatabaseUI::setInterfaceHooks(hooks);
    HYSearchMasterOutlineView& list = makeList();
    // The same data serves all the drops. The events only point to it, so it has to live until the
    // last one has been sent.
    QMimeData data;
    data.setData("'MeAs'", InProcessDragData::encode({mKeysAssets[0]}));

    // The middle of the Beats row: onto Beats.
    QRect beats = list.visualRect(rowOf(itemOf(kSMLItemTypeSetsHeading, 1)));
    EXPECT_TRUE(sDragAndDropAt(list, beats.center(), data));
    // Beats starts out empty in the fixture, so the one asset is the dropped one.
    EXPECT_EQ(mBeats->getNumMediaAssets(), 1u);
    // The top edge of a row is between rows, and the Sets heading takes nothing.
    EXPECT_FALSE(sDragAndDropAt(list, QPoint(beats.center().x(), beats.top()), data));
    EXPECT_FALSE(
        sDragAndDropAt(list, list.visualRect(rowOf(listHeading(kSMLItemTypeSetsHeading))).center(), data));
    // Neither the drop onto Beats nor the two refused ones may ask for a name.
    EXPECT_EQ(sAsked, 0);
    // Below the rows: the list as a whole, a new set named by the user.
    const UInt32 setCount = CDatabase::getNumMediaAssetSets();
    // Five pixels above the bottom of the viewport. This relies on the window being tall enough to
    // leave free space below the last row.
    EXPECT_TRUE(sDragAndDropAt(list, QPoint(20, list.viewport()->height() - 5), data));
    EXPECT_EQ(sAsked, 1);
    EXPECT_EQ(CDatabase::getNumMediaAssetSets(), setCount + 1);
}

} // namespace
