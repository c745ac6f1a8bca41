/*
 * Checks saving and restoring the layout of a table view, and the helpers for outline rows. A
 * layout is a dictionary with an array of columns in shown order and an array of sort descriptors;
 * getInfo reads it from a view and setup applies it. The tests change the header, or build such a
 * dictionary by hand, and then compare the shown order, widths, hidden flags and sort order.
 * Columns are matched by the identifier stored in the header data, not by position.
 */
#include "../WidgetTestSupport.h"
#include "toolbox/CArray.h"
#include "views/TableViewAdditions.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>

#include <memory>

namespace {

using namespace TableViewAdditions;

// The title is the identifier in capitals, so code that reads the display role where it needs the
// identifier role gets "NAME" instead of "name" and fails the comparison. The model belongs to the
// parent passed in.
QStandardItemModel* sTableModel(QObject* parent, const QStringList& identifiers, int rows = 3)
{
    auto* model = new QStandardItemModel(rows, int(identifiers.size()), parent);
    for (int column = 0; column < identifiers.size(); ++column) {
        model->setHeaderData(column, Qt::Horizontal, identifiers[column].toUpper(), Qt::DisplayRole);
        model->setHeaderData(column, Qt::Horizontal, identifiers[column], kTableColumnIdentifierRole);
        for (int row = 0; row < rows; ++row)
            model->setItem(row, column,
                           new QStandardItem(QString("%1 %2").arg(identifiers[column]).arg(row)));
    }
    return model;
}

// The identifiers in shown order, a hidden one in brackets.
QStringList sShownColumns(QTableView* table)
{
    QHeaderView* header = table->horizontalHeader();
    QStringList result;
    for (int visual = 0; visual < header->count(); ++visual) {
        // Visual positions change when a section is moved, while the model and the hidden flag go
        // by logical index, so each position is translated first.
        int logical = header->logicalIndex(visual);
        QString id =
            table->model()->headerData(logical, Qt::Horizontal, kTableColumnIdentifierRole).toString();
        result.append(header->isSectionHidden(logical) ? "[" + id + "]" : id);
    }
    return result;
}

// Builds one column entry with the same keys that the tests read back from getInfo.
CDictionary sColumn(const char* identifier, Float64 width, bool hidden)
{
    CDictionary column;
    column.set(CString("identifier"), CString(identifier));
    column.set(CString("width"), width);
    column.set(CString("isHidden"), hidden);
    return column;
}

// A state as one line: the dictionaries compare their arrays by identity, and a line shows what differs.
std::string sDescribe(const CDictionary& info)
{
    std::string text;
    TArray<CDictionary> columns = info.getArrayOfDictionaries(CString(kTableColumnsInfoKey));
    // An entry reads like "album:66.000000h ", where the h marks a hidden column; a sort on
    // artist, descending, adds "sort artist down".
    for (UInt32 i = 0; i < columns.getCount(); ++i)
        text += columns.getAt(i).getString(CString("identifier")).getUTF8String() + ":" +
                std::to_string(columns.getAt(i).getFloat64(CString("width"))) +
                (columns.getAt(i).getBool(CString("isHidden")) ? "h " : " ");
    TArray<CDictionary> sorts = info.getArrayOfDictionaries(CString(kSortDescriptorsInfoKey));
    for (UInt32 i = 0; i < sorts.getCount(); ++i)
        text += "sort " + sorts.getAt(i).getString(CString("key")).getUTF8String() +
                (sorts.getAt(i).getBool(CString("ascending")) ? " up" : " down");
    return text;
}

class TableViewAdditionsTests : public uitest::WidgetTest
{
protected:
    void SetUp() override
    {
        // The base class sets up first, before any widget is made here.
        uitest::WidgetTest::SetUp();
        mTable = std::make_unique<QTableView>();
        // The table is the parent of its model, so resetting or destroying mTable also frees the
        // model.
        mTable->setModel(sTableModel(mTable.get(), {"name", "artist", "album", "year"}));
        mTable->horizontalHeader()->setSortIndicatorShown(true);
        mTable->resize(420, 160);
        mTable->show();
    }

    std::unique_ptr<QTableView> mTable;
};

TEST_F(TableViewAdditionsTests, ApplyingTheStateJustReadChangesNothing)
{
    QHeaderView* header = mTable->horizontalHeader();
    // moveSection takes visual positions, while the calls after it take logical indexes. Moving 3
    // to 0 gives year, name, artist, album; sections 1 and 2 are still artist and album.
    header->moveSection(3, 0);
    header->resizeSection(1, 140);
    header->resizeSection(2, 66);
    // Hidden after it is resized: Qt reports a size of 0 for a hidden section, so the 66 expected
    // below has to come from somewhere other than sectionSize.
    header->hideSection(2);
    header->setSortIndicator(1, Qt::DescendingOrder);
    CDictionary info = getInfo(mTable.get());

    TArray<CDictionary> columns = info.getArrayOfDictionaries(CString(kTableColumnsInfoKey));
    ASSERT_EQ(columns.getCount(), 4u);
    EXPECT_EQ(columns.getAt(0).getString(CString("identifier")), CString("year"));
    EXPECT_EQ(columns.getAt(3).getFloat64(CString("width")), 66.0) << "a hidden column keeps its width";
    EXPECT_TRUE(columns.getAt(3).getBool(CString("isHidden")));
    TArray<CDictionary> sorts = info.getArrayOfDictionaries(CString(kSortDescriptorsInfoKey));
    ASSERT_EQ(sorts.getCount(), 1u);
    EXPECT_EQ(sorts.getAt(0).getString(CString("key")), CString("artist"));
    // The default is true, so a descriptor without the "ascending" key fails here instead of
    // passing as descending.
    EXPECT_FALSE(sorts.getAt(0).getBool(CString("ascending"), true));

    setup(mTable.get(), info);
    EXPECT_EQ(sDescribe(getInfo(mTable.get())), sDescribe(info));
    EXPECT_EQ(sShownColumns(mTable.get()), QStringList({"year", "name", "artist", "[album]"}));
    uitest::saveGrab(mTable.get(), "restored");
}

TEST_F(TableViewAdditionsTests, ARemovedColumnIsDroppedAndANewOneComesLast)
{
    CDictionary info;
    // "gone" is not in the model and "year" is not in the state. The first is skipped without
    // leaving a gap, the second follows the columns the state names.
    info.set(CString(kTableColumnsInfoKey),
             TNArray<CDictionary>({sColumn("album", 90, false), sColumn("gone", 50, false),
                                   sColumn("name", 120, false), sColumn("artist", 80, true)}));
    setup(mTable.get(), info);
    EXPECT_EQ(sShownColumns(mTable.get()), QStringList({"album", "name", "[artist]", "year"}));
    // sectionSize takes logical indexes: 2 is album and 0 is name, wherever they are shown.
    EXPECT_EQ(mTable->horizontalHeader()->sectionSize(2), 90);
    EXPECT_EQ(mTable->horizontalHeader()->sectionSize(0), 120);
}

TEST_F(TableViewAdditionsTests, AnEmptyStateKeepsTheColumnsAndClearsTheSortOrder)
{
    // Both the order and the sort are set to something other than the default, so that the test
    // can tell keeping from resetting: the moved album stays first, and the sort goes.
    mTable->horizontalHeader()->moveSection(2, 0);
    mTable->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    setup(mTable.get(), CDictionary());
    EXPECT_EQ(sShownColumns(mTable.get()), QStringList({"album", "name", "artist", "year"}));
    // Qt uses -1 for a header that sorts by no section.
    EXPECT_EQ(mTable->horizontalHeader()->sortIndicatorSection(), -1);
    EXPECT_TRUE(getInfo(mTable.get()).getArrayOfDictionaries(CString(kSortDescriptorsInfoKey)).isEmpty());
}

TEST_F(TableViewAdditionsTests, RemovingAllColumnsKeepsOnlyTheOutlineColumnOfAnOutline)
{
    removeAllTableColumns(mTable.get());
    // Removing hides the sections; the model keeps its four columns, and their order is unchanged.
    EXPECT_EQ(sShownColumns(mTable.get()), QStringList({"[name]", "[artist]", "[album]", "[year]"}));

    QTreeView outline;
    outline.setModel(sTableModel(&outline, {"name", "kind", "size"}));
    // Puts kind first, so that name, at logical index 0, is no longer the first column shown. It
    // must stay visible all the same, which rules out a choice by visual position.
    outline.header()->moveSection(1, 0);
    removeAllTableColumns(&outline);
    EXPECT_FALSE(outline.header()->isSectionHidden(0));
    EXPECT_TRUE(outline.header()->isSectionHidden(1));
    EXPECT_TRUE(outline.header()->isSectionHidden(2));
}

TEST_F(TableViewAdditionsTests, RowsOfItemsSkipItemsInCollapsedGroupsAndSelectedItemsComeInShownOrder)
{
    QTreeView outline;
    auto* model = new QStandardItemModel(&outline);
    auto* open = new QStandardItem("Open");
    auto* closed = new QStandardItem("Closed");
    open->appendRow(new QStandardItem("In open"));
    closed->appendRow(new QStandardItem("In closed"));
    model->appendRow(open);
    model->appendRow(closed);
    outline.setModel(model);
    outline.expand(open->index());
    outline.show();

    QModelIndex inOpen = open->child(0)->index();
    QModelIndex inClosed = closed->child(0)->index();
    // The items are passed out of order on purpose. The result follows the rows from top to
    // bottom, and drops both the child of the collapsed group, which has no row, and the invalid
    // index.
    EXPECT_EQ(rowIndexesForItems(&outline, {inClosed, closed->index(), inOpen, QModelIndex()}),
              QModelIndexList({inOpen, closed->index()}));

    // Selected from the bottom up, so a result in the order of selection would differ from the
    // expected one.
    outline.selectionModel()->select(closed->index(), QItemSelectionModel::Select);
    outline.selectionModel()->select(inOpen, QItemSelectionModel::Select);
    outline.selectionModel()->select(open->index(), QItemSelectionModel::Select);
    EXPECT_EQ(selectedItems(&outline), QModelIndexList({open->index(), inOpen, closed->index()}));
}

} // namespace
