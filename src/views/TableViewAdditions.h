// Two operations every table shares: reloading its data while keeping the selected rows, and selecting
// one row, with or without keeping the rows already selected.
#pragma once

#include <functional>

class QAbstractItemView;

namespace TableViewAdditions {

// Remembers the selected rows, runs reloadData (which resets the view's model), then selects the
// remembered rows that still exist, replacing whatever the reload left selected.
void reloadDataRetainingSelection(QAbstractItemView* view, const std::function<void()>& reloadData);

// Selects the whole row; with byExtendingSelection the rows selected already stay selected, without it
// the row becomes the only one. A row outside the model changes nothing.
void select(QAbstractItemView* view, int row, bool byExtendingSelection);

} // namespace TableViewAdditions
