#include "library/MediaAssetSearchThreads.h"

#include "toolbox/CString.h"
#include "toolbox/CThread.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace {

struct SThread
{
    // The work handed over; null while the thread waits.
    std::mutex mMutex;
    std::condition_variable mCondition;
    void (*mProcedure)(void*) = nullptr;
    void* mUserData = nullptr;
    std::atomic<bool>* mDone = nullptr;
    // Taken by a caller until the procedure has returned; under the set's lock.
    bool mBusy = false;
    std::unique_ptr<CThread> mThread;
};

struct SThreads
{
    std::mutex mMutex;
    std::vector<std::unique_ptr<SThread>> mThreads;
};

// Never destroyed: the threads wait on it for as long as the program runs.
SThreads& sThreads()
{
    static SThreads* sThreads = new SThreads;
    return *sThreads;
}

void sThreadProc(CThread*, void* userData)
{
    SThread* thread = static_cast<SThread*>(userData);
    for (;;) {
        void (*procedure)(void*) = nullptr;
        void* procedureData = nullptr;
        std::atomic<bool>* done = nullptr;
        {
            std::unique_lock<std::mutex> lock(thread->mMutex);
            thread->mCondition.wait(lock, [thread] { return thread->mProcedure != nullptr; });
            procedure = thread->mProcedure;
            procedureData = thread->mUserData;
            done = thread->mDone;
        }
        procedure(procedureData);
        {
            std::lock_guard<std::mutex> lock(thread->mMutex);
            thread->mProcedure = nullptr;
        }
        {
            std::lock_guard<std::mutex> lock(sThreads().mMutex);
            thread->mBusy = false;
        }
        // Free before the caller hears it is done: a search right after this one finds the thread
        // waiting rather than making another.
        done->store(true, std::memory_order_release);
    }
}

} // namespace

bool MASESearchThreads::run(void (*procedure)(void* userData), void* userData, std::atomic<bool>& done)
{
    SThreads& threads = sThreads();
    SThread* thread = nullptr;
    {
        std::lock_guard<std::mutex> lock(threads.mMutex);
        for (const auto& waiting : threads.mThreads) {
            if (!waiting->mBusy) {
                thread = waiting.get();
                break;
            }
        }
        if (thread == nullptr) {
            auto made = std::make_unique<SThread>();
            // Handed its work before it runs: it finds the procedure at once.
            made->mProcedure = procedure;
            made->mUserData = userData;
            made->mDone = &done;
            made->mBusy = true;
            made->mThread = std::make_unique<CThread>(sThreadProc, made.get(),
                                                      CString("Media Asset Search Engine Worker"));
            if (made->mThread->getPThread() == pthread_t())
                return false;
            threads.mThreads.push_back(std::move(made));
            return true;
        }
        thread->mBusy = true;
    }
    {
        std::lock_guard<std::mutex> lock(thread->mMutex);
        thread->mProcedure = procedure;
        thread->mUserData = userData;
        thread->mDone = &done;
    }
    thread->mCondition.notify_one();
    return true;
}
