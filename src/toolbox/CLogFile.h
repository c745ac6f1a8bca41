// The program log. Messages, warnings and errors go to the current log file, one time-stamped UTF-8 line
// at a time, each written and flushed at once under the log's lock; without a current log they go to
// standard output. Every line is then handed to the procedures registered for its kind (the alerts and
// the log window show them to the user).
//
// A warning or error is a block of two lines:
//     Mar 5, 2024 2:07pm *** ERROR ***
//     Mar 5, 2024 2:07pm CFile.cpp - error "No such file or directory" when removing file, in remove(), line:
//     80
// The " when ..." part is left out for an empty activity and the line part for line 0.
#pragma once

#include "toolbox/Types.h"

class CFile;
class CString;
class CLogFileInternals;

class CLogFile
{
public:
    // Opens a new log in the file: an old file there is removed and the file is created anew (exclusively,
    // mode 0644). When it can't be created, a line says so on standard error and the log drops every line.
    explicit CLogFile(const CFile& file);
    CLogFile(const CLogFile& other);
    CLogFile& operator=(const CLogFile& other);
    ~CLogFile();

    const CFile& getFile() const;
    // Whether the file could be created; a log that could not drops every line.
    bool isOpen() const;

    // The warning or error block, written to this log only.
    void logWarning(const CString& text, const CString& what, const char* sourceFile, const char* function,
                    UInt32 line) const;
    void logError(const CString& text, const CString& what, const char* sourceFile, const char* function,
                  UInt32 line) const;

private:
    friend struct SLogFileAccess;

    CLogFileInternals* mInternals;
};

// The current log; none until set. getLogFile answers null when there is none; the answer stays valid
// until the next setLogFile.
void setLogFile(const CLogFile& logFile);
const CLogFile* getLogFile();

void logMessage(const CString& text);
void logWarning(const CString& text, const CString& what, const char* sourceFile, const char* function,
                UInt32 line);
void logError(const CString& text, const CString& what, const char* sourceFile, const char* function,
              UInt32 line);
// Reports a failed result code with its text; what is the activity that failed, as a present participle
// ("removing file"), or empty.
void logErrorCode(ResultCode code, const CString& what, const char* sourceFile, const char* function,
                  UInt32 line);

// The warning and error channels for a line that is already built: the block in the log (or on standard
// output), then the procedures. Files and folders send their path lines through the error channel.
void logWarning(const CString& messageLine);
void logError(const CString& messageLine);

// One line in the current log only: no standard output, no procedures.
void logToFile(const CString& text);

// Procedures that receive every line of their kind, in registration order, on the reporting thread.
// Message and warning procedures get the line behind its time stamp and one blank; error procedures get
// the line alone. They show the user what happened: a warning or error reported with its source place
// reaches them as its text and activity only ("text (when removing file)"), the place going to the log.
// Register them at start-up, before other threads exist; there is no removal.
using LogProc = void (*)(const CString& text, void* userData);
void addMessageLogProc(LogProc proc, void* userData);
void addWarningLogProc(LogProc proc, void* userData);
void addErrorLogProc(LogProc proc, void* userData);

// Whether alerts for errors are to be held back (read by the alert procedures). False at start.
bool getSuppressErrorAlerts();
void setSuppressErrorAlerts(bool suppressErrorAlerts);

#define LogErrorCode(code, what) logErrorCode(code, what, __FILE__, __func__, __LINE__)
#define LogError(text, what) logError(text, what, __FILE__, __func__, __LINE__)
#define LogWarning(text, what) logWarning(text, what, __FILE__, __func__, __LINE__)
