#include "framework/CThreadX.h"

#include "platform/MainLoop.h"
#include "toolbox/Assertion.h"
#include "toolbox/CLock.h"
#include "toolbox/CLogFile.h"
#include "toolbox/CString.h"
#include "toolbox/CThread.h"
#include "toolbox/Date.h"
#include "toolbox/ResultCodes.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

// What a thread-mode job's thread and those who wait for it share. The thread holds a reference of its own,
// so that it can still say it has ended after the job, and these internals with it, are gone.
struct SThreadSignals
{
    std::mutex mMutex;
    std::condition_variable mChanged;
    // The starter has stored the thread in the record.
    bool mRecorded = false;
    // The thread has cleared the record: it is done with the job.
    bool mEnded = false;
};

class CThreadInternalsX
{
public:
    CThreadInternalsX(const CString& name, UInt32 flags, CEventHandler* eventHandler, CThreadX* owner)
        : mEventHandler(eventHandler), mName(name), mOwner(owner), mFlags(flags)
    {
    }
    ~CThreadInternalsX() { delete mTimer; }

    bool isCooperative() const { return (mFlags & CThreadX::kFlagsCooperative) != 0; }

    // The worker reads the stop flag, the handler and the thread without the lock.
    std::atomic<bool> mStopRequested{false};
    bool mApplyExtendedPolicy = false;
    bool mApplyPrecedencePolicy = false;
    std::atomic<CEventHandler*> mEventHandler;
    CString mName;
    CThreadX* mOwner;
    CLock mLock;
    // The running thread; 0 when none runs.
    std::atomic<pthread_t> mThread{0};
    // Those of the thread last started.
    std::shared_ptr<SThreadSignals> mSignals;
    UInt32 mExtendedPolicy = 0;
    SInt32 mPrecedencePolicy = 0;
    UInt32 mFlags;
    // Co-operative mode: the timer that calls doWork, while started.
    platform::CMainLoopTimer* mTimer = nullptr;
    // Co-operative mode: how many doWork calls of the timer are under way (nested loops may nest them).
    int mStepDepth = 0;
    // release was called during a step: the job is deleted once the step has returned.
    bool mReleased = false;
    // The job was deleted during a step anyway: these internals go once the step has returned.
    bool mOwnerGone = false;
};

static void sRegisterErrorDescriptions()
{
    static const bool sRegistered = [] {
        registerErrorDescription(kThreadAlreadyRunningError, CString("thread already running"));
        registerErrorDescription(kThreadStoppingError, CString("stopped"));
        return true;
    }();
    (void)sRegistered;
}

// Sleeps the calling thread; +infinity sleeps for ever.
static void sSleepThread(Float64 seconds)
{
    while (seconds > 0.0) {
        Float64 chunk = std::min(seconds, 86400.0);
        timespec time;
        time.tv_sec = time_t(chunk);
        time.tv_nsec = long((chunk - std::floor(chunk)) * 1e9);
        while ((nanosleep(&time, &time) != 0) && (errno == EINTR)) {
        }
        if (seconds < INFINITY)
            seconds -= chunk;
    }
}

static void sPostFinishedEvent(CThreadX* job)
{
    CEvent event(kThreadFinishedEventKind);
    job->postEvent(event);
}

static void sCooperativeTimerProc(void* userData)
{
    CThreadInternalsX* internals = static_cast<CThreadInternalsX*>(userData);
    internals->mStepDepth++;
    internals->mOwner->doWork();
    const bool last = (--internals->mStepDepth == 0);
    if (internals->mOwnerGone) {
        if (last)
            delete internals;
        return;
    }
    if (last && internals->mReleased)
        delete internals->mOwner;
}

// The job whose worker the thread is; none on every other thread.
static thread_local const CThreadInternalsX* tCurrentJob = nullptr;

static void* sThreadBody(void* argument)
{
    CThreadInternalsX* internals = static_cast<CThreadInternalsX*>(argument);
    std::shared_ptr<SThreadSignals> signals = internals->mSignals;
    // The starter stores the thread once it has set it up.
    {
        std::unique_lock<std::mutex> lock(signals->mMutex);
        signals->mChanged.wait(lock, [&signals] { return signals->mRecorded; });
    }
    CThread::setCurrentThreadName(internals->mName);

    CThreadX* job = internals->mOwner;
    tCurrentJob = internals;
    job->doWork();
    tCurrentJob = nullptr;

    // A stop in progress holds the lock and waits for the thread to clear itself; it gets no 'Thr2'.
    // Clearing the thread is the last use of the job: the stopper may destroy it right after.
    if (internals->mLock.tryLock()) {
        sPostFinishedEvent(job);
        internals->mLock.unlock();
    }
    internals->mThread = 0;
    // From here on only the signals, which this thread holds too: a stopper woken by them may destroy the
    // job, and a destructor that finds the record cleared does so at once.
    {
        std::lock_guard<std::mutex> lock(signals->mMutex);
        signals->mEnded = true;
    }
    signals->mChanged.notify_all();
    return nullptr;
}

CThreadX::CThreadX(const CString& name, UInt32 flags, CEventHandler* eventHandler)
    : mInternals(new CThreadInternalsX(name, flags, eventHandler, this))
{
    sRegisterErrorDescriptions();
    if ((flags & kFlagsStartNow) != 0) {
        if (!AssertFailIf((flags & kFlagsCooperative) == 0))
            (void)start();
    }
}

CThreadX::~CThreadX()
{
    stop();
    // Deleted from inside its own step: the timer's call still reads these when the step returns.
    if (mInternals->mStepDepth > 0)
        mInternals->mOwnerGone = true;
    else
        delete mInternals;
}

void CThreadX::release(CThreadX* job)
{
    if (job == nullptr)
        return;
    CThreadInternalsX* internals = job->mInternals;
    if (internals->mStepDepth == 0) {
        delete job;
        return;
    }
    if (internals->mReleased)
        return;
    internals->mReleased = true;
    // Only the timer goes now: the job's own stop may do more than a step in progress can bear, and
    // its destructor runs it anyway.
    job->CThreadX::stop();
}

bool CThreadX::isReleased() const
{
    return mInternals->mReleased;
}

UInt64 CThreadX::handleEvent(const CEvent&)
{
    return kEventNotHandledResult;
}

ResultCode CThreadX::start()
{
    if (mInternals->isCooperative()) {
        if (mInternals->mTimer != nullptr) {
            LogErrorCode(kThreadAlreadyRunningError, CString("starting co-op thread"));
            return kThreadAlreadyRunningError;
        }
        mInternals->mTimer = new platform::CMainLoopTimer(sCooperativeTimerProc, mInternals, 0.0, 0.0);
        return kNoError;
    }

    pthread_attr_t attributes;
    int status = pthread_attr_init(&attributes);
    if (status != 0) {
        ResultCode result = makePOSIXResultCode(status);
        LogErrorCode(result, CString("initing pthread attrs"));
        sPostFinishedEvent(this);
        return result;
    }
    status = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    if (status != 0) {
        pthread_attr_destroy(&attributes);
        ResultCode result = makePOSIXResultCode(status);
        LogErrorCode(result, CString("setting pthread detached state"));
        sPostFinishedEvent(this);
        return result;
    }
    std::shared_ptr<SThreadSignals> signals = std::make_shared<SThreadSignals>();
    mInternals->mSignals = signals;
    pthread_t thread;
    status = pthread_create(&thread, &attributes, sThreadBody, mInternals);
    pthread_attr_destroy(&attributes);
    if (status != 0) {
        ResultCode result = makePOSIXResultCode(status);
        LogErrorCode(result, CString("creating pthread"));
        sPostFinishedEvent(this);
        return result;
    }

    // The thread waits for the record, so the policies are in force before doWork runs.
    if (mInternals->mApplyExtendedPolicy) {
        int policy = (mInternals->mExtendedPolicy == 0) ? SCHED_RR : SCHED_OTHER;
        sched_param parameters = {};
        parameters.sched_priority = sched_get_priority_min(policy);
        status = pthread_setschedparam(thread, policy, &parameters);
        if (status != 0)
            LogErrorCode(makePOSIXResultCode(status), CString("setting extended policy"));
    }
    if (mInternals->mApplyPrecedencePolicy) {
        int policy = SCHED_OTHER;
        sched_param parameters = {};
        status = pthread_getschedparam(thread, &policy, &parameters);
        if (status == 0) {
            parameters.sched_priority =
                std::clamp(int(mInternals->mPrecedencePolicy), sched_get_priority_min(policy),
                           sched_get_priority_max(policy));
            status = pthread_setschedparam(thread, policy, &parameters);
        }
        if (status != 0)
            LogErrorCode(makePOSIXResultCode(status), CString("setting precedence policy"));
    }

    mInternals->mThread = thread;
    {
        std::lock_guard<std::mutex> lock(signals->mMutex);
        signals->mRecorded = true;
    }
    signals->mChanged.notify_all();
    return kNoError;
}

bool CThreadX::isRunning() const
{
    bool isStarted =
        mInternals->isCooperative() ? (mInternals->mTimer != nullptr) : (mInternals->mThread.load() != 0);
    return isStarted && !mInternals->mStopRequested.load();
}

void CThreadX::stop(const CCondition* condition)
{
    if (mInternals->isCooperative()) {
        delete mInternals->mTimer;
        mInternals->mTimer = nullptr;
        return;
    }

    if (mInternals->mThread.load() == 0)
        return;
    mInternals->mLock.lock();
    mInternals->mStopRequested = true;
    // The thread says when it has ended: the waiter sleeps until then rather than looking again and
    // again, which on a busy machine (or one processor) takes time from the very thread waited for.
    std::shared_ptr<SThreadSignals> signals = mInternals->mSignals;
    {
        std::unique_lock<std::mutex> lock(signals->mMutex);
        while (!signals->mEnded) {
            if (condition == nullptr) {
                signals->mChanged.wait(lock);
                continue;
            }
            // A worker waiting on the condition is woken until it sees the stop.
            lock.unlock();
            condition->signal();
            lock.lock();
            signals->mChanged.wait_for(lock, std::chrono::milliseconds(1));
        }
    }
    mInternals->mLock.unlock();
}

bool CThreadX::shouldStop() const
{
    return mInternals->mStopRequested.load();
}

bool CThreadX::isCurrentJobStopping()
{
    return (tCurrentJob != nullptr) && tCurrentJob->mStopRequested.load();
}

void CThreadX::setEventHandler(CEventHandler* eventHandler)
{
    mInternals->mEventHandler = eventHandler;
}
CEventHandler* CThreadX::getEventHandler() const
{
    return mInternals->mEventHandler.load();
}
UInt32 CThreadX::getFlags() const
{
    return mInternals->mFlags;
}

void CThreadX::setExtendedPolicy(UInt32 timeshare)
{
    mInternals->mExtendedPolicy = timeshare;
    mInternals->mApplyExtendedPolicy = true;
}

void CThreadX::setPrecedencePolicy(SInt32 importance)
{
    mInternals->mPrecedencePolicy = importance;
    mInternals->mApplyPrecedencePolicy = true;
}

void CThreadX::postEvent(CEvent& event)
{
    CEventHandler* eventHandler = mInternals->mEventHandler.load();
    if (((mInternals->mFlags & kFlagsPostEvents) == 0) || (eventHandler == nullptr))
        return;
    event.setObjectParameter(kThreadParameter, this);
    CEventHandler::postEvent(event, eventHandler);
}

void CThreadX::postProgress(const CString& status, Float32 progress)
{
    CEvent event(kThreadProgressEventKind);
    event.setParameter(kThreadProgressParameter, kEventParameterTypeFloat32, sizeof(progress), &progress);
    event.setStringParameter(kThreadStatusParameter, status);
    postEvent(event);
}

void CThreadX::sleep(Float64 seconds)
{
    if (mInternals->mThread.load() != 0)
        sSleepThread(seconds);
    else if (mInternals->mTimer != nullptr)
        mInternals->mTimer->setNextFireDelay(seconds);
}

void CThreadX::sleepUntil(Float64 universalTime)
{
    Float64 now = getCurrentUniversalTime();
    if (mInternals->mThread.load() != 0) {
        if (universalTime > now)
            sSleepThread(universalTime - now);
    } else if (mInternals->mTimer != nullptr)
        mInternals->mTimer->setNextFireDelay(universalTime - now);
}

bool CThreadX::isMainThread()
{
    return platform::isMainThread();
}

void* CThreadX::callProcOnMainThread(void* (*proc)(void*), void* userData)
{
    void* result = nullptr;
    if (!platform::performOnMainThreadAndWait(proc, userData, result))
        LogError(CString("there is no main run loop"), CString("calling a procedure on the main thread"));
    return result;
}
