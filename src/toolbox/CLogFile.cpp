#include "toolbox/CLogFile.h"

#include "toolbox/CString.h"

#include <cstdio>

// Provisional: lines go to standard output until the log file is built.

void logMessage(const CString& text)
{
    std::printf("%s\n", text.getUTF8String().c_str());
    std::fflush(stdout);
}

void logWarning(const CString& text, const CString& what, const char* sourceFile, const char* function, UInt32 line)
{
    std::printf("*** WARNING ***\n%s - warning \"%s\" when %s, in %s(), line: %u\n", sourceFile,
                text.getUTF8String().c_str(), what.getUTF8String().c_str(), function, line);
    std::fflush(stdout);
}

void logError(const CString& text, const CString& what, const char* sourceFile, const char* function, UInt32 line)
{
    std::printf("*** ERROR ***\n%s - error \"%s\" when %s, in %s(), line: %u\n", sourceFile,
                text.getUTF8String().c_str(), what.getUTF8String().c_str(), function, line);
    std::fflush(stdout);
}

void logError(const CString& messageLine)
{
    std::printf("*** ERROR ***\n%s\n", messageLine.getUTF8String().c_str());
    std::fflush(stdout);
}

void logErrorCode(ResultCode code, const CString& what, const char* sourceFile, const char* function, UInt32 line)
{
    logError(CString::withFormat("Domain: '%c%c%c%c', Error: %d", char(code >> 56), char(code >> 48),
                                 char(code >> 40), char(code >> 32), SInt32(code)),
             what, sourceFile, function, line);
}
