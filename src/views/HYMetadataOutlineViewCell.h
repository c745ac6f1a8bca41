// The metadata list's model flags and its cells. Rows are never selectable and only a value the list
// lets the user type is editable; a value without a source is drawn and edited by the metadata helper's
// cell for its item, everything else by the toolkit in the look the row's source gives it.
#pragma once

#include "views/OutlineViewDataSource.h"

#include <QStyledItemDelegate>

class CMetadataItem;
class HYMetadataOutlineView;

class HYMetadataOutlineViewDataSource : public OutlineViewDataSource
{
public:
    explicit HYMetadataOutlineViewDataSource(HYMetadataOutlineView* outlineView);

    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    HYMetadataOutlineView* mOutlineView;
};

class HYMetadataOutlineViewCell : public QStyledItemDelegate
{
public:
    explicit HYMetadataOutlineViewCell(HYMetadataOutlineView* outlineView);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    // The font and colour of the cell; the helper's cell when the value is drawn by it, else null.
    QStyledItemDelegate* setUp(QStyleOptionViewItem& option, const QModelIndex& index) const;
    void setUpHelperCell(QStyledItemDelegate* cell, QStyleOptionViewItem& option,
                         const CMetadataItem& item) const;

    HYMetadataOutlineView* mOutlineView;
};
