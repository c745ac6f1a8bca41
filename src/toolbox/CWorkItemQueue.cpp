/*
 * Runs queued work items on shared threads, within the limits of a tree of queues. Adding an item
 * makes a pending record and calls dispatch, which asks the root for the next eligible record,
 * moves it to its queue's running list and assigns it to an idle or new thread. That thread runs
 * the item, drops the record, turns idle and dispatches again. The dispatcher's lock guards thread
 * lists and assignments; each queue's own lock guards its records.
 */
#include "toolbox/CWorkItemQueue.h"

#include "toolbox/Assertion.h"
#include "toolbox/CLock.h"
#include "toolbox/CString.h"
#include "toolbox/CThread.h"

#include <algorithm>
#include <unistd.h>

// MARK: Work items

void CWorkItem::setState(UInt32 state)
{
    mState.store(state);
    if (state == kWorkItemStateFinished)
        didEnterState2();
    else if (state == kWorkItemStateAlternateEnd)
        didEnterState3();
}

SWorkItemInfo::SWorkItemInfo(CWorkItemQueueInternals* queueInternals, CWorkItem* borrowedItem,
                             CWorkItem* ownedItem, SInt32 priority, UInt32 sequenceNumber)
    : mQueueInternals(queueInternals), mBorrowedItem(borrowedItem), mOwnedItem(ownedItem),
      mPriority(priority), mSequenceNumber(sequenceNumber)
{
}

SWorkItemInfo::~SWorkItemInfo()
{
    delete mOwnedItem;
}

// MARK: Queue internals

// A queue's entry in its parent's child list.
struct SWorkItemQueueReference
{
    explicit SWorkItemQueueReference(CWorkItemQueueInternals* queueInternals)
        : mQueueInternals(queueInternals)
    {
    }

    CWorkItemQueueInternals* mQueueInternals;
};

class CWorkItemQueueInternals
{
public:
    CWorkItemQueueInternals(CWorkItemQueueInternals* parentInternals, SInt32 maximumConcurrentItems)
        : mParentInternals(parentInternals), mMaximumConcurrentItems(maximumConcurrentItems)
    {
    }

    UInt32 getRunningCount() const;
    SWorkItemInfo* getNextItem();
    void addRecord(CWorkItem* borrowedItem, CWorkItem* ownedItem, SInt32 priority);

    std::atomic<bool> mIsPaused{false};
    CWorkItemQueueInternals* mParentInternals;
    const SInt32 mMaximumConcurrentItems;
    SWorkItemQueueReference* mReferenceInParent = nullptr;
    TILockingArray<SWorkItemQueueReference> mChildQueues;
    // Both lists are guarded by mLock.
    TIArray<SWorkItemInfo> mRunningItems;
    TIArray<SWorkItemInfo> mPendingItems;
    CLock mLock;
};

// Every item added to any queue takes the next number, so that items of different queues can be ordered
// by submission.
static std::atomic<UInt32> sNextSequenceNumber{0};

// Adds this queue's own running records to those of each queue below, recursively: 2 here and 3 in
// a child give 5, so a child's items also use up the parent's limit.
UInt32 CWorkItemQueueInternals::getRunningCount() const
{
    mLock.lock();
    UInt32 count = mRunningItems.getCount();
    mLock.unlock();

    mChildQueues.lockForReading();
    for (UInt32 i = 0; i < mChildQueues.getCount(); i++)
        count += mChildQueues.getAt(i).mQueueInternals->getRunningCount();
    mChildQueues.unlock();
    return count;
}

// Priority 1 with number 9 sorts ahead of priority 5 with number 2; the number decides only
// between equal priorities.
static int sComparePendingRecords(const SWorkItemInfo& record1, const SWorkItemInfo& record2, void*)
{
    if (record1.mPriority != record2.mPriority)
        return (record1.mPriority < record2.mPriority) ? -1 : 1;
    if (record1.mSequenceNumber != record2.mSequenceNumber)
        return (record1.mSequenceNumber < record2.mSequenceNumber) ? -1 : 1;
    return 0;
}

// Only looks: the record stays in its pending list until dispatch detaches it. Each level applies
// its own pause and limit before looking further down, so a full child answers null while its
// siblings can still offer work.
SWorkItemInfo* CWorkItemQueueInternals::getNextItem()
{
    // A paused queue holds back its children too.
    if (mIsPaused.load())
        return nullptr;
    // Compared in signed 64 bits, so a maximum of zero or below lets nothing start instead of
    // turning into a huge unsigned limit.
    if (SInt64(getRunningCount()) >= SInt64(mMaximumConcurrentItems))
        return nullptr;

    // Own records compete by priority, then by submission.
    SWorkItemInfo* candidate = nullptr;
    mLock.lock();
    if (!mPendingItems.isEmpty()) {
        if (!mPendingItems.isSorted())
            mPendingItems.sort(sComparePendingRecords);
        candidate = &mPendingItems.getAt(0);
    }
    mLock.unlock();

    // Records from below compete by submission only.
    mChildQueues.lockForReading();
    for (UInt32 i = 0; i < mChildQueues.getCount(); i++) {
        SWorkItemInfo* childRecord = mChildQueues.getAt(i).mQueueInternals->getNextItem();
        // With own candidate number 7, a child's record number 4 wins whatever the two priorities
        // are.
        if ((childRecord != nullptr) &&
            ((candidate == nullptr) || (childRecord->mSequenceNumber < candidate->mSequenceNumber)))
            candidate = childRecord;
    }
    mChildQueues.unlock();
    return candidate;
}

void CWorkItemQueueInternals::addRecord(CWorkItem* borrowedItem, CWorkItem* ownedItem, SInt32 priority)
{
    SWorkItemInfo* record =
        new SWorkItemInfo(this, borrowedItem, ownedItem, priority, sNextSequenceNumber.fetch_add(1));
    mLock.lock();
    mPendingItems.add(record);
    mLock.unlock();
}

// MARK: Pool threads and the dispatcher

namespace {

struct SWorkItemThreadInfo
{
    // Counts assignments, so that one made between the thread's look at its assignment and its wait still
    // wakes it.
    CSemaphore mWakeUp{0};
    CThread* mThread = nullptr;
    // Guarded by the dispatcher's lock.
    SWorkItemInfo* mAssignedRecord = nullptr;
};

// The process-wide part: made on first use and kept until the process ends, like the threads that use it.
struct SWorkItemPool
{
    // Taken before any queue's locks.
    CLock mDispatcherLock;
    TIArray<SWorkItemThreadInfo> mBusyThreads;
    TIArray<SWorkItemThreadInfo> mIdleThreads;
    // Holds the full names, since CThread cuts the name the system sees to 15 bytes.
    TNArray<CString> mThreadNames;
    CWorkItemQueue* mRootQueue = nullptr;
};

} // namespace

class CWorkItemQueueDispatcher
{
public:
    static SWorkItemPool& getPool()
    {
        static SWorkItemPool* sPool = makePool();
        return *sPool;
    }
    static SWorkItemPool* makePool()
    {
        SWorkItemPool* pool = new SWorkItemPool;
        // One processor is left to the rest of the program, but on a one-processor machine that would
        // leave the pool nothing at all.
        long processorCount = sysconf(_SC_NPROCESSORS_ONLN);
        // Eight processors give a maximum of 7, one gives 1. The null parent selects the private
        // constructor, which does not call getPool; the public one would enter the initialization
        // of sPool again while it is still running.
        pool->mRootQueue = new CWorkItemQueue(nullptr, SInt32(std::max<long>(processorCount - 1, 1)));
        return pool;
    }
    static CWorkItemQueueInternals& getRootInternals() { return *getPool().mRootQueue->mInternals; }

    static void dispatch();
    static void poolThreadProc(CThread* thread, void* userData);
};

// Must be called without a queue's lock held, since it takes the dispatcher's lock first. The tree
// is asked afresh after each start, because the running counts have changed.
void CWorkItemQueueDispatcher::dispatch()
{
    SWorkItemPool& pool = getPool();
    CWorkItemQueueInternals& root = getRootInternals();
    UInt32 maximumThreads = UInt32(root.mMaximumConcurrentItems);

    pool.mDispatcherLock.lock();
    SWorkItemInfo* record = root.getNextItem();
    // A thread leaves the busy list a little after its record leaves the running list, so the tree
    // can offer a record while all threads are still busy. The loop then stops, and the thread
    // that goes idle dispatches again.
    while ((record != nullptr) && (pool.mBusyThreads.getCount() < maximumThreads)) {
        CWorkItemQueueInternals* queue = record->mQueueInternals;
        queue->mLock.lock();
        queue->mPendingItems.detach(record);
        queue->mRunningItems.add(record);
        // Set before the record is handed to a thread, so that this store cannot overwrite the
        // finished state.
        record->getItem()->setState(kWorkItemStateRunning);
        queue->mLock.unlock();

        if (!pool.mIdleThreads.isEmpty()) {
            SWorkItemThreadInfo* threadInfo = &pool.mIdleThreads.getAt(0);
            pool.mIdleThreads.detachAtIndex(0);
            threadInfo->mAssignedRecord = record;
            pool.mBusyThreads.add(threadInfo);
            threadInfo->mWakeUp.signal();
        } else {
            // No thread is idle here, so the busy count covers all threads: with two busy, the new
            // one is number 3.
            CString name = CString("CWorkItemQueue Thread #") + CString(pool.mBusyThreads.getCount() + 1);
            SWorkItemThreadInfo* threadInfo = new SWorkItemThreadInfo;
            // Set before the thread starts, which needs no signal: its first look already finds
            // the record.
            threadInfo->mAssignedRecord = record;
            threadInfo->mThread = new CThread(poolThreadProc, threadInfo, name);
            if (threadInfo->mThread->getPThread() == pthread_t()) {
                // The thread could not be made (its failure is logged): the record waits for a thread
                // that frees up.
                delete threadInfo->mThread;
                delete threadInfo;
                queue->mLock.lock();
                queue->mRunningItems.detach(record);
                queue->mPendingItems.add(record);
                record->getItem()->setState(kWorkItemStateQueued);
                queue->mLock.unlock();
                break;
            }
            pool.mBusyThreads.add(threadInfo);
            pool.mThreadNames.add(name);
        }
        record = root.getNextItem();
    }
    pool.mDispatcherLock.unlock();
}

void CWorkItemQueueDispatcher::poolThreadProc(CThread*, void* userData)
{
    SWorkItemThreadInfo* threadInfo = static_cast<SWorkItemThreadInfo*>(userData);
    SWorkItemPool& pool = getPool();
    for (;;) {
        SWorkItemInfo* record = nullptr;
        for (;;) {
            pool.mDispatcherLock.lock();
            record = threadInfo->mAssignedRecord;
            pool.mDispatcherLock.unlock();
            if (record != nullptr)
                break;
            // Left-over signals are possible, since a thread may find its record before it waits.
            // The wait then returns at once and the loop looks again, so waking alone never counts
            // as having work.
            threadInfo->mWakeUp.wait();
        }

        CWorkItem* item = record->getItem();
        item->run();
        // A borrowed item may be gone as soon as it has finished: it is not touched after this.
        item->setState(kWorkItemStateFinished);

        CWorkItemQueueInternals* queue = record->mQueueInternals;
        queue->mLock.lock();
        // Deletes the record and with it an owned item. Once the lock is released, a destructor
        // waiting on this list may delete the queue, so the queue is not touched again.
        queue->mRunningItems.remove(record);
        queue->mLock.unlock();

        pool.mDispatcherLock.lock();
        // Cleared before the thread turns idle; otherwise its next look would find the deleted
        // record and run it again.
        threadInfo->mAssignedRecord = nullptr;
        pool.mBusyThreads.detach(threadInfo);
        pool.mIdleThreads.add(threadInfo);
        pool.mDispatcherLock.unlock();

        // The finished item freed a thread and a place under the limits, and pending records start
        // only through a dispatch.
        dispatch();
    }
}

// MARK: Queues

CWorkItemQueue::CWorkItemQueue(CWorkItemQueueInternals* parentInternals, SInt32 maximumConcurrentItems)
    : mInternals(new CWorkItemQueueInternals(parentInternals, maximumConcurrentItems))
{
    if (parentInternals != nullptr) {
        mInternals->mReferenceInParent = new SWorkItemQueueReference(mInternals);
        parentInternals->mChildQueues.lockForWriting();
        parentInternals->mChildQueues.add(mInternals->mReferenceInParent);
        parentInternals->mChildQueues.unlock();
    }
}

CWorkItemQueue::CWorkItemQueue(SInt32 maximumConcurrentItems)
    : CWorkItemQueue(&CWorkItemQueueDispatcher::getRootInternals(), maximumConcurrentItems)
{
}

CWorkItemQueue::CWorkItemQueue(CWorkItemQueue& parentQueue, SInt32 maximumConcurrentItems)
    : CWorkItemQueue(parentQueue.mInternals, maximumConcurrentItems)
{
}

CWorkItemQueue::~CWorkItemQueue()
{
    SWorkItemPool& pool = CWorkItemQueueDispatcher::getPool();

    // Under the dispatcher's lock no dispatch holds one of this queue's records.
    pool.mDispatcherLock.lock();
    if (mInternals->mParentInternals != nullptr) {
        TILockingArray<SWorkItemQueueReference>& siblings = mInternals->mParentInternals->mChildQueues;
        siblings.lockForWriting();
        siblings.remove(mInternals->mReferenceInParent);
        siblings.unlock();
    }
    mInternals->mChildQueues.lockForReading();
    bool hasChildQueues = !mInternals->mChildQueues.isEmpty();
    mInternals->mChildQueues.unlock();
    AssertFailIf(hasChildQueues);
    mInternals->mLock.lock();
    // Pending owned items are deleted with their records; borrowed ones stay with their callers,
    // still in the queued state.
    mInternals->mPendingItems.removeAll();
    mInternals->mLock.unlock();
    // Released before the wait, because a running item that queues more work needs this lock and
    // could otherwise never finish.
    pool.mDispatcherLock.unlock();

    // The pool threads running this queue's items still reach into it when they finish.
    for (;;) {
        // A queue destroyed from within one of its own items would wait here forever, as that
        // record leaves the list only after run returns.
        mInternals->mLock.lock();
        bool isRunning = !mInternals->mRunningItems.isEmpty();
        mInternals->mLock.unlock();
        if (!isRunning)
            break;
        usleep(1000);
    }
    delete mInternals;
}

CWorkItemQueue& CWorkItemQueue::getRootQueue()
{
    return *CWorkItemQueueDispatcher::getPool().mRootQueue;
}

void CWorkItemQueue::addWorkItem(CWorkItem& workItem, SInt32 priority)
{
    mInternals->addRecord(&workItem, nullptr, priority);
    CWorkItemQueueDispatcher::dispatch();
}

CProcWorkItem* CWorkItemQueue::addProc(CProcWorkItem::Proc proc, void* userData, SInt32 priority)
{
    CProcWorkItem* item = new CProcWorkItem(proc, userData);
    mInternals->addRecord(nullptr, item, priority);
    CWorkItemQueueDispatcher::dispatch();
    return item;
}

void CWorkItemQueue::pause()
{
    // Running items carry on; the flag only keeps getNextItem from offering more, here and below.
    mInternals->mIsPaused.store(true);
}

void CWorkItemQueue::resume()
{
    mInternals->mIsPaused.store(false);
    CWorkItemQueueDispatcher::dispatch();
}

bool CWorkItemQueue::isPaused() const
{
    return mInternals->mIsPaused.load();
}

SInt32 CWorkItemQueue::getMaximumConcurrentItems() const
{
    return mInternals->mMaximumConcurrentItems;
}

UInt32 CWorkItemQueue::getRunningCount() const
{
    return mInternals->getRunningCount();
}

const SWorkItemInfo* CWorkItemQueue::getNextItem() const
{
    return mInternals->getNextItem();
}

TNArray<CString> CWorkItemQueue::getPoolThreadNames()
{
    SWorkItemPool& pool = CWorkItemQueueDispatcher::getPool();
    pool.mDispatcherLock.lock();
    // Copied under the lock, since a dispatch on another thread may be adding a name.
    TNArray<CString> names(pool.mThreadNames);
    pool.mDispatcherLock.unlock();
    return names;
}
