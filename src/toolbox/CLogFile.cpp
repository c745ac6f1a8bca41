#include "toolbox/CLogFile.h"

#include "platform/FileDescriptors.h"
#include "toolbox/CArray.h"
#include "toolbox/CFile.h"
#include "toolbox/CLock.h"
#include "toolbox/CString.h"
#include "toolbox/Date.h"
#include "toolbox/ReferenceCountable.h"
#include "toolbox/ResultCodes.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The stamp of every line: "Mar 5, 2024 2:07pm" in the local time zone.
std::string sStamp()
{
    return formatDateTime(SGregorianDate(getCurrentUniversalTime()), kDateTimeStyleMedium,
                          kDateTimeStyleShort)
        .getUTF8String();
}

// "CFile.cpp - error "text" when removing file, in remove(), line: 80"
std::string sMessageLine(const char* kind, const CString& text, const CString& what, const char* sourceFile,
                         const char* function, UInt32 line)
{
    const char* fileName = (sourceFile != nullptr) ? sourceFile : "";
    if (const char* slash = std::strrchr(fileName, '/'))
        fileName = slash + 1;

    std::string messageLine = std::string(fileName) + " - " + kind + " \"" + text.getUTF8String() + "\"";
    if (!what.isEmpty())
        messageLine += " when " + what.getUTF8String();
    messageLine += std::string(", in ") + ((function != nullptr) ? function : "") + "()";
    if (line != 0)
        messageLine += ", line: " + std::to_string(line);
    return messageLine;
}

// What the user is told of the same report (the log window, an alert): what happened, without where in
// the program it was noticed: "text (when removing file)".
std::string sUserLine(const CString& text, const CString& what)
{
    std::string userLine = text.getUTF8String();
    if (!what.isEmpty())
        userLine += " (when " + what.getUTF8String() + ")";
    return userLine;
}

// Standard output has no lock of its own beyond the stream's: a whole block goes out in one call.
void sPrint(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

} // namespace

// The log writes through its own descriptor rather than a CFileWriter: a writer reports its failures
// through the log, which would then re-enter the log's lock while it is held.
class CLogFileInternals : public TReferenceCountable<CLogFileInternals>
{
public:
    explicit CLogFileInternals(const CFile& file) : mFile(file), mDescriptor(-1), mOpenResult(kNoError) {}
    ~CLogFileInternals() override
    {
        if (mDescriptor >= 0)
            close(mDescriptor);
    }

    void open()
    {
        if (mFile.exists())
            (void)mFile.remove();

        // Created anew and exclusively: never a file that appeared in the meantime nor one a link points to.
        std::string path = mFile.getPath().getString(CFilesystemPath::kStylePOSIX).getUTF8String();
        int error = 0;
        mDescriptor = platform::openFile(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644, false, error);
        if (mDescriptor < 0) {
            mOpenResult = makePOSIXResultCode(error);
            std::fprintf(stderr, "Unable to open log file at %s\n", path.c_str());
        }
    }

    // One stamped line, formatted and written under the lock. The descriptor has no buffer of its own, so
    // the line is in the file once written. A failed write is dropped: the log can't report about itself.
    void writeLine(const std::string& text)
    {
        if (mOpenResult != kNoError)
            return;

        mLock.lock();
        std::string line = sStamp() + " " + text + "\n";
        const char* bytes = line.data();
        size_t remaining = line.size();
        while (remaining > 0) {
            ssize_t written = write(mDescriptor, bytes, remaining);
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            bytes += written;
            remaining -= size_t(written);
        }
        mLock.unlock();
    }

    // The two lines of a block are locked separately: another thread's line may come between them.
    void writeBlock(const char* title, const std::string& messageLine)
    {
        writeLine(title);
        writeLine(messageLine);
    }

    CFile mFile;
    int mDescriptor;
    CLock mLock;
    ResultCode mOpenResult;
};

// The file-local functions below reach the internals of log handles through this.
struct SLogFileAccess
{
    static CLogFileInternals* getInternals(const CLogFile& logFile) { return logFile.mInternals; }
};

namespace {

// The current log. The holder outlives every other static object; the log itself is released at exit.
struct SCurrentLog
{
    std::mutex mLock;
    CLogFile* mLogFile = nullptr;
};

SCurrentLog& sCurrentLog()
{
    static SCurrentLog* currentLog = new SCurrentLog;
    return *currentLog;
}

struct SCurrentLogReleaser
{
    ~SCurrentLogReleaser()
    {
        SCurrentLog& currentLog = sCurrentLog();
        std::lock_guard<std::mutex> guard(currentLog.mLock);
        delete currentLog.mLogFile;
        currentLog.mLogFile = nullptr;
    }
} sCurrentLogReleaser;

// A reference to the current log's internals (the caller releases it), or null. Holding a reference keeps
// the log open while setLogFile replaces it on another thread.
CLogFileInternals* sCopyCurrentLog()
{
    SCurrentLog& currentLog = sCurrentLog();
    std::lock_guard<std::mutex> guard(currentLog.mLock);
    return (currentLog.mLogFile != nullptr)
               ? SLogFileAccess::getInternals(*currentLog.mLogFile)->addReference()
               : nullptr;
}

struct SLogProcInfo
{
    LogProc mProc;
    void* mUserData;
};

// Created on their first registration; they only grow.
TNArray<SLogProcInfo>* sMessageLogProcs = nullptr;
TNArray<SLogProcInfo>* sWarningLogProcs = nullptr;
TNArray<SLogProcInfo>* sErrorLogProcs = nullptr;

std::atomic<bool> sSuppressErrorAlerts{false};

void sAddLogProc(TNArray<SLogProcInfo>*& list, LogProc proc, void* userData)
{
    if (list == nullptr)
        list = new TNArray<SLogProcInfo>;
    list->add(SLogProcInfo{proc, userData});
}

// Calls the procedures with the text; the stamp (when wanted) is taken before the first call unless the
// caller already has one.
void sCallLogProcs(TNArray<SLogProcInfo>* list, bool stamped, std::string& stamp, const std::string& text)
{
    if ((list == nullptr) || list->isEmpty())
        return;
    if (stamped && stamp.empty())
        stamp = sStamp();
    CString line(stamped ? stamp + " " + text : text);
    for (UInt32 i = 0; i < list->getCount(); i++) {
        const SLogProcInfo& info = list->getAt(i);
        info.mProc(line, info.mUserData);
    }
}

// The block of a warning or error: in the current log as two lines, else on standard output between
// empty lines; then the procedures, which show the user's line.
void sLogBlock(const char* title, const std::string& messageLine, const std::string& userLine,
               TNArray<SLogProcInfo>* procs, bool stampedForProcs)
{
    std::string stamp;
    if (CLogFileInternals* log = sCopyCurrentLog()) {
        log->writeBlock(title, messageLine);
        log->removeReference();
    } else {
        stamp = sStamp();
        sPrint("\n" + stamp + ": " + title + "\n" + stamp + ": " + messageLine + "\n\n");
    }
    sCallLogProcs(procs, stampedForProcs, stamp, userLine);
}

constexpr const char* kWarningTitle = "*** WARNING ***";
constexpr const char* kErrorTitle = "*** ERROR ***";

} // namespace

CLogFile::CLogFile(const CFile& file) : mInternals(new CLogFileInternals(file))
{
    mInternals->open();
}

bool CLogFile::isOpen() const
{
    return mInternals->mOpenResult == kNoError;
}

CLogFile::CLogFile(const CLogFile& other) : mInternals(other.mInternals->addReference()) {}

CLogFile& CLogFile::operator=(const CLogFile& other)
{
    CLogFileInternals* previous = mInternals;
    mInternals = other.mInternals->addReference();
    previous->removeReference();
    return *this;
}

CLogFile::~CLogFile()
{
    mInternals->removeReference();
}

const CFile& CLogFile::getFile() const
{
    return mInternals->mFile;
}

void CLogFile::logWarning(const CString& text, const CString& what, const char* sourceFile,
                          const char* function, UInt32 line) const
{
    mInternals->writeBlock(kWarningTitle, sMessageLine("warning", text, what, sourceFile, function, line));
}

void CLogFile::logError(const CString& text, const CString& what, const char* sourceFile,
                        const char* function, UInt32 line) const
{
    mInternals->writeBlock(kErrorTitle, sMessageLine("error", text, what, sourceFile, function, line));
}

void setLogFile(const CLogFile& logFile)
{
    CLogFile* replacement = new CLogFile(logFile);
    CLogFile* previous;
    {
        SCurrentLog& currentLog = sCurrentLog();
        std::lock_guard<std::mutex> guard(currentLog.mLock);
        previous = currentLog.mLogFile;
        currentLog.mLogFile = replacement;
    }
    delete previous;
}

const CLogFile* getLogFile()
{
    SCurrentLog& currentLog = sCurrentLog();
    std::lock_guard<std::mutex> guard(currentLog.mLock);
    return currentLog.mLogFile;
}

void logMessage(const CString& text)
{
    std::string stamp;
    std::string textUTF8 = text.getUTF8String();
    if (CLogFileInternals* log = sCopyCurrentLog()) {
        log->writeLine(textUTF8);
        log->removeReference();
    } else {
        stamp = sStamp();
        sPrint(stamp + ": " + textUTF8 + "\n");
    }
    sCallLogProcs(sMessageLogProcs, true, stamp, textUTF8);
}

void logWarning(const CString& text, const CString& what, const char* sourceFile, const char* function,
                UInt32 line)
{
    sLogBlock(kWarningTitle, sMessageLine("warning", text, what, sourceFile, function, line),
              sUserLine(text, what), sWarningLogProcs, true);
}

void logError(const CString& text, const CString& what, const char* sourceFile, const char* function,
              UInt32 line)
{
    sLogBlock(kErrorTitle, sMessageLine("error", text, what, sourceFile, function, line),
              sUserLine(text, what), sErrorLogProcs, false);
}

void logErrorCode(ResultCode code, const CString& what, const char* sourceFile, const char* function,
                  UInt32 line)
{
    logError(getErrorDescription(code), what, sourceFile, function, line);
}

void logWarning(const CString& messageLine)
{
    const std::string line = messageLine.getUTF8String();
    sLogBlock(kWarningTitle, line, line, sWarningLogProcs, true);
}

void logError(const CString& messageLine)
{
    const std::string line = messageLine.getUTF8String();
    sLogBlock(kErrorTitle, line, line, sErrorLogProcs, false);
}

void logToFile(const CString& text)
{
    if (CLogFileInternals* log = sCopyCurrentLog()) {
        log->writeLine(text.getUTF8String());
        log->removeReference();
    }
}

void addMessageLogProc(LogProc proc, void* userData)
{
    sAddLogProc(sMessageLogProcs, proc, userData);
}
void addWarningLogProc(LogProc proc, void* userData)
{
    sAddLogProc(sWarningLogProcs, proc, userData);
}
void addErrorLogProc(LogProc proc, void* userData)
{
    sAddLogProc(sErrorLogProcs, proc, userData);
}

bool getSuppressErrorAlerts()
{
    return sSuppressErrorAlerts.load(std::memory_order_relaxed);
}
void setSuppressErrorAlerts(bool suppressErrorAlerts)
{
    sSuppressErrorAlerts.store(suppressErrorAlerts, std::memory_order_relaxed);
}
