// A detached POSIX thread that runs a procedure. The thread is started by the constructor and names
// itself before it calls the procedure.
#pragma once

#include "toolbox/Types.h"

#include <pthread.h>

class CString;
class CThreadInternals;

class CThread
{
public:
    using ThreadProc = void (*)(CThread* thread, void* userData);

    // Starts the thread at once. Failures are logged; the CThread then has no running thread. The
    // procedure receives this object: a procedure that uses it needs it to outlive the call.
    CThread(ThreadProc proc, void* userData, const CString& name);
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;
    // Neither stops nor joins the thread.
    ~CThread();

    // The thread, or a zero value when it could not be created.
    pthread_t getPThread() const;
    static pthread_t getCurrentPThread() { return pthread_self(); }

    // Names the calling thread: the UTF-8 bytes of the name, cut to the 15 that a thread name can hold
    // (never inside a character).
    static void setCurrentThreadName(const CString& name);

private:
    CThreadInternals* mInternals;
};
