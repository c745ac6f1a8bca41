// Reports of failed operations on a file or folder: the error line, then the item's path line. The macros
// put the calling function's source file, name and line in the error line.
#pragma once

#include "toolbox/CLogFile.h"

#include <cerrno>

template <typename TItem>
inline void reportPathError(const TItem& item, ResultCode result, const char* what, const char* sourceFile,
                            const char* function, UInt32 line)
{
    logErrorCode(result, CString(what), sourceFile, function, line);
    item.logPath(CString::mSpaceX4);
}

// After a system call that failed: reports errno's code and answers it.
template <typename TItem>
[[nodiscard]] inline ResultCode reportPathErrno(const TItem& item, const char* what, const char* sourceFile,
                                                const char* function, UInt32 line)
{
    ResultCode result = makePOSIXResultCode(errno);
    reportPathError(item, result, what, sourceFile, function, line);
    return result;
}

#define ReportPathError(item, result, what) reportPathError(item, result, what, __FILE__, __func__, __LINE__)
#define ReportPathErrno(item, what) reportPathErrno(item, what, __FILE__, __func__, __LINE__)
