/*
 * Puts an OutlineViewDataSource between a real QTreeView and a small in-memory client, then checks
 * what the model, the view and the client see. The client's records carry node pointers, which its
 * delegate methods cast back while logging calls in counters and lists. Filling starts at the top
 * level with fillRoot; deeper levels arrive when the data source calls the reload method, which
 * answers through the same setter. Editing the client's lists changes nothing until the next fill.
 * A test that serves a client of its own must take that data source down before the client goes
 * out of scope.
 */
#include "../WidgetTestSupport.h"
#include "views/OutlineViewDataSource.h"

#include <QHeaderView>
#include <QMimeData>
#include <QSignalSpy>
#include <QTreeView>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>

namespace {

// A client tree: named nodes, some of them containers the user left open.
struct SNode
{
    QString mName;
    int mRank = 0;
    bool mContainer = false;
    bool mExpanded = false;
    std::vector<SNode*> mChildren;
};

class TreeClient : public OutlineViewDataSourceDelegate
{
public:
    // Children keep the order of the calls. The container flag is set by hand and not derived from
    // having children, so a parent meant to open must be added with container set to true.
    SNode* add(SNode* parent, const QString& name, int rank = 0, bool container = false,
               bool expanded = false)
    {
        mNodes.push_back(SNode{name, rank, container, expanded, {}});
        SNode* node = &mNodes.back();
        if (parent != nullptr)
            parent->mChildren.push_back(node);
        else
            mTop.push_back(node);
        return node;
    }

    static std::vector<SOutlineViewDataSourceItem> records(const std::vector<SNode*>& nodes)
    {
        std::vector<SOutlineViewDataSourceItem> result;
        for (SNode* node : nodes)
            result.push_back(SOutlineViewDataSourceItem{node, nullptr, nullptr});
        return result;
    }

    void fillRoot(OutlineViewDataSource* dataSource)
    {
        std::vector<SOutlineViewDataSourceItem> items = records(mTop);
        // The array lives only for this call, so pointers into it are useless afterwards. Tests
        // that need a record later look it up again through the data source.
        dataSource->setOutlineViewDataSourceItem(nullptr, items.data(), int(items.size()));
    }

    bool isOutlineViewDataSourceItemAContainer(OutlineViewDataSource*,
                                               const SOutlineViewDataSourceItem* item) override
    {
        return node(item)->mContainer;
    }
    bool isOutlineViewDataSourceContainerItemExpanded(OutlineViewDataSource*,
                                                      const SOutlineViewDataSourceItem* item) override
    {
        return node(item)->mExpanded;
    }
    void reloadDataForOutlineViewDataSourceItem(OutlineViewDataSource* dataSource,
                                                const SOutlineViewDataSourceItem* item) override
    {
        // Logged before the decline check, so refused requests count as well; the lazy loading
        // test relies on this to see a second request.
        mReloads.push_back(node(item)->mName);
        if (mDeclineReloads)
            return;
        std::vector<SOutlineViewDataSourceItem> items = records(node(item)->mChildren);
        // This calls back into the data source while it is still waiting for the reload to return.
        // A node without children still makes the call, with a count of 0, whereas declining makes
        // no call.
        dataSource->setOutlineViewDataSourceItem(item, items.data(), int(items.size()));
    }
    QVariant objectValueForOutlineViewDataSourceItem(OutlineViewDataSource*,
                                                     const SOutlineViewDataSourceItem* item,
                                                     const QString& column) override
    {
        // Any column other than "rank" yields the name, so a misspelt column shows up as names
        // rather than as an empty value.
        return column == "rank" ? QVariant(node(item)->mRank) : QVariant(node(item)->mName);
    }
    void retainOutlineViewDataSourceItem(OutlineViewDataSource*, const SOutlineViewDataSourceItem*) override
    {
        ++mRetained;
    }
    void releaseOutlineViewDataSourceItem(OutlineViewDataSource*, const SOutlineViewDataSourceItem*) override
    {
        ++mReleased;
    }
    Qt::DropAction validateDrop(OutlineViewDataSource*, const QMimeData*,
                                const SOutlineViewDataSourceItem* container, int childIndex,
                                const SOutlineViewDataSourceItem* child) override
    {
        // Validation and acceptance log to the same list, so a test tells them apart only by the
        // order in which it made the calls.
        mDrops.push_back({container, childIndex, child});
        return Qt::MoveAction;
    }
    bool acceptDrop(OutlineViewDataSource*, const QMimeData*, const SOutlineViewDataSourceItem* container,
                    int childIndex, const SOutlineViewDataSourceItem* child) override
    {
        mDrops.push_back({container, childIndex, child});
        return true;
    }
    bool writeItems(OutlineViewDataSource*, const SOutlineViewDataSourceItem* const* items, int count,
                    QMimeData* pasteboard) override
    {
        QStringList names;
        for (int i = 0; i < count; ++i)
            names.append(node(items[i])->mName);
        pasteboard->setText(names.join(","));
        return true;
    }
    void outlineViewDataSourceSortDescriptorsChanged(OutlineViewDataSource*) override { ++mSortNotices; }

    // Picks which of the three sorting methods below serves the data source: sorting whole arrays,
    // giving a sort value, or comparing two records.
    ESortHook sortHook() const override { return mHook; }
    void sortOutlineViewDataSourceItems(OutlineViewDataSource*, const SOutlineViewDataSourceItem*,
                                        SOutlineViewDataSourceItem** items, int count,
                                        const OutlineViewSortDescriptors& descriptors) override
    {
        // Only the first descriptor counts, and there must be one, since first() may not be called
        // on an empty list.
        bool ascending = descriptors.first().mAscending;
        // Reorders the record pointers in place. Being stable, it leaves records of equal rank in
        // the order they came in.
        std::stable_sort(items, items + count, [&](auto* a, auto* b) {
            return ascending ? node(a)->mRank < node(b)->mRank : node(a)->mRank > node(b)->mRank;
        });
    }
    QVariant sortObjectForOutlineViewDataSourceItem(OutlineViewDataSource*,
                                                    const SOutlineViewDataSourceItem* item,
                                                    const QString&) override
    {
        // The bare rank says nothing about direction, so with this hook the descending order has
        // to come from the data source.
        return node(item)->mRank;
    }
    int compareOutlineViewDataSourceItem(OutlineViewDataSource*, const SOutlineViewDataSourceItem* a,
                                         const SOutlineViewDataSourceItem* b,
                                         const OutlineViewSortDescriptors&,
                                         const OutlineViewSortDescriptors& descriptors) override
    {
        // The sign alone matters. Ranks 2 and 3 give -1, which puts the 2 first; descending turns
        // it into 1 and the 3 goes first. The subtraction is fit for the small ranks used here,
        // not for values near the limits of int.
        int order = node(a)->mRank - node(b)->mRank;
        return descriptors.first().mAscending ? order : -order;
    }

    // Needs a record that is not null and whose item is an SNode. A null drop container must
    // therefore be compared as a pointer and never passed here.
    static SNode* node(const SOutlineViewDataSourceItem* item) { return static_cast<SNode*>(item->mItem); }

    // Keeps the record pointers as they were passed, without owning them, so they should be
    // examined before another fill may drop the records.
    struct SDrop
    {
        const SOutlineViewDataSourceItem* mContainer;
        int mIndex;
        const SOutlineViewDataSourceItem* mChild;
    };

    // A deque, because appending to it leaves pointers to earlier elements valid. Child lists,
    // mTop and the records all hold such pointers, and a vector would break them when it grew.
    std::deque<SNode> mNodes;
    // Tests edit this list directly to remove or reorder top rows. A node taken out stays in
    // mNodes, so its pointer remains usable.
    std::vector<SNode*> mTop;
    std::vector<QString> mReloads;
    std::vector<SDrop> mDrops;
    bool mDeclineReloads = false;
    int mRetained = 0;
    int mReleased = 0;
    int mSortNotices = 0;
    ESortHook mHook = ESortHook::kNone;
};

class OutlineViewDataSourceTests : public uitest::WidgetTest
{
protected:
    void SetUp() override
    {
        uitest::WidgetTest::SetUp();
        mView = std::make_unique<QTreeView>();
        mView->setSelectionMode(QAbstractItemView::ExtendedSelection);
        mView->setSelectionBehavior(QAbstractItemView::SelectRows);
        mDataSource = new OutlineViewDataSource(mView.get());
        // Delegate and columns are in place before the view is attached, so the view's first
        // questions find them ready.
        mDataSource->setDelegate(&mClient);
        mDataSource->setTableColumns({"name", "rank"}, {"Name", "Rank"});
        mDataSource->setOutlineView(mView.get());
        mView->resize(300, 260);
        mView->show();
    }

    // The names of the children of a parent, in the model's order.
    QStringList names(const QModelIndex& parent = {}) const
    {
        // Asking for the row count of a container that is not loaded yet makes the data source
        // load it, so this helper can add entries to mReloads.
        QStringList result;
        for (int row = 0; row < mDataSource->rowCount(parent); ++row)
            result.append(mDataSource->index(row, 0, parent).data().toString());
        return result;
    }

    // Goes from node to record, from record to wrapper, and from wrapper to index. The node must
    // be in the loaded part of the tree, and its record must have null user data. The index is
    // looked up afresh each time because a fill can move rows.
    QModelIndex indexOf(SNode* node) const
    {
        SOutlineViewDataSourceItem* record = mDataSource->outlineViewDataSourceItemForItem(node, nullptr);
        return mDataSource->indexForOutlineViewItem(
            mDataSource->outlineViewItemForOutlineViewDataSourceItem(record));
    }

    QStringList selectedNames() const
    {
        QStringList result;
        for (const QModelIndex& index : mView->selectionModel()->selectedRows())
            result.append(index.data().toString());
        // Sorted by name so that comparisons depend neither on the order of selecting nor on the
        // order of rows.
        result.sort();
        return result;
    }

    // A data source of the client's own serves the view, filled with the client's top nodes.
    OutlineViewDataSource* serveClient(TreeClient& client)
    {
        auto* dataSource = new OutlineViewDataSource(mView.get());
        dataSource->setDelegate(&client);
        dataSource->setTableColumns({"name", "rank"});
        dataSource->setOutlineView(mView.get());
        // Redirects names() and indexOf() to the new data source, as both read this member.
        mDataSource = dataSource;
        // Filled only after the view is attached, because the first fill of the root is what opens
        // the containers the client marks as expanded.
        client.fillRoot(dataSource);
        return dataSource;
    }
    // The view lets it go before its client does.
    void dropServedClient(OutlineViewDataSource* dataSource)
    {
        mView->setModel(nullptr);
        dataSource->setOutlineView(nullptr);
        // Deletion hands the remaining records back through the client's release method, so the
        // client must still exist here. The view has already dropped the model and cannot ask it
        // anything more.
        delete dataSource;
        mDataSource = nullptr;
    }

    // Declared before the view so that it is destroyed after it: members go in reverse order, and
    // the client can still answer calls made while the view is torn down.
    TreeClient mClient;
    std::unique_ptr<QTreeView> mView;
    OutlineViewDataSource* mDataSource = nullptr;
};

TEST_F(OutlineViewDataSourceTests, FirstFillOfTheRootRestoresExpansionRecursivelyLaterFillsDoNot)
{
    SNode* music = mClient.add(nullptr, "Music", 0, true, true);
    SNode* rock = mClient.add(music, "Rock", 0, true, true);
    mClient.add(rock, "Album", 0);
    SNode* closed = mClient.add(music, "Closed", 0, true, false);
    mClient.add(closed, "Hidden", 0);
    mClient.fillRoot(mDataSource);

    // Opening Music brings in Rock, which is marked open too, so expansion must carry on into
    // children that were not loaded when the root was filled.
    EXPECT_TRUE(mView->isExpanded(indexOf(music)));
    EXPECT_TRUE(mView->isExpanded(indexOf(rock)));
    EXPECT_FALSE(mView->isExpanded(indexOf(closed)));
    uitest::saveGrab(mView.get(), "expanded");

    SNode* later = mClient.add(nullptr, "Later", 0, true, true);
    mClient.add(later, "Inside", 0);
    mClient.fillRoot(mDataSource);
    EXPECT_EQ(names(), QStringList({"Music", "Later"}));
    // Later is marked open just as Music was, but it arrives with the second fill and so stays
    // closed. Rock stays open because its state is kept, not restored again.
    EXPECT_FALSE(mView->isExpanded(indexOf(later)));
    EXPECT_TRUE(mView->isExpanded(indexOf(rock)));
}

TEST_F(OutlineViewDataSourceTests, RefillKeepsMatchedWrappersWithTheirExpansionChildrenAndSelection)
{
    SNode* a = mClient.add(nullptr, "A", 0, true, true);
    mClient.add(a, "A1");
    SNode* b = mClient.add(nullptr, "B");
    SNode* c = mClient.add(nullptr, "C");
    mClient.fillRoot(mDataSource);
    // The wrapper's address is remembered so that the test can tell a reused wrapper from an equal
    // new one.
    OutlineViewItem* wrapperA = mDataSource->outlineViewDataSourceItemForItem(a, nullptr)->mReserved;
    mView->selectionModel()->select(indexOf(c), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    mView->selectionModel()->select(indexOf(b), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Forgets the load of the open A during the first fill, so whatever is logged from here on
    // comes from the refill.
    mClient.mReloads.clear();

    // B leaves, D arrives first, A and C stay in a new order.
    SNode* d = mClient.add(nullptr, "D");
    mClient.mTop = {d, c, a};
    mClient.fillRoot(mDataSource);

    EXPECT_EQ(names(), QStringList({"D", "C", "A"}));
    EXPECT_EQ(mDataSource->outlineViewDataSourceItemForItem(a, nullptr)->mReserved, wrapperA);
    EXPECT_TRUE(mView->isExpanded(indexOf(a)));
    // Reading A's children would load them again if the refill had lost them, and that would show
    // in mReloads, which is why the next check comes after this one.
    EXPECT_EQ(names(indexOf(a)), QStringList({"A1"}));
    EXPECT_TRUE(mClient.mReloads.empty()) << "kept children are not loaded again";
    // C moves from row 2 to row 1 and its selection goes with it. B was selected as well, but its
    // row is gone and no neighbour inherits the selection.
    EXPECT_EQ(selectedNames(), QStringList({"C"}));
    uitest::saveGrab(mView.get(), "refilled");
}

TEST_F(OutlineViewDataSourceTests, OfTwoNewRecordsWithOneItemTheFirstTakesTheOldWrapper)
{
    SNode* a = mClient.add(nullptr, "A");
    mClient.fillRoot(mDataSource);
    OutlineViewItem* old = mDataSource->outlineViewDataSourceItemForItem(a, nullptr)->mReserved;
    int retained = mClient.mRetained;

    // Both records name the same node, yet only one old wrapper exists to match them.
    SOutlineViewDataSourceItem records[] = {{a, nullptr, nullptr}, {a, nullptr, nullptr}};
    mDataSource->setOutlineViewDataSourceItem(nullptr, records, 2);
    OutlineViewItem* root = mDataSource->rootItem();
    ASSERT_EQ(root->loadedChildCount(), 2);
    EXPECT_EQ(root->childItemAtIndex(0), old);
    EXPECT_NE(root->childItemAtIndex(1), old);
    // The reused wrapper is not retained a second time, so only the new wrapper for the second
    // record adds to the count.
    EXPECT_EQ(mClient.mRetained, retained + 1);
}

TEST_F(OutlineViewDataSourceTests, LazyLoadingFillsDuringTheCountQueryWithoutTouchingTheView)
{
    SNode* a = mClient.add(nullptr, "A", 0, true, false);
    mClient.add(a, "A1");
    SNode* b = mClient.add(nullptr, "B");
    mClient.fillRoot(mDataSource);
    EXPECT_TRUE(mClient.mReloads.empty()) << "closed containers are not loaded";
    mView->selectionModel()->select(indexOf(b), QItemSelectionModel::Select | QItemSelectionModel::Rows);

    // The spies start after the root fill and the selection, so they count only signals sent by
    // the lazy load.
    QSignalSpy layouts(mDataSource, &QAbstractItemModel::layoutChanged);
    QSignalSpy resets(mDataSource, &QAbstractItemModel::modelReset);
    // This query is what triggers the load: A's children are requested, filled and counted before
    // it returns. The view may itself be in the middle of asking, so no layout or reset signal may
    // come out of it.
    EXPECT_EQ(mDataSource->rowCount(indexOf(a)), 1);
    EXPECT_EQ(mClient.mReloads, std::vector<QString>({"A"}));
    EXPECT_EQ(layouts.count(), 0);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(selectedNames(), QStringList({"B"}));

    // Loaded once; a client that declines to fill is asked again.
    EXPECT_EQ(mDataSource->rowCount(indexOf(a)), 1);
    EXPECT_EQ(mClient.mReloads.size(), 1u);
    SNode* c = mClient.add(nullptr, "C", 0, true, false);
    mClient.fillRoot(mDataSource);
    mClient.mDeclineReloads = true;
    // A declined request gives 0 rows but does not mark C as loaded, so each of the two queries
    // asks the client once, making the 2 counted below.
    EXPECT_EQ(mDataSource->rowCount(indexOf(c)), 0);
    EXPECT_EQ(mDataSource->rowCount(indexOf(c)), 0);
    EXPECT_EQ(std::count(mClient.mReloads.begin(), mClient.mReloads.end(), "C"), 2);
}

TEST_F(OutlineViewDataSourceTests, AChildIndexAtOrPastTheCountGivesNone)
{
    mClient.add(nullptr, "A");
    mClient.add(nullptr, "B");
    mClient.fillRoot(mDataSource);
    EXPECT_TRUE(mDataSource->index(1, 0).isValid());
    EXPECT_FALSE(mDataSource->index(2, 0).isValid());
    EXPECT_FALSE(mDataSource->index(-1, 0).isValid());
    // The wrapper obeys the same bound as the model, answering with a null pointer where the model
    // gives an invalid index.
    EXPECT_EQ(mDataSource->rootItem()->childItemAtIndex(2), nullptr);
}

TEST_F(OutlineViewDataSourceTests, WithoutSortDescriptorsFillsKeepTheClientsOrderAndAUserSortIsIgnored)
{
    // A working hook is set so that the unsorted result cannot be put down to a client unable to
    // sort.
    mClient.mHook = OutlineViewDataSourceDelegate::ESortHook::kCompare;
    mClient.add(nullptr, "C", 3);
    mClient.add(nullptr, "A", 1);
    mClient.add(nullptr, "B", 2);
    mClient.fillRoot(mDataSource);
    EXPECT_EQ(names(), QStringList({"C", "A", "B"}));
    mDataSource->outlineViewSortDescriptorsDidChange({{"rank", true}});
    // By rank the order would be A, B, C. The unchanged C, A, B shows that nothing was sorted, and
    // the zero below shows that the client was not told of a change either.
    EXPECT_EQ(names(), QStringList({"C", "A", "B"}));
    EXPECT_EQ(mClient.mSortNotices, 0);
}

TEST_F(OutlineViewDataSourceTests, EachSortHookSortsTheLoadedSubtreeAndKeepsTheSelection)
{
    using Hook = OutlineViewDataSourceDelegate::ESortHook;
    for (Hook hook : {Hook::kSortItems, Hook::kSortObject, Hook::kCompare}) {
        SCOPED_TRACE(int(hook));
        // A new client for each hook starts the notice count at zero and drops the B added in the
        // previous round.
        TreeClient client;
        client.mHook = hook;
        SNode* group = client.add(nullptr, "G", 2, true, true);
        client.add(group, "G3", 3);
        client.add(group, "G1", 1);
        client.add(nullptr, "A", 1);
        SNode* c = client.add(nullptr, "C", 3);
        OutlineViewDataSource* dataSource = serveClient(client);
        mView->selectionModel()->select(indexOf(c), QItemSelectionModel::Select | QItemSelectionModel::Rows);

        // The user clicks the rank column's header.
        mView->header()->setSortIndicator(1, Qt::AscendingOrder);
        // Ranks 2, 1 and 3 for G, A and C sort to A, G, C. G's children, 3 and 1, are sorted
        // within G, which is open and therefore loaded.
        EXPECT_EQ(names(), QStringList({"A", "G", "C"}));
        EXPECT_EQ(names(indexOf(group)), QStringList({"G1", "G3"}));
        EXPECT_EQ(selectedNames(), QStringList({"C"}));
        EXPECT_TRUE(mView->isExpanded(indexOf(group)));
        EXPECT_EQ(client.mSortNotices, 1);

        mView->header()->setSortIndicator(1, Qt::DescendingOrder);
        EXPECT_EQ(names(), QStringList({"C", "G", "A"}));
        EXPECT_EQ(selectedNames(), QStringList({"C"}));

        // A later fill comes out sorted too.
        client.add(nullptr, "B", 2);
        client.fillRoot(dataSource);
        // B and G share rank 2, so their order is left open and only the ends are checked: C with
        // rank 3 first and A with rank 1 last.
        EXPECT_EQ(names().first(), "C");
        EXPECT_EQ(names().last(), "A");
        if (hook == Hook::kCompare)
            uitest::saveGrab(mView.get(), "sorted");
        dropServedClient(dataSource);
    }
}

// A client whose sort loses, repeats, makes up or borrows records still leaves every row once: the rows it
// gave, in its order, then those it lost, in their order before.
TEST_F(OutlineViewDataSourceTests, ASortThatLosesRepeatsOrMakesUpRecordsKeepsEveryRowOnce)
{
    class CarelessClient : public TreeClient
    {
    public:
        void sortOutlineViewDataSourceItems(OutlineViewDataSource*, const SOutlineViewDataSourceItem*,
                                            SOutlineViewDataSourceItem** items, int count,
                                            const OutlineViewSortDescriptors&) override
        {
            // The top level has five rows and G has a single child, so only the top level is
            // tampered with.
            if (count != 5)
                return;
            // Of G D C B A: A twice, a record of its own, none, and G's child G1 in G's place; C last.
            const std::vector<SOutlineViewDataSourceItem*> given(items, items + count);
            items[0] = given[4];
            items[1] = &mMadeUp;
            items[2] = given[4];
            items[3] = nullptr;
            items[4] = given[2];
            // Takes the place of the null entry once the test has set it. The array then reads A,
            // the made-up record, A, G1, C.
            if (mBorrowed != nullptr)
                items[3] = mBorrowed;
        }
        SOutlineViewDataSourceItem mMadeUp;
        SOutlineViewDataSourceItem* mBorrowed = nullptr;
    };
    CarelessClient client;
    client.mHook = OutlineViewDataSourceDelegate::ESortHook::kSortItems;
    SNode* group = client.add(nullptr, "G", 0, true, true);
    SNode* child = client.add(group, "G1", 1);
    for (const char* name : {"D", "C", "B", "A"})
        client.add(nullptr, name);
    OutlineViewDataSource* dataSource = serveClient(client);
    // Makes sure G's children are loaded, as the lookup on the next line can only find G1 in the
    // loaded tree.
    mDataSource->rowCount(indexOf(group));
    client.mBorrowed = mDataSource->outlineViewDataSourceItemForItem(child, nullptr);
    ASSERT_NE(client.mBorrowed, nullptr);

    mView->header()->setSortIndicator(1, Qt::AscendingOrder);
    // A and C survive from the client's array; the made-up record, the repeated A and the borrowed
    // G1 are passed over. G, D and B were lost and follow in their earlier order.
    EXPECT_EQ(names(), QStringList({"A", "C", "G", "D", "B"}));
    EXPECT_EQ(names(indexOf(group)), QStringList({"G1"}));
    dropServedClient(dataSource);
}

TEST_F(OutlineViewDataSourceTests, DropsPassTheContainerTheIndexUnchangedAndTheChild)
{
    SNode* a = mClient.add(nullptr, "A", 0, true, true);
    SNode* a1 = mClient.add(a, "A1");
    mClient.add(nullptr, "B");
    mClient.fillRoot(mDataSource);
    QMimeData data;

    // Between the two top rows: no container, no child, the index as proposed.
    EXPECT_TRUE(mDataSource->canDropMimeData(&data, Qt::MoveAction, 1, 0, QModelIndex()));
    EXPECT_TRUE(mDataSource->dropMimeData(&data, Qt::MoveAction, 1, 0, QModelIndex()));
    // On A itself, then before its first child.
    mDataSource->dropMimeData(&data, Qt::MoveAction, -1, 0, indexOf(a));
    mDataSource->dropMimeData(&data, Qt::MoveAction, 0, 0, indexOf(a));
    // One entry comes from the validation and three from the drops.
    ASSERT_EQ(mClient.mDrops.size(), 4u);
    for (int i : {0, 1}) {
        EXPECT_EQ(mClient.mDrops[i].mContainer, nullptr);
        EXPECT_EQ(mClient.mDrops[i].mIndex, 1);
        EXPECT_EQ(mClient.mDrops[i].mChild, nullptr);
    }
    EXPECT_EQ(TreeClient::node(mClient.mDrops[2].mContainer), a);
    // The -1 that Qt uses for a drop on the item itself reaches the client as it is, not turned
    // into a child count or 0.
    EXPECT_EQ(mClient.mDrops[2].mIndex, -1);
    EXPECT_EQ(mClient.mDrops[2].mChild, nullptr);
    EXPECT_EQ(TreeClient::node(mClient.mDrops[3].mChild), a1);

    // A drag hands the records of the dragged rows once each, in order.
    std::unique_ptr<QMimeData> dragged(
        mDataSource->mimeData({indexOf(a1), mDataSource->index(1, 0), mDataSource->index(1, 1)}));
    ASSERT_NE(dragged, nullptr);
    // B was passed twice, once for each column, but is written once.
    EXPECT_EQ(dragged->text(), "A1,B");
}

TEST_F(OutlineViewDataSourceTests, LookupByItemAndUserDataFindsTheFirstInPreOrderAndTheRootForNone)
{
    EXPECT_EQ(mDataSource->outlineViewDataSourceItemForItem(nullptr, nullptr), nullptr) << "no root yet";
    int tag1 = 1;
    int tag2 = 2;
    int user = 7;
    SOutlineViewDataSourceItem records[] = {{&tag1, nullptr, nullptr}, {&tag2, &user, nullptr}};
    mClient.add(nullptr, "unused");
    // The records name plain tags: the client answers nothing for them but the lookup never asks it.
    OutlineViewDataSource lonely;
    // This data source has no delegate, so the int tags are never cast to nodes as the test client
    // would do.
    lonely.setOutlineViewDataSourceItem(nullptr, records, 2);
    EXPECT_EQ(lonely.outlineViewDataSourceItemForItem(nullptr, nullptr),
              lonely.rootItem()->outlineViewDataSourceItem());
    SOutlineViewDataSourceItem* found = lonely.outlineViewDataSourceItemForItem(&tag2, &user);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->mReserved, lonely.rootItem()->childItemAtIndex(1));
    // Item and user data must both match: tag2 was stored with user data, so asking for it with
    // none finds nothing.
    EXPECT_EQ(lonely.outlineViewDataSourceItemForItem(&tag2, nullptr), nullptr);

    // Filling from a set keeps the wrapper of the item that stays.
    OutlineViewItem* first = lonely.rootItem()->childItemAtIndex(0);
    // A set carries item pointers only. The tag1 record had no user data, so it still matches and
    // keeps its wrapper, while tag2 is dropped.
    lonely.setOutlineViewDataSourceItem(nullptr, QSet<void*>{&tag1});
    ASSERT_EQ(lonely.rootItem()->loadedChildCount(), 1);
    EXPECT_EQ(lonely.rootItem()->childItemAtIndex(0), first);
}

TEST_F(OutlineViewDataSourceTests, DroppedWrappersReleaseNoClientDataAndTheEndReleasesTheRest)
{
    mClient.add(nullptr, "A");
    mClient.add(nullptr, "B");
    mClient.fillRoot(mDataSource);
    // A persistent index is kept up to date by the model, so it shows whether the removal of B was
    // properly announced; a plain index would not change.
    QPersistentModelIndex b = mDataSource->index(1, 0);
    mView->selectionModel()->select(b, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    mClient.mTop.pop_back();
    mClient.fillRoot(mDataSource);
    // Dropping B's wrapper in a refill does not call the client's release method.
    EXPECT_EQ(mClient.mReleased, 0);
    // Nothing the view holds names the dropped wrapper once it is freed.
    EXPECT_FALSE(b.isValid());
    EXPECT_FALSE(mView->selectionModel()->hasSelection());
    // Lets the event loop run with B gone, so that repaints and other postponed work of the view
    // happen before the model is taken away.
    uitest::pumpFor(0.05);
    mView->setModel(nullptr);
    delete mDataSource;
    mDataSource = nullptr;
    // The root and A.
    EXPECT_EQ(mClient.mReleased, 2);
}

} // namespace
