/*
 * Drives the inspector's metadata table with mouse and key events, then checks both what the rows
 * show and what reaches the tags of the assets. The fixture makes three assets with different
 * titles, and showPane puts the inspector into an active window with some or all of them selected.
 * An editor confirmed with Return commits from the event loop, so tests pump events until it is
 * gone before they judge the result. A listener counts the assets-updated events, which shows
 * whether an edit was announced once or not at all. Tests that show the pane several times drop
 * controller and window after each pass.
 */
#include "../EditorWarnings.h"
#include "MediaInfoTestSupport.h"

#include "tags/id3/CID3TagMetadataItems.h"
#include "tags/id3/ID3TagFrameRecords.h"
#include "views/HYTableView.h"
#include "views/ListCells.h"
#include "views/MenuAdditions.h"

#include <QHeaderView>

#include <algorithm>
#include <map>

using namespace mediainfotest;

namespace {

// Holds the assets, the window and the caught editor warnings for one test. The double-click
// action is shared by all tables of the process, so it is saved before a test and put back after
// it.
class MediaInfoMetadataPaneTests : public InspectorTest
{
protected:
    void SetUp() override
    {
        InspectorTest::SetUp();
        mDoubleClickAction = HYTableView::doubleClickAction();
        CMediaAssetLibrary* library = makeLibrary("Lib");
        // The order matters: the first asset's title is the one an editor starts from, and the
        // expected lists follow this order.
        for (const char* title : {"Alpha", "Beta", "Gamma"}) {
            CMediaAsset* asset = handMadeAsset(library, std::string(title) + ".wav", {44100});
            asset->setString('TIT2', CString(title));
            mAssets.push_back(asset);
        }
    }
    void TearDown() override
    {
        HYTableView::setDoubleClickAction(mDoubleClickAction);
        // The window goes before the warnings are read, so that one raised while it closes is
        // still counted.
        mWindow.reset();
        // An editor the table lost while committing it is only ever told by this warning.
        EXPECT_EQ(mEditorWarnings.take(), std::vector<std::string>());
        InspectorTest::TearDown();
    }

    // The inspector in a shown window, on the ID3 pane (after the second family when asked), of the first
    // assets selected (all when not told).
    MediaInfoMediaAssetsMetadataPaneView* showPane(UInt32 familyID = kID3TagFamilyID,
                                                   size_t selectedCount = size_t(-1))
    {
        // Both families are offered, so that a test can switch from one to the other in the same
        // inspector.
        MediaInfosViewController& inspector = controller({'INFO', kID3TagFamilyID});
        TPtrArray<CMediaInfo*> selection;
        // The default count is the largest size_t, so the smaller number, the count of assets,
        // wins and all are selected; a count of 1 takes only the first.
        for (size_t i = 0; i < std::min(selectedCount, mAssets.size()); i++)
            selection.add(mAssets[i]);
        inspector.setMediaInfos(selection);
        mWindow = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(mWindow.get());
        // The layout makes the view a child of the window, so destroying the window destroys the
        // view too while it is still there.
        layout->addWidget(inspector.view());
        mWindow->resize(460, 520);
        mWindow->show();
        mWindow->activateWindow();
        // Without an active window the focus and key events of the tests would not arrive. An
        // EXPECT is used because an ASSERT cannot return from a function that has a result.
        EXPECT_TRUE(QTest::qWaitForWindowActive(mWindow.get()));
        choosePane(assetsView(), familyName(familyID));
        // The layout settles (the scroll bar takes its room) before anything is clicked.
        uitest::pumpFor(0.1);
        return assetsView()->mediaInfoMediaAssetsMetadataPaneView();
    }

    // Column 1 holds the values and column 0 the labels of the items. The row is the one on screen
    // now, so it must be looked up again after a sort or a refresh.
    static std::string valueAt(MediaInfoMediaAssetsMetadataPaneView* pane, int row)
    {
        QAbstractItemModel* model = pane->tableView()->model();
        return model->data(model->index(row, 1)).toString().toStdString();
    }

    // Gives a point in the viewport's coordinates, so clicks have to be sent to the viewport and
    // not to the table. The row is scrolled into view first, since a point outside the visible
    // part could not be clicked.
    static QPoint centreOf(MediaInfoMediaAssetsMetadataPaneView* pane, int row, int column)
    {
        HYTableView* table = pane->tableView();
        // The columns settle once the scroll bar has taken its room.
        QCoreApplication::sendPostedEvents();
        table->scrollTo(table->model()->index(row, column));
        return table->visualRect(table->model()->index(row, column)).center();
    }

    // The editor shown in the table; a closed one is hidden until it is deleted.
    static QLineEdit* openEditor(MediaInfoMediaAssetsMetadataPaneView* pane)
    {
        // Editors are children of the viewport. The result is null when none is visible, which the
        // tests use both to wait for the end of an edit and to check that none began.
        for (QLineEdit* editor : pane->tableView()->viewport()->findChildren<QLineEdit*>())
            if (editor->isVisible())
                return editor;
        return nullptr;
    }

    std::vector<std::string> titles() const
    {
        std::vector<std::string> result;
        for (CMediaAsset* asset : mAssets)
            result.push_back(sUTF8(asset->getString('TIT2')));
        return result;
    }

    // Covers all assets and not just the selected ones, so a write that went too far shows up.
    std::vector<std::string> valuesOf(UInt32 itemID) const
    {
        std::vector<std::string> result;
        for (CMediaAsset* asset : mAssets)
            result.push_back(sUTF8(asset->getString(itemID)));
        return result;
    }

    CEditorWarnings mEditorWarnings;
    std::vector<CMediaAsset*> mAssets;
    std::unique_ptr<QWidget> mWindow;
    UInt32 mDoubleClickAction = 1;
};

} // namespace

TEST_F(MediaInfoMetadataPaneTests, RowsAreTheFamilysShownItemsWithCommonValuesAndAreNeverSelected)
{
    MediaInfoMediaAssetsMetadataPaneView* pane = showPane();
    // The expected rows come from the registry itself, so the test holds no list that must follow
    // each new item.
    TPtrArray<const CMetadataItem*> expected = CHYMetadataRegistry::getSharedRegistry().getItemsOfFamily(
        kID3TagFamilyID, CMetadataRegistry::kListFlagDisplayableOrCustomEditor, 0);
    EXPECT_EQ(pane->metadataItems().getCount(), expected.getCount());
    EXPECT_EQ(pane->tableView()->model()->headerData(0, Qt::Horizontal).toString().toStdString(),
              familyName(kID3TagFamilyID));
    EXPECT_EQ(valueAt(pane, rowOf(pane, 'TIT2')), "<multiple values>");
    EXPECT_EQ(pane->tableView()
                  ->model()
                  ->data(pane->tableView()->model()->index(rowOf(pane, 'TIT2'), 1), Qt::ToolTipRole)
                  .toString()
                  .toStdString(),
              "<multiple values>");

    // A click on the label must neither select the row nor open an editor.
    QTest::mouseClick(pane->tableView()->viewport(), Qt::LeftButton, {},
                      centreOf(pane, rowOf(pane, 'TIT2'), 0));
    EXPECT_FALSE(pane->tableView()->selectionModel()->hasSelection());
    EXPECT_EQ(openEditor(pane), nullptr);
    uitest::saveGrab(mWindow.get(), "id3-pane");
}

TEST_F(MediaInfoMetadataPaneTests, EditingDifferingValuesStartsFromTheFirstAndWritesAll)
{
    const struct
    {
        const char* mName;
        // Each way must leave an editor open on the value column of the given row; what follows is
        // the same for all of them.
        std::function<void(MediaInfoMediaAssetsMetadataPaneView*, int row)> mOpen;
    } ways[] = {
        {"double-click",
         [](MediaInfoMediaAssetsMetadataPaneView* pane, int row) {
             // Only this way depends on the double-click action, so it sets the value that means
             // editing.
             HYTableView::setDoubleClickAction(1);
             // A person's double click: a click, then the second press that the platform reports as one.
             QTest::mouseClick(pane->tableView()->viewport(), Qt::LeftButton, {}, centreOf(pane, row, 1));
             QTest::mouseDClick(pane->tableView()->viewport(), Qt::LeftButton, {}, centreOf(pane, row, 1));
         }},
        {"alt-click",
         [](MediaInfoMediaAssetsMetadataPaneView* pane, int row) {
             QTest::mouseClick(pane->tableView()->viewport(), Qt::LeftButton, Qt::AltModifier,
                               centreOf(pane, row, 1));
         }},
        {"return",
         [](MediaInfoMediaAssetsMetadataPaneView* pane, int row) {
             // Return acts on the current cell, so the value column has to be made current first.
             pane->tableView()->setFocus();
             pane->tableView()->setCurrentIndex(pane->tableView()->model()->index(row, 1));
             QTest::keyClick(pane->tableView(), Qt::Key_Return);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.mName);
        // The pass before has written "Same" to all three, so the differing titles are put back.
        mAssets[0]->setString('TIT2', CString("Alpha"));
        mAssets[1]->setString('TIT2', CString("Beta"));
        mAssets[2]->setString('TIT2', CString("Gamma"));
        MediaInfoMediaAssetsMetadataPaneView* pane = showPane();
        // The window refreshes the inspector on each assets-updated event, inside the commit.
        CAssetsUpdatedListener updates;
        // The listener begins after the titles are set and ends with the pass, so it counts only
        // events of this edit.
        updates.mOnEvent = [&] { controller().currentMediaInfosUpdated(); };
        int row = rowOf(pane, 'TIT2');
        way.mOpen(pane, row);
        QLineEdit* editor = openEditor(pane);
        ASSERT_NE(editor, nullptr);
        // The editor offers the first asset's title and not the marker that the row shows.
        EXPECT_EQ(editor->text().toStdString(), "Alpha");
        // An editor that is open but has no typing in it yet is not reported as editing.
        EXPECT_FALSE(pane->isEditing());
        uitest::saveGrab(mWindow.get(), way.mName);

        // Selecting everything makes the typed text replace the old title instead of adding to it.
        editor->selectAll();
        QTest::keyClicks(editor, "Same");
        QTest::keyClick(editor, Qt::Key_Return);
        // The editor commits from the loop, as after a person's Return.
        uitest::pumpUntil([&] { return openEditor(pane) == nullptr; });
        EXPECT_EQ(titles(), (std::vector<std::string>{"Same", "Same", "Same"}));
        // The row is looked up again because the refresh during the commit may have changed the
        // rows.
        EXPECT_EQ(valueAt(pane, rowOf(pane, 'TIT2')), "Same");
        // One event carries all three assets; an event for each asset would give a count of 3.
        EXPECT_EQ(updates.mCount, 1);
        EXPECT_EQ(updates.mLastAssetCount, 3u);
        mController.reset();
        mWindow.reset();
    }
}

// Sorted by value, a committed edit moves its row. The refresh that the commit announces re-sorts the rows
// while the table is still committing the editor: the typed text reaches the edited item of every selected
// asset and no other, the editor closes where it was, and the rows end in their new order.
TEST_F(MediaInfoMetadataPaneTests, AnEditThatMovesItsRowUnderAValueSortWritesOnlyThatItem)
{
    const struct
    {
        Qt::SortOrder mOrder;
        UInt32 mItemID;
        const char* mTyped;
        // The values of the top three rows after the edit. In the first case the album leads as "a
        // album"; typed as "z album" it falls behind "b title" and "c artist", but stays ahead of
        // the empty rows.
        std::vector<std::string> mFirst;
    } cases[] = {
        {Qt::AscendingOrder, 'TALB', "z album", {"b title", "c artist", "z album"}},
        {Qt::AscendingOrder, 'TPE1', "0 artist", {"0 artist", "a album", "b title"}},
        {Qt::DescendingOrder, 'TALB', "d album", {"d album", "c artist", "b title"}},
        {Qt::DescendingOrder, 'TIT2', "a title", {"c artist", "a title", "a album"}},
    };
    for (const auto& each : cases)
        for (size_t selected : {size_t(1), size_t(3)}) {
            SCOPED_TRACE(testing::Message() << each.mTyped << ", " << selected << " selected");
            // All assets, selected or not, get the same three values, so no row shows the marker
            // and each pass starts from one known order.
            for (CMediaAsset* asset : mAssets) {
                asset->setString('TIT2', CString("b title"));
                asset->setString('TALB', CString("a album"));
                asset->setString('TPE1', CString("c artist"));
            }
            const std::map<UInt32, std::string> before = {
                {'TIT2', "b title"}, {'TALB', "a album"}, {'TPE1', "c artist"}};
            MediaInfoMediaAssetsMetadataPaneView* pane = showPane(kID3TagFamilyID, selected);
            CAssetsUpdatedListener updates;
            updates.mOnEvent = [&] { controller().currentMediaInfosUpdated(); };
            // The sort comes before the row is looked up, as it changes the row numbers.
            pane->tableView()->sortByColumn(1, each.mOrder);
            HYTableView* table = pane->tableView();
            table->setFocus();
            table->setCurrentIndex(table->model()->index(rowOf(pane, each.mItemID), 1));
            QTest::keyClick(table, Qt::Key_Return);
            QLineEdit* editor = openEditor(pane);
            ASSERT_NE(editor, nullptr);
            editor->selectAll();
            QTest::keyClicks(editor, each.mTyped);
            QTest::keyClick(editor, Qt::Key_Return);
            EXPECT_TRUE(uitest::pumpUntil([&] { return openEditor(pane) == nullptr; }));
            // The loop variable refers to the array's own element, so the subtraction gives the
            // index of the case: the first case with one asset is saved as "moved-0-1".
            uitest::saveGrab(mWindow.get(),
                             "moved-" + std::to_string(&each - cases) + "-" + std::to_string(selected));

            for (const auto& [itemID, was] : before) {
                // The edited item is expected to change in the selected assets only. With one
                // selected and "z album" typed, the albums must be "z album", "a album", "a
                // album"; the two other items must keep their old value everywhere.
                std::vector<std::string> expected(mAssets.size(), was);
                if (itemID == each.mItemID)
                    std::fill_n(expected.begin(), selected, each.mTyped);
                // On failure the four bytes of the item's ID are printed as characters, highest
                // first, which gives back a name such as TALB.
                EXPECT_EQ(valuesOf(itemID), expected)
                    << std::string{char(itemID >> 24), char(itemID >> 16), char(itemID >> 8), char(itemID)};
            }
            std::vector<std::string> first;
            for (int row = 0; row < 3; row++)
                first.push_back(valueAt(pane, row));
            EXPECT_EQ(first, each.mFirst);
            EXPECT_EQ(valueAt(pane, rowOf(pane, each.mItemID)), each.mTyped);
            EXPECT_EQ(updates.mCount, 1);
            // Checked here as well as at the end of the test, so that a lost editor is reported
            // with the case that caused it.
            EXPECT_EQ(mEditorWarnings.take(), std::vector<std::string>());
            mController.reset();
            mWindow.reset();
        }
}

TEST_F(MediaInfoMetadataPaneTests, DoubleClickEditsOnlyTheValueColumnWithTheEditAction)
{
    const struct
    {
        UInt32 mAction;
        int mColumn;
        // Whether an editor should open. Only action 1 on column 1 does so; each of the other
        // cases changes just the action or just the column.
        bool mEdits;
    } cases[] = {{0, 1, false}, {1, 0, false}, {2, 1, false}, {1, 1, true}};
    for (const auto& each : cases) {
        SCOPED_TRACE(testing::Message() << "action " << each.mAction << " column " << each.mColumn);
        HYTableView::setDoubleClickAction(each.mAction);
        MediaInfoMediaAssetsMetadataPaneView* pane = showPane();
        QPoint point = centreOf(pane, rowOf(pane, 'TIT2'), each.mColumn);
        // The double click follows a plain click, as it does from a real mouse, so the single
        // click must not disturb the outcome either.
        QTest::mouseClick(pane->tableView()->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseDClick(pane->tableView()->viewport(), Qt::LeftButton, {}, point);
        EXPECT_EQ(openEditor(pane) != nullptr, each.mEdits);
        mController.reset();
        mWindow.reset();
    }
}

TEST_F(MediaInfoMetadataPaneTests, ChangingTheFamilyEndsTheEditFirst)
{
    MediaInfoMediaAssetsMetadataPaneView* pane = showPane();
    // The edit is left open with text typed and no Return, so that only the change of family can
    // end it.
    QTest::mouseClick(pane->tableView()->viewport(), Qt::LeftButton, Qt::AltModifier,
                      centreOf(pane, rowOf(pane, 'TIT2'), 1));
    QLineEdit* editor = openEditor(pane);
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "Typed");

    choosePane(assetsView(), familyName('INFO'));
    // Read before waiting for the editor to disappear: the typed title must already be stored in
    // the three assets by then, not lost with the old rows.
    EXPECT_EQ(titles(), (std::vector<std::string>{"Typed", "Typed", "Typed"}));
    uitest::pumpUntil([&] { return openEditor(pane) == nullptr; });
    EXPECT_EQ(openEditor(pane), nullptr);
    EXPECT_EQ(pane->tableView()->model()->headerData(0, Qt::Horizontal).toString().toStdString(),
              familyName('INFO'));
}

TEST_F(MediaInfoMetadataPaneTests, SortingByValuePutsEmptyValuesLastBothWays)
{
    // Exactly three rows get a value, the same in all assets; the rest of the family stays empty.
    for (CMediaAsset* asset : mAssets) {
        asset->setString('TIT2', CString("b title"));
        asset->setString('TALB', CString("a album"));
        asset->setString('TPE1', CString("c artist"));
    }
    MediaInfoMediaAssetsMetadataPaneView* pane = showPane();
    const struct
    {
        Qt::SortOrder mOrder;
        std::vector<std::string> mFirst;
    } orders[] = {
        {Qt::AscendingOrder, {"a album", "b title", "c artist"}},
        {Qt::DescendingOrder, {"c artist", "b title", "a album"}},
    };
    for (const auto& order : orders) {
        pane->tableView()->sortByColumn(1, order.mOrder);
        int rows = pane->tableView()->model()->rowCount();
        // With no rows beyond the filled ones, the check for empty values would have nothing to
        // look at.
        ASSERT_GT(rows, 4);
        std::vector<std::string> first;
        for (int row = 0; row < 3; row++)
            first.push_back(valueAt(pane, row));
        EXPECT_EQ(first, order.mFirst);
        // Empty values stay below in both directions, so the descending order is not simply the
        // ascending one turned round.
        for (int row = 3; row < rows; row++)
            EXPECT_EQ(valueAt(pane, row), "") << row;
    }
    pane->tableView()->sortByColumn(0, Qt::AscendingOrder);
    QAbstractItemModel* model = pane->tableView()->model();
    // Comparing each row with the one before it proves the whole order. Equal labels pass, and
    // capitals do not count.
    for (int row = 1; row < model->rowCount(); row++)
        EXPECT_LE(model->data(model->index(row - 1, 0))
                      .toString()
                      .compare(model->data(model->index(row, 0)).toString(), Qt::CaseInsensitive),
                  0);
}

TEST_F(MediaInfoMetadataPaneTests, ButtonCellsTrackOnlyOnTheButtonWhoseSheetEditsEveryAsset)
{
    MediaInfoMediaAssetsMetadataPaneView* pane = showPane();
    int row = rowOf(pane, 'COMM');
    HYTableView* table = pane->tableView();
    const QPoint button = editButtonOfRow(pane, row);
    QRect cellRect = table->visualRect(table->model()->index(row, 1));
    // The table and metadataItems() are read with the same row number, so both must be in the same
    // order. The cast gives null if the cell is of another kind, which the next check catches.
    auto* cell = dynamic_cast<TextAndButtonCell*>(
        pane->metadataUIHelper()->dataCellForMetadataItem(pane->metadataItems()[UInt32(row)]));
    ASSERT_NE(cell, nullptr);
    MetadataEditSheet* sheet = pane->metadataUIHelper()->sheetForMetadataItemID('COMM');
    ASSERT_NE(sheet, nullptr);

    // Four pixels from the cell's left edge is beside the button, so this click must open no sheet
    // and select nothing.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      QPoint(cellRect.left() + 4, cellRect.center().y()));
    uitest::pumpFor(0.1);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(table->selectionModel()->hasSelection());

    // Later than a double click would be.
    QTest::mousePress(table->viewport(), Qt::LeftButton, {}, button,
                      QApplication::doubleClickInterval() + 100);
    // Checked between press and release, because the pressed state exists only while the mouse
    // button is held.
    EXPECT_TRUE(cell->buttonIsPressed());
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, button);
    EXPECT_NE(pane->metadataUIHelper()->representedObject(cell), nullptr);
    // The sheet need not be open as soon as the button is released, so events are pumped until it
    // shows.
    EXPECT_TRUE(uitest::pumpUntil([&] { return sheet->isVisible(); }));
    uitest::saveGrab(sheet, "comments-sheet");

    // Confirmed, the sheet's comment reaches every selected asset and the row shows it.
    CAssetsUpdatedListener updates;
    // The cast is unchecked: the sheet for this item has to be a two-field sheet.
    auto* comments = static_cast<MetadataTwoFieldSheet*>(sheet);
    comments->descriptionTextField()->setText("note");
    comments->secondTextField()->setText("for all three");
    comments->okButton()->click();
    EXPECT_TRUE(uitest::pumpUntil([&] { return !sheet->isVisible(); }));
    for (CMediaAsset* asset : mAssets) {
        // The caller owns the comment it gets here and has to destroy it.
        SID3TagComments* stored = CID3TagCommentsMetadataItem::getComments(*asset);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(sUTF8(stored->mText), "for all three");
        SID3TagComments::destroy(stored);
    }
    EXPECT_EQ(updates.mCount, 1);
    EXPECT_EQ(updates.mLastAssetCount, 3u);
    // The text is searched for, not compared whole, because the comment also has the description
    // "note".
    EXPECT_NE(valueAt(pane, rowOf(pane, 'COMM')).find("for all three"), std::string::npos)
        << valueAt(pane, rowOf(pane, 'COMM'));
}

TEST_F(MediaInfoMetadataPaneTests, EscapeCancelsAnEdit)
{
    MediaInfoMediaAssetsMetadataPaneView* pane = showPane();
    CAssetsUpdatedListener updates;
    pane->tableView()->setFocus();
    pane->tableView()->setCurrentIndex(pane->tableView()->model()->index(rowOf(pane, 'TIT2'), 1));
    QTest::keyClick(pane->tableView(), Qt::Key_Return);
    QLineEdit* editor = openEditor(pane);
    ASSERT_NE(editor, nullptr);
    // Something is typed first, so that cancelling has a change to throw away; neither the titles
    // nor the event count may show it.
    QTest::keyClicks(editor, "never");
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_TRUE(uitest::pumpUntil([&] { return openEditor(pane) == nullptr; }));
    EXPECT_EQ(titles(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(updates.mCount, 0);
}

// The comment's editor is filled with the text for typing, whose placeholders stand for an empty
// description or text. Confirmed as it opened, it changes no asset: the first asset's comment keeps its
// body and the others get no empty comment. Typed over, the placeholder is not part of the comment.
TEST_F(MediaInfoMetadataPaneTests, TheCommentsEditorConfirmedAsItOpenedWritesNothing)
{
    // Only the first asset gets a comment, with a language and a text but no description. The
    // record is destroyed once it has been set, and the tests below work from what the asset has
    // stored.
    SID3TagComments* comments = nullptr;
    SID3TagComments::create(comments, CString("deu"), CString(), CString("hello"));
    CID3TagCommentsMetadataItem::setComments(*comments, TPtrArray<CMetadataValueStorage*>(mAssets[0], false));
    SID3TagComments::destroy(comments);
    // Comparing the stored bytes catches more than comparing the text would, such as a changed
    // language.
    const CData body = mAssets[0]->getData('COMM');
    MediaInfoMediaAssetsMetadataPaneView* pane = showPane();
    CAssetsUpdatedListener updates;
    // Used for both edits; the row is looked up each time the editor is opened.
    auto openCommentsEditor = [&] {
        pane->tableView()->setFocus();
        pane->tableView()->setCurrentIndex(pane->tableView()->model()->index(rowOf(pane, 'COMM'), 1));
        QTest::keyClick(pane->tableView(), Qt::Key_Return);
        return openEditor(pane);
    };

    QLineEdit* editor = openCommentsEditor();
    ASSERT_NE(editor, nullptr);
    // The empty description appears as its placeholder, which must not be stored when the editor
    // is confirmed.
    EXPECT_EQ(editor->text().toStdString(), "<DESCRIPTION>: hello");
    uitest::saveGrab(mWindow.get(), "comment-editor");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(uitest::pumpUntil([&] { return openEditor(pane) == nullptr; }));
    EXPECT_TRUE(mAssets[0]->getData('COMM') == body);
    EXPECT_FALSE(mAssets[1]->hasValue('COMM'));
    EXPECT_FALSE(mAssets[2]->hasValue('COMM'));
    // An edit that changes nothing must not be announced either.
    EXPECT_EQ(updates.mCount, 0);

    editor = openCommentsEditor();
    ASSERT_NE(editor, nullptr);
    // Moves the cursor to the end and drops any selection, so the typing is added to the text:
    // "hello" becomes "hello again".
    editor->end(false);
    QTest::keyClicks(editor, " again");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(uitest::pumpUntil([&] { return openEditor(pane) == nullptr; }));
    // This time the text has changed, so the assets that had no comment get it too. The untouched
    // placeholder is read back as an empty description.
    for (CMediaAsset* asset : mAssets) {
        SID3TagComments* stored = CID3TagCommentsMetadataItem::getComments(*asset);
        EXPECT_EQ(sUTF8(stored->mDescription), "");
        EXPECT_EQ(sUTF8(stored->mText), "hello again");
        SID3TagComments::destroy(stored);
    }
    // The same listener has watched both edits, so the one event belongs to the second.
    EXPECT_EQ(updates.mCount, 1);
}
