#include "toolbox/CString.h"
#include "toolbox/CWorkItemQueue.h"

#include "../WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

bool sWaitFor(const std::function<bool()>& isDone)
{
    return testwait::waitUntil(isDone);
}

// Items that write their tag into a shared run log and can hold their pool thread until released.
class CRecordingItem : public CWorkItem
{
public:
    struct SLog
    {
        std::mutex mMutex;
        std::vector<int> mOrder;
        std::atomic<int> mRunning{0};
        std::atomic<int> mMostRunning{0};
        std::atomic<int> mFinished{0};
    };

    CRecordingItem(SLog& log, int tag, std::chrono::milliseconds duration = 0ms)
        : mLog(log), mTag(tag), mDuration(duration)
    {
    }

    void run() override
    {
        int running = ++mLog.mRunning;
        int most = mLog.mMostRunning.load();
        while ((running > most) && !mLog.mMostRunning.compare_exchange_weak(most, running)) {
        }
        {
            std::lock_guard<std::mutex> guard(mLog.mMutex);
            mLog.mOrder.push_back(mTag);
        }
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        mThreadName = name;
        if (mDuration > 0ms)
            std::this_thread::sleep_for(mDuration);
        // Held until the test releases it; a test that fails first lets it go after a while, so that the
        // queue's destructor does not wait for ever.
        testwait::waitUntil([this] { return !mHold.load(); });
        --mLog.mRunning;
    }
    void didEnterState2() override { ++mLog.mFinished; }

    SLog& mLog;
    int mTag;
    std::chrono::milliseconds mDuration;
    std::atomic<bool> mHold{false};
    std::string mThreadName;
};

TEST(WorkItemQueue, OrdersItemsOfOneQueueByPriorityThenSubmission)
{
    struct SCase
    {
        const char* name;
        std::vector<SInt32> priorities;
        std::vector<int> expectedOrder; // indexes into priorities
    } cases[] = {
        {"equal priorities", {5, 5, 5, 5}, {0, 1, 2, 3}},
        {"lower value first", {5, 1, 5, 0}, {3, 1, 0, 2}},
        {"negative priorities", {0, -3, 2, -3}, {1, 3, 0, 2}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CRecordingItem::SLog log;
        std::vector<std::unique_ptr<CRecordingItem>> items;
        CWorkItemQueue queue(1);
        queue.pause();
        for (size_t i = 0; i < c.priorities.size(); i++) {
            items.push_back(std::make_unique<CRecordingItem>(log, int(i)));
            queue.addWorkItem(*items.back(), c.priorities[i]);
        }
        queue.resume();
        ASSERT_TRUE(sWaitFor([&] { return log.mFinished.load() == int(items.size()); }));
        EXPECT_EQ(log.mOrder, c.expectedOrder);
    }
}

TEST(WorkItemQueue, ItemsOfDifferentQueuesCompeteBySubmission)
{
    CRecordingItem::SLog log;
    CRecordingItem first(log, 1), second(log, 2), third(log, 3), fourth(log, 4);
    {
        CWorkItemQueue parent(1);
        CWorkItemQueue childA(parent, 4);
        CWorkItemQueue childB(parent, 4);
        parent.pause();
        childB.addWorkItem(first, 9);
        childA.addWorkItem(second, 0);
        parent.addWorkItem(third, -5);
        childB.addWorkItem(fourth, -9);
        parent.resume();
        ASSERT_TRUE(sWaitFor([&] { return log.mFinished.load() == 4; }));
    }
    // Each queue puts forward its own first by priority (B: the fourth item); between queues the earlier
    // submission wins, whatever its priority.
    EXPECT_EQ(log.mOrder, (std::vector<int>{2, 3, 4, 1}));
}

TEST(WorkItemQueue, MaximumOfOneNeverRunsTwoItemsOfItsTree)
{
    CRecordingItem::SLog log;
    std::vector<std::unique_ptr<CRecordingItem>> items;
    {
        CWorkItemQueue queue(1);
        CWorkItemQueue child(queue, 8);
        CWorkItemQueue grandchild(child, 8);
        CWorkItemQueue* targets[] = {&queue, &child, &grandchild};
        for (int i = 0; i < 12; i++) {
            items.push_back(std::make_unique<CRecordingItem>(log, i, 2ms));
            targets[i % 3]->addWorkItem(*items.back(), 0);
        }
        ASSERT_TRUE(sWaitFor([&] { return log.mFinished.load() == 12; }));
    }
    EXPECT_EQ(log.mMostRunning.load(), 1);
}

TEST(WorkItemQueue, PausedQueueHoldsBackItsChildrenUntilResumed)
{
    CRecordingItem::SLog log;
    CRecordingItem own(log, 1), childItem(log, 2);
    CWorkItemQueue queue(4);
    CWorkItemQueue child(queue, 4);
    queue.pause();
    child.addWorkItem(childItem, 0);
    queue.addWorkItem(own, 0);

    EXPECT_EQ(queue.getNextItem(), nullptr);
    // The child would offer its item, but nothing reaches it through its paused parent.
    ASSERT_NE(child.getNextItem(), nullptr);
    EXPECT_EQ(child.getNextItem()->getItem(), &childItem);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(log.mOrder.size(), 0u);
    EXPECT_EQ(own.getState(), UInt32(kWorkItemStateQueued));
    EXPECT_EQ(childItem.getState(), UInt32(kWorkItemStateQueued));

    queue.resume();
    ASSERT_TRUE(sWaitFor([&] { return log.mFinished.load() == 2; }));
    EXPECT_EQ(own.getState(), UInt32(kWorkItemStateFinished));
    EXPECT_EQ(childItem.getState(), UInt32(kWorkItemStateFinished));
    EXPECT_TRUE(sWaitFor([&] { return queue.getRunningCount() == 0; }));
}

TEST(WorkItemQueue, RunningCountIncludesChildQueues)
{
    CRecordingItem::SLog log;
    CRecordingItem parentItem(log, 1), childItem(log, 2);
    parentItem.mHold = true;
    childItem.mHold = true;
    CWorkItemQueue queue(2);
    CWorkItemQueue child(queue, 2);
    queue.addWorkItem(parentItem, 0);
    child.addWorkItem(childItem, 0);
    if (CWorkItemQueue::getRootQueue().getMaximumConcurrentItems() >= 2) {
        ASSERT_TRUE(sWaitFor([&] { return log.mRunning.load() == 2; }));
        EXPECT_EQ(queue.getRunningCount(), 2u);
        EXPECT_EQ(child.getRunningCount(), 1u);
        EXPECT_EQ(childItem.getState(), UInt32(kWorkItemStateRunning));
    }
    parentItem.mHold = false;
    childItem.mHold = false;
    ASSERT_TRUE(sWaitFor([&] { return log.mFinished.load() == 2; }));
    EXPECT_TRUE(sWaitFor([&] { return queue.getRunningCount() == 0; }));
}

TEST(WorkItemQueue, PoolThreadsAreNamedInOrderAndReused)
{
    UInt32 threadsBefore = CWorkItemQueue::getPoolThreadNames().getCount();
    CRecordingItem::SLog log;
    std::vector<std::unique_ptr<CRecordingItem>> items;
    CWorkItemQueue queue(1);
    // One after another: each finds the thread of the one before idle.
    for (int i = 0; i < 5; i++) {
        items.push_back(std::make_unique<CRecordingItem>(log, i));
        queue.addWorkItem(*items.back(), 0);
        ASSERT_TRUE(sWaitFor([&] { return log.mFinished.load() == i + 1; }));
        ASSERT_TRUE(sWaitFor([&] { return queue.getRunningCount() == 0; }));
        // The thread joins the idle ones just after its item leaves the running list, which nothing shows
        // outside the pool: it is given a while.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    TNArray<CString> names = CWorkItemQueue::getPoolThreadNames();
    EXPECT_EQ(names.getCount(), std::max<UInt32>(threadsBefore, 1));
    for (UInt32 i = 0; i < names.getCount(); i++)
        EXPECT_EQ(names[i].getUTF8String(), "CWorkItemQueue Thread #" + std::to_string(i + 1));
    // The system keeps the first 15 bytes of a thread's name.
    for (const auto& item : items)
        EXPECT_EQ(item->mThreadName, "CWorkItemQueue ");
}

void sCountItemRun(void* userData, CProcWorkItem* item)
{
    EXPECT_EQ(item->getState(), UInt32(kWorkItemStateRunning));
    static_cast<std::atomic<int>*>(userData)->fetch_add(1);
}

TEST(WorkItemQueue, ProcedureItemsRunOnceAndAreFreed)
{
    std::atomic<int> runs{0};
    {
        CWorkItemQueue queue(3);
        for (int i = 0; i < 20; i++)
            ASSERT_NE(queue.addProc(sCountItemRun, &runs, i % 4), nullptr);
        ASSERT_TRUE(sWaitFor([&] { return runs.load() == 20; }));
    }
    // The queue's destructor waited for the running items, whose records free them: the leak check at exit
    // finds every item freed. None ran twice.
    EXPECT_EQ(runs.load(), 20);
}

TEST(WorkItemQueue, DestroyingAQueueDropsPendingItemsAndWaitsForRunningOnes)
{
    CRecordingItem::SLog log;
    CRecordingItem running(log, 1), pending(log, 2);
    running.mHold = true;
    auto queue = std::make_unique<CWorkItemQueue>(1);
    queue->addWorkItem(running, 0);
    queue->addWorkItem(pending, 0);
    ASSERT_TRUE(sWaitFor([&] { return log.mRunning.load() == 1; }));

    // Released a while later, so that the destructor finds the item still running.
    std::thread releaser([&] {
        std::this_thread::sleep_for(30ms);
        running.mHold = false;
    });
    queue.reset();
    releaser.join();
    EXPECT_EQ(running.getState(), UInt32(kWorkItemStateFinished));
    EXPECT_EQ(pending.getState(), UInt32(kWorkItemStateQueued));
    EXPECT_EQ(log.mOrder, std::vector<int>{1});

    // The pool goes on serving other queues.
    CRecordingItem later(log, 3);
    CWorkItemQueue other(1);
    other.addWorkItem(later, 0);
    EXPECT_TRUE(sWaitFor([&] { return later.getState() == kWorkItemStateFinished; }));
    EXPECT_TRUE(sWaitFor([&] { return other.getRunningCount() == 0; }));
}

TEST(WorkItemQueue, RootRunsAtLeastOneItem)
{
    long processors = sysconf(_SC_NPROCESSORS_ONLN);
    EXPECT_EQ(CWorkItemQueue::getRootQueue().getMaximumConcurrentItems(),
              SInt32(std::max<long>(processors - 1, 1)));
}

} // namespace
