#include "toolbox/Assertion.h"

#include <csignal>
#include <cstdio>

// Minimal reporting until the log file exists: the code, where, and then the abort signal.
void handleAssertionFailure(ResultCode code, const char* sourceFile, const char* function, UInt32 line)
{
    const char* slash = sourceFile;
    for (const char* p = sourceFile; *p != 0; p++)
        if (*p == '/')
            slash = p + 1;
    std::fprintf(stderr, "*** ERROR ***\n%s - error \"Domain: '%c%c%c%c', Error: '%c%c%c%c'\", in %s(), line: %u\n",
                 slash, char(code >> 56), char(code >> 48), char(code >> 40), char(code >> 32), char(code >> 24),
                 char(code >> 16), char(code >> 8), char(code), function, line);
    std::fflush(stderr);
    std::raise(SIGABRT);
}
