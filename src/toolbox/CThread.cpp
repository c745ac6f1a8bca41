#include "toolbox/CThread.h"

#include "toolbox/Assertion.h"
#include "toolbox/CLogFile.h"
#include "toolbox/CString.h"
#include "toolbox/ReferenceCountable.h"

#include <string>

// Shared by the CThread and its running thread, so that the thread can still read what it needs when
// the CThread is destroyed right after it was started.
class CThreadInternals : public TReferenceCountable<CThreadInternals>
{
public:
    CThreadInternals(CThread::ThreadProc proc, void* userData, const CString& name, CThread* owner)
        : mProc(proc), mUserData(userData), mName(name), mOwner(owner), mThread()
    {
    }

    CThread::ThreadProc mProc;
    void* mUserData;
    CString mName;
    CThread* mOwner;
    pthread_t mThread;
};

// The longest name a thread can carry, in bytes, without its terminating zero.
static constexpr size_t kMaxThreadNameLength = 15;

void CThread::setCurrentThreadName(const CString& name)
{
    std::string text = name.getUTF8String();
    if (text.size() > kMaxThreadNameLength) {
        // Never leave half a character behind: back off over UTF-8 continuation bytes.
        size_t length = kMaxThreadNameLength;
        while ((length > 0) && ((UInt8(text[length]) & 0xC0) == 0x80))
            length--;
        text.resize(length);
    }
    pthread_setname_np(pthread_self(), text.c_str());
}

static void* sThreadBody(void* argument)
{
    CThreadInternals* internals = static_cast<CThreadInternals*>(argument);
    CThread::setCurrentThreadName(internals->mName);
    internals->mProc(internals->mOwner, internals->mUserData);
    internals->removeReference();
    return nullptr;
}

CThread::CThread(ThreadProc proc, void* userData, const CString& name)
    : mInternals(new CThreadInternals(proc, userData, name, this))
{
    pthread_attr_t attributes;
    int status = pthread_attr_init(&attributes);
    if (status != 0) {
        LogErrorCode(makePOSIXResultCode(status), CString("initing pthread attrs"));
        AssertFailIf(true);
        return;
    }

    status = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    if (status != 0) {
        // A thread that is not detached and never joined would keep its resources: start none.
        pthread_attr_destroy(&attributes);
        LogErrorCode(makePOSIXResultCode(status), CString("setting pthread detached state"));
        return;
    }

    // The running thread holds its own reference to the internals.
    mInternals->addReference();
    status = pthread_create(&mInternals->mThread, &attributes, sThreadBody, mInternals);
    pthread_attr_destroy(&attributes);
    if (status != 0) {
        mInternals->removeReference();
        mInternals->mThread = pthread_t();
        LogErrorCode(makePOSIXResultCode(status), CString("creating pthread"));
    }
}

CThread::~CThread()
{
    mInternals->removeReference();
}

pthread_t CThread::getPThread() const
{
    return mInternals->mThread;
}
