// A disk that takes its time over the last close of a removed file, as one still writing what it was handed
// of the file does: every such close (on whichever thread makes it) waits until the test lets the disk
// finish, or a few seconds have passed. The guard lets the disk finish and waits for the closes when it
// goes, so that no close outlives the test.
#pragma once

#include "platform/FileReplacement.h"
#include "platform/MainLoop.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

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
