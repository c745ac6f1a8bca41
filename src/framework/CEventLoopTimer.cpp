/*
 * Runs timers on the main loop by wrapping a platform timer that exists only between start and
 * stop. The platform timer gets a first delay and no repeat of its own; at each firing a static
 * procedure rearms it from the stored interval, then notifies the target or, without one, calls
 * the timer's procedure. One-shot timers build on this with an infinite interval, wait in a
 * pending list and delete themselves once their procedure has run.
 */
#include "framework/CEventLoopTimer.h"

#include "platform/MainLoop.h"
#include "toolbox/Date.h"

class CEventLoopTimerInternals
{
public:
    CEventLoopTimerInternals(CEventLoopTimer* owner, CEventHandler* target, CEventLoopTimer::Proc proc,
                             void* userData, Float64 fireDelay, Float64 interval)
        : mTarget(target), mOwner(owner), mProc(proc), mFireDelay(fireDelay), mInterval(interval),
          mUserData(userData)
    {
    }
    ~CEventLoopTimerInternals() { delete mTimer; }

    // The loop's delay for one of our durations, where a negative one means for ever.
    static double sLoopDelay(Float64 seconds) { return (seconds < 0.0) ? INFINITY : seconds; }

    // Rearming comes before the notification, so the target or procedure can still override it by
    // moving or stopping the timer. An interval of 0.5 gives a next delay of 0.5, -1 gives
    // INFINITY, and for INFINITY the call is skipped.
    static void sEventLoopTimerProc(void* userData)
    {
        CEventLoopTimerInternals* internals = static_cast<CEventLoopTimerInternals*>(userData);
        // The interval's next firing; a negative interval ends the firings.
        if (internals->mInterval < INFINITY)
            internals->mTimer->setNextFireDelay(sLoopDelay(internals->mInterval));

        // The target or the procedure may destroy the timer: nothing of it is used afterwards.
        if (internals->mTarget != nullptr) {
            CEvent event(kEventLoopTimerEventKind);
            // The event carries no user data; a handler gets it by calling getUserData on this
            // timer.
            event.setObjectParameter(kEventLoopTimerParameter, internals->mOwner);
            CEventHandler::sendEvent(event, internals->mTarget);
        } else if (internals->mProc != nullptr)
            internals->mProc(internals->mOwner, internals->mUserData);
    }

    CEventHandler* mTarget;
    CEventLoopTimer* mOwner;
    CEventLoopTimer::Proc mProc;
    // Owned; non-null exactly while the timer is installed.
    platform::CMainLoopTimer* mTimer = nullptr;
    Float64 mFireDelay;
    Float64 mInterval;
    void* mUserData;
};

CEventLoopTimer::CEventLoopTimer()
    : mInternals(new CEventLoopTimerInternals(this, nullptr, nullptr, nullptr, INFINITY, -1.0))
{
}

CEventLoopTimer::CEventLoopTimer(CEventHandler* target, void* userData, bool startNow, Float64 fireDelay,
                                 Float64 interval)
    : mInternals(new CEventLoopTimerInternals(this, target, nullptr, userData, fireDelay, interval))
{
    if (startNow)
        start();
}

CEventLoopTimer::CEventLoopTimer(Proc proc, void* userData, bool startNow, Float64 fireDelay,
                                 Float64 interval)
    : mInternals(new CEventLoopTimerInternals(this, nullptr, proc, userData, fireDelay, interval))
{
    if (startNow)
        start();
}

CEventLoopTimer::~CEventLoopTimer()
{
    delete mInternals;
}

void CEventLoopTimer::start()
{
    if (mInternals->mTimer != nullptr)
        return;
    // The procedure sets every later firing itself.
    mInternals->mTimer =
        new platform::CMainLoopTimer(CEventLoopTimerInternals::sEventLoopTimerProc, mInternals,
                                     CEventLoopTimerInternals::sLoopDelay(mInternals->mFireDelay), -1.0);
}

void CEventLoopTimer::stop()
{
    delete mInternals->mTimer;
    mInternals->mTimer = nullptr;
}

bool CEventLoopTimer::isRunning() const
{
    return mInternals->mTimer != nullptr;
}

void CEventLoopTimer::setFireDelay(Float64 seconds)
{
    mInternals->mFireDelay = seconds;
}
// The interval is read at each firing, so on an installed timer a new one counts from the next
// firing on.
void CEventLoopTimer::setInterval(Float64 seconds)
{
    mInternals->mInterval = seconds;
}

void CEventLoopTimer::setProc(Proc proc, void* userData)
{
    mInternals->mProc = proc;
    mInternals->mUserData = userData;
}

void* CEventLoopTimer::getUserData() const
{
    return mInternals->mUserData;
}

// Leaves the stored fire delay alone, so a later stop and start goes by that delay, not by this
// time.
void CEventLoopTimer::setNextFireTime(Float64 universalTime)
{
    if (mInternals->mTimer == nullptr)
        return;
    // A time that has just passed means at once, not (as a negative duration would) never.
    Float64 delay = universalTime - getCurrentUniversalTime();
    // At universal time 100, a requested 103.5 gives a delay of 3.5, while 98 gives -2, raised to
    // 0.
    mInternals->mTimer->setNextFireDelay((delay < 0.0) ? 0.0 : delay);
}

void CEventLoopTimer::setNextFireDelay(Float64 seconds)
{
    mInternals->mFireDelay = seconds;
    if (mInternals->mTimer != nullptr)
        mInternals->mTimer->setNextFireDelay(CEventLoopTimerInternals::sLoopDelay(seconds));
}

// One-shot timers -----------------------------------------------------------------------------------------

// Main thread only. Kept for the life of the process.
static TPtrArray<COneShotTimer*>& sPendingOneShotTimers()
{
    static TPtrArray<COneShotTimer*>* sTimers = new TPtrArray<COneShotTimer*>;
    return *sTimers;
}

// The base must not start the timer, because mOneShotProc is set only after the base constructor
// returns. A negative delay is raised to 0 since the base would take it as never, leaving the
// timer pending for good.
COneShotTimer::COneShotTimer(void (*proc)(void*), void* userData, Float64 delay)
    : CEventLoopTimer(sOneShotTimerProc, userData, false, (delay < 0.0) ? 0.0 : delay, INFINITY),
      mOneShotProc(proc)
{
}

void COneShotTimer::callAfterDelay(void (*proc)(void*), void* userData, Float64 delay)
{
    COneShotTimer* timer = new COneShotTimer(proc, userData, delay);
    timer->start();
    sPendingOneShotTimers().add(timer);
}

// The timer leaves the list and is deleted only after its procedure returns, so getPendingCount
// still counts it while the procedure runs.
void COneShotTimer::sOneShotTimerProc(CEventLoopTimer* timer, void* userData)
{
    COneShotTimer* oneShotTimer = static_cast<COneShotTimer*>(timer);
    oneShotTimer->mOneShotProc(userData);
    sPendingOneShotTimers().remove(oneShotTimer);
    delete oneShotTimer;
}

UInt32 COneShotTimer::getPendingCount()
{
    return sPendingOneShotTimers().getCount();
}
