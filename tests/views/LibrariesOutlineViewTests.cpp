// The plain list of libraries used where the user picks one: its rows, its gray libraries, and what it
// reports of the selection and of a double-click.
#include "../WidgetTestSupport.h"
#include "../jobs/sourcelist/SearchMasterListTestSupport.h"

#include "views/HYMediaAssetLibrariesOutlineView.h"

#include <QVBoxLayout>

using namespace sourcelisttest;

namespace {

// Keeps what the list reports, in order of arrival. A null entry in mSelected stands for a report
// that no library is selected, so tests can tell it from a missing report.
class CLibrariesLog : public HYMediaAssetLibrariesOutlineViewListener
{
public:
    void hyMediaAssetLibrariesOutlineViewMediaAssetLibrarySelected(HYMediaAssetLibrariesOutlineView*,
                                                                   CMediaAssetLibrary* library) override
    {
        mSelected.push_back(library);
    }
    void hyMediaAssetLibrariesOutlineViewMediaAssetLibraryDoubleClicked(HYMediaAssetLibrariesOutlineView*,
                                                                        CMediaAssetLibrary* library) override
    {
        mDoubleClicked.push_back(library);
    }
    std::vector<CMediaAssetLibrary*> mSelected;
    std::vector<CMediaAssetLibrary*> mDoubleClicked;
};

class LibrariesOutlineViewTest : public SearchMasterListTest
{
protected:
    // The window goes first, and its list with it, while the log it reports to and the libraries
    // it shows still exist. A test that made no list leaves mWindow null, which delete accepts.
    void TearDown() override
    {
        delete mWindow;
        QApplication::processEvents();
        SearchMasterListTest::TearDown();
    }

    // Drums (with the child Kicks) and Keys.
    void addLibraries()
    {
        mDrums = addLibrary("Drums", 1);
        mKicks = addChildLibrary(mDrums, "Kicks", 1);
        mKeys = addLibrary("Keys", 1);
    }

    // Children are turned on or off and the listener is set before the window is shown. The window
    // owns the list, and both members are overwritten here, so a test that calls this twice must
    // delete the first window itself.
    HYMediaAssetLibrariesOutlineView& makeList(bool displayChildren = true)
    {
        mWindow = new QWidget;
        auto* layout = new QVBoxLayout(mWindow);
        mList = new HYMediaAssetLibrariesOutlineView(mWindow);
        mList->setObjectName("librariesOutlineView");
        mList->setDisplayChildMediaAssetLibraries(displayChildren);
        mList->setListener(&mLog);
        layout->addWidget(mList);
        mWindow->resize(260, 200);
        mWindow->show();
        return *mList;
    }

    QModelIndex rowOf(CMediaAssetLibrary* library)
    {
        // indexBelow steps through the rows the tree has open, so a library under a closed parent
        // is not found and the result is an invalid index. Kicks, for example, has a row here
        // after Drums is expanded. With an empty model the first index is already invalid and the
        // loop does not run.
        for (QModelIndex row = mList->model()->index(0, 0); row.isValid(); row = mList->indexBelow(row))
            if (mList->libraryAtIndex(row) == library)
                return row;
        return {};
    }

    CMediaAssetLibrary* mDrums = nullptr;
    CMediaAssetLibrary* mKicks = nullptr;
    CMediaAssetLibrary* mKeys = nullptr;
    QWidget* mWindow = nullptr;
    HYMediaAssetLibrariesOutlineView* mList = nullptr;
    CLibrariesLog mLog;
};

TEST_F(LibrariesOutlineViewTest, ChildLibrariesShowAsATreeUnlessTurnedOffBeforeLoading)
{
    addLibraries();
    struct SCase
    {
        bool mDisplayChildren;
        bool mDrumsHasChildren;
    };
    for (const SCase& c : {SCase{true, true}, SCase{false, false}}) {
        SCOPED_TRACE(c.mDisplayChildren);
        delete mWindow;
        HYMediaAssetLibrariesOutlineView& list = makeList(c.mDisplayChildren);
        // Two rows in both cases: with children turned off, Kicks is left out and does not move up
        // to the top level.
        ASSERT_EQ(list.model()->rowCount(), 2);
        EXPECT_EQ(list.model()->index(0, 0).data().toString(), "Drums");
        EXPECT_EQ(list.model()->index(1, 0).data().toString(), "Keys");
        EXPECT_EQ(list.model()->hasChildren(rowOf(mDrums)), c.mDrumsHasChildren);
        // Containers start closed.
        EXPECT_FALSE(list.isExpanded(rowOf(mDrums)));
        uitest::saveGrab(mWindow, c.mDisplayChildren ? "tree" : "flat");
    }
    mWindow->close();
}

TEST_F(LibrariesOutlineViewTest, AnUnavailableLibraryIsGray)
{
    addLibraries();
    // Availability is worked out again by the call below, so the folder has to be gone before it,
    // and the list is made after both.
    std::filesystem::remove_all(mFolder + "/Keys");
    mKeys->updateAvailability();
    HYMediaAssetLibrariesOutlineView& list = makeList();
    EXPECT_TRUE(list.isRowGray(rowOf(mKeys)));
    EXPECT_FALSE(list.isRowGray(rowOf(mDrums)));
    uitest::saveGrab(mWindow, "gray");
}

TEST_F(LibrariesOutlineViewTest, SelectingALibraryShowsItOrClearsTheSelection)
{
    addLibraries();
    HYMediaAssetLibrariesOutlineView& list = makeList();
    list.setSelectedMediaAssetLibrary(mKeys);
    // Just the latest report is compared, so the test does not depend on how many reports one
    // change of selection gives.
    EXPECT_EQ(mLog.mSelected.back(), mKeys);
    // No row selected: none is reported.
    list.clearSelection();
    EXPECT_EQ(mLog.mSelected.back(), nullptr);
    // Keys is selected again so that the next step has a selection to clear; from an empty one,
    // the checks would pass even if the call did nothing.
    list.setSelectedMediaAssetLibrary(mKeys);
    // Kicks lies under the closed Drums: not shown, so nothing is selected.
    list.setSelectedMediaAssetLibrary(mKicks);
    EXPECT_TRUE(list.selectionModel()->selectedRows().isEmpty());
    EXPECT_EQ(mLog.mSelected.back(), nullptr);
    list.expand(rowOf(mDrums));
    list.setSelectedMediaAssetLibrary(mKicks);
    EXPECT_EQ(mLog.mSelected.back(), mKicks);
    // Closing Drums hides the row of Kicks again, so the same call that selected it a moment ago
    // must now leave nothing selected.
    list.collapse(rowOf(mDrums));
    list.setSelectedMediaAssetLibrary(mKicks);
    EXPECT_TRUE(list.selectionModel()->selectedRows().isEmpty());
}

TEST_F(LibrariesOutlineViewTest, AnEmptyDatabaseGivesAnEmptyListThatReportsNone)
{
    HYMediaAssetLibrariesOutlineView& list = makeList();
    EXPECT_EQ(list.model()->rowCount(), 0);
    list.setSelectedMediaAssetLibrary(nullptr);
    list.selectAll();
    EXPECT_TRUE(list.selectionModel()->selectedRows().isEmpty());
    // With no rows the point lies on empty space. The direct call after it covers the same case
    // without the mouse, with an invalid index.
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    list.doubleClick(QModelIndex());
    EXPECT_TRUE(mLog.mDoubleClicked.empty());
}

TEST_F(LibrariesOutlineViewTest, ADoubleClickReportsTheSelectedLibrary)
{
    addLibraries();
    HYMediaAssetLibrariesOutlineView& list = makeList();
    // The test selects nothing beforehand, so the library reported has to come from the click
    // itself.
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(rowOf(mKeys)).center());
    ASSERT_EQ(mLog.mDoubleClicked.size(), 1u);
    EXPECT_EQ(mLog.mDoubleClicked[0], mKeys);
    // Below the rows no row was clicked.
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, QPoint(20, list.viewport()->height() - 4));
    // Still one: the click on empty space adds no report, not even a null one.
    EXPECT_EQ(mLog.mDoubleClicked.size(), 1u);
}

} // namespace
