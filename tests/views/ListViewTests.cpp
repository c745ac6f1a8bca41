/*
 * Runs the outline view and table view bases side by side through Alt-click editing, hover
 * redraws, the stored double-click action and editing notices, then checks how a panel follows a
 * registry colour. The fixture builds one recording subclass of each view, gives each a small
 * model of its own and sets a single recorder as delegate of both. Several cases loop over the two
 * views and compare what reached that recorder, so the list of questions has to be cleared before
 * each round. Mouse and hover input goes to the viewport, since the views work in viewport
 * coordinates.
 */
#include "../WidgetTestSupport.h"
#include "toolbox/CColorRegistry.h"
#include "views/HYOutlineView.h"
#include "views/HYPanel.h"
#include "views/HYTableView.h"

#include <QApplication>
#include <QLineEdit>
#include <QStandardItemModel>

#include <memory>

namespace {

// The parent owns the model, so it is deleted together with the view that is passed in. Texts name
// their place: row 1, column 0 reads "cell 1.0".
QStandardItemModel* sModel(QObject* parent)
{
    auto* model = new QStandardItemModel(3, 2, parent);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 2; ++column)
            model->setItem(row, column, new QStandardItem(QString("cell %1.%2").arg(row).arg(column)));
    return model;
}

// The open cell editor of a list, if any.
QLineEdit* sEditor(QAbstractItemView* view)
{
    // A closed editor can stay behind as a hidden child until its deferred deletion runs, so a
    // line edit counts only while it is visible.
    for (QLineEdit* editor : view->viewport()->findChildren<QLineEdit*>())
        if (editor->isVisible())
            return editor;
    return nullptr;
}

bool sIsEditing(QAbstractItemView* view)
{
    return sEditor(view) != nullptr;
}

// A delegate of both kinds that answers as told and remembers what it was asked and when.
struct SRecorder : HYOutlineViewDelegate, HYTableViewDelegate
{
    bool outlineViewShouldEditTableColumn(HYOutlineView*, int column, const QModelIndex& item) override
    {
        // An invalid item is noted as row -1, which lets the outline's questions be compared with
        // the table's, where the row arrives as a plain number.
        mAsked.push_back({column, item.isValid() ? item.row() : -1});
        return mAnswer;
    }
    bool tableViewShouldEditTableColumn(HYTableView*, int column, int row) override
    {
        mAsked.push_back({column, row});
        return mAnswer;
    }
    void hyTableViewWillBeginEditing(HYTableView* view) override
    {
        // The suffix tells whether an editor was already visible when the notice arrived, and so
        // on which side of the editor's opening it fell.
        mNotices.push_back(sIsEditing(view) ? "will, editing" : "will");
    }
    void hyTableViewDidBeginEditing(HYTableView* view) override
    {
        mNotices.push_back(sIsEditing(view) ? "did, editing" : "did");
    }

    bool mAnswer = true;
    // Pairs are (column, row), the reverse of the (row, column) pairs in mRedrawn below.
    std::vector<std::pair<int, int>> mAsked;
    std::vector<std::string> mNotices;
};

// The cells each list marks for redrawing, as (row, column).
template <class View> class RedrawRecording : public View
{
public:
    std::vector<std::pair<int, int>> mRedrawn;

protected:
    // Notes the cell first and then passes the point on, so the view still redraws as it would
    // without the recording. A point that hits no cell leaves no entry.
    void redrawCellAtPoint(const QPoint& point) override
    {
        QModelIndex index = this->indexAt(point);
        if (index.isValid())
            mRedrawn.emplace_back(index.row(), index.column());
        View::redrawCellAtPoint(point);
    }
};

using RecordingOutline = RedrawRecording<HYOutlineView>;
using RecordingTable = RedrawRecording<HYTableView>;

class ListViewTests : public uitest::WidgetTest
{
protected:
    void SetUp() override
    {
        uitest::WidgetTest::SetUp();
        mOutline = std::make_unique<RecordingOutline>();
        mTable = std::make_unique<RecordingTable>();
        for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(mOutline.get()),
                                        static_cast<QAbstractItemView*>(mTable.get())}) {
            // The view is handed in as the model's parent, so each list has a model of its own and
            // neither needs freeing here.
            view->setModel(sModel(view));
            view->setSelectionBehavior(QAbstractItemView::SelectRows);
            view->resize(360, 200);
            view->show();
        }
        // A stretched last section would fill the rest of the 360 pixels. With it off, two columns
        // of 100 end at x = 200, and the click at x = 300 further down falls beside them.
        mOutline->header()->setStretchLastSection(false);
        mOutline->setColumnWidth(0, 100);
        mOutline->setColumnWidth(1, 100);
        mTable->setColumnWidth(0, 100);
        mTable->setColumnWidth(1, 100);
        mOutline->setOutlineViewDelegate(&mRecorder);
        mTable->setTableViewDelegate(&mRecorder);
        mOutline->setAllowsOptionClickEdit(true);
        mTable->setAllowsOptionClickEdit(true);
        uitest::pumpUntil([&] { return mOutline->isVisible() && mTable->isVisible(); });
    }
    void TearDown() override
    {
        // The action is stored outside the views and would outlast them, so a value of 3 set by
        // one test could otherwise still be there for the next.
        CPreferences::removeValue(SPref{kDataBrowserDoubleClickActionKey});
        uitest::WidgetTest::TearDown();
    }

    // The centre of a cell of each list, in its viewport.
    QPoint cellPoint(QAbstractItemView* view, int row, int column)
    {
        return view->visualRect(view->model()->index(row, column)).center();
    }

    std::unique_ptr<RecordingOutline> mOutline;
    std::unique_ptr<RecordingTable> mTable;
    SRecorder mRecorder;
};

// Only Alt on its own asks the delegate. Alt joined by Shift, Control or the keypad flag takes the
// path of an ordinary click, which selects row 1 and asks nothing.
TEST_F(ListViewTests, AnAltClickAsksTheDelegateAndEditsOtherModifiersClickPlainly)
{
    struct SCase
    {
        Qt::KeyboardModifiers mModifiers;
        bool mAsks;
    };
    const SCase cases[] = {
        {Qt::AltModifier, true},
        {Qt::AltModifier | Qt::ShiftModifier, false},
        {Qt::AltModifier | Qt::ControlModifier, false},
        {Qt::AltModifier | Qt::KeypadModifier, false},
        {Qt::NoModifier, false},
    };
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(mOutline.get()), static_cast<QAbstractItemView*>(mTable.get())}) {
        for (const SCase& test : cases) {
            SCOPED_TRACE(std::string(view->metaObject()->className()) + " " +
                         std::to_string(int(test.mModifiers)));
            mRecorder.mAsked.clear();
            view->clearSelection();
            view->setFocus();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, test.mModifiers, cellPoint(view, 1, 1));
            if (test.mAsks) {
                // An ASSERT, because the next line reads element 0 and would run off an empty
                // list.
                ASSERT_EQ(mRecorder.mAsked.size(), 1u);
                EXPECT_EQ(mRecorder.mAsked[0], std::make_pair(1, 1));
                EXPECT_TRUE(sIsEditing(view));
                uitest::saveGrab(view, "editing");
                // Leave the editor.
                QTest::keyClick(sEditor(view), Qt::Key_Escape);
            } else {
                EXPECT_TRUE(mRecorder.mAsked.empty());
                EXPECT_TRUE(view->selectionModel()->isRowSelected(1, QModelIndex())) << "an ordinary click";
            }
        }
    }
}

// A refusal ends the click: neither an editor nor a selection comes of it. The delegate is still
// asked for clicks beside the cells, with -1 for whichever part was not hit.
TEST_F(ListViewTests, ARefusedAltClickSelectsNothingAndOutsideTheCellsHandsNoColumnOrItem)
{
    mRecorder.mAnswer = false;
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(mOutline.get()), static_cast<QAbstractItemView*>(mTable.get())}) {
        SCOPED_TRACE(view->metaObject()->className());
        mRecorder.mAsked.clear();
        QPoint inCell = cellPoint(view, 2, 0);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::AltModifier, inCell);
        EXPECT_FALSE(view->selectionModel()->hasSelection());
        EXPECT_FALSE(sIsEditing(view));
        // Right of the last column on row 2, then below the last row in column 0.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::AltModifier, QPoint(300, inCell.y()));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::AltModifier, QPoint(inCell.x(), 190));
        ASSERT_EQ(mRecorder.mAsked.size(), 3u);
        EXPECT_EQ(mRecorder.mAsked[0], std::make_pair(0, 2));
        // Both columns end at 200, so x = 300 has no column, while the height is still that of row
        // 2.
        EXPECT_EQ(mRecorder.mAsked[1], std::make_pair(-1, 2));
        // At y = 190 the three rows are over, so column 0 comes with no row. For the outline this
        // is an invalid item, which the recorder turns into -1.
        EXPECT_EQ(mRecorder.mAsked[2], std::make_pair(0, -1));
        EXPECT_FALSE(view->selectionModel()->hasSelection());
    }
}

TEST_F(ListViewTests, HoverRedrawsTheOldAndTheNewCellAndTheLastOnLeaving)
{
    for (auto [view, redrawn] :
         {std::make_pair(static_cast<QAbstractItemView*>(mOutline.get()), &mOutline->mRedrawn),
          std::make_pair(static_cast<QAbstractItemView*>(mTable.get()), &mTable->mRedrawn)}) {
        SCOPED_TRACE(view->metaObject()->className());
        QPoint first = cellPoint(view, 0, 0);
        QPoint second = cellPoint(view, 1, 1);
        QEnterEvent enter(first, view->viewport()->mapToGlobal(first), view->viewport()->mapToGlobal(first));
        QApplication::sendEvent(view->viewport(), &enter);
        QMouseEvent move(QEvent::MouseMove, second, view->viewport()->mapToGlobal(second), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(view->viewport(), &leave);
        // Entering marks (0, 0). The move marks the old cell (0, 0) and then the new one (1, 1),
        // and leaving marks (1, 1) again so that its highlight can go.
        const std::vector<std::pair<int, int>> expected = {{0, 0}, {0, 0}, {1, 1}, {1, 1}};
        EXPECT_EQ(*redrawn, expected);
    }
}

TEST_F(ListViewTests, TheBasesHaveNoPerCellMenu)
{
    EXPECT_EQ(mOutline->menuForTableColumn(0, mOutline->model()->index(0, 0)), nullptr);
    EXPECT_EQ(mTable->menuForTableColumn(0, 0), nullptr);
    QPoint point = cellPoint(mTable.get(), 0, 0);
    // A context menu event over a cell whose menu is null must open no popup at all.
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, mTable->viewport()->mapToGlobal(point));
    QApplication::sendEvent(mTable->viewport(), &event);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(ListViewTests, OneStoredDoubleClickActionServesBothClasses)
{
    CPreferences::removeValue(SPref{kDataBrowserDoubleClickActionKey});
    // With nothing stored both classes report 1. A stored 0 is a value of its own and reads back
    // as 0 instead of falling back to 1.
    EXPECT_EQ(HYOutlineView::doubleClickAction(), 1u);
    EXPECT_EQ(HYTableView::doubleClickAction(), 1u);
    HYTableView::setDoubleClickAction(0);
    EXPECT_EQ(HYOutlineView::doubleClickAction(), 0u);
    HYOutlineView::setDoubleClickAction(3);
    EXPECT_EQ(HYTableView::doubleClickAction(), 3u);
}

TEST_F(ListViewTests, TheTablesEditingNoticesBracketTheEditor)
{
    QTest::mouseClick(mTable->viewport(), Qt::LeftButton, Qt::AltModifier, cellPoint(mTable.get(), 0, 1));
    // At the first notice no editor is visible yet, at the second it is.
    EXPECT_EQ(mRecorder.mNotices, std::vector<std::string>({"will", "did, editing"}));

    // Without a delegate editing still starts.
    QTest::keyClick(sEditor(mTable.get()), Qt::Key_Escape);
    mTable->setTableViewDelegate(nullptr);
    // Column first, then row: the model has a row 2 but no column 2.
    mTable->editColumn(0, 2, nullptr);
    EXPECT_TRUE(sIsEditing(mTable.get()));
}

TEST_F(ListViewTests, APanelFollowsOnlyTheWindowBackgroundColour)
{
    CColorRegistry registry;
    registry.addColorGroup(CColorRegistry::kWindowColorGroupID, 0)
        .addColorID(CColorRegistry::kWindowBackgroundColorID);
    // Set before the panel is built and dropped only after the inner block has destroyed it, so
    // the panel never outlives the registry it follows.
    HYPanel::setColorRegistry(&registry);
    {
        HYPanel panel;
        panel.resize(120, 80);
        panel.show();
        EXPECT_TRUE(panel.windowFlags().testFlag(Qt::Tool));
        // Until a colour is set for the background the panel's view is fully transparent.
        EXPECT_EQ(panel.colorView()->color().alpha(), 0);
        registry.setColor(CColorRegistry::kWindowColorGroupID, CColorRegistry::kWindowBackgroundColorID,
                          CColor(CColor::kModelRGB, 0.0f, 0.5f, 0.0f, 1.0f));
        EXPECT_EQ(panel.colorView()->color(), QColor::fromRgbF(0.0f, 0.5f, 0.0f, 1.0f));
        // Another colour of the same group changes too, and the panel has to keep its green.
        registry.setColor(CColorRegistry::kWindowColorGroupID, 'Othr',
                          CColor(CColor::kModelRGB, 1.0f, 0.0f, 0.0f, 1.0f));
        EXPECT_EQ(panel.colorView()->color(), QColor::fromRgbF(0.0f, 0.5f, 0.0f, 1.0f));
        uitest::saveGrab(&panel, "green");
    }
    // The registry is a local of this test, so the class must let go of its address before the
    // function returns.
    HYPanel::setColorRegistry(nullptr);
}

} // namespace
