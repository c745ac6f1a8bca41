// The search window's source list: its set-up and visual state, its columns and cells, selection and
// editing, the model's events, the keyboard, and pictures of every kind of row.
#include "HeaderDrag.h"
#include "SearchMasterOutlineViewTestSupport.h"

#include "toolbox/CPreferences.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>

#include <functional>

using namespace sourcelisttest;

namespace {

// The preference under which the list stores its column widths and sort order, as one dictionary.
// It has to match the key the view writes, because several tests read a missing value here as
// proof that nothing was stored.
constexpr SPref kVisualStatePref{"searchMasterListVisualState"};

// Logical column numbers, used for the header's sections and for siblingAtColumn alike. They must
// follow the order in which the view creates its columns.
enum { kName = 0, kSpecial = 1, kComment = 2, kLocation = 3 };

// --- Set-up and visual state ---

struct SSetupCase
{
    const char* mName;
    // Values for the "visualState" dictionary of the window's settings. An empty list leaves that
    // dictionary out altogether instead of passing an empty one.
    std::vector<std::pair<const char*, UInt32>> mSession;
    // Values for the stored preference. An empty list leaves the preference unset.
    std::vector<std::pair<const char*, UInt32>> mPreference;
    // Expected widths in points. A name width of 0 stands for the list's own computed default,
    // which depends on the font and so cannot be written as a number here.
    int mNameWidth, mCommentWidth, mLocationWidth;
    // The column key expected in the single sort descriptor, which is a word such as "comment",
    // while the saved form is a four-character code such as 'COMM'.
    const char* mSortKey;
    bool mAscending;
};

// The fallback works for each key by itself, not for the dictionary as a whole. In "session wins
// key by key" the name width 150 comes from the session over the preference's 140, the comment
// width 120 from the preference, and the location width 100 from the default. The sort mixes its
// sources too: 'PATH' from the preference with the session's order 0 gives "location", descending.
TEST_F(SearchMasterOutlineViewTest, SetupTakesEachValueFromTheSessionElseThePreferenceElseTheDefault)
{
    // Sort order 1 is ascending and 0 descending. A missing order gives ascending, as the first
    // and last cases show, so a stored 0 must be told apart from no value.
    const SSetupCase cases[] = {
        {"nothing saved", {}, {}, 0, 100, 100, "name", true},
        {"preference only",
         {},
         {{"nameColumnWidth", 140},
          {"commentColumnWidth", 90},
          {"locationColumnWidth", 160},
          {"sortType", 'COMM'},
          {"sortOrder", 1}},
         140,
         90,
         160,
         "comment",
         true},
        {"session wins key by key",
         {{"nameColumnWidth", 150}, {"sortOrder", 0}},
         {{"nameColumnWidth", 140}, {"commentColumnWidth", 120}, {"sortType", 'PATH'}},
         150,
         120,
         100,
         "location",
         false},
        {"sort order 0 is descending",
         {{"sortOrder", 0}, {"sortType", 'SPCL'}},
         {},
         0,
         100,
         100,
         "special",
         false},
        {"an unknown sort type sorts by name", {{"sortType", 'XXXX'}}, {}, 0, 100, 100, "name", true},
    };
    for (const SSetupCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // The preference outlives one pass of the loop. Without this the fourth case, which sets
        // none, would find the name width 140 and the sort type of the third.
        CPreferences::removeValue(kVisualStatePref);
        if (!c.mPreference.empty()) {
            CDictionary preference;
            for (const auto& [key, value] : c.mPreference)
                preference.set(CString(key), value);
            CPreferences::setDictionary(kVisualStatePref, preference);
        }
        CDictionaryX state;
        for (const auto& [key, value] : c.mSession)
            state.setUInt32(CString(key), value);
        CDictionaryX settings;
        // With no session values the key itself stays absent, which is how a window without a
        // saved state arrives.
        if (!c.mSession.empty())
            settings.setDictionary(CString("visualState"), state);
        // The window of the pass before goes first, and makeList puts a new one in mWindow. That
        // is why the next pass may delete it again.
        delete mWindow;
        HYSearchMasterOutlineView& list = makeList(settings);
        // 0: the width that holds a typical name.
        EXPECT_EQ(list.header()->sectionSize(kName),
                  c.mNameWidth != 0 ? c.mNameWidth : list.defaultNameColumnWidth());
        EXPECT_EQ(list.header()->sectionSize(kComment), c.mCommentWidth);
        EXPECT_EQ(list.header()->sectionSize(kLocation), c.mLocationWidth);
        OutlineViewSortDescriptors descriptors = list.dataSource()->sortDescriptors();
        // This has to stop the test on failure, since first() on an empty list is not allowed.
        ASSERT_EQ(descriptors.size(), 1);
        EXPECT_EQ(descriptors.first().mKey.toStdString(), c.mSortKey);
        EXPECT_EQ(descriptors.first().mAscending, c.mAscending);
    }
}

// Writing the preference waits for the mouse button to be released, so a drag of many steps stores
// one value, the last.
TEST_F(SearchMasterOutlineViewTest, ADraggedColumnIsStoredOnceTheDragEnds)
{
    HYSearchMasterOutlineView& list = makeList();
    const int before = list.header()->sectionSize(kComment);
    // The offsets count from where the drag began and do not add up: the last one, 24, is the
    // whole change, not 4 + 8 + 16 + 24 = 52. The callback runs during the drag, before the
    // release that stores the width.
    headerdrag::dragColumnEdge(list.header(), kComment, {4, 8, 16, 24}, [&] {
        // Each step resizes the column and writes nothing.
        EXPECT_FALSE(CPreferences::hasValue(kVisualStatePref));
    });
    EXPECT_EQ(list.header()->sectionSize(kComment), before + 24);
    EXPECT_EQ(CPreferences::getDictionary(kVisualStatePref).getUInt16(CString("commentColumnWidth")),
              before + 24);
}

// No settings and no preference are given, so the list must choose its name width itself. The
// names are set before makeList because the list is measured as it first appears.
TEST_F(SearchMasterOutlineViewTest, ATypicalNameShowsWholeOnTheFirstLaunch)
{
    // Names as people give their libraries: a folder's name of a few words.
    mDrums->setName(CString("Sound Effects Library"));
    mKeys->setName(CString("Ambiences"));
    HYSearchMasterOutlineView& list = makeList();
    EXPECT_GT(list.header()->sectionSize(kName), 103);
    // The search column holds its boxes and its title, and follows the names.
    EXPECT_EQ(list.header()->visualIndex(kSpecial), 1);
    // The size hint is what the header needs for its own title, so a smaller section would cut the
    // title off.
    EXPECT_GE(list.header()->sectionSize(kSpecial), list.header()->sectionSizeHint(kSpecial));
    EXPECT_LT(list.header()->sectionSize(kSpecial), list.header()->sectionSize(kName));
    // The list asks for the room of its first two columns.
    EXPECT_GE(list.sizeHint().width(),
              list.header()->sectionSize(kName) + list.header()->sectionSize(kSpecial));
    for (UInt32 index = 0; index < 2; index++) {
        SCOPED_TRACE(index);
        QModelIndex row = rowOf(itemOf(kSMLItemTypeLibrariesHeading, index));
        ASSERT_TRUE(row.isValid());
        // What the row's cell wants (icon, name with its count, button) fits the cell it has.
        QStyleOptionViewItem option;
        // The delegate measures with the option's font and style, so these are taken from the list
        // itself.
        option.initFrom(&list);
        option.rect = list.visualRect(row);
        // The wanted width is compared with the row's visual rectangle and not with the column's
        // width, because a tree view takes the indentation of a nested row off its first column.
        int wanted = list.itemDelegateForColumn(kName)->sizeHint(option, row).width();
        EXPECT_LE(wanted, list.visualRect(row).width());
    }
    uitest::saveGrab(mWindow, "first-launch");
}

// Each state set here differs from that of a fresh list, so that a restored value cannot be
// mistaken for a default. Drums starts closed and is opened, and the bins heading starts open and
// is closed.
TEST_F(SearchMasterOutlineViewTest, UISettingsRoundTripThroughANewList)
{
    HYSearchMasterOutlineView& first = makeList();
    first.header()->resizeSection(kName, 180);
    first.header()->resizeSection(kComment, 77);
    first.header()->setSortIndicator(kComment, Qt::DescendingOrder);
    CSMLItem* drums = itemOf(kSMLItemTypeLibrariesHeading, 0);
    first.expand(rowOf(drums));
    first.collapse(rowOf(listHeading(kSMLItemTypeBinsHeading)));
    // The settings are collected while the first list is still alive. The second list gets this
    // dictionary once the first is gone.
    CDictionaryX settings = first.UISettings();

    CDictionaryX state = settings.getDictionary(CString("visualState"));
    EXPECT_EQ(state.getUInt16(CString("nameColumnWidth")), 180);
    EXPECT_EQ(state.getUInt16(CString("commentColumnWidth")), 77);
    EXPECT_EQ(state.getUInt16(CString("sortOrder")), 0);
    EXPECT_EQ(state.getUInt32(CString("sortType")), UInt32('COMM'));
    // Each heading has a key of its own beside "visualState", which holds the widths and the sort
    // but no expansion.
    for (const char* key : {"libraries", "sets", "smartSets", "bins", "recentSearches"})
        EXPECT_TRUE(settings.containsKey(CString(key))) << key;

    // Deleting the window ends the first list as well, so the reference "first" must not be used
    // from here on.
    delete mWindow;
    HYSearchMasterOutlineView& second = makeList(settings);
    EXPECT_EQ(second.header()->sectionSize(kName), 180);
    EXPECT_EQ(second.header()->sectionSize(kComment), 77);
    EXPECT_EQ(second.dataSource()->sortDescriptors().first().mKey, "comment");
    EXPECT_FALSE(second.dataSource()->sortDescriptors().first().mAscending);
    // The headings' states came back: Drums open, the bins closed.
    EXPECT_TRUE(second.isExpanded(rowOf(itemOf(kSMLItemTypeLibrariesHeading, 0))));
    // The way from a model item to its row, step by step: the data source's record for the item is
    // looked up, and its mReserved is what indexForOutlineViewItem turns into an index.
    QModelIndex bins = second.dataSource()->indexForOutlineViewItem(
        second.dataSource()
            ->outlineViewDataSourceItemForItem(listHeading(kSMLItemTypeBinsHeading), nullptr)
            ->mReserved);
    EXPECT_FALSE(second.isExpanded(bins));
}

// A change of width counts as the user's as soon as set-up is over, even when it is made in code,
// as the tests do it. Set-up applies widths through the same header, so the list must tell the two
// phases apart.
TEST_F(SearchMasterOutlineViewTest, WidthsAreSavedOnlyOnceSetUpAndSearchedAssetsAreTheModels)
{
    HYSearchMasterOutlineView& list = makeList();
    // The widths applied during set-up are not the user's: nothing is stored for them.
    EXPECT_FALSE(CPreferences::hasValue(kVisualStatePref));
    list.header()->resizeSection(kLocation, 133);
    CDictionary preference = CPreferences::getDictionary(kVisualStatePref);
    EXPECT_EQ(preference.getUInt16(CString("locationColumnWidth")), 133);
    // One resize writes the whole state: the name width is stored too, although only the location
    // column was changed.
    EXPECT_EQ(preference.getUInt16(CString("nameColumnWidth")), list.defaultNameColumnWidth());

    // A user re-sort is stored and told to the window.
    list.header()->setSortIndicator(kLocation, Qt::AscendingOrder);
    EXPECT_EQ(CPreferences::getDictionary(kVisualStatePref).getUInt32(CString("sortType")), UInt32('PATH'));
    // The window hears of the new sort through its listener, and that call must be the last one
    // recorded.
    EXPECT_EQ(mListener.mCalls.back(), "uiChanged");

    model().setItemCheckState(itemOf(kSMLItemTypeLibrariesHeading, 1), kSMLItemCheckStateSearched);
    // The view keeps no list of its own here and answers with the model's. The next check is
    // needed because two empty lists would compare equal as well.
    EXPECT_EQ(sVector(list.searchedMediaAssets()), sVector(model().getSearchedMediaAssets()));
    EXPECT_FALSE(sVector(list.searchedMediaAssets()).empty());
}

// --- Columns ---

TEST_F(SearchMasterOutlineViewTest, ColumnsShowWhatEachKindOfRowHas)
{
    HYSearchMasterOutlineView& list = makeList();
    // Rows below closed items have no index yet, so everything is opened before the rows are
    // looked up.
    list.expandAll();
    struct SRow
    {
        const char* mName;
        CSMLItem* mItem;
        // Stands for two things at once: the search cell has a value, and that cell may be edited.
        // The loop checks both against this one flag.
        bool mHasBox;
        bool mLocation;
        bool mBold;
        // Every kind of row but a heading takes a comment, including a recent search, which has no
        // box.
        bool mCommentEditable;
    };
    const SRow rows[] = {
        {"libraries heading", listHeading(kSMLItemTypeLibrariesHeading), false, false, true, false},
        {"library", itemOf(kSMLItemTypeLibrariesHeading, 0), true, true, false, true},
        {"set", itemOf(kSMLItemTypeSetsHeading, 0), true, false, false, true},
        {"smart set", itemOf(kSMLItemTypeSmartSetsHeading, 0), true, false, false, true},
        {"bin", itemOf(kSMLItemTypeBinsHeading, 0), true, false, false, true},
        {"recent search", itemOf(kSMLItemTypeRecentSearchesHeading, 0), false, false, false, true},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.mName);
        QModelIndex index = rowOf(row.mItem);
        ASSERT_TRUE(index.isValid());
        // A row without a box gives an invalid value, which is not the same as a box that is
        // turned off.
        EXPECT_EQ(index.siblingAtColumn(kSpecial).data().isValid(), row.mHasBox);
        EXPECT_EQ(!index.siblingAtColumn(kLocation).data().toString().isEmpty(), row.mLocation);
        EXPECT_EQ(list.rowLook(index).mFont.bold(), row.mBold);
        EXPECT_EQ(list.outlineViewShouldEditTableColumn(&list, kComment, index), row.mCommentEditable);
        EXPECT_EQ(list.outlineViewShouldEditTableColumn(&list, kSpecial, index), row.mHasBox);
        EXPECT_FALSE(list.outlineViewShouldEditTableColumn(&list, kLocation, index));
        // Both library folders exist in this test, so no row may be gray. The gray case has its
        // own test below.
        EXPECT_FALSE(list.rowLook(index).mGray);
    }
    // The location of a library is its folder.
    EXPECT_EQ(rowOf(itemOf(kSMLItemTypeLibrariesHeading, 0))
                  .siblingAtColumn(kLocation)
                  .data()
                  .toString()
                  .toStdString(),
              mFolder + "/Drums");
}

TEST_F(SearchMasterOutlineViewTest, AnUnavailableLibraryIsGray)
{
    // The folder is removed on disk and the library then checks its own availability, both before
    // the list is made. Drums keeps its folder and shows that the gray look belongs to one row and
    // not to the whole list.
    std::filesystem::remove_all(mFolder + "/Keys");
    mKeys->updateAvailability();
    HYSearchMasterOutlineView& list = makeList();
    EXPECT_TRUE(list.rowLook(rowOf(itemOf(kSMLItemTypeLibrariesHeading, 1))).mGray);
    EXPECT_FALSE(list.rowLook(rowOf(itemOf(kSMLItemTypeLibrariesHeading, 0))).mGray);
    uitest::saveGrab(mWindow, "gray-library");
}

TEST_F(SearchMasterOutlineViewTest, ToolTipsComeFromTheStringsTable)
{
    HYSearchMasterOutlineView& list = makeList();
    // Sets start searched; Loops is turned off.
    model().setItemCheckState(itemOf(kSMLItemTypeSetsHeading, 0), 0);
    struct SCase
    {
        CSMLItem* mItem;
        UInt32 mState;
        const char* mKey;
    };
    // A searched item and one that is not, then the current bin and another one. Sets and bins use
    // different states and different texts for the same column.
    const SCase cases[] = {
        {itemOf(kSMLItemTypeSetsHeading, 1), kSMLItemCheckStateSearched, "specialIsSearchedToolTip"},
        {itemOf(kSMLItemTypeSetsHeading, 0), kSMLItemCheckStateNotSearched, "specialCanBeSearchedToolTip"},
        {itemOf(kSMLItemTypeBinsHeading, 0), kSMLItemCheckStateCurrentBin, "specialIsCurrentToolTip"},
        {itemOf(kSMLItemTypeBinsHeading, 1), kSMLItemCheckStateOtherBin, "specialCanBeCurrentToolTip"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mKey);
        // The tip depends on the state, so a wrong starting state would show up as a wrong text.
        // This check tells the two failures apart.
        ASSERT_EQ(model().getItemCheckState(c.mItem), c.mState);
        EXPECT_EQ(list.toolTipForCell(kSpecial, rowOf(c.mItem)),
                  CStringsTable::getString(HYSearchMasterOutlineView::kStringsTable, c.mKey));
    }
    // A heading has no box, so there is nothing for a tip to explain.
    EXPECT_TRUE(list.toolTipForCell(kSpecial, rowOf(listHeading(kSMLItemTypeSetsHeading))).isEmpty());
    // The name's tip is the model's text with hints.
    CSMLItem* loops = itemOf(kSMLItemTypeSetsHeading, 0);
    EXPECT_EQ(list.toolTipForCell(kName, rowOf(loops)).toStdString(),
              sUTF8(model().getItemObjectValue(loops, kSMLValueModeToolTip)));
}

// --- Selection and editing ---

// The centre of a row button of the name cell.
QPoint sButtonCentre(HYSearchMasterOutlineView& list, const QModelIndex& row, int slot)
{
    // The row may be passed as an index of any column, so the name column is looked up first.
    QRect cell = list.visualRect(row.siblingAtColumn(kName));
    // Button 2 at the right edge, button 1 before it, both as wide as their images (14 points).
    int right = cell.right() - (slot == 2 ? 7 : 21);
    // With 14-point images, button 2 has its centre 7 points from the right edge and button 1 has
    // it 14 + 7 = 21 points away. In a cell whose right edge is at 199 that gives 192 and 178.
    return QPoint(right, cell.center().y());
}

TEST_F(SearchMasterOutlineViewTest, ARowButtonNeitherSelectsItsRowNorEditsIt)
{
    HYSearchMasterOutlineView& list = makeList();
    CSMLItem* loops = itemOf(kSMLItemTypeSetsHeading, 0);
    // Another row is selected first, so a click that took the selection, or cleared it, would be
    // noticed.
    selectItems({loops});
    CSMLItem* second = itemOf(kSMLItemTypeBinsHeading, 1);
    QModelIndex secondRow = rowOf(second);
    // The kinds are counted from 0 and the buttons from 1: mButtonKinds[1] belongs to button 2,
    // the one clicked below.
    ASSERT_EQ(list.rowLook(secondRow).mButtonKinds[1], UInt32(kSMLItemButtonRemoveBin));
    uitest::saveGrab(mWindow, "before");

    // The button is drawn although bins have no icon.
    QImage picture = list.viewport()->grab().toImage();
    // The picture is in device pixels and the button's place in points. At a ratio of 2 the point
    // (192, 50) is the pixel (384, 100).
    QPoint centre = sButtonCentre(list, secondRow, 2) * picture.devicePixelRatio();
    // Nine pixels across the button's middle are sampled, and one that is darker than 200 on the
    // gray scale of 0 to 255 is enough to show that something was drawn.
    int inked = 0;
    for (int dx = -4; dx <= 4; dx++)
        inked += qGray(picture.pixel(centre + QPoint(dx, 0))) < 200 ? 1 : 0;
    EXPECT_GT(inked, 0);

    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, sButtonCentre(list, secondRow, 2));
    // The test data has three bins, so removing one leaves two.
    EXPECT_EQ(mSession->getMediaAssetBinCount(), 2u);
    EXPECT_EQ(selectedModelItems(), std::vector<CSMLItem*>{loops});
    EXPECT_FALSE(list.isEditing());
    EXPECT_FALSE(list.acceptsNameChange());

    // The current bin's clear button empties it and leaves the selection too.
    CSMLItem* current = itemOf(kSMLItemTypeBinsHeading, 0);
    ASSERT_EQ(list.rowLook(rowOf(current)).mButtonKinds[0], UInt32(kSMLItemButtonClearBin));
    // The row is looked up again because the removal above changed the rows. An index taken before
    // it may no longer fit.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, sButtonCentre(list, rowOf(current), 1));
    EXPECT_EQ(mSession->getCurrentMediaAssetBin()->getNumMediaAssets(), 0u);
    EXPECT_EQ(selectedModelItems(), std::vector<CSMLItem*>{loops});
    uitest::saveGrab(mWindow, "after");
}

TEST_F(SearchMasterOutlineViewTest, HeadingsCannotBeSelected)
{
    HYSearchMasterOutlineView& list = makeList();
    CSMLItem* sets = listHeading(kSMLItemTypeSetsHeading);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(rowOf(sets)).center());
    // Both sides are checked: the view's selection and, on the next line, the items the model
    // holds as selected.
    EXPECT_TRUE(list.selectionModel()->selectedRows().isEmpty());
    EXPECT_TRUE(selectedModelItems().empty());

    // A sweep over rows leaves the heading out.
    CSMLItem* keys = itemOf(kSMLItemTypeLibrariesHeading, 1);
    CSMLItem* loops = itemOf(kSMLItemTypeSetsHeading, 0);
    QItemSelection sweep;
    for (CSMLItem* item : {keys, sets, loops})
        sweep.select(rowOf(item), rowOf(item));
    // Selecting through the selection model goes round the mouse, so the heading must be refused
    // in the selection itself and not just in the handling of clicks.
    list.selectionModel()->select(sweep, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(selectedModelItems(), (std::vector<CSMLItem*>{keys, loops}));
    EXPECT_FALSE(list.selectionModel()->isRowSelected(rowOf(sets).row(), rowOf(sets).parent()));
}

TEST_F(SearchMasterOutlineViewTest, FocusingTheListByBackTabEditsNothing)
{
    HYSearchMasterOutlineView& list = makeList();
    auto* before = new QLineEdit(mWindow);
    mWindow->layout()->addWidget(before);
    // This puts the new field after the list in the tab order, so that one step backwards from it
    // lands on the list.
    QWidget::setTabOrder(&list, before);
    CSMLItem* loops = itemOf(kSMLItemTypeSetsHeading, 0);
    selectItems({loops});
    mWindow->activateWindow();
    // The window system activates a window in its own time, and keyboard focus depends on that,
    // hence the waiting.
    ASSERT_TRUE(uitest::pumpUntil([&] { return mWindow->isActiveWindow(); }));
    before->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(uitest::pumpUntil([&] { return before->hasFocus(); }));
    // Qt reports Shift+Tab as a key of its own, Key_Backtab, with the Shift modifier set.
    QTest::keyClick(before, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(uitest::pumpUntil([&] { return list.hasFocus(); }));
    EXPECT_FALSE(list.isEditing());
    // The first question after arriving by back-tab is answered no; the flag lasts for that one question.
    EXPECT_FALSE(list.outlineViewShouldEditTableColumn(&list, kName, rowOf(loops)));
    EXPECT_FALSE(list.wasJustFocused());
    EXPECT_TRUE(list.outlineViewShouldEditTableColumn(&list, kName, rowOf(loops)));
}

TEST_F(SearchMasterOutlineViewTest, RenamingShowsThePlainNameAndStoresTheEdit)
{
    HYSearchMasterOutlineView& list = makeList();
    CSMLItem* loops = itemOf(kSMLItemTypeSetsHeading, 0);
    QModelIndex row = rowOf(loops);
    // The row shows a count the editor must not offer for editing.
    EXPECT_NE(row.data().toString(), "Loops");
    selectItems({loops});
    // The Return key edits the current row, which is not the same thing as the selected one, so
    // both are set.
    list.setCurrentIndex(row);
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_Return);
    // While a row is being edited, indexWidget gives its editor. A null here means that Return did
    // not start editing.
    auto* editor = qobject_cast<QLineEdit*>(list.indexWidget(row));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "Loops");
    // The whole name is selected, so that typing replaces it.
    EXPECT_EQ(editor->selectedText(), "Loops");
    uitest::saveGrab(mWindow, "editing");
    editor->setText("Grooves");
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor hands its text over from the loop.
    EXPECT_TRUE(uitest::pumpUntil([&] { return sUTF8(mLoops->getName()) == "Grooves"; }));
    EXPECT_FALSE(list.isEditing());
}

TEST_F(SearchMasterOutlineViewTest, ClickingACheckBoxSearchesTheItemWithoutSelectingIt)
{
    HYSearchMasterOutlineView& list = makeList();
    CSMLItem* beats = itemOf(kSMLItemTypeSetsHeading, 1);
    CSMLItem* third = itemOf(kSMLItemTypeBinsHeading, 2);
    struct SCase
    {
        CSMLItem* mItem;
        UInt32 mBefore;
        UInt32 mAfter;
    };
    // The cases build on each other: the first click turns Beats off and the second turns it on
    // again. A bin behaves differently, as clicking its box makes it the current bin.
    for (const SCase& c : {SCase{beats, kSMLItemCheckStateSearched, kSMLItemCheckStateNotSearched},
                           SCase{beats, kSMLItemCheckStateNotSearched, kSMLItemCheckStateSearched},
                           SCase{third, kSMLItemCheckStateOtherBin, kSMLItemCheckStateCurrentBin}}) {
        ASSERT_EQ(model().getItemCheckState(c.mItem), c.mBefore);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                          list.visualRect(rowOf(c.mItem).siblingAtColumn(kSpecial)).center());
        EXPECT_EQ(model().getItemCheckState(c.mItem), c.mAfter);
        EXPECT_TRUE(selectedModelItems().empty());
    }
    // The model's state and the session must agree: the third bin is now the session's current
    // one.
    EXPECT_EQ(mSession->getCurrentMediaAssetBin(), mSession->getMediaAssetBinAt(2));
}

// --- The model's events ---

TEST_F(SearchMasterOutlineViewTest, ModelEventsReachTheViewAndItemsNotShownAreSkipped)
{
    HYSearchMasterOutlineView& list = makeList();
    CSMLItem* drums = itemOf(kSMLItemTypeLibrariesHeading, 0);
    CSMLItem* kicks = listChild(drums, 0); // under the closed Drums: not shown
    CSMLItem* loops = itemOf(kSMLItemTypeSetsHeading, 0);
    CSMLItem* keys = itemOf(kSMLItemTypeLibrariesHeading, 1);
    ASSERT_FALSE(list.isExpanded(rowOf(drums)));
    // The events carry pointers to this array and to the item lists, so these have to live until
    // handleEvent returns.
    CMediaAssetArray assets = mDrumsAssets;
    CSMLItemList none;

    struct SCase
    {
        const char* mName;
        OSType mKind;
        CSMLItem* mItem;
        std::vector<CSMLItem*> mItems;
        bool mWithAssets;
        // Runs right after the event. It holds the local variables by reference and looks the rows
        // up at that moment, not when the table is built.
        std::function<void()> mCheck;
    };
    // The order matters, as all the cases share one list. Kicks must still be hidden for the two
    // cases that expect it to be skipped, so the case that expands Drums comes after them.
    const SCase cases[] = {
        {"SMC1 refills an item's children",
         kSearchMasterListChildrenChangedEventKind,
         loops,
         {},
         false,
         [&] { EXPECT_EQ(list.model()->rowCount(rowOf(loops)), 0); }},
        {"SMC1 for an item not loaded",
         kSearchMasterListChildrenChangedEventKind,
         kicks,
         {drums},
         false,
         [&] { EXPECT_EQ(list.model()->rowCount(rowOf(listHeading(kSMLItemTypeLibrariesHeading))), 2); }},
        {"SMC2 redraws rows",
         kSearchMasterListRowsChangedEventKind,
         nullptr,
         {keys, kicks},
         false,
         [&] { EXPECT_TRUE(rowOf(keys).isValid()); }},
        {"SMC3 edits a shown item",
         kSearchMasterListEditItemEventKind,
         keys,
         {},
         false,
         [&] {
             EXPECT_TRUE(list.isEditing());
             QWidget* editor = list.indexWidget(rowOf(keys));
             ASSERT_NE(editor, nullptr);
             // The editor is closed again here, because the next case takes an open editor as a
             // sign that the hidden item was edited.
             QTest::keyClick(editor, Qt::Key_Escape);
             EXPECT_FALSE(list.isEditing());
         }},
        {"SMC3 skips an item not shown",
         kSearchMasterListEditItemEventKind,
         kicks,
         {},
         false,
         [&] { EXPECT_FALSE(list.isEditing()); }},
        {"SMC4 expands",
         kSearchMasterListExpandItemsEventKind,
         nullptr,
         {drums, kicks},
         false,
         [&] { EXPECT_TRUE(list.isExpanded(rowOf(drums))); }},
        {"SMC5 selects the model's selection",
         kSearchMasterListSelectionChangedEventKind,
         nullptr,
         {},
         false,
         [&] {
             EXPECT_TRUE(list.selectionModel()->isRowSelected(rowOf(keys).row(), rowOf(keys).parent()));
             // The model has two items selected, Keys and Fills, but Fills lies under the closed
             // Loops. One selected row is therefore the right answer.
             EXPECT_EQ(list.selectionModel()->selectedRows().size(), 1);
         }},
        {"SMC6 shows assets",
         kSearchMasterListShowAssetsEventKind,
         nullptr,
         {},
         true,
         [&] { EXPECT_EQ(mListener.mCalls.back(), "show 2"); }},
        {"SMC7 refreshes what is shown",
         kSearchMasterListBinsChangedEventKind,
         nullptr,
         {},
         false,
         [&] { EXPECT_EQ(mListener.mCalls.back(), "updateShown"); }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        if (c.mKind == kSearchMasterListSelectionChangedEventKind) {
            // The model's own selection (Keys, and Fills under a closed Loops), which the view only shows.
            list.collapse(rowOf(loops));
            // The view is cleared before the model is given its selection. The model follows the
            // view's selection, so clearing afterwards could empty what was just set.
            list.clearSelection();
            CSMLItemList selected;
            selected.add(keys);
            selected.add(listChild(loops, 0));
            model().setSelectedItems(selected);
        }
        CSMLItemList items;
        for (CSMLItem* item : c.mItems)
            items.add(item);
        CEvent event(kEventClassCustom, c.mKind);
        // The item parameter is left out when a case has no item, except for the children event,
        // which carries it in every case.
        if (c.mItem != nullptr || c.mKind == kSearchMasterListChildrenChangedEventKind)
            event.setObjectParameter(kSearchMasterListItemParameter, c.mItem);
        event.setObjectParameter(
            kSearchMasterListItemsParameter,
            c.mKind == kSearchMasterListChildrenChangedEventKind && c.mItems.empty() ? &none : &items);
        if (c.mWithAssets)
            event.setObjectParameter(kMediaAssetArrayEventParameter, &assets);
        // Each event must be reported as handled with 0, including those whose item is skipped.
        EXPECT_EQ(list.handleEvent(event), 0u);
        c.mCheck();
    }
}

TEST_F(SearchMasterOutlineViewTest, ModelEventsComeThroughTheBridgeNotTheRegistry)
{
    // The log starts before the list is made, so it would also catch an event sent during set-up.
    CBroadcastLog registry({kSearchMasterListChildrenChangedEventKind, kSearchMasterListRowsChangedEventKind,
                            kSearchMasterListEditItemEventKind, kSearchMasterListExpandItemsEventKind,
                            kSearchMasterListSelectionChangedEventKind, kSearchMasterListShowAssetsEventKind,
                            kSearchMasterListBinsChangedEventKind});
    HYSearchMasterOutlineView& list = makeList();
    // Selecting a row and then running two real actions makes the model report changes by itself,
    // unlike the test above, which builds its events by hand.
    selectItems({itemOf(kSMLItemTypeBinsHeading, 0)});
    list.performAction("mbNewBin");
    list.performAction("mbShowCurrentBin");
    // The new bin's row is there, and the window was shown the current bin's assets.
    EXPECT_EQ(list.model()->rowCount(rowOf(listHeading(kSMLItemTypeBinsHeading))), 4);
    EXPECT_EQ(mListener.mCalls.back(), "show 2");
    // The checks above show that the events arrived. An empty log then shows that they took the
    // direct way and were not broadcast.
    EXPECT_TRUE(registry.mKinds.empty());
}

// --- Keyboard ---

TEST_F(SearchMasterOutlineViewTest, ArrowsMoveThroughTheTreeAndTheMenuKeyOpensTheRowsMenu)
{
    HYSearchMasterOutlineView& list = makeList();
    CSMLItem* drums = itemOf(kSMLItemTypeLibrariesHeading, 0);
    CSMLItem* keys = itemOf(kSMLItemTypeLibrariesHeading, 1);
    list.setFocus();
    // The arrow keys start from the current row, so the walk begins at a known place.
    list.setCurrentIndex(rowOf(drums));
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.itemAtIndex(list.currentIndex()), keys);
    EXPECT_EQ(selectedModelItems(), std::vector<CSMLItem*>{keys});
    // Past the last library the Sets heading is stepped over, and back again.
    QTest::keyClick(&list, Qt::Key_Down);
    // Beats has index 1 in the model but stands first on screen, since the list sorts by name. The
    // arrows follow the order on screen.
    EXPECT_EQ(list.itemAtIndex(list.currentIndex()), itemOf(kSMLItemTypeSetsHeading, 1));
    EXPECT_EQ(selectedModelItems(), std::vector<CSMLItem*>{itemOf(kSMLItemTypeSetsHeading, 1)});
    QTest::keyClick(&list, Qt::Key_Up);
    EXPECT_EQ(list.itemAtIndex(list.currentIndex()), keys);
    QTest::keyClick(&list, Qt::Key_Up);
    // Above the first library there is only its heading: the row stays.
    QTest::keyClick(&list, Qt::Key_Up);
    EXPECT_EQ(list.itemAtIndex(list.currentIndex()), drums);
    // Right opens a closed row and keeps it current. The next Down then goes into its children
    // instead of on to Keys.
    QTest::keyClick(&list, Qt::Key_Right);
    EXPECT_TRUE(list.isExpanded(rowOf(drums)));
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.itemAtIndex(list.currentIndex()), listChild(drums, 0));

    QTest::keyClick(&list, Qt::Key_Menu);
    QMenu* menu = list.libraryContextualMenu();
    // The menu opens from the event loop, so it may not be visible yet when keyClick returns.
    ASSERT_TRUE(uitest::pumpUntil([&] { return menu->isVisible(); }));
    EXPECT_EQ(selectedModelItems(), std::vector<CSMLItem*>{listChild(drums, 0)});
    uitest::saveGrab(menu, "library-menu");
    // An open menu holds the mouse and the keyboard, so it is closed before the test ends.
    menu->close();
}

// This test has no expectations of its own. It saves a picture in which boxes, buttons, headings
// and a selected row can be looked at together.
TEST_F(SearchMasterOutlineViewTest, PictureOfEveryKindOfRow)
{
    HYSearchMasterOutlineView& list = makeList();
    mWindow->resize(620, 460);
    list.header()->resizeSection(kName, 190);
    model().setItemCheckState(itemOf(kSMLItemTypeLibrariesHeading, 0), kSMLItemCheckStateSearched);
    model().setItemCheckState(itemOf(kSMLItemTypeSmartSetsHeading, 0), kSMLItemCheckStateSearched);
    // Opening everything comes after the boxes are set, so that nested rows are drawn with their
    // final state.
    list.expandAll();
    selectItems({itemOf(kSMLItemTypeSetsHeading, 1)});
    uitest::saveGrab(mWindow, "all-kinds");
}

TEST_F(SearchMasterOutlineViewTest, HeadingsKeepTheirOrderInEitherSortDirection)
{
    HYSearchMasterOutlineView& list = makeList();
    // Ascending comes twice to show that the headings also stay in place on the way back from
    // descending.
    for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder, Qt::AscendingOrder}) {
        list.header()->setSortIndicator(kName, order);
        // The loop below uses these row numbers for the model's root items too, so a wrong count
        // must stop the test here.
        ASSERT_EQ(list.model()->rowCount(), 5);
        for (int row = 0; row < 5; row++)
            EXPECT_EQ(list.itemAtIndex(list.model()->index(row, 0)), model().getRootItems()[UInt32(row)])
                << "row " << row << " order " << order;
    }
    // Below the headings the sort holds: Beats before Loops ascending, after it descending.
    QModelIndex sets = list.model()->index(1, 0);
    // Ascending is still in force from the last pass of the loop above. Index 1 in the model is
    // Beats and index 0 is Loops.
    EXPECT_EQ(list.itemAtIndex(list.model()->index(0, 0, sets)), itemOf(kSMLItemTypeSetsHeading, 1));
    list.header()->setSortIndicator(kName, Qt::DescendingOrder);
    EXPECT_EQ(list.itemAtIndex(list.model()->index(0, 0, sets)), itemOf(kSMLItemTypeSetsHeading, 0));
}

} // namespace
