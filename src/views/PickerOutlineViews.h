// What the plain lists that pick one object (a library, a set) share: selecting one object's row alone,
// and the row a double click hit.
#pragma once

#include "views/OutlineViewDataSource.h"

#include <QModelIndex>

class QMouseEvent;
class QTreeView;

namespace PickerOutlineViews {

// Selects the item's row alone; clears the selection when the item has no row or lies inside a closed
// parent (what is not shown is not selected).
void selectItemRowAlone(QTreeView* view, OutlineViewDataSource* dataSource, const void* item);
// The first selected row, invalid when none is.
QModelIndex firstSelectedRow(const QTreeView* view);
// The row under a double click, selected alone first when the first click did not select it (a double
// click delivered alone does the same); invalid on empty space.
QModelIndex selectDoubleClickedRow(QTreeView* view, QMouseEvent* event);

} // namespace PickerOutlineViews
