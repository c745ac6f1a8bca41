// Timers on the main event loop. A timer fires after a delay and, optionally, again at an interval; each
// firing sends 'Tim1' to a handler or calls a procedure. Durations are seconds; a negative duration (-1,
// the default interval) means for ever, so a negative interval never repeats and a negative delay never
// fires. Timers are created, started, moved, stopped and destroyed on the main thread, and fire there.
#pragma once

#include "framework/CEvent.h"

#include <cmath>

class CEventLoopTimerInternals;

// The event a timer with a target sends (class 'Cust'), and its parameter: the timer ('ObjP').
constexpr OSType kEventLoopTimerEventKind = 'Tim1';
constexpr OSType kEventLoopTimerParameter = 'CTim';

class CEventLoopTimer
{
public:
    using Proc = void (*)(CEventLoopTimer* timer, void* userData);

    // Not started; without a change it would never fire (the fire delay is +infinity).
    CEventLoopTimer();
    CEventLoopTimer(CEventHandler* target, void* userData, bool startNow, Float64 fireDelay = INFINITY,
                    Float64 interval = -1.0);
    CEventLoopTimer(Proc proc, void* userData, bool startNow, Float64 fireDelay = INFINITY,
                    Float64 interval = -1.0);
    CEventLoopTimer(const CEventLoopTimer&) = delete;
    CEventLoopTimer& operator=(const CEventLoopTimer&) = delete;
    // Removes the timer from the loop. May be called from the timer's own procedure or handler.
    virtual ~CEventLoopTimer();

    // Installs the timer with the stored fire delay and interval; nothing when it is installed already.
    void start();
    // Removes the timer from the loop.
    void stop();
    // Installed. A timer that fired for the last time stays installed until stopped.
    bool isRunning() const;

    // Used by the next start.
    void setFireDelay(Float64 seconds);
    void setInterval(Float64 seconds);
    void setProc(Proc proc, void* userData);
    void* getUserData() const;

    // For an installed timer, moves the next firing to a universal time (a time already past fires at
    // once); nothing for a timer that is not installed.
    void setNextFireTime(Float64 universalTime);
    // Stores the fire delay and, for an installed timer, moves the next firing to that many seconds from
    // now.
    void setNextFireDelay(Float64 seconds);

private:
    friend class CEventLoopTimerInternals;

    CEventLoopTimerInternals* mInternals;
};

// Calls a procedure once after a delay, then deletes itself.
class COneShotTimer : public CEventLoopTimer
{
public:
    // A negative delay counts as 0.
    static void callAfterDelay(void (*proc)(void* userData), void* userData, Float64 delay);

    // The one-shot timers that have not fired yet, for tests and diagnostics.
    static UInt32 getPendingCount();

private:
    COneShotTimer(void (*proc)(void* userData), void* userData, Float64 delay);

    static void sOneShotTimerProc(CEventLoopTimer* timer, void* userData);

    void (*mOneShotProc)(void* userData);
};
