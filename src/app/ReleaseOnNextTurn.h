// The release of an interface object that owns an engine job and may be released while the job is calling
// into it (the job reports its end from inside itself, and the report's handling ends the object). The
// object is deleted on a later turn of the run loop, and only once no call of the job into it is under
// way, so that the job never returns into a deleted object.
#pragma once

#include "platform/MainLoop.h"

template <typename T> class TReleaseOnNextTurn
{
public:
    explicit TReleaseOnNextTurn(T* owner) : mOwner(owner) {}
    TReleaseOnNextTurn(const TReleaseOnNextTurn&) = delete;
    TReleaseOnNextTurn& operator=(const TReleaseOnNextTurn&) = delete;

    bool isReleased() const { return mReleased; }

    // Marks the object released; the first time, its deletion is queued, at once or when the job's call
    // under way returns. False when it was released already.
    bool release()
    {
        if (mReleased)
            return false;
        mReleased = true;
        if (mCallDepth == 0)
            queueDeletion();
        return true;
    }
    // The object is going: no deletion is queued any more.
    void markGone() { mReleased = true, mGone = true; }

    // Held for the length of each call of the job into the object.
    class CCall
    {
    public:
        explicit CCall(TReleaseOnNextTurn& release) : mRelease(release) { mRelease.mCallDepth++; }
        CCall(const CCall&) = delete;
        CCall& operator=(const CCall&) = delete;
        ~CCall()
        {
            if ((--mRelease.mCallDepth == 0) && mRelease.mReleased && !mRelease.mGone)
                mRelease.queueDeletion();
        }

    private:
        TReleaseOnNextTurn& mRelease;
    };

private:
    void queueDeletion() { platform::performOnMainLoop(sDelete, sDelete, mOwner); }
    static void sDelete(void* owner) { delete static_cast<T*>(owner); }

    T* mOwner;
    int mCallDepth = 0;
    bool mReleased = false;
    bool mGone = false;
};
