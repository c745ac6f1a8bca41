/*
 * Fills and edits a two-column table of metadata items for all selected assets at once. The pane
 * keeps the finished rows in mRows, which the model and the value delegate read directly;
 * reloadData is the one place that builds them. A committed edit runs from the delegate's
 * setModelData through the model's setData to setValueFromText, which writes the assets, reloads
 * and posts an event. That event can come back as updateWithMediaAssetInfosArray during the
 * commit, so endEditing must find no editor by then, and rows with unchanged items are moved, not
 * reset.
 */
#include "views/MediaInfoMetadataPane.h"

#include "library/CMetadataRegistry.h"
#include "views/ListCells.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_map>

namespace {

QString sQString(const CString& text)
{
    return QString::fromStdString(text.getUTF8String());
}

} // namespace

// The table's data source: answers from the pane's rows.
class MediaInfoMetadataPaneModel : public QAbstractTableModel
{
public:
    // The model holds no rows of its own, so whoever changes mRows must tell the table through
    // reset, reorder or valuesChanged.
    explicit MediaInfoMetadataPaneModel(MediaInfoMediaAssetsMetadataPaneView* pane)
        : QAbstractTableModel(pane), mPane(pane)
    {
    }

    void setFamilyName(const QString& name)
    {
        mFamilyName = name;
        emit headerDataChanged(Qt::Horizontal, 0, 0);
    }
    void reset()
    {
        // A reset throws away the table's persistent indexes and any open editor, so it is kept
        // for a changed set of items.
        beginResetModel();
        endResetModel();
    }
    // The same items in another order (a sort, or a refresh whose values move a row): the table's
    // persistent indexes follow their items, so an open editor keeps its row. A reset would drop the editor
    // while the table may still be committing it.
    void reorder(std::vector<MediaInfoMediaAssetsMetadataPaneView::SRow> rows)
    {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        // Rows are matched by item pointer, which works because both orders hold the same items.
        std::unordered_map<const CMetadataItem*, int> newRows;
        for (size_t i = 0; i < rows.size(); i++)
            newRows[rows[i].mItem] = int(i);
        // Read after the signal, as views may add persistent indexes while handling it, and before
        // mRows is replaced, as the mapping needs the old order.
        const QModelIndexList before = persistentIndexList();
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex& index : before) {
            // Old row to item, item to new row: when A, B, C becomes C, A, B, an index on row 1
            // (B) moves to row 2. An index without a match becomes invalid.
            auto found = (index.row() < int(mPane->mRows.size()))
                             ? newRows.find(mPane->mRows[size_t(index.row())].mItem)
                             : newRows.end();
            after.append((found != newRows.end()) ? createIndex(found->second, index.column())
                                                  : QModelIndex());
        }
        mPane->mRows = std::move(rows);
        changePersistentIndexList(before, after);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }
    void valuesChanged()
    {
        // An empty table has no last row: the bottom corner would be row -1.
        if (!mPane->mRows.empty())
            emit dataChanged(index(0, 0), index(int(mPane->mRows.size()) - 1, 1));
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(mPane->mRows.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : 2;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= int(mPane->mRows.size()))
            return {};
        const MediaInfoMediaAssetsMetadataPaneView::SRow& row = mPane->mRows[size_t(index.row())];
        if (index.column() == MediaInfoMediaAssetsMetadataPaneView::kMetadataColumn) {
            if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
                return row.mName;
            if (role == Qt::ForegroundRole)
                return QColor(Qt::black);
            return {};
        }
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return row.mSetup.mText;
        case Qt::EditRole:
            // Worked out on demand instead of read from the row, because the answer depends on
            // whether an editor is just opening.
            return mPane->editingText(index.row());
        case Qt::FontRole:
            return row.mSetup.mFont;
        case Qt::ForegroundRole:
            return row.mSetup.mTextColor;
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, orientation, role);
        return (section == MediaInfoMediaAssetsMetadataPaneView::kMetadataColumn)
                   ? mFamilyName
                   : mediaInfoViewText("valueColumnTitle");
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // Never selectable: the table only shows and edits values.
        Qt::ItemFlags flags = Qt::ItemIsEnabled;
        // The item decides whether its value can be edited; names never can be.
        if (index.isValid() && index.column() == MediaInfoMediaAssetsMetadataPaneView::kValueColumn &&
            index.row() < int(mPane->mRows.size()) && mPane->mRows[size_t(index.row())].mItem->isEditable())
            flags |= Qt::ItemIsEditable;
        return flags;
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::EditRole || !index.isValid() ||
            index.column() != MediaInfoMediaAssetsMetadataPaneView::kValueColumn)
            return false;
        // No dataChanged is emitted here: setValueFromText reloads the rows, and that tells the
        // table.
        mPane->setValueFromText(index.row(), value.toString());
        return true;
    }

    void sort(int column, Qt::SortOrder order) override { mPane->sortByColumn(column, order); }

private:
    MediaInfoMediaAssetsMetadataPaneView* mPane;
    QString mFamilyName;
};

// The value column's delegate: each row is drawn and clicked through the helper's cell for its item (plain
// text, or text with the button that opens the item's sheet).
class MediaInfoMetadataPaneValueCell : public QStyledItemDelegate
{
public:
    explicit MediaInfoMetadataPaneValueCell(MediaInfoMediaAssetsMetadataPaneView* pane)
        : QStyledItemDelegate(pane), mPane(pane)
    {
    }

    // Null when no editor is open, when it was destroyed, or once its text is being committed.
    QWidget* openEditor() const { return mEditor.data(); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (QStyledItemDelegate* cell = cellFor(index))
            cell->paint(painter, option, index);
        else
            QStyledItemDelegate::paint(painter, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (QStyledItemDelegate* cell = cellFor(index))
            return cell->sizeHint(option, index);
        return QStyledItemDelegate::sizeHint(option, index);
    }
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override
    {
        if (QStyledItemDelegate* cell = cellFor(index))
            cell->updateEditorGeometry(editor, option, index);
        else
            QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    }
    // Remembers the editor so that endEditing can commit it from outside the table. The method is
    // const, hence the mutable mEditor.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        mEditor = editor;
        return editor;
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // Committed: what the commit causes (a rebuild of the pane) must not commit it a second time.
        if (editor == mEditor)
            mEditor = nullptr;
        QStyledItemDelegate::setModelData(editor, model, index);
    }

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        QStyledItemDelegate* cell = cellFor(index);
        // Only the button of a text-and-button cell follows the mouse; a click elsewhere in a row never
        // tracks, as rows are never selected.
        auto* buttonCell = dynamic_cast<TextAndButtonCell*>(cell);
        // The cast also gives null for an invalid index, a row out of range or a row without a
        // cell, so the row lookup below is in range.
        if (buttonCell == nullptr)
            return false;
        const MediaInfoMediaAssetsMetadataPaneView::SRow& row = mPane->mRows[size_t(index.row())];
        // The button edits what its cell was last set up with: this row.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            mPane->mMetadataUIHelper->setupDataCell(buttonCell, *row.mItem, mPane->mHYMetadataRegistry,
                                                    mPane->storages(), false,
                                                    MediaInfoMediaAssetsMetadataPaneView::kValueCellOptions);
        // QStyledItemDelegate declares editorEvent protected while QAbstractItemDelegate has it
        // public; the call is virtual, so the cell's own version still runs.
        return static_cast<QAbstractItemDelegate*>(buttonCell)->editorEvent(event, model, option, index);
    }

private:
    // Null, for an index outside the rows or an item without a cell, makes the drawing and
    // geometry methods fall back to the base class.
    QStyledItemDelegate* cellFor(const QModelIndex& index) const
    {
        if (!index.isValid() || index.row() >= int(mPane->mRows.size()))
            return nullptr;
        return mPane->mRows[size_t(index.row())].mCell;
    }

    MediaInfoMediaAssetsMetadataPaneView* mPane;
    mutable QPointer<QWidget> mEditor;
};

MediaInfoMediaAssetsMetadataPaneView::MediaInfoMediaAssetsMetadataPaneView(QWidget* parent)
    : MediaInfoMediaAssetsPaneView(parent), mMetadataUIHelper(new MetadataUIHelper(this)),
      mTableView(new HYTableView(this)), mModel(new MediaInfoMetadataPaneModel(this)),
      mValueCell(new MediaInfoMetadataPaneValueCell(this))
{
    setObjectName("mediaInfoMediaAssetsMetadataPaneView");
    mMetadataUIHelper->setListener(this);
    mTableView->setObjectName("tableView");
    mTableView->setModel(mModel);
    mTableView->setTableViewDelegate(this);
    mTableView->setItemDelegateForColumn(kValueColumn, mValueCell);
    mTableView->setSelectionMode(QAbstractItemView::NoSelection);
    // Editing starts only where the editor is prepared for it: double click, Return and Alt-click.
    mTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mTableView->setAllowsOptionClickEdit(true);
    mTableView->verticalHeader()->hide();
    // Compact rows, as an inspector shows many items in little room.
    mTableView->verticalHeader()->setMinimumSectionSize(1);
    mTableView->verticalHeader()->setDefaultSectionSize(mTableView->fontMetrics().height() + 6);
    mTableView->horizontalHeader()->setStretchLastSection(true);
    mTableView->horizontalHeader()->resizeSection(kMetadataColumn, 140);
    mTableView->setWordWrap(false);
    mTableView->setTabKeyNavigation(false);
    // Set before sorting is enabled, because enabling it sorts at once by this indicator. That
    // first sort ends in sortByColumn without effect, as the registry is still null; the indicator
    // then gives the first update its order.
    mTableView->horizontalHeader()->setSortIndicator(kMetadataColumn, Qt::AscendingOrder);
    mTableView->setSortingEnabled(true);
    mTableView->installEventFilter(this);
    QObject::connect(mTableView, &QAbstractItemView::doubleClicked, this,
                     [this](const QModelIndex& index) { tableViewCellDoubleClick(index); });
    QVBoxLayout* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mTableView);
}

MediaInfoMediaAssetsMetadataPaneView::~MediaInfoMediaAssetsMetadataPaneView()
{
    // The helper is a child, deleted by the base class only after this part of the pane is gone;
    // without this line it would still point to a listener already destroyed.
    mMetadataUIHelper->setListener(nullptr);
}

TPtrArray<CMetadataValueStorage*> MediaInfoMediaAssetsMetadataPaneView::storages() const
{
    TPtrArray<CMetadataValueStorage*> storages(mMediaAssets.getCount());
    for (UInt32 i = 0; i < mMediaAssets.getCount(); i++)
        storages.add(static_cast<CMetadataValueStorage*>(mMediaAssets[i]));
    return storages;
}

void MediaInfoMediaAssetsMetadataPaneView::updateWithMediaAssetInfosArray(
    const MediaInfoMediaAssetInfos& infos, CHYMetadataRegistry* registry, const SMetadataFamily& family)
{
    // Comes before any member changes, so that the commit still writes to the assets and the item
    // it was typed for.
    endEditing();
    mHYMetadataRegistry = registry;
    mMetadataItemArray = (registry != nullptr)
                             ? registry->getItemsOfFamily(
                                   family.mFamilyID, CMetadataRegistry::kListFlagDisplayableOrCustomEditor, 0)
                             : TPtrArray<const CMetadataItem*>();
    mMediaAssets = mediaAssetsOfMediaAssetInfos(infos);
    mModel->setFamilyName(sQString(family.mName));
    QHeaderView* header = mTableView->horizontalHeader();
    // The order last chosen in the header is kept across assets and families. Both branches end in
    // reloadData(true); without a registry it is called directly, as sortByColumn would return
    // early and leave old rows showing.
    if (registry != nullptr)
        sortByColumn(header->sortIndicatorSection(), header->sortIndicatorOrder());
    else
        reloadData(true);
}

void MediaInfoMediaAssetsMetadataPaneView::sortByColumn(int column, Qt::SortOrder order)
{
    if (mHYMetadataRegistry == nullptr)
        return;
    // The sort changes the rows: an edit in progress ends first, on the row it began on.
    endEditing();
    // The sorted order stays in mMetadataItemArray, so later reloads keep it; an edited value does
    // not move its row until the next sort.
    if (column == kMetadataColumn) {
        CHYMetadataRegistry::sSortMetadataItemsByName(mMetadataItemArray, order == Qt::AscendingOrder, 0);
    } else {
        TPtrArray<const CMetadataValueProvider*> providers(mMediaAssets.getCount());
        for (UInt32 i = 0; i < mMediaAssets.getCount(); i++)
            providers.add(static_cast<const CMetadataValueProvider*>(mMediaAssets[i]));
        CHYMetadataRegistry::sSortMetadataItemsByValue(mMetadataItemArray, providers,
                                                       (order == Qt::AscendingOrder) ? 1 : 0);
    }
    reloadData(true);
}

void MediaInfoMediaAssetsMetadataPaneView::reloadData(bool rowsChanged)
{
    TPtrArray<CMetadataValueStorage*> valueStorages = storages();
    // Built beside mRows, because sameItems and reorder still need the old rows.
    std::vector<SRow> rows;
    rows.reserve(mMetadataItemArray.getCount());
    for (UInt32 i = 0; i < mMetadataItemArray.getCount(); i++) {
        const CMetadataItem* item = mMetadataItemArray[i];
        SRow row{item, sQString(item->getName(0)), mMetadataUIHelper->dataCellForMetadataItem(item), {}};
        // An item with a cell takes text, font and colour from the helper's setup; one without
        // gets only the common value's text for display.
        if (row.mCell != nullptr)
            row.mSetup = mMetadataUIHelper->setupDataCell(row.mCell, *item, mHYMetadataRegistry,
                                                          valueStorages, false, kValueCellOptions);
        else
            row.mSetup.mText = sQString(CMetadataRegistry::getCommonValueString(*item, valueStorages, false));
        rows.push_back(row);
    }
    // Without rowsChanged the item array has not been touched since the last build, so each row
    // keeps its item and only values are announced.
    if (!rowsChanged) {
        mRows = std::move(rows);
        mModel->valuesChanged();
    } else if (sameItems(mRows, rows)) {
        // The refresh that the commit of an edit announces comes here while the table is still committing
        // it: the rows are the same items, so they move rather than reset.
        mModel->reorder(std::move(rows));
        // A move does not tell the table that values changed, so that is announced as well.
        mModel->valuesChanged();
    } else {
        mRows = std::move(rows);
        mModel->reset();
    }
}

// Compares sorted copies of the item pointers: A, B, C and C, A, B match, while A, B and A, C do
// not. Two empty lists match as well.
bool MediaInfoMediaAssetsMetadataPaneView::sameItems(const std::vector<SRow>& rows,
                                                     const std::vector<SRow>& others)
{
    if (rows.size() != others.size())
        return false;
    auto itemsOf = [](const std::vector<SRow>& of) {
        std::vector<const CMetadataItem*> items;
        items.reserve(of.size());
        for (const SRow& row : of)
            items.push_back(row.mItem);
        std::sort(items.begin(), items.end(), std::less<const CMetadataItem*>());
        return items;
    };
    return itemsOf(rows) == itemsOf(others);
}

QString MediaInfoMediaAssetsMetadataPaneView::editingText(int row) const
{
    if (row < 0 || row >= int(mRows.size()))
        return {};
    // mIsEditing is true only from hyTableViewWillBeginEditing to hyTableViewDidBeginEditing, thus
    // while the editor is being opened. At other times the text on show is returned, which may be
    // the one for differing values.
    if (!mIsEditing)
        return mRows[size_t(row)].mSetup.mText;
    return sQString(CMetadataRegistry::getCommonValueString(*mRows[size_t(row)].mItem, storages(), true));
}

void MediaInfoMediaAssetsMetadataPaneView::setValueFromText(int row, const QString& text)
{
    if (row < 0 || row >= int(mRows.size()))
        return;
    const CMetadataItem* item = mRows[size_t(row)].mItem;
    if (!item->isEditable())
        return;
    // The editor was filled with the text for typing.
    const TPtrArray<CMetadataValueStorage*> valueStorages = storages();
    // Both the new text and the common text for typing are passed on; a false result stops here,
    // with no reload and no event.
    if (!MetadataUIHelper::setValueFromEditedText(
            *item, CString(text.toStdString()),
            CMetadataRegistry::getCommonValueString(*item, valueStorages, true), valueStorages))
        return;
    // The rows are fresh before the event goes out. The event comes last because its handlers may
    // rebuild this pane, after which the row number could mean another item.
    reloadData();
    mMediaAssets.postMediaAssetsUpdated(this);
}

void MediaInfoMediaAssetsMetadataPaneView::metadataUIHelperMetadataEditsPending(
    MetadataUIHelper* helper, const TPtrArray<CMetadataValueStorage*>& valueStorages)
{
    // The sheets announce the assets they changed themselves: a second event would refresh every
    // window twice.
    helper->applyMetadataEditsToMetadataValueStorages(valueStorages);
    reloadData();
}

void MediaInfoMediaAssetsMetadataPaneView::endEditing()
{
    // Kept in a local, as the commit clears mEditor through setModelData while closeEditor still
    // needs the pointer. The clearing also stops recursion: if the commit's event leads back here,
    // no editor is found and the call returns.
    QWidget* editor = mValueCell->openEditor();
    if (editor == nullptr)
        return;
    // The commit must come first: closing drops the editor's text.
    emit mValueCell->commitData(editor);
    emit mValueCell->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

bool MediaInfoMediaAssetsMetadataPaneView::tableViewShouldEditTableColumn(HYTableView*, int tableColumn,
                                                                          int row)
{
    return tableColumn == kValueColumn && row >= 0 && row < int(mRows.size()) &&
           mRows[size_t(row)].mItem->isEditable();
}

void MediaInfoMediaAssetsMetadataPaneView::editValueAtRow(int row)
{
    if (tableViewShouldEditTableColumn(mTableView, kValueColumn, row))
        mTableView->editColumn(kValueColumn, row, nullptr);
}

void MediaInfoMediaAssetsMetadataPaneView::tableViewCellDoubleClick(const QModelIndex& index)
{
    if (HYTableView::doubleClickAction() != 1 || !index.isValid() || index.column() != kValueColumn)
        return;
    editValueAtRow(index.row());
}

bool MediaInfoMediaAssetsMetadataPaneView::eventFilter(QObject* watched, QEvent* event)
{
    // With an editor open, Return belongs to it, so the filter steps aside.
    if (watched == mTableView && event->type() == QEvent::KeyPress && mValueCell->openEditor() == nullptr) {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        if ((keyEvent->key() == Qt::Key_Return || keyEvent->key() == Qt::Key_Enter) &&
            keyEvent->modifiers() == Qt::NoModifier) {
            QModelIndex current = mTableView->currentIndex();
            // Without a current cell Return starts at row 0; in an empty table editValueAtRow
            // refuses that row. The key is consumed either way, so the table does not act on it as
            // well.
            editValueAtRow(current.isValid() ? current.row() : 0);
            return true;
        }
    }
    return MediaInfoMediaAssetsPaneView::eventFilter(watched, event);
}
