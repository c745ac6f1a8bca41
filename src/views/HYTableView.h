// The base of the application's editable tables (media-info panes, naming options, split-file extension
// sets): the shared list behaviour of HYListView, asked of the table's delegate by row, with notices to
// the delegate around the start of editing.
#pragma once

#include "views/HYListView.h"

#include <QTableView>

class HYTableView;

class HYTableViewDelegate
{
public:
    virtual ~HYTableViewDelegate() = default;
    // Whether an Alt-click may edit the cell; the column or row is -1 right of the columns or below the rows.
    virtual bool tableViewShouldEditTableColumn(HYTableView* tableView, int tableColumn, int row) = 0;
    // Around the opening of the editor: before it, and once it is open.
    virtual void hyTableViewWillBeginEditing(HYTableView*) {}
    virtual void hyTableViewDidBeginEditing(HYTableView*) {}
};

class HYTableView : public HYListView<QTableView>
{
public:
    explicit HYTableView(QWidget* parent = nullptr);

    // Not owned.
    void setTableViewDelegate(HYTableViewDelegate* delegate) { mDelegate = delegate; }
    HYTableViewDelegate* tableViewDelegate() const { return mDelegate; }

    // The per-cell menu hook: none here.
    virtual QMenu* menuForTableColumn(int tableColumn, int row);

    // Opens the editor of a cell, the delegate's notices around it.
    void editColumn(int column, int row, QEvent* event);

protected:
    void optionClick(QMouseEvent* event, int column) override;
    QMenu* menuAtPoint(const QPoint& point, int column) override;

private:
    HYTableViewDelegate* mDelegate = nullptr;
};
