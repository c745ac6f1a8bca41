// A disk that takes its time over the last close of a removed file, as one still writing what it was handed
// of the file does: every such close (on whichever thread makes it) waits until the test lets the disk
// finish, or a few seconds have passed. The guard lets the disk finish and waits for the closes when it
// goes, so that no close outlives the test.
#pragma once

#include "PartialFiles.h"

#include "platform/FileReplacement.h"
#include "platform/MainLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class CHeldRemovedFileClose
{
public:
    CHeldRemovedFileClose()
    {
        platform::setRemovedFileCloseHook([state = mState] {
            state->mBegun++;
            state->mMayFinish.wait_for(std::chrono::seconds(5));
            state->mFinished++;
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

    // Closes that have begun, and those of them that are done (their descriptor closed right after).
    int begun() const { return mState->mBegun.load(); }
    int finished() const { return mState->mFinished.load(); }

    void letFinish()
    {
        if (!mLetFinish) {
            mLetFinish = true;
            mState->mLetFinish.set_value();
        }
    }

    // Waits up to a few seconds for every close begun to be done; answers whether they are.
    bool waitUntilFinished() const
    {
        for (int wait = 0; (wait < 600) && (finished() < begun()); wait++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The descriptor is closed right after the hook returns.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return finished() == begun();
    }

private:
    struct SState
    {
        std::promise<void> mLetFinish;
        std::shared_future<void> mMayFinish = mLetFinish.get_future().share();
        std::atomic<int> mBegun{0};
        std::atomic<int> mFinished{0};
    };
    std::shared_ptr<SState> mState = std::make_shared<SState>();
    bool mLetFinish = false;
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
    EXPECT_EQ(batch.failures(), std::vector<std::string>{batch.expectedFailure});
    EXPECT_TRUE(batch.isFinished());
    EXPECT_EQ(testsupport::partialFilesIn(batch.outputFolder), std::vector<std::string>{});
}
