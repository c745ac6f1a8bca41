#include "toolbox/CString.h"
#include "toolbox/CThread.h"

#include "../WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <iterator>
#include <string>

namespace {

using testwait::waitUntil;

// The threads of this process.
size_t sThreadCount()
{
    std::error_code error;
    auto tasks = std::filesystem::directory_iterator("/proc/self/task", error);
    return size_t(std::distance(tasks, std::filesystem::directory_iterator()));
}

struct SThreadRun
{
    std::atomic<bool> mDone{false};
    std::string mName;
    CThread* mThread = nullptr;
    pthread_t mSelf{};
};

void sRecordName(CThread* thread, void* userData)
{
    SThreadRun* run = static_cast<SThreadRun*>(userData);
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    run->mName = name;
    run->mThread = thread;
    run->mSelf = CThread::getCurrentPThread();
    run->mDone = true;
}

TEST(Thread, IsNamedBeforeItsProcedureRuns)
{
    struct SCase
    {
        const char* name;
        const char* systemName;
    } cases[] = {
        {"Database Read", "Database Read"},
        // Names longer than 15 bytes are cut, and never inside a character.
        {"Media Asset Search Engine Worker", "Media Asset Sea"},
        {"Lecture \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "Lecture \xC3\xA9\xC3\xA9\xC3\xA9"},
    };
    for (const SCase& c : cases) {
        SThreadRun run;
        CThread thread(sRecordName, &run, CString(c.name));
        ASSERT_TRUE(waitUntil([&] { return run.mDone.load(); }));
        EXPECT_EQ(run.mName, c.systemName);
        EXPECT_EQ(run.mThread, &thread);
        EXPECT_TRUE(pthread_equal(run.mSelf, thread.getPThread()));
    }
}

void sCountThreadRun(CThread*, void* userData)
{
    static_cast<std::atomic<int>*>(userData)->fetch_add(1);
}

TEST(Thread, MayBeDestroyedBeforeItsThreadHasStarted)
{
    // The thread still reads its procedure and name after the CThread is gone.
    size_t threadsBefore = sThreadCount();
    std::atomic<int> runs{0};
    for (int i = 0; i < 50; i++)
        delete new CThread(sCountThreadRun, &runs, CString("Short Lived"));
    EXPECT_TRUE(waitUntil([&] { return runs.load() == 50; }));
    // A thread ends after its body has released its reference: once they have all ended, the leak check
    // at exit finds nothing of theirs.
    EXPECT_TRUE(waitUntil([&] { return sThreadCount() <= threadsBefore; }));
    EXPECT_EQ(runs.load(), 50);
}

} // namespace
