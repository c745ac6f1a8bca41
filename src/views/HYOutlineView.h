// The base of the application's editable outline lists (the asset list, the source list, the metadata
// list): the shared list behaviour of HYListView, asked of the outline's delegate by item.
#pragma once

#include "views/HYListView.h"

#include <QTreeView>

class HYOutlineView;

class HYOutlineViewDelegate
{
public:
    virtual ~HYOutlineViewDelegate() = default;
    // Whether an Alt-click may edit the cell; the column is -1 and the item invalid when the click lies
    // right of the columns or below the rows.
    virtual bool outlineViewShouldEditTableColumn(HYOutlineView* outlineView, int tableColumn,
                                                  const QModelIndex& item) = 0;
};

class HYOutlineView : public HYListView<QTreeView>
{
public:
    explicit HYOutlineView(QWidget* parent = nullptr);

    // Not owned.
    void setOutlineViewDelegate(HYOutlineViewDelegate* delegate) { mDelegate = delegate; }
    HYOutlineViewDelegate* outlineViewDelegate() const { return mDelegate; }

    // The item (column 0) of the row at a viewport height, wherever across the row the point lies.
    QModelIndex itemAtY(int y) const;

    // The per-cell menu hook: subclasses answer the menu for the kind of item or column; none here.
    virtual QMenu* menuForTableColumn(int tableColumn, const QModelIndex& item);

    virtual void editColumn(int column, const QModelIndex& item, QEvent* event);

protected:
    void optionClick(QMouseEvent* event, int column) override;
    QMenu* menuAtPoint(const QPoint& point, int column) override;

private:
    HYOutlineViewDelegate* mDelegate = nullptr;
};
