// The model every list of the application sits on. A client describes its tree with plain records (two
// opaque pointers per item) and fills one parent at a time; the data source wraps each record, loads
// children only when the view asks for them, sorts by the header's sort column through the client's hooks,
// and keeps what the user opened and selected across refills and sorts.
//
// Users keep libraries of 100,000 assets: a refill matches old wrappers through a hash of their items and
// restores the selection through the wrappers it remembered, so its cost grows with the rows, not with
// their square.
#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <vector>

class OutlineViewDataSource;
class OutlineViewItem;
class QMimeData;
class QTreeView;

// One client item as the client hands it over. mReserved is the wrapper that owns the record; clients pass
// none and the wrapper sets it to itself.
struct SOutlineViewDataSourceItem
{
    void* mItem = nullptr;
    void* mItemUserData = nullptr;
    OutlineViewItem* mReserved = nullptr;
};

// One sort key: the identifier of the column sorted by, and its direction.
struct SOutlineViewSortDescriptor
{
    QString mKey;
    bool mAscending = true;

    bool operator==(const SOutlineViewSortDescriptor&) const = default;
};
using OutlineViewSortDescriptors = QList<SOutlineViewSortDescriptor>;

// Everything one sort of a subtree needs, handed down through the whole subtree.
struct SOutlineViewSortInfo
{
    OutlineViewDataSource* mDataSource = nullptr;
    class OutlineViewDataSourceDelegate* mDelegate = nullptr;
    OutlineViewSortDescriptors mOldSortDescriptors;
    OutlineViewSortDescriptors mNewSortDescriptors;
};

// What the client answers, in records. The first four are required; the others have defaults that do
// nothing, and the sort hook the client implements is named by sortHook().
class OutlineViewDataSourceDelegate
{
public:
    enum class ESortHook {
        kNone,
        // sortOutlineViewDataSourceItems: reorders an array of record pointers in place.
        kSortItems,
        // sortObjectForOutlineViewDataSourceItem: a comparable value per child and descriptor key.
        kSortObject,
        // compareOutlineViewDataSourceItem: a three-way comparison of two records.
        kCompare,
    };

    virtual ~OutlineViewDataSourceDelegate() = default;

    virtual bool isOutlineViewDataSourceItemAContainer(OutlineViewDataSource* dataSource,
                                                       const SOutlineViewDataSourceItem* item) = 0;
    virtual bool isOutlineViewDataSourceContainerItemExpanded(OutlineViewDataSource* dataSource,
                                                              const SOutlineViewDataSourceItem* item) = 0;
    // Supplies the item's children now, by filling the data source with this record before returning.
    virtual void reloadDataForOutlineViewDataSourceItem(OutlineViewDataSource* dataSource,
                                                        const SOutlineViewDataSourceItem* item) = 0;
    virtual QVariant objectValueForOutlineViewDataSourceItem(OutlineViewDataSource* dataSource,
                                                             const SOutlineViewDataSourceItem* item,
                                                             const QString& tableColumn) = 0;

    virtual void retainOutlineViewDataSourceItem(OutlineViewDataSource*, const SOutlineViewDataSourceItem*) {}
    virtual void releaseOutlineViewDataSourceItem(OutlineViewDataSource*, const SOutlineViewDataSourceItem*)
    {
    }
    virtual void setObjectValue(OutlineViewDataSource*, const QVariant&, const SOutlineViewDataSourceItem*,
                                const QString& /*tableColumn*/)
    {
    }

    // Drag: the records dragged, in order; filling the mime data and answering true starts the drag.
    virtual bool writeItems(OutlineViewDataSource*, const SOutlineViewDataSourceItem* const* /*items*/,
                            int /*count*/, QMimeData* /*pasteboard*/)
    {
        return false;
    }
    // Drop: the container record (none for the root), the child index as the view proposed it (−1 for a
    // drop on the container itself) and the container's child at that index (none when there is none).
    virtual Qt::DropAction validateDrop(OutlineViewDataSource*, const QMimeData* /*info*/,
                                        const SOutlineViewDataSourceItem* /*container*/, int /*childIndex*/,
                                        const SOutlineViewDataSourceItem* /*child*/)
    {
        return Qt::IgnoreAction;
    }
    virtual bool acceptDrop(OutlineViewDataSource*, const QMimeData* /*info*/,
                            const SOutlineViewDataSourceItem* /*container*/, int /*childIndex*/,
                            const SOutlineViewDataSourceItem* /*child*/)
    {
        return false;
    }

    // Told after a re-sort the user caused.
    virtual void outlineViewDataSourceSortDescriptorsChanged(OutlineViewDataSource*) {}

    virtual ESortHook sortHook() const { return ESortHook::kNone; }
    virtual void sortOutlineViewDataSourceItems(OutlineViewDataSource*,
                                                const SOutlineViewDataSourceItem* /*parent*/,
                                                SOutlineViewDataSourceItem** /*items*/, int /*count*/,
                                                const OutlineViewSortDescriptors&)
    {
    }
    virtual QVariant sortObjectForOutlineViewDataSourceItem(OutlineViewDataSource*,
                                                            const SOutlineViewDataSourceItem*,
                                                            const QString& /*sortDescriptorKey*/)
    {
        return {};
    }
    // Negative, zero or positive as the first record sorts before, with or after the second.
    virtual int compareOutlineViewDataSourceItem(OutlineViewDataSource*, const SOutlineViewDataSourceItem*,
                                                 const SOutlineViewDataSourceItem*,
                                                 const OutlineViewSortDescriptors& /*oldDescriptors*/,
                                                 const OutlineViewSortDescriptors& /*newDescriptors*/)
    {
        return 0;
    }
};

// The wrapper of one record: its children in order, whether they still have to be loaded, and its place
// under its parent (kept current so that the view's questions cost no search).
class OutlineViewItem
{
public:
    static OutlineViewItem* itemWithItem(const SOutlineViewDataSourceItem* item,
                                         OutlineViewDataSource* dataSource);
    OutlineViewItem(const SOutlineViewDataSourceItem* item, OutlineViewDataSource* dataSource);
    ~OutlineViewItem();
    OutlineViewItem(const OutlineViewItem&) = delete;
    OutlineViewItem& operator=(const OutlineViewItem&) = delete;

    // Tells the delegate to release the client data, clears the record, and does the same below.
    void releaseData();
    void setDataSource(OutlineViewDataSource* dataSource);

    SOutlineViewDataSourceItem* outlineViewDataSourceItem() { return &mOutlineViewDataSourceItem; }
    // The delegate's answer whether the record is a container (kept while the data source keeps them).
    bool isExpandable();
    bool needsDataReload() const { return mNeedsDataReload; }

    // The merge of a refill: old children whose item comes again are kept, in the new order. Answers the
    // children that were dropped; they are no longer part of the tree but stay allocated.
    std::vector<OutlineViewItem*> setChildItems(const SOutlineViewDataSourceItem* items, int count);
    // The child count, loading the children first when they are not loaded.
    int numberOfChildren();
    int loadedChildCount() const { return int(mChildItemsArray.size()); }
    OutlineViewItem* childItemAtIndex(int index) const;
    OutlineViewItem* parentItem() const { return mParent; }
    int rowInParent() const { return mRow; }

    QVariant objectValueForTableColumn(const QString& tableColumn);
    void setObjectValue(const QVariant& value, const QString& tableColumn);

    // Sorts the loaded children and, below them, their children.
    void sortDidChange(const SOutlineViewSortInfo* sortInfo);
    // Depth-first, pre-order: the first wrapper whose record holds both pointers.
    OutlineViewItem* outlineViewItemForItem(const void* item, const void* itemUserData);

private:
    friend class OutlineViewDataSource;

    void sortChildren(const SOutlineViewSortInfo* sortInfo);
    void renumberChildren();

    bool mNeedsDataReload = true;
    // The delegate's last answer to isExpandable() and the data source's answer generation it was given
    // in; none yet while 0.
    bool mExpandable = false;
    std::uint32_t mExpandableGeneration = 0;
    OutlineViewDataSource* mDataSource;
    std::vector<OutlineViewItem*> mChildItemsArray;
    SOutlineViewDataSourceItem mOutlineViewDataSourceItem;
    OutlineViewItem* mParent = nullptr;
    int mRow = 0;
};

class OutlineViewDataSource : public QAbstractItemModel
{
public:
    explicit OutlineViewDataSource(QObject* parent = nullptr);
    ~OutlineViewDataSource() override;

    // Not owned.
    void setDelegate(OutlineViewDataSourceDelegate* delegate)
    {
        mDelegate = delegate;
        forgetContainerAnswers();
    }
    OutlineViewDataSourceDelegate* delegate() const { return mDelegate; }

    // The columns, by identifier (what the delegate is handed) and title.
    void setTableColumns(const QStringList& identifiers, const QStringList& titles = {});
    const QStringList& tableColumnIdentifiers() const { return mColumnIdentifiers; }

    // Serves the view: becomes its model and follows its header's sort indicator.
    void setOutlineView(QTreeView* outlineView);
    QTreeView* outlineView() const { return mOutlineView; }

    // Fills the children of a parent record (none for the root).
    void setOutlineViewDataSourceItem(const SOutlineViewDataSourceItem* parent,
                                      const SOutlineViewDataSourceItem* items, int count);
    // The objects become the records' items, with no user data.
    void setOutlineViewDataSourceItem(const SOutlineViewDataSourceItem* parent,
                                      const QList<void*>& itemsArray);
    // The same with a set's objects, in the set's order.
    void setOutlineViewDataSourceItem(const SOutlineViewDataSourceItem* parent, const QSet<void*>& itemsSet);

    // The record shown at a model index (none for an invalid one).
    SOutlineViewDataSourceItem* outlineViewDataSourceItemAtIndex(const QModelIndex& index) const;
    SOutlineViewDataSourceItem* outlineViewDataSourceItemForOutlineViewItem(OutlineViewItem* item) const;
    // The record found by item and user data; none when not found or before the first fill.
    SOutlineViewDataSourceItem* outlineViewDataSourceItemForItem(const void* item,
                                                                 const void* itemUserData) const;
    OutlineViewItem*
    outlineViewItemForOutlineViewDataSourceItem(const SOutlineViewDataSourceItem* item) const;
    // The index of a wrapper in the tree (invalid for the root or a dropped one).
    QModelIndex indexForOutlineViewItem(OutlineViewItem* item, int column = 0) const;
    OutlineViewItem* rootItem() const { return mRootItem; }

    // The view asks every row whether it is a container on every layout. A client with long lists may have
    // the wrappers keep the delegate's answers: they are asked again after each change of the tree's
    // layout, and after forgetContainerAnswers(), which such a client calls whenever its answers may have
    // changed otherwise. Off by default: the delegate is asked each time.
    void setKeepsContainerAnswers(bool keeps);
    bool keepsContainerAnswers() const { return mKeepsContainerAnswers; }
    void forgetContainerAnswers();
    std::uint32_t containerAnswersGeneration() const { return mContainerAnswersGeneration; }

    // Opens below a wrapper every container the delegate reports as expanded, recursively.
    void expandChildItemsOfOutlineViewItem(OutlineViewItem* item);

    // The view's sort order, as descriptors: one for the header's sort column, none when unsorted.
    OutlineViewSortDescriptors sortDescriptors() const;
    // The user's re-sort, also fed by the header's sort indicator.
    void outlineViewSortDescriptorsDidChange(const OutlineViewSortDescriptors& oldDescriptors);

    // The model.
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    Qt::DropActions supportedDropActions() const override;

private:
    OutlineViewItem* wrapperForIndex(const QModelIndex& index) const;
    // The wrappers of the selected rows, and the selection made of exactly those of them still shown.
    std::vector<OutlineViewItem*> selectedOutlineViewItems() const;
    void selectOutlineViewItems(const std::vector<OutlineViewItem*>& items);
    // A refill moves, adds and drops rows at once; one layout change costs the view one relayout, where a
    // signal per inserted or removed run would cost one each.
    // Runs a change of the tree inside a layout change, carrying the view's persistent indexes (its
    // expansion, selection and current item) over to the wrappers' new places. Inside a count query the
    // views are not told: they are asking already.
    template <typename Change> void changeLayout(Change&& change, bool tellViews = true);
    bool sortWithDescriptors(const OutlineViewSortDescriptors& oldDescriptors,
                             const OutlineViewSortDescriptors& newDescriptors, OutlineViewItem* top);
    void dropLater(std::vector<OutlineViewItem*>&& dropped);
    void freeDropped();
    void headerSortIndicatorChanged();
    void dropTarget(const QModelIndex& parent, int row, const SOutlineViewDataSourceItem*& container,
                    const SOutlineViewDataSourceItem*& child) const;

    bool mInReload = false;
    bool mKeepsContainerAnswers = false;
    std::uint32_t mContainerAnswersGeneration = 1;
    OutlineViewDataSourceDelegate* mDelegate = nullptr;
    QPointer<QTreeView> mOutlineView;
    OutlineViewItem* mRootItem = nullptr;
    QStringList mColumnIdentifiers;
    QStringList mColumnTitles;
    OutlineViewSortDescriptors mLastSortDescriptors;
    std::vector<OutlineViewItem*> mDroppedItems;
    bool mFreeScheduled = false;
};
