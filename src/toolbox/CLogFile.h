// The program log: message, warning and error lines with time stamps. Until the log file itself is
// built, lines go to standard output; the interface below is the one the program logs through.
#pragma once

#include "toolbox/Types.h"

class CString;

void logMessage(const CString& text);
void logWarning(const CString& text, const CString& what, const char* sourceFile, const char* function, UInt32 line);
void logError(const CString& text, const CString& what, const char* sourceFile, const char* function, UInt32 line);
// Reports a failed result code; what is the activity that failed, as a present participle.
void logErrorCode(ResultCode code, const CString& what, const char* sourceFile, const char* function, UInt32 line);
// The error channel for a line that is already built (a file or folder value's path line after its error).
void logError(const CString& messageLine);

#define LogErrorCode(code, what) logErrorCode(code, what, __FILE__, __func__, __LINE__)
#define LogError(text, what) logError(text, what, __FILE__, __func__, __LINE__)
#define LogWarning(text, what) logWarning(text, what, __FILE__, __func__, __LINE__)
