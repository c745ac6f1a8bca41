// The tree of sets used where the user picks one (the parent of a new set): which sets it lists and opens,
// how it follows the database's set events, and what it reports of the selection and of a double click.
#include "../WidgetTestSupport.h"
#include "../jobs/sourcelist/SearchMasterListTestSupport.h"

#include "views/HYMediaAssetSetsOutlineView.h"

#include <QVBoxLayout>

using namespace sourcelisttest;

namespace {

// Keeps the sets each report names, in the order of the calls, so a test can ask for the latest
// with back() or count them. Null pointers are stored like any other value.
class CSetsLog : public HYMediaAssetSetsOutlineViewListener
{
public:
    void hyMediaAssetSetsOutlineViewMediaAssetSetSelected(HYMediaAssetSetsOutlineView*,
                                                          CMediaAssetSet* set) override
    {
        // A cleared selection arrives here as a null set, and the tests compare against that null.
        // Filtering it out would leave back() showing the previous set.
        mSelected.push_back(set);
    }
    void hyMediaAssetSetsOutlineViewMediaAssetSetDoubleClicked(HYMediaAssetSetsOutlineView*,
                                                               CMediaAssetSet* set) override
    {
        mDoubleClicked.push_back(set);
    }
    std::vector<CMediaAssetSet*> mSelected;
    std::vector<CMediaAssetSet*> mDoubleClicked;
};

class SetsOutlineViewTest : public SearchMasterListTest
{
protected:
    void TearDown() override
    {
        // The window owns the list through its layout and parent, so deleting it removes the view
        // before the base class takes its own data down. For a test that made no list the pointer
        // is null and the delete does nothing.
        delete mWindow;
        QApplication::processEvents();
        SearchMasterListTest::TearDown();
    }

    // Drums (regular, with the regular child Kicks and the smart child Loud kicks), Moods (regular, whose
    // only child is the smart Calm) and Recent (smart, top level).
    void addSets()
    {
        mDrums = newSet("Drums", false);
        mKicks = newSet("Kicks", false, CMediaAssetArray(), mDrums);
        mLoudKicks = newSet("Loud kicks", true, CMediaAssetArray(), mDrums);
        mMoods = newSet("Moods", false);
        mCalm = newSet("Calm", true, CMediaAssetArray(), mMoods);
        mRecent = newSet("Recent", true);
        // Only the three top-level sets are added here; the other three were given their parent
        // when they were made. This order is also the order of the top-level rows the tests
        // expect.
        for (CMediaAssetSet* set : {mDrums, mMoods, mRecent})
            CDatabase::addMediaAssetSet(set);
    }

    HYMediaAssetSetsOutlineView& makeList()
    {
        // A test may call this several times, as the display flags test does for each case. The
        // old window takes its list with it, so references from an earlier call are dead
        // afterwards. mLog is not emptied in between.
        delete mWindow;
        mWindow = new QWidget;
        auto* layout = new QVBoxLayout(mWindow);
        mList = new HYMediaAssetSetsOutlineView(mWindow);
        mList->setObjectName("mediaAssetSetsOutlineView");
        // The listener is set before the window is shown, so reports made while showing are logged
        // too.
        mList->setListener(&mLog);
        layout->addWidget(mList);
        mWindow->resize(260, 200);
        mWindow->show();
        return *mList;
    }

    // The names of the shown rows, top to bottom, children indented by "-".
    std::vector<std::string> shownRows() const
    {
        // indexBelow steps through rows that are laid out, so children of a closed container are
        // left out. In an empty model index(0, 0) is invalid and the result is empty.
        std::vector<std::string> rows;
        for (QModelIndex row = mList->model()->index(0, 0); row.isValid(); row = mList->indexBelow(row)) {
            std::string indent;
            // One dash for each ancestor: Kicks has the single valid parent Drums and becomes
            // "-Kicks", while Drums has none and stays bare.
            for (QModelIndex parent = row.parent(); parent.isValid(); parent = parent.parent())
                indent += "-";
            rows.push_back(indent + row.data().toString().toStdString());
        }
        return rows;
    }
    QModelIndex rowOf(CMediaAssetSet* set) const
    {
        // Finds visible rows only. A set inside a closed container, or one hidden by a display
        // flag, gives an invalid index, so open the parent first when a child's row is needed.
        for (QModelIndex row = mList->model()->index(0, 0); row.isValid(); row = mList->indexBelow(row))
            if (mList->setAtIndex(row) == set)
                return row;
        return {};
    }
    void expandAll()
    {
        mList->expandAll();
        QApplication::processEvents();
    }

    CMediaAssetSet* mDrums = nullptr;
    CMediaAssetSet* mKicks = nullptr;
    CMediaAssetSet* mLoudKicks = nullptr;
    CMediaAssetSet* mMoods = nullptr;
    CMediaAssetSet* mCalm = nullptr;
    CMediaAssetSet* mRecent = nullptr;
    QWidget* mWindow = nullptr;
    HYMediaAssetSetsOutlineView* mList = nullptr;
    CSetsLog mLog;
};

// Each combination of the display flags, with every container opened.
TEST_F(SetsOutlineViewTest, DisplayFlagsChooseTheSetsShown)
{
    addSets();
    struct SCase
    {
        bool mChildren, mRegular, mSmart;
        std::vector<std::string> mRows;
        // What the model answers for Moods, which can differ from what opening it shows. It is not
        // read in the smart-only case, where Moods has no row.
        bool mMoodsIsContainer;
    };
    // A smart child is reached through its parent's row. With regular sets hidden, Loud kicks and
    // Calm therefore vanish along with Drums and Moods, although smart sets and children are both
    // switched on, and Recent alone remains.
    const std::vector<SCase> cases = {
        {true, true, true, {"Drums", "-Kicks", "-Loud kicks", "Moods", "-Calm", "Recent"}, true},
        // Moods still has a child set: it stays a container that opens to nothing.
        {true, true, false, {"Drums", "-Kicks", "Moods"}, true},
        {true, false, true, {"Recent"}, false},
        {false, true, true, {"Drums", "Moods", "Recent"}, false},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(::testing::Message() << test.mChildren << test.mRegular << test.mSmart);
        HYMediaAssetSetsOutlineView& list = makeList();
        list.setDisplayChildMediaAssetSets(test.mChildren);
        list.setDisplayRegularMediaAssetSets(test.mRegular);
        list.setDisplaySmartMediaAssetSets(test.mSmart);
        // Every set starts closed.
        for (QModelIndex row = list.model()->index(0, 0); row.isValid(); row = list.indexBelow(row))
            EXPECT_FALSE(list.isExpanded(row));
        // The check is needed because an invalid index stands for the root in a Qt model:
        // hasChildren would then answer for the whole list instead of for Moods.
        if (rowOf(mMoods).isValid()) {
            EXPECT_EQ(list.model()->hasChildren(rowOf(mMoods)), test.mMoodsIsContainer);
        }
        expandAll();
        EXPECT_EQ(shownRows(), test.mRows);
        if (!test.mChildren) {
            // In the flat form no row may claim children, or it could be opened although child
            // sets are switched off.
            for (int row = 0; row < list.model()->rowCount(); row++)
                EXPECT_FALSE(list.model()->hasChildren(list.model()->index(row, 0)));
        }
        uitest::saveGrab(mWindow, std::string(test.mChildren ? "children" : "flat") +
                                      (test.mRegular ? "-regular" : "") + (test.mSmart ? "-smart" : ""));
    }
}

TEST_F(SetsOutlineViewTest, SelectingASetInsideAClosedParentClearsTheSelection)
{
    addSets();
    HYMediaAssetSetsOutlineView& list = makeList();
    // Moods is at the top level, so it has a row without anything being opened. This gives the
    // next step a real selection to clear.
    list.setSelectedMediaAssetSet(mMoods);
    EXPECT_EQ(mLog.mSelected.back(), mMoods);
    // Drums is still closed, so Kicks has no visible row. The call neither opens the parent nor
    // keeps Moods selected; it clears the selection and reports null.
    list.setSelectedMediaAssetSet(mKicks);
    EXPECT_TRUE(list.selectionModel()->selectedRows().isEmpty());
    EXPECT_EQ(mLog.mSelected.back(), nullptr);
    // Once Drums is open, the same call as before finds a row and selects Kicks.
    list.expand(rowOf(mDrums));
    list.setSelectedMediaAssetSet(mKicks);
    EXPECT_EQ(mLog.mSelected.back(), mKicks);
    // A hidden set has no row either.
    list.setDisplaySmartMediaAssetSets(false);
    list.setSelectedMediaAssetSet(mRecent);
    EXPECT_TRUE(list.selectionModel()->selectedRows().isEmpty());
}

// Added, changed and removed sets rebuild the tree, and every opened container closes again.
TEST_F(SetsOutlineViewTest, SetEventsReloadWithEveryContainerClosed)
{
    addSets();
    HYMediaAssetSetsOutlineView& list = makeList();
    struct SCase
    {
        const char* mName;
        std::function<void()> mChange;
        std::vector<std::string> mRows;
    };
    // The cases share one list and one database and build on each other: Bass from the first stays
    // in the later rows, and Latest from the second stays in the third. They can't be reordered or
    // run singly.
    const std::vector<SCase> cases = {
        {"added",
         [] { CDatabase::newMediaAssetSet(CString("Bass"), nullptr, CMediaAssetArray()); },
         {"Drums", "Moods", "Recent", "Bass"}},
        {"updated",
         [this] {
             mRecent->setName(CString("Latest"));
             // The test sends the updated event itself after renaming, which gives the list its
             // cue to read the new name.
             CDatabase::sendMediaAssetSetEvent(kMediaAssetSetUpdatedEventKind, mRecent);
         },
         {"Drums", "Moods", "Latest", "Bass"}},
        {"removed", [this] { CDatabase::removeMediaAssetSet(mMoods); }, {"Drums", "Latest", "Bass"}},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        // The reload of the previous case closed Drums, so it is opened again each time. The
        // assertion below proves it is open; otherwise finding it closed after the change would
        // prove nothing.
        list.expand(rowOf(mDrums));
        ASSERT_TRUE(list.isExpanded(rowOf(mDrums)));
        test.mChange();
        // The row is looked up again because the reload rebuilt the tree, and an index taken
        // before the change must not be used after it.
        EXPECT_FALSE(list.isExpanded(rowOf(mDrums)));
        EXPECT_EQ(shownRows(), test.mRows);
    }
    uitest::saveGrab(mWindow, "reloaded");
}

TEST_F(SetsOutlineViewTest, AnEmptyDatabaseReportsOnlyNone)
{
    // No sets are added here, so the model has no rows and both clicks land on an empty viewport.
    HYMediaAssetSetsOutlineView& list = makeList();
    EXPECT_EQ(list.model()->rowCount(), 0);
    list.setSelectedMediaAssetSet(nullptr);
    list.selectAll();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    // The number of selection reports is left open, even none at all; what matters is that none of
    // them names a set.
    for (CMediaAssetSet* set : mLog.mSelected)
        EXPECT_EQ(set, nullptr);
    EXPECT_TRUE(mLog.mDoubleClicked.empty());
    uitest::saveGrab(mWindow, "empty");
}

TEST_F(SetsOutlineViewTest, ADoubleClickReportsTheClickedSet)
{
    addSets();
    HYMediaAssetSetsOutlineView& list = makeList();
    // visualRect gives viewport coordinates, which is why the click goes to the viewport and not
    // to the list itself.
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(rowOf(mMoods)).center());
    ASSERT_EQ(mLog.mDoubleClicked.size(), 1u);
    EXPECT_EQ(mLog.mDoubleClicked[0], mMoods);
    // A double click does not open a container either.
    EXPECT_FALSE(list.isExpanded(rowOf(mMoods)));
    // Four pixels above the lower edge lies below the three closed rows. With no set under the
    // pointer the count must stay at one.
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, QPoint(20, list.viewport()->height() - 4));
    EXPECT_EQ(mLog.mDoubleClicked.size(), 1u);
}

} // namespace
