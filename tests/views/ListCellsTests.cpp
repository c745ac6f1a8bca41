/*
 * Checks the cells that draw an icon, a text and buttons in a list, in two ways. Rectangles and
 * hit results are asked of a cell directly, with plain bounds and no view. Drawing and clicks are
 * tested in a shown table or tree, where each image is one solid colour, so that a single pixel
 * read from a grab of the viewport tells which image was drawn there. The button tests share a
 * fixture whose cell records each action it sends, and the pointer is put back in a corner after
 * each test.
 */
#include "../WidgetTestSupport.h"
#include "views/ListCells.h"

#include <QCursor>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>

#include <memory>

namespace {

QPixmap sSolid(int width, int height, const QColor& color)
{
    QPixmap pixmap(width, height);
    pixmap.fill(color);
    return pixmap;
}

// The parent owns the model and the model owns its items, so callers delete neither. Whether the
// items are editable matters because a cell's hit test tells editable text from read-only text.
QStandardItemModel* sCellsModel(QObject* parent, int rows, bool editable)
{
    auto* model = new QStandardItemModel(rows, 1, parent);
    for (int row = 0; row < rows; ++row) {
        auto* item = new QStandardItem(QString("Row %1").arg(row));
        item->setEditable(editable);
        model->setItem(row, 0, item);
    }
    return model;
}

// The colour the list shows at a point of its viewport.
QColor sColorAt(QAbstractItemView* view, const QPointF& point)
{
    // The grab paints the viewport anew, so a change of state can be checked at once, without
    // waiting for the event loop to repaint.
    return view->viewport()->grab().toImage().pixelColor(point.toPoint());
}

class ListCellsTests : public uitest::WidgetTest
{
protected:
    void TearDown() override
    {
        // The pointer is shared by the whole process: left over a button, it could make the next
        // test's cell show its hover image.
        QCursor::setPos(0, 0);
        uitest::WidgetTest::TearDown();
    }
};

TEST_F(ListCellsTests, TheIconIsLimitedToTheMaximumAndTheRowAndCentredWithTheTextAfterIt)
{
    struct SCase
    {
        QSizeF mMaximum;
        QRectF mImage;
        QRectF mTitle;
    };
    // Bounds {10, 20, 200, 17}, spacings 2 and 3, a 32 x 32 icon.
    const SCase cases[] = {
        {QSizeF(14, 14), QRectF(12, 22, 14, 14), QRectF(29, 20, 181, 17)},
        {QSizeF(0, 0), QRectF(12, 20, 32, 17), QRectF(47, 20, 163, 17)},
    };
    ImageAndTextCell cell;
    cell.setImageLeftSpacing(2);
    cell.setImageRightSpacing(3);
    QPixmap icon = sSolid(32, 32, Qt::red);
    const QRectF bounds(10, 20, 200, 17);
    // In the first case the icon starts at 10 + 2 = 12 and is cut to 14 x 14; centring gives y 20
    // + 1.5, rounded to 22. The text starts at 12 + 14 + 3 = 29 and keeps the 181 left up to 210.
    // In the second, a maximum of zero sets no limit: the width stays 32, the row alone cuts the
    // height to 17, and the text starts at 12 + 32 + 3 = 47.
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mMaximum.width());
        cell.setImageMaxSize(test.mMaximum);
        EXPECT_EQ(cell.imageRectForBounds(bounds, icon), test.mImage);
        EXPECT_EQ(cell.titleRectForBounds(bounds, icon), test.mTitle);
    }
    // Without an icon the spacings are dropped too, so the text gets the whole bounds.
    EXPECT_TRUE(cell.imageRectForBounds(bounds, QPixmap()).isNull());
    EXPECT_EQ(cell.titleRectForBounds(bounds, QPixmap()), bounds);
}

TEST_F(ListCellsTests, AnIconCellDrawsTheIconInItsRectangle)
{
    QTableView table;
    table.setModel(sCellsModel(&table, 2, false));
    // The row height is fixed so that the pixel offsets checked below do not change with the font
    // or the style.
    table.verticalHeader()->setDefaultSectionSize(17);
    table.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table.horizontalHeader()->setStretchLastSection(true);
    auto* cell = new ImageAndTextCell(&table);
    cell->setImage(sSolid(32, 32, QColor(200, 0, 0)));
    cell->setImageMaxSize(QSizeF(14, 14));
    cell->setImageLeftSpacing(2);
    table.setItemDelegate(cell);
    table.resize(240, 100);
    table.show();
    QRect row = table.visualRect(table.model()->index(0, 0));
    // 14 x 14 at y + 2: the rows just inside it are the icon's, the rows just outside are not.
    EXPECT_EQ(sColorAt(&table, QPointF(row.x() + 3, row.y() + 2)), QColor(200, 0, 0));
    // The last pixel of the icon in both directions: it starts at offset 2 and is 14 long, so it
    // covers 2 to 15. Offset 17 is therefore already outside.
    EXPECT_EQ(sColorAt(&table, QPointF(row.x() + 15, row.y() + 15)), QColor(200, 0, 0));
    EXPECT_NE(sColorAt(&table, QPointF(row.x() + 3, row.y() + 1)), QColor(200, 0, 0));
    EXPECT_NE(sColorAt(&table, QPointF(row.x() + 17, row.y() + 8)), QColor(200, 0, 0));
    uitest::saveGrab(&table, "icons");
}

TEST_F(ListCellsTests, AButtonCellPutsTheButtonAtTheRightBeforeAMargin)
{
    TextAndButtonCell cell;
    cell.setButtonNormalImage(sSolid(12, 12, Qt::blue));
    const QRectF bounds(5, 10, 200, 17);
    // The bounds end at 205; a margin of 3 and a width of 12 put the button at 190. Its y is 10 +
    // 2.5, rounded to 13. The text ends where the button starts, which leaves 190 - 5 = 185.
    EXPECT_EQ(cell.imageRectForBounds(bounds), QRectF(190, 13, 12, 12));
    EXPECT_EQ(cell.titleRectForBounds(bounds), QRectF(5, 10, 185, 17));

    // A cell without a normal image has no button, so no room or margin is kept for one.
    TextAndButtonCell plain;
    EXPECT_TRUE(plain.imageRectForBounds(bounds).isNull());
    EXPECT_EQ(plain.titleRectForBounds(bounds), bounds);
}

TEST_F(ListCellsTests, EachCellAnswersWhichPartAClickReaches)
{
    QStandardItemModel model(1, 2);
    auto* fixed = new QStandardItem("fixed");
    fixed->setEditable(false);
    model.setItem(0, 0, fixed);
    model.setItem(0, 1, new QStandardItem("editable"));
    const QModelIndex readOnly = model.index(0, 0);
    const QModelIndex editable = model.index(0, 1);
    // With these bounds the button of the button cell covers x 185 to 197, and the two-button
    // cell's buttons cover 170 to 180 and 180 to 200. The points below are chosen to fall inside
    // those ranges, or at 5 on the icon and at 50 on the text.
    const QRectF bounds(0, 0, 200, 17);
    QPixmap icon = sSolid(16, 16, Qt::red);

    ImageAndTextCell iconCell;
    iconCell.setImage(icon);
    TextAndButtonCell buttonCell;
    buttonCell.setButtonNormalImage(sSolid(12, 12, Qt::blue));
    ImageAndTextAndButtonAndButtonCell twoButtons;
    twoButtons.setImage(icon);
    twoButtons.button1().mNormalImage = sSolid(10, 10, Qt::green);
    twoButtons.button2().mNormalImage = sSolid(20, 10, Qt::yellow);

    struct SCase
    {
        const char* mWhat;
        unsigned mHit;
        unsigned mExpected;
    };
    const SCase cases[] = {
        {"icon of the icon cell", iconCell.hitTest({5, 8}, bounds, editable), kCellHitContentArea},
        {"read-only text of the icon cell", iconCell.hitTest({50, 8}, bounds, readOnly), kCellHitContentArea},
        {"editable text of the icon cell", iconCell.hitTest({50, 8}, bounds, editable),
         kCellHitContentArea | kCellHitEditableTextArea},
        {"the button of the button cell", buttonCell.hitTest({190, 8}, bounds, editable),
         kCellHitContentArea | kCellHitTrackableArea},
        {"read-only text of the button cell", buttonCell.hitTest({50, 8}, bounds, readOnly),
         kCellHitContentArea},
        {"icon of the two-button cell", twoButtons.hitTest({5, 8}, bounds, editable), kCellHitContentArea},
        {"read-only text of the two-button cell", twoButtons.hitTest({50, 8}, bounds, readOnly),
         kCellHitContentArea},
        {"button 1", twoButtons.hitTest({175, 8}, bounds, readOnly),
         kCellHitContentArea | kCellHitTrackableArea},
        {"button 2", twoButtons.hitTest({195, 8}, bounds, readOnly),
         kCellHitContentArea | kCellHitTrackableArea},
    };
    for (const SCase& test : cases)
        EXPECT_EQ(test.mHit, test.mExpected) << test.mWhat;
    // Each slot is as wide as its own image and as tall as the row, and the second ends at the
    // right edge with no margin, unlike the single button above.
    EXPECT_EQ(twoButtons.button1RectForBounds(bounds), QRectF(170, 0, 10, 17));
    EXPECT_EQ(twoButtons.button2RectForBounds(bounds), QRectF(180, 0, 20, 17));
}

class ButtonTableTests : public ListCellsTests
{
protected:
    void SetUp() override
    {
        ListCellsTests::SetUp();
        mTable = std::make_unique<QTableView>();
        mTable->setModel(sCellsModel(mTable.get(), 3, false));
        mTable->horizontalHeader()->setStretchLastSection(true);
        // A view does not take ownership of its delegate, so the table is made the cell's parent
        // and deletes it.
        mCell = new TextAndButtonCell(mTable.get());
        mCell->setButtonNormalImage(sSolid(12, 12, kNormal));
        mCell->setButtonPressedImage(sSolid(12, 12, kPressed));
        mCell->setButtonOverImage(sSolid(12, 12, kOver));
        mCell->setButtonTargetAction([this](QStyledItemDelegate* cell) { mSent.push_back(cell); });
        mTable->setItemDelegate(mCell);
        mTable->resize(260, 120);
        mTable->show();
        // The tests take positions from the table's row rectangles, so they wait until it is on
        // screen.
        uitest::pumpUntil([&] { return mTable->isVisible(); });
    }

    QPointF buttonCentre(int row) const
    {
        // Asks the cell itself where it puts the button for this row, so the tests follow its
        // layout and do not repeat it. The table must be shown first, since the column is
        // stretched to its width.
        return mCell->imageRectForBounds(QRectF(mTable->visualRect(mTable->model()->index(row, 0)))).center();
    }

    static constexpr QColor kNormal = QColor(0, 0, 200);
    static constexpr QColor kPressed = QColor(200, 0, 0);
    static constexpr QColor kOver = QColor(0, 160, 0);
    std::unique_ptr<QTableView> mTable;
    TextAndButtonCell* mCell = nullptr;
    std::vector<QStyledItemDelegate*> mSent;
};

TEST_F(ButtonTableTests, AClickReleasedOnTheButtonSendsItsActionOnceReleasedOutsideNothing)
{
    QWidget* viewport = mTable->viewport();
    // Rounded once, so the mouse events and the colour checks use the very same pixel.
    QPoint button = buttonCentre(1).toPoint();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, button);
    // The press just changes the look; the action is expected after the release.
    EXPECT_TRUE(mCell->buttonIsPressed());
    EXPECT_EQ(sColorAt(mTable.get(), button), kPressed);
    EXPECT_EQ(sColorAt(mTable.get(), buttonCentre(0)), kNormal) << "only the clicked row shows it pressed";
    uitest::saveGrab(mTable.get(), "pressed");
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, button);
    ASSERT_EQ(mSent.size(), 1u);
    EXPECT_EQ(mSent[0], mCell);
    EXPECT_FALSE(mCell->buttonIsPressed());

    // Dragged off the button and released there.
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, button);
    // Built by hand to be a drag: no button changes in this event, but the left one is named as
    // held. The y stays the same, so leaving the button sideways is what ends the pressed look.
    QMouseEvent away(QEvent::MouseMove, QPointF(20, button.y()),
                     viewport->mapToGlobal(QPointF(20, button.y())), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewport, &away);
    EXPECT_FALSE(mCell->buttonIsPressed());
    EXPECT_EQ(sColorAt(mTable.get(), button), kNormal);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(20, button.y()));
    // The one entry is from the first click; this release adds nothing.
    EXPECT_EQ(mSent.size(), 1u);
    EXPECT_FALSE(mCell->buttonIsPressed());
    // A press beside the button is the list's: it selects the row.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(20, button.y()));
    EXPECT_EQ(mSent.size(), 1u);
    EXPECT_TRUE(mTable->selectionModel()->isRowSelected(1, QModelIndex()));
}

TEST_F(ButtonTableTests, TheHoverImageShowsWhileThePointerIsOverTheButton)
{
    QPoint button = buttonCentre(2).toPoint();
    QCursor::setPos(mTable->viewport()->mapToGlobal(button));
    // Stops here if the platform refuses to move the pointer, since the colours below would then
    // fail for a reason that has nothing to do with the cell.
    ASSERT_EQ(mTable->viewport()->mapFromGlobal(QCursor::pos()), button) << "the platform places the pointer";
    // No events are pumped between the move and the grab, so the right image has to show in the
    // very next painting.
    EXPECT_EQ(sColorAt(mTable.get(), button), kOver);
    EXPECT_EQ(sColorAt(mTable.get(), buttonCentre(1)), kNormal);
    uitest::saveGrab(mTable.get(), "hover");
    QCursor::setPos(mTable->viewport()->mapToGlobal(QPoint(20, button.y())));
    EXPECT_EQ(sColorAt(mTable.get(), button), kNormal);
}

TEST_F(ListCellsTests, TheTwoButtonCellDrawsItsButtonsInSlotsRightOfTheTextAtTheIconsSize)
{
    QTreeView tree;
    auto* model = new QStandardItemModel(&tree);
    auto* group = new QStandardItem("Library");
    group->appendRow(new QStandardItem("Smart set"));
    group->appendRow(new QStandardItem("Set"));
    model->appendRow(group);
    tree.setModel(model);
    tree.header()->hide();
    auto* cell = new ImageAndTextAndButtonAndButtonCell(&tree);
    cell->setImage(sSolid(16, 16, QColor(120, 80, 0)));
    cell->setImageMaxSize(QSizeF(14, 14));
    cell->setImageLeftSpacing(2);
    cell->setImageRightSpacing(3);
    cell->button1().mNormalImage = sSolid(18, 18, QColor(0, 0, 200));
    cell->button1().mOverImage = sSolid(18, 18, QColor(0, 160, 0));
    cell->button2().mNormalImage = sSolid(20, 20, QColor(200, 0, 200));
    tree.setItemDelegate(cell);
    tree.resize(260, 120);
    // The row measured below is a child of the group, and a row under a closed parent has an empty
    // rectangle.
    tree.expandAll();
    tree.show();
    uitest::pumpUntil([&] { return tree.isVisible(); });

    QRectF bounds(tree.visualRect(model->index(0, 0, group->index())));
    // The same icon the cell draws with, so the rectangles computed here match the painted ones.
    QPixmap icon = cell->image();
    QRectF title = cell->titleRectForBounds(bounds, icon);
    QRectF iconRect = cell->imageRectForBounds(bounds, icon);
    // The 38 is the sum of the two slots, 18 and 20, which are the images' full widths even though
    // both are drawn smaller.
    EXPECT_EQ(title.x() + title.width(), bounds.x() + bounds.width() - 38);
    // Slot 1 starts right of the text, slot 2 18 points on; each image is drawn 14 x 14 at the icon's y.
    QPointF inButton1(title.x() + title.width() + 7, iconRect.center().y());
    // The 7 is half the drawn width of 14, so each point lies in the middle of its button.
    QPointF inButton2(title.x() + title.width() + 18 + 7, iconRect.center().y());
    EXPECT_EQ(sColorAt(&tree, inButton1), QColor(0, 0, 200));
    EXPECT_EQ(sColorAt(&tree, inButton2), QColor(200, 0, 200));
    // Nine further on is 16 from the start of the slot: past the 14 that are drawn, yet inside the
    // slot of 20, where an image at its own width would still show.
    EXPECT_NE(sColorAt(&tree, QPointF(inButton2.x() + 9, inButton2.y())), QColor(200, 0, 200))
        << "drawn at the icon's width, not the image's";

    // Button 1 alone has a hover image, so the pointer goes there.
    QCursor::setPos(tree.viewport()->mapToGlobal(inButton1.toPoint()));
    EXPECT_EQ(sColorAt(&tree, inButton1), QColor(0, 160, 0));
    uitest::saveGrab(&tree, "hover");
}

} // namespace
