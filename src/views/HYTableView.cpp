/*
 * Turns an Alt-click into an edit: the point gives the row, the delegate is asked about the cell,
 * and its consent leads to the editor, with a notice on either side.
 */
#include "views/HYTableView.h"

HYTableView::HYTableView(QWidget* parent) : HYListView<QTableView>(parent) {}

QMenu* HYTableView::menuForTableColumn(int, int)
{
    return nullptr;
}

void HYTableView::editColumn(int column, int row, QEvent* event)
{
    if (mDelegate != nullptr)
        mDelegate->hyTableViewWillBeginEditing(this);
    // With no model, or a row or column of -1, the index is invalid and no editor opens.
    QModelIndex cell = (model() != nullptr) ? model()->index(row, column, rootIndex()) : QModelIndex();
    if (cell.isValid()) {
        setCurrentIndex(cell);
        edit(cell, AllEditTriggers, event);
    }
    if (mDelegate != nullptr)
        mDelegate->hyTableViewDidBeginEditing(this);
}

void HYTableView::optionClick(QMouseEvent* event, int column)
{
    int row = rowAt(event->position().toPoint().y());
    if (mDelegate != nullptr && mDelegate->tableViewShouldEditTableColumn(this, column, row))
        editColumn(column, row, event);
}

QMenu* HYTableView::menuAtPoint(const QPoint& point, int column)
{
    return menuForTableColumn(column, rowAt(point.y()));
}
