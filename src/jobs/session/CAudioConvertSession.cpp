/*
 * Ties one convert document to its importer, analyzer and processor, and keeps the libraries they
 * share. Added folders and files become libraries queued on the importer; its finished event
 * brings the assets, which go to the analyzer before the event is passed on to the listener. The
 * registry delivers settings changes and asset updates, while the importer reports to the session
 * as its listener. All of it rests on one list of library pointers that the session owns, so
 * teardown has to stop the jobs before the libraries are deleted. Events may name assets that are
 * gone, so membership is decided by address.
 */
#include "jobs/session/CAudioConvertSession.h"

#include "framework/AppPreferences.h"
#include "framework/CArchive.h"
#include "framework/CDictionaryX.h"
#include "framework/CEventRegistry.h"
#include "framework/CFolderX.h"
#include "framework/SDictionaryStorage.h"
#include "jobs/analyzer/CMediaAssetAnalyzer.h"
#include "jobs/importer/CMediaAssetImporter.h"
#include "jobs/processor/CMediaAssetProcessor.h"
#include "jobs/session/SessionProcessSettings.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "library/CMediaAssetLibrary.h"
#include "library/StoredDictionaries.h"

#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace {

const CString kLibrariesKey("libraries");
const CString kProcessSettingsKey("DBMediaObjectConvertSettings");

// Library load flags: a new library, and one read from a session file (its bookmarks may be used and its
// tracks' older codec settings are ignored).
constexpr UInt32 kNewLibraryLoadFlags = CMediaAssetLibrary::kLoadFlagSameMachine;
// Used for top-level libraries built from stored dictionaries; libraries made for added folders
// and files use the flag above, without the codec part.
constexpr UInt32 kReadLibraryLoadFlags =
    CMediaAssetLibrary::kLoadFlagSameMachine | CMediaAssetLibrary::kLoadFlagIgnoreLegacyCodecSettings;

// A function-local static is built at first use, so a call made during start-up can't meet an
// unbuilt string. The reference serves both the getter and the setter, and one value is shared by
// all sessions.
CString& sFileExtension()
{
    static CString sExtension;
    return sExtension;
}

TArray<CString>& sAcceptedExtensions()
{
    static TArray<CString> sExtensions;
    return sExtensions;
}

// Read afresh at each call, so a changed preference counts from the next wake on. Only the value 1
// means yes; 0 or 2 leaves the analyzer parked.
bool sAnalyzesInBackground()
{
    return CPreferences::getSInt32(kConvertAnalyzeImportedAssetsInBackgroundPref) == 1;
}

} // namespace

class CAudioConvertSessionInternals
{
public:
    // Declared first, so it is destroyed last, after the process settings and the jobs below.
    std::unique_ptr<CArchive> mArchive;
    // Held by pointer so that the destructor can end the analyzer ahead of the other jobs. It is
    // set in construct(), and the methods use it without a null check.
    std::unique_ptr<CMediaAssetAnalyzer> mAnalyzer;
    CMediaAssetImporter mImporter;
    CMediaAssetProcessor mProcessor;
    CMediaAssetProcessSettings mProcessSettings;
    // Owned: the session deletes them itself, each after announcing its assets.
    TPtrArray<CMediaAssetLibrary*> mLibraries;
};

CAudioConvertSession::CAudioConvertSession() : CSession(), mInternals(new CAudioConvertSessionInternals)
{
    construct();
}

CAudioConvertSession::CAudioConvertSession(const CFileX& file)
    : CSession(file), mInternals(new CAudioConvertSessionInternals)
{
    construct();
}

// Shared by both constructors. The analyzer has to exist before the handler is registered, because
// handleEvent uses it without a check.
void CAudioConvertSession::construct()
{
    mInternals->mAnalyzer = std::make_unique<CMediaAssetAnalyzer>();
    CDictionaryX last = getAppDictionaryValue(kConvertLastProcessSettingsPref);
    // An empty dictionary means nothing was stored, and the default-constructed settings stay. The
    // check that follows runs in both cases, since stored settings may name an output that can't
    // be written here.
    if (last.getCount() > 0)
        mInternals->mProcessSettings = CMediaAssetProcessSettings(last);
    checkProcessSettings();

    const UInt64 codes[] = {makeEventClassAndKind(kEventClassCustom, kMediaAssetsUpdatedEventKind),
                            makeEventClassAndKind(kEventClassCustom, kConvertSessionSettingsChangedEventKind)};
    // The 2 is the length of codes and must grow with it. Only these two kinds come through the
    // registry; importer events arrive because startImport makes the session the importer's
    // listener.
    CEventRegistry::addHandler(codes, 2, this);
}

// The order matters: leave the registry, drop the listener, end the jobs, then delete the
// libraries, and the internals last because every earlier step uses them.
CAudioConvertSession::~CAudioConvertSession()
{
    CEventRegistry::removeHandlerFromAll(this);
    // The window that listened is going away with the session: nothing more reaches it.
    CSession::setListener(nullptr);
    mInternals->mAnalyzer.reset();
    // The jobs let go of the libraries before they are deleted: the importer finishes its queued records
    // (which name libraries) when it stops, and the processor holds assets.
    mInternals->mImporter.stop();
    mInternals->mProcessor.cancel();

    // Everything a library deletes is announced first, its descendants' assets too, so that nothing that
    // refers to an asset is left with a dangling one.
    CEvent removed(kMediaAssetsRemovedEventKind);
    TPtrArray<CMediaAssetLibrary*>& libraries = mInternals->mLibraries;
    while (libraries.getCount() > 0) {
        CMediaAssetLibrary* library = libraries[0];
        // Taken off the list before the announcement, so a handler that asks the session for its
        // libraries or assets no longer finds this one, though its objects still exist until the
        // delete below.
        libraries.removeAtIndex(0);
        CMediaAssetArray assets = library->getAllMediaAssets();
        // The event carries the address of the local array, so it is set anew for each library and
        // is valid only while the event is being sent.
        removed.setObjectParameter(kMediaAssetArrayEventParameter, &assets);
        CEventRegistry::sendEvent(removed, this);
        delete library;
    }
    delete mInternals;
}

// The analyzer gets the listener directly, so its progress doesn't pass through forward(). The
// base class keeps the same listener for the events that handleEvent passes on.
void CAudioConvertSession::setListener(CEventHandler* listener)
{
    CSession::setListener(listener);
    mInternals->mAnalyzer->setListener(listener);
}

CString CAudioConvertSession::getFileExtension() const
{
    return sFileExtension();
}

void CAudioConvertSession::setFileExtension(const CString& extension)
{
    sFileExtension() = extension;
}

void CAudioConvertSession::registerFileExtension(const CString& extension)
{
    sAcceptedExtensions().add(extension);
}

bool CAudioConvertSession::isSessionFileExtension(const CString& extension)
{
    // Until an extension is set the stored one is empty, and without the first test a file with no
    // extension would count as a session file.
    if (!sFileExtension().isEmpty() && (extension == sFileExtension()))
        return true;
    const TArray<CString>& accepted = sAcceptedExtensions();
    for (UInt32 i = 0; i < accepted.getCount(); i++)
        if (extension == accepted[i])
            return true;
    return false;
}

void CAudioConvertSession::postSettingsChanged()
{
    CEventRegistry::sendEvent(CEvent(kConvertSessionSettingsChangedEventKind));
}

CMediaAssetProcessSettings& CAudioConvertSession::getProcessSettings()
{
    return mInternals->mProcessSettings;
}

void CAudioConvertSession::saveProcessSettingsAsLast()
{
    // The storage is released through dispose() rather than delete, hence the custom deleter. It
    // is declared before the write and so outlives the dictionary written into it, until the value
    // has been handed to the preferences.
    std::unique_ptr<SDictionaryStorage, void (*)(SDictionaryStorage*)> storage(
        SDictionaryStorage::create(), [](SDictionaryStorage* s) { s->dispose(); });
    setAppDictionaryValue(kConvertLastProcessSettingsPref, mInternals->mProcessSettings.writeToDictionary(*storage));
}

const TPtrArray<CMediaAssetLibrary*>& CAudioConvertSession::getLibraries() const
{
    return mInternals->mLibraries;
}

// Builds a new array at each call by walking every library, so callers that test many assets
// gather it once and turn it into a set.
CMediaAssetArray CAudioConvertSession::getMediaAssets() const
{
    CMediaAssetArray assets;
    for (UInt32 i = 0; i < mInternals->mLibraries.getCount(); i++)
        assets.add(mInternals->mLibraries[i]->getAllMediaAssets());
    return assets;
}

namespace {

// The session's assets by address: sessions hold a hundred thousand assets, and events name thousands.
std::unordered_set<const CMediaAsset*> sAssetSet(const CMediaAssetArray& assets)
{
    std::unordered_set<const CMediaAsset*> set;
    set.reserve(assets.getCount());
    for (UInt32 i = 0; i < assets.getCount(); i++)
        set.insert(assets[i]);
    return set;
}

} // namespace

bool CAudioConvertSession::containsAnyMediaAsset(const CMediaAssetArray& assets) const
{
    if (assets.getCount() == 0)
        return false;
    // The set is made from the session's assets, not from the given ones, so the given pointers
    // are only compared. An empty list returns before this cost.
    std::unordered_set<const CMediaAsset*> own = sAssetSet(getMediaAssets());
    for (UInt32 i = 0; i < assets.getCount(); i++)
        if (own.count(assets[i]) != 0)
            return true;
    return false;
}

void CAudioConvertSession::removeMediaAssets(const CMediaAssetArray& assets)
{
    CEvent removed(kMediaAssetsRemovedEventKind);
    removed.setObjectParameter(kMediaAssetArrayEventParameter, &assets);
    // Sent while the assets still exist, so handlers can let go of them. The session's own assets
    // are gathered only afterwards, because a handler may have changed the session in the
    // meantime.
    CEventRegistry::sendEvent(removed, this);

    // One pass per library rather than one search of its list per asset; an asset that is not the
    // session's (or no longer exists in it) is not touched.
    std::unordered_set<const CMediaAsset*> own = sAssetSet(getMediaAssets());
    std::unordered_map<CMediaAssetLibrary*, CMediaAssetArray> byLibrary;
    std::vector<CMediaAssetLibrary*> order;
    for (UInt32 i = 0; i < assets.getCount(); i++) {
        CMediaAsset* asset = assets[i];
        // Erasing is both the membership test and the guard against duplicates. For the list a, a,
        // x with only a in the session, the calls give 1, 0, 0, and the library is asked to remove
        // a once. Only an asset that passes is dereferenced below.
        if (own.erase(asset) == 0)
            continue;
        CMediaAssetLibrary* library = asset->getMediaAssetLibrary();
        auto [entry, isNew] = byLibrary.try_emplace(library);
        // The map has no defined order, so this list keeps the libraries in the order in which
        // they were first met, and the removals follow it.
        if (isNew)
            order.push_back(library);
        entry->second.add(asset);
    }
    for (CMediaAssetLibrary* library : order)
        library->removeMediaAssets(byLibrary[library]);
    setModified(true);
}

void CAudioConvertSession::addFolders(const TPtrArray<CFolderX*>& folders)
{
    TPtrArray<CMediaAssetLibrary*>& libraries = mInternals->mLibraries;
    for (UInt32 i = 0; i < folders.getCount(); i++) {
        const CFolderX& folder = *folders[i];
        // A library of the folder, or failing that a descendant of one, is updated rather than doubled.
        CMediaAssetLibrary* match = nullptr;
        // Top-level libraries are all tried before any descendants, so a folder that is both a
        // library of its own and nested in an earlier one updates its own. Since new libraries
        // join the list at once, a folder given twice in one call is made the first time and
        // updated the second.
        for (UInt32 j = 0; (j < libraries.getCount()) && (match == nullptr); j++)
            if (libraries[j]->getLocation() == folder)
                match = libraries[j];
        for (UInt32 j = 0; (j < libraries.getCount()) && (match == nullptr); j++)
            match = libraries[j]->findMediaAssetLibraryByLocation(folder);
        if (match != nullptr) {
            mInternals->mImporter.addLibraryToImport(match, kImportModeReportUpdate | kImportModeWalkFolder);
            continue;
        }
        auto* library = new CMediaAssetLibrary(nullptr, CDictionaryX(), kNewLibraryLoadFlags);
        library->setLocation(folder);
        // From here the session's list owns the library; the importer is only given the pointer.
        libraries.add(library);
        mInternals->mImporter.addLibraryToImport(library, kImportModeNewLibrary);
    }
    setModified(true);
}

void CAudioConvertSession::addFiles(const TPtrArray<CFileX*>& files)
{
    // Runs of consecutive files of one folder make one library each; the list is not sorted first, so a
    // folder whose files come apart gets one library per run. Existing libraries are never reused.
    CFolderX runFolder;
    TPtrArray<CFileX*> run;
    // Captures by reference, so it works on runFolder and run as they are at the moment of the
    // call, and leaves run empty for the next folder.
    auto flush = [&] {
        auto* library = new CMediaAssetLibrary(nullptr, CDictionaryX(), kNewLibraryLoadFlags);
        library->setLocation(runFolder);
        mInternals->mLibraries.add(library);
        mInternals->mImporter.addLibraryToImport(library, kImportModeGivenFiles, &run);
        run.removeAll();
    };
    for (UInt32 i = 0; i < files.getCount(); i++) {
        CFolderX folder = files[i]->getFolder();
        // The flush has to come before runFolder is replaced, or the finished run would get the
        // next folder's location. At the first file run is empty, so nothing is flushed. Files
        // A/1, A/2, B/3, A/4 make three libraries: A with two files, B with one, A with one.
        if ((folder != runFolder) && (run.getCount() > 0))
            flush();
        runFolder = folder;
        run.add(files[i]);
    }
    // The loop flushes only when the folder changes, so the last run is still waiting here. An
    // empty list makes no library.
    if (run.getCount() > 0)
        flush();
    setModified(true);
}

void CAudioConvertSession::startImport()
{
    UInt8 options = (CPreferences::getSInt32(kImporterImportFinderCommentFlagPref) == 1)
                        ? UInt8(kImporterOptionImportFinderComments)
                        : UInt8(0);
    mInternals->mImporter.setListener(this, options);
    // Paused first: an importer with nothing queued ends within start ('Imp6'), and that end must be
    // what leaves the analysis running.
    pauseBackgroundAnalysis();
    (void)mInternals->mImporter.start();
}

bool CAudioConvertSession::isImporting() const
{
    return mInternals->mImporter.isRunning();
}

void CAudioConvertSession::pauseImport()
{
    mInternals->mImporter.pause();
    resumeBackgroundAnalysis();
}

void CAudioConvertSession::resumeImport()
{
    mInternals->mImporter.sleep(0.0);
    pauseBackgroundAnalysis();
}

void CAudioConvertSession::stopImport()
{
    mInternals->mImporter.stop();
    resumeBackgroundAnalysis();
}

ResultCode CAudioConvertSession::startProcessing(const SMediaAssetProcessorUIInfo* uiInfo,
                                                 const CMediaAssetArray& assets, CMetadataRegistry* registry)
{
    // The processor is given the address of the session's settings, not a snapshot made here, and
    // the session as the receiver of its events.
    mInternals->mProcessor.setup(uiInfo, this, &mInternals->mProcessSettings, assets, registry);
    // Paused first, as for the import: a run without assets ends within start ('Pro5').
    pauseBackgroundAnalysis();
    return mInternals->mProcessor.start();
}

bool CAudioConvertSession::isProcessing() const
{
    return mInternals->mProcessor.isRunning();
}

void CAudioConvertSession::pauseProcessing()
{
    mInternals->mProcessor.pause();
    resumeBackgroundAnalysis();
}

void CAudioConvertSession::resumeProcessing()
{
    mInternals->mProcessor.resume();
    pauseBackgroundAnalysis();
}

void CAudioConvertSession::stopProcessing()
{
    mInternals->mProcessor.cancel();
    resumeBackgroundAnalysis();
}

// The one place that wakes the analyzer, so the preference is respected whichever event or method
// asks for it. Pausing needs no such test.
void CAudioConvertSession::resumeBackgroundAnalysis()
{
    if (sAnalyzesInBackground())
        mInternals->mAnalyzer->wake();
}

void CAudioConvertSession::pauseBackgroundAnalysis()
{
    mInternals->mAnalyzer->pause();
}

CMediaAssetAnalyzer& CAudioConvertSession::getAnalyzer() const
{
    return *mInternals->mAnalyzer;
}

CMediaAssetImporter& CAudioConvertSession::getImporter() const
{
    return mInternals->mImporter;
}

CMediaAssetProcessor& CAudioConvertSession::getProcessor() const
{
    return mInternals->mProcessor;
}

void CAudioConvertSession::checkProcessSettings()
{
    checkSessionOutputFormat(mInternals->mProcessSettings);
}

UInt64 CAudioConvertSession::forward(const CEvent& event)
{
    CEventHandler* listener = getListener();
    return (listener != nullptr) ? listener->handleEvent(event) : 0;
}

// Returns 0 for events dealt with here, the listener's answer for those passed on, and the
// not-handled result for other kinds.
UInt64 CAudioConvertSession::handleEvent(const CEvent& event)
{
    switch (event.getKind()) {
    case kConvertSessionSettingsChangedEventKind:
        if (sAnalyzesInBackground())
            resumeBackgroundAnalysis();
        else
            pauseBackgroundAnalysis();
        return 0;

    case kMediaAssetsUpdatedEventKind: {
        const void* sender = event.hasParameter(kEventRegistrySenderParameter)
                                 ? event.getObjectParameter(kEventRegistrySenderParameter)
                                 : nullptr;
        // Updates sent by the analyzer or the importer stop here. Otherwise each asset the
        // analyzer reports would be queued on it again and would mark the session modified.
        if ((sender != nullptr) && ((sender == static_cast<const void*>(mInternals->mAnalyzer.get())) ||
                                    (sender == static_cast<const void*>(&mInternals->mImporter))))
            return 0;
        const auto* updated = event.hasParameter(kMediaAssetArrayEventParameter)
                                  ? static_cast<const CMediaAssetArray*>(
                                        event.getObjectParameter(kMediaAssetArrayEventParameter))
                                  : nullptr;
        if ((updated == nullptr) || (updated->getCount() == 0))
            return 0;
        // Matched by address against the session's own assets, never through the updated assets
        // themselves: a posted event may name an asset that is gone by the time it arrives.
        std::unordered_set<const CMediaAsset*> own = sAssetSet(getMediaAssets());
        CMediaAssetArray ours;
        for (UInt32 i = 0; i < updated->getCount(); i++)
            if (own.count((*updated)[i]) != 0)
                ours.add((*updated)[i]);
        // An update that names only other sessions' assets neither marks this session modified nor
        // wakes its analyzer.
        if (ours.getCount() > 0) {
            setModified(true);
            mInternals->mAnalyzer->addMediaAssets(ours);
            resumeBackgroundAnalysis();
        }
        return 0;
    }

    case kImporterStartedEventKind:
    case kImporterLibraryFinishedEventKind:
    case kImporterLibraryRemovedEventKind:
    case kProcessorStartedEventKind:
    case kProcessorProgressEventKind:
    case kProcessorItemWrittenEventKind:
        return forward(event);

    case kImporterLibraryUpdatedEventKind:
    case kImporterProgressEventKind:
        // Marked before forwarding, so the listener already finds the session modified when it
        // reacts.
        setModified(true);
        return forward(event);

    case kImporterFinishedEventKind: {
        const auto* imported = event.hasParameter(kImporterAssetsParameter)
                                   ? static_cast<const CMediaAssetArray*>(
                                         event.getObjectParameter(kImporterAssetsParameter))
                                   : nullptr;
        // Queued before the wake, so the analyzer has the new assets when it starts. Without the
        // parameter there is nothing to queue, but the analysis paused for the import still
        // resumes.
        if (imported != nullptr)
            mInternals->mAnalyzer->addMediaAssets(*imported);
        resumeBackgroundAnalysis();
        return forward(event);
    }

    case kProcessorFinishedEventKind:
        resumeBackgroundAnalysis();
        return forward(event);

    default:
        return kEventNotHandledResult;
    }
}

ResultCode CAudioConvertSession::writeToFile()
{
    return writeSessionFile(
        [this](CArchive& archive, CDictionaryX& root) {
            // This storage writes into the archive being saved, and the libraries and the settings
            // share it. It is disposed of when the lambda ends, after both are in the root.
            std::unique_ptr<SDictionaryStorage, void (*)(SDictionaryStorage*)> storage(
                SDictionaryStorage::createForWriteArchive(&archive), [](SDictionaryStorage* s) { s->dispose(); });
            CArrayX libraries = archive.newArray();
            for (UInt32 i = 0; i < mInternals->mLibraries.getCount(); i++)
                libraries += mInternals->mLibraries[i]->writeToDictionary(*storage);
            root.setArray(kLibrariesKey, libraries);
            root.setDictionary(kProcessSettingsKey, mInternals->mProcessSettings.writeToDictionary(*storage));
            return kNoError;
        },
        "writeToFile");
}

ResultCode CAudioConvertSession::readFromFile()
{
    // Names the root entries this class reads and writes itself; an entry added to writeToFile
    // belongs here too.
    CArrayX knownKeys;
    knownKeys += kLibrariesKey;
    knownKeys += kProcessSettingsKey;
    return readSessionFile(
        mInternals->mArchive,
        [this](const CDictionaryX& root) {
            // A damaged or foreign file may name one stored library many times, or nest them without end:
            // the read takes each stored library once and stops at the tree depth every reader keeps to.
            CStoredTreeRead treeRead;
            CStoredDictionaries libraries(&treeRead, root, kLibrariesKey);
            CMediaAssetArray assets;
            // One treeRead serves the whole list and is passed on into each library, so a repeat
            // is noticed across libraries. A stored list A, B, A gives two libraries, A and B.
            for (const CDictionaryX& dictionary : libraries) {
                if (!treeRead.isFirstRead(dictionary))
                    continue;
                auto* library = new CMediaAssetLibrary(nullptr, dictionary, kReadLibraryLoadFlags, &treeRead);
                mInternals->mLibraries.add(library);
                assets.add(library->getAllMediaAssets());
            }
            // All the libraries' assets are queued in one call after the loop, and only then is
            // the analyzer woken.
            mInternals->mAnalyzer->addMediaAssets(assets);
            resumeBackgroundAnalysis();
            mInternals->mProcessSettings = CMediaAssetProcessSettings(root.getDictionary(kProcessSettingsKey));
        },
        knownKeys, [this] { checkProcessSettings(); }, "readFromFile");
}
