// The main run loop: timers that fire on the main thread, procedures queued to the main thread, and calls
// on the main thread that wait for their result. The loop is the event loop of the application object
// (a QCoreApplication, or the interface's QApplication) on the process's main thread. Modal dialogs run
// the same loop nested, so timers and queued procedures keep running while they are shown.
#pragma once

#include <functional>

namespace platform {

// True on the process's main thread.
bool isMainThread();

// Queues proc(userData) to run once on the main thread from the main loop. Any thread may call it;
// procedures queued from one thread run in the order in which they were queued. Procedures queued before
// the application exists (from static initialisers) wait for it. When the application goes away before
// the loop came to a procedure, discardProc(userData) runs instead, so that nothing the user data owns is
// lost. discardProc may be null.
void performOnMainLoop(void (*proc)(void* userData), void (*discardProc)(void* userData), void* userData);

// Runs proc(userData) on the main thread, waits until it has run and stores its result. On the main thread
// the procedure runs at once. Answers false, and runs nothing, when there is no application.
// The calling thread blocks until the main loop comes to the call: a thread that the main thread waits
// for (such as a search worker whose caller blocks the main thread until it ends) must never call this,
// or both wait for ever.
bool performOnMainThreadAndWait(void* (*proc)(void* userData), void* userData, void*& result);

// Runs the main loop on the main thread until isDone answers true or timeoutSeconds have passed; answers
// the last isDone. For headless programs and tests, which have no application loop of their own running.
bool runMainLoopUntil(const std::function<bool()>& isDone, double timeoutSeconds);

class CMainLoopTimerObject;

// A timer on the main loop. It is created, changed and destroyed on the main thread and fires there.
// Delays are seconds with millisecond resolution, rounded up. A timer made before the application exists
// (by a static initialiser) starts its wait when the application is made.
class CMainLoopTimer
{
public:
    using Proc = void (*)(void* userData);

    // Installs the timer. The first firing comes fireDelay seconds from now: a delay of 0 or less on the
    // next pass of the loop, +infinity (or not a number) never. After a firing the timer fires again
    // every interval seconds: an interval of 0 on every pass of the loop, after the events that are
    // waiting; a negative or infinite interval never, and the timer stays installed, idle until its next
    // firing is moved.
    CMainLoopTimer(Proc proc, void* userData, double fireDelay, double interval);
    CMainLoopTimer(const CMainLoopTimer&) = delete;
    CMainLoopTimer& operator=(const CMainLoopTimer&) = delete;
    // Removes the timer. May be called from the timer's own procedure.
    ~CMainLoopTimer();

    // Moves the next firing to seconds from now, as for the first firing; the firings after it follow
    // the interval again. Called from the timer's own procedure, it replaces the interval's next firing.
    void setNextFireDelay(double seconds);

private:
    CMainLoopTimerObject* mObject;
};

} // namespace platform
