// The main loop layer around the application's lifetime. Each test makes its own application.
#include "platform/MainLoop.h"

#include "../WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <memory>
#include <thread>

namespace {

std::unique_ptr<QCoreApplication> sMakeLoopApplication()
{
    // QCoreApplication takes the count by reference and keeps using the arguments, so both have to
    // outlive it. Static storage serves each application the tests make.
    static int sArgumentCount = 1;
    static char sName[] = "platform_tests";
    static char* sArguments[] = {sName, nullptr};
    return std::make_unique<QCoreApplication>(sArgumentCount, sArguments);
}

// What the callbacks leave for a test to check. The counters are plain integers, read on the
// thread that runs the loop.
struct SCall
{
    int mRuns = 0;
    int mDiscards = 0;
    bool mOnMainThread = false;
};

void sRun(void* userData)
{
    SCall* call = static_cast<SCall*>(userData);
    call->mRuns++;
    call->mOnMainThread = platform::isMainThread();
}
void sDiscard(void* userData)
{
    static_cast<SCall*>(userData)->mDiscards++;
}

TEST(MainLoop, WhatComesBeforeTheApplicationStartsWithIt)
{
    // Static initialisers make timers and post before main makes the application.
    SCall timerCall, postedCall;
    // No delay and a negative interval: this timer is expected to fire once, where a positive
    // interval makes it repeat.
    platform::CMainLoopTimer timer(sRun, &timerCall, 0.0, -1.0);
    // Posted from another thread, so that the later check for the main thread means something. The
    // join ensures that the call is queued before the application exists.
    std::thread([&] { platform::performOnMainLoop(sRun, sDiscard, &postedCall); }).join();

    auto application = sMakeLoopApplication();
    EXPECT_TRUE(platform::runMainLoopUntil([&] { return (timerCall.mRuns == 1) && (postedCall.mRuns == 1); },
                                           testwait::kDefaultTimeoutSeconds));
    EXPECT_TRUE(timerCall.mOnMainThread);
    EXPECT_TRUE(postedCall.mOnMainThread);
    EXPECT_EQ(postedCall.mDiscards, 0);
}

TEST(MainLoop, CallsStillQueuedWhenTheApplicationGoesAreDiscarded)
{
    SCall call;
    {
        // The loop is not run in this scope, so the call is still queued when the application is
        // destroyed. It has to be discarded exactly once, which is the moment to release its user
        // data.
        auto application = sMakeLoopApplication();
        platform::performOnMainLoop(sRun, sDiscard, &call);
    }
    EXPECT_EQ(call.mRuns, 0);
    EXPECT_EQ(call.mDiscards, 1);

    // The next application gets what is posted after the first one went.
    SCall later;
    platform::performOnMainLoop(sRun, sDiscard, &later);
    auto application = sMakeLoopApplication();
    EXPECT_TRUE(
        platform::runMainLoopUntil([&] { return later.mRuns == 1; }, testwait::kDefaultTimeoutSeconds));
}

TEST(MainLoop, TimerRepeatsAtItsIntervalUntilMoved)
{
    auto application = sMakeLoopApplication();
    SCall call;
    platform::CMainLoopTimer timer(sRun, &call, 0.0, 0.01);
    EXPECT_TRUE(
        platform::runMainLoopUntil([&] { return call.mRuns >= 3; }, testwait::kDefaultTimeoutSeconds));

    // Never again, until moved.
    timer.setNextFireDelay(INFINITY);
    int runs = call.mRuns;
    // A condition that stays false keeps the loop running for the whole 0.05 s, five of the
    // timer's intervals, so a firing that should not come would be counted.
    platform::runMainLoopUntil([] { return false; }, 0.05);
    EXPECT_EQ(call.mRuns, runs);
    timer.setNextFireDelay(0.0);
    // More than runs + 2 asks for at least three further firings: the move has to bring back the
    // repetition, not a single shot.
    EXPECT_TRUE(
        platform::runMainLoopUntil([&] { return call.mRuns > runs + 2; }, testwait::kDefaultTimeoutSeconds));
}

TEST(MainLoop, WaitingCallRunsOnTheMainThread)
{
    auto application = sMakeLoopApplication();
    // Hands its argument back, so that the address in result shows that the return value reached
    // the worker.
    auto proc = [](void* userData) -> void* {
        *static_cast<bool*>(userData) = platform::isMainThread();
        return userData;
    };
    bool onMainThread = false;
    void* result = nullptr;
    bool hasRun = false;
    // The loop waits for the worker's own word that it is back: its results are written by then.
    std::atomic<bool> workerDone{false};
    std::thread worker([&] {
        hasRun = platform::performOnMainThreadAndWait(proc, &onMainThread, result);
        workerDone.store(true, std::memory_order_release);
    });
    // The worker waits for the main thread, so the loop has to run before the join; joining first
    // would leave the two waiting for each other.
    EXPECT_TRUE(platform::runMainLoopUntil([&] { return workerDone.load(std::memory_order_acquire); },
                                           testwait::kDefaultTimeoutSeconds));
    worker.join();
    EXPECT_TRUE(hasRun);
    EXPECT_TRUE(onMainThread);
    EXPECT_EQ(result, &onMainThread);
}

} // namespace
