/*
 * Captures and restores the column layout of a tree or table view, and reads, orders and sets its
 * row selection. getInfo writes the columns in their shown order, with width, hidden state and
 * sorting, into a dictionary that setup applies to a view again. Both find columns by identifier
 * rather than by index, so a layout still fits after the model's columns have changed places.
 * sHeader covers the difference between the two kinds of view, and other views are left as they
 * are by the column functions. Selections are set through sSelectRows, which works with row
 * numbers under the view's root.
 */
#include "views/TableViewAdditions.h"

#include "toolbox/CArray.h"
#include "toolbox/CString.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <QTableView>
#include <QTreeView>

#include <algorithm>
#include <set>
#include <vector>

namespace {

// getInfo writes under these keys and setup reads under them, so changing one makes setup miss
// that value in a layout captured earlier.
const CString kIdentifierKey("identifier");
const CString kWidthKey("width");
const CString kIsHiddenKey("isHidden");
const CString kKeyKey("key");
const CString kAscendingKey("ascending");

// Gives null for a view that is neither a tree nor a table, so the callers test the result before
// using it.
QHeaderView* sHeader(const QAbstractItemView* view)
{
    if (const auto* tree = qobject_cast<const QTreeView*>(view))
        return tree->header();
    if (const auto* table = qobject_cast<const QTableView*>(view))
        return table->horizontalHeader();
    return nullptr;
}

// Columns whose model gives no identifier are known by their shown title instead. The view must
// have a model; getInfo and setup check that first.
QString sIdentifier(const QAbstractItemView* view, int logical)
{
    QVariant identifier =
        view->model()->headerData(logical, Qt::Horizontal, TableViewAdditions::kTableColumnIdentifierRole);
    if (!identifier.isValid())
        identifier = view->model()->headerData(logical, Qt::Horizontal, Qt::DisplayRole);
    return identifier.toString();
}

// When several columns share an identifier the first one wins, and -1 means that none has it.
int sLogicalForIdentifier(const QAbstractItemView* view, const QHeaderView* header, const QString& identifier)
{
    for (int logical = 0; logical < header->count(); ++logical)
        if (sIdentifier(view, logical) == identifier)
            return logical;
    return -1;
}

// The rows from the top down to an index, to order indexes as an outline shows them.
std::vector<int> sPath(QModelIndex index)
{
    std::vector<int> path;
    for (; index.isValid(); index = index.parent())
        path.push_back(index.row());
    std::reverse(path.begin(), path.end());
    return path;
}

// Compares the row paths element by element, which puts a parent before its children and those
// before the next sibling: {1}, {1, 0}, {2}. Each index is replaced by the one in column 0 of its
// row.
QModelIndexList sInShownOrder(const QModelIndexList& indexes)
{
    std::vector<std::pair<std::vector<int>, QModelIndex>> keyed;
    keyed.reserve(size_t(indexes.size()));
    for (const QModelIndex& index : indexes)
        keyed.emplace_back(sPath(index), index.siblingAtColumn(0));
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Several cells of one row have the same path. unique removes only neighbours, so the sort has
    // to come first.
    keyed.erase(std::unique(keyed.begin(), keyed.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                keyed.end());
    QModelIndexList result;
    result.reserve(qsizetype(keyed.size()));
    for (const auto& entry : keyed)
        result.append(entry.second);
    return result;
}

} // namespace

namespace TableViewAdditions {

// The columns belong to the model, so they are hidden, not removed, and setup can show them again.
void removeAllTableColumns(QAbstractItemView* view)
{
    QHeaderView* header = sHeader(view);
    if (header == nullptr)
        return;
    int keep = -1;
    // A tree keeps the column that carries its branches. A negative tree position means that the
    // branches follow whichever column is shown first. For a table, keep stays -1 and every column
    // is hidden.
    if (auto* tree = qobject_cast<QTreeView*>(view))
        keep = (tree->treePosition() >= 0) ? tree->treePosition() : header->logicalIndex(0);
    for (int logical = 0; logical < header->count(); ++logical)
        if (logical != keep)
            header->hideSection(logical);
}

QModelIndexList selectedItems(const QTreeView* outlineView)
{
    // A view has no selection model until it gets a model.
    if (outlineView->selectionModel() == nullptr)
        return {};
    // The selection model lists rows in no promised order, so they are sorted by their place in
    // the outline.
    return sInShownOrder(outlineView->selectionModel()->selectedRows(0));
}

QModelIndexList rowIndexesForItems(const QTreeView* outlineView, const QModelIndexList& items)
{
    QModelIndexList shown;
    for (const QModelIndex& item : items) {
        // An index from another model would mean nothing to this view, so it is passed over.
        if (!item.isValid() || item.model() != outlineView->model())
            continue;
        bool isShown = true;
        // An item is shown only if all its ancestors are expanded. The walk ends at the first
        // collapsed one, and a top-level item has no valid parent and counts as shown.
        for (QModelIndex parent = item.parent(); parent.isValid() && isShown; parent = parent.parent())
            isShown = outlineView->isExpanded(parent);
        if (isShown)
            shown.append(item);
    }
    return sInShownOrder(shown);
}

CDictionary getInfo(const QAbstractItemView* view)
{
    CDictionary info;
    QHeaderView* header = sHeader(view);
    if (header == nullptr || view->model() == nullptr)
        return info;
    TNArray<CDictionary> columns;
    // Walks by visual position, so the order of the array is itself the saved column order; setup
    // depends on that.
    for (int visual = 0; visual < header->count(); ++visual) {
        int logical = header->logicalIndex(visual);
        bool hidden = header->isSectionHidden(logical);
        int width = header->sectionSize(logical);
        if (hidden) {
            // A hidden section reports no size: show it for a moment, unseen by the view, to read the width
            // it will have again.
            QSignalBlocker blocker(header);
            header->showSection(logical);
            width = header->sectionSize(logical);
            header->hideSection(logical);
        }
        CDictionary column;
        column.set(kIdentifierKey, CString(sIdentifier(view, logical).toStdString()));
        column.set(kWidthKey, Float64(width));
        column.set(kIsHiddenKey, hidden);
        columns.add(column);
    }
    info.set(CString(kTableColumnsInfoKey), columns);
    TNArray<CDictionary> sorts;
    int section = header->sortIndicatorSection();
    // The indicator's section can lie outside the columns, so it is checked before its identifier
    // is asked for. Without a shown indicator the array of sorts stays empty.
    if (header->isSortIndicatorShown() && section >= 0 && section < header->count()) {
        CDictionary sort;
        sort.set(kKeyKey, CString(sIdentifier(view, section).toStdString()));
        sort.set(kAscendingKey, header->sortIndicatorOrder() == Qt::AscendingOrder);
        sorts.add(sort);
    }
    info.set(CString(kSortDescriptorsInfoKey), sorts);
    return info;
}

void setup(QAbstractItemView* view, const CDictionary& info)
{
    QHeaderView* header = sHeader(view);
    if (header == nullptr || view->model() == nullptr)
        return;
    std::vector<int> order;
    // Marks the columns already taken from the saved layout, so that each section enters the order
    // exactly once.
    std::vector<bool> placed(size_t(header->count()), false);
    TArray<CDictionary> columns = info.getArrayOfDictionaries(CString(kTableColumnsInfoKey));
    for (UInt32 i = 0; i < columns.getCount(); ++i) {
        const CDictionary& column = columns.getAt(i);
        int logical = sLogicalForIdentifier(
            view, header, QString::fromStdString(column.getString(kIdentifierKey).getUTF8String()));
        // Skips saved columns that the model no longer has, and a second entry for a column
        // already placed.
        if (logical < 0 || placed[size_t(logical)])
            continue;
        header->showSection(logical);
        int width = int(column.getFloat64(kWidthKey));
        // A width of 0 or less leaves the column at its present width.
        if (width > 0)
            header->resizeSection(logical, width);
        // Hiding comes last because the column was shown above to receive its width.
        header->setSectionHidden(logical, column.getBool(kIsHiddenKey));
        placed[size_t(logical)] = true;
        order.push_back(logical);
    }
    // Columns the state does not know keep their order, after the saved ones.
    for (int visual = 0; visual < header->count(); ++visual) {
        int logical = header->logicalIndex(visual);
        if (!placed[size_t(logical)])
            order.push_back(logical);
    }
    // Fills the positions from left to right. Each column comes from its target or from further
    // right, so those already placed stay put: with sections 0, 1, 2 and the order 2, 0, 1, the
    // first move does all the work. The visual index is looked up anew each time because earlier
    // moves shift the others.
    for (int visual = 0; visual < int(order.size()); ++visual)
        header->moveSection(header->visualIndex(order[size_t(visual)]), visual);

    TArray<CDictionary> sorts = info.getArrayOfDictionaries(CString(kSortDescriptorsInfoKey));
    // Stays -1 when no sort was saved or its column is gone, which leaves the header without a
    // sorted column.
    int section = -1;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    if (sorts.getCount() > 0) {
        const CDictionary& sort = sorts.getAt(0);
        section = sLogicalForIdentifier(view, header,
                                        QString::fromStdString(sort.getString(kKeyKey).getUTF8String()));
        sortOrder = sort.getBool(kAscendingKey, true) ? Qt::AscendingOrder : Qt::DescendingOrder;
    }
    header->setSortIndicator(section, sortOrder);
}

} // namespace TableViewAdditions

namespace TableViewAdditions {

namespace {

// Collects the rows into one selection and applies it in a single call. Rows outside the model are
// dropped, so callers may pass numbers from before a reload.
void sSelectRows(QAbstractItemView* view, const std::set<int>& rows, bool byExtendingSelection)
{
    QAbstractItemModel* model = view->model();
    QItemSelectionModel* selection = view->selectionModel();
    if ((model == nullptr) || (selection == nullptr))
        return;
    QItemSelection rowsSelection;
    for (int row : rows)
        if ((row >= 0) && (row < model->rowCount(view->rootIndex()))) {
            // One index per row is enough, because the Rows flag below widens the selection to the
            // whole row.
            QModelIndex index = model->index(row, 0, view->rootIndex());
            rowsSelection.select(index, index);
        }
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::Select | QItemSelectionModel::Rows;
    if (!byExtendingSelection)
        flags |= QItemSelectionModel::Clear;
    // Extending by nothing changes nothing. Without extending, an empty set goes on to the call,
    // where Clear empties the selection.
    if (rowsSelection.isEmpty() && byExtendingSelection)
        return;
    selection->select(rowsSelection, flags);
}

} // namespace

void reloadDataRetainingSelection(QAbstractItemView* view, const std::function<void()>& reloadData)
{
    // Keeps row numbers because model indexes may no longer be valid after the reload. The
    // selection thus returns to the same positions, whatever items are there now.
    std::set<int> rows;
    if (view->selectionModel() != nullptr)
        for (const QModelIndex& index : view->selectionModel()->selectedRows())
            rows.insert(index.row());
    reloadData();
    // The model and selection model are fetched again inside the call, so a reload that replaces
    // them is covered.
    sSelectRows(view, rows, false);
}

void select(QAbstractItemView* view, int row, bool byExtendingSelection)
{
    QAbstractItemModel* model = view->model();
    // Checked here although sSelectRows drops such rows too: there, an empty set without extending
    // would clear the present selection, while here a bad row leaves it alone.
    if ((model == nullptr) || (row < 0) || (row >= model->rowCount(view->rootIndex())))
        return;
    sSelectRows(view, {row}, byExtendingSelection);
}

} // namespace TableViewAdditions
