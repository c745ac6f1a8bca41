// The cells of the source list. One cell draws every row of its column, so each asks the list for the row's
// look (icon, row buttons, check box, font, gray) before it draws, measures or hit-tests that row.
#pragma once

#include "platform/Types.h"
#include "views/ListCells.h"

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

class HYSearchMasterOutlineView;

namespace SearchMasterCells {

// The font of the list's rows: the system font at the small size.
QFont smallSystemFont();
// The row's text in the font, gray for what is not available, else black.
void setTextStyle(QStyleOptionViewItem* option, const QFont& font, bool gray);
// The three images of a row button kind (1 update library, 2 clear bin, 3 remove bin, 4 remove recent
// search); none for any other kind.
void loadButtonImages(UInt32 kind, SListCellButton& button);

} // namespace SearchMasterCells

// "name": icon, name and up to two row buttons.
class SearchMasterNameCell : public ImageAndTextAndButtonAndButtonCell
{
public:
    explicit SearchMasterNameCell(HYSearchMasterOutlineView* view);

    unsigned hitTest(const QPointF& point, const QRectF& bounds, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    // Icon and buttons of the row.
    void prepare(const QModelIndex& index) const;

    HYSearchMasterOutlineView* mView;
    // The row the pressed button belongs to: the button's action acts on its item.
    QPersistentModelIndex mRepresentedObject;
    mutable UInt32 mPreparedKinds[2] = {~0u, ~0u};
};

// "special": a check box (states 1 and 2), a radio button (3 and 4), or nothing.
class SearchMasterSpecialCell : public QStyledItemDelegate
{
public:
    explicit SearchMasterSpecialCell(HYSearchMasterOutlineView* view);

    QRect indicatorRect(const QStyleOptionViewItem& option, UInt32 checkState) const;
    unsigned hitTest(const QPointF& point, const QRectF& bounds, const QModelIndex& index) const;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return nullptr;
    }

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    HYSearchMasterOutlineView* mView;
    QPersistentModelIndex mPressed;
};

// "comment" and "location": the row's font and colour.
class SearchMasterTextCell : public QStyledItemDelegate
{
public:
    explicit SearchMasterTextCell(HYSearchMasterOutlineView* view);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    HYSearchMasterOutlineView* mView;
};
