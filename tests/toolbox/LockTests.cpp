#include "toolbox/CLock.h"

#include "../WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

using testwait::waitUntil;

// Waits for a flag another thread sets.
bool sWaitForFlag(const std::atomic<bool>& flag)
{
    return waitUntil([&flag] { return flag.load(); });
}

TEST(Lock, TryLockFailsAtOnceWhileAnotherThreadHoldsIt)
{
    CLock lock;
    std::atomic<bool> held{false}, release{false};
    std::thread holder([&] {
        lock.lock();
        held = true;
        sWaitForFlag(release);
        lock.unlock();
    });
    ASSERT_TRUE(sWaitForFlag(held));

    // A try that waited would get the lock once the holder gave up waiting for the release, and answer
    // true: the answer alone tells that it did not wait.
    EXPECT_FALSE(lock.tryLock());

    release = true;
    holder.join();
    EXPECT_TRUE(lock.tryLock());
    EXPECT_EQ(lock.unlock(), 0);
}

TEST(Lock, ReadersShareAndAWriterExcludesThem)
{
    CReadWriteLock lock;
    ASSERT_EQ(lock.lockForReading(), 0);

    // A second reader gets in while the first holds the lock.
    std::atomic<bool> secondReaderIn{false};
    std::thread reader([&] {
        lock.lockForReading();
        secondReaderIn = true;
        lock.unlock();
    });
    EXPECT_TRUE(sWaitForFlag(secondReaderIn));
    reader.join();

    // A writer waits until the reader has gone.
    std::atomic<bool> writerIn{false};
    std::thread writer([&] {
        lock.lockForWriting();
        writerIn = true;
        lock.unlock();
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(writerIn.load());
    lock.unlock();
    EXPECT_TRUE(sWaitForFlag(writerIn));
    writer.join();
}

TEST(Semaphore, WaitBlocksUntilTheCountIsPositive)
{
    struct SCase
    {
        UInt32 initialCount;
        int waitsThatPassAtOnce;
    } cases[] = {{0, 0}, {2, 2}};
    for (const SCase& c : cases) {
        CSemaphore semaphore(c.initialCount);
        std::atomic<int> passed{0};
        std::thread waiter([&] {
            for (int i = 0; i < c.waitsThatPassAtOnce + 1; i++) {
                semaphore.wait();
                passed++;
            }
        });
        // The waits the count allows pass (however late the thread starts); the next one then blocks, which
        // a while without it passing shows.
        EXPECT_TRUE(waitUntil([&] { return passed.load() >= c.waitsThatPassAtOnce; }));
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(passed.load(), c.waitsThatPassAtOnce) << "initial count " << c.initialCount;
        semaphore.signal();
        waiter.join();
        EXPECT_EQ(passed.load(), c.waitsThatPassAtOnce + 1);
    }
}

TEST(Condition, SignalWakesAWaiter)
{
    // Shared with the waiter, which is left behind (not joined) when no signal wakes it.
    struct SState
    {
        CCondition mCondition;
        std::atomic<bool> mWaiting{false}, mWoken{false};
    };
    auto state = std::make_shared<SState>();
    std::thread waiter([state] {
        state->mWaiting = true;
        state->mCondition.wait();
        state->mWoken = true;
    });
    EXPECT_TRUE(sWaitForFlag(state->mWaiting));
    // A signal given before the waiter waits is lost, so repeat it until the waiter has reacted.
    bool woken = waitUntil([&state] {
        state->mCondition.signal();
        return state->mWoken.load();
    });
    EXPECT_TRUE(woken) << "no signal woke the waiter";
    if (woken)
        waiter.join();
    else
        waiter.detach();
}

} // namespace
