/*
 * Runs the copying of assets' files as a state machine on a co-operative timer: doWork calls
 * performStep, which runs the handler for mState, and the handler sets the state that follows. The
 * first states turn the assets into items with their files and sizes, and the checks and the
 * copying then go through those items. A handler that needs the user parks the job through
 * waitForAnswer, and the matching answer method picks the next state and wakes it. setup must come
 * before start, which refuses to run without a listener and settings. Runs end in finish, which
 * clears the items but keeps the assets, so start can run the same list again.
 */
#include "jobs/copier/CMediaAssetCopier.h"

#include "framework/CFileCopyX.h"
#include "framework/CHYApplication.h"
#include "jobs/copier/CMediaAssetCopierInternals.h"
#include "jobs/copier/CMediaAssetCopierSettings.h"
#include "jobs/copier/CMediaAssetCopierUI.h"
#include "jobs/importer/ImportFileIdentification.h"
#include "jobs/processor/ProcessorPreferences.h"
#include "library/CMediaAssetLibrary.h"
#include "toolbox/Assertion.h"
#include "toolbox/CPreferences.h"
#include "toolbox/Date.h"

#include <limits>

namespace {

// A wake time that never comes: a job sleeping until then stays parked until something calls
// sleep(0.0) on it.
constexpr Float64 kParked = std::numeric_limits<Float64>::infinity();
constexpr Float64 kProgressInterval = 0.1;

UInt64 sResourceForkSize(const CFileX& file)
{
    CURLX forkURL = file.getURL().getFilesystemURLForResourceFork();
    // A sidecar stands for itself: it has no fork of its own.
    if (forkURL.isEmpty() || (forkURL == file.getURL()))
        return 0;
    // A file without a resource fork counts as 0 bytes here, so it adds nothing to the totals.
    CFileX fork(forkURL);
    return fork.exists() ? fork.getSize() : 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Records

CMediaAssetCopierItemFileInfo::CMediaAssetCopierItemFileInfo(const CFileX& source)
    : mSource(source), mDataSize(source.getSize()), mResourceForkSize(sResourceForkSize(source))
{
}

// ---------------------------------------------------------------------------------------------------------
// The internals

CMediaAssetCopierInternals::CMediaAssetCopierInternals(CMediaAssetCopier& owner)
    : mOwner(owner), mState(CMediaAssetCopier::kStateFinished), mProgressEvent(kCopierProgressEventKind)
{
    // Slices may follow each other far faster than a window can use, so progress is held to about
    // ten deliveries a second.
    mProgressEvent.setMinimumInterval(kProgressInterval);
    // Bound once: every delivery reads the texts as they are then.
    mProgressEvent.setObjectParameter(kCopierSourceNameParameter, &mSourceName);
    mProgressEvent.setObjectParameter(kCopierDestinationNameParameter, &mDestinationName);
}

// The UI info is a copy made for this object by setup, so it is released here and not by the
// caller.
CMediaAssetCopierInternals::~CMediaAssetCopierInternals()
{
    CMediaAssetCopierUI::deleteUIInfo(mUIInfo);
}

// Ends a run, with or without telling the listener. The thread is only parked, not stopped, which
// is why start may find it still running.
void CMediaAssetCopierInternals::finish(bool sendEndEvent)
{
    mState = CMediaAssetCopier::kStateFinished;
    mOpenQuestion = EQuestion::kNone;
    mOwner.sleepUntil(kParked);
    mFileCopy.reset();
    mItems.clear();
    mSameNamesAccepted = false;
    // The event goes last, once the state is finished and the items are gone, so a listener that
    // asks about the job or starts it again from its handler meets a completed run. The failed
    // count is added only when above zero: a listener must read a missing parameter as no
    // failures. The count itself is reset by start, not here, because it is still needed for this
    // event.
    if (sendEndEvent && (mListener != nullptr)) {
        CEvent finished(kCopierFinishedEventKind);
        if (mFailedFiles > 0)
            finished.setParameter(kCopierFailedFilesParameter, kEventParameterTypeUInt32,
                                  sizeof(mFailedFiles), &mFailedFiles);
        CEventHandler::sendEvent(finished, mListener, true);
    }
}

// Called before the question is put to the user, so that an answer given while the question is
// still being shown already finds it open and is not undone by a later parking.
void CMediaAssetCopierInternals::waitForAnswer(EQuestion question)
{
    mState = CMediaAssetCopier::kStateWaiting;
    mOpenQuestion = question;
    mOwner.sleepUntil(kParked);
}

// Both parts must match. finish and continueWithState clear the question, so a second answer to
// the same alert, or one that arrives after the run was stopped, changes nothing.
bool CMediaAssetCopierInternals::isAsked(EQuestion question) const
{
    return (mState == CMediaAssetCopier::kStateWaiting) && (mOpenQuestion == question);
}

// The question is closed before the job wakes, and the sleep of 0 seconds undoes the endless one
// set by waitForAnswer.
void CMediaAssetCopierInternals::continueWithState(UInt32 state)
{
    mOpenQuestion = EQuestion::kNone;
    mState = state;
    mOwner.sleep(0.0);
}

// Null once mIndex is past the last item, and also after finish has emptied the list, so callers
// check the result. Meaningful only from doBeginChecks on: before that mIndex counts assets, not
// items.
CMediaAssetCopierItem* CMediaAssetCopierInternals::getCurrentItem() const
{
    return (mIndex < mItems.size()) ? mItems[mIndex].get() : nullptr;
}

// One call runs one handler. A handler that leaves mState as it was is run again by the next call.
void CMediaAssetCopierInternals::performStep()
{
    switch (mState) {
    case CMediaAssetCopier::kStateCollectAsset:
        doCollectAsset();
        break;
    case CMediaAssetCopier::kStateNextAsset:
        doNextAsset();
        break;
    case CMediaAssetCopier::kStateBeginChecks:
        doBeginChecks();
        break;
    case CMediaAssetCopier::kStateDestinationFolder:
        doDestinationFolder();
        break;
    case CMediaAssetCopier::kStateItemFolder:
        doItemFolder();
        break;
    case CMediaAssetCopier::kStateNameFiles:
        doNameFiles();
        break;
    case CMediaAssetCopier::kStateOverwritingSources:
        doOverwritingSources();
        break;
    case CMediaAssetCopier::kStateExistingFiles:
        doExistingFiles();
        break;
    case CMediaAssetCopier::kStateCheckReplaceable:
        doCheckReplaceable();
        break;
    case CMediaAssetCopier::kStateNextItem:
        doNextItem();
        break;
    case CMediaAssetCopier::kStateNameCollisions:
        doNameCollisions();
        break;
    case CMediaAssetCopier::kStateBeginCopying:
        doBeginCopying();
        break;
    case CMediaAssetCopier::kStatePrepareFile:
        doPrepareFile();
        break;
    case CMediaAssetCopier::kStateCopyFile:
        doCopyFile();
        break;
    case CMediaAssetCopier::kStateNextCopyItem:
        doNextCopyItem();
        break;
    case CMediaAssetCopier::kStateOpenWith:
        doOpenWith();
        break;
    default:
        // Waiting or finished: nothing to do until an answer or a start.
        break;
    }
}

// Builds the item for the asset at mIndex. A null asset, or one without files, yields no item and
// is passed over without a question.
void CMediaAssetCopierInternals::doCollectAsset()
{
    CMediaAsset* asset = mAssets[mIndex].get();
    UInt32 fileCount = (asset != nullptr) ? asset->getNumFileMediaInfos() : 0;
    if (fileCount > 0) {
        auto item = std::make_unique<CMediaAssetCopierItem>(mAssets[mIndex]);
        CMediaAssetLibrary* library = asset->getMediaAssetLibrary();
        // The item stays local until all its files are found. If the second of three files is
        // missing, the return throws away the item with its first file, and as the run's totals
        // are raised only after the loop, they never include a part of an asset.
        for (UInt32 i = 0; i < fileCount; i++) {
            CString name = asset->getFileMediaInfoAtIndex(i)->getFilename();
            // An asset outside any library has no folder to find its files in: they are missing.
            if ((library == nullptr) || !CFileX(library->getLocation(), name).exists()) {
                waitForAnswer(EQuestion::kMissingSource);
                CMediaAssetCopierUI::cantFindFile(mUIInfo, &mOwner, name);
                return;
            }
            item->mFiles.push_back(
                std::make_unique<CMediaAssetCopierItemFileInfo>(CFileX(library->getLocation(), name)));
            item->mFiles.back()->mSizeAtImport =
                asset->getFileMediaInfoAtIndex(i)->getUInt64(kImportDataForkSizeItemID);
            item->mTotalBytes += item->mFiles.back()->getSize();
        }
        mTotalBytes += item->mTotalBytes;
        mTotalFiles += fileCount;
        mItems.push_back(std::move(item));
    }
    mState = CMediaAssetCopier::kStateNextAsset;
}

// With two assets, mIndex goes from 0 to 1 and the second is collected, then from 1 to 2 and the
// checks begin. The first asset is collected without a bounds check, which holds because start
// turns an empty list away.
void CMediaAssetCopierInternals::doNextAsset()
{
    mIndex++;
    mState = (mIndex < mAssets.size()) ? CMediaAssetCopier::kStateCollectAsset
                                       : CMediaAssetCopier::kStateBeginChecks;
}

void CMediaAssetCopierInternals::doBeginChecks()
{
    // Happens when every asset was skipped or had no files. The listener has already been told of
    // the start, so it gets the end as well.
    if (mItems.empty()) {
        finish(true);
        return;
    }
    // The totals are handed to the progress event only now, since they keep growing until the last
    // asset is collected.
    mProgressEvent.setParameter(kCopierTotalFilesParameter, kEventParameterTypeUInt32, sizeof(mTotalFiles),
                                &mTotalFiles);
    mProgressEvent.setParameter(kCopierTotalBytesParameter, kEventParameterTypeUInt64, sizeof(mTotalBytes),
                                &mTotalBytes);
    // From here mIndex counts items instead of assets. The two differ once an asset is left out:
    // five assets with one skipped give four items, numbered 0 to 3.
    mIndex = 0;
    mState = CMediaAssetCopier::kStateDestinationFolder;
}

// ---------------------------------------------------------------------------------------------------------
// The job

CMediaAssetCopier::CMediaAssetCopier()
    : CThreadX(CString("Media Asset Copier"), kFlagsCooperative),
      mInternals(new CMediaAssetCopierInternals(*this))
{
}

CMediaAssetCopier::~CMediaAssetCopier()
{
    // No step may run on internals that are gone.
    stop();
    // Comes after stop, which itself still uses the internals through finish.
    delete mInternals;
}

// Only stores what a run needs; the counters and the remembered answers are reset by start. The
// listener is not owned and has to stay valid while events may be sent to it.
void CMediaAssetCopier::setup(const SMediaAssetProcessorUIInfo* uiInfo, CEventHandler* listener,
                              const CMediaAssetCopierSettings* settings, const CMediaAssetArray& assets)
{
    CMediaAssetCopierUI::deleteUIInfo(mInternals->mUIInfo);
    mInternals->mUIInfo = CMediaAssetCopierUI::copyUIInfo(uiInfo);
    mInternals->mListener = listener;
    mInternals->mSettings = settings;
    // Without settings the earlier destination stays, but start will then refuse to run.
    if (settings != nullptr)
        mInternals->mDestination = settings->mDestination;
    mInternals->mAssets.clear();
    for (UInt32 i = 0; i < assets.getCount(); i++)
        mInternals->mAssets.emplace_back(assets[i]);
}

ResultCode CMediaAssetCopier::start()
{
    CMediaAssetCopierInternals& internals = *mInternals;
    if (AssertFailIfNil(internals.mListener) || AssertFailIfNil(internals.mSettings))
        return kNilValueError;

    // Items of an earlier run go quietly: its end was already told, or it was stopped.
    internals.mFileCopy.reset();
    internals.mItems.clear();
    // Nothing to copy counts as success: the listener gets the finished event alone, with no
    // started event before it, and the thread is not touched.
    if (internals.mAssets.empty()) {
        internals.mState = kStateFinished;
        CEventHandler::sendEvent(CEvent(kCopierFinishedEventKind), internals.mListener, true);
        return kNoError;
    }

    internals.mState = kStateCollectAsset;
    internals.mIndex = 0;
    // The "apply to all" answers belong to one run. Carried over, they would replace or skip files
    // in the next run without asking.
    internals.mReplaceAllExisting = false;
    internals.mReplaceAllLocked = false;
    internals.mSkipAllExisting = false;
    internals.mSkipAllLocked = false;
    internals.mFilesDone = 0;
    internals.mTotalFiles = 0;
    internals.mCurrentFileBytesDone = 0;
    internals.mBytesDone = 0;
    internals.mCurrentFileSize = 0;
    internals.mTotalBytes = 0;
    internals.mFailedFiles = 0;
    internals.mSameNamesAccepted = false;

    // After an earlier run the thread may still be there, parked by finish, and then waking it is
    // enough.
    if (CThreadX::isRunning())
        sleep(0.0);
    else
        (void)CThreadX::start(); // co-operative: refused only when already running, checked above

    UInt32 count = UInt32(internals.mAssets.size());
    // Sent once the state is set and the thread runs, so a listener that calls isRunning from its
    // handler gets true.
    CEvent started(kCopierStartedEventKind);
    started.setStringParameter(kCopierStartTextParameter,
                               (count == 1) ? CString("Copying 1 asset")
                                            : CString("Copying ") + CString(count) + CString(" assets"));
    CEventHandler::sendEvent(started, internals.mListener, true);
    return kNoError;
}

// A job parked on a question still counts as running, because its state is waiting and not
// finished.
bool CMediaAssetCopier::isRunning() const
{
    // From the start on, not only once the first asset's files were collected: a window asks right after
    // starting whether its Copy button may be pressed again.
    return CThreadX::isRunning() && (mInternals->mState != kStateFinished);
}

// Ends the run without a finished event, so whoever calls this must not wait for one. The items
// and the file copy are dropped before the thread stops.
void CMediaAssetCopier::stop(const CCondition* condition)
{
    mInternals->finish(false);
    CThreadX::stop(condition);
}

void CMediaAssetCopier::doWork()
{
    // Read at every step: the user may turn silence on or off while a run goes on. Silent, what the step
    // reports goes to the log window rather than to alerts.
    mInternals->mSilent = CPreferences::getSInt32(kConverterSilentPref) == 1;
    CAlertModeScope alertMode(mInternals->mSilent ? CHYApplication::kAlertModeLogWindow
                                                  : CHYApplication::getAlertMode());
    // Every other state is one step per tick; a file is copied slice after slice until the step's time is
    // used, so that a fast disk is kept busy and a slow one holds the window up for little more than the
    // budget.
    const Float64 deadline = getCurrentUniversalTime() + CMediaAssetCopierInternals::kStepBudgetSeconds;
    // The state is tested after the step, so at least one step runs, and a step that enters
    // kStateCopyFile goes on copying in the same tick. A step that leaves that state ends the loop
    // even with time to spare.
    do
        mInternals->performStep();
    while ((mInternals->mState == kStateCopyFile) && (getCurrentUniversalTime() < deadline));
}

// Leaves the state and the items alone, so resume goes on where the run stood.
void CMediaAssetCopier::pause()
{
    sleepUntil(kParked);
}

void CMediaAssetCopier::resume()
{
    sleep(0.0);
}

UInt32 CMediaAssetCopier::getState() const
{
    return mInternals->mState;
}

const CFolderX& CMediaAssetCopier::getDestination() const
{
    return mInternals->mDestination;
}

// ---------------------------------------------------------------------------------------------------------
// Answers

// Each answer counts only while its own question is open (see isAsked).

void CMediaAssetCopier::continueAfterCantDeleteFile()
{
    if (!mInternals->isAsked(CMediaAssetCopierInternals::EQuestion::kCantDelete))
        return;
    mInternals->finish(true);
}

void CMediaAssetCopier::skipAsset()
{
    if (!mInternals->isAsked(CMediaAssetCopierInternals::EQuestion::kMissingSource))
        return;
    // The asset's item was never added: it is left out, and the next asset is collected.
    mInternals->continueWithState(kStateNextAsset);
}

void CMediaAssetCopier::continueAfterChooseFolder(bool cancelled, const CFolderX& folder)
{
    if (!mInternals->isAsked(CMediaAssetCopierInternals::EQuestion::kChooseFolder))
        return;
    if (cancelled) {
        mInternals->finish(true);
        return;
    }
    // The chosen folder replaces the one from the settings, and it stays for later runs until
    // setup sets another.
    mInternals->mDestination = folder;
    mInternals->continueWithState(kStateItemFolder);
}

// Answers the question about an existing or a locked file, with mAskedAboutLocked telling which
// was asked. The two kinds are remembered apart: skipping all locked files sets mSkipAllLocked
// only, so other existing files are still asked about.
void CMediaAssetCopier::continueAfterFileExists(UInt32 answer, bool applyToAll)
{
    CMediaAssetCopierInternals& internals = *mInternals;
    if (!internals.isAsked(CMediaAssetCopierInternals::EQuestion::kFileExists))
        return;
    switch (answer) {
    case kCopierAnswerReplace:
        (internals.mAskedAboutLocked ? internals.mReplaceAllLocked : internals.mReplaceAllExisting) =
            applyToAll;
        internals.continueWithState(kStateCheckReplaceable);
        break;
    case kCopierAnswerSkip:
        // The item stays in the list with mCopy off, so the positions of the items after it do not
        // shift.
        if (CMediaAssetCopierItem* item = internals.getCurrentItem())
            item->mCopy = false;
        (internals.mAskedAboutLocked ? internals.mSkipAllLocked : internals.mSkipAllExisting) = applyToAll;
        internals.continueWithState(kStateNextItem);
        break;
    case kCopierAnswerStop:
        internals.finish(true);
        break;
    // An unknown answer leaves the question open and the job parked, so a valid answer can still
    // follow.
    default:
        break;
    }
}

void CMediaAssetCopier::continueAfterCopyFailed(UInt32 answer)
{
    if (!mInternals->isAsked(CMediaAssetCopierInternals::EQuestion::kCopyFailed))
        return;
    // Zero goes on from the state noted in mStateAfterFailure; any other answer ends the run, with
    // the finished event.
    if (answer == 0)
        mInternals->continueWithState(mInternals->mStateAfterFailure);
    else
        mInternals->finish(true);
}

void CMediaAssetCopier::continueAfterNameCollision(UInt32 answer)
{
    if (!mInternals->isAsked(CMediaAssetCopierInternals::EQuestion::kNameCollision))
        return;
    // Zero returns to the same check, now with mSameNamesAccepted set; finish and start clear that
    // flag, so it holds for one run. An answer that is neither zero nor stop is ignored and the
    // question stays open.
    if (answer == 0) {
        mInternals->mSameNamesAccepted = true;
        mInternals->continueWithState(kStateNameCollisions);
    } else if (answer == kCopierAnswerStop) {
        mInternals->finish(true);
    }
}

void CMediaAssetCopier::continueAfterOverwriteSource(UInt32 answer)
{
    if (!mInternals->isAsked(CMediaAssetCopierInternals::EQuestion::kOverwritingSource))
        return;
    // Only an explicit skip carries on, leaving out the current item. Any other value ends the
    // run, so an unexpected answer cannot lead to a source being overwritten.
    if (answer == kCopierAnswerSkip) {
        if (CMediaAssetCopierItem* item = mInternals->getCurrentItem())
            item->mCopy = false;
        mInternals->continueWithState(kStateNextItem);
    } else {
        mInternals->finish(true);
    }
}
