// Writing database files on the write thread: whole files beside the target, renamed over it.
#include "library/CDatabase.h"
#include "library/CDatabaseInternal.h"
#include "library/CDatabaseUI.h"
#include "library/CDatabaseWriteSlices.h"
#include "library/MediaAssetAnalyzerHooks.h"
#include "platform/FileReplacement.h"
#include "toolbox/Assertion.h"
#include "toolbox/CFileWriter.h"
#include "toolbox/CLogFile.h"
#include "toolbox/ResultCodes.h"
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace database;

namespace {

// Whether the file is a whole archive: its trailer accounts for every byte after the objects.
bool sIsCompleteArchive(const CFile& file)
{
    std::string path = file.getPath().getString(CFilesystemPath::kStylePOSIX).getUTF8String();
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    // The header and the trailer are all the binary property-list reader needs to tell a whole list.
    off_t size = ::lseek(descriptor, 0, SEEK_END);
    UInt8 header[kBinaryPropertyListHeaderSize];
    UInt8 trailer[kBinaryPropertyListTrailerSize];
    bool complete = (size >= off_t(sizeof(header) + sizeof(trailer))) &&
                    (::pread(descriptor, header, sizeof(header), 0) == ssize_t(sizeof(header))) &&
                    (::pread(descriptor, trailer, sizeof(trailer), size - off_t(sizeof(trailer))) ==
                     ssize_t(sizeof(trailer))) &&
                    CBinaryPropertyListReader::isWhole(header, trailer, UInt64(size));
    ::close(descriptor);
    return complete;
}

// The interface tells the user in words of its own; the log has the error all the same.
void sLogSaveFailure(const CString& text, bool told)
{
    const CString activity("saving the database");
    const CLogFile* log = getLogFile();
    if (!told)
        LogError(text, activity);
    else if (log != nullptr)
        log->logError(text, activity, __FILE__, __func__, __LINE__);
}

} // namespace

namespace database {

CDatabaseWriteThread::CDatabaseWriteThread(const CFileX& file, bool isLocal, const CString& machineID)
    : CThreadX(CString("Database Write"), kFlagsNone), mSerial(sNextThreadSerial()), mFile(file),
      mIsLocal(isLocal), mKeepUnreadableFile(isLocal && !sState().mUnreadableLocalPath.empty() &&
                                             (sState().mUnreadableLocalPath == sPathOf(file)))
{
    const SDatabaseState& state = sState();
    mLibraryCount = state.mLibraries.getCount();
    mSetCount = state.mSets.getCount();
    for (UInt32 i = 0; i < mLibraryCount; i++)
        mStartCounts.push_back({state.mLibraries[i], state.mLibraries[i]->getModificationCount()});
    for (UInt32 i = 0; i < mSetCount; i++)
        mStartCounts.push_back({state.mSets[i], state.mSets[i]->getModificationCount()});
    mSlices = std::make_unique<CDatabaseWriteSlices>(*this, machineID);
}

CDatabaseWriteThread::~CDatabaseWriteThread()
{
    // A thread still waiting for bytes that will not come gives up, and leaves no file.
    stop();
}

void CDatabaseWriteThread::forgetCollection(const CMediaAssetCollection* collection)
{
    std::erase_if(mStartCounts,
                  [collection](const SStartCount& start) { return start.mCollection == collection; });
}

void CDatabaseWriteThread::startSlices()
{
    mSlices->start();
}

void CDatabaseWriteThread::finishSlices()
{
    mSlices->finish();
}

void CDatabaseWriteThread::handOverBytes(std::vector<UInt8>&& bytes)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mGivenUp.load(std::memory_order_relaxed))
        return;
    mWaitingByteCount += bytes.size();
    mWaitingBytes.push_back(std::move(bytes));
    mChanged.notify_all();
}

void CDatabaseWriteThread::endBytes(ResultCode error)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mBytesEnded = true;
    mBytesError = error;
    mChanged.notify_all();
}

bool CDatabaseWriteThread::hasRoomForBytes() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return (mWaitingByteCount < kMostWaitingBytes) || mGivenUp.load(std::memory_order_relaxed);
}

void CDatabaseWriteThread::waitForRoomForBytes()
{
    std::unique_lock<std::mutex> lock(mMutex);
    mChanged.wait(lock, [this] {
        return (mWaitingByteCount < kMostWaitingBytes) || mGivenUp.load(std::memory_order_relaxed);
    });
}

void CDatabaseWriteThread::giveUp()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mGivenUp.store(true, std::memory_order_release);
    mWaitingBytes.clear();
    mWaitingByteCount = 0;
    mChanged.notify_all();
}

bool CDatabaseWriteThread::writeBytes(const CFile& file)
{
    CFileWriter writer(file);
    ResultCode result = writer.open(false, true, false);
    if (result != kNoError) {
        LogErrorCode(result, CString("opening archive"));
        mError = result;
        giveUp();
        return false;
    }
    for (;;) {
        std::vector<UInt8> bytes;
        {
            std::unique_lock<std::mutex> lock(mMutex);
            // Stop is asked for while bytes are still to come only when the write is abandoned (the
            // database goes away): the end of the bytes is always waited for otherwise.
            while (mWaitingBytes.empty() && !mBytesEnded && !shouldStop())
                mChanged.wait_for(lock, std::chrono::milliseconds(10));
            if (mWaitingBytes.empty()) {
                if (!mBytesEnded) {
                    lock.unlock();
                    mError = kParamError;
                    giveUp();
                    (void)writer.close();
                    return false;
                }
                break;
            }
            bytes = std::move(mWaitingBytes.front());
            mWaitingBytes.pop_front();
            mWaitingByteCount -= bytes.size();
            mChanged.notify_all();
        }
        result = writer.write(bytes.data(), bytes.size());
        if (result != kNoError) {
            LogErrorCode(result, CString("writing archive"));
            mError = result;
            giveUp();
            (void)writer.close();
            return false;
        }
    }
    result = writer.close();
    if (result != kNoError) {
        LogErrorCode(result, CString("closing archive"));
        mError = result;
        return false;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    if (mBytesError != kNoError) {
        // The archive could not be made whole; the main thread has said why in the log.
        mError = mBytesError;
        return false;
    }
    return true;
}

bool CDatabaseWriteThread::keepUnreadableFileAside(const std::string& targetPath)
{
    // A copy kept aside before is never replaced: this one takes the next free name.
    std::string keptPath;
    int error = 0;
    if (!platform::keepFileAsideUnderFreeName(targetPath, targetPath + kUnreadableFileSuffix, keptPath,
                                              error)) {
        mError = makePOSIXResultCode(error);
        LogErrorCode(mError, CString("keeping the unreadable file"));
        sFileOf(mFile).logPath(CString("    "));
        return false;
    }
    if (!keptPath.empty())
        LogWarning(CString("The database file that could not be read whole is kept as \"") +
                       CString(keptPath) + CString("\"; a new file takes its place."),
                   CString(targetPath));
    return true;
}

void CDatabaseWriteThread::doWork()
{
    // The archive goes to a new file beside the target, which it replaces only once complete and on the disk.
    std::string targetPath = sPathOf(mFile);
    std::string temporaryPath;
    int error = 0;
    // Files of writes killed before are removed; a write of another process still holds its own locked.
    if (int removed = platform::removeStaleTemporaryFiles(targetPath))
        logMessage(CString("Database - Removed ") + CString(UInt32(removed)) +
                   CString(" temporary files left by an interrupted save."));
    int lock = -1;
    struct stat status;
    bool targetExisted = ::stat(targetPath.c_str(), &status) == 0;
    if (!platform::makeTemporaryFileBeside(targetPath, temporaryPath, error, &lock)) {
        mError = makePOSIXResultCode(error);
        LogErrorCode(mError, CString("creating temporary file"));
        sFileOf(mFile).logPath(CString("    "));
        giveUp();
    } else {
        CFile temporaryFile{CFilesystemPath(CString(temporaryPath))};
        if (!writeBytes(temporaryFile))
            platform::removeTemporaryFile(temporaryPath);
        else if (!sIsCompleteArchive(temporaryFile)) {
            mError = kParamError;
            LogErrorCode(mError, CString("checking archive"));
            platform::removeTemporaryFile(temporaryPath);
        } else if (mKeepUnreadableFile && !keepUnreadableFileAside(targetPath)) {
            platform::removeTemporaryFile(temporaryPath);
        } else if (!targetExisted && !platform::setCreatedFilePermissions(temporaryPath, error)) {
            // The new file would be private to the owner, unlike every other file the program makes.
            mError = makePOSIXResultCode(error);
            LogErrorCode(mError, CString("setting permissions of new file"));
            sFileOf(mFile).logPath(CString("    "));
            platform::removeTemporaryFile(temporaryPath);
        } else if (!platform::replaceFileWithTemporaryFile(temporaryPath, targetPath, error)) {
            mError = makePOSIXResultCode(error);
            LogErrorCode(mError, CString("replacing contents of file"));
            sFileOf(mFile).logPath(CString("    "));
        } else
            mSucceeded = true;
        platform::releaseTemporaryFileLock(lock);
    }
    sPostEnded(kDatabaseWriteEndedEventKind, kDatabaseWriteSavedParameter, mSucceeded,
               kDatabaseWriteThreadParameter, mSerial);
}

void reportFileNotWritten(const CFileX& file, ResultCode error)
{
    // A thread that could not even start has no error of its own.
    if (error == kNoError)
        error = kParamError;
    const CString path(sPathOf(file));
    sLogSaveFailure(CString("The database could not be saved: the file \"") + path +
                        CString("\" could not be written: ") + getErrorDescription(error),
                    CDatabaseUI::reportDatabaseFileNotWritten(path, error));
}

} // namespace database

void CDatabase::startWrite(const CFileX& file, bool isLocal)
{
    AssertMainThread();
    waitUntilIdle();
    CDatabaseStaticClass& handler = sHandler();
    CMediaAssetAnalyzerHooks::park();
    handler.mWriteThread = new CDatabaseWriteThread(file, isLocal, getUniqueMachineID());
    CDatabaseWriteThread* thread = handler.mWriteThread;
    if (thread->start() != kNoError)
        sPostEnded(kDatabaseWriteEndedEventKind, kDatabaseWriteSavedParameter, false,
                   kDatabaseWriteThreadParameter, thread->getSerial());
    else
        thread->startSlices();
    sSend(kDatabaseWriteStartedEventKind);
}

bool CDatabase::lastSaveFailed()
{
    AssertMainThread();
    return sState().mLastSaveFailed;
}

bool CDatabase::needsSaving()
{
    AssertMainThread();
    const SDatabaseState& state = sState();
    if ((state.mLibraries.getCount() != state.mSavedLibraryCount) ||
        (state.mSets.getCount() != state.mSavedSetCount))
        return true;
    for (UInt32 i = 0; i < state.mLibraries.getCount(); i++) {
        if (state.mLibraries[i]->isModified())
            return true;
    }
    for (UInt32 i = 0; i < state.mSets.getCount(); i++) {
        if (state.mSets[i]->isModified())
            return true;
    }
    return false;
}

void CDatabase::save()
{
    AssertMainThread();
    if (isBusy()) {
        sHandler().mSaveRequested = true;
        return;
    }
    if (!needsSaving())
        return;
    ResultCode error = kNoError;
    CString unmadeFolder;
    CFileX file = findLocalDatabaseFile(true, &error, &unmadeFolder);
    if (error != kNoError) {
        // Nothing is written anywhere else: a file elsewhere would not be found at the next launch. The
        // changes stay unsaved, so that quitting asks about them.
        sState().mLastSaveFailed = true;
        CString text = CString("The database could not be saved: the folder \"") + unmadeFolder +
                       CString("\" could not be made: ") + getErrorDescription(error);
        sLogSaveFailure(text, CDatabaseUI::reportDatabaseFolderNotMade(unmadeFolder, error));
        return;
    }
    const std::string& unreadablePath = sState().mUnreadableLocalPath;
    if (!unreadablePath.empty() && (unreadablePath == sPathOf(file)) && file.exists() &&
        !CDatabaseUI::confirmReplaceUnreadableDatabase(file)) {
        // The user's whole library may still be in that file: it stays as it is, and so do the changes.
        LogWarning(
            CString("The database file could not be read at launch, and the user chose not to save over "
                    "it."),
            CString(sPathOf(file)));
        return;
    }
    startWrite(file, true);
}
