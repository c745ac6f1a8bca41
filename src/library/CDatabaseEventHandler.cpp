// The database's handler: its threads' completion, changed assets, the analyser's reports, mounts.
#include "library/CDatabase.h"
#include "library/CDatabaseInternal.h"
#include "library/MediaAssetAnalyzerHooks.h"
#include "library/MediaAssetReferenceIndex.h"
#include "platform/MainLoop.h"
#include "toolbox/Assertion.h"

using namespace database;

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
        (void)event.getParameter(kMediaAssetAnalyzerProgressParameter, kEventParameterTypeFloat32,
                                 sizeof(fraction), &fraction);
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

namespace {

// Changed assets go to the analyser (woken when it works in the background) and past the smart sets.
void sAnalyzeAndUpdateSmartSets(const CMediaAssetArray& toAnalyze, const CMediaAssetArray& changed)
{
    if (!toAnalyze.isEmpty()) {
        CMediaAssetAnalyzerHooks::addMediaAssets(toAnalyze);
        if (CPreferences::getSInt32(kDatabaseAnalyzeAssetsInBackgroundPref) == 1)
            CMediaAssetAnalyzerHooks::wake();
    }
    if (!changed.isEmpty())
        CDatabase::updateSmartMediaAssetSets(changed);
}

} // namespace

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
    sAnalyzeAndUpdateSmartSets(toAnalyze, changed);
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
        sAnalyzeAndUpdateSmartSets(toAnalyze, changed);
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
    UInt64 archiveDamage = 0;
    if (loaded) {
        for (CDatabaseSourceInfo* source : sItems(state.mSources))
            delete source;
        state.mSources.removeAll();
        for (const CDatabaseSourceInfo& source : result.mSources)
            state.mSources.add(new CDatabaseSourceInfo(source));

        for (auto& merge : result.mMerges) {
            if (state.mLibraries.contains(merge.first))
                merge.first->mergeMediaAssetsFromDictionary(merge.second, result.mFlags, &result.mTreeRead);
        }
        state.mLibraries.add(result.mNewLibraries);
        result.mNewLibraries.removeAll();

        CMediaAssetReferenceIndex index(state.mLibraries);
        MediaAssetReader reader = [&index](const CDictionaryX& reference) {
            return index.findMediaAsset(reference);
        };
        for (const CDictionaryX& dictionary : result.mSetDictionaries)
            result.mNewSets.add(new CMediaAssetSet(nullptr, 0, dictionary, reader, &result.mTreeRead));
        state.mSets.add(result.mNewSets);
        result.mNewSets.removeAll();
        // References of the file that named nothing, met anywhere in the read (sets included).
        if (result.mArchive) {
            archiveDamage = result.mArchive->getDamageCount();
            state.mReadArchives.push_back(std::move(result.mArchive));
        }

        logMessage(CString("Database loaded ") + CString(state.mLibraries.getCount()) +
                   CString(" libraries, ") + CString(state.mSets.getCount()) + CString(" sets, ") +
                   CString(CDatabase::getTotalNumMediaAssets()) + CString(" assets."));
        logMessage(sTimeText());
        if (thread->isLocal()) {
            state.mSavedLibraryCount = state.mLibraries.getCount();
            state.mSavedSetCount = state.mSets.getCount();
        }
    }
    // Parts of the file refused (damaged, of the wrong kind, nested past reason) or fewer objects made than
    // the file says it holds make the load a failed one too: what could be read is shown, but the file
    // keeps what could not, so it is not replaced unasked. Counted once here, at the end of the whole read.
    UInt32 refused = result.mTreeRead.getRefusedCount();
    if (loaded && sReadFewerThanStored(result.mStoredCounts, result.mTreeRead.getCounts())) {
        const CStoredTreeRead::SCounts& made = result.mTreeRead.getCounts();
        const CStoredTreeRead::SCounts& stored = result.mStoredCounts.mCounts;
        auto pair = [](UInt64 read, UInt64 held) {
            return CString(read) + CString(" of ") +
                   ((held == ~UInt64(0)) ? CString("an unknown number of") : CString(held));
        };
        LogWarning(CString("The file holds more than was read: ") + pair(made.mAssets, stored.mAssets) +
                       CString(" assets, ") + pair(made.mLibraries, stored.mLibraries) +
                       CString(" libraries, ") + pair(made.mSets, stored.mSets) + CString(" sets, ") +
                       pair(made.mSetMemberships, stored.mSetMemberships) + CString(" set memberships"),
                   CString(sPathOf(thread->getFile())));
        refused++;
    }
    // A small file read with a damaged trailer can pass for a smaller whole one (an empty database of an
    // older version, say): what it holds beyond that is named by nothing read, and its root lacks what
    // every database file has. A root that states every count, with all of them read and nothing refused,
    // was read whole: objects nothing names beside it are leftovers of an earlier save, which wrote the
    // metadata of libraries and sets (an iTunes import's tracks) and then named it nowhere. Nothing read
    // names them, so nothing is lost by passing over them, and the next save leaves them out.
    const bool wholeByItsCounts = loaded && sStatesEveryCount(result.mStoredCounts) &&
                                  !sReadFewerThanStored(result.mStoredCounts, result.mTreeRead.getCounts()) &&
                                  (refused == 0) && (archiveDamage == 0) && result.mNamesMachine;
    if (loaded && (result.mUnreachedObjects > 0) && wholeByItsCounts)
        logMessage(CString(result.mUnreachedObjects) +
                   CString(" objects of the file are named by nothing read from it; everything its root "
                           "counts was read, so they are passed over"));
    else if (loaded && (result.mUnreachedObjects > 0)) {
        LogWarning(CString(result.mUnreachedObjects) +
                       CString(" objects of the file are named by nothing read from it"),
                   CString(sPathOf(thread->getFile())));
        refused++;
    }
    if (loaded && !result.mNamesMachine) {
        LogWarning(CString("The file names no machine, as every database file does"),
                   CString(sPathOf(thread->getFile())));
        refused++;
    }
    if (archiveDamage > 0) {
        LogWarning(CString(archiveDamage) + CString(" references of the file name nothing it holds"),
                   CString(sPathOf(thread->getFile())));
        refused++;
    }
    if (thread->isLocal()) {
        if (loaded && (refused == 0))
            state.mUnreadableLocalPath.clear();
        else {
            state.mUnreadableLocalPath = sPathOf(thread->getFile());
            LogError(CString(loaded
                                 ? "The media database could be read only in part. Its file stays as it is: "
                                   "nothing is saved over it unless you agree."
                                 : "The media database could not be read. Its file stays as it is: nothing "
                                   "is saved over it unless you agree."),
                     CString(state.mUnreadableLocalPath));
        }
    } else if (loaded && (refused > 0))
        LogError(CString("The database file could be read only in part."),
                 CString(sPathOf(thread->getFile())));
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
    // The thread ends once it has the archive's last bytes: what the slices have left is made now.
    thread->finishSlices();
    thread->stop();
    mWriteThread = nullptr;
    SDatabaseState& state = sState();
    if (thread->isLocal())
        state.mLastSaveFailed = !thread->hasSucceeded();
    const bool failed = thread->isLocal() && !thread->hasSucceeded();
    const CFileX file = thread->getFile();
    const ResultCode error = thread->getError();
    if (thread->hasSucceeded() && thread->isLocal()) {
        // Only what was written is saved: the lists did not change while the thread ran, but a library or
        // set edited meanwhile keeps its mark, to be saved again.
        for (UInt32 i = 0; i < state.mLibraries.getCount(); i++)
            if (thread->wroteWhole(state.mLibraries[i]))
                state.mLibraries[i]->setModified(false);
        for (UInt32 i = 0; i < state.mSets.getCount(); i++)
            if (thread->wroteWhole(state.mSets[i]))
                state.mSets[i]->setModified(false);
        state.mSavedLibraryCount = thread->getLibraryCount();
        state.mSavedSetCount = thread->getSetCount();
        if (state.mUnreadableLocalPath == sPathOf(thread->getFile()))
            state.mUnreadableLocalPath.clear();
    }
    delete thread;
    // Told on the main thread once the write is over and the database's state is whole again: the
    // question waits for the user, and whatever runs meanwhile finds no write in progress.
    if (failed)
        reportFileNotWritten(file, error);
    runDeferredWork();
    if (!CDatabase::isBusy() && (CPreferences::getSInt32(kDatabaseAnalyzeAssetsInBackgroundPref) == 1))
        CMediaAssetAnalyzerHooks::wake();
}

bool CDatabase::isBusy()
{
    AssertMainThread();
    const CDatabaseStaticClass& handler = sHandler();
    return (handler.mReadThread != nullptr) || (handler.mWriteThread != nullptr);
}

void CDatabase::waitUntilIdle()
{
    AssertMainThread();
    CDatabaseStaticClass& handler = sHandler();
    while (isBusy()) {
        if (handler.mReadThread != nullptr)
            handler.finishRead(handler.mReadThread);
        else if (handler.mWriteThread != nullptr)
            handler.finishWrite(handler.mWriteThread);
    }
}
