// Writing database files on the write thread: whole files beside the target, renamed over it.
#include "framework/SDictionaryStorage.h"
#include "library/CDatabase.h"
#include "library/CDatabaseInternal.h"
#include "library/CDatabaseUI.h"
#include "library/MediaAssetAnalyzerHooks.h"
#include "platform/FileReplacement.h"
#include "toolbox/Assertion.h"
#include "toolbox/CLogFile.h"
#include "toolbox/ResultCodes.h"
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

void sCountLibrary(const CMediaAssetLibrary& library, CStoredTreeRead::SCounts& counts)
{
    counts.mLibraries++;
    counts.mAssets += library.getNumMediaAssets();
    for (UInt32 i = 0; i < library.getNumChildren(); i++)
        sCountLibrary(*library.getChildAtIndex(i), counts);
}

void sCountSet(const CMediaAssetSet& set, CStoredTreeRead::SCounts& counts)
{
    counts.mSets++;
    counts.mSetMemberships += set.getNumMediaAssets();
    for (UInt32 i = 0; i < set.getNumChildren(); i++)
        sCountSet(*set.getChildAtIndex(i), counts);
}

} // namespace

namespace database {

bool CDatabaseWriteThread::write(const CFile& file)
{
    const SDatabaseState& state = sState();
    CArchive archive(file, 0, 3);
    progress(CString("Opening archive..."), 0.05f);
    ResultCode result = archive.openWriteArchive();
    if (result != kNoError) {
        LogErrorCode(result, CString("opening archive"));
        mError = result;
        return false;
    }
    std::unique_ptr<SDictionaryStorage, void (*)(SDictionaryStorage*)> storage(
        SDictionaryStorage::createForWriteArchive(&archive), [](SDictionaryStorage* s) { s->dispose(); });
    CDictionaryX& root = archive.getRootDictionary();

    progress(CString("Storing machine ID..."), 0.1f);
    root.setString(sMachineIDKey, mMachineID);

    // Each list is stored as one array (none when it is empty), its progress running from start over span.
    auto storeArray = [&](const CString& key, const auto& list, UInt32 count, const CString& text,
                          Float32 start, Float32 span) {
        if (count == 0)
            return;
        CArrayX array = archive.newArray();
        for (UInt32 i = 0; i < count; i++) {
            progress(text, start + Float32(i) * span / Float32(count));
            array += list[i]->writeToDictionary(*storage);
        }
        root.setArray(key, array);
    };

    storeArray(sSourcesKey, state.mSources, state.mSources.getCount(), CString("Storing database sources..."),
               0.1f, 0.2f);

    sLogTimed(CString("Storing libraries... "));
    storeArray(sObjectLibrariesKey, state.mLibraries, mLibraryCount, CString("Storing libraries..."), 0.333f,
               0.333f);

    sLogTimed(CString("Storing sets... "));
    storeArray(sObjectSetsKey, state.mSets, mSetCount, CString("Storing sets..."), 0.667f, 0.333f);

    // What was stored, counted the way a read counts what it makes: a later read that made less knows it
    // did not read the whole file.
    CStoredTreeRead::SCounts counts;
    for (UInt32 i = 0; i < mLibraryCount; i++)
        sCountLibrary(*state.mLibraries[i], counts);
    for (UInt32 i = 0; i < mSetCount; i++)
        sCountSet(*state.mSets[i], counts);
    root.setUInt64(sAssetCountKey, counts.mAssets);
    root.setUInt64(sLibraryCountKey, counts.mLibraries);
    root.setUInt64(sSetCountKey, counts.mSets);
    root.setUInt64(sSetMembershipCountKey, counts.mSetMemberships);

    result = archive.closeWriteArchive();
    if (result != kNoError) {
        LogErrorCode(result, CString("closing archive"));
        mError = result;
        return false;
    }
    sLogTimed(CString("Done "));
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
    logMessage(CString("Database - Writing DB to file..."));
    sLogPathLine(mFile);
    mLibraryCount = sState().mLibraries.getCount();
    mSetCount = sState().mSets.getCount();

    progress(CString("Creating archive..."), 0.0f);
    sLogTimed(CString("Creating archive..."));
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
    } else {
        CFile temporaryFile{CFilesystemPath(CString(temporaryPath))};
        if (!write(temporaryFile))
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
