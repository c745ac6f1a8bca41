#include "views/TableViewAdditions.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

#include <set>

namespace TableViewAdditions {

namespace {

void sSelectRows(QAbstractItemView* view, const std::set<int>& rows, bool byExtendingSelection)
{
    QAbstractItemModel* model = view->model();
    QItemSelectionModel* selection = view->selectionModel();
    if ((model == nullptr) || (selection == nullptr))
        return;
    QItemSelection rowsSelection;
    for (int row : rows)
        if ((row >= 0) && (row < model->rowCount(view->rootIndex()))) {
            QModelIndex index = model->index(row, 0, view->rootIndex());
            rowsSelection.select(index, index);
        }
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::Select | QItemSelectionModel::Rows;
    if (!byExtendingSelection)
        flags |= QItemSelectionModel::Clear;
    if (rowsSelection.isEmpty() && byExtendingSelection)
        return;
    selection->select(rowsSelection, flags);
}

} // namespace

void reloadDataRetainingSelection(QAbstractItemView* view, const std::function<void()>& reloadData)
{
    std::set<int> rows;
    if (view->selectionModel() != nullptr)
        for (const QModelIndex& index : view->selectionModel()->selectedRows())
            rows.insert(index.row());
    reloadData();
    sSelectRows(view, rows, false);
}

void select(QAbstractItemView* view, int row, bool byExtendingSelection)
{
    QAbstractItemModel* model = view->model();
    if ((model == nullptr) || (row < 0) || (row >= model->rowCount(view->rootIndex())))
        return;
    sSelectRows(view, {row}, byExtendingSelection);
}

} // namespace TableViewAdditions
