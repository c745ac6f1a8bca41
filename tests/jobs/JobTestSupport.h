// What the tests of the windowless jobs (processor, copier, player) share: the base of a scripted interface
// double that records every hook call and answers later, from the run loop, as a window would; the base of
// a listener that records the job's events; and fixtures that give a test its folder and, for jobs run to
// their end, preferences of the test only and ways to run or step the job.
#pragma once

#include "../CommandOutput.h"
#include "../TemporaryFolder.h"

#include "framework/CEvent.h"
#include "framework/CFolderX.h"
#include "framework/CURLX.h"
#include "platform/MainLoop.h"
#include "platform/PreferencesDomain.h"
#include "toolbox/CString.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace jobtest {

using testcommand::sRun;

// The path in single quotes, for a shell command.
inline std::string quoted(const std::string& path)
{
    return "'" + path + "'";
}

inline std::string sUTF8(const CString& text)
{
    return text.getUTF8String();
}

struct SHookCall
{
    std::string mHook;
    std::string mText;
};

// The base of a job's interface double. The double installs hooks that call sRecord (and, where it counts
// retains, sRetain and sRelease). An answer in the script is queued to the main loop when its hook is
// called, as a window's answer would come; a hook without an answer leaves the job waiting.
template <typename Job> class TScriptedJobUI
{
public:
    using Answer = std::function<void(Job* job)>;

    TScriptedJobUI() { sCurrent = this; }
    TScriptedJobUI(const TScriptedJobUI&) = delete;
    TScriptedJobUI& operator=(const TScriptedJobUI&) = delete;
    ~TScriptedJobUI() { sCurrent = nullptr; }

    // Each call of the hook is answered so (the latest answer given for it).
    void answer(const std::string& hook, Answer answer) { mAnswers[hook] = std::move(answer); }

    int countOf(const std::string& hook) const
    {
        int count = 0;
        for (const SHookCall& call : mCalls)
            count += (call.mHook == hook) ? 1 : 0;
        return count;
    }

    // What the calls of the hook said, in order.
    std::vector<std::string> textsOf(const std::string& hook) const
    {
        std::vector<std::string> texts;
        for (const SHookCall& call : mCalls)
            if (call.mHook == hook)
                texts.push_back(call.mText);
        return texts;
    }

    std::vector<SHookCall> mCalls;
    std::map<std::string, Answer> mAnswers;
    // Retains less releases, per object.
    std::map<void*, int> mRetains;

protected:
    static void sRetain(void* object) { sCurrent->mRetains[object]++; }
    static void sRelease(void* object) { sCurrent->mRetains[object]--; }

    // A call without a job (the sheet and movie calls of the player) is recorded and never answered.
    static void sRecord(const char* hook, Job* job, const CString& text)
    {
        TScriptedJobUI* ui = sCurrent;
        if (ui == nullptr)
            return;
        ui->mCalls.push_back({hook, sUTF8(text)});
        auto found = ui->mAnswers.find(hook);
        if ((found == ui->mAnswers.end()) || (job == nullptr))
            return;
        auto* pending = new std::function<void()>([answer = found->second, job] { answer(job); });
        platform::performOnMainLoop(
            [](void* userData) {
                auto* call = static_cast<std::function<void()>*>(userData);
                (*call)();
                delete call;
            },
            [](void* userData) { delete static_cast<std::function<void()>*>(userData); }, pending);
    }

private:
    static inline TScriptedJobUI* sCurrent = nullptr;
};

// The base of a listener that keeps a record of every event it is sent. Record has the event's kind in
// mKind; recordOf says what else of the event is kept.
template <typename Record> class TEventRecorder : public CEventHandler
{
public:
    UInt64 handleEvent(const CEvent& event) override
    {
        mEvents.push_back(recordOf(event));
        return 0;
    }
    int countOf(OSType kind) const
    {
        int count = 0;
        for (const Record& event : mEvents)
            count += (event.mKind == kind) ? 1 : 0;
        return count;
    }
    std::vector<Record> eventsOf(OSType kind) const
    {
        std::vector<Record> events;
        for (const Record& event : mEvents)
            if (event.mKind == kind)
                events.push_back(event);
        return events;
    }

    std::vector<Record> mEvents;

protected:
    virtual Record recordOf(const CEvent& event) const = 0;
};

class CJobFolderFixture : public CTestFolderFixture
{
protected:
    CFolderX folderAt(const std::string& name) const
    {
        return CFolderX(CURLX(CString(pathOf(name)), true, 0));
    }
};

// A fixture for a job that runs from the main loop to its end, with its scripted interface in mUI and
// preferences of the test only. job() is the job under test, set up on first use.
template <typename Job, typename ScriptedUI> class TJobRunFixture : public CJobFolderFixture
{
protected:
    using State = decltype(std::declval<const Job&>().getState());

    void SetUp() override
    {
        CJobFolderFixture::SetUp();
        ::setenv("XDG_CONFIG_HOME", pathOf("config").c_str(), 1);
        platform::discardPreferencesDomains();
    }
    void TearDown() override
    {
        platform::discardPreferencesDomains();
        CJobFolderFixture::TearDown();
    }

    virtual Job& job() = 0;

    // Starts a run and lets the main loop drive it until it has ended or waits for an answer nobody gives.
    void run()
    {
        ASSERT_EQ(job().start(), kNoError);
        runOn();
    }
    void runOn()
    {
        // A deadline for a run that never ends, not a measure of speed: an eight-channel AAC encode takes
        // tens of seconds under ThreadSanitizer on two busy cores.
        platform::runMainLoopUntil([this] { return finishedOrStuck(); }, 180.0);
        ASSERT_TRUE(finishedOrStuck());
    }
    bool finishedOrStuck()
    {
        return (job().getState() == Job::kStateFinished) ||
               ((job().getState() == Job::kStateWaiting) && !mUI.mCalls.empty() &&
                (mUI.mAnswers.count(mUI.mCalls.back().mHook) == 0));
    }

    // Starts a run and steps it by hand (its timer parked) until the state comes; answers whether it came.
    bool stepUntil(State state)
    {
        if (job().getState() == Job::kStateFinished) {
            if (job().start() != kNoError)
                return false;
            job().pause();
        }
        for (int step = 0; step < 10000; step++) {
            if (job().getState() == state)
                return true;
            if ((job().getState() == Job::kStateWaiting) || (job().getState() == Job::kStateFinished))
                return false;
            job().doWork();
        }
        return false;
    }

    // The hooks called, in order, the sheet's showings left out.
    std::vector<std::string> hooksCalled() const
    {
        std::vector<std::string> hooks;
        for (const SHookCall& call : mUI.mCalls)
            if (call.mHook != "showSheet")
                hooks.push_back(call.mHook);
        return hooks;
    }

    ScriptedUI mUI;
};

} // namespace jobtest
