/*
 * Wraps pthread and semaphore objects, each held in a heap-allocated internals object that
 * initialises it when made and destroys it when deleted. The methods pass straight through to the
 * POSIX calls and are const because only the object behind the pointer changes. An owner must
 * outlive every use: destroying a primitive that a thread still holds or waits on is undefined.
 */
#include "toolbox/CLock.h"

#include "toolbox/Assertion.h"

#include <cerrno>
#include <climits>
#include <pthread.h>
#include <semaphore.h>

class CLockInternals
{
public:
    CLockInternals() { pthread_mutex_init(&mMutex, nullptr); }
    ~CLockInternals() { pthread_mutex_destroy(&mMutex); }

    pthread_mutex_t mMutex;
};

CLock::CLock() : mInternals(new CLockInternals) {}
CLock::~CLock()
{
    delete mInternals;
}
int CLock::lock() const
{
    return pthread_mutex_lock(&mInternals->mMutex);
}
int CLock::unlock() const
{
    return pthread_mutex_unlock(&mInternals->mMutex);
}
bool CLock::tryLock() const
{
    // Any non-zero status counts as not taken; unlock only after true.
    return pthread_mutex_trylock(&mInternals->mMutex) == 0;
}

class CReadWriteLockInternals
{
public:
    CReadWriteLockInternals() { pthread_rwlock_init(&mLock, nullptr); }
    ~CReadWriteLockInternals() { pthread_rwlock_destroy(&mLock); }

    pthread_rwlock_t mLock;
};

CReadWriteLock::CReadWriteLock() : mInternals(new CReadWriteLockInternals) {}
CReadWriteLock::~CReadWriteLock()
{
    delete mInternals;
}
int CReadWriteLock::lockForReading() const
{
    return pthread_rwlock_rdlock(&mInternals->mLock);
}
int CReadWriteLock::lockForWriting() const
{
    return pthread_rwlock_wrlock(&mInternals->mLock);
}
int CReadWriteLock::unlock() const
{
    // One call ends either kind of hold. A reader must release before asking to write, or it can
    // wait for itself.
    return pthread_rwlock_unlock(&mInternals->mLock);
}

class CConditionInternals
{
public:
    CConditionInternals()
    {
        pthread_cond_init(&mCondition, nullptr);
        pthread_mutex_init(&mMutex, nullptr);
    }
    ~CConditionInternals()
    {
        pthread_cond_destroy(&mCondition);
        pthread_mutex_destroy(&mMutex);
    }

    pthread_cond_t mCondition;
    pthread_mutex_t mMutex;
};

CCondition::CCondition() : mInternals(new CConditionInternals) {}
CCondition::~CCondition()
{
    delete mInternals;
}
int CCondition::signal() const
{
    // The mutex is not taken here, so a signal can fall between a waiter's check of its state and
    // its wait.
    return pthread_cond_signal(&mInternals->mCondition);
}

int CCondition::wait() const
{
    pthread_mutex_lock(&mInternals->mMutex);
    // pthread_cond_wait needs a held mutex, releases it while blocked and takes it again before
    // returning, hence the unlock below. The mutex guards no other state.
    int status = pthread_cond_wait(&mInternals->mCondition, &mInternals->mMutex);
    pthread_mutex_unlock(&mInternals->mMutex);
    return status;
}

class CSemaphoreInternals
{
public:
    // The 0 shares the semaphore among the threads of this process only.
    explicit CSemaphoreInternals(unsigned int count) { sem_init(&mSemaphore, 0, count); }
    ~CSemaphoreInternals() { sem_destroy(&mSemaphore); }

    sem_t mSemaphore;
};

CSemaphore::CSemaphore(UInt32 count)
{
    // sem_init refuses a count above SEM_VALUE_MAX, so it is lowered first.
    if (AssertFailIf(count > UInt32(SEM_VALUE_MAX)))
        count = SEM_VALUE_MAX;
    mInternals = new CSemaphoreInternals(count);
}

CSemaphore::~CSemaphore()
{
    delete mInternals;
}

void CSemaphore::wait() const
{
    // A signal handler interrupting the wait does not end it.
    while ((sem_wait(&mInternals->mSemaphore) != 0) && (errno == EINTR)) {
    }
}

void CSemaphore::signal() const
{
    // The count remembers a signal given before the wait, unlike CCondition.
    sem_post(&mInternals->mSemaphore);
}
