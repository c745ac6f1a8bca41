// Additions every list shares: reloading its data while keeping the selected rows, selecting a row, removing
// the columns before a list builds its own, the selected items of an outline and the rows of given items, and
// a snapshot of the column layout and sort order that can be stored as a property list and applied to a table
// again.
#pragma once

#include "toolbox/CDictionary.h"

#include <QModelIndexList>

#include <functional>

class QAbstractItemView;
class QHeaderView;
class QTreeView;

namespace TableViewAdditions {

// The header role under which a list's model answers a column's identifier (the one saved in a state).
inline constexpr int kTableColumnIdentifierRole = Qt::UserRole + 0x117;

// The keys of a table state.
inline constexpr const char* kTableColumnsInfoKey = "tableColumnsInfo";
inline constexpr const char* kSortDescriptorsInfoKey = "sortDescriptorsInfo";

// Hides every column of a table; in an outline, every column but the one with the disclosure triangles.
// Columns belong to the model in this toolkit, so a list that builds its own shows them again.
void removeAllTableColumns(QAbstractItemView* view);

// The items (column 0) of the selected rows, in the order the rows are shown.
QModelIndexList selectedItems(const QTreeView* outlineView);
// The items of the list that are shown, in the list's order of them; items inside a collapsed group, or no
// longer in the model, are left out.
QModelIndexList rowIndexesForItems(const QTreeView* outlineView, const QModelIndexList& items);

// The table's state: the columns in their shown order with width and hidden flag, and its sort order.
CDictionary getInfo(const QAbstractItemView* view);
// Applies a saved state: saved columns first in the saved order (those gone are skipped), columns added
// since then after them, and the saved sort order (none when the state has none).
void setup(QAbstractItemView* view, const CDictionary& info);

// Remembers the selected rows, runs reloadData (which resets the view's model), then selects the
// remembered rows that still exist, replacing whatever the reload left selected.
void reloadDataRetainingSelection(QAbstractItemView* view, const std::function<void()>& reloadData);

// Selects the whole row; with byExtendingSelection the rows selected already stay selected, without it
// the row becomes the only one. A row outside the model changes nothing.
void select(QAbstractItemView* view, int row, bool byExtendingSelection);

} // namespace TableViewAdditions
