/*
 * Drives repeating and one-shot timers through a live event loop and checks when, how often and to
 * whom they fire. Callbacks add to counters owned by the test or land in a recording handler. Each
 * positive check waits with runUntil for an exact state, and a fixed runFor then gives an unwanted
 * extra firing time to show up.
 */
#include "framework/CEventLoopTimer.h"
#include "toolbox/Date.h"

#include "FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace frameworktest;

namespace {

void sCount(CEventLoopTimer*, void* userData)
{
    (*static_cast<int*>(userData))++;
}

TEST(EventLoopTimer, ADefaultTimerNeverFires)
{
    int firings = 0;
    CEventLoopTimer timer;
    timer.setProc(sCount, &firings);
    // Running means installed, not about to fire: after start() the timer reports true although
    // its default settings bring no firing.
    EXPECT_FALSE(timer.isRunning());
    timer.start();
    EXPECT_TRUE(timer.isRunning());
    runFor(0.1);
    EXPECT_EQ(firings, 0);
}

TEST(EventLoopTimer, WithoutARepeatingIntervalItFiresOnceAndStaysInstalled)
{
    // An infinite and a negative interval both mean no repeat, so each timer fires once after its
    // 0.01 delay.
    for (Float64 interval : {Float64(INFINITY), -1.0}) {
        int firings = 0;
        CEventLoopTimer timer(sCount, &firings, true, 0.01, interval);
        EXPECT_TRUE(runUntil([&] { return firings == 1; })) << "interval " << interval;
        // And never again.
        runFor(0.05);
        EXPECT_EQ(firings, 1) << "interval " << interval;
        EXPECT_TRUE(timer.isRunning());
        // The single firing does not uninstall the timer; only this call turns isRunning() false.
        timer.stop();
        EXPECT_FALSE(timer.isRunning());
    }
}

TEST(EventLoopTimer, RepeatsAndSendsTim1ToItsTarget)
{
    CRecordingHandler target(kEventLoopTimerParameter);
    CEventLoopTimer timer(&target, nullptr, true, 0.0, 0.01);
    ASSERT_TRUE(runUntil([&] { return target.mReceived.size() >= 3; }));
    for (const SReceived& received : target.mReceived) {
        EXPECT_EQ(received.mKind, kEventLoopTimerEventKind);
        EXPECT_EQ(received.mObject, &timer);
        EXPECT_TRUE(received.mOnMainThread);
    }
    timer.stop();
    // The count is read after stop(), so a firing that came in beyond the third is included and
    // only later ones fail the test.
    size_t count = target.mReceived.size();
    runFor(0.05);
    EXPECT_EQ(target.mReceived.size(), count);
}

TEST(EventLoopTimer, MovingTheNextFiring)
{
    int firings = 0;
    CEventLoopTimer timer(sCount, &firings, false);

    // Not installed: a fire time is ignored, a fire delay is kept for the next start.
    timer.setNextFireTime(getCurrentUniversalTime());
    timer.setNextFireDelay(0.01);
    runFor(0.05);
    EXPECT_EQ(firings, 0);
    EXPECT_FALSE(timer.isRunning());
    // The delay of 0.01 stored while stopped takes effect here, although the longer wait above has
    // already outlasted it.
    timer.start();
    ASSERT_TRUE(runUntil([&] { return firings == 1; }));

    // Installed and idle: a time already past fires at once, a delay fires after it.
    timer.setNextFireTime(getCurrentUniversalTime() - 1.0);
    // The counter runs on through the test, so waiting for exactly 2 also fails if the past time
    // causes a burst that skips over that value.
    ASSERT_TRUE(runUntil([&] { return firings == 2; }));
    timer.setNextFireDelay(0.02);
    ASSERT_TRUE(runUntil([&] { return firings == 3; }));
    // A negative delay means never.
    timer.setNextFireDelay(-1.0);
    runFor(0.05);
    EXPECT_EQ(firings, 3);
}

TEST(EventLoopTimer, MayBeDestroyedByItsOwnProcedure)
{
    struct SState
    {
        CEventLoopTimer* mTimer;
        int mFirings = 0;
    } state;
    // The procedure has to run from the loop and not inside the constructor, or this assignment
    // would replace its null with a pointer to a deleted timer.
    state.mTimer = new CEventLoopTimer(
        [](CEventLoopTimer* timer, void* userData) {
            SState* state = static_cast<SState*>(userData);
            state->mFirings++;
            delete timer;
            // After the delete only the state is touched, which lives in the test's frame.
            state->mTimer = nullptr;
        },
        &state, true, 0.0, 0.0);
    ASSERT_TRUE(runUntil([&] { return state.mTimer == nullptr; }));
    runFor(0.05);
    EXPECT_EQ(state.mFirings, 1);
}

TEST(OneShotTimer, CallsItsProcedureOnceAndThenIsGone)
{
    struct SCase
    {
        Float64 delay;
        int calls = 0;
    } cases[] = {{0.02}, {0.0}, {-5.0}};
    for (SCase& c : cases)
        COneShotTimer::callAfterDelay([](void* calls) { (*static_cast<int*>(calls))++; }, &c.calls, c.delay);
    // All three are still pending, so even a delay of 0.0 or -5.0 does not call the procedure
    // inline.
    EXPECT_EQ(COneShotTimer::getPendingCount(), 3u);

    ASSERT_TRUE(runUntil([] { return COneShotTimer::getPendingCount() == 0; }));
    runFor(0.05);
    for (const SCase& c : cases)
        EXPECT_EQ(c.calls, 1) << "delay " << c.delay;
}

} // namespace
