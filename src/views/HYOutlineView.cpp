/*
 * Turns mouse positions into outline items and leaves the decisions to others: the delegate allows
 * or refuses an Alt-click edit, and menuForTableColumn supplies the menu. Both paths find their
 * row through itemAtY.
 */
#include "views/HYOutlineView.h"

HYOutlineView::HYOutlineView(QWidget* parent) : HYListView<QTreeView>(parent) {}

QModelIndex HYOutlineView::itemAtY(int y) const
{
    const QHeaderView* columns = header();
    for (int visual = 0; visual < columns->count(); ++visual) {
        int logical = columns->logicalIndex(visual);
        if (columns->isSectionHidden(logical))
            continue;
        // The left edge of the first visible column gives indexAt a point inside a column even
        // when the click lay right of them all.
        return indexAt(QPoint(columnViewportPosition(logical), y)).siblingAtColumn(0);
    }
    return {};
}

QMenu* HYOutlineView::menuForTableColumn(int, const QModelIndex&)
{
    return nullptr;
}

void HYOutlineView::editColumn(int column, const QModelIndex& item, QEvent* event)
{
    QModelIndex cell = item.siblingAtColumn(column);
    if (!cell.isValid())
        return;
    // AllEditTriggers below opens the editor whatever edit triggers the view is set to.
    setCurrentIndex(cell);
    edit(cell, AllEditTriggers, event);
}

void HYOutlineView::optionClick(QMouseEvent* event, int column)
{
    QModelIndex item = itemAtY(event->position().toPoint().y());
    if (mDelegate != nullptr && mDelegate->outlineViewShouldEditTableColumn(this, column, item))
        editColumn(column, item, event);
}

QMenu* HYOutlineView::menuAtPoint(const QPoint& point, int column)
{
    return menuForTableColumn(column, itemAtY(point.y()));
}
