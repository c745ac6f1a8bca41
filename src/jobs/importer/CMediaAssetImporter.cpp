/*
 * Imports folders and files into libraries in small steps, using the queue as a stack: the last
 * record is the one in work. start sorts the queue and notes which folders it holds; the timer
 * then calls doWork, which repeats doOneStep until its time slice ends. A record is walked if its
 * mode asks for it, then has its existing names listed, then gives up its files one at a time, and
 * leaves the queue with the last of them. Listeners are called in the middle of this and may
 * queue, pause or stop, so mInStep, mStopAsked and mPaused decide when their request takes effect.
 */
#include "jobs/importer/CMediaAssetImporter.h"

#include "framework/CDictionaryX.h"
#include "framework/CFolderX.h"
#include "framework/CHYApplication.h"
#include "jobs/importer/ImportFileIdentification.h"
#include "jobs/importer/ImportGrouping.h"
#include "library/CMediaAssetLibrary.h"
#include "platform/TextServices.h"
#include "toolbox/Assertion.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <limits>

namespace {

constexpr double kForever = std::numeric_limits<double>::infinity();

// The device and inode of the folder the path leads to (links followed); false when it can't be looked at.
bool sGetFolderIdentity(const CString& path, std::pair<UInt64, UInt64>& identity)
{
    struct stat status;
    if (::stat(path.getUTF8String().c_str(), &status) != 0)
        return false;
    identity = {UInt64(status.st_dev), UInt64(status.st_ino)};
    return true;
}

// stat follows links, so a real folder would pass too; walkFolder asks only about entries listed
// as files. A link whose target is gone makes stat fail and stays a file.
bool sIsLinkToFolder(const CFileX& file)
{
    struct stat status;
    return (::stat(file.getURL().getFilesystemPath().getUTF8String().c_str(), &status) == 0) &&
           S_ISDIR(status.st_mode);
}

// The key under which listExistingNames stores a name and doFileStep looks it up. Both sides must
// use it: "é" may be stored as U+00E9 or as "e" with U+0301, and decomposition gives both the
// second form. Case is kept, so names that differ in case have different keys.
std::u16string sCanonicalKey(const CString& name)
{
    std::u16string units(name.getLength(), u'\0');
    for (UInt32 i = 0; i < name.getLength(); i++)
        units[i] = char16_t(name.getCharacterAtIndex(i));
    if (platform::isNormalized(units.data(), units.size(), platform::NormalForm::kNFD))
        return units;
    platform::TextUnits normalized;
    platform::normalize(units.data(), units.size(), platform::NormalForm::kNFD, normalized);
    return normalized;
}

int sCompareRecords(ImportLibraryRecord* record1, ImportLibraryRecord* record2, void*)
{
    return CMediaAssetImporter::compareQueuePaths(record1->mFolderPath, record2->mFolderPath);
}

bool sFileGoesBefore(const std::unique_ptr<CFileX>& file1, const std::unique_ptr<CFileX>& file2)
{
    return file1->compare(*file2) < 0;
}

// Entries before the start index stay where they are. doFileStep moves files out of the vector and
// leaves null pointers there, which the comparison would dereference.
void sSortFiles(std::vector<std::unique_ptr<CFileX>>& files, size_t from)
{
    std::stable_sort(files.begin() + std::ptrdiff_t(from), files.end(), sFileGoesBefore);
}

} // namespace

// MARK: Records

ImportLibraryRecord::ImportLibraryRecord(CMediaAssetLibrary* library, UInt32 mode)
    : mLibrary(library), mFolderPath(library->getLocation().getPath()), mMode(mode)
{
}

ImportLibraryRecord::~ImportLibraryRecord() = default;

// MARK: The job

CMediaAssetImporter::CMediaAssetImporter() : CThreadX(CString("Media Asset Importer"), kFlagsCooperative) {}

CMediaAssetImporter::~CMediaAssetImporter()
{
    // Not stop, which inside a step would only note the request. Finishing the records sends
    // events, so the listener and the libraries must still exist here.
    stopNow();
}

void CMediaAssetImporter::setListener(CEventHandler* listener, UInt8 options)
{
    mState.mListener = listener;
    mState.mOptions = options;
}

void CMediaAssetImporter::addLibraryToImport(CMediaAssetLibrary* library, UInt32 mode,
                                             const TPtrArray<CFileX*>* files)
{
    if (AssertFailIfNil(library))
        return;
    auto* record = new ImportLibraryRecord(library, mode);
    if (files != nullptr) {
        // The files are copied, so the caller keeps its own array and objects.
        for (UInt32 i = 0; i < files->getCount(); i++)
            record->mFiles.push_back(std::make_unique<CFileX>(*(*files)[i]));
        sSortFiles(record->mFiles, 0);
    }
    // Not sorted here: the new record stays last, and so next in turn, until start or a folder
    // walk sorts the queue.
    queueRecord(record);
}

ResultCode CMediaAssetImporter::start()
{
    if (AssertFailIfNil(mState.mListener))
        return kNoError;

    if (mQueue.getCount() == 0) {
        CEvent event(kImporterFinishedEventKind);
        event.setObjectParameter(kImporterAssetsParameter, &mState.mImportedAssets);
        sendToListener(event);
        return kNoError;
    }

    sortQueue();
    mState.mImportedAssets.removeAll();
    mState.mFilesProcessed = 0;
    // The folders of this import are those queued now; a previous import's walk no longer counts.
    mQueuedFolders.clear();
    // A folder that can't be looked at is left out of the set, so it takes no part in the test for
    // folders met twice.
    for (UInt32 i = 0; i < mQueue.getCount(); i++) {
        std::pair<UInt64, UInt64> identity;
        if (sGetFolderIdentity(mQueue[i]->mFolderPath, identity))
            mQueuedFolders.insert(identity);
    }

    // A job that finished, paused or stopped earlier is only parked, so it needs waking and not a
    // second start.
    if (CThreadX::isRunning())
        sleep(0);
    else
        (void)CThreadX::start();

    sendToListener(CEvent(kImporterStartedEventKind));
    return kNoError;
}

bool CMediaAssetImporter::isRunning() const
{
    // The queue has to be asked as well, because a job that runs out of work is parked and not
    // ended.
    return CThreadX::isRunning() && (mQueue.getCount() > 0);
}

void CMediaAssetImporter::pause()
{
    // The flag ends the loop of a doWork under way, which the sleep alone would not do. doWork
    // clears it on its next call, so waking the job is all that resuming takes.
    mPaused = true;
    sleepUntil(kForever);
}

void CMediaAssetImporter::stop(const CCondition*)
{
    // Inside a step the current record is still in use: the stop waits for the end of the file.
    if (mInStep) {
        mStopAsked = true;
        return;
    }
    stopNow();
}

void CMediaAssetImporter::stopNow()
{
    // The last item is read anew on each pass, since finishRecord calls the listener. The record
    // is detached before that call: a listener that calls stop again then empties the rest of the
    // queue without meeting this record, and the outer loop finds nothing left.
    while (mQueue.getCount() > 0) {
        ImportLibraryRecord* record = mQueue.getLastItem();
        mQueue.detachAtIndex(mQueue.getCount() - 1);
        record->mPendingFiles.clear();
        finishRecord(*record);
        delete record;
    }
    sleepUntil(kForever);
}

void CMediaAssetImporter::doWork()
{
    // A warning shown in an alert (the user's choice for import problems) runs the main loop until it is
    // answered, and this job's timer with it: the step under way goes on once the alert is gone.
    if (mInStep || (mQueue.getCount() == 0))
        return;

    // The alert mode belongs to the whole application, so the old value is put back at the end,
    // after the events sent from here.
    SInt32 previousAlertMode = CHYApplication::getAlertMode();
    CHYApplication::setAlertMode(CPreferences::getSInt32(kImporterErrorReportingModePref));

    // Files for up to one time slice: one timer tick per file would leave most of each tick to the loop.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(mStepSeconds);
    // A pause asked between two ticks leaves the flag set; kept, it would end the loop below after
    // a single step.
    mPaused = false;
    mInStep = true;
    // The deadline is tested after a step, so even a slice of 0 seconds makes progress. One step
    // can outlast the slice, as a folder walk is not divided.
    do
        doOneStep();
    while (!mStopAsked && !mPaused && (mQueue.getCount() > 0) &&
           (std::chrono::steady_clock::now() < deadline));
    // Cleared before the events below, so that a listener calling stop from one of them is served
    // at once and leaves no request behind for the next run.
    mInStep = false;

    if (mStopAsked) {
        mStopAsked = false;
        stopNow();
    } else if (mQueue.getCount() == 0) {
        // Parked before the event goes out: a listener may call start in answer, and its wake-up
        // would be undone by a sleep that came later.
        sleepUntil(kForever);
        CEvent event(kImporterFinishedEventKind);
        event.setObjectParameter(kImporterAssetsParameter, &mState.mImportedAssets);
        sendToListener(event);
    }

    CHYApplication::setAlertMode(previousAlertMode);
}

// The listed paths must match whole, so "/Volumes" is passed over and "/Volumes/Disk" is not. Only
// walkFolder asks, about subfolders; a library queued by a caller is worked on wherever it lies.
bool CMediaAssetImporter::isSkippedFolderPath(const CString& path)
{
    // They hold no user's media: the system's own folders, and on Linux the kernel's and the run-time
    // state, whose trees are huge or endless.
    static const char* const kSkippedPaths[] = {"/private", "/cores", "/Network", "/Volumes",
                                                "/proc",    "/sys",   "/dev",     "/run"};
    for (const char* skipped : kSkippedPaths) {
        if (path.equals(CString(skipped), CString::kCompareFlagsNone))
            return true;
    }
    // Takes "/.hidden" but not "/Users/.hidden", which begins with "/U".
    return path.hasPrefix(CString("/."));
}

// Sorting "/m", "/m/a" and "/m/b" gives "/m", "/m/b", "/m/a". Taken from the end, "a" is imported
// first, then "b", then the files of "/m" itself.
SInt32 CMediaAssetImporter::compareQueuePaths(const CString& path1, const CString& path2)
{
    if (path1.equals(path2, CString::kCompareFlagsNone))
        return 0;
    if (path1.hasPrefix(path2))
        return 1;
    if (path2.hasPrefix(path1))
        return -1;
    // Negated because the queue is used from its end: the path that sorts first by name has to
    // come last.
    return -path1.compareTo(path2, CString::kCompareFlagsDefault);
}

// MARK: Steps

void CMediaAssetImporter::doOneStep()
{
    // Needs a queue that isn't empty. The last record is looked up for every step, as a walk may
    // have put subfolders behind the previous one, and doFileStep may have deleted it.
    ImportLibraryRecord& record = *mQueue.getLastItem();
    if (((record.mMode & kImportModeWalkFolder) != 0) && !record.mScanned)
        walkFolder(record);
    else if (!record.mNamesListed)
        listExistingNames(record);
    else
        doFileStep(record);
}

void CMediaAssetImporter::walkFolder(ImportLibraryRecord& record)
{
    CMediaAssetLibrary* library = record.mLibrary;
    {
        CEvent event(kImporterProgressEventKind);
        event.setObjectParameter(kImporterLibraryParameter, library);
        event.setStringParameter(kImporterTextParameter, CString("Reading contents..."));
        event.setObjectParameter(kImporterAssetParameter, nullptr);
        event.setParameter(kImporterFilesProcessedParameter, kEventParameterTypeUInt32, 4,
                           &mState.mFilesProcessed);
        sendToListener(event);
    }

    TPtrArray<CFolderX*> folders;
    TPtrArray<CFileX*> files;
    // A folder that can't be listed gives no entries; the folder layer logs why.
    (void)library->getLocation().getContents(&folders, &files);

    std::vector<std::unique_ptr<CFolderX>> subfolders;
    // The listing's objects are owned from here on; each goes into a unique pointer or is deleted.
    for (UInt32 i = 0; i < folders.getCount(); i++)
        subfolders.emplace_back(folders[i]);
    for (UInt32 i = 0; i < files.getCount(); i++) {
        // The listing counts a symbolic link to a folder as a file; it is a subfolder to the user.
        if (sIsLinkToFolder(*files[i])) {
            subfolders.push_back(std::make_unique<CFolderX>(files[i]->getURL()));
            delete files[i];
        } else
            record.mFiles.emplace_back(files[i]);
    }

    for (const std::unique_ptr<CFolderX>& subfolder : subfolders) {
        // A package is neither walked nor imported as a file.
        if (subfolder->isPackage())
            continue;
        CString path = subfolder->getPath();
        if (isSkippedFolderPath(path))
            continue;
        // A folder met before in this import (a link back up the tree, or to a folder queued already)
        // would be imported again, and a loop without end.
        std::pair<UInt64, UInt64> identity;
        // With a link "/m/x" that leads to "/m", both paths give the same device and inode, the
        // insertion fails and the link is passed over. A folder whose identity can't be read goes
        // through untested.
        if (sGetFolderIdentity(path, identity) && !mQueuedFolders.insert(identity).second)
            continue;

        CString name = subfolder->getName();
        CMediaAssetLibrary* child = nullptr;
        for (UInt32 i = 0; (child == nullptr) && (i < library->getNumChildren()); i++) {
            CMediaAssetLibrary* candidate = library->getChildAtIndex(i);
            // Compared with the folder name of the child's location and not with the library's own
            // name, so a child with another name is still found and reused.
            if (candidate->getLocation().getName().equals(name, CString::kCompareFlagsSearch))
                child = candidate;
        }
        UInt32 mode = kImportModeExistingChild;
        if (child == nullptr) {
            child =
                library->newChildMediaAssetLibrary(CDictionaryX(), CMediaAssetLibrary::kLoadFlagSameMachine);
            if (child == nullptr)
                continue;
            child->setName(name);
            // Has to be set before the record is made, because the record's constructor copies the
            // path that the queue is sorted by.
            child->setLocation(*subfolder);
            mode = kImportModeNewLibrary;
        }
        mQueue.add(new ImportLibraryRecord(child, mode));
    }

    // Sorting by name brings the files of a split set together, as in "Rain.L.wav" and
    // "Rain.R.wav". The grouping depends on it, as it closes a set when the base name changes.
    sSortFiles(record.mFiles, record.mNextFile);
    // The children were added in listing order. The sort moves them into working order behind this
    // record, which gets its next step when they are finished; the reference stays valid, as the
    // queue holds pointers.
    sortQueue();
    record.mScanned = true;
}

// One pass here replaces a search of the library for every file. Assets made later in this import
// are not in the map, so their files are not taken for existing ones.
void CMediaAssetImporter::listExistingNames(ImportLibraryRecord& record)
{
    CMediaAssetLibrary* library = record.mLibrary;
    for (UInt32 assetIndex = 0; assetIndex < library->getNumMediaAssets(); assetIndex++) {
        CMediaAsset* asset = library->getMediaAssetAtIndex(assetIndex);
        for (UInt32 fileIndex = 0; fileIndex < asset->getNumFileMediaInfos(); fileIndex++) {
            CString name = asset->getFileMediaInfoAtIndex(fileIndex)->getFilename();
            // The first file of a name is the one refreshed.
            record.mExistingFiles.emplace(sCanonicalKey(name),
                                          ImportLibraryRecord::SExistingFile{asset, assetIndex, fileIndex});
        }
    }
    record.mNamesListed = true;
}

void CMediaAssetImporter::doFileStep(ImportLibraryRecord& record)
{
    if (record.mNextFile < record.mFiles.size()) {
        std::unique_ptr<CFileX> file = std::move(record.mFiles[record.mNextFile++]);
        // Counts every file taken from the list, hidden and unidentified ones too.
        mState.mFilesProcessed++;
        CString name = file->getName();

        // One event is shared with the grouping, which adds the asset and sends it. A file that
        // waits for the rest of its set therefore sends nothing yet, and the set's asset is
        // reported under the name of the file in hand when the set was closed.
        CEvent& progress = mState.mProgressEvent;
        progress.setObjectParameter(kImporterLibraryParameter, record.mLibrary);
        progress.setStringParameter(kImporterTextParameter, name);
        progress.setParameter(kImporterFilesProcessedParameter, kEventParameterTypeUInt32, 4,
                              &mState.mFilesProcessed);
        if (!file->isVisible() || file->isAlias()) {
            // The shared event may still carry the asset of an earlier file.
            progress.setObjectParameter(kImporterAssetParameter, nullptr);
            sendToListener(progress);
        } else {
            auto fileMediaInfo = std::make_unique<CFileMediaInfo>(nullptr);
            auto metadata = std::make_unique<CMediaFileMetadata>();
            if (!identifyFileForImport(mState.mOptions, *file, *fileMediaInfo, *metadata)) {
                progress.setObjectParameter(kImporterAssetParameter, nullptr);
                sendToListener(progress);
            } else {
                auto existing = record.mExistingFiles.find(sCanonicalKey(name));
                if (existing != record.mExistingFiles.end())
                    refreshExistingFile(record, name, existing->second, *fileMediaInfo);
                else
                    groupImportedFile(mState, record, fileMediaInfo.release(), metadata.release());
            }
        }
    }

    // Tested in the same step as the last file, so a record without files is finished here as
    // well.
    if (record.mNextFile >= record.mFiles.size()) {
        // Closes the last pending set. It must come before finishRecord, which reports the number
        // of assets made and may remove a library that has none.
        groupImportedFile(mState, record, nullptr, nullptr);
        // Found by address: a listener may have queued libraries behind it meanwhile.
        TOptional<UInt32> index = mQueue.getIndexOf(&record);
        if (index.hasValue())
            mQueue.detachAtIndex(*index);
        finishRecord(record);
        // The record is gone after this; neither this method nor doOneStep may touch it again.
        delete &record;
    }
}

// The stored place is only a hint, since listeners may change the library between steps. The asset
// pointer is compared with the library's current item before it is used, because the asset may
// have been deleted.
void CMediaAssetImporter::refreshExistingFile(ImportLibraryRecord& record, const CString& name,
                                              const ImportLibraryRecord::SExistingFile& where,
                                              const CFileMediaInfo& fileMediaInfo)
{
    CMediaAssetLibrary* library = record.mLibrary;
    CFileMediaInfo* target = nullptr;
    // Where the listing found it, unless the library changed since.
    if ((where.mAssetIndex < library->getNumMediaAssets()) &&
        (library->getMediaAssetAtIndex(where.mAssetIndex) == where.mAsset) &&
        (where.mFileIndex < where.mAsset->getNumFileMediaInfos())) {
        CFileMediaInfo* candidate = where.mAsset->getFileMediaInfoAtIndex(where.mFileIndex);
        if (candidate->getFilename().equals(name, CString::kCompareFlagsDefault))
            target = candidate;
    }
    // The slow way, for when the hint no longer holds. If this finds nothing either, the file
    // changes nothing and no asset is made for it.
    for (UInt32 assetIndex = 0; (target == nullptr) && (assetIndex < library->getNumMediaAssets());
         assetIndex++) {
        CMediaAsset* asset = library->getMediaAssetAtIndex(assetIndex);
        for (UInt32 fileIndex = 0; (target == nullptr) && (fileIndex < asset->getNumFileMediaInfos());
             fileIndex++) {
            CFileMediaInfo* candidate = asset->getFileMediaInfoAtIndex(fileIndex);
            if (candidate->getFilename().equals(name, CString::kCompareFlagsDefault))
                target = candidate;
        }
    }
    // Only the file's information: the asset keeps its regions, markers, loops and fades.
    if (target != nullptr)
        *target = fileMediaInfo;
}

void CMediaAssetImporter::finishRecord(ImportLibraryRecord& record)
{
    CMediaAssetLibrary* library = record.mLibrary;
    // A library without a parent is kept even when empty. Children are worked on before their
    // parent, so they have been dealt with when this counts them.
    if (((record.mMode & kImportModeRemoveWhenEmpty) != 0) && (library->getParent() != nullptr) &&
        (library->getNumChildren() == 0) && (library->getNumMediaAssets() == 0)) {
        CEvent event(kImporterLibraryRemovedEventKind);
        event.setObjectParameter(kImporterLibraryParameter, library);
        // Sent while the library still exists, so that the listener can let go of it. A removed
        // library gets no finishing event.
        sendToListener(event);
        delete library;
        return;
    }

    CEvent event(((record.mMode & kImportModeReportUpdate) != 0) ? kImporterLibraryUpdatedEventKind
                                                                 : kImporterLibraryFinishedEventKind);
    event.setObjectParameter(kImporterLibraryParameter, library);
    event.setParameter(kImporterAssetCountParameter, kEventParameterTypeUInt32, 4, &record.mAssetsCreated);
    sendToListener(event);
}

// Unlike walkFolder, this queues the record even if its folder is known already. Noting the folder
// keeps a walk under way from queueing it a second time.
void CMediaAssetImporter::queueRecord(ImportLibraryRecord* record)
{
    std::pair<UInt64, UInt64> identity;
    if (sGetFolderIdentity(record->mFolderPath, identity))
        mQueuedFolders.insert(identity);
    mQueue.add(record);
}

void CMediaAssetImporter::sortQueue()
{
    mQueue.sort(sCompareRecords);
}

void CMediaAssetImporter::sendToListener(const CEvent& event)
{
    // Without a listener the job can still be stopped and destroyed; the events are then dropped.
    if (mState.mListener != nullptr)
        CEventHandler::sendEvent(event, mState.mListener, true);
}
