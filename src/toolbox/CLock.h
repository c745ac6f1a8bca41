// Owning wrappers around the POSIX synchronisation primitives: a mutex, a read-write lock, a condition that
// carries its own mutex, and a counting semaphore. Each allocates its primitive at construction and
// destroys it at destruction; none can be copied and none is recursive.
#pragma once

#include "toolbox/Types.h"

class CLockInternals;
class CReadWriteLockInternals;
class CConditionInternals;
class CSemaphoreInternals;

// A mutex with default attributes. lock and unlock return the POSIX status, which callers normally
// ignore. A thread must not take a CLock it already holds.
class CLock
{
public:
    CLock();
    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;
    ~CLock();

    int lock() const;
    int unlock() const;
    // True when the mutex was taken without waiting.
    bool tryLock() const;

private:
    CLockInternals* mInternals;
};

// A read-write lock with default attributes; the operations return the POSIX status.
class CReadWriteLock
{
public:
    CReadWriteLock();
    CReadWriteLock(const CReadWriteLock&) = delete;
    CReadWriteLock& operator=(const CReadWriteLock&) = delete;
    ~CReadWriteLock();

    int lockForReading() const;
    int lockForWriting() const;
    int unlock() const;

private:
    CReadWriteLockInternals* mInternals;
};

// A condition variable with its own mutex. There is no predicate: a signal given while nobody waits is
// lost, and a wait may end without a signal. A waiter re-checks its own state after waking, and a
// signalling side that must be sure repeats the signal until the waiter has reacted.
class CCondition
{
public:
    CCondition();
    CCondition(const CCondition&) = delete;
    CCondition& operator=(const CCondition&) = delete;
    ~CCondition();

    // Wakes one waiter.
    int signal() const;
    // Takes the own mutex, waits on the condition with it and releases it.
    int wait() const;

private:
    CConditionInternals* mInternals;
};

// A counting semaphore. With a count of 0 the first wait blocks until a signal.
class CSemaphore
{
public:
    explicit CSemaphore(UInt32 count = 0);
    CSemaphore(const CSemaphore&) = delete;
    CSemaphore& operator=(const CSemaphore&) = delete;
    ~CSemaphore();

    // Blocks without time limit until the count is positive, then decrements it.
    void wait() const;
    // Increments the count, waking one waiter.
    void signal() const;

private:
    CSemaphoreInternals* mInternals;
};
