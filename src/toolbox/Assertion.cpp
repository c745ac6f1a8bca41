#include "toolbox/Assertion.h"

#include "toolbox/CLogFile.h"
#include "toolbox/CString.h"

#include <csignal>
#include <cstdlib>

#include <execinfo.h>

namespace {

constexpr int kMaxBacktraceFrames = 256;

// Set while this thread reports a failure, so that a check failing inside the report itself goes straight
// to the signal instead of reporting again without end.
thread_local bool sReportingAssertion = false;

} // namespace

void handleAssertionFailure(ResultCode code, const char* sourceFile, const char* function, UInt32 line)
{
    if (!sReportingAssertion) {
        sReportingAssertion = true;

        logErrorCode(code, CString(), sourceFile, function, line);

        void* frames[kMaxBacktraceFrames];
        int frameCount = backtrace(frames, kMaxBacktraceFrames);
        char** symbols = backtrace_symbols(frames, frameCount);
        if (symbols != nullptr) {
            for (int i = 0; i < frameCount; i++)
                logMessage(CString(symbols[i]));
            std::free(symbols);
        } else
            logMessage(CString("Unable to retrieve backtrace symbols"));

        sReportingAssertion = false;
    }

    std::raise(SIGABRT);
}
