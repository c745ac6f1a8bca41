#include "platform/MainLoop.h"

#include "platform/SanitizerBuild.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include <unistd.h>

// Qt hands a queued call to the main thread through its own locks, which ThreadSanitizer doesn't see; the
// queuing thread's release and the main thread's acquire on the call tell it what Qt's hand-off ensures:
// everything the queuing thread did before queuing comes before the call. Qt's slot object, which holds
// the function handed to Qt, is handed over the same way (CSlotFunction), so that no report about it needs
// a suppression that would also name the frames every queued procedure runs in.
#if defined(BRINDLEWOOD_THREAD_SANITIZER)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#define BRINDLEWOOD_HANDED_OVER(address) __tsan_release(address)
#define BRINDLEWOOD_TAKEN_OVER(address) __tsan_acquire(address)
#else
#define BRINDLEWOOD_HANDED_OVER(address) ((void)(address))
#define BRINDLEWOOD_TAKEN_OVER(address) ((void)(address))
#endif

namespace platform {

bool isMainThread()
{
    return ::gettid() == ::getpid();
}

namespace {

// One queued procedure. Whoever drops it without running it (Qt, when the application goes away with
// the call still queued) destroys it, and that hands the user data to the discard procedure.
class CQueuedCall
{
public:
    CQueuedCall(void (*proc)(void*), void (*discardProc)(void*), void* userData)
        : mProc(proc), mDiscardProc(discardProc), mUserData(userData)
    {
    }
    CQueuedCall(const CQueuedCall&) = delete;
    CQueuedCall& operator=(const CQueuedCall&) = delete;
    ~CQueuedCall()
    {
        // The last owner may be the thread that queued the call, after the main thread ran it.
        BRINDLEWOOD_TAKEN_OVER(this);
        if (!mHasRun.load(std::memory_order_acquire) && (mDiscardProc != nullptr))
            mDiscardProc(mUserData);
    }

    void run()
    {
        BRINDLEWOOD_TAKEN_OVER(this);
        mHasRun.store(true, std::memory_order_release);
        mProc(mUserData);
        BRINDLEWOOD_HANDED_OVER(this);
    }

private:
    void (*mProc)(void*);
    void (*mDiscardProc)(void*);
    void* mUserData;
    // Set on the main thread; the last owner, which may be the thread that queued the call, reads it as it
    // goes. Qt drops its copy of the call in code that ThreadSanitizer doesn't see, so the reference
    // count alone doesn't tell it that the write came first.
    std::atomic<bool> mHasRun{false};
};

// The function handed to Qt, as Qt's slot object holds it. Qt makes the slot object on the handing thread,
// then runs the function and destroys the slot object on the main thread, or on the handing thread once
// the main thread is done with it (a call waited for); it hands it between them in code ThreadSanitizer
// doesn't see. The function's own release and acquire mark that hand-over: it is the slot object's last
// member, moved into it last, so its release comes after all the handing thread wrote of the slot object.
template <typename Body> class CSlotFunction
{
public:
    explicit CSlotFunction(Body body) : mBody(std::move(body)) { BRINDLEWOOD_HANDED_OVER(this); }
    CSlotFunction(CSlotFunction&& other) noexcept : mBody(std::move(other.mBody))
    {
        BRINDLEWOOD_HANDED_OVER(this);
    }
    CSlotFunction(const CSlotFunction&) = delete;
    CSlotFunction& operator=(const CSlotFunction&) = delete;
    CSlotFunction& operator=(CSlotFunction&&) = delete;
    ~CSlotFunction() { BRINDLEWOOD_TAKEN_OVER(this); }

    void operator()()
    {
        BRINDLEWOOD_TAKEN_OVER(this);
        mBody();
        BRINDLEWOOD_HANDED_OVER(this);
    }

private:
    Body mBody;
};

// Runs a queued call.
struct SRunQueuedCall
{
    std::shared_ptr<CQueuedCall> mCall;
    void operator()() const { mCall->run(); }
};

void sQueue(QCoreApplication* application, const std::shared_ptr<CQueuedCall>& call)
{
    BRINDLEWOOD_HANDED_OVER(call.get());
    QMetaObject::invokeMethod(application, CSlotFunction<SRunQueuedCall>(SRunQueuedCall{call}),
                              Qt::QueuedConnection);
}

} // namespace

// The longest wait handed to one Qt timer; longer waits are made of several.
static constexpr double kLongestTimerSeconds = 86400.0;
static constexpr double kLongestWaitSeconds = 1e9;

class CMainLoopTimerObject : public QObject
{
public:
    CMainLoopTimerObject(CMainLoopTimer::Proc proc, void* userData, double interval)
        : mProc(proc), mUserData(userData), mInterval(interval)
    {
    }
    ~CMainLoopTimerObject() override;

    // Starts the wait for the next firing, replacing any other.
    void arm(double seconds);

    void detach()
    {
        if (mTimerID != 0) {
            killTimer(mTimerID);
            mTimerID = 0;
        }
        mIsDetached = true;
    }
    bool isFiring() const { return mFiring; }

    // Without an application the wait starts once there is one.
    double mPendingDelay = INFINITY;
    bool mIsPending = false;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    CMainLoopTimer::Proc mProc;
    void* mUserData;
    double mInterval;
    int mTimerID = 0;
    int mArmedMilliseconds = 0;
    bool mHasDeadline = false;
    std::chrono::steady_clock::time_point mDeadline;
    bool mFiring = false;
    bool mRescheduled = false;
    bool mIsDetached = false;
};

namespace {

// Static initialisers make jobs, timers and events before main has made the application. What they ask
// of the loop waits here until the application's constructor starts it.
class CStartup
{
public:
    static CStartup& get()
    {
        // Runs from every application's constructor, and at once when there is one already.
        static const bool sIsRegistered = (qAddPreRoutine(sApplicationConstructed), true);
        (void)sIsRegistered;
        return getInstance();
    }

    // The application, or null (then the call waits for one).
    QCoreApplication* queueOrKeep(const std::shared_ptr<CQueuedCall>& call)
    {
        std::lock_guard<std::mutex> guard(mLock);
        QCoreApplication* application = mHasApplication ? QCoreApplication::instance() : nullptr;
        if (application == nullptr) {
            mHasApplication = false;
            mCalls.push_back(call);
            return nullptr;
        }
        sQueue(application, call);
        return application;
    }

    // Main thread.
    bool hasEventLoop() const { return QAbstractEventDispatcher::instance() != nullptr; }
    void keepTimer(CMainLoopTimerObject* timer)
    {
        std::lock_guard<std::mutex> guard(mLock);
        if (std::find(mTimers.begin(), mTimers.end(), timer) == mTimers.end())
            mTimers.push_back(timer);
    }
    void forgetTimer(CMainLoopTimerObject* timer)
    {
        std::lock_guard<std::mutex> guard(mLock);
        mTimers.erase(std::remove(mTimers.begin(), mTimers.end(), timer), mTimers.end());
    }

private:
    static CStartup& getInstance()
    {
        static CStartup* sStartup = new CStartup;
        return *sStartup;
    }

    static void sApplicationConstructed()
    {
        CStartup& startup = getInstance();
        std::vector<CMainLoopTimerObject*> timers;
        {
            std::lock_guard<std::mutex> guard(startup.mLock);
            startup.mHasApplication = true;
            for (const std::shared_ptr<CQueuedCall>& call : startup.mCalls)
                sQueue(QCoreApplication::instance(), call);
            startup.mCalls.clear();
            timers.swap(startup.mTimers);
        }
        for (CMainLoopTimerObject* timer : timers)
            timer->arm(timer->mPendingDelay);
    }

    std::mutex mLock;
    bool mHasApplication = false;
    std::vector<std::shared_ptr<CQueuedCall>> mCalls;
    std::vector<CMainLoopTimerObject*> mTimers;
};

} // namespace

void performOnMainLoop(void (*proc)(void*), void (*discardProc)(void*), void* userData)
{
    CStartup::get().queueOrKeep(std::make_shared<CQueuedCall>(proc, discardProc, userData));
}

namespace {

// A call the calling thread waits for, on its stack.
struct SWaitedCall
{
    void* (*mProc)(void*);
    void* mUserData;
    void* mValue = nullptr;
    std::atomic<bool> mHasRun{false};
};

struct SRunWaitedCall
{
    SWaitedCall* mCall;
    void operator()() const
    {
        mCall->mValue = mCall->mProc(mCall->mUserData);
        mCall->mHasRun.store(true, std::memory_order_release);
    }
};

} // namespace

bool performOnMainThreadAndWait(void* (*proc)(void*), void* userData, void*& result)
{
    if (isMainThread()) {
        result = proc(userData);
        return true;
    }
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr)
        return false;
    // Qt wakes this thread through a semaphore of its own, out of ThreadSanitizer's sight: the slot
    // function's release and acquire say to it that all the caller wrote before the call is there for the
    // procedure, and the flag's that the procedure's result, and all it wrote, are there to be read.
    SWaitedCall call{proc, userData};
    QMetaObject::invokeMethod(application, CSlotFunction<SRunWaitedCall>(SRunWaitedCall{&call}),
                              Qt::BlockingQueuedConnection);
    const bool ran = call.mHasRun.load(std::memory_order_acquire);
    result = call.mValue;
    return ran;
}

bool runMainLoopUntil(const std::function<bool()>& isDone, double timeoutSeconds)
{
    if (QCoreApplication::instance() == nullptr)
        return isDone();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    // Wakes the waiting loop now and then, so the deadline and isDone are looked at even when nothing
    // else happens.
    QTimer wakeUp;
    wakeUp.start(5);
    while (!isDone()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return isDone();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

CMainLoopTimerObject::~CMainLoopTimerObject()
{
    if (mIsPending)
        CStartup::get().forgetTimer(this);
}

void CMainLoopTimerObject::arm(double seconds)
{
    if (mFiring)
        mRescheduled = true;
    if (mTimerID != 0) {
        killTimer(mTimerID);
        mTimerID = 0;
    }
    mHasDeadline = false;
    if (!CStartup::get().hasEventLoop()) {
        mPendingDelay = seconds;
        mIsPending = true;
        CStartup::get().keepTimer(this);
        return;
    }
    if (mIsPending) {
        mIsPending = false;
        CStartup::get().forgetTimer(this);
    }
    if (!(seconds < INFINITY))
        return; // never (and not a number)
    if (seconds < 0.0)
        seconds = 0.0;
    if (seconds > kLongestTimerSeconds) {
        // Waits beyond some thirty years are cut to that, where the clock's count cannot overflow.
        auto wait = std::chrono::duration<double>(std::min(seconds, kLongestWaitSeconds));
        mHasDeadline = true;
        mDeadline = std::chrono::steady_clock::now() +
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(wait);
        seconds = kLongestTimerSeconds;
    }
    mArmedMilliseconds = int(std::ceil(seconds * 1000.0));
    mTimerID = startTimer(mArmedMilliseconds, Qt::PreciseTimer);
}

void CMainLoopTimerObject::timerEvent(QTimerEvent* event)
{
    if ((mTimerID == 0) || (event->timerId() != mTimerID))
        return;
    if (mHasDeadline) {
        double remaining =
            std::chrono::duration<double>(mDeadline - std::chrono::steady_clock::now()).count();
        if (remaining > 0.0) {
            arm(remaining);
            return;
        }
    }

    mFiring = true;
    mRescheduled = false;
    mProc(mUserData);
    mFiring = false;
    if (mIsDetached) {
        // The owning timer was destroyed by its own procedure.
        delete this;
        return;
    }
    if (mRescheduled)
        return;

    if ((mInterval >= 0.0) && (mInterval < INFINITY)) {
        // A Qt timer repeats by itself; restart it only when the last wait was not the interval.
        if (mHasDeadline || (mArmedMilliseconds != int(std::ceil(mInterval * 1000.0))) ||
            (mInterval > kLongestTimerSeconds))
            arm(mInterval);
    } else if (mTimerID != 0) {
        killTimer(mTimerID);
        mTimerID = 0;
    }
}

CMainLoopTimer::CMainLoopTimer(Proc proc, void* userData, double fireDelay, double interval)
    : mObject(new CMainLoopTimerObject(proc, userData, interval))
{
    mObject->arm(fireDelay);
}

CMainLoopTimer::~CMainLoopTimer()
{
    if (mObject->isFiring())
        mObject->detach(); // deleted when its procedure returns
    else
        delete mObject;
}

void CMainLoopTimer::setNextFireDelay(double seconds)
{
    mObject->arm(seconds);
}

} // namespace platform
