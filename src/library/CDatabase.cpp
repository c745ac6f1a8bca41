#include "library/CDatabase.h"

#include "framework/CArchive.h"
#include "framework/CEventRegistry.h"
#include "framework/CFolderX.h"
#include "framework/SDictionaryStorage.h"
#include "library/CDatabaseMetadataItems.h"
#include "library/CDatabaseUI.h"
#include "library/MediaInfoItemNames.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CMediaAssetSet.h"
#include "library/CMetadataRegistry.h"
#include "library/MediaAssetAnalyzerHooks.h"
#include "platform/FileReplacement.h"
#include "platform/MainLoop.h"
#include "platform/MountWatcher.h"
#include "toolbox/CFile.h"
#include "toolbox/CLogFile.h"
#include "toolbox/CUUID.h"
#include "toolbox/Date.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

const SPref kUniqueMachineIDPref = {"uniqueMachineID"};
const SUInt32Pref kDisplayConfirmRemoveAssetAlertPref = {{"displayConfirmRemoveAssetAlert"}, 1};
const SUInt32Pref kDatabaseAnalyzeAssetsInBackgroundPref = {{"databaseAnalyzeAssetsInBackground"}, 1};

namespace {

// An object parameter, null when the event has none (without the error line of a missing parameter).
void* sObjectParameter(const CEvent& event, OSType key)
{
    return event.hasParameter(key) ? event.getObjectParameter(key) : nullptr;
}

// The items of a pointer array, for range loops.
template <typename T> std::vector<T> sItems(const TPtrArray<T>& array)
{
    std::vector<T> items;
    items.reserve(array.getCount());
    for (UInt32 i = 0; i < array.getCount(); i++)
        items.push_back(array[i]);
    return items;
}

const CString sMachineIDKey("machineID");
const CString sSourcesKey("sources");
const CString sVersionKey("version");
const CString sObjectLibrariesKey("objectLibraries");
const CString sObjectSetsKey("objectSets");
const CString sLegacyReferencesKey("objects2");
const CString sSourceFilenameKey("filename");
const CString sSourceVersionKey("version");

constexpr OSType kDatabaseReadThreadParameter = 'DBRT';
constexpr OSType kDatabaseWriteThreadParameter = 'DBWT';

// Logging

CString sTimeText()
{
    return CString(getCurrentUniversalTime(), 0, 3);
}

// The text, a blank and the current absolute time with three decimals.
void sLogTimed(const CString& text)
{
    logMessage(text + CString(" ") + sTimeText());
}

CFile sFileOf(const CFileX& file)
{
    return CFile(CFilesystemPath(file.getURL().getFilesystemPath()));
}

void sLogPathLine(const CFileX& file)
{
    logMessage(CString("    File: ") + file.getURL().getFilesystemPath());
}

// Events

void sPostProgress(OSType kind, const CString& status, Float32 progress)
{
    CEvent event(kEventClassCustom, kind);
    event.setStringParameter(kThreadStatusParameter, status);
    event.setParameter(kThreadProgressParameter, kEventParameterTypeFloat32, sizeof(progress), &progress);
    CEventRegistry::postEvent(event);
}

// Each thread is named in its end event by a serial number, never reused, so that the end of a thread
// that was already waited for can't be taken for the end of a later one.
UInt64 sNextThreadSerial()
{
    static UInt64 sSerial = 0;
    return ++sSerial;
}

void sPostEnded(OSType kind, OSType resultKey, bool succeeded, OSType threadKey, UInt64 serial)
{
    CEvent event(kEventClassCustom, kind);
    UInt32 result = succeeded ? 1 : 0;
    event.setParameter(resultKey, kEventParameterTypeUInt32, sizeof(result), &result);
    event.setParameter(threadKey, kEventParameterTypeUInt64, sizeof(serial), &serial);
    CEventRegistry::postEvent(event);
}

UInt64 sEndedSerial(const CEvent& event, OSType threadKey)
{
    if (!event.hasParameter(threadKey))
        return 0;
    return event.getParameter(threadKey, kEventParameterTypeUInt64, sizeof(UInt64));
}

void sSend(OSType kind)
{
    CEventRegistry::sendEvent(CEvent(kEventClassCustom, kind));
}

// What a read hands over to the main thread.
struct SExistingLibrary
{
    CMediaAssetLibrary* mLibrary;
    CFolderX mLocation;
};

struct SReadResult
{
    bool mLoaded = false;
    UInt32 mFlags = 0;
    std::unique_ptr<CArchive> mArchive;
    std::vector<CDatabaseSourceInfo> mSources;
    // Libraries and sets made by the thread, in file order.
    TPtrArray<CMediaAssetLibrary*> mNewLibraries;
    TPtrArray<CMediaAssetSet*> mNewSets;
    // The file's libraries that match libraries already in the database: merged on the main thread.
    std::vector<std::pair<CMediaAssetLibrary*, CDictionaryX>> mMerges;
    // The file's sets, when they have to be read after the merges, on the main thread.
    std::vector<CDictionaryX> mSetDictionaries;
};

class CDatabaseReadThread;
class CDatabaseWriteThread;

} // namespace

// The database's handler: the completion events of its threads, the assets that changed, the analyser's
// reports and the changes of the mount table. Main thread only.
class CDatabaseStaticClass : public CEventHandler
{
public:
    CDatabaseStaticClass();
    ~CDatabaseStaticClass() override;

    UInt64 handleEvent(const CEvent& event) override;

    void finishRead(CDatabaseReadThread* thread);
    void finishWrite(CDatabaseWriteThread* thread);
    void handleMediaAssetsUpdated(const CMediaAssetArray& assets, const void* sender);
    void runDeferredWork();

    CDatabaseReadThread* mReadThread = nullptr;
    CDatabaseWriteThread* mWriteThread = nullptr;
    bool mSaveRequested = false;
    bool mVolumesChanged = false;
    // Set while a read was started by an import.
    bool mImporting = false;
    // The assets of 'AsUp' events that came while a thread ran.
    CMediaAssetArray mDeferredChangedAssets;
    CMediaAssetArray mDeferredAnalysisAssets;
    std::unique_ptr<platform::CMountWatcher> mMountWatcher;
    static void sMountTableChanged(void* userData);
};

namespace {

struct SDatabaseState
{
    TPtrArray<CMediaAssetLibrary*> mLibraries;
    TPtrArray<CMediaAssetSet*> mSets;
    TPtrArray<CDatabaseSourceInfo*> mSources;
    UInt32 mSavedLibraryCount = 0;
    UInt32 mSavedSetCount = 0;
    CMediaAssetArray mIdentifiedAssets;
    // The read archives stay open: what was loaded from them may still refer to their containers.
    std::vector<std::unique_ptr<CArchive>> mReadArchives;
};

SDatabaseState& sState()
{
    static SDatabaseState sDatabaseState;
    return sDatabaseState;
}

CDatabaseStaticClass& sHandler()
{
    static CDatabaseStaticClass sDatabaseHandler;
    return sDatabaseHandler;
}

bool sIsTopLevelLibraryOfDatabase(const CMediaAssetLibrary* library)
{
    return (library != nullptr) && sState().mLibraries.contains(const_cast<CMediaAssetLibrary*>(library));
}

// Reading

// The whole file in memory; the file layer reports its own failures.
ResultCode sReadWholeFile(const CFileX& source, CData& bytes)
{
    CFileX file(source);
    ResultCode result = file.open(CFileX::kOpenModeRead);
    if (result != kNoError)
        return result;
    UInt64 size = file.getSize();
    if (size > UInt64(UINT32_MAX))
        return kParamError;
    bytes = file.readData(size, result);
    file.close();
    return result;
}

class CDatabaseReadThread : public CThreadX
{
public:
    CDatabaseReadThread(const CFileX& file, bool isLocal, const CString& machineID)
        : CThreadX(CString("Database Read"), kFlagsNone), mSerial(sNextThreadSerial()), mFile(file),
          mIsLocal(isLocal), mMachineID(machineID)
    {
        for (UInt32 i = 0; i < sState().mSources.getCount(); i++)
            mResult.mSources.push_back(*sState().mSources[i]);
        for (UInt32 i = 0; i < sState().mLibraries.getCount(); i++) {
            CMediaAssetLibrary* library = sState().mLibraries[i];
            mExistingLibraries.push_back({library, library->getLocation()});
        }
    }
    ~CDatabaseReadThread() override
    {
        stop();
        // Objects nobody took over.
        for (UInt32 i = 0; i < mResult.mNewSets.getCount(); i++)
            delete mResult.mNewSets[i];
        for (UInt32 i = 0; i < mResult.mNewLibraries.getCount(); i++)
            delete mResult.mNewLibraries[i];
    }

    void doWork() override;

    bool isLocal() const { return mIsLocal; }
    UInt64 getSerial() const { return mSerial; }
    SReadResult& getResult() { return mResult; }

private:
    void progress(const CString& status, Float32 fraction, bool logged)
    {
        sPostProgress(kDatabaseReadProgressEventKind, status, fraction);
        if (logged)
            sLogTimed(status);
    }
    void readSources(CDictionaryX& root);
    CMediaAssetLibrary* findMatchingLibrary(const CDictionaryX& dictionary, bool& isExisting) const;

    const UInt64 mSerial;
    CFileX mFile;
    bool mIsLocal;
    CString mMachineID;
    std::vector<SExistingLibrary> mExistingLibraries;
    SReadResult mResult;
};

void CDatabaseReadThread::readSources(CDictionaryX& root)
{
    CArrayX sources = root.getArray(sSourcesKey);
    for (UInt32 i = 0; i < sources.getCount(); i++) {
        CDatabaseSourceInfo source(sources.getDictionaryAtIndex(i));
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
    logMessage(CString("Database - Reading DB file..."));
    sLogPathLine(mFile);
    progress(CString("Reading data from file..."), 0.0f, true);

    progress(CString("Opening file and unpacking data..."), 0.2f, true);
    // The archive reads the file's bytes from memory: an archive over the file itself would hold the file
    // open and locked for as long as anything loaded from it lives, and a second read of the same file
    // (an import of it, a reload) would then wait for that lock for ever.
    CData bytes;
    ResultCode result = sReadWholeFile(mFile, bytes);
    mResult.mArchive = std::make_unique<CArchive>(&bytes);
    if (result == kNoError)
        result = mResult.mArchive->openReadArchive();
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
    CArrayX libraries = root.getArray(sObjectLibrariesKey);
    UInt32 libraryCount = libraries.getCount();
    for (UInt32 i = 0; i < libraryCount; i++) {
        progress(CString("Loading Libraries..."), 0.6f + Float32(i) * (0.2f / Float32(libraryCount)), false);
        CDictionaryX dictionary = libraries.getDictionaryAtIndex(i);
        bool isExisting = false;
        CMediaAssetLibrary* match = findMatchingLibrary(dictionary, isExisting);
        if (match == nullptr)
            mResult.mNewLibraries.add(new CMediaAssetLibrary(nullptr, dictionary, flags));
        else if (isExisting)
            mResult.mMerges.emplace_back(match, dictionary);
        else
            match->mergeMediaAssetsFromDictionary(dictionary, flags);
    }

    progress(CString("Loading Sets..."), 0.8f, true);
    CArrayX sets = root.getArray(sObjectSetsKey);
    UInt32 setCount = sets.getCount();
    // References may name assets of libraries already in the database, which only the main thread may
    // touch: then the sets are read there, after the merges.
    bool readSetsHere = mExistingLibraries.empty();
    const TPtrArray<CMediaAssetLibrary*>& newLibraries = mResult.mNewLibraries;
    MediaAssetReader reader = [&newLibraries](const CDictionaryX& reference) {
        return CMediaAssetLibrary::findMediaAssetByReference(reference, newLibraries);
    };
    for (UInt32 i = 0; i < setCount; i++) {
        progress(CString("Loading Sets..."), 0.8f + Float32(i) * (0.2f / Float32(setCount)), false);
        if (readSetsHere)
            mResult.mNewSets.add(new CMediaAssetSet(nullptr, 0, sets.getDictionaryAtIndex(i), reader));
        else
            mResult.mSetDictionaries.push_back(sets.getDictionaryAtIndex(i));
    }

    mResult.mLoaded = true;
    sPostEnded(kDatabaseReadEndedEventKind, kDatabaseReadLoadedParameter, true, kDatabaseReadThreadParameter,
               mSerial);
}

// Writing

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

class CDatabaseWriteThread : public CThreadX
{
public:
    CDatabaseWriteThread(const CFileX& file, bool isLocal, const CString& machineID)
        : CThreadX(CString("Database Write"), kFlagsNone), mSerial(sNextThreadSerial()), mFile(file),
          mIsLocal(isLocal), mMachineID(machineID)
    {
    }
    ~CDatabaseWriteThread() override { stop(); }

    void doWork() override;

    bool isLocal() const { return mIsLocal; }
    UInt64 getSerial() const { return mSerial; }
    bool hasSucceeded() const { return mSucceeded; }
    UInt32 getLibraryCount() const { return mLibraryCount; }
    UInt32 getSetCount() const { return mSetCount; }

private:
    bool write(const CFile& file);
    void progress(const CString& status, Float32 fraction)
    {
        sPostProgress(kDatabaseWriteProgressEventKind, status, fraction);
    }

    const UInt64 mSerial;
    CFileX mFile;
    bool mIsLocal;
    CString mMachineID;
    bool mSucceeded = false;
    UInt32 mLibraryCount = 0;
    UInt32 mSetCount = 0;
};

bool CDatabaseWriteThread::write(const CFile& file)
{
    const SDatabaseState& state = sState();
    CArchive archive(file, 0, 3);
    progress(CString("Opening archive..."), 0.05f);
    ResultCode result = archive.openWriteArchive();
    if (result != kNoError) {
        LogErrorCode(result, CString("opening archive"));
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

    result = archive.closeWriteArchive();
    if (result != kNoError) {
        LogErrorCode(result, CString("closing archive"));
        return false;
    }
    sLogTimed(CString("Done "));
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
    std::string targetPath = mFile.getURL().getFilesystemPath().getUTF8String();
    std::string temporaryPath;
    int error = 0;
    if (!platform::makeTemporaryFileBeside(targetPath, temporaryPath, error)) {
        LogErrorCode(makePOSIXResultCode(error), CString("creating temporary file"));
        sFileOf(mFile).logPath(CString("    "));
    } else {
        CFile temporaryFile{CFilesystemPath(CString(temporaryPath))};
        if (!write(temporaryFile))
            platform::removeTemporaryFile(temporaryPath);
        else if (!sIsCompleteArchive(temporaryFile)) {
            LogErrorCode(kParamError, CString("checking archive"));
            platform::removeTemporaryFile(temporaryPath);
        } else if (!platform::replaceFileWithTemporaryFile(temporaryPath, targetPath, error)) {
            LogErrorCode(makePOSIXResultCode(error), CString("replacing contents of file"));
            sFileOf(mFile).logPath(CString("    "));
        } else
            mSucceeded = true;
    }
    sPostEnded(kDatabaseWriteEndedEventKind, kDatabaseWriteSavedParameter, mSucceeded,
               kDatabaseWriteThreadParameter, mSerial);
}

// Smart sets

bool sSmartSetSelects(const CMetadataRegistry& registry, UInt8 inclusionMethod, const CArray& compareInfos,
                      CMediaAsset* asset)
{
    TPtrArray<const CMetadataValueProvider*> providers;
    providers.add(static_cast<const CMetadataValueProvider*>(asset));
    (void)registry;
    return !CMetadataRegistry::filterProviders(providers, inclusionMethod, compareInfos).isEmpty();
}

} // namespace

// CDatabaseSourceInfo

CDatabaseSourceInfo::CDatabaseSourceInfo(const CDictionaryX& dictionary)
    : mFilename(dictionary.getString(sSourceFilenameKey, CString())),
      mVersion(dictionary.getUInt32(sSourceVersionKey, 0))
{
}

CDictionaryX CDatabaseSourceInfo::writeToDictionary(const SDictionaryStorage& storage) const
{
    CDictionaryX dictionary = storage.newDictionary();
    dictionary.setString(sSourceFilenameKey, mFilename);
    dictionary.setUInt32(sSourceVersionKey, mVersion);
    return dictionary;
}

CString CDatabaseSourceInfo::getText() const
{
    return mFilename + CString(" v") + CString(mVersion);
}

// The handler

CDatabaseStaticClass::CDatabaseStaticClass()
{
    const UInt64 codes[] = {
        makeEventClassAndKind(kEventClassCustom, kMediaAssetsUpdatedEventKind),
        makeEventClassAndKind(kEventClassCustom, kMediaAssetsRemovedEventKind),
        makeEventClassAndKind(kEventClassCustom, kDatabaseReadEndedEventKind),
        makeEventClassAndKind(kEventClassCustom, kDatabaseWriteEndedEventKind),
    };
    CEventRegistry::addHandler(codes, sizeof(codes) / sizeof(codes[0]), this);
    // The mount table is watched from the main loop, once there is one.
    platform::performOnMainLoop(
        [](void* handler) {
            auto* self = static_cast<CDatabaseStaticClass*>(handler);
            if (!self->mMountWatcher)
                self->mMountWatcher = std::make_unique<platform::CMountWatcher>(sMountTableChanged, self);
        },
        nullptr, this);
}

CDatabaseStaticClass::~CDatabaseStaticClass()
{
    CEventRegistry::removeHandlerFromAll(this);
}

void CDatabaseStaticClass::sMountTableChanged(void*)
{
    CDatabase::volumesChanged();
}

UInt64 CDatabaseStaticClass::handleEvent(const CEvent& event)
{
    if (event.getClass() != kEventClassCustom)
        return kEventNotHandledResult;
    switch (event.getKind()) {
    case kMediaAssetsUpdatedEventKind: {
        auto* assets =
            static_cast<CMediaAssetArray*>(sObjectParameter(event, kMediaAssetArrayEventParameter));
        if (assets != nullptr)
            handleMediaAssetsUpdated(*assets, sObjectParameter(event, kEventRegistrySenderParameter));
        return kNoError;
    }
    case kMediaAssetsRemovedEventKind: {
        // Changes kept for later must not name assets that are gone.
        auto* assets =
            static_cast<CMediaAssetArray*>(sObjectParameter(event, kMediaAssetArrayEventParameter));
        if (assets != nullptr) {
            mDeferredChangedAssets.remove(*assets);
            mDeferredAnalysisAssets.remove(*assets);
            CMediaAssetArray& identified = sState().mIdentifiedAssets;
            identified.remove(*assets);
        }
        return kNoError;
    }
    case kDatabaseReadEndedEventKind: {
        if ((mReadThread != nullptr) &&
            (sEndedSerial(event, kDatabaseReadThreadParameter) == mReadThread->getSerial()))
            finishRead(mReadThread);
        return kNoError;
    }
    case kDatabaseWriteEndedEventKind: {
        if ((mWriteThread != nullptr) &&
            (sEndedSerial(event, kDatabaseWriteThreadParameter) == mWriteThread->getSerial()))
            finishWrite(mWriteThread);
        return kNoError;
    }
    case kMediaAssetAnalyzerProgressEventKind: {
        CEvent progress(kEventClassCustom, kDatabaseAnalysisProgressEventKind);
        if (const auto* status = static_cast<const CString*>(sObjectParameter(event, kThreadStatusParameter)))
            progress.setStringParameter(kThreadStatusParameter, *status);
        Float32 fraction = 0;
        event.getParameter(kMediaAssetAnalyzerProgressParameter, kEventParameterTypeFloat32, sizeof(fraction),
                           &fraction);
        progress.setParameter(kThreadProgressParameter, kEventParameterTypeFloat32, sizeof(fraction),
                              &fraction);
        CEventRegistry::sendEvent(progress);
        return kNoError;
    }
    case kMediaAssetAnalyzerDoneEventKind:
        sSend(kDatabaseAnalysisDoneEventKind);
        return kNoError;
    default:
        return kEventNotHandledResult;
    }
}

void CDatabaseStaticClass::handleMediaAssetsUpdated(const CMediaAssetArray& assets, const void* sender)
{
    bool fromAnalyzer = CMediaAssetAnalyzerHooks::isAnalyzer(sender);
    CMediaAssetArray toAnalyze;
    CMediaAssetArray changed;
    for (UInt32 i = 0; i < assets.getCount(); i++) {
        CMediaAsset* asset = assets[i];
        CMediaAssetLibrary* library = asset->getMediaAssetLibrary();
        if ((library == nullptr) || !sIsTopLevelLibraryOfDatabase(library->getRootMediaAssetLibrary()))
            continue;
        if (!fromAnalyzer)
            toAnalyze.add(asset);
        changed.add(asset);
    }
    if (CDatabase::isBusy()) {
        // The lists are not the main thread's while a database thread runs.
        mDeferredAnalysisAssets.add(toAnalyze, true);
        mDeferredChangedAssets.add(changed, true);
        return;
    }
    if (!toAnalyze.isEmpty()) {
        CMediaAssetAnalyzerHooks::addMediaAssets(toAnalyze);
        if (CPreferences::getSInt32(kDatabaseAnalyzeAssetsInBackgroundPref) == 1)
            CMediaAssetAnalyzerHooks::wake();
    }
    if (!changed.isEmpty())
        CDatabase::updateSmartMediaAssetSets(changed);
}

void CDatabaseStaticClass::runDeferredWork()
{
    if (CDatabase::isBusy())
        return;
    if (!mDeferredChangedAssets.isEmpty() || !mDeferredAnalysisAssets.isEmpty()) {
        CMediaAssetArray toAnalyze = mDeferredAnalysisAssets;
        CMediaAssetArray changed = mDeferredChangedAssets;
        mDeferredAnalysisAssets.removeAll();
        mDeferredChangedAssets.removeAll();
        if (!toAnalyze.isEmpty()) {
            CMediaAssetAnalyzerHooks::addMediaAssets(toAnalyze);
            if (CPreferences::getSInt32(kDatabaseAnalyzeAssetsInBackgroundPref) == 1)
                CMediaAssetAnalyzerHooks::wake();
        }
        if (!changed.isEmpty())
            CDatabase::updateSmartMediaAssetSets(changed);
    }
    if (mVolumesChanged) {
        mVolumesChanged = false;
        CDatabase::volumesChanged();
    }
    if (mSaveRequested && !CDatabase::isBusy()) {
        mSaveRequested = false;
        CDatabase::save();
    }
}

void CDatabaseStaticClass::finishRead(CDatabaseReadThread* thread)
{
    // The thread has posted its end; wait for it to be gone before taking what it made.
    thread->stop();
    mReadThread = nullptr;
    bool importing = mImporting;
    mImporting = false;

    SDatabaseState& state = sState();
    SReadResult& result = thread->getResult();
    bool loaded = result.mLoaded;
    if (loaded) {
        for (CDatabaseSourceInfo* source : sItems(state.mSources))
            delete source;
        state.mSources.removeAll();
        for (const CDatabaseSourceInfo& source : result.mSources)
            state.mSources.add(new CDatabaseSourceInfo(source));

        for (auto& merge : result.mMerges) {
            if (state.mLibraries.contains(merge.first))
                merge.first->mergeMediaAssetsFromDictionary(merge.second, result.mFlags);
        }
        state.mLibraries.add(result.mNewLibraries);
        result.mNewLibraries.removeAll();

        const TPtrArray<CMediaAssetLibrary*>& libraries = state.mLibraries;
        MediaAssetReader reader = [&libraries](const CDictionaryX& reference) {
            return CMediaAssetLibrary::findMediaAssetByReference(reference, libraries);
        };
        for (const CDictionaryX& dictionary : result.mSetDictionaries)
            result.mNewSets.add(new CMediaAssetSet(nullptr, 0, dictionary, reader));
        state.mSets.add(result.mNewSets);
        result.mNewSets.removeAll();
        if (result.mArchive)
            state.mReadArchives.push_back(std::move(result.mArchive));

        logMessage(CString("Database loaded ") + CString(state.mLibraries.getCount()) +
                   CString(" libraries, ") + CString(state.mSets.getCount()) + CString(" sets, ") +
                   CString(CDatabase::getTotalNumMediaAssets()) + CString(" assets."));
        logMessage(sTimeText());
        if (thread->isLocal()) {
            state.mSavedLibraryCount = state.mLibraries.getCount();
            state.mSavedSetCount = state.mSets.getCount();
        }
    }
    delete thread;

    if (importing && loaded) {
        for (UInt32 i = 0; i < state.mLibraries.getCount(); i++)
            CDatabase::sendMediaAssetLibraryEvent(kMediaAssetLibraryAddedEventKind, state.mLibraries[i]);
        for (UInt32 i = 0; i < state.mSets.getCount(); i++)
            CDatabase::sendMediaAssetSetEvent(kMediaAssetSetAddedEventKind, state.mSets[i]);
        CDatabase::updateSmartMediaAssetSets(CDatabase::getAllMediaAssets());
        mSaveRequested = true;
    }
    CDatabase::startBackgroundAnalysis();
    CDatabase::identifyMediaAssets();
    // Last: a save started here parks the analyser again until it has ended.
    runDeferredWork();
}

void CDatabaseStaticClass::finishWrite(CDatabaseWriteThread* thread)
{
    thread->stop();
    mWriteThread = nullptr;
    SDatabaseState& state = sState();
    if (thread->hasSucceeded() && thread->isLocal()) {
        // Only what was written is saved: the lists did not change while the thread ran.
        for (UInt32 i = 0; i < state.mLibraries.getCount(); i++)
            state.mLibraries[i]->setModified(false);
        for (UInt32 i = 0; i < state.mSets.getCount(); i++)
            state.mSets[i]->setModified(false);
        state.mSavedLibraryCount = thread->getLibraryCount();
        state.mSavedSetCount = thread->getSetCount();
    }
    delete thread;
    runDeferredWork();
    if (!CDatabase::isBusy() && (CPreferences::getSInt32(kDatabaseAnalyzeAssetsInBackgroundPref) == 1))
        CMediaAssetAnalyzerHooks::wake();
}

// CDatabase: loading and saving

CFileX CDatabase::findLocalDatabaseFile(bool create)
{
    struct SCandidate
    {
        const char* mFolderName;
        const char* mFilename;
    };
    static const SCandidate kCandidates[] = {
        {"Halcyra", "Asset Database.hydb"},
        {"Brindlewood", "Brindlewood Database"},
    };
    CFileX result(CFileX::getPlaceholderFile());
    for (const SCandidate& candidate : kCandidates) {
        if (result.exists())
            break;
        CFolderX folder(CFolderX::getUserLibraryFolder(), CString(candidate.mFolderName));
        if (create && !folder.exists())
            folder.create();
        if (folder.exists()) {
            result = CFileX(folder, CString(candidate.mFilename));
            if (create)
                break;
        }
    }
    return result;
}

bool CDatabase::loadLocalDatabase()
{
    CFileX file = findLocalDatabaseFile(false);
    if (!file.exists())
        return false;
    startRead(file, true);
    return true;
}

namespace {

struct SStartCall
{
    const CFileX* mFile;
    bool mIsLocal;
    bool mRead;
};

} // namespace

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

void CDatabase::startWrite(const CFileX& file, bool isLocal)
{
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

bool CDatabase::isBusy()
{
    const CDatabaseStaticClass& handler = sHandler();
    return (handler.mReadThread != nullptr) || (handler.mWriteThread != nullptr);
}

void CDatabase::waitUntilIdle()
{
    CDatabaseStaticClass& handler = sHandler();
    while (isBusy()) {
        if (handler.mReadThread != nullptr)
            handler.finishRead(handler.mReadThread);
        else if (handler.mWriteThread != nullptr)
            handler.finishWrite(handler.mWriteThread);
    }
}

bool CDatabase::needsSaving()
{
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
    if (isBusy()) {
        sHandler().mSaveRequested = true;
        return;
    }
    if (needsSaving())
        startWrite(findLocalDatabaseFile(true), true);
}

void CDatabase::exportDatabase()
{
    CFileX file(CFileX::getPlaceholderFile());
    if (CDatabaseUI::getExportDatabaseFile(file))
        exportDatabaseToFile(file);
}

void CDatabase::exportDatabaseToFile(const CFileX& file)
{
    startWrite(file, false);
}

void CDatabase::importDatabase()
{
    CFileX file(CFileX::getPlaceholderFile());
    if (!CDatabaseUI::getImportDatabaseFile(file))
        return;
    waitUntilIdle();
    SDatabaseState& state = sState();
    bool replace = false;
    if (state.mLibraries.getCount() > 0) {
        logMessage(CString("\tHave existing libraries, asking user what to do..."));
        UInt32 action = CDatabaseUI::askImportDatabaseAction();
        if (action == kImportDatabaseActionCancel)
            return;
        replace = (action == kImportDatabaseActionReplace);
        if (replace)
            logMessage(CString("\tUser chose to replace existing content."));
    }
    stopBackgroundAnalysis();
    if (replace) {
        removeAllMediaAssetSets();
        state.mSavedSetCount = 0;
        removeAllMediaAssetLibraries();
        state.mSavedLibraryCount = 0;
    }
    // The announcements, the smart sets and the save follow when the read has ended (finishRead).
    sHandler().mImporting = true;
    startRead(file, false);
}

const CString& CDatabase::getFileExtension()
{
    static const CString sExtension("hydb");
    return sExtension;
}

namespace {

// Assets about to be deleted leave every set tree ('SeUp' for each set) and the identified assets, and
// are announced with 'AsRm' while they still exist.
void sWithdrawMediaAssets(const CMediaAssetArray& assets)
{
    SDatabaseState& state = sState();
    for (UInt32 i = 0; i < state.mSets.getCount(); i++)
        CDatabase::removeMediaAssetsFromSetTree(state.mSets[i], assets);
    state.mIdentifiedAssets.remove(assets);
    CDatabase::sendMediaAssetsRemoved(assets);
}

} // namespace

void CDatabase::removeAllMediaAssetSets()
{
    SDatabaseState& state = sState();
    TPtrArray<CMediaAssetSet*> sets = state.mSets;
    for (UInt32 i = 0; i < sets.getCount(); i++)
        sendMediaAssetSetEvent(kMediaAssetSetRemovedEventKind, sets[i]);
    state.mSets.removeAll();
    for (UInt32 i = 0; i < sets.getCount(); i++)
        delete sets[i];
}

void CDatabase::removeAllMediaAssetLibraries()
{
    SDatabaseState& state = sState();
    TPtrArray<CMediaAssetLibrary*> libraries = state.mLibraries;
    for (UInt32 i = 0; i < libraries.getCount(); i++) {
        CMediaAssetLibrary* library = libraries[i];
        sendMediaAssetLibraryEvent(kMediaAssetLibraryRemovedEventKind, library);
        sWithdrawMediaAssets(library->getAllMediaAssets());
    }
    state.mLibraries.removeAll();
    state.mIdentifiedAssets.removeAll();
    for (UInt32 i = 0; i < libraries.getCount(); i++)
        delete libraries[i];
}

// Lists and lookups

UInt32 CDatabase::getNumMediaAssetLibraries()
{
    return sState().mLibraries.getCount();
}

CMediaAssetLibrary* CDatabase::getMediaAssetLibraryAtIndex(UInt32 index)
{
    return sState().mLibraries.getAt(index);
}

const TPtrArray<CMediaAssetLibrary*>& CDatabase::getMediaAssetLibraries()
{
    return sState().mLibraries;
}

UInt32 CDatabase::getNumMediaAssetSets()
{
    return sState().mSets.getCount();
}

CMediaAssetSet* CDatabase::getMediaAssetSetAtIndex(UInt32 index)
{
    return sState().mSets.getAt(index);
}

const TPtrArray<CMediaAssetSet*>& CDatabase::getMediaAssetSets()
{
    return sState().mSets;
}

const TPtrArray<CDatabaseSourceInfo*>& CDatabase::getSources()
{
    return sState().mSources;
}

CDatabaseSourceInfo* CDatabase::findSourceByFilename(const CString& filename)
{
    for (CDatabaseSourceInfo* source : sItems(sState().mSources)) {
        if (source->mFilename.equals(filename, CString::kCompareFlagsDefault))
            return source;
    }
    return nullptr;
}

UInt32 CDatabase::getTotalNumMediaAssets()
{
    UInt32 total = 0;
    for (CMediaAssetLibrary* library : sItems(sState().mLibraries))
        total += library->getTotalNumMediaAssets();
    return total;
}

CMediaAssetArray CDatabase::getAllMediaAssets()
{
    CMediaAssetArray assets;
    for (CMediaAssetLibrary* library : sItems(sState().mLibraries))
        assets.add(library->getAllMediaAssets());
    return assets;
}

CMediaAssetLibrary* CDatabase::findMediaAssetLibraryByName(const CString& name)
{
    return CMediaAssetLibrary::findMediaAssetLibraryByName(name, sState().mLibraries);
}

CMediaAssetLibrary* CDatabase::findMediaAssetLibraryByLocation(const CFolderX& folder)
{
    for (CMediaAssetLibrary* library : sItems(sState().mLibraries)) {
        if (CMediaAssetLibrary* found = library->findMediaAssetLibraryByLocation(folder))
            return found;
    }
    return nullptr;
}

CMediaAssetSet* CDatabase::findMediaAssetSetByPathKey(const CString& key)
{
    return CMediaAssetSet::findMediaAssetSetByPathKey(key, sState().mSets);
}

CMediaAsset* CDatabase::getMediaAssetByUniqueKey(const CString& key)
{
    return CMediaAssetLibrary::getMediaAssetByUniqueKey(key, sState().mLibraries);
}

void CDatabase::resolveMediaAssetReferences(const CDictionaryX& dictionary, CMediaAssetArray& assets)
{
    CArrayX references = dictionary.getArray(sLegacyReferencesKey);
    for (UInt32 i = 0; i < references.getCount(); i++) {
        CMediaAsset* asset = CMediaAssetLibrary::findMediaAssetByReference(references.getDictionaryAtIndex(i),
                                                                           sState().mLibraries);
        if (asset != nullptr)
            assets.add(asset);
    }
}

const CMediaAssetArray& CDatabase::getIdentifiedMediaAssets()
{
    return sState().mIdentifiedAssets;
}

void CDatabase::removeIdentifiedMediaAsset(CMediaAsset* asset)
{
    sState().mIdentifiedAssets.remove(asset);
}

bool CDatabase::containsMediaAssetLibrary(const CMediaAssetLibrary* library)
{
    if (library == nullptr)
        return false;
    return sIsTopLevelLibraryOfDatabase(const_cast<CMediaAssetLibrary*>(library)->getRootMediaAssetLibrary());
}

CHYMetadataRegistry& CDatabase::getMetadataRegistry()
{
    static CHYMetadataRegistry* sRegistry = [] {
        auto* registry = new CHYMetadataRegistry;
        registry->registerMetadataFamily(kDatabaseMetadataFamilyID,
                                         CDatabaseUI::getDatabaseMetadataFamilyName(), 128);
        for (UInt32 number = 1; number <= kDatabaseUserItemCount; number++)
            registry->registerMetadataItem(
                kDatabaseMetadataFamilyID,
                CDatabaseUserStringMetadataItem(getDatabaseUserItemID(number),
                                                CDatabaseUserStringMetadataItem::getPreferenceKey(number)));
        registry->registerMetadataItem(kDatabaseMetadataFamilyID, CMediaAssetStringMetadataItem('DBdi'));
        registry->registerMetadataItem(kDatabaseMetadataFamilyID, CMediaAssetStringMetadataItem('DBdt'));
        registry->registerMetadataItem(kDatabaseMetadataFamilyID, CMediaAssetUInt16MetadataItem('DBtr'));
        registry->registerMetadataItem(kDatabaseMetadataFamilyID, CMediaAssetUInt16MetadataItem('DBin'));
        CString addedName = sGetAssetInfoItemName('MAAd', false);
        registry->registerMetadataItem(
            kDatabaseMetadataFamilyID,
            CUniversalTimeMetadataItem('MAAd', addedName, addedName,
                                       CMetadataItem::kFlagDerived | CMetadataItem::kFlagDisplayable, 2, 1));
        return registry;
    }();
    return *sRegistry;
}

UInt32 CDatabase::getSavedNumMediaAssetLibraries()
{
    return sState().mSavedLibraryCount;
}

UInt32 CDatabase::getSavedNumMediaAssetSets()
{
    return sState().mSavedSetCount;
}

CString CDatabase::getUniqueMachineID()
{
    CString machineID = CPreferences::getString(SStringPref{kUniqueMachineIDPref, CString()});
    if (machineID.isEmpty()) {
        machineID = CUUID().getString().lowercased();
        CPreferences::setString(kUniqueMachineIDPref, machineID);
    }
    logMessage(CString("Database - unique machine ID is ") + machineID + CString("."));
    return machineID;
}

// Libraries and sets

CMediaAssetLibrary* CDatabase::newMediaAssetLibrary(const CDictionaryX& dictionary, UInt32 flags)
{
    auto* library = new CMediaAssetLibrary(nullptr, dictionary, flags);
    sState().mLibraries.add(library);
    return library;
}

void CDatabase::addMediaAssetSet(CMediaAssetSet* set)
{
    sState().mSets.add(set, true);
}

void CDatabase::removeMediaAssetsFromSetTree(CMediaAssetSet* set, const CMediaAssetArray& assets)
{
    set->removeMediaAssets(assets);
    sendMediaAssetSetEvent(kMediaAssetSetUpdatedEventKind, set);
    for (UInt32 i = 0; i < set->getNumChildren(); i++)
        removeMediaAssetsFromSetTree(set->getChildAtIndex(i), assets);
}

void CDatabase::updateSmartMediaAssetSets(const CMediaAssetArray& assets)
{
    const CHYMetadataRegistry& registry = getMetadataRegistry();
    TPtrArray<CMediaAssetSet*> sets = sState().mSets;
    for (UInt32 i = 0; i < sets.getCount(); i++) {
        CMediaAssetSet* set = sets[i];
        if (!set->isSmartSet())
            continue;
        const CSmartItemSet& rules = set->getSmartItemSet();
        TNArray<CMetadataItemValueCompareInfo> compareInfos =
            registry.newMetadataItemValueCompareInfos(rules.getRules());
        bool changed = false;
        for (UInt32 j = 0; j < assets.getCount(); j++) {
            CMediaAsset* asset = assets[j];
            bool selected = sSmartSetSelects(registry, rules.getInclusionMethod(), compareInfos, asset);
            bool contained = set->containsMediaAsset(asset);
            if (selected && !contained) {
                set->addMediaAssets(CMediaAssetArray(asset, false));
                changed = true;
            } else if (!selected && contained) {
                set->removeMediaAssets(CMediaAssetArray(asset, false));
                changed = true;
            }
        }
        if (changed)
            sendMediaAssetSetEvent(kMediaAssetSetUpdatedEventKind, set);
    }
}

void CDatabase::removeMediaAssetLibrary(CMediaAssetLibrary* library)
{
    removeMediaAssetLibraries(TPtrArray<CMediaAssetLibrary*>{library});
}

void CDatabase::removeMediaAssetLibraries(const TPtrArray<CMediaAssetLibrary*>& libraries)
{
    SDatabaseState& state = sState();
    // Only the database's own libraries, each once: one listed twice or below another listed library is
    // deleted with that one, and deleting it again would free it twice.
    TPtrArray<CMediaAssetLibrary*> remaining;
    for (UInt32 i = 0; i < libraries.getCount(); i++) {
        CMediaAssetLibrary* library = libraries[i];
        if (!containsMediaAssetLibrary(library))
            continue;
        bool coveredByAncestor = false;
        for (CMediaAssetLibrary* node = library->getParent(); node != nullptr && !coveredByAncestor;
             node = node->getParent())
            coveredByAncestor = libraries.contains(node);
        if (!coveredByAncestor)
            remaining.add(library, true);
    }
    for (UInt32 i = 0; i < remaining.getCount(); i++) {
        CMediaAssetLibrary* library = remaining[i];
        sendMediaAssetLibraryEvent(kMediaAssetLibraryRemovedEventKind, library);
        sWithdrawMediaAssets(library->getAllMediaAssets());
        state.mLibraries.remove(library);
        delete library;
    }
}

namespace {

// One library to queue for the import: a folder to rescan whole, or a run of files of one folder.
struct SImportEntry
{
    CFolderX mFolder;
    UInt32 mMode;
    std::vector<CFileX> mFiles;
    CMediaAssetLibrary* mLibrary = nullptr;
};

// The entries of the import under way, so that replacing a library can drop what lies in it.
std::vector<SImportEntry>* sImportEntries = nullptr;

bool sIsInTree(const CMediaAssetLibrary* library, const CMediaAssetLibrary* root)
{
    for (; library != nullptr; library = library->getParent())
        if (library == root)
            return true;
    return false;
}

// The library about to be removed may be one the import under way already chose or made: those
// libraries go with it, so they are forgotten and their entries looked up again.
void sForgetLibrariesInTree(const CMediaAssetLibrary* root, TPtrArray<CMediaAssetLibrary*>& newLibraries)
{
    for (UInt32 i = newLibraries.getCount(); i-- > 0;)
        if (sIsInTree(newLibraries[i], root))
            newLibraries.removeAtIndex(i);
    if (sImportEntries != nullptr)
        for (SImportEntry& entry : *sImportEntries)
            if (sIsInTree(entry.mLibrary, root))
                entry.mLibrary = nullptr;
}

// The library for a folder being imported: the one located there, else a new child of the library of
// the parent folder, else a new top-level library the user names (null when the user cancelled).
CMediaAssetLibrary* sLibraryForImportedFolder(const CFolderX& folder,
                                              TPtrArray<CMediaAssetLibrary*>& newLibraries)
{
    if (CMediaAssetLibrary* library = CDatabase::findMediaAssetLibraryByLocation(folder))
        return library;
    if (CMediaAssetLibrary* parent = CDatabase::findMediaAssetLibraryByLocation(folder.getParent())) {
        CDictionaryX dictionary;
        dictionary.setString(CMediaAssetLibrary::mNameKey, folder.getName());
        dictionary.setString(CMediaAssetLibrary::mFolderNameKey, folder.getName());
        if (CMediaAssetLibrary* child = parent->newChildMediaAssetLibrary(dictionary, 2)) {
            child->setLocation(folder);
            newLibraries.add(child);
            return child;
        }
    }
    return CDatabase::askNewMediaAssetLibrary(folder, newLibraries);
}

// Takes the libraries a cancelled import made out of the database again. They are still empty and
// nobody was told of them; children go before their parents, which were made before them.
void sDiscardNewLibraries(TPtrArray<CMediaAssetLibrary*>& newLibraries)
{
    for (UInt32 i = newLibraries.getCount(); i-- > 0;) {
        CMediaAssetLibrary* library = newLibraries[i];
        if (library->getParent() == nullptr)
            sState().mLibraries.remove(library);
        delete library;
    }
    newLibraries.removeAll();
}

} // namespace

bool CDatabase::addFoldersAndFiles(const TArray<CFolderX>& folders, const TArray<CFileX>& files)
{
    std::vector<SImportEntry> entries;
    for (UInt32 i = 0; i < folders.getCount(); i++)
        entries.push_back({folders[i], kFoldersFilesImportModeFolder, {}});
    std::stable_sort(entries.begin(), entries.end(), [](const SImportEntry& a, const SImportEntry& b) {
        return a.mFolder.compare(b.mFolder) < 0;
    });
    for (UInt32 i = 0; i < files.getCount(); i++) {
        CFolderX folder = files[i].getFolder();
        if ((i == 0) || !(files[i - 1].getFolder() == folder))
            entries.push_back({folder, kFoldersFilesImportModeFiles, {}});
        entries.back().mFiles.push_back(files[i]);
    }

    // Every entry gets its library before anything is queued. Replacing a library may take away one
    // that earlier entries chose: those are looked up again until all have one.
    TPtrArray<CMediaAssetLibrary*> newLibraries;
    sImportEntries = &entries;
    bool cancelled = false;
    for (bool missing = true; missing && !cancelled;) {
        missing = false;
        for (SImportEntry& entry : entries) {
            if (entry.mLibrary != nullptr)
                continue;
            entry.mLibrary = sLibraryForImportedFolder(entry.mFolder, newLibraries);
            if (entry.mLibrary == nullptr) {
                cancelled = true;
                break;
            }
        }
        for (const SImportEntry& entry : entries)
            missing = missing || (entry.mLibrary == nullptr);
    }
    sImportEntries = nullptr;
    if (cancelled) {
        CDatabaseUI::cancelFoldersFilesImport();
        sDiscardNewLibraries(newLibraries);
        return false;
    }

    for (const SImportEntry& entry : entries) {
        TIArray<CFileX> run;
        for (const CFileX& file : entry.mFiles)
            run.add(new CFileX(file));
        CDatabaseUI::addFoldersFilesImportLibrary(entry.mLibrary, entry.mMode, run);
    }
    for (UInt32 i = 0; i < newLibraries.getCount(); i++)
        sendMediaAssetLibraryEvent(kMediaAssetLibraryAddedEventKind, newLibraries[i]);
    CDatabaseUI::startFoldersFilesImport();
    return true;
}

CMediaAssetLibrary* CDatabase::askNewMediaAssetLibrary(const CFolderX& folder,
                                                       TPtrArray<CMediaAssetLibrary*>& newLibraries)
{
    CString name = folder.getName();
    UInt32 answer = CDatabaseUI::askLibraryNameForImport(name, false);
    if (answer == kLibraryNameForImportCancel)
        return nullptr;
    if (answer == kLibraryNameForImportNew) {
        logMessage(CString("\tUser chose new library name: ") + name);
    } else if (answer == kLibraryNameForImportReplace) {
        logMessage(CString("\tUser chose to replace library with name: ") + name);
        if (CMediaAssetLibrary* replaced = findMediaAssetLibraryByName(name)) {
            sForgetLibrariesInTree(replaced, newLibraries);
            removeMediaAssetLibrary(replaced);
        }
    }
    CMediaAssetLibrary* library = newMediaAssetLibrary(CDictionaryX(), 2);
    library->setName(name);
    library->setLocation(folder);
    newLibraries.add(library);
    return library;
}

void CDatabase::updateMediaAssetLibraries(const TPtrArray<CMediaAssetLibrary*>& libraries)
{
    TArray<CFolderX> locations;
    CMediaAssetArray assets;
    for (UInt32 i = 0; i < libraries.getCount(); i++) {
        CMediaAssetLibrary* library = libraries[i];
        if (library->getAvailability() == 1)
            locations.add(library->getLocation());
        assets.add(library->getMediaAssets(), true);
    }
    for (UInt32 i = 0; i < assets.getCount(); i++)
        assets[i]->updateAvailability();
    assets.postMediaAssetsUpdated(nullptr);
    addFoldersAndFiles(locations, TArray<CFileX>());
}

namespace {

void sSendLibraryTreeUpdated(CMediaAssetLibrary* library)
{
    CDatabase::sendMediaAssetLibraryEvent(kMediaAssetLibraryUpdatedEventKind, library);
    for (UInt32 i = 0; i < library->getNumChildren(); i++)
        sSendLibraryTreeUpdated(library->getChildAtIndex(i));
}

} // namespace

bool CDatabase::reconnectMediaAssetLibrary(CMediaAssetLibrary* library)
{
    CFolderX folder;
    if (!CDatabaseUI::getReconnectMediaAssetLibraryFolder(library, folder))
        return false;
    library->setLocation(folder);
    sSendLibraryTreeUpdated(library);
    identifyMediaAssets();
    return true;
}

bool CDatabase::removeMediaAssets(const CMediaAssetArray& assets, bool ask)
{
    if (ask && (CPreferences::getSInt32(kDisplayConfirmRemoveAssetAlertPref) == 1)) {
        bool suppress = false;
        if (!CDatabaseUI::confirmRemoveMediaAssets(assets, suppress))
            return false;
        CPreferences::set(kDisplayConfirmRemoveAssetAlertPref, SInt32(suppress ? 0 : 1));
    }

    TPtrArray<CMediaAssetLibrary*> libraries;
    TIArray<CFileX> files;
    for (UInt32 i = 0; i < assets.getCount(); i++) {
        CMediaAsset* asset = assets[i];
        if (CMediaAssetLibrary* library = asset->getMediaAssetLibrary())
            libraries.add(library, true);
        if (asset->getAvailability() == CMediaAsset::kAvailabilityAvailable)
            asset->getFiles(files);
    }
    bool moveToTrash = false;
    if ((files.getCount() > 0) && !CDatabaseUI::confirmMoveMediaAssetFilesToTrash(assets, moveToTrash))
        return false;

    sWithdrawMediaAssets(assets);
    for (UInt32 i = 0; i < assets.getCount(); i++)
        if (CMediaAssetLibrary* library = assets[i]->getMediaAssetLibrary())
            library->removeMediaAsset(assets[i]);

    if (moveToTrash) {
        TPtrArray<CFileX*> toTrash;
        for (UInt32 i = 0; i < files.getCount(); i++)
            toTrash.add(&files[i]);
        TPtrArray<CFileX*> refused;
        CFileX::moveFilesToTrash(toTrash, &refused);
        if ((refused.getCount() > 0) && CDatabaseUI::confirmRemoveMediaAssetFilesNow(refused.getCount()))
            for (UInt32 i = 0; i < refused.getCount(); i++)
                refused[i]->remove();
    }

    for (UInt32 i = 0; i < libraries.getCount(); i++)
        sendMediaAssetLibraryEvent(kMediaAssetLibraryUpdatedEventKind, libraries[i]);
    return true;
}

CMediaAssetSet* CDatabase::newMediaAssetSetFromUser(const CMediaAssetArray& assets)
{
    CString name;
    CMediaAssetSet* parent = nullptr;
    if (!CDatabaseUI::getNewMediaAssetSetName(name, parent))
        return nullptr;
    return newMediaAssetSet(name, parent, assets);
}

CMediaAssetSet* CDatabase::newMediaAssetSet(const CString& name, CMediaAssetSet* parent,
                                            const CMediaAssetArray& assets)
{
    auto* set = new CMediaAssetSet(parent, 0, CDictionaryX());
    set->setName(name);
    set->addMediaAssets(assets);
    if (parent == nullptr)
        addMediaAssetSet(set);
    sendMediaAssetSetEvent(kMediaAssetSetAddedEventKind, set);
    return set;
}

namespace {

// Empties the set and fills it with every asset of the database that its rules select.
void sRefillSmartSet(CMediaAssetSet* set)
{
    set->removeAllMediaAssets();
    set->addMediaAssets(CMediaAssetArray(CDatabase::getAllMediaAssets(), set->getSmartItemSet(),
                                         CDatabase::getMetadataRegistry()));
}

bool sIsSetOrDescendant(const CMediaAssetSet* candidate, const CMediaAssetSet* set)
{
    for (const CMediaAssetSet* node = candidate; node != nullptr; node = node->getParent())
        if (node == set)
            return true;
    return false;
}

} // namespace

CMediaAssetSet* CDatabase::newSmartMediaAssetSet()
{
    auto* set = new CMediaAssetSet(nullptr, CMediaAssetSet::kFlagNewSmartSet, CDictionaryX());
    if (!CDatabaseUI::editSmartMediaAssetSet(set)) {
        delete set;
        return nullptr;
    }
    addMediaAssetSet(set);
    sRefillSmartSet(set);
    sendMediaAssetSetEvent(kMediaAssetSetAddedEventKind, set);
    return set;
}

bool CDatabase::editSmartMediaAssetSet(CMediaAssetSet* set)
{
    if (!CDatabaseUI::editSmartMediaAssetSet(set))
        return false;
    sRefillSmartSet(set);
    sendMediaAssetSetEvent(kMediaAssetSetUpdatedEventKind, set);
    return true;
}

bool CDatabase::moveMediaAssetSet(CMediaAssetSet* set, CMediaAssetSet* newParent)
{
    SDatabaseState& state = sState();
    bool isTopLevel = state.mSets.contains(set);
    // A top-level set hands its children to the top level first, so only the set itself is out of
    // bounds then; otherwise its whole subtree is.
    if (isTopLevel ? (newParent == set) : sIsSetOrDescendant(newParent, set)) {
        logWarning(CString("A set cannot be moved into itself or one of its own sets: ") + set->getName(),
                   CString("moving a set"), __FILE__, __func__, __LINE__);
        return false;
    }
    if (isTopLevel) {
        while (set->getNumChildren() > 0) {
            CMediaAssetSet* child = set->getChildAtIndex(0);
            sendMediaAssetSetEvent(kMediaAssetSetRemovedEventKind, child);
            child->setParent(nullptr);
            addMediaAssetSet(child);
            sendMediaAssetSetEvent(kMediaAssetSetAddedEventKind, child);
        }
        state.mSets.remove(set);
    }
    sendMediaAssetSetEvent(kMediaAssetSetRemovedEventKind, set);
    set->setParent(newParent);
    if (newParent == nullptr)
        addMediaAssetSet(set);
    sendMediaAssetSetEvent(kMediaAssetSetAddedEventKind, set);
    return true;
}

CMediaAssetSet* CDatabase::duplicateMediaAssetSet(CMediaAssetSet* set)
{
    auto* copy = new CMediaAssetSet(*set, set->getName() + CString(" copy"));
    if (set->getParent() != nullptr)
        copy->setParent(set->getParent());
    else
        addMediaAssetSet(copy);
    return copy;
}

void CDatabase::removeMediaAssetSet(CMediaAssetSet* set)
{
    removeMediaAssetSets(TPtrArray<CMediaAssetSet*>{set});
}

void CDatabase::removeMediaAssetSets(const TPtrArray<CMediaAssetSet*>& sets)
{
    SDatabaseState& state = sState();
    // A set listed twice or below another listed set is deleted with it; deleting it again would free it
    // twice.
    TPtrArray<CMediaAssetSet*> remaining;
    for (UInt32 i = 0; i < sets.getCount(); i++) {
        CMediaAssetSet* set = sets[i];
        bool coveredByAncestor = false;
        for (CMediaAssetSet* node = set->getParent(); node != nullptr && !coveredByAncestor;
             node = node->getParent())
            coveredByAncestor = sets.contains(node);
        if (!coveredByAncestor)
            remaining.add(set, true);
    }
    for (UInt32 i = 0; i < remaining.getCount(); i++) {
        CMediaAssetSet* set = remaining[i];
        state.mSets.remove(set);
        sendMediaAssetSetEvent(kMediaAssetSetRemovedEventKind, set);
        delete set;
    }
}

void CDatabase::addMediaAssetsToSet(const CMediaAssetArray& assets, CMediaAssetSet* set)
{
    set->addMediaAssets(assets);
    sendMediaAssetSetEvent(kMediaAssetSetUpdatedEventKind, set);
}

void CDatabase::removeMediaAssetsFromSets(const CMediaAssetArray& assets,
                                          const TPtrArray<CMediaAssetSet*>& sets)
{
    for (UInt32 i = 0; i < sets.getCount(); i++) {
        sets[i]->removeMediaAssets(assets);
        sendMediaAssetSetEvent(kMediaAssetSetUpdatedEventKind, sets[i]);
    }
}

// Background analysis

void CDatabase::startBackgroundAnalysis()
{
    if (CPreferences::getSInt32(kDatabaseAnalyzeAssetsInBackgroundPref) != 1)
        return;
    CMediaAssetAnalyzerHooks::setListener(&sHandler());
    CMediaAssetAnalyzerHooks::addMediaAssets(getAllMediaAssets());
    // While a thread works on the assets the analyser stays parked; the thread's end wakes it.
    if (!isBusy())
        CMediaAssetAnalyzerHooks::wake();
}

void CDatabase::stopBackgroundAnalysis()
{
    sSend(kDatabaseAnalysisStoppedEventKind);
    CMediaAssetAnalyzerHooks::park();
}

void CDatabase::updateBackgroundAnalysis()
{
    if (CPreferences::getSInt32(kDatabaseAnalyzeAssetsInBackgroundPref) == 1)
        startBackgroundAnalysis();
    else
        stopBackgroundAnalysis();
}

void CDatabase::identifyMediaAssets()
{
    CMediaAssetArray& identified = sState().mIdentifiedAssets;
    identified.removeAll();
    for (CMediaAssetLibrary* library : sItems(sState().mLibraries)) {
        CMediaAssetArray assets = library->getAllMediaAssets();
        for (UInt32 i = 0; i < assets.getCount(); i++) {
            CMediaAsset* asset = assets[i];
            if ((asset->getAvailability() == CMediaAsset::kAvailabilityNoFiles) &&
                (asset->getMediaAssetLibrary()->getAvailability() == 1))
                identified.add(asset);
        }
    }
    logMessage(CString("\t") + CString(identified.getCount()) + CString(" assets identified."));
}

void CDatabase::startMetadataImporter()
{
    CDatabaseUI::startMetadataImporter();
}

void CDatabase::startITunesLibraryImport()
{
    CDatabaseUI::startITunesLibraryImport();
}

void CDatabase::volumesChanged()
{
    // The libraries are not the main thread's while a database thread runs: look again afterwards.
    if (isBusy()) {
        sHandler().mVolumesChanged = true;
        return;
    }
    TPtrArray<CMediaAssetLibrary*> libraries = sState().mLibraries;
    for (UInt32 i = 0; i < libraries.getCount(); i++) {
        libraries[i]->updateAvailability();
        sendMediaAssetLibraryEvent(kMediaAssetLibraryUpdatedEventKind, libraries[i]);
    }
}

void CDatabase::sendMediaAssetLibraryEvent(OSType kind, CMediaAssetLibrary* library)
{
    CEvent event(kEventClassCustom, kind);
    event.setObjectParameter(kMediaAssetLibraryParameter, library);
    CEventRegistry::sendEvent(event);
}

void CDatabase::sendMediaAssetSetEvent(OSType kind, CMediaAssetSet* set)
{
    CEvent event(kEventClassCustom, kind);
    event.setObjectParameter(kMediaAssetSetParameter, set);
    CEventRegistry::sendEvent(event);
}

void CDatabase::sendMediaAssetsRemoved(const CMediaAssetArray& assets)
{
    if (assets.isEmpty())
        return;
    CEvent event(kEventClassCustom, kMediaAssetsRemovedEventKind);
    event.setObjectParameter(kMediaAssetArrayEventParameter, &assets);
    CEventRegistry::sendEvent(event);
}

void CDatabase::resetForTesting()
{
    waitUntilIdle();
    SDatabaseState& state = sState();
    for (CMediaAssetSet* set : sItems(state.mSets))
        delete set;
    state.mSets.removeAll();
    for (CMediaAssetLibrary* library : sItems(state.mLibraries))
        delete library;
    state.mLibraries.removeAll();
    for (CDatabaseSourceInfo* source : sItems(state.mSources))
        delete source;
    state.mSources.removeAll();
    state.mIdentifiedAssets.removeAll();
    state.mSavedLibraryCount = 0;
    state.mSavedSetCount = 0;
    CDatabaseStaticClass& handler = sHandler();
    handler.mSaveRequested = false;
    handler.mVolumesChanged = false;
    handler.mImporting = false;
    handler.mDeferredChangedAssets.removeAll();
    handler.mDeferredAnalysisAssets.removeAll();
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
        event.getParameter(kThreadProgressParameter, kEventParameterTypeFloat32, sizeof(progress), &progress);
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
