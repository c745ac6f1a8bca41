// The asset list's columns: built from the window's column settings and its displayed-columns preference,
// following later changes of the settings, writing moves and widths back, and the comma-separated export.
#include "views/HYMediaAssetsOutlineView.h"

#include "views/HYMediaAssetsOutlineViewPrivate.h"

#include "framework/CFileX.h"
#include "library/CMetadataItemViewInfos.h"
#include "views/CommaSeparatedText.h"
#include "views/HeaderResizeCommitter.h"

#include <QHeaderView>
#include <QStyledItemDelegate>

#include <algorithm>

using namespace MediaAssetsOutlineView;

namespace {

// Widths in pixels. The outline and bin columns are fixed at theirs; the minimum applies to the
// metadata columns, and the default to those whose stored width is 0.
constexpr int kOutlineColumnWidth = 24;
constexpr int kBinColumnWidth = 40;
constexpr int kMinimumColumnWidth = 30;
constexpr int kDefaultColumnWidth = 100;

} // namespace

void HYMediaAssetsOutlineView::preferencesWereUpdated()
{
    CNotificationCenter::getStandard().postNotification(CString(kPreferencesWereUpdatedNotification), nullptr,
                                                        nullptr);
}

// Updates with rebuild false, so columns already shown keep their places and only differences in
// the displayed flags are applied. Before setup has supplied the view infos there is nothing to
// update.
void HYMediaAssetsOutlineView::handleNotification(const CString& name, const void*, void*)
{
    if (name == CString(kPreferencesWereUpdatedNotification) && mMetadataItemViewInfos != nullptr)
        updateMetadataItemViewInfos(false, nullptr);
}

// A column's logical index in the header is its index in mColumns. Slot 0 stands for the outline
// column and is never filled, so 0 gives null, as do an emptied slot and an index out of range.
// The negative test has to precede the cast to size_t. The pointer is into mColumns and doesn't
// survive columnsChanged, which replaces the vector.
const HYMediaAssetsOutlineViewTableColumn* HYMediaAssetsOutlineView::tableColumnAt(int logicalIndex) const
{
    if (logicalIndex <= 0 || size_t(logicalIndex) >= mColumns.size() || !mColumns[size_t(logicalIndex)])
        return nullptr;
    return &*mColumns[size_t(logicalIndex)];
}

int HYMediaAssetsOutlineView::tableColumnForMetadataItemID(UInt32 itemID) const
{
    for (size_t i = 1; i < mColumns.size(); ++i)
        if (mColumns[i] && mColumns[i]->metadataItemID() == itemID)
            return int(i);
    return -1;
}

// Walks visual positions, so the result follows the order on screen after drags, not the order of
// mColumns. The columns are copies and stay usable when mColumns is replaced.
std::vector<HYMediaAssetsOutlineViewTableColumn> HYMediaAssetsOutlineView::displayedTableColumns() const
{
    std::vector<HYMediaAssetsOutlineViewTableColumn> columns;
    const QHeaderView* header = this->header();
    for (int visual = 0; visual < header->count(); ++visual)
        if (const HYMediaAssetsOutlineViewTableColumn* column = tableColumnAt(header->logicalIndex(visual)))
            columns.push_back(*column);
    return columns;
}

void HYMediaAssetsOutlineView::setup(const CMetadataItemViewInfos* viewInfos,
                                     const CMetadataRegistry* registry,
                                     const SPref& displayedColumnsArrayPref, UInt32 sortType,
                                     UInt32 sortOrder)
{
    mMetadataItemViewInfos = viewInfos;
    mHYMetadataRegistry = registry;
    // SPref holds a bare pointer, so the key is copied into a member first and the preference
    // points at that copy; the caller's string needn't outlive this call.
    mDisplayedColumnsArrayPrefKey = QByteArray(
        displayedColumnsArrayPref.mKeyString != nullptr ? displayedColumnsArrayPref.mKeyString : "");
    mDisplayedColumnsArrayPref = SPref{mDisplayedColumnsArrayPrefKey.constData()};

    mColumns.resize(1);
    UInt32 firstColumnID = 0;
    updateMetadataItemViewInfos(true, &firstColumnID);

    // A sort type of 0 means no choice was made: the first metadata column added by the update
    // takes the sort. The bin column is never reported as first.
    if (sortType == 0)
        sortType = firstColumnID;
    const bool ascending = sortOrder == 1;
    const std::vector<HYMediaAssetsOutlineViewTableColumn> columns = displayedTableColumns();
    // With no columns there is nothing to sort by, so the indicator is cleared. The flag marks the
    // header's change as the list's own.
    if (columns.empty()) {
        mApplyingSortDescriptor = true;
        header()->setSortIndicator(-1, Qt::AscendingOrder);
        mApplyingSortDescriptor = false;
        return;
    }
    bool shown = false;
    for (const HYMediaAssetsOutlineViewTableColumn& column : columns)
        shown = shown || column.metadataItemID() == sortType;
    // A requested type whose column isn't displayed gives way to the leftmost displayed column, in
    // the requested direction.
    applySortDescriptor(shown ? sortType : columns.front().metadataItemID(), ascending);
}

// Two sources can decide the columns. On a rebuild with a stored array, the array does, and the
// infos' displayed flags are rewritten to match it. Otherwise the flags do: a rebuild starts from
// none, while a plain update drops the hidden columns and appends the newly displayed. The out
// parameter gets the first metadata column added by this call, or 0 if none was.
void HYMediaAssetsOutlineView::updateMetadataItemViewInfos(bool rebuild, UInt32* outFirstColumnMetadataID)
{
    if (outFirstColumnMetadataID != nullptr)
        *outFirstColumnMetadataID = 0;
    if (mMetadataItemViewInfos == nullptr)
        return;
    auto reportFirst = [outFirstColumnMetadataID](UInt32 itemID) {
        if (outFirstColumnMetadataID != nullptr && *outFirstColumnMetadataID == 0)
            *outFirstColumnMetadataID = itemID;
    };
    const TPtrArray<CMetadataItemViewInfo*>& viewInfos = mMetadataItemViewInfos->getViewInfos();
    const TNumericArray<UInt32> stored = mDisplayedColumnsArrayPref.mKeyString != nullptr
                                             ? CPreferences::getUInt32Array(mDisplayedColumnsArrayPref)
                                             : TNumericArray<UInt32>();
    if (rebuild && stored.getCount() > 0) {
        // Every flag is cleared before the stored ones are set. A flag left on for an item outside
        // the array would bring its column back at the next plain update.
        for (UInt32 i = 0; i < viewInfos.getCount(); i++)
            viewInfos[i]->setDisplayed(false);
        mColumns.resize(1);
        if (mOptions & kOptionBinColumn)
            mColumns.emplace_back(HYMediaAssetsOutlineViewTableColumn());
        for (UInt32 i = 0; i < stored.getCount(); i++) {
            const UInt32 code = stored[i];
            // A code stored twice is used once: A, B, A gives the columns A, B, because the second
            // A is already found in mColumns.
            TOptional<CMetadataItemViewInfo*> viewInfo =
                mMetadataItemViewInfos->getMetadataItemViewInfo(code);
            // The bin column's code, and items the set no longer holds.
            if (!viewInfo.hasValue() || tableColumnForMetadataItemID(code) >= 0)
                continue;
            (*viewInfo)->setDisplayed(true);
            mColumns.emplace_back(HYMediaAssetsOutlineViewTableColumn(*viewInfo));
            reportFirst(code);
        }
    } else {
        if (rebuild)
            mColumns.resize(1);
        for (UInt32 i = 0; i < viewInfos.getCount(); i++) {
            CMetadataItemViewInfo* viewInfo = viewInfos[i];
            const UInt32 code = viewInfo->getMetadataItem().getItemID();
            const int existing = tableColumnForMetadataItemID(code);
            // A hidden column's slot is emptied, not erased, because the header still numbers its
            // sections by the old slots. Hiding 2 of 1 to 3 leaves 3 at 3, and a new column goes
            // to 4; columnsChanged closes the gap.
            if (existing >= 0) {
                if (!viewInfo->isDisplayed())
                    mColumns[size_t(existing)].reset();
            } else if (viewInfo->isDisplayed()) {
                mColumns.emplace_back(HYMediaAssetsOutlineViewTableColumn(viewInfo));
                reportFirst(code);
            }
        }
    }
    // The order matters: the preference is written from the header's visual order, which is right
    // only once columnsChanged has given the header the new columns.
    columnsChanged(rebuild);
    updateDisplayedColumnsArrayInPreferences();
}

void HYMediaAssetsOutlineView::columnsChanged(bool rebuilt)
{
    // Columns belong to the model here: the new set is handed over whole, in the order the user sees, with
    // the removed ones left out and the new ones at the end. The sort column is found again by its code.
    QHeaderView* header = this->header();
    // The sort is read before the model's reset and kept by item code, since the column's logical
    // index may differ afterwards.
    UInt32 sortType = 0;
    currentSortType(&sortType, nullptr);
    const bool sorted = !mDataSource->sortDescriptors().isEmpty();
    const bool ascending = header->sortIndicatorOrder() == Qt::AscendingOrder;

    std::vector<std::optional<HYMediaAssetsOutlineViewTableColumn>> ordered;
    ordered.emplace_back(std::nullopt);
    // Marks the old slots already taken over in visual order, so the second loop adds just the
    // rest. With slots 1 to 4 holding A, empty, C and a new D, and the header showing sections 0,
    // 3, 1, 2, the result is C, A, D.
    std::vector<bool> placed(mColumns.size(), false);
    // A rebuild made the columns anew in their order; otherwise they still stand at the header's places.
    for (int visual = 0; !rebuilt && visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical > 0 && size_t(logical) < mColumns.size() && mColumns[size_t(logical)]) {
            ordered.push_back(mColumns[size_t(logical)]);
            placed[size_t(logical)] = true;
        }
    }
    for (size_t i = 1; i < mColumns.size(); ++i)
        if (mColumns[i] && !placed[i])
            ordered.push_back(mColumns[i]);
    // From here each slot after 0 is filled, which the loops below rely on when they dereference
    // without a test.
    mColumns = std::move(ordered);

    QStringList identifiers{QString()};
    QStringList titles{QString()};
    for (size_t i = 1; i < mColumns.size(); ++i) {
        identifiers.append(mColumns[i]->identifier());
        titles.append(mColumns[i]->title());
    }

    // The model's reset forgets which rows were open and selected; the records outlive it and say again.
    std::vector<OutlineViewItem*> expanded;
    for (const QModelIndex& index : shownRows())
        if (isExpanded(index))
            expanded.push_back(mDataSource->outlineViewItemForOutlineViewDataSourceItem(
                mDataSource->outlineViewDataSourceItemAtIndex(index)));
    std::vector<OutlineViewItem*> selected;
    for (const QModelIndex& index : selectedRows())
        selected.push_back(mDataSource->outlineViewItemForOutlineViewDataSourceItem(
            mDataSource->outlineViewDataSourceItemAtIndex(index)));

    // The reset and the calls below move and resize sections, which the header signals just as it
    // does a user's drag. Unless ignored, columnResized would overwrite the stored widths and
    // columnMoved would save a half-built order.
    mIgnoreColumnResizeNotifications = true;
    mIgnoreColumnMoves = true;
    // Delegates are set by column number, so they are cleared while the old count still holds;
    // otherwise one could stay on a column that now shows another item.
    for (int column = 0; column < header->count(); ++column)
        setItemDelegateForColumn(column, nullptr);
    mDataSource->setTableColumns(identifiers, titles);
    for (OutlineViewItem* item : expanded)
        expand(mDataSource->indexForOutlineViewItem(item, 0));
    QItemSelection selection;
    for (OutlineViewItem* item : selected) {
        const QModelIndex index = mDataSource->indexForOutlineViewItem(item, 0);
        if (index.isValid())
            selection.select(index, index.siblingAtColumn(mDataSource->columnCount() - 1));
    }
    if (!selection.isEmpty())
        selectionModel()->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The model was reset: the rows are handed over again and the sections start in logical order.
    mRowIndexValid = false;
    // Settles places from left to right: sections 2, 0, 1 become 0, 2, 1 and then 0, 1, 2. As
    // mColumns is already in the order the user saw, logical order shows that same order.
    for (int visual = 0; visual < header->count(); ++visual)
        if (header->logicalIndex(visual) != visual)
            header->moveSection(header->visualIndex(visual), visual);

    // Section 0 is hidden rather than left out when tracks aren't child rows, so the other columns
    // count from 1 either way.
    if (mOptions & kOptionTracksAsChildRows) {
        setColumnHidden(0, false);
        header->setSectionResizeMode(0, QHeaderView::Fixed);
        header->resizeSection(0, kOutlineColumnWidth);
    } else {
        setColumnHidden(0, true);
    }
    for (size_t i = 1; i < mColumns.size(); ++i) {
        const int logical = int(i);
        const HYMediaAssetsOutlineViewTableColumn& column = *mColumns[i];
        if (CMetadataItemViewInfo* viewInfo = column.metadataItemViewInfo()) {
            header->setSectionResizeMode(logical, QHeaderView::Interactive);
            // A stored width of 0 becomes 100, 12 becomes 30 and 5000 becomes 2000.
            const int width = viewInfo->getWidth() > 0 ? viewInfo->getWidth() : kDefaultColumnWidth;
            header->resizeSection(logical, std::clamp(width, kMinimumColumnWidth, 2000));
            if (QStyledItemDelegate* cell =
                    mMetadataUIHelper->dataCellForMetadataItem(&viewInfo->getMetadataItem()))
                setItemDelegateForColumn(logical, cell);
        } else {
            header->setSectionResizeMode(logical, QHeaderView::Fixed);
            header->resizeSection(logical, kBinColumnWidth);
        }
    }
    mIgnoreColumnMoves = false;
    mIgnoreColumnResizeNotifications = false;
    // Applied after the flags are lowered, and only if the sorted item still has a column.
    if (sorted && tableColumnForMetadataItemID(sortType) >= 0)
        applySortDescriptor(sortType, ascending);
}

// Saves the codes from left to right. An empty array reads back as no stored choice, so the next
// rebuild goes by the displayed flags.
void HYMediaAssetsOutlineView::updateDisplayedColumnsArrayInPreferences() const
{
    if (mDisplayedColumnsArrayPref.mKeyString == nullptr)
        return;
    TNumericArray<UInt32> codes;
    for (const HYMediaAssetsOutlineViewTableColumn& column : displayedTableColumns())
        codes.add(column.metadataItemID());
    CPreferences::setUInt32Array(mDisplayedColumnsArrayPref, codes);
}

void HYMediaAssetsOutlineView::columnMoved(int, int oldVisualIndex, int newVisualIndex)
{
    if (mIgnoreColumnMoves)
        return;
    // The first place belongs to the outline column: a move from or onto it is taken back, and the
    // correction is no move of the user's.
    if (oldVisualIndex == 0 || newVisualIndex == 0) {
        mIgnoreColumnMoves = true;
        // The header has already moved the section, so the reverse move restores it: 0 to 3 is
        // undone by 3 to 0, and 3 to 0 by 0 to 3. The order is then as before and needn't be
        // saved.
        if (oldVisualIndex == 0)
            header()->moveSection(newVisualIndex, 0);
        else
            header()->moveSection(0, oldVisualIndex);
        mIgnoreColumnMoves = false;
        return;
    }
    updateDisplayedColumnsArrayInPreferences();
}

void HYMediaAssetsOutlineView::columnResized(int logicalIndex, int, int newSize)
{
    if (mIgnoreColumnResizeNotifications)
        return;
    const HYMediaAssetsOutlineViewTableColumn* column = tableColumnAt(logicalIndex);
    if (column == nullptr || column->metadataItemViewInfo() == nullptr || mMetadataItemViewInfos == nullptr)
        return;
    // A drag below the minimum is pushed back to 30, and 30 is also what gets stored, so header
    // and view info agree. The flag keeps this correction from re-entering the method.
    if (newSize < kMinimumColumnWidth) {
        mIgnoreColumnResizeNotifications = true;
        header()->resizeSection(logicalIndex, kMinimumColumnWidth);
        mIgnoreColumnResizeNotifications = false;
        newSize = kMinimumColumnWidth;
    }
    column->metadataItemViewInfo()->setWidth(UInt16(newSize));
    mResizeCommitter->resized();
}

// Replaces the file with a line of column names and a line for each asset in the list, selected or
// not, with columns in visual order. The first result other than 0 ends the export and is
// returned.
ResultCode HYMediaAssetsOutlineView::exportAllMediaAssetsAsCSVToFile(const CFileX& constFile) const
{
    CFileX file(constFile);
    if (file.exists())
        if (ResultCode result = file.remove(); result != 0)
            return result;
    if (ResultCode result = file.open(CFileX::kOpenModeWrite); result != 0)
        return result;

    std::vector<const CMetadataItem*> items;
    QStringList header;
    for (const HYMediaAssetsOutlineViewTableColumn& column : displayedTableColumns()) {
        if (column.metadataItemViewInfo() == nullptr)
            continue;
        // The pointers lead to the view infos' own items, not into the column copies, which are
        // gone after this loop. Names and values both follow this array, so each field stands
        // under its name.
        items.push_back(&column.metadataItemViewInfo()->getMetadataItem());
        header.append(qString(items.back()->getName(1)));
    }
    if (ResultCode result = CommaSeparatedText::writeLine(file, header); result != 0)
        return result;
    for (UInt32 i = 0; i < mMediaAssets.getCount(); i++) {
        const CMediaAsset* asset = mMediaAssets[i];
        if (asset == nullptr || asset->getTypeID() != 'MeAs')
            continue;
        QStringList fields;
        fields.reserve(qsizetype(items.size()));
        for (const CMetadataItem* item : items)
            fields.append(qString(item->getValueAsString(*asset, false)));
        if (ResultCode result = CommaSeparatedText::writeLine(file, fields); result != 0)
            return result;
    }
    // The result of closing is passed on, so a failure at that point also reaches the caller.
    return file.close();
}
