// Work items and work-item queues. A work item is a unit of work that runs once on a pool thread. Queues
// form a tree under one process-wide root queue: each queue limits how many items may run at once in it
// and in all queues below it, can be paused, and orders its own pending items by priority (smaller
// first) and then by submission order. Items of different queues of the tree compete by submission order.
// One dispatcher hands the next eligible item of the whole tree to an idle pool thread, creating pool
// threads as needed up to the root's maximum; idle threads wait to be reused and never end.
#pragma once

#include "toolbox/CArray.h"
#include "toolbox/Equatable.h"

#include <atomic>

class CString;
class CWorkItemQueue;
class CWorkItemQueueInternals;

enum EWorkItemState : UInt32 {
    kWorkItemStateQueued = 0,
    kWorkItemStateRunning = 1,      // set by the dispatcher
    kWorkItemStateFinished = 2,     // set by the pool thread after run
    kWorkItemStateAlternateEnd = 3, // a further end state, for subclasses
};

class CWorkItem
{
public:
    CWorkItem() = default;
    CWorkItem(const CWorkItem&) = delete;
    CWorkItem& operator=(const CWorkItem&) = delete;
    virtual ~CWorkItem() = default;

    // Runs on a pool thread, once.
    virtual void run() = 0;
    // Called on the thread that moves the item into the state, after the state was stored.
    virtual void didEnterState2() {}
    virtual void didEnterState3() {}

    UInt32 getState() const { return mState.load(); }
    void setState(UInt32 state);

private:
    std::atomic<UInt32> mState{kWorkItemStateQueued};
};

// A work item that calls a procedure with its user data.
class CProcWorkItem : public CWorkItem
{
public:
    using Proc = void (*)(void* userData, CProcWorkItem* item);

    CProcWorkItem(Proc proc, void* userData) : mProc(proc), mUserData(userData) {}

    void run() override { mProc(mUserData, this); }

private:
    Proc mProc;
    void* mUserData;
};

// The record of one item in a queue. Records are equal only to themselves.
struct SWorkItemInfo : public CEquatable
{
    SWorkItemInfo(CWorkItemQueueInternals* queueInternals, CWorkItem* borrowedItem, CWorkItem* ownedItem,
                  SInt32 priority, UInt32 sequenceNumber);
    ~SWorkItemInfo() override;

    bool operator==(const CEquatable& other) const override { return this == &other; }

    CWorkItem* getItem() const { return (mBorrowedItem != nullptr) ? mBorrowedItem : mOwnedItem; }

    CWorkItemQueueInternals* mQueueInternals;
    // Not owned: the caller keeps it alive until it has finished.
    CWorkItem* mBorrowedItem;
    // Owned: deleted with the record, once it has run.
    CWorkItem* mOwnedItem;
    SInt32 mPriority;
    UInt32 mSequenceNumber;
};

class CWorkItemQueue
{
public:
    // A child of the root queue.
    explicit CWorkItemQueue(SInt32 maximumConcurrentItems);
    CWorkItemQueue(CWorkItemQueue& parentQueue, SInt32 maximumConcurrentItems);
    CWorkItemQueue(const CWorkItemQueue&) = delete;
    CWorkItemQueue& operator=(const CWorkItemQueue&) = delete;
    // Leaves the parent's child list. Items still pending are dropped without running; the destructor
    // waits until the items that are running have finished. Child queues must be destroyed first.
    virtual ~CWorkItemQueue();

    // The root, created on first use; at most max(processor count - 1, 1) items run at once.
    static CWorkItemQueue& getRootQueue();

    // Queues an item the caller owns; it must stay alive until it has finished (state 2).
    void addWorkItem(CWorkItem& workItem, SInt32 priority);
    // Queues a procedure. The item belongs to the queue and is deleted once it has run: the caller may use
    // the answer only until then (the procedure itself gets the item too).
    CProcWorkItem* addProc(CProcWorkItem::Proc proc, void* userData, SInt32 priority);

    void pause();
    void resume();
    bool isPaused() const;

    SInt32 getMaximumConcurrentItems() const;
    // The items running in this queue and in all queues below it.
    UInt32 getRunningCount() const;
    // The record that would run next from this queue or below, or null. The record may run (and be
    // gone) as soon as the answer is given: it can be relied on only while the tree is paused.
    const SWorkItemInfo* getNextItem() const;

    // The names of the pool threads made so far, in the order they were made (for diagnostics).
    static TNArray<CString> getPoolThreadNames();

private:
    friend class CWorkItemQueueDispatcher;

    CWorkItemQueue(CWorkItemQueueInternals* parentInternals, SInt32 maximumConcurrentItems);

    CWorkItemQueueInternals* mInternals;
};
