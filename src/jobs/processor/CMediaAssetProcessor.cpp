/*
 * Runs a batch of media assets as one cooperative job: a state machine that prepares the outputs,
 * measures levels where needed, then processes and finishes them. setup stores the input and start
 * resets the run and wakes the thread; each tick of doWork then calls performStep, which hands the
 * current state to its step. The job and its steps share one internals object, which holds the
 * state, the records, the index, the last result and the progress fields. A question parks the
 * thread in the waiting state, and the matching continue or skip function sets the next state and
 * wakes it. finish empties the run's lists but leaves the thread parked, ready for another start.
 */
#include "jobs/processor/CMediaAssetProcessor.h"

#include "framework/CFolderX.h"
#include "framework/CHYApplication.h"
#include "jobs/processor/CMediaAssetProcessorInternals.h"
#include "jobs/processor/CMediaAssetProcessorUI.h"
#include "jobs/processor/ProcessorPreferences.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "library/CMediaAsset.h"
#include "media/files/CMediaFileRegistry.h"
#include "toolbox/Assertion.h"
#include "toolbox/CPreferences.h"
#include "toolbox/Date.h"

#include <limits>

namespace {

// A wake-up time that never comes: the thread stays alive but gets no work until sleep(0.0) sets a
// new time.
constexpr Float64 kParked = std::numeric_limits<Float64>::infinity();
constexpr Float64 kProgressInterval = 0.1;

// The states that doWork may repeat within one tick; any other state gets a single step and then
// gives the main loop its turn.
bool sIsSliceState(SInt32 state)
{
    return (state == CMediaAssetProcessor::kStateAnalyseSlice) ||
           (state == CMediaAssetProcessor::kStateProcessSlice) ||
           (state == CMediaAssetProcessor::kStateFlushOutputs);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// The internals

CMediaAssetProcessorInternals::CMediaAssetProcessorInternals(CMediaAssetProcessor& owner)
    : mOwner(owner), mState(CMediaAssetProcessor::kStateFinished), mProgressEvent(kProcessorProgressEventKind)
{
    mProgressEvent.setMinimumInterval(kProgressInterval);
    // Bound once: every delivery reads the fields as they are then.
    mProgressEvent.setObjectParameter(kProcessorItemDescriptionParameter, &mItemDescription);
    mProgressEvent.setObjectParameter(kProcessorOutputNamesParameter, &mOutputNames);
    mProgressEvent.setObjectParameter(kProcessorPhaseTextParameter, &mPhaseText);
    mProgressEvent.setObjectParameter(kProcessorPositionParameter, &mPosition);
    mProgressEvent.setObjectParameter(kProcessorDoneParameter, &mDone);
    mProgressEvent.setObjectParameter(kProcessorItemDurationParameter, &mItemDuration);
    mProgressEvent.setObjectParameter(kProcessorTotalParameter, &mTotal);
}

// The UI info is the copy made in setup, so it is deleted here and not by the caller of setup.
CMediaAssetProcessorInternals::~CMediaAssetProcessorInternals()
{
    CMediaAssetProcessorUI::deleteUIInfo(mUIInfo);
}

// Ends a run, whether complete, stopped or cancelled. The event goes out last, when the state is
// finished and the lists are empty, so a listener that sets up and starts a new run from its
// handler does not have that run cleared afterwards. Listener, settings and UI info are kept, but
// the asset list is not: another run needs a new setup first.
void CMediaAssetProcessorInternals::finish(bool sendEndEvent)
{
    mState = CMediaAssetProcessor::kStateFinished;
    mOwner.sleepUntil(kParked);
    mAssets.clear();
    mCurrentAsset.reset();
    mCurrentItems.clear();
    mItems.clear();
    mAssetRecords.clear();
    mSourceIdentities.clear();
    // A plain pointer to an asset of the run, dropped together with the lists.
    mProgressAsset = nullptr;
    if (sendEndEvent && (mListener != nullptr))
        CEventHandler::sendEvent(CEvent(kProcessorFinishedEventKind), mListener, true);
}

// performStep has no case for the waiting state, so even a resume while the question is open does
// not move the job on; that takes one of the continue or skip functions, or a finish.
void CMediaAssetProcessorInternals::waitForAnswer()
{
    mState = CMediaAssetProcessor::kStateWaiting;
    mOwner.sleepUntil(kParked);
}

// Only records the state and wakes the thread. The step itself runs from a later tick, not inside
// the call that delivers the user's answer.
void CMediaAssetProcessorInternals::continueWithState(SInt32 state)
{
    mState = state;
    mOwner.sleep(0.0);
}

// Sets what the next progress event will say about the asset and its place in the list; nothing is
// sent until sendProgress.
void CMediaAssetProcessorInternals::setProgressItem(CMediaAsset* asset, UInt32 index, UInt32 count)
{
    mProgressAsset = asset;
    mProgressEvent.setObjectParameter(kProcessorAssetParameter, asset);
    mProgressEvent.setParameter(kProcessorItemIndexParameter, kEventParameterTypeUInt32, sizeof(index),
                                &index);
    mProgressEvent.setParameter(kProcessorItemCountParameter, kEventParameterTypeUInt32, sizeof(count),
                                &count);
}

void CMediaAssetProcessorInternals::sendProgress(bool force)
{
    if (mListener != nullptr)
        CEventHandler::sendEvent(mProgressEvent, mListener, force);
}

// Null once mIndex has passed the last record, or when there are no records, so callers must check
// the result.
CMediaAssetProcessorAsset* CMediaAssetProcessorInternals::getAssetRecordAtIndex() const
{
    return (mIndex < mAssetRecords.size()) ? mAssetRecords[mIndex].get() : nullptr;
}

// Progress is counted in seconds of audio worked through, and an asset that is measured first is
// read twice: 180 s with analysis counts as 360 s, without it as 180 s.
CTimeInfo CMediaAssetProcessorInternals::getWorkDuration(const CMediaAssetProcessorAsset& record) const
{
    CTimeInfo duration = record.mAssetDuration;
    if (record.mNeedsAnalysis)
        duration += record.mAssetDuration;
    return duration;
}

// The same count for a single output item, from the item's own duration and its own analysis flag.
CTimeInfo CMediaAssetProcessorInternals::getItemWorkDuration(const CMediaAssetProcessorItem& item)
{
    CTimeInfo duration = item.mDuration;
    if (item.mNeedsAnalysis)
        duration += item.mDuration;
    return duration;
}

// Never negative: a position slightly past the expected end, such as 203 s in an item of 200 s,
// gives 0 s left.
CTimeInfo CMediaAssetProcessorInternals::getItemTimeLeft(const CMediaAssetProcessorItem& item) const
{
    Float32 left = item.mDuration.getSecondCount() - mPosition.getSecondCount();
    return CTimeInfo((left > 0.0f) ? left : 0.0f);
}

// Carries out one step of the current state. The switch does not advance the state itself, so a
// state that is not changed by its step, or by an answer, is run again on the next call.
void CMediaAssetProcessorInternals::performStep()
{
    // Checked before the state is looked at: when an asset was left out, this step is used up and
    // the state is only dispatched on the next one.
    if (leaveOutGoneAsset())
        return;
    // The set-up of thousands of assets takes a while before the first output begins: the sheet, and its
    // Stop, are up from the first step (a question takes it down, the next step puts it back).
    if (mState < CMediaAssetProcessor::kStateBeginItems) {
        // The comparison above relies on the order of the state constants: a new set-up state must
        // be numbered below kStateBeginItems, or the sheet is not shown for it.
        CMediaAssetProcessorUI::showSheet(mUIInfo, &mOwner);
        // A hook that returns true holds the job: the state stays as it is and the same step is
        // tried again on the next call.
        if (sHoldSetUpHook && sHoldSetUpHook(mState))
            return;
    }
    switch (mState) {
    case CMediaAssetProcessor::kStatePreflightAsset:
        doPreflightAsset();
        break;
    case CMediaAssetProcessor::kStateCarryVideo:
        doCarryVideo();
        break;
    case CMediaAssetProcessor::kStateAcceptAsset:
        doAcceptAsset();
        break;
    case CMediaAssetProcessor::kStateBeginOutputSetup:
        doBeginOutputSetup();
        break;
    case CMediaAssetProcessor::kStateDestinationFolder:
        doDestinationFolder();
        break;
    case CMediaAssetProcessor::kStateFolderStructure:
        doFolderStructure();
        break;
    case CMediaAssetProcessor::kStateExtensionSet:
        doExtensionSet();
        break;
    case CMediaAssetProcessor::kStateCreateItems:
        doCreateItems();
        break;
    case CMediaAssetProcessor::kStateOutputsAreSources:
        doOutputsAreSources();
        break;
    case CMediaAssetProcessor::kStateOutputsExist:
        doOutputsExist();
        break;
    case CMediaAssetProcessor::kStateCheckReplaceableOutputs:
        doCheckReplaceableOutputs();
        break;
    case CMediaAssetProcessor::kStateCommitItems:
        doCommitItems();
        break;
    case CMediaAssetProcessor::kStateNameCollisions:
        doNameCollisions();
        break;
    case CMediaAssetProcessor::kStateBeginItems:
        doBeginItems();
        break;
    case CMediaAssetProcessor::kStateSetUpAnalysis:
        doSetUpAnalysis();
        break;
    case CMediaAssetProcessor::kStateAnalyseSlice:
        doAnalyseSlice();
        break;
    case CMediaAssetProcessor::kStateAnalysisDone:
        doAnalysisDone();
        break;
    case CMediaAssetProcessor::kStateSetUpProcessing:
        doSetUpProcessing();
        break;
    case CMediaAssetProcessor::kStateProcessSlice:
        doProcessSlice();
        break;
    case CMediaAssetProcessor::kStateFlushOutputs:
        doFlushOutputs();
        break;
    case CMediaAssetProcessor::kStateProcessingDone:
        doProcessingDone();
        break;
    default:
        // Waiting or finished: nothing to do until an answer or a start.
        break;
    }
}

// ---------------------------------------------------------------------------------------------------------
// The job

CMediaAssetProcessor::CMediaAssetProcessor()
    : CThreadX(CString("Media Asset Processor"), kFlagsCooperative),
      mInternals(new CMediaAssetProcessorInternals(*this))
{
}

CMediaAssetProcessor::~CMediaAssetProcessor()
{
    // No step may run on internals that are gone.
    stop();
    delete mInternals;
}

// Only stores the input; nothing runs before start. The settings and the listener are kept as
// pointers and used throughout the run, so both must outlive it.
void CMediaAssetProcessor::setup(const SMediaAssetProcessorUIInfo* uiInfo, CEventHandler* listener,
                                 const CMediaAssetProcessSettings* settings, const CMediaAssetArray& assets,
                                 CMetadataRegistry* metadataRegistry)
{
    CMediaAssetProcessorUI::deleteUIInfo(mInternals->mUIInfo);
    mInternals->mUIInfo = CMediaAssetProcessorUI::copyUIInfo(uiInfo);
    mInternals->mListener = listener;
    mInternals->mSettings = settings;
    mInternals->mAssets.clear();
    for (UInt32 i = 0; i < assets.getCount(); i++)
        mInternals->mAssets.emplace_back(assets[i]);
    mInternals->mMetadataRegistry = metadataRegistry;
}

// Needs a listener and settings from setup, otherwise returns kNilValueError without sending an
// event. Calling it while records of an earlier run remain drops that run without a finished event
// and begins again from the first asset.
ResultCode CMediaAssetProcessor::start()
{
    CMediaAssetProcessorInternals& internals = *mInternals;
    if (AssertFailIfNil(internals.mListener) || AssertFailIfNil(internals.mSettings))
        return kNilValueError;

    // Records left by an earlier run go quietly: that run's end was already told, or it was cancelled.
    if (!internals.mAssetRecords.empty() || !internals.mItems.empty() || !internals.mCurrentItems.empty() ||
        internals.mCurrentAsset) {
        // finish clears mAssets as well, so the list given to setup is copied first and put back
        // afterwards; without the copy the new run would find nothing to do.
        std::vector<CHeldMediaAsset> assets = internals.mAssets;
        internals.finish(false);
        internals.mAssets = assets;
    }

    // An empty list still gets its finished event, so the listener sees an end, but no started
    // event, and the thread is not touched.
    if (internals.mAssets.empty()) {
        CEventHandler::sendEvent(CEvent(kProcessorFinishedEventKind), internals.mListener, true);
        return kNoError;
    }

    internals.mState = kStatePreflightAsset;
    // Answers given for all files hold for one run only. Locked files have flags of their own, so
    // agreeing to replace ordinary files does not cover locked ones.
    internals.mReplaceAll = false;
    internals.mReplaceAllLocked = false;
    internals.mSkipAll = false;
    internals.mSkipAllLocked = false;
    internals.mRecheckOutputFormat = false;
    internals.mWriteInfo =
        CMediaFileRegistry::getWriteFileInfoForType(internals.mSettings->mFileMediaInfo.getFileTypeID());
    internals.mPosition = gZeroTime;
    internals.mDone = gZeroTime;
    internals.mItemDuration = gZeroTime;
    internals.mTotal = gZeroTime;
    internals.mIndex = 0;
    internals.mResult = kNoError;

    ResultCode result = kNoError;
    // finish parks the thread without ending it, so from the second run on it is normally still
    // running and only has to be woken.
    if (CThreadX::isRunning())
        sleep(0.0);
    else
        result = CThreadX::start();

    UInt32 count = UInt32(internals.mAssets.size());
    CEvent started(kProcessorStartedEventKind);
    started.setStringParameter(kProcessorStartTextParameter,
                               (count == 1) ? CString("Processing 1 asset")
                                            : CString("Processing ") + CString(count) + CString(" assets"));
    CEventHandler::sendEvent(started, internals.mListener, true);
    return result;
}

// A running thread alone proves nothing, since it stays parked between runs; finish empties the
// asset list, which tells the two apart. A paused job, or one waiting for an answer, still counts
// as running.
bool CMediaAssetProcessor::isRunning() const
{
    return CThreadX::isRunning() && !mInternals->mAssets.empty();
}

void CMediaAssetProcessor::doWork()
{
    // Read at every step: the user may turn silence on or off while a run goes on.
    mInternals->mSilent = CPreferences::getSInt32(kConverterSilentPref) == 1;
    // While silent, alerts raised by the steps of this tick go to the log window; otherwise the
    // mode already in force is set again, which changes nothing.
    CAlertModeScope alertMode(mInternals->mSilent ? CHYApplication::kAlertModeLogWindow
                                                  : CHYApplication::getAlertMode());
    // Every other state is one step per tick; a chain is pulled slice after slice until the budget is used:
    // one slice is a few milliseconds of audio, and a tick per slice would leave the job idling between
    // ticks for most of its time, while a budget of about 10 ms keeps the interface responsive. A step
    // that waited for the disk ends the tick whatever the time: on a slow disk each wait takes most of a
    // budget or more, and the main loop runs between any two.
    Float64 deadline = getCurrentUniversalTime() + CMediaAssetProcessorInternals::kSliceBudgetSeconds;
    // At least one step runs per tick, and the time is checked only between steps, so the last
    // slice may overrun. With a budget of 10 ms and slices of 3 ms, slices begin at 0, 3, 6 and 9
    // ms and the tick ends at about 12 ms. A slice that moves to a state outside the slice states
    // also ends the loop.
    do {
        // Cleared before each step so that the loop test sees only this step's wait; a flag left
        // from an earlier tick would cut the tick to one slice.
        mInternals->mWaitedForTheDisk = false;
        mInternals->performStep();
    } while (sIsSliceState(mInternals->mState) && !mInternals->mWaitedForTheDisk &&
             (getCurrentUniversalTime() < deadline));
}

// The state is left alone, so resume carries on with the step that was due.
void CMediaAssetProcessor::pause()
{
    sleepUntil(kParked);
}

void CMediaAssetProcessor::resume()
{
    sleep(0.0);
}

// Ends the run without a finished event; a listener that must know of the cancellation has to be
// told by the caller.
void CMediaAssetProcessor::cancel()
{
    mInternals->finish(false);
}

SInt32 CMediaAssetProcessor::getState() const
{
    return mInternals->mState;
}

// ---------------------------------------------------------------------------------------------------------
// Continue functions

void CMediaAssetProcessor::skipAsset()
{
    // The record was discarded before the question, so nothing is accepted.
    mInternals->mCurrentAsset.reset();
    mInternals->continueWithState(kStateAcceptAsset);
}

// The skip travels as an error in mResult to the commit step, the same way as a refused folder or
// a declined overwrite.
void CMediaAssetProcessor::skipItem()
{
    mInternals->mResult = kConverterNoExtensionSetError;
    mInternals->continueWithState(kStateCommitItems);
}

void CMediaAssetProcessor::stopAfterQuestion()
{
    mInternals->finish(true);
}

// Any answer other than skip ends the whole run.
void CMediaAssetProcessor::continueAfterDeleteOrOverwriteAlert(UInt32 answer)
{
    if (answer == kProcessorFileExistsSkip) {
        // An error already recorded is the more exact reason and is kept; the general one only
        // fills the gap.
        if (mInternals->mResult == kNoError)
            mInternals->mResult = kConverterOutputsExistError;
        mInternals->continueWithState(kStateCommitItems);
    } else {
        mInternals->finish(true);
    }
}

void CMediaAssetProcessor::continueAfterChooseFolder(bool cancelled, const CFolderX& folder)
{
    CMediaAssetProcessorAsset* record = mInternals->getAssetRecordAtIndex();
    if (cancelled) {
        // The work that will not be done is counted as done, so the progress can still reach its
        // total: an asset of 120 s that needed analysis adds 240 s.
        if (record != nullptr)
            mInternals->mDone += mInternals->getWorkDuration(*record);
        mInternals->mResult = kConverterDestinationMissingError;
        mInternals->continueWithState(kStateCommitItems);
    } else {
        // The folder is stored in this asset's record only, and clearing mResult below removes the
        // error that may have led to the question.
        if (record != nullptr)
            record->mDestination = folder;
        mInternals->mResult = kNoError;
        mInternals->continueWithState(kStateFolderStructure);
    }
}

void CMediaAssetProcessor::continueAfterFileExists(UInt32 answer, bool applyToAll)
{
    CMediaAssetProcessorInternals& internals = *mInternals;
    // mAskedAboutLocked selects which pair of flags the answer belongs to. The chosen flag takes
    // the value of applyToAll, so an answer for one file leaves it false. Replacing still passes
    // through the check of the replaceable outputs, while skipping goes straight to the commit
    // step with an error. An unknown answer leaves the job waiting.
    switch (answer) {
    case kProcessorFileExistsReplace:
        (internals.mAskedAboutLocked ? internals.mReplaceAllLocked : internals.mReplaceAll) = applyToAll;
        internals.mResult = kNoError;
        internals.continueWithState(kStateCheckReplaceableOutputs);
        break;
    case kProcessorFileExistsSkip:
        (internals.mAskedAboutLocked ? internals.mSkipAllLocked : internals.mSkipAll) = applyToAll;
        internals.mResult = kConverterOutputsExistError;
        internals.continueWithState(kStateCommitItems);
        break;
    case kProcessorFileExistsStop:
        internals.finish(true);
        break;
    default:
        break;
    }
}

// Zero goes on to the items and stop ends the run; any other value is ignored and the job stays
// parked.
void CMediaAssetProcessor::continueAfterNameCollision(UInt32 answer)
{
    if (answer == 0)
        mInternals->continueWithState(kStateBeginItems);
    else if (answer == kProcessorFileExistsStop)
        mInternals->finish(true);
}

void CMediaAssetProcessor::continueAfterUnsupportedFormat(UInt32 answer)
{
    CMediaAssetProcessorInternals& internals = *mInternals;
    if (answer == 0) {
        // Going on with a format known to be unwritable only fails later in the writer: the edited
        // format is checked again, from the loop, and asked about again while it still cannot be written.
        if (internals.mCurrentAsset) {
            // Set before the state changes, with mCurrentAsset kept, so that the preflight step
            // can tell a repeated check from the first look at an asset.
            internals.mRecheckOutputFormat = true;
            internals.continueWithState(kStatePreflightAsset);
            return;
        }
        internals.continueWithState(kStateCarryVideo);
    } else if (answer == kProcessorFileExistsSkip) {
        // With no current asset the accept step has nothing to add, just as in skipAsset.
        internals.mCurrentAsset.reset();
        internals.continueWithState(kStateAcceptAsset);
    }
}

// Answer 1 accepts the clipping, 2 lowers the level first and 0 stops. With a level of 1.2 and a
// clip-free level of 1.0, answer 2 goes on with 1.0 and answer 1 with 1.2. The level must be
// settled before computeItemGains runs.
void CMediaAssetProcessor::continueAfterNormalizeWillClip(UInt32 answer)
{
    CMediaAssetProcessorInternals& internals = *mInternals;
    switch (answer) {
    case 2:
        internals.mNormalizeLevel = internals.mClipFreeLevel;
        [[fallthrough]];
    case 1:
        internals.computeItemGains();
        // Processing begins again at the first entry, wherever the index stood when the question
        // was asked.
        internals.mIndex = 0;
        internals.continueWithState(kStateSetUpProcessing);
        break;
    case 0:
        internals.finish(true);
        break;
    default:
        break;
    }
}

// Zero continues at mStateAfterFailure, which must therefore be set before the question is asked.
void CMediaAssetProcessor::continueAfterConversionFailed(UInt32 answer)
{
    if (answer == 0)
        mInternals->continueWithState(mInternals->mStateAfterFailure);
    else if (answer == kProcessorFileExistsStop)
        mInternals->finish(true);
}
