// Jobs. A job is a subclass that implements doWork and runs in one of two modes chosen at construction.
// In thread mode doWork runs once on a detached thread of its own and loops until it is done or
// shouldStop answers true. In co-operative mode a repeating timer on the main run loop calls doWork on the
// main thread once per pass of the loop, and doWork does one slice of its work per call. A job reports
// progress ('Thr1') and its end ('Thr2') as events posted to one optional handler.
#pragma once

#include "framework/CEvent.h"

#include <memory>
#include <utility>

class CCondition;
class CString;
class CThreadInternalsX;

constexpr OSType kThreadErrorDomain = 'CThr';
constexpr ResultCode kThreadAlreadyRunningError = makeResultCode(kThreadErrorDomain, 1);
// What a read deep inside a thread-mode job's step answers once the job's stop was asked for.
constexpr ResultCode kThreadStoppingError = makeResultCode(kThreadErrorDomain, 2);

// Events of a job (class 'Cust') and their parameters.
constexpr OSType kThreadProgressEventKind = 'Thr1'; // 'Prg%', 'StSt', 'CThr'
constexpr OSType kThreadFinishedEventKind = 'Thr2'; // 'CThr'
constexpr OSType kThreadProgressParameter = 'Prg%'; // Float32 ('sing'), 0 to 1
constexpr OSType kThreadStatusParameter = 'StSt';   // the status text
constexpr OSType kThreadParameter = 'CThr';         // the job ('ObjP')

class CThreadX : public CEventHandler
{
public:
    enum Flags : UInt32 {
        kFlagsNone = 0,
        kFlagsCooperative = 1,
        // Start from the constructor. For co-operative jobs only: a thread would call doWork before the
        // subclass is built.
        kFlagsStartNow = 2,
        kFlagsPostEvents = 4,
    };

    CThreadX(const CString& name, UInt32 flags = kFlagsNone, CEventHandler* eventHandler = nullptr);
    // Stops the job. A thread-mode job whose doWork uses the subclass's members must be stopped by the
    // subclass's own destructor: by the time this one runs, those members are gone. Owners let go of their
    // jobs through release, never by deleting them from a report the job sends from inside its own step.
    ~CThreadX() override;

    // Deletes the job. A co-operative job's step reports synchronously, and a report can lead its owner to
    // drop the very job whose step is still on the stack: such a job is stopped at once (no more steps) and
    // deleted as soon as that step has returned, so that the step never goes on in a deleted object.
    // Meanwhile isReleased answers true and the step is to end without reporting anything more. Null
    // does nothing. Main thread.
    static void release(CThreadX* job);
    bool isReleased() const;

    // kEventNotHandledResult.
    UInt64 handleEvent(const CEvent& event) override;

    // Co-operative: installs the timer; a job already started gets kThreadAlreadyRunningError. Thread
    // mode: starts the thread (once per job); a failure is logged, posts 'Thr2' and is returned.
    [[nodiscard]] virtual ResultCode start();
    virtual bool isRunning() const;
    // Co-operative: removes the timer, also from within doWork; the job can be started again. Thread mode:
    // asks the thread to stop and waits until it has ended, signalling the condition (when one is given)
    // at least every millisecond meanwhile, so that a worker waiting on it wakes up. Call it from the main
    // thread.
    virtual void stop(const CCondition* condition = nullptr);
    virtual void doWork() = 0;

    // Whether stop was asked for; doWork loops of thread-mode jobs poll it. It stays true after a
    // thread-mode stop.
    bool shouldStop() const;
    // Whether the calling thread is the worker of a thread-mode job whose stop was asked for. Work deep
    // inside one step that the step can't slice (a walk of a whole file at the first read from a position,
    // on a share) asks it between its reads, so that the stop, which waits for the step, doesn't wait for
    // the whole walk. False on every other thread.
    static bool isCurrentJobStopping();

    void setEventHandler(CEventHandler* eventHandler);
    CEventHandler* getEventHandler() const;
    UInt32 getFlags() const;

    // Scheduling of the thread, applied when it starts: timeshare 0 asks for fixed-priority round-robin
    // scheduling; the importance is the priority within the policy, limited to its range.
    void setExtendedPolicy(UInt32 timeshare);
    void setPrecedencePolicy(SInt32 importance);

    // With kFlagsPostEvents and a handler: sets 'CThr' to this job and posts the event to the handler,
    // held back by the event's minimum interval. Otherwise nothing.
    void postEvent(CEvent& event);
    using CEventHandler::postEvent;
    // Posts a new 'Thr1' with the status text and the progress.
    void postProgress(const CString& status, Float32 progress);

    // In the worker of a thread-mode job, sleeps. Otherwise moves the next doWork call to that many
    // seconds from now and returns at once; 0 calls it at once, which also wakes a parked job. A
    // co-operative job is moved from the main thread only.
    void sleep(Float64 seconds);
    // The same up to a universal time. In co-operative mode +infinity parks the job until sleep wakes it,
    // and a time in the past calls doWork at once; in the worker a time in the past does not sleep.
    void sleepUntil(Float64 universalTime);

    static bool isMainThread();
    // Runs the procedure on the main thread, waits for it and returns its result; on the main thread it
    // runs at once. The caller blocks until the main loop gets to the call, so it must never be used
    // from a thread that the main thread waits for (the asset search blocks the main thread until its
    // workers end): both would wait for ever.
    static void* callProcOnMainThread(void* (*proc)(void* userData), void* userData);

private:
    friend class CThreadInternalsX;

    CThreadInternalsX* mInternals;
};

// What an owner holds its job by: dropping or replacing the job releases it (CThreadX::release).
struct SReleaseJob
{
    void operator()(CThreadX* job) const { CThreadX::release(job); }
};
template <typename Job> using TJobPointer = std::unique_ptr<Job, SReleaseJob>;

template <typename Job, typename... Arguments> TJobPointer<Job> makeJob(Arguments&&... arguments)
{
    return TJobPointer<Job>(new Job(std::forward<Arguments>(arguments)...));
}
