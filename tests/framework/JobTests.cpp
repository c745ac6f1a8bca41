#include "framework/CEventLoopTimer.h"
#include "framework/CThreadX.h"
#include "toolbox/CLock.h"
#include "toolbox/CString.h"
#include "toolbox/Date.h"

#include "../LogCapture.h"
#include "../ThreadUse.h"
#include "FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <pthread.h>
#include <unistd.h>

using namespace frameworktest;
using namespace std::chrono_literals;

namespace {

double sSeconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// A job whose steps are a procedure of the test.
class CTestJob : public CThreadX
{
public:
    CTestJob(const char* name, UInt32 flags, CEventHandler* handler = nullptr)
        : CThreadX(CString(name), flags, handler)
    {
    }
    // Stops first: the step procedure belongs to this class.
    ~CTestJob() override { stop(); }

    void doWork() override
    {
        mSteps++;
        if (mStep)
            mStep(*this);
    }

    std::atomic<int> mSteps{0};
    std::function<void(CTestJob&)> mStep;
};

TEST(CooperativeJob, StepsOncePerPassOfTheLoopOnTheMainThread)
{
    std::vector<int> order;
    bool allOnMainThread = true;
    CTestJob first("First", CThreadX::kFlagsCooperative), second("Second", CThreadX::kFlagsCooperative);
    first.mStep = [&](CTestJob&) {
        order.push_back(1);
        allOnMainThread = allOnMainThread && CThreadX::isMainThread();
    };
    second.mStep = [&](CTestJob&) { order.push_back(2); };
    EXPECT_FALSE(first.isRunning());
    ASSERT_EQ(first.start(), kNoError);
    ASSERT_EQ(second.start(), kNoError);
    EXPECT_TRUE(first.isRunning());

    ASSERT_TRUE(runUntil([&] { return order.size() >= 200; }));
    first.stop();
    second.stop();
    EXPECT_TRUE(allOnMainThread);
    // Neither job ever steps twice in one pass: the two alternate.
    for (size_t i = 1; i < order.size(); i++)
        ASSERT_NE(order[i], order[i - 1]) << "at step " << i;
}

TEST(CooperativeJob, KeepsTheLoopResponsiveWithoutBeingHeldToTimerTicks)
{
    CTestJob job("Busy", CThreadX::kFlagsCooperative);
    ASSERT_EQ(job.start(), kNoError);

    // Posted events and other timers still come through while the job steps on every pass.
    CRecordingHandler handler;
    std::thread([&] { CEventHandler::postEvent(CEvent('Post'), &handler); }).join();
    auto count = [](CEventLoopTimer*, void* counter) { (*static_cast<int*>(counter))++; };
    int timerFirings = 0;
    CEventLoopTimer timer(count, &timerFirings, true, 0.02);
    ASSERT_TRUE(runUntil([&] { return !handler.mReceived.empty() && (timerFirings == 1); }));

    // Not held to the finest timer's pace: beside a timer of a millisecond, which fires at most once a pass,
    // the job steps on every pass, many times for each of its ticks. A job stepped by such a timer would step
    // once a tick. Counted against the ticks, not the clock, so that a slow machine slows both alike.
    int ticks = 0;
    CEventLoopTimer finest(count, &ticks, true, 0.001, 0.001);
    const int steps = job.mSteps;
    ASSERT_TRUE(runUntil([&] { return ticks >= 100; }));
    EXPECT_GT(job.mSteps - steps, 4 * ticks);
}

TEST(CooperativeJob, KeepsSteppingInsideANestedLoop)
{
    // A modal dialog runs the same loop nested, from inside something the loop called; jobs and posted
    // events go on meanwhile.
    struct SNested
    {
        CTestJob mJob{"Nested", CThreadX::kFlagsCooperative};
        CRecordingHandler mHandler;
        int mStepsInside = 0;
        bool mDone = false;
    } nested;
    ASSERT_EQ(nested.mJob.start(), kNoError);
    COneShotTimer::callAfterDelay(
        [](void* userData) {
            SNested& nested = *static_cast<SNested*>(userData);
            int stepsBefore = nested.mJob.mSteps;
            // Posted from a worker while the nested loop runs.
            std::thread([&nested] { CEventHandler::postEvent(CEvent('Post'), &nested.mHandler); }).join();
            runUntil([&nested, stepsBefore] {
                nested.mStepsInside = nested.mJob.mSteps - stepsBefore;
                return (nested.mStepsInside > 100) && !nested.mHandler.mReceived.empty();
            });
            nested.mDone = true;
        },
        &nested, 0.0);
    ASSERT_TRUE(runUntil([&] { return nested.mDone; }));
    EXPECT_GT(nested.mStepsInside, 100);
    EXPECT_EQ(nested.mHandler.mReceived.size(), 1u);
}

TEST(CooperativeJob, SleepMovesTheNextStep)
{
    // A job that steps on every pass of the loop counts the passes, so that "at once" is a count of passes
    // a slow machine does not change.
    CTestJob passes("Passes", CThreadX::kFlagsCooperative);
    ASSERT_EQ(passes.start(), kNoError);
    std::vector<std::chrono::steady_clock::time_point> times;
    std::vector<int> passesAt;
    CTestJob job("Sleeper", CThreadX::kFlagsCooperative);
    job.mStep = [&](CTestJob& self) {
        times.push_back(std::chrono::steady_clock::now());
        passesAt.push_back(passes.mSteps);
        if (times.size() == 1)
            self.sleep(0.5);
        else if (times.size() == 2)
            self.sleepUntil(getCurrentUniversalTime() - 10.0); // past: at once
        else if (times.size() == 3)
            self.sleepUntil(INFINITY);
    };
    ASSERT_EQ(job.start(), kNoError);
    ASSERT_TRUE(runUntil([&] { return times.size() == 3; }));
    passes.stop();
    EXPECT_GE(sSeconds(times[1] - times[0]), 0.5);
    // The time in the past gives the next step within a pass or two, not ten seconds' worth of them.
    EXPECT_LE(passesAt[2] - passesAt[1], 3);

    // Parked: no step until woken, and still running.
    runFor(0.2);
    EXPECT_EQ(times.size(), 3u);
    EXPECT_TRUE(job.isRunning());
    job.sleep(0);
    ASSERT_TRUE(runUntil([&] { return times.size() == 4; }));
}

TEST(CooperativeJob, ASecondStartFailsAndAStoppedJobStartsAgain)
{
    CTestJob job("Twice", CThreadX::kFlagsCooperative);
    ASSERT_EQ(job.start(), kNoError);
    {
        CLogCapture captured;
        EXPECT_EQ(job.start(), kThreadAlreadyRunningError);
        std::string log = captured.take();
        EXPECT_NE(log.find("\"thread already running\" when starting co-op thread"), std::string::npos)
            << log;
    }
    ASSERT_TRUE(runUntil([&] { return job.mSteps > 0; }));

    job.stop();
    EXPECT_FALSE(job.isRunning());
    EXPECT_FALSE(job.shouldStop());
    int steps = job.mSteps;
    runFor(0.05);
    EXPECT_EQ(job.mSteps, steps);

    ASSERT_EQ(job.start(), kNoError);
    EXPECT_TRUE(runUntil([&] { return job.mSteps > steps; }));
}

TEST(CooperativeJob, MayStopOrDestroyItselfFromAStep)
{
    // Stopping from the third step.
    CTestJob job("Stops", CThreadX::kFlagsCooperative | CThreadX::kFlagsStartNow);
    EXPECT_TRUE(job.isRunning());
    job.mStep = [](CTestJob& self) {
        if (self.mSteps == 3)
            self.stop();
    };
    EXPECT_TRUE(runUntil([&] { return !job.isRunning(); }));
    runFor(0.05);
    EXPECT_EQ(job.mSteps, 3);
    EXPECT_FALSE(job.isRunning());

    // Deleting itself from a step.
    bool deleted = false;
    CTestJob* doomed = new CTestJob("Doomed", CThreadX::kFlagsCooperative | CThreadX::kFlagsStartNow);
    doomed->mStep = [&](CTestJob& self) {
        deleted = true;
        delete &self;
    };
    EXPECT_TRUE(runUntil([&] { return deleted; }));
    runFor(0.05);
}

// An owner that drops its job from a report the job's own step sends: the step goes on in a live job to its
// end, no other step follows, and the job is deleted once the step has returned; dropped outside a step,
// the job goes at once.
TEST(CooperativeJob, AJobReleasedFromItsOwnStepIsDeletedOnceTheStepHasReturned)
{
    class CWatchedJob : public CTestJob
    {
    public:
        using CTestJob::CTestJob;
        ~CWatchedJob() override { *mGone = true; }
        bool* mGone = nullptr;
    };
    bool gone = false;
    int steps = 0;
    bool releasedInStep = false;
    TJobPointer<CWatchedJob> owner =
        makeJob<CWatchedJob>("Released", CThreadX::kFlagsCooperative | CThreadX::kFlagsStartNow);
    owner->mGone = &gone;
    owner->mStep = [&](CTestJob& self) {
        steps++;
        owner.reset();
        // The rest of the step still reads and writes the job.
        releasedInStep = self.isReleased() && !gone && !self.isRunning();
        self.mSteps++;
    };
    EXPECT_TRUE(runUntil([&] { return gone; }));
    runFor(0.05);
    EXPECT_TRUE(releasedInStep);
    EXPECT_EQ(steps, 1);

    bool goneAtOnce = false;
    TJobPointer<CWatchedJob> idle = makeJob<CWatchedJob>("Idle", CThreadX::kFlagsCooperative);
    idle->mGone = &goneAtOnce;
    idle.reset();
    EXPECT_TRUE(goneAtOnce);
}

// Records what reaches the handler of a thread-mode job.
class CJobListener : public CRecordingHandler
{
public:
    CJobListener() : CRecordingHandler(kThreadParameter) {}

    size_t count(OSType kind) const
    {
        size_t count = 0;
        for (const SReceived& received : mReceived)
            count += (received.mKind == kind) ? 1 : 0;
        return count;
    }
};

TEST(ThreadJob, ANaturalEndPostsOneFinishedEventWhenEventsArePosted)
{
    struct SCase
    {
        UInt32 flags;
        size_t finishedEvents;
    } cases[] = {{CThreadX::kFlagsPostEvents, 1}, {CThreadX::kFlagsNone, 0}};
    for (const SCase& c : cases) {
        CJobListener listener;
        CTestJob job("Media Asset Search Engine Worker", c.flags, &listener);
        std::string threadName;
        std::atomic<bool> wasMainThread{true};
        job.mStep = [&](CTestJob& self) {
            char name[32] = {};
            pthread_getname_np(pthread_self(), name, sizeof(name));
            threadName = name;
            wasMainThread = CThreadX::isMainThread();
            self.postProgress(CString("Working"), 0.5f);
        };
        ASSERT_EQ(job.start(), kNoError);
        ASSERT_TRUE(runUntil([&] { return (job.mSteps == 1) && !job.isRunning(); }));
        EXPECT_TRUE(runUntil([&] {
            return (listener.count(kThreadFinishedEventKind) == c.finishedEvents) &&
                   (listener.count(kThreadProgressEventKind) == c.finishedEvents);
        }));
        // Nothing more comes.
        runFor(0.05);
        EXPECT_EQ(threadName, "Media Asset Sea");
        EXPECT_FALSE(wasMainThread);
        EXPECT_EQ(listener.count(kThreadFinishedEventKind), c.finishedEvents);
        EXPECT_EQ(listener.count(kThreadProgressEventKind), c.finishedEvents);
        for (const SReceived& received : listener.mReceived) {
            EXPECT_EQ(received.mObject, &job);
            EXPECT_TRUE(received.mOnMainThread);
        }
        EXPECT_FALSE(job.shouldStop());
    }
}

TEST(ThreadJob, ProgressCarriesFractionStatusAndJob)
{
    CJobListener listener;
    Float32 progress = -1.0f;
    std::string status;
    listener.mAction = [&](const CEvent& event) {
        if (event.getKind() != kThreadProgressEventKind)
            return;
        (void)event.getParameter(kThreadProgressParameter, kEventParameterTypeFloat32, sizeof(progress),
                                 &progress);
        status =
            static_cast<const CString*>(event.getObjectParameter(kThreadStatusParameter))->getUTF8String();
    };
    CTestJob job("Progress", CThreadX::kFlagsPostEvents, &listener);
    job.mStep = [](CTestJob& self) { self.postProgress(CString("Copying 3 files"), 0.25f); };
    ASSERT_EQ(job.start(), kNoError);
    ASSERT_TRUE(runUntil([&] { return listener.count(kThreadFinishedEventKind) == 1; }));
    ASSERT_EQ(listener.mReceived.size(), 2u);
    EXPECT_EQ(listener.mReceived[0].mKind, kThreadProgressEventKind);
    EXPECT_EQ(listener.mReceived[0].mObject, &job);
    EXPECT_EQ(progress, 0.25f);
    EXPECT_EQ(status, "Copying 3 files");
}

TEST(ThreadJob, AStoppedJobPostsNoFinishedEvent)
{
    // A worker that polls the stop flag, and one that waits on a condition which stop signals.
    CCondition condition;
    for (bool waitsOnCondition : {false, true}) {
        CJobListener listener;
        CTestJob job("Stoppable", CThreadX::kFlagsPostEvents, &listener);
        std::atomic<bool> inside{false};
        job.mStep = [&](CTestJob& self) {
            inside = true;
            while (!self.shouldStop()) {
                if (waitsOnCondition)
                    condition.wait();
                else
                    std::this_thread::sleep_for(1ms);
            }
        };
        ASSERT_EQ(job.start(), kNoError);
        ASSERT_TRUE(runUntil([&] { return inside.load(); }));
        EXPECT_TRUE(job.isRunning());

        job.stop(waitsOnCondition ? &condition : nullptr);
        EXPECT_FALSE(job.isRunning());
        EXPECT_TRUE(job.shouldStop());
        runFor(0.1);
        EXPECT_EQ(listener.count(kThreadFinishedEventKind), 0u);
    }
}

// The kernel's count of the times the thread gave up its processor to wait (or -1).
long sVoluntarySwitches(pid_t thread)
{
    std::ifstream status("/proc/self/task/" + std::to_string(thread) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::atol(line.c_str() + std::strlen("voluntary_ctxt_switches:"));
    return -1;
}

TEST(ThreadJob, StopSleepsUntilTheThreadHasEnded)
{
    // A stop that looked at the thread again and again would wake up every millisecond or so while the
    // job finishes: on one busy processor those turns are taken from the very thread waited for. The job
    // counts the waiter's wake-ups over the rest of its work (a tenth of a second of short sleeps).
    pid_t waiter = ::gettid();
    CTestJob job("Finishing", CThreadX::kFlagsNone);
    long before = -1;
    long after = -1;
    job.mStep = [&](CTestJob& self) {
        while (!self.shouldStop())
            std::this_thread::yield();
        before = sVoluntarySwitches(waiter);
        for (int step = 0; step < 100; step++)
            std::this_thread::sleep_for(1ms);
        after = sVoluntarySwitches(waiter);
    };
    ASSERT_EQ(job.start(), kNoError);
    job.stop();
    ASSERT_GE(before, 0);
    // Going to sleep once, and a spurious wake-up or two.
    EXPECT_LE(after - before, 3);
}

TEST(ThreadJob, AJobMayGoAsSoonAsItsThreadHasEnded)
{
    // The thread's last steps race the destructor that finds it ended or waits for it: the sanitizers
    // report any touch of the job after. Half the jobs have ended by then, half are still ending.
    for (int round = 0; round < 200; round++) {
        auto job = std::make_unique<CTestJob>("Brief", CThreadX::kFlagsNone);
        std::atomic<bool> stepped{false};
        job->mStep = [&stepped](CTestJob&) { stepped = true; };
        ASSERT_EQ(job->start(), kNoError);
        if (round % 2 == 0)
            while (!stepped)
                std::this_thread::yield();
        job.reset();
        EXPECT_TRUE(stepped);
    }
}

TEST(ThreadJob, AFailedThreadCreationPostsTheFinishedEvent)
{
    CJobListener listener;
    CTestJob job("Unborn", CThreadX::kFlagsPostEvents, &listener);
    threaduse::failNextThreadCreation(EAGAIN);
    CLogCapture captured;
    EXPECT_EQ(job.start(), makePOSIXResultCode(EAGAIN));
    std::string log = captured.take();
    EXPECT_NE(log.find("when creating pthread"), std::string::npos) << log;
    EXPECT_FALSE(job.isRunning());

    ASSERT_TRUE(runUntil([&] { return listener.count(kThreadFinishedEventKind) == 1; }));
    EXPECT_EQ(listener.mReceived[0].mObject, &job);
    EXPECT_EQ(job.mSteps, 0);
}

TEST(ThreadJobDeathTest, StartingFromTheConstructorIsForCooperativeJobsOnly)
{
    // The thread would call doWork before the subclass is built.
    EXPECT_DEATH(CTestJob("Too Early", CThreadX::kFlagsStartNow), "ASRT");
}

TEST(ThreadJob, SleepsOnlyForTimeStillAhead)
{
    // A day ago: a sleep that took the time's distance for one ahead would outlast the wait below by far.
    constexpr double kFarPast = 24 * 60 * 60;
    double pastSleep = -1.0, shortSleep = -1.0;
    CTestJob job("Sleeper", CThreadX::kFlagsNone);
    job.mStep = [&](CTestJob& self) {
        auto start = std::chrono::steady_clock::now();
        self.sleepUntil(getCurrentUniversalTime() - kFarPast);
        auto afterPast = std::chrono::steady_clock::now();
        self.sleep(0.05);
        auto afterShort = std::chrono::steady_clock::now();
        pastSleep = sSeconds(afterPast - start);
        shortSleep = sSeconds(afterShort - afterPast);
    };
    ASSERT_EQ(job.start(), kNoError);
    ASSERT_TRUE(runUntil([&] { return !job.isRunning() && (job.mSteps == 1); }));
    // A time already past returns at once: the wait above ends long before a day has gone, and the bound here
    // only tells such a sleep from any busy machine's.
    EXPECT_LT(pastSleep, testwait::kDefaultTimeoutSeconds);
    EXPECT_GE(shortSleep, 0.05);
}

TEST(MainThreadCall, RunsTheProcedureOnTheMainThreadAndReturnsItsResult)
{
    static int sValue = 0;
    auto proc = [](void* userData) -> void* {
        *static_cast<bool*>(userData) = CThreadX::isMainThread();
        return &sValue;
    };

    bool ranOnMainThread = false;
    EXPECT_EQ(CThreadX::callProcOnMainThread(proc, &ranOnMainThread), &sValue); // at once
    EXPECT_TRUE(ranOnMainThread);

    ranOnMainThread = false;
    std::atomic<void*> result{nullptr};
    std::thread worker([&] { result = CThreadX::callProcOnMainThread(proc, &ranOnMainThread); });
    EXPECT_TRUE(runUntil([&] { return result.load() != nullptr; }));
    worker.join();
    EXPECT_EQ(result.load(), &sValue);
    EXPECT_TRUE(ranOnMainThread);
}

} // namespace
