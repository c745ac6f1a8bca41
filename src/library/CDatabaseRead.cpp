// Reading database files on the read thread and the start-up loader.
#include "library/CDatabase.h"
#include "library/CDatabaseInternal.h"
#include "library/MediaAssetAnalyzerHooks.h"
#include "library/MediaAssetReferenceIndex.h"
#include "platform/FileReplacement.h"
#include "platform/HeapHeadroom.h"
#include "platform/MainLoop.h"
#include "toolbox/Assertion.h"

#include <algorithm>
#include <filesystem>
#include <new>
#include <system_error>

using namespace database;

namespace {

// The most room made ahead for a read, whatever the file's size.
constexpr std::uintmax_t kLargestRoomMade = std::uintmax_t(1) << 30;

bool sHasDatabaseContent(const CDictionaryX& root)
{
    for (const CString* key :
         {&sMachineIDKey, &sSourcesKey, &sVersionKey, &sObjectLibrariesKey, &sObjectSetsKey})
        if (root.containsKey(*key))
            return true;
    return false;
}

struct SStartCall
{
    const CFileX* mFile;
    bool mIsLocal;
    bool mRead;
};

} // namespace

namespace database {

bool sReadFewerThanStored(const SStoredCounts& stored, const CStoredTreeRead::SCounts& read)
{
    return stored.mPresent &&
           ((read.mAssets < stored.mCounts.mAssets) || (read.mLibraries < stored.mCounts.mLibraries) ||
            (read.mSets < stored.mCounts.mSets) || (read.mSetMemberships < stored.mCounts.mSetMemberships));
}

bool sStatesEveryCount(const SStoredCounts& stored)
{
    const CStoredTreeRead::SCounts& counts = stored.mCounts;
    return stored.mPresent && (counts.mAssets != ~UInt64(0)) && (counts.mLibraries != ~UInt64(0)) &&
           (counts.mSets != ~UInt64(0)) && (counts.mSetMemberships != ~UInt64(0));
}

void CDatabaseReadThread::readStoredCounts(const CDictionaryX& root)
{
    SStoredCounts& counts = mResult.mStoredCounts;
    counts.mPresent = false;
    // Older files have none of the keys: only what was really skipped marks them.
    for (const CString* key : {&sAssetCountKey, &sLibraryCountKey, &sSetCountKey, &sSetMembershipCountKey})
        counts.mPresent = counts.mPresent || root.containsKey(*key);
    if (!counts.mPresent)
        return;
    // A key of another kind, or missing beside the others, is damage too: it reads as more than any file
    // holds, so the comparison fails.
    auto read = [&root](const CString& key) {
        return (root.getValueType(key) == kDictionaryValueTypeNumber) ? root.getUInt64(key, ~UInt64(0))
                                                                      : ~UInt64(0);
    };
    counts.mCounts.mAssets = read(sAssetCountKey);
    counts.mCounts.mLibraries = read(sLibraryCountKey);
    counts.mCounts.mSets = read(sSetCountKey);
    counts.mCounts.mSetMemberships = read(sSetMembershipCountKey);
}

void CDatabaseReadThread::readSources(CDictionaryX& root)
{
    for (const CDictionaryX& dictionary : CStoredDictionaries(root, sSourcesKey)) {
        CDatabaseSourceInfo source(dictionary);
        logMessage(CString("\tHas source: ") + source.getText());
        mResult.mSources.push_back(source);
    }
    if (!root.containsKey(sVersionKey))
        return;

    CString filename = mFile.getName();
    UInt32 version = root.getUInt32(sVersionKey, 0);
    for (CDatabaseSourceInfo& source : mResult.mSources) {
        if (source.mFilename.equals(filename, CString::kCompareFlagsDefault)) {
            logMessage(CString("\tMatches existing source: ") + source.getText());
            source.mVersion = version;
            logMessage(CString("\tUpdated source to: ") + source.getText());
            return;
        }
    }
    mResult.mSources.emplace_back(filename, version);
    logMessage(CString("\tCreated new source: ") + mResult.mSources.back().getText());
}

// The library the dictionary describes: the first top-level library (those of the database, then those
// this read made) at the same location, else the first whose folder has the dictionary's folder name.
CMediaAssetLibrary* CDatabaseReadThread::findMatchingLibrary(const CDictionaryX& dictionary,
                                                             bool& isExisting) const
{
    CFolderX location = CMediaAssetLibrary::readLocationFromDictionary(dictionary, true);
    for (const SExistingLibrary& existing : mExistingLibraries) {
        if (existing.mLocation == location) {
            isExisting = true;
            return existing.mLibrary;
        }
    }
    for (UInt32 i = 0; i < mResult.mNewLibraries.getCount(); i++) {
        if (mResult.mNewLibraries[i]->getLocation() == location) {
            isExisting = false;
            return mResult.mNewLibraries[i];
        }
    }
    CString folderName = CMediaAssetLibrary::getFolderNameFromDictionary(dictionary);
    if (folderName.isEmpty())
        return nullptr;
    for (const SExistingLibrary& existing : mExistingLibraries) {
        if (existing.mLocation.getName().equals(folderName, CString::kCompareFlagsDefault)) {
            isExisting = true;
            return existing.mLibrary;
        }
    }
    for (UInt32 i = 0; i < mResult.mNewLibraries.getCount(); i++) {
        if (mResult.mNewLibraries[i]->getLocation().getName().equals(folderName,
                                                                     CString::kCompareFlagsDefault)) {
            isExisting = false;
            return mResult.mNewLibraries[i];
        }
    }
    return nullptr;
}

void CDatabaseReadThread::doWork()
{
    // Nearly all the read makes stays for as long as the database: room for it is made in large steps
    // first. The objects take about four times the file's size.
    std::error_code error;
    std::uintmax_t fileSize = std::filesystem::file_size(sPathOf(mFile), error);
    platform::CHeapHeadroom headroom(
        error ? 0 : std::size_t(std::min<std::uintmax_t>(fileSize, kLargestRoomMade / 4) * 4));
    try {
        readFile();
    } catch (const std::bad_alloc&) {
        discardResult();
        LogError(CString("Out of memory"), CString("reading the database"));
        sFileOf(mFile).logPath(CString("    "));
        sPostEnded(kDatabaseReadEndedEventKind, kDatabaseReadLoadedParameter, false,
                   kDatabaseReadThreadParameter, mSerial);
    }
}

// Whatever a read that failed part way made, the libraries and sets first: they may refer to the archive.
void CDatabaseReadThread::discardResult()
{
    for (UInt32 i = 0; i < mResult.mNewSets.getCount(); i++)
        delete mResult.mNewSets[i];
    mResult.mNewSets.removeAll();
    for (UInt32 i = 0; i < mResult.mNewLibraries.getCount(); i++)
        delete mResult.mNewLibraries[i];
    mResult.mNewLibraries.removeAll();
    mResult.mMerges.clear();
    mResult.mSetDictionaries.clear();
    mResult.mTreeRead = CStoredTreeRead();
    mResult.mArchive.reset();
    mResult.mLoaded = false;
}

void CDatabaseReadThread::readFile()
{
    logMessage(CString("Database - Reading DB file..."));
    sLogPathLine(mFile);
    progress(CString("Reading data from file..."), 0.0f, true);

    progress(CString("Opening file and unpacking data..."), 0.2f, true);
    // The archive reads a snapshot of the file (mapped, without a lock on it): what is loaded reads its
    // values from those bytes for as long as it lives, through saves that rename a new file over this one
    // and through any other program's write into it.
    mResult.mArchive = std::make_unique<CArchive>(sFileOf(mFile));
    ResultCode result = mResult.mArchive->openReadArchive();
    if (result != kNoError) {
        // Nothing is loaded; the end is still announced, so that whoever waits for it goes on.
        LogErrorCode(result, CString("opening archive"));
        sFileOf(mFile).logPath(CString("    "));
        mResult.mArchive.reset();
        sPostEnded(kDatabaseReadEndedEventKind, kDatabaseReadLoadedParameter, false,
                   kDatabaseReadThreadParameter, mSerial);
        return;
    }

    progress(CString("Processing data..."), 0.4f, true);
    CDictionaryX& root = mResult.mArchive->getRootDictionary();
    // Every database file we write names its machine; one whose root holds none of a database's keys is
    // not one, or is damaged past reading (a broken trailer reads as an empty root): loading it as an
    // empty database would let the next save replace the user's whole library.
    if (!sHasDatabaseContent(root)) {
        LogError(CString("The file holds no media database."), CString(sPathOf(mFile)));
        mResult.mArchive.reset();
        sPostEnded(kDatabaseReadEndedEventKind, kDatabaseReadLoadedParameter, false,
                   kDatabaseReadThreadParameter, mSerial);
        return;
    }
    mResult.mUnreachedObjects = mResult.mArchive->countUnreachedObjects();
    mResult.mNamesMachine = root.getValueType(sMachineIDKey) == kDictionaryValueTypeString;
    readSources(root);

    CString fileMachineID = root.getString(sMachineIDKey, CString());
    bool sameMachine = fileMachineID.equals(mMachineID, CString::kCompareFlagsSearch);
    if (!sameMachine)
        logMessage(CString("Database - Not created on this machine.\n\tMachine ID: ") + mMachineID +
                   CString("\n\tDB Machine ID: ") + fileMachineID);
    UInt32 flags = kDatabaseLoadFlagIgnoreLegacyCodecSettings |
                   (sameMachine ? UInt32(kDatabaseLoadFlagSameMachine) : 0u);
    mResult.mFlags = flags;

    progress(CString("Loading Libraries..."), 0.6f, true);
    CStoredTreeRead& treeRead = mResult.mTreeRead;
    CString filename = mFile.getName();
    readStoredCounts(root);
    CStoredDictionaries libraries(&treeRead, root, sObjectLibrariesKey);
    UInt32 libraryCount = libraries.getCount();
    UInt32 i = 0, repeats = 0;
    for (const CDictionaryX& dictionary : libraries) {
        progress(CString("Loading Libraries..."), 0.6f + Float32(i++) * (0.2f / Float32(libraryCount)),
                 false);
        if (!treeRead.isFirstRead(dictionary)) {
            repeats++;
            continue;
        }
        bool isExisting = false;
        CMediaAssetLibrary* match = findMatchingLibrary(dictionary, isExisting);
        if (match == nullptr)
            mResult.mNewLibraries.add(new CMediaAssetLibrary(nullptr, dictionary, flags, &treeRead));
        else if (isExisting)
            mResult.mMerges.emplace_back(match, dictionary);
        else
            match->mergeMediaAssetsFromDictionary(dictionary, flags, &treeRead);
    }
    if (repeats > 0)
        treeRead.skipRepeats(repeats, "libraries of", filename);

    progress(CString("Loading Sets..."), 0.8f, true);
    CStoredDictionaries sets(&treeRead, root, sObjectSetsKey);
    UInt32 setCount = sets.getCount();
    // References may name assets of libraries already in the database, which only the main thread may
    // touch: then the sets are read there, after the merges.
    bool readSetsHere = mExistingLibraries.empty();
    CMediaAssetReferenceIndex index(mResult.mNewLibraries);
    MediaAssetReader reader = [&index](const CDictionaryX& reference) {
        return index.findMediaAsset(reference);
    };
    i = 0;
    repeats = 0;
    for (const CDictionaryX& dictionary : sets) {
        progress(CString("Loading Sets..."), 0.8f + Float32(i++) * (0.2f / Float32(setCount)), false);
        if (!treeRead.isFirstRead(dictionary)) {
            repeats++;
            continue;
        }
        if (readSetsHere)
            mResult.mNewSets.add(new CMediaAssetSet(nullptr, 0, dictionary, reader, &treeRead));
        else
            mResult.mSetDictionaries.push_back(dictionary);
    }
    if (repeats > 0)
        treeRead.skipRepeats(repeats, "sets of", filename);

    mResult.mLoaded = true;
    sPostEnded(kDatabaseReadEndedEventKind, kDatabaseReadLoadedParameter, true, kDatabaseReadThreadParameter,
               mSerial);
}

} // namespace database

bool CDatabase::loadLocalDatabase()
{
    AssertMainThread();
    CFileX file = findLocalDatabaseFile(false);
    // What saves killed before left beside the file goes now; a save of another process keeps its own.
    platform::removeStaleTemporaryFiles(sPathOf(file));
    if (!file.exists())
        return false;
    startRead(file, true);
    return true;
}

void CDatabase::startRead(const CFileX& file, bool isLocal)
{
    if (!platform::isMainThread()) {
        // The thread is started and announced from the main thread, which owns the database.
        SStartCall call{&file, isLocal, true};
        CThreadX::callProcOnMainThread(
            [](void* userData) -> void* {
                auto* c = static_cast<SStartCall*>(userData);
                CDatabase::startRead(*c->mFile, c->mIsLocal);
                return nullptr;
            },
            &call);
        return;
    }
    waitUntilIdle();
    CDatabaseStaticClass& handler = sHandler();
    CMediaAssetAnalyzerHooks::park();
    handler.mReadThread = new CDatabaseReadThread(file, isLocal, getUniqueMachineID());
    CDatabaseReadThread* thread = handler.mReadThread;
    if (thread->start() != kNoError) {
        // The end is announced as for a file that can't be read.
        sPostEnded(kDatabaseReadEndedEventKind, kDatabaseReadLoadedParameter, false,
                   kDatabaseReadThreadParameter, thread->getSerial());
    }
    sSend(kDatabaseReadStartedEventKind);
}

// The start-up loader

CDatabaseStartLoadingLocalDatabaseThread::CDatabaseStartLoadingLocalDatabaseThread(
    CEventHandler* eventHandler)
    : CThreadX(CString("Database Start Loading Local"), kFlagsPostEvents, eventHandler)
{
    // The database's handler takes 'DBR3' first, so the lists are in place before this thread goes on.
    sHandler();
    const UInt64 codes[] = {
        makeEventClassAndKind(kEventClassCustom, kDatabaseReadProgressEventKind),
        makeEventClassAndKind(kEventClassCustom, kDatabaseReadEndedEventKind),
    };
    CEventRegistry::addHandler(codes, 2, this);
}

CDatabaseStartLoadingLocalDatabaseThread::~CDatabaseStartLoadingLocalDatabaseThread()
{
    CEventRegistry::removeHandlerFromAll(this);
    // A loader still waiting is let go.
    mReadEnded.signal();
    stop();
}

UInt64 CDatabaseStartLoadingLocalDatabaseThread::handleEvent(const CEvent& event)
{
    if (event.getClass() != kEventClassCustom)
        return kEventNotHandledResult;
    if (event.getKind() == kDatabaseReadProgressEventKind) {
        const auto* status = static_cast<const CString*>(sObjectParameter(event, kThreadStatusParameter));
        Float32 progress = 0;
        (void)event.getParameter(kThreadProgressParameter, kEventParameterTypeFloat32, sizeof(progress),
                                 &progress);
        postProgress(status != nullptr ? *status : CString(), progress);
        return kNoError;
    }
    if (event.getKind() == kDatabaseReadEndedEventKind) {
        mReadEnded.signal();
        return kNoError;
    }
    return kEventNotHandledResult;
}

void CDatabaseStartLoadingLocalDatabaseThread::waitForReadToEnd()
{
    mReadEnded.wait();
}

void CDatabaseStartLoadingLocalDatabaseThread::doWork()
{
    bool reading = false;
    CThreadX::callProcOnMainThread(
        [](void* userData) -> void* {
            *static_cast<bool*>(userData) = CDatabase::loadLocalDatabase();
            return nullptr;
        },
        &reading);
    if (reading)
        waitForReadToEnd();
}
