// Fatal assertions: a broken precondition is a programming error. The handler reports where it happened
// and stops the process with SIGABRT. Each macro yields true when the check failed, so a check site can
// keep a fallback that runs only if the process survives the signal:
//     if (AssertFailIf(index >= count)) return nullptr;
#pragma once

#include "platform/MainLoop.h"
#include "toolbox/Types.h"

void handleAssertionFailure(ResultCode code, const char* sourceFile, const char* function, UInt32 line);

#define AssertFailIf(condition)                                                                             \
    ((condition) ? (handleAssertionFailure(kAssertFailedError, __FILE__, __func__, __LINE__), true) : false)
#define AssertFailIfNil(pointer)                                                                            \
    (((pointer) == nullptr) ? (handleAssertionFailure(kNilValueError, __FILE__, __func__, __LINE__), true)  \
                            : false)
#define AssertFailUnimplemented() handleAssertionFailure(kUnimplementedError, __FILE__, __func__, __LINE__)

// Reports with an explicit function name where __func__ would not name the operation (templates, lambdas).
#define AssertFailIfNamed(condition, function)                                                              \
    ((condition) ? (handleAssertionFailure(kAssertFailedError, __FILE__, function, __LINE__), true) : false)
#define AssertFailIfNilNamed(pointer, function)                                                             \
    (((pointer) == nullptr) ? (handleAssertionFailure(kNilValueError, __FILE__, function, __LINE__), true) \
                            : false)

// Code that owns state without locks (the database, posted event delivery) says so where it runs: in
// debug and test builds a call from another thread is a fatal assertion; optimised builds check nothing.
// A statement, not a value.
#ifndef NDEBUG
#define AssertMainThread() ((void)AssertFailIf(!platform::isMainThread()))
#else
#define AssertMainThread() ((void)0)
#endif
