/*
 * Keeps the selection of a tree view in step with one object or one mouse event. An object is
 * turned into a model index through the data source, while a click is turned into one by its
 * position; both then select whole rows through the view's selection model.
 */
#include "views/PickerOutlineViews.h"

#include "views/TableViewAdditions.h"

#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QTreeView>

namespace PickerOutlineViews {

void selectItemRowAlone(QTreeView* view, OutlineViewDataSource* dataSource, const void* item)
{
    QModelIndex row;
    if (SOutlineViewDataSourceItem* record = dataSource->outlineViewDataSourceItemForItem(item, nullptr))
        row = dataSource->indexForOutlineViewItem(record->mReserved);
    // One closed ancestor is enough: clearing row also ends the loop.
    for (QModelIndex parent = row.parent(); row.isValid() && parent.isValid(); parent = parent.parent())
        if (!view->isExpanded(parent))
            row = QModelIndex();
    if (!row.isValid()) {
        view->clearSelection();
        return;
    }
    view->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The current index moves along for the keyboard, and NoUpdate leaves the selection just made
    // as it is.
    view->selectionModel()->setCurrentIndex(row, QItemSelectionModel::NoUpdate);
}

QModelIndex firstSelectedRow(const QTreeView* view)
{
    QModelIndexList rows = TableViewAdditions::selectedItems(view);
    return rows.isEmpty() ? QModelIndex() : rows.first();
}

QModelIndex selectDoubleClickedRow(QTreeView* view, QMouseEvent* event)
{
    QModelIndex clicked = view->indexAt(event->position().toPoint());
    // A row that is already selected keeps the whole selection, including other selected rows.
    if (clicked.isValid() && !view->selectionModel()->isRowSelected(clicked.row(), clicked.parent()))
        view->selectionModel()->select(clicked,
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    event->accept();
    return clicked;
}

} // namespace PickerOutlineViews
