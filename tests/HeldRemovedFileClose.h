// A disk that takes its time over the last close of a removed file, as one still writing what it was handed
// of the file does: every such close (on whichever thread makes it) waits until the test lets the disk
// finish. The guard lets the disk finish and waits for the closes when it goes, so that no close outlives
// the test.
#pragma once

#include "PartialFiles.h"
#include "WaitUntil.h"

#include "platform/FileReplacement.h"
#include "platform/MainLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CHeldRemovedFileClose
{
public:
    CHeldRemovedFileClose()
    {
        platform::setRemovedFileCloseHook([state = mState](const std::function<void()>& close) {
            {
                std::unique_lock<std::mutex> lock(state->mMutex);
                state->mBegun++;
                state->mChanged.notify_all();
                state->mChanged.wait(lock, [&] { return state->mMayFinish; });
            }
            close();
            {
                std::lock_guard<std::mutex> lock(state->mMutex);
                state->mFinished++;
            }
            state->mChanged.notify_all();
        });
    }
    CHeldRemovedFileClose(const CHeldRemovedFileClose&) = delete;
    CHeldRemovedFileClose& operator=(const CHeldRemovedFileClose&) = delete;
    ~CHeldRemovedFileClose()
    {
        letFinish();
        platform::setRemovedFileCloseHook(nullptr);
        (void)waitUntilFinished();
    }

    // Closes that have begun, and those of them that are done (their descriptor closed, the room it held
    // counted back).
    int begun() const
    {
        std::lock_guard<std::mutex> lock(mState->mMutex);
        return mState->mBegun;
    }
    int finished() const
    {
        std::lock_guard<std::mutex> lock(mState->mMutex);
        return mState->mFinished;
    }

    void letFinish()
    {
        {
            std::lock_guard<std::mutex> lock(mState->mMutex);
            mState->mMayFinish = true;
        }
        mState->mChanged.notify_all();
    }

    // Waits until count closes have begun (each on a thread of its own, which starts when it will); answers
    // whether they have. Only closes that never begin (a fault of the code under test) make it give up,
    // after the tests' longest wait, answering false.
    bool waitUntilBegun(int count) const
    {
        std::unique_lock<std::mutex> lock(mState->mMutex);
        return mState->mChanged.wait_for(lock, kLongestWait, [&] { return mState->mBegun >= count; });
    }

    // Waits for every close begun to be done; answers whether they are, or false after the tests'
    // longest wait.
    bool waitUntilFinished() const
    {
        std::unique_lock<std::mutex> lock(mState->mMutex);
        return mState->mChanged.wait_for(lock, kLongestWait,
                                         [&] { return mState->mFinished == mState->mBegun; });
    }

private:
    static constexpr std::chrono::seconds kLongestWait{static_cast<long>(testwait::kDefaultTimeoutSeconds)};

    struct SState
    {
        std::mutex mMutex;
        std::condition_variable mChanged;
        bool mMayFinish = false;
        int mBegun = 0;
        int mFinished = 0;
    };
    std::shared_ptr<SState> mState = std::make_shared<SState>();
};

// Runs the main loop until it has made 20 passes since a held close began, or `ended` says the run is over,
// and answers the passes made: fewer than 20 means the loop stopped answering while the close was held.
inline int sLoopPassesWhileACloseIsHeld(const CHeldRemovedFileClose& held, const std::function<bool()>& ended)
{
    struct SPasses
    {
        const CHeldRemovedFileClose* mDisk;
        int mCount = 0;
    } passes{&held};
    platform::CMainLoopTimer timer(
        [](void* data) {
            auto* p = static_cast<SPasses*>(data);
            if (p->mDisk->begun() > 0)
                p->mCount++;
        },
        &passes, 0, 0);
    platform::runMainLoopUntil([&] { return (passes.mCount >= 20) || ended(); }, 10.0);
    return passes.mCount;
}

// A batch (of copies or conversions) whose first file runs out of space on a small disk, the second fitting
// only once the first's room is back: what the check below needs of it.
struct SBatchWithAFileThatRanOutOfSpace
{
    std::function<bool()> isFinished;
    // At the second file, not yet begun on it.
    std::function<bool()> isWaitingAtTheSecondFile;
    std::function<void()> stop;
    std::function<void()> runToTheEnd;
    // What the failure alerts said, in order.
    std::function<std::vector<std::string>()> failures;
    std::string outputFolder;
    std::string expectedFailure;
    // The files of the failed one closed aside.
    int closedAside = 1;
};

// Starts nothing: the batch has just been started under a held close. The window goes on answering while
// the failed file is closed aside, the second file waits for that close (or a Stop ends the run at once,
// without waiting for it either), and the run then ends with the one failure and no partial file left.
inline void sCheckTheNextFileWaitsForTheFailedOnesClose(CHeldRemovedFileClose& slowDisk,
                                                        const SBatchWithAFileThatRanOutOfSpace& batch,
                                                        bool stopped)
{
    const int passes = sLoopPassesWhileACloseIsHeld(slowDisk, batch.isFinished);
    EXPECT_GE(passes, 20) << "the window stopped answering while the failed file was closed";
    EXPECT_TRUE(slowDisk.waitUntilBegun(batch.closedAside));
    EXPECT_EQ(slowDisk.finished(), 0) << "the run waited for the failed file's close";
    EXPECT_TRUE(batch.isWaitingAtTheSecondFile());
    EXPECT_EQ(testsupport::partialFilesIn(batch.outputFolder), std::vector<std::string>{})
        << "the next file began before the failed one's room was back";
    if (stopped) {
        batch.stop();
        EXPECT_TRUE(batch.isFinished());
        EXPECT_EQ(slowDisk.finished(), 0) << "Stop waited for the failed file's close";
    }
    slowDisk.letFinish();
    if (!stopped)
        batch.runToTheEnd();
    else
        platform::runMainLoopUntil([] { return false; }, 0.1);

    EXPECT_TRUE(slowDisk.waitUntilFinished());
    EXPECT_EQ(slowDisk.begun(), batch.closedAside);
    EXPECT_EQ(batch.failures(), std::vector<std::string>{batch.expectedFailure});
    EXPECT_TRUE(batch.isFinished());
    EXPECT_EQ(testsupport::partialFilesIn(batch.outputFolder), std::vector<std::string>{});
}
