/*
 * Shows a client's tree in a QTreeView. Each item has a wrapper, whose address travels in the
 * model indexes as their internal pointer and whose record the delegate gets to see. Children are
 * loaded lazily: rowCount asks the delegate, which answers by calling
 * setOutlineViewDataSourceItem, and setChildItems reuses the wrappers of items it already had, so
 * that expansion and selection can follow them. A fill outside rowCount, like a change of the
 * header's sort indicator, runs as a layout change in which persistent indexes are remapped from
 * wrapper to new row. Wrappers that fell out of the tree are deleted later from the event loop.
 */
#include "views/OutlineViewDataSource.h"

#include "views/TableViewAdditions.h"

#include <QHeaderView>
#include <QItemSelection>
#include <QMimeData>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

// --- OutlineViewItem ---

OutlineViewItem* OutlineViewItem::itemWithItem(const SOutlineViewDataSourceItem* item,
                                               OutlineViewDataSource* dataSource)
{
    return new OutlineViewItem(item, dataSource);
}

// Copies the two client pointers, not what they point to. The root is made with a null item and
// has a record of its own all the same. The delegate is told to retain the record last, when it is
// complete.
OutlineViewItem::OutlineViewItem(const SOutlineViewDataSourceItem* item, OutlineViewDataSource* dataSource)
    : mDataSource(dataSource)
{
    if (item != nullptr) {
        mOutlineViewDataSourceItem.mItem = item->mItem;
        mOutlineViewDataSourceItem.mItemUserData = item->mItemUserData;
    }
    // The way back from record to wrapper: sorting, fills and lookups by record all go through it,
    // and it survives when the record is copied, as mimeData does.
    mOutlineViewDataSourceItem.mReserved = this;
    if (mDataSource != nullptr && mDataSource->delegate() != nullptr)
        mDataSource->delegate()->retainOutlineViewDataSourceItem(mDataSource, &mOutlineViewDataSourceItem);
}

// Deletes the whole loaded subtree without telling the delegate. Where the client's data is to be
// released, releaseData has to run first.
OutlineViewItem::~OutlineViewItem()
{
    for (OutlineViewItem* child : mChildItemsArray)
        delete child;
}

// Releases this record before those of the children, and clears the pointers only after the
// delegate has seen them. Afterwards the record no longer leads to a wrapper, so a fill that names
// it as parent is ignored.
void OutlineViewItem::releaseData()
{
    if (mDataSource != nullptr && mDataSource->delegate() != nullptr)
        mDataSource->delegate()->releaseOutlineViewDataSourceItem(mDataSource, &mOutlineViewDataSourceItem);
    mOutlineViewDataSourceItem.mItem = nullptr;
    mOutlineViewDataSourceItem.mItemUserData = nullptr;
    mOutlineViewDataSourceItem.mReserved = nullptr;
    for (OutlineViewItem* child : mChildItemsArray)
        child->releaseData();
}

// Passes the new data source down the loaded subtree, since each wrapper reaches the delegate
// through its own pointer.
void OutlineViewItem::setDataSource(OutlineViewDataSource* dataSource)
{
    mDataSource = dataSource;
    for (OutlineViewItem* child : mChildItemsArray)
        child->setDataSource(dataSource);
}

// Without a data source or delegate nothing can be opened. With kept answers the delegate is asked
// once per generation: an answer stored under generation 5 serves until changeLayout moves the
// counter to 6, and the next call then asks again.
bool OutlineViewItem::isExpandable()
{
    if (mDataSource == nullptr || mDataSource->delegate() == nullptr)
        return false;
    if (!mDataSource->keepsContainerAnswers())
        return mDataSource->delegate()->isOutlineViewDataSourceItemAContainer(mDataSource,
                                                                              &mOutlineViewDataSourceItem);
    const std::uint32_t generation = mDataSource->containerAnswersGeneration();
    if (mExpandableGeneration != generation) {
        mExpandable = mDataSource->delegate()->isOutlineViewDataSourceItemAContainer(
            mDataSource, &mOutlineViewDataSourceItem);
        mExpandableGeneration = generation;
    }
    return mExpandable;
}

// Replaces the children but reuses the old wrapper of an item that is still there, along with its
// loaded subtree. Matching goes by mItem alone. With old children A, A, B and new items B, C, the
// wrapper of B is reused, C gets a new one and both wrappers of A are returned. The returned
// wrappers belong to the caller, which must not delete them while the view may still hold indexes
// of them.
std::vector<OutlineViewItem*> OutlineViewItem::setChildItems(const SOutlineViewDataSourceItem* items,
                                                             int count)
{
    std::vector<OutlineViewItem*> old;
    old.swap(mChildItemsArray);

    // The old children by item, in their order, so that each new record takes the first one not yet
    // taken without a search through all of them.
    struct SCandidates
    {
        std::vector<size_t> mIndexes;
        // Position in mIndexes of the next wrapper to hand out. It makes duplicates work: the
        // second record with the same item takes the second old wrapper, and once they are used up
        // a new one is made.
        size_t mNext = 0;
    };
    std::unordered_map<void*, SCandidates> oldByItem;
    oldByItem.reserve(old.size());
    for (size_t i = 0; i < old.size(); ++i)
        oldByItem[old[i]->mOutlineViewDataSourceItem.mItem].mIndexes.push_back(i);
    std::vector<bool> taken(old.size(), false);

    // A negative count turned into size_t would ask for a huge reservation, hence the lower bound
    // of 0.
    mChildItemsArray.reserve(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        OutlineViewItem* child = nullptr;
        auto found = oldByItem.find(items[i].mItem);
        if (found != oldByItem.end() && found->second.mNext < found->second.mIndexes.size()) {
            size_t index = found->second.mIndexes[found->second.mNext++];
            taken[index] = true;
            child = old[index];
        } else {
            child = new OutlineViewItem(&items[i], mDataSource);
        }
        child->mParent = this;
        mChildItemsArray.push_back(child);
    }

    std::vector<OutlineViewItem*> dropped;
    for (size_t i = 0; i < old.size(); ++i)
        if (!taken[i]) {
            // Cutting the parent link is what marks a wrapper as dropped: the walk up in
            // indexForOutlineViewItem then ends here instead of at the root, and the answer is an
            // invalid index.
            old[i]->mParent = nullptr;
            dropped.push_back(old[i]);
        }
    // The children are now known, so numberOfChildren stops asking the delegate. This holds for an
    // empty list too.
    mNeedsDataReload = false;
    renumberChildren();
    return dropped;
}

// Asks the delegate to load the children if they are not loaded yet. The delegate answers by
// filling this record during the call, which reaches setChildItems and clears the flag. If it
// doesn't fill, the flag stays set, the count is that of the children held so far and the next
// call asks again.
int OutlineViewItem::numberOfChildren()
{
    if (mNeedsDataReload && mDataSource != nullptr && mDataSource->delegate() != nullptr)
        mDataSource->delegate()->reloadDataForOutlineViewDataSourceItem(mDataSource,
                                                                        &mOutlineViewDataSourceItem);
    return loadedChildCount();
}

// Looks at loaded children without loading any. A row of -1, which Qt passes for a drop on the
// item itself, gives null.
OutlineViewItem* OutlineViewItem::childItemAtIndex(int index) const
{
    if (index < 0 || index >= loadedChildCount())
        return nullptr;
    return mChildItemsArray[size_t(index)];
}

QVariant OutlineViewItem::objectValueForTableColumn(const QString& tableColumn)
{
    if (mDataSource == nullptr || mDataSource->delegate() == nullptr)
        return {};
    return mDataSource->delegate()->objectValueForOutlineViewDataSourceItem(
        mDataSource, &mOutlineViewDataSourceItem, tableColumn);
}

void OutlineViewItem::setObjectValue(const QVariant& value, const QString& tableColumn)
{
    if (mDataSource != nullptr && mDataSource->delegate() != nullptr)
        mDataSource->delegate()->setObjectValue(mDataSource, value, &mOutlineViewDataSourceItem, tableColumn);
}

// Sorts this level and then everything loaded below it. Children not loaded yet are sorted by the
// fill that brings them in.
void OutlineViewItem::sortDidChange(const SOutlineViewSortInfo* sortInfo)
{
    sortChildren(sortInfo);
    for (OutlineViewItem* child : mChildItemsArray)
        child->sortDidChange(sortInfo);
}

// Puts the direct children in order by the one hook the delegate has chosen. The rows must be
// numbered before the call, because the kSortItems branch finds children by mRow, and they are
// numbered again at the end.
void OutlineViewItem::sortChildren(const SOutlineViewSortInfo* sortInfo)
{
    OutlineViewDataSourceDelegate* delegate = sortInfo->mDelegate;
    if (delegate == nullptr || mChildItemsArray.size() < 2)
        return;
    switch (delegate->sortHook()) {
    case OutlineViewDataSourceDelegate::ESortHook::kNone:
        return;
    // The delegate reorders an array of record pointers in place and has to apply the sort
    // direction itself.
    case OutlineViewDataSourceDelegate::ESortHook::kSortItems: {
        std::vector<SOutlineViewDataSourceItem*> records;
        records.reserve(mChildItemsArray.size());
        for (OutlineViewItem* child : mChildItemsArray)
            records.push_back(&child->mOutlineViewDataSourceItem);
        delegate->sortOutlineViewDataSourceItems(sortInfo->mDataSource, &mOutlineViewDataSourceItem,
                                                 records.data(), int(records.size()),
                                                 sortInfo->mNewSortDescriptors);
        // Each record leads back to its wrapper; a record the delegate made up has none and is ignored.
        // The children are numbered by their places, so those seen are marked by place.
        std::vector<OutlineViewItem*> sorted;
        sorted.reserve(records.size());
        std::vector<bool> seen(mChildItemsArray.size(), false);
        // Accepts a record only if its wrapper is a child of this item, stands at the place its
        // mRow names and was not taken before. With children a, b, c and an answer of c, c, a the
        // result is c, a, b: the repeated c is skipped and the missing b goes to the end.
        for (SOutlineViewDataSourceItem* record : records) {
            OutlineViewItem* child = (record != nullptr) ? record->mReserved : nullptr;
            if (child == nullptr || child->mParent != this || size_t(child->mRow) >= seen.size() ||
                mChildItemsArray[size_t(child->mRow)] != child || seen[size_t(child->mRow)])
                continue;
            seen[size_t(child->mRow)] = true;
            sorted.push_back(child);
        }
        // A delegate that lost records keeps them at the end rather than losing the wrappers.
        for (size_t i = 0; i < mChildItemsArray.size(); ++i)
            if (!seen[i])
                sorted.push_back(mChildItemsArray[i]);
        mChildItemsArray.swap(sorted);
        break;
    }
    // Fetches one key per child up front, so the delegate isn't asked again at every comparison.
    // Only the first descriptor counts.
    case OutlineViewDataSourceDelegate::ESortHook::kSortObject: {
        if (sortInfo->mNewSortDescriptors.isEmpty())
            return;
        const SOutlineViewSortDescriptor& first = sortInfo->mNewSortDescriptors.first();
        std::vector<std::pair<QVariant, OutlineViewItem*>> keyed;
        keyed.reserve(mChildItemsArray.size());
        for (OutlineViewItem* child : mChildItemsArray)
            keyed.emplace_back(delegate->sortObjectForOutlineViewDataSourceItem(
                                   sortInfo->mDataSource, &child->mOutlineViewDataSourceItem, first.mKey),
                               child);
        const bool ascending = first.mAscending;
        // Descending order looks for Greater instead of reversing an ascending result, so equal
        // keys keep their order both ways: keys 2a, 1, 2b become 1, 2a, 2b ascending and 2a, 2b, 1
        // descending.
        std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto& a, const auto& b) {
            QPartialOrdering order = QVariant::compare(a.first, b.first);
            return ascending ? order == QPartialOrdering::Less : order == QPartialOrdering::Greater;
        });
        for (size_t i = 0; i < keyed.size(); ++i)
            mChildItemsArray[i] = keyed[i].second;
        break;
    }
    // A negative answer puts a before b. The direction isn't applied here: the delegate gets the
    // old and the new descriptors and has to take it from them.
    case OutlineViewDataSourceDelegate::ESortHook::kCompare:
        std::stable_sort(mChildItemsArray.begin(), mChildItemsArray.end(),
                         [&](OutlineViewItem* a, OutlineViewItem* b) {
                             return delegate->compareOutlineViewDataSourceItem(
                                        sortInfo->mDataSource, &a->mOutlineViewDataSourceItem,
                                        &b->mOutlineViewDataSourceItem, sortInfo->mOldSortDescriptors,
                                        sortInfo->mNewSortDescriptors) < 0;
                         });
        break;
    }
    renumberChildren();
}

// Restores the rule that mRow is the child's place in mChildItemsArray. Indexes are built from
// mRow without a search, so every change of order has to end here before an index is made.
void OutlineViewItem::renumberChildren()
{
    for (size_t i = 0; i < mChildItemsArray.size(); ++i) {
        mChildItemsArray[i]->mRow = int(i);
        mChildItemsArray[i]->mParent = this;
    }
}

// Searches depth first and returns the first wrapper for which both pointers match. Only loaded
// children are searched, so an item below a container that was not opened yet isn't found.
OutlineViewItem* OutlineViewItem::outlineViewItemForItem(const void* item, const void* itemUserData)
{
    if (mOutlineViewDataSourceItem.mItem == item && mOutlineViewDataSourceItem.mItemUserData == itemUserData)
        return this;
    for (OutlineViewItem* child : mChildItemsArray)
        if (OutlineViewItem* found = child->outlineViewItemForItem(item, itemUserData))
            return found;
    return nullptr;
}

// --- OutlineViewDataSource ---

OutlineViewDataSource::OutlineViewDataSource(QObject* parent) : QAbstractItemModel(parent) {}

// Dropped wrappers are no longer part of the tree and have to be freed separately. The tree's
// records are released before the wrappers are deleted, since deleting alone tells the delegate
// nothing. A delegate that is still set must therefore exist at this point.
OutlineViewDataSource::~OutlineViewDataSource()
{
    freeDropped();
    if (mRootItem != nullptr) {
        mRootItem->releaseData();
        delete mRootItem;
    }
}

// Identifiers and titles belong together by position. A title that is missing or empty is replaced
// by the identifier in headerData. The reset rebuilds the view's columns, while the wrappers stay
// as they are.
void OutlineViewDataSource::setTableColumns(const QStringList& identifiers, const QStringList& titles)
{
    beginResetModel();
    mColumnIdentifiers = identifiers;
    mColumnTitles = titles;
    endResetModel();
}

// Makes this the view's model and takes over its header's sort indicator. The old view's header is
// disconnected first, or its clicks would go on sorting this tree. A null view only detaches.
void OutlineViewDataSource::setOutlineView(QTreeView* outlineView)
{
    if (mOutlineView != nullptr)
        disconnect(mOutlineView->header(), nullptr, this, nullptr);
    mOutlineView = outlineView;
    if (outlineView == nullptr)
        return;
    outlineView->setModel(this);
    // Sorting stays here, through the client's hooks: the header only shows and changes the order.
    outlineView->setSortingEnabled(false);
    QHeaderView* header = outlineView->header();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // Section -1 means unsorted. Indicator and mLastSortDescriptors are set before the signal is
    // connected, so that this setup doesn't count as a change by the user.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    mLastSortDescriptors = sortDescriptors();
    connect(header, &QHeaderView::sortIndicatorChanged, this,
            &OutlineViewDataSource::headerSortIndicatorChanged);
}

// Turns the header's indicator into at most one descriptor, which names the column by its
// identifier instead of its section number. Empty means unsorted; that is also the answer for a
// section beyond the present columns.
OutlineViewSortDescriptors OutlineViewDataSource::sortDescriptors() const
{
    if (mOutlineView == nullptr)
        return {};
    const QHeaderView* header = mOutlineView->header();
    int section = header->sortIndicatorSection();
    if (!header->isSortIndicatorShown() || section < 0 || section >= columnCount())
        return {};
    return {SOutlineViewSortDescriptor{
        headerData(section, Qt::Horizontal, TableViewAdditions::kTableColumnIdentifierRole).toString(),
        header->sortIndicatorOrder() == Qt::AscendingOrder}};
}

// When the signal arrives the header already shows the new order, so the old one has to come from
// mLastSortDescriptors. A signal that leaves the descriptors equal, such as a change of direction
// with no section chosen, sorts nothing.
void OutlineViewDataSource::headerSortIndicatorChanged()
{
    OutlineViewSortDescriptors oldDescriptors = mLastSortDescriptors;
    mLastSortDescriptors = sortDescriptors();
    if (oldDescriptors != mLastSortDescriptors)
        outlineViewSortDescriptorsDidChange(oldDescriptors);
}

// Gives a parent its children; a null parent stands for the root, which is made on the first such
// call. A parent record without a wrapper is ignored, and a negative count or a null array counts
// as no items. Depending on the moment, the fill runs inside a model reset, silently within
// rowCount, or as an announced layout change.
void OutlineViewDataSource::setOutlineViewDataSourceItem(const SOutlineViewDataSourceItem* parent,
                                                         const SOutlineViewDataSourceItem* items, int count)
{
    if (count < 0 || (count > 0 && items == nullptr))
        count = 0;
    OutlineViewItem* target = nullptr;
    bool rootIsNew = false;
    if (parent != nullptr) {
        target = parent->mReserved;
        if (target == nullptr)
            return;
    } else if (mRootItem == nullptr) {
        rootIsNew = true;
    } else {
        target = mRootItem;
    }

    // Takes target by reference, because a new root is made only after this definition. The order
    // matters: setChildItems numbers the rows that the sort relies on.
    auto fill = [&] {
        std::vector<OutlineViewItem*> dropped = target->setChildItems(items, count);
        dropLater(std::move(dropped));
        OutlineViewSortDescriptors descriptors = sortDescriptors();
        sortWithDescriptors({}, descriptors, target);
        // Kept answers are best asked now: the view asks every row at its next layout, and the client's
        // items are at hand right after the sort read them.
        if (mKeepsContainerAnswers)
            for (OutlineViewItem* child : target->mChildItemsArray)
                child->isExpandable();
    };

    if (rootIsNew) {
        // The view has shown nothing yet: there is nothing of it to keep.
        beginResetModel();
        mRootItem = new OutlineViewItem(nullptr, this);
        target = mRootItem;
        fill();
        endResetModel();
        // Has to follow endResetModel: the view forgets its expanded rows at a reset and can't
        // expand rows it doesn't know yet.
        expandChildItemsOfOutlineViewItem(mRootItem);
        return;
    }
    if (mInReload) {
        // The view is asking for this count: it learns the children from the answer. Only what it holds on
        // to follows the wrappers, so that none of it names a dropped one.
        changeLayout(fill, false);
        return;
    }
    // Kept as wrappers, because rows change during the fill. Wrappers dropped by it can still be
    // looked up afterwards, since they are freed later from the event loop; they then give no
    // index and fall out of the selection.
    std::vector<OutlineViewItem*> selected = selectedOutlineViewItems();
    changeLayout(fill);
    selectOutlineViewItems(selected);
}

// Fills in mItem alone; the records are temporary, as setChildItems copies what it needs from
// them.
void OutlineViewDataSource::setOutlineViewDataSourceItem(const SOutlineViewDataSourceItem* parent,
                                                         const QList<void*>& itemsArray)
{
    std::vector<SOutlineViewDataSourceItem> records(size_t(itemsArray.size()));
    for (qsizetype i = 0; i < itemsArray.size(); ++i)
        records[size_t(i)].mItem = itemsArray[i];
    setOutlineViewDataSourceItem(parent, records.data(), int(records.size()));
}

// A QSet has no defined order, so without a sort the order of the rows is arbitrary.
void OutlineViewDataSource::setOutlineViewDataSourceItem(const SOutlineViewDataSourceItem* parent,
                                                         const QSet<void*>& itemsSet)
{
    setOutlineViewDataSourceItem(parent, QList<void*>(itemsSet.begin(), itemsSet.end()));
}

// Sorts top and everything loaded below it, and answers whether a sort was run. It sends no
// signals: callers run it inside changeLayout or a model reset, or the views would keep stale
// rows.
bool OutlineViewDataSource::sortWithDescriptors(const OutlineViewSortDescriptors& oldDescriptors,
                                                const OutlineViewSortDescriptors& newDescriptors,
                                                OutlineViewItem* top)
{
    if (newDescriptors.isEmpty() || mDelegate == nullptr ||
        mDelegate->sortHook() == OutlineViewDataSourceDelegate::ESortHook::kNone || top == nullptr)
        return false;
    SOutlineViewSortInfo info{this, mDelegate, oldDescriptors, newDescriptors};
    top->sortDidChange(&info);
    return true;
}

// Sorts the whole loaded tree after a change of the indicator and keeps the selection. When the
// indicator is switched off, the rows stay in the order they have. The delegate is told last, when
// model and selection are settled, and only if a sort was run.
void OutlineViewDataSource::outlineViewSortDescriptorsDidChange(
    const OutlineViewSortDescriptors& oldDescriptors)
{
    OutlineViewSortDescriptors newDescriptors = sortDescriptors();
    if (newDescriptors.isEmpty() || mDelegate == nullptr ||
        mDelegate->sortHook() == OutlineViewDataSourceDelegate::ESortHook::kNone || mRootItem == nullptr)
        return;
    std::vector<OutlineViewItem*> selected = selectedOutlineViewItems();
    changeLayout([&] { sortWithDescriptors(oldDescriptors, newDescriptors, mRootItem); });
    selectOutlineViewItems(selected);
    mDelegate->outlineViewDataSourceSortDescriptorsChanged(this);
}

// Switching either way discards what was kept, so answers from an earlier period of keeping can't
// come back.
void OutlineViewDataSource::setKeepsContainerAnswers(bool keeps)
{
    mKeepsContainerAnswers = keeps;
    forgetContainerAnswers();
}

// Makes all kept answers stale in one step, without a walk through the tree. When the counter
// wraps around to 0 it goes on with 1.
void OutlineViewDataSource::forgetContainerAnswers()
{
    // 0 stands for no answer in the wrappers.
    if (++mContainerAnswersGeneration == 0)
        mContainerAnswersGeneration = 1;
}

// Runs a change of the tree and carries the persistent indexes over it. An index is remembered as
// wrapper and column, so one at row 2, column 1 whose wrapper moves to row 0 ends at row 0, column
// 1. With tellViews false the indexes are remapped but no signal is sent, as needed while the view
// is in the middle of asking for a count.
template <typename Change> void OutlineViewDataSource::changeLayout(Change&& change, bool tellViews)
{
    // A change of the tree is where the client's items may have changed what they hold.
    forgetContainerAnswers();
    // Only rows move, come and go here: the columns change through a reset. Said so, the header keeps its
    // sections as they are instead of rebuilding them around row 0.
    if (tellViews)
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Read after layoutAboutToBeChanged, because views and selection models may make persistent
    // indexes in answer to that signal, and these need remapping too.
    const QModelIndexList before = persistentIndexList();
    std::vector<std::pair<OutlineViewItem*, int>> places;
    places.reserve(size_t(before.size()));
    for (const QModelIndex& index : before)
        places.emplace_back(wrapperForIndex(index), index.column());
    // Must not delete wrappers: places still points to them, and the loop below follows their
    // parent links.
    change();
    QModelIndexList after;
    after.reserve(before.size());
    // A wrapper that was dropped gives an invalid index, which makes its persistent index invalid
    // as well. The list keeps the order and length of before, as the two are matched by position.
    for (const auto& [item, column] : places)
        after.append(indexForOutlineViewItem(item, column));
    changePersistentIndexList(before, after);
    if (tellViews)
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Takes ownership of the wrappers until freeDropped deletes them.
void OutlineViewDataSource::dropLater(std::vector<OutlineViewItem*>&& dropped)
{
    if (dropped.empty())
        return;
    // The view may still hold plain indexes of these until it has laid out their parent again: they are
    // freed from the loop, and their client data is not released.
    mDroppedItems.insert(mDroppedItems.end(), dropped.begin(), dropped.end());
    // Several fills before the next turn of the event loop share one timer. It is bound to this
    // object, so it doesn't fire after destruction; the destructor frees what is left.
    if (!mFreeScheduled) {
        mFreeScheduled = true;
        QTimer::singleShot(0, this, [this] { freeDropped(); });
    }
}

// The list is emptied and the flag cleared before anything is deleted, so a later drop schedules a
// new timer. Each wrapper takes its loaded subtree with it.
void OutlineViewDataSource::freeDropped()
{
    mFreeScheduled = false;
    std::vector<OutlineViewItem*> dropped;
    dropped.swap(mDroppedItems);
    for (OutlineViewItem* item : dropped)
        delete item;
}

// Returns each selected row once, whichever of its columns are selected; seen catches rows that
// several ranges share.
std::vector<OutlineViewItem*> OutlineViewDataSource::selectedOutlineViewItems() const
{
    std::vector<OutlineViewItem*> items;
    if (mOutlineView == nullptr || mOutlineView->selectionModel() == nullptr)
        return items;
    std::unordered_set<OutlineViewItem*> seen;
    const QItemSelection selection = mOutlineView->selectionModel()->selection();
    for (const QItemSelectionRange& range : selection) {
        if (range.model() != this)
            continue;
        const QModelIndex parentIndex = range.parent();
        for (int row = range.top(); row <= range.bottom(); ++row) {
            OutlineViewItem* item = wrapperForIndex(index(row, 0, parentIndex));
            if (item != nullptr && seen.insert(item).second)
                items.push_back(item);
        }
    }
    return items;
}

// Replaces the view's selection with the given wrappers as full rows. Those no longer in the tree
// or below a collapsed ancestor are left out, and if none remain the selection is cleared.
void OutlineViewDataSource::selectOutlineViewItems(const std::vector<OutlineViewItem*>& items)
{
    if (mOutlineView == nullptr || mOutlineView->selectionModel() == nullptr)
        return;
    // The rows still shown, by parent, merged into runs so that a block of rows is one range.
    std::vector<std::pair<OutlineViewItem*, int>> rows;
    rows.reserve(items.size());
    for (OutlineViewItem* item : items) {
        // The valid index proves that the parent chain leads to mRootItem, which is what lets the
        // loop over the ancestors end.
        if (indexForOutlineViewItem(item).isValid() && item->mParent != nullptr) {
            bool shown = true;
            for (OutlineViewItem* ancestor = item->mParent; ancestor != mRootItem;
                 ancestor = ancestor->mParent)
                if (!mOutlineView->isExpanded(indexForOutlineViewItem(ancestor))) {
                    shown = false;
                    break;
                }
            if (shown)
                rows.emplace_back(item->mParent, item->mRow);
        }
    }
    // Brings rows of the same parent together in ascending order. The order among parents is that
    // of their addresses and has no meaning.
    std::sort(rows.begin(), rows.end());
    QItemSelection selection;
    const int lastColumn = columnCount() - 1;
    for (size_t i = 0; i < rows.size();) {
        size_t end = i + 1;
        // Rows 2, 3, 4 and 7 of one parent become the ranges 2 to 4 and 7 to 7. The comparison
        // with <= also takes in a row that is listed twice.
        while (end < rows.size() && rows[end].first == rows[i].first &&
               rows[end].second <= rows[end - 1].second + 1)
            ++end;
        QModelIndex parentIndex = indexForOutlineViewItem(rows[i].first);
        selection.append(QItemSelectionRange(index(rows[i].second, 0, parentIndex),
                                             index(rows[end - 1].second, lastColumn, parentIndex)));
        i = end;
    }
    mOutlineView->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// Opens the containers that the delegate reports as expanded, level by level. The children must be
// loaded before the recursion, which looks at loaded ones only. Without a view the subtree is
// still loaded.
void OutlineViewDataSource::expandChildItemsOfOutlineViewItem(OutlineViewItem* item)
{
    if (item == nullptr || mDelegate == nullptr)
        return;
    for (int i = 0; i < item->loadedChildCount(); ++i) {
        OutlineViewItem* child = item->childItemAtIndex(i);
        if (!mDelegate->isOutlineViewDataSourceItemAContainer(this, &child->mOutlineViewDataSourceItem) ||
            !mDelegate->isOutlineViewDataSourceContainerItemExpanded(this,
                                                                     &child->mOutlineViewDataSourceItem))
            continue;
        QModelIndex childIndex = indexForOutlineViewItem(child);
        // Opening asks for the count, which loads the children.
        rowCount(childIndex);
        if (mOutlineView != nullptr)
            mOutlineView->expand(childIndex);
        expandChildItemsOfOutlineViewItem(child);
    }
}

SOutlineViewDataSourceItem*
OutlineViewDataSource::outlineViewDataSourceItemAtIndex(const QModelIndex& index) const
{
    OutlineViewItem* item = wrapperForIndex(index);
    return item != nullptr ? item->outlineViewDataSourceItem() : nullptr;
}

SOutlineViewDataSourceItem*
OutlineViewDataSource::outlineViewDataSourceItemForOutlineViewItem(OutlineViewItem* item) const
{
    return item != nullptr ? item->outlineViewDataSourceItem() : nullptr;
}

// Finds loaded items only. The record returned belongs to its wrapper and goes away with it.
SOutlineViewDataSourceItem*
OutlineViewDataSource::outlineViewDataSourceItemForItem(const void* item, const void* itemUserData) const
{
    if (mRootItem == nullptr)
        return nullptr;
    OutlineViewItem* found = mRootItem->outlineViewItemForItem(item, itemUserData);
    return found != nullptr ? found->outlineViewDataSourceItem() : nullptr;
}

OutlineViewItem* OutlineViewDataSource::outlineViewItemForOutlineViewDataSourceItem(
    const SOutlineViewDataSourceItem* item) const
{
    return item != nullptr ? item->mReserved : nullptr;
}

// The root has no index of its own; Qt's invalid index stands for it. The row comes from mRow, so
// this may be called only when the siblings are numbered.
QModelIndex OutlineViewDataSource::indexForOutlineViewItem(OutlineViewItem* item, int column) const
{
    if (item == nullptr || item == mRootItem)
        return {};
    // Only a wrapper that leads up to the root is in the tree; a dropped one ends at a parentless wrapper.
    OutlineViewItem* top = item;
    while (top->mParent != nullptr)
        top = top->mParent;
    if (top != mRootItem)
        return {};
    return createIndex(item->mRow, column, item);
}

// Reverses createIndex. An index of another model is refused, as its internal pointer would be
// something else. The pointer itself can't be checked, which is why dropped wrappers have to
// outlive the view's plain indexes.
OutlineViewItem* OutlineViewDataSource::wrapperForIndex(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<OutlineViewItem*>(index.internalPointer());
}

// Only column 0 has children, as is usual for Qt's tree models. Nothing is loaded here: a row
// beyond the loaded children gives an invalid index.
QModelIndex OutlineViewDataSource::index(int row, int column, const QModelIndex& parent) const
{
    if (column < 0 || column >= columnCount() || (parent.isValid() && parent.column() != 0))
        return {};
    OutlineViewItem* parentItem = parent.isValid() ? wrapperForIndex(parent) : mRootItem;
    if (parentItem == nullptr)
        return {};
    OutlineViewItem* child = parentItem->childItemAtIndex(row);
    return child != nullptr ? createIndex(row, column, child) : QModelIndex();
}

// A top-level item answers with an invalid index, although its wrapper has mRootItem as parent.
// The parent's index is in column 0, to agree with index().
QModelIndex OutlineViewDataSource::parent(const QModelIndex& index) const
{
    OutlineViewItem* item = wrapperForIndex(index);
    if (item == nullptr || item->mParent == nullptr || item->mParent == mRootItem)
        return {};
    return createIndex(item->mParent->mRow, 0, item->mParent);
}

// This is where loading happens. While mInReload is set, a fill made by the delegate sends no
// layout signals, because the view is still waiting for the count.
int OutlineViewDataSource::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    OutlineViewItem* item = parent.isValid() ? wrapperForIndex(parent) : mRootItem;
    if (item == nullptr)
        return 0;
    // Children are loaded when the view first asks for them; a fill now only answers this question.
    auto* self = const_cast<OutlineViewDataSource*>(this);
    // The delegate may cause another rowCount while it loads. Restoring the earlier value, not
    // false, keeps the outer load marked until it is done.
    const bool wasInReload = self->mInReload;
    self->mInReload = true;
    int count = item->numberOfChildren();
    self->mInReload = wasInReload;
    return count;
}

// At least one column, so that index() can give out rows before any columns are set.
int OutlineViewDataSource::columnCount(const QModelIndex&) const
{
    return std::max<int>(1, int(mColumnIdentifiers.size()));
}

// For an item the answer is whether it is a container, not whether it has children, so a closed
// container can show its expander without being loaded. An empty container therefore answers true
// as well.
bool OutlineViewDataSource::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return mRootItem != nullptr && mRootItem->loadedChildCount() > 0;
    if (parent.column() != 0)
        return false;
    OutlineViewItem* item = wrapperForIndex(parent);
    return item != nullptr && item->isExpandable();
}

// Display and editing get the same value, which is fetched from the delegate on each call.
QVariant OutlineViewDataSource::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    OutlineViewItem* item = wrapperForIndex(index);
    if (item == nullptr)
        return {};
    return item->objectValueForTableColumn(mColumnIdentifiers.value(index.column()));
}

// The view is told about the edited cell alone. The rows are not sorted again, even if the edit
// changes the sort column.
bool OutlineViewDataSource::setData(const QModelIndex& index, const QVariant& value, int role)
{
    OutlineViewItem* item = wrapperForIndex(index);
    if (item == nullptr || role != Qt::EditRole)
        return false;
    item->setObjectValue(value, mColumnIdentifiers.value(index.column()));
    emit dataChanged(index, index);
    return true;
}

QVariant OutlineViewDataSource::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    if (role == TableViewAdditions::kTableColumnIdentifierRole)
        return mColumnIdentifiers.value(section);
    if (role == Qt::DisplayRole) {
        QString title = mColumnTitles.value(section);
        return title.isEmpty() ? mColumnIdentifiers.value(section) : title;
    }
    return {};
}

// The invalid index is the root, which accepts drops. All rows get the same flags; whether a
// certain drop is allowed is decided in canDropMimeData.
Qt::ItemFlags OutlineViewDataSource::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled |
           Qt::ItemIsDropEnabled;
}

// Lets the delegate write the dragged rows. A null result means that there is nothing to drag;
// otherwise the caller owns the returned data. Records and pointers are local, so the delegate can
// use them only during writeItems.
QMimeData* OutlineViewDataSource::mimeData(const QModelIndexList& indexes) const
{
    if (mDelegate == nullptr)
        return nullptr;
    // Copies of the dragged records, one per row, in the dragged order; each still names its wrapper.
    std::vector<SOutlineViewDataSourceItem> records;
    std::unordered_set<OutlineViewItem*> seen;
    for (const QModelIndex& index : indexes) {
        OutlineViewItem* item = wrapperForIndex(index);
        if (item != nullptr && seen.insert(item).second)
            records.push_back(*item->outlineViewDataSourceItem());
    }
    // The pointers are collected in a second pass because a growing records vector moves its
    // elements, which would leave earlier pointers dangling.
    std::vector<const SOutlineViewDataSourceItem*> pointers;
    for (const SOutlineViewDataSourceItem& record : records)
        pointers.push_back(&record);
    auto* pasteboard = new QMimeData;
    if (mDelegate->writeItems(const_cast<OutlineViewDataSource*>(this), pointers.data(), int(pointers.size()),
                              pasteboard))
        return pasteboard;
    delete pasteboard;
    return nullptr;
}

// Translates Qt's drop place into records. In a container with 5 loaded children, row 2 gives the
// third child, while row 5 (after the last) and row -1 (on the container itself) give a null
// child. At the top level both are null and the delegate has the row alone to go by.
void OutlineViewDataSource::dropTarget(const QModelIndex& parent, int row,
                                       const SOutlineViewDataSourceItem*& container,
                                       const SOutlineViewDataSourceItem*& child) const
{
    container = nullptr;
    child = nullptr;
    OutlineViewItem* item = wrapperForIndex(parent);
    if (item == nullptr)
        return;
    container = item->outlineViewDataSourceItem();
    if (OutlineViewItem* childItem = item->childItemAtIndex(row))
        child = childItem->outlineViewDataSourceItem();
}

// The delegate alone decides: the action and column proposed by Qt are not passed on, and any
// answer but IgnoreAction permits the drop.
bool OutlineViewDataSource::canDropMimeData(const QMimeData* data, Qt::DropAction, int row, int,
                                            const QModelIndex& parent) const
{
    if (mDelegate == nullptr)
        return false;
    const SOutlineViewDataSourceItem* container = nullptr;
    const SOutlineViewDataSourceItem* child = nullptr;
    dropTarget(parent, row, container, child);
    return mDelegate->validateDrop(const_cast<OutlineViewDataSource*>(this), data, container, row, child) !=
           Qt::IgnoreAction;
}

// Finds the target in the same way as canDropMimeData, so the delegate sees the same container,
// row and child for the same place. The model changes no rows itself; new rows appear when the
// client fills the container again.
bool OutlineViewDataSource::dropMimeData(const QMimeData* data, Qt::DropAction, int row, int,
                                         const QModelIndex& parent)
{
    if (mDelegate == nullptr)
        return false;
    const SOutlineViewDataSourceItem* container = nullptr;
    const SOutlineViewDataSourceItem* child = nullptr;
    dropTarget(parent, row, container, child);
    return mDelegate->acceptDrop(this, data, container, row, child);
}

Qt::DropActions OutlineViewDataSource::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}
