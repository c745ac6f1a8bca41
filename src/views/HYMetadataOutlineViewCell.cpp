/*
 * Decides which cells of the list can be edited and draws each one, either with Qt's standard
 * delegate or with a cell borrowed from the metadata helper. The paint, size, editor and event
 * overrides work on a copy of the style option and pass it through setUp, which applies the list's
 * look and picks the cell. Painting and event handling then call setUpHelperCell to bind a
 * borrowed cell to the row's item. That binding outlives the call, so painting has to put it back.
 */
#include "views/HYMetadataOutlineViewCell.h"

#include "library/CMetadataRegistry.h"
#include "library/CMetadataSource.h"
#include "views/HYMetadataOutlineView.h"

#include <QPainter>

namespace {

// Sets both roles because drawing code may take its text colour from either one.
void sSetTextColor(QStyleOptionViewItem& option, const QColor& color)
{
    option.palette.setColor(QPalette::Text, color);
    option.palette.setColor(QPalette::WindowText, color);
}

} // namespace

HYMetadataOutlineViewDataSource::HYMetadataOutlineViewDataSource(HYMetadataOutlineView* outlineView)
    : OutlineViewDataSource(nullptr), mOutlineView(outlineView)
{
}

// Builds the flags from nothing instead of extending the base class's, so the selectable flag
// cannot slip in. A name cell gets only the enabled flag; a value cell gets the editable flag too
// when the list allows it.
Qt::ItemFlags HYMetadataOutlineViewDataSource::flags(const QModelIndex& index) const
{
    // The rows are a form: none is ever selected.
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    if (index.column() == mOutlineView->valueColumn() && mOutlineView->canEditValueOfRow(index))
        flags |= Qt::ItemIsEditable;
    return flags;
}

// The list is also the QObject parent, so Qt deletes this delegate along with it.
HYMetadataOutlineViewCell::HYMetadataOutlineViewCell(HYMetadataOutlineView* outlineView)
    : QStyledItemDelegate(outlineView), mOutlineView(outlineView)
{
}

void HYMetadataOutlineViewCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    QStyleOptionViewItem cellOption = option;
    QStyledItemDelegate* cell = setUp(cellOption, index);
    if (cell == nullptr) {
        QStyledItemDelegate::paint(painter, cellOption, index);
        return;
    }
    // The helper's button cell remembers the row it was last set up for, which is the row its button acts
    // on: drawing another row must not move it away from a row whose button is held down.
    const MetadataUIHelperCellInfo* before = mOutlineView->mMetadataUIHelper.representedObject(cell);
    // The ID is copied out before setUpHelperCell binds the cell to the row being drawn. Zero
    // stands for no earlier row.
    const UInt32 beforeItemID = before != nullptr ? before->metadataItemID() : 0;
    const CMetadataItem* item = mOutlineView->metadataItemAtIndex(index);
    // The item can be dereferenced here because setUp returns a cell only for a row that has one.
    setUpHelperCell(cell, cellOption, *item);
    cell->paint(painter, cellOption, index);
    const CMetadataItem* beforeItem =
        beforeItemID != 0 ? mOutlineView->mMetadataRegistry->getItem(beforeItemID) : nullptr;
    // If the button is held on item 7 while item 9 repaints, beforeItemID is 7, the cell draws 9
    // and is then bound to 7 again. Repainting 7 itself needs no second setup.
    if (beforeItem != nullptr && beforeItemID != item->getItemID())
        mOutlineView->mMetadataUIHelper.setupDataCell(cell, *beforeItem, mOutlineView->mMetadataRegistry,
                                                      mOutlineView->storages(), false,
                                                      MetadataUIHelper::kOptionSmallFont);
}

// Measures with the font from setUp and skips setUpHelperCell, so asking for a size does not bind
// the cell to another row.
QSize HYMetadataOutlineViewCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cellOption = option;
    QStyledItemDelegate* cell = setUp(cellOption, index);
    return cell != nullptr ? cell->sizeHint(cellOption, index)
                           : QStyledItemDelegate::sizeHint(cellOption, index);
}

QWidget* HYMetadataOutlineViewCell::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                                 const QModelIndex& index) const
{
    QStyleOptionViewItem cellOption = option;
    // Called only for the font it puts in the option; the returned cell is ignored, since the
    // editor comes from the standard delegate.
    setUp(cellOption, index);
    QWidget* editor = QStyledItemDelegate::createEditor(parent, cellOption, index);
    if (editor != nullptr)
        editor->setFont(cellOption.font);
    return editor;
}

void HYMetadataOutlineViewCell::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                     const QModelIndex& index) const
{
    QStyleOptionViewItem cellOption = option;
    QStyledItemDelegate* cell = setUp(cellOption, index);
    if (cell != nullptr)
        cell->updateEditorGeometry(editor, cellOption, index);
    else
        QStyledItemDelegate::updateEditorGeometry(editor, cellOption, index);
}

// Unlike paint, this leaves the cell bound to the event's row, which is the binding paint
// preserves between press and release.
bool HYMetadataOutlineViewCell::editorEvent(QEvent* event, QAbstractItemModel* model,
                                            const QStyleOptionViewItem& option, const QModelIndex& index)
{
    QStyleOptionViewItem cellOption = option;
    QStyledItemDelegate* cell = setUp(cellOption, index);
    if (cell == nullptr)
        return QStyledItemDelegate::editorEvent(event, model, cellOption, index);
    // The button acts on the row it was pressed in.
    setUpHelperCell(cell, cellOption, *mOutlineView->metadataItemAtIndex(index));
    // QStyledItemDelegate declares editorEvent protected, while QAbstractItemDelegate has it
    // public; the call is virtual, so the helper cell's own override still runs.
    return static_cast<QAbstractItemDelegate*>(cell)->editorEvent(event, model, cellOption, index);
}

// Font and colour are set before the early return, so callers have the row's look even when the
// result is null. A source ID of 0 in the value column leads to the helper's cell; any other ID, a
// group row or a missing settings object gives null.
QStyledItemDelegate* HYMetadataOutlineViewCell::setUp(QStyleOptionViewItem& option,
                                                      const QModelIndex& index) const
{
    option.font = mOutlineView->fontForIndex(index);
    sSetTextColor(option, mOutlineView->textColorForIndex(index));
    const CMetadataItem* item = mOutlineView->metadataItemAtIndex(index);
    CMetadataSource* source = mOutlineView->mMetadataSource;
    if (index.column() != mOutlineView->valueColumn() || item == nullptr || source == nullptr ||
        source->getSourceMetadataItemID(item->getItemID()) != 0)
        return nullptr;
    return mOutlineView->mMetadataUIHelper.dataCellForMetadataItem(item);
}

// Must run after setUp, because the helper's font and text colour replace the ones set there.
void HYMetadataOutlineViewCell::setUpHelperCell(QStyledItemDelegate* cell, QStyleOptionViewItem& option,
                                                const CMetadataItem& item) const
{
    SMetadataCellSetup setup = mOutlineView->mMetadataUIHelper.setupDataCell(
        cell, item, mOutlineView->mMetadataRegistry, mOutlineView->storages(), mOutlineView->mIsEditing,
        MetadataUIHelper::kOptionSmallFont);
    option.font = setup.mFont;
    sSetTextColor(option, setup.mTextColor);
    option.textElideMode = setup.mElideMode;
}
