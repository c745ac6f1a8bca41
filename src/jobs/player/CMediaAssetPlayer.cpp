/*
 * Plays a list of assets as a state machine: each doWork call runs one performStep, which
 * dispatches on mState to check the files, measure levels when normalising, then set up, play and
 * leave one item after another. The public calls run between steps and steer the job by changing
 * the same internals: mState says what comes next, mCurrentIndex and mNextIndex say where, and
 * mSuspended tells whether the job is parked. Items are built from the assets by the first call
 * that needs them and dropped when the list or the settings change. Starting needs a listener set
 * beforehand.
 */
#include "jobs/player/CMediaAssetPlayer.h"

#include "jobs/player/CMediaAssetPlayerInternals.h"
#include "jobs/player/CMediaAssetPlayerUI.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "processing/analysis/CAudioAnalyzerOutputUnit.h"
#include "processing/playback/CCoreAudioPlayerOutputUnit.h"
#include "toolbox/Assertion.h"
#include "toolbox/CLogFile.h"

#include <algorithm>
#include <limits>

namespace {

constexpr Float64 kParked = std::numeric_limits<Float64>::infinity();
// How often a playing item is looked at: the head's position for the interface and the end of the item.
constexpr Float64 kPlayingTickInterval = 0.1;
constexpr Float64 kProgressInterval = 0.1;

} // namespace

// ---------------------------------------------------------------------------------------------------------
// The internals

CMediaAssetPlayerInternals::CMediaAssetPlayerInternals(CMediaAssetPlayer& owner)
    : mOwner(owner), mProgressEvent(kPlayerProgressEventKind)
{
    mProgressEvent.setMinimumInterval(kProgressInterval);
    // Bound once: every delivery reads the fields as they are then.
    mProgressEvent.setObjectParameter(kPlayerNameParameter, &mCurrentName);
    mProgressEvent.setObjectParameter(kPlayerCurrentTimeParameter, &mCurrentTime);
    mProgressEvent.setObjectParameter(kPlayerAnalysedTimeParameter, &mAnalysedTime);
    mProgressEvent.setObjectParameter(kPlayerStatusParameter, &mStatusText);
    mProgressEvent.setObjectParameter(kPlayerDurationParameter, &mCurrentDuration);
    mProgressEvent.setObjectParameter(kPlayerAnalysisTotalParameter, &mAnalysisTotal);
}

CMediaAssetPlayerInternals::~CMediaAssetPlayerInternals()
{
    removeItems();
    CMediaAssetPlayerUI::deleteUIInfo(mUIInfo);
}

void CMediaAssetPlayerInternals::suspend()
{
    mSuspended = true;
    mOwner.sleepUntil(kParked);
}

void CMediaAssetPlayerInternals::wake()
{
    mSuspended = false;
    mOwner.sleep(0.0);
}

void CMediaAssetPlayerInternals::waitFor(SInt32 question)
{
    // State and question are recorded together because takeAnswer tests both. Call this before the
    // hook that asks, as doSetUpItem does, so that a hook answering on the spot finds its question
    // open.
    suspend();
    mState = CMediaAssetPlayer::kStateWaiting;
    mQuestion = question;
}

bool CMediaAssetPlayerInternals::takeAnswer(SInt32 question)
{
    // Stopping, stepping or replacing the list moves the job out of the waiting state; by then the answer
    // is about what no longer plays, and it must not start, end or move what plays now.
    if ((mState != CMediaAssetPlayer::kStateWaiting) || (mQuestion != question))
        return false;
    mQuestion = CMediaAssetPlayer::kQuestionNone;
    return true;
}

void CMediaAssetPlayerInternals::buildItems()
{
    removeItems();
    mAnalysisTotal = gZeroTime;
    bool normalize = (mSettings != nullptr) && mSettings->mNormalizeEnabled;
    // A list of thousands is built whenever a window shows the first asset's duration: without
    // normalisation each item is made when first used, from the play range as it is then, which is the
    // range it would have been given by now.
    mItems.resize(mAssets.size());
    if (normalize) {
        for (size_t i = 0; i < mAssets.size(); i++) {
            CMediaAsset* asset = mAssets[i];
            CPlayerItem* item = getItemAt(i);
            // A stored peak of -1 means not measured, and with any entry in the audio pipeline
            // stored levels are not used at all. With an empty pipeline, durations of 10, 20 and
            // 30 s and peaks of -1, 0.5 and -1, the first and third items are queued and the total
            // is 40 s.
            if ((mSettings->mAudioPipeline.getCount() > 0) || (asset->getAudioPeakValue(0) == -1.0f)) {
                mAnalysisList.push_back(item);
                mAnalysisTotal += asset->getDuration();
            } else {
                item->mPeak = asset->getAudioPeakValue(0);
                item->mRMS = asset->getAudioRMSValue(0);
            }
        }
    }
    mState = CMediaAssetPlayer::kStateCheckFiles;
    mCurrentTime = gZeroTime;
    mAnalysedTime = gZeroTime;
    mCurrentIndex = 0;
    mNextIndex = 1;
    UInt32 count = UInt32(mItems.size());
    mProgressEvent.setParameter(kPlayerItemCountParameter, kEventParameterTypeUInt32, sizeof(count), &count);
}

void CMediaAssetPlayerInternals::removeItems()
{
    // The analysis list holds bare pointers to items that mItems owns, so it is emptied first and
    // never points at freed ones.
    mAnalysisList.clear();
    mItems.clear();
}

CPlayerItem* CMediaAssetPlayerInternals::getItemAt(size_t index)
{
    // Null past the end is part of normal running: doCheckFiles walks mCurrentIndex up to the item
    // count and takes null as the sign that it is done.
    if (index >= mItems.size())
        return nullptr;
    // An empty slot is an item not made yet. It takes the range stored at this moment, so a later
    // setPlayRange has to reach the items already made itself.
    std::unique_ptr<CPlayerItem>& item = mItems[index];
    if (!item)
        item = std::make_unique<CPlayerItem>(mAssets[index], mRangeStart, mRangeDuration);
    return item.get();
}

void CMediaAssetPlayerInternals::makeAllItems()
{
    for (size_t i = 0; i < mItems.size(); i++)
        (void)getItemAt(i);
}

CPlayerItem* CMediaAssetPlayerInternals::getCurrentItem()
{
    if (mCurrentIndex < 0)
        return nullptr;
    return getItemAt(size_t(mCurrentIndex));
}

CMediaAsset* CMediaAssetPlayerInternals::getAssetAt(SInt32 index) const
{
    if ((index < 0) || (size_t(index) >= mAssets.size()))
        return nullptr;
    return mAssets[size_t(index)];
}

bool CMediaAssetPlayerInternals::shouldLoopItem() const
{
    // With one item, looping the list and looping the item are the same, so the output can repeat
    // it without the reset and new set-up that doNextItem brings.
    return (mLoopMode == CMediaAssetPlayer::kLoopCurrent) ||
           ((mLoopMode == CMediaAssetPlayer::kLoopAll) && (mItems.size() == 1));
}

void CMediaAssetPlayerInternals::sendAssetChanged(CMediaAsset* asset)
{
    if (mListener == nullptr)
        return;
    CEvent event(kPlayerAssetChangedEventKind);
    event.setObjectParameter(kPlayerAssetParameter, asset);
    CEventHandler::sendEvent(event, mListener, true);
}

void CMediaAssetPlayerInternals::sendFinished()
{
    if (mListener != nullptr)
        CEventHandler::sendEvent(CEvent(kPlayerFinishedEventKind), mListener, true);
}

void CMediaAssetPlayerInternals::setProgressItem(UInt32 number, UInt32 count)
{
    mProgressEvent.setParameter(kPlayerItemNumberParameter, kEventParameterTypeUInt32, sizeof(number),
                                &number);
    mProgressEvent.setParameter(kPlayerItemCountParameter, kEventParameterTypeUInt32, sizeof(count), &count);
}

void CMediaAssetPlayerInternals::sendProgress(UInt32 number, UInt32 count, bool force)
{
    setProgressItem(number, count);
    if (mListener != nullptr)
        CEventHandler::sendEvent(mProgressEvent, mListener, force);
}

void CMediaAssetPlayerInternals::performStep()
{
    if (mItems.empty()) {
        // Woken without a list (an answer that came after the list was replaced): nothing to do until
        // the next start, and a job left running would spin.
        suspend();
        mState = CMediaAssetPlayer::kStateCheckFiles;
        return;
    }
    switch (mState) {
    case CMediaAssetPlayer::kStateCheckFiles:
        doCheckFiles();
        break;
    case CMediaAssetPlayer::kStateBeginItems:
        doBeginItems();
        break;
    case CMediaAssetPlayer::kStateSetUpAnalysis:
        doSetUpAnalysis();
        break;
    case CMediaAssetPlayer::kStateAnalyseSlice:
        doAnalyseSlice();
        break;
    case CMediaAssetPlayer::kStateAnalysisDone:
        doAnalysisDone();
        break;
    case CMediaAssetPlayer::kStateNormalise:
        doNormalise();
        break;
    case CMediaAssetPlayer::kStateSetUpItem:
        doSetUpItem();
        break;
    case CMediaAssetPlayer::kStatePlaying:
        doPlaying();
        break;
    case CMediaAssetPlayer::kStateNextItem:
        doNextItem();
        break;
    default:
        // Waiting: only an answer moves the job on, so it sleeps until then (even when woken by start).
        suspend();
        break;
    }
}

void CMediaAssetPlayerInternals::doCheckFiles()
{
    CPlayerItem* item = getCurrentItem();
    if (item == nullptr) {
        mState = CMediaAssetPlayer::kStateBeginItems;
        return;
    }
    // The index moves on before the check: a hook that answers at once must find it moved.
    mCurrentIndex++;
    // The check receives the owner and the state, so after a failure mState is left alone here;
    // after a success it moves on only when the index has reached the item count.
    ResultCode result = item->checkFiles(mUIInfo, &mOwner, &mState);
    if ((result == kNoError) && (size_t(mCurrentIndex) >= mItems.size()))
        mState = CMediaAssetPlayer::kStateBeginItems;
}

void CMediaAssetPlayerInternals::doBeginItems()
{
    // Every item has been checked by now; normalising goes through them all.
    makeAllItems();
    // The file checks used mCurrentIndex as their own counter and left it at the item count, so
    // playing needs it back at the start.
    mCurrentIndex = 0;
    mNextIndex = 1;
    // Unknown levels must be measured before normalising; when all levels were already stored, the
    // analysis steps are skipped. Without normalisation the first item is set up straight away.
    if (!mAnalysisList.empty())
        mState = CMediaAssetPlayer::kStateSetUpAnalysis;
    else if ((mSettings != nullptr) && mSettings->mNormalizeEnabled)
        mState = CMediaAssetPlayer::kStateNormalise;
    else
        mState = CMediaAssetPlayer::kStateSetUpItem;
}

void CMediaAssetPlayerInternals::doSetUpItem()
{
    CMediaAssetPlayerUI::hideSheet(mUIInfo);
    CPlayerItem* item = getCurrentItem();
    if (item == nullptr) {
        mState = CMediaAssetPlayer::kStateNextItem;
        return;
    }
    void* movie = nullptr;
    ResultCode result = item->setupForPlay(&mCurrentName, &movie, mSettings);
    // This one result skips the item without a question; other set-up failures go to the user,
    // whose answer leads on to the next item.
    if (result == kPlayerItemNotValidError) {
        mState = CMediaAssetPlayer::kStateNextItem;
        return;
    }
    if (result != kNoError) {
        waitFor(CMediaAssetPlayer::kQuestionCantPlay);
        CMediaAssetPlayerUI::cantPlayAsset(mUIInfo, &mOwner, mCurrentName, item->getRefusalReason());
        return;
    }
    CMediaAssetPlayerUI::setQuickTimeMovieUI(mUIInfo, movie);
    item->setLooping(shouldLoopItem());
    item->applyVolume(mVolume);
    if (item->start() != kNoError) {
        mState = CMediaAssetPlayer::kStateNextItem;
        return;
    }
    mStatusText = CString();
    CMediaAsset* asset = getAssetAt(mCurrentIndex);
    if (asset != nullptr)
        mProgressEvent.setObjectParameter(kPlayerAssetParameter, asset);
    setProgressItem(UInt32(mCurrentIndex + 1), UInt32(mItems.size()));
    mCurrentDuration = item->getAsset()->getDuration();
    mCurrentTime = item->getRangeStart();
    mState = CMediaAssetPlayer::kStatePlaying;
}

void CMediaAssetPlayerInternals::doPlaying()
{
    CPlayerItem* item = getCurrentItem();
    if (item == nullptr) {
        mState = CMediaAssetPlayer::kStateNextItem;
        return;
    }
    // Applied at each tick, which is how a setVolume during play is heard within about 0.1 s.
    item->applyVolume(mVolume);
    ResultCode result = item->continuePlaying(mCurrentTime);
    sendProgress(UInt32(mCurrentIndex + 1), UInt32(mItems.size()), false);
    if (result == kAudioOutputWentAwayError) {
        // The sound has nowhere to go: the playback ends here rather than tick on for ever over a head that
        // no longer moves, or step to the next asset on a device that is gone.
        LogWarning(CString("The audio device went away; playback stops"), CString("playing ") + mCurrentName);
        CMediaAssetPlayerUI::setQuickTimeMovieUI(mUIInfo, nullptr);
        item->reset();
        endList();
        return;
    }
    if (result != kNoError) {
        // Only a natural end repeats the asset. Another error leaves mNextIndex at the following
        // item, because repeating a failing asset could meet the same error again and again.
        if ((result == kEndOfDataError) && (mLoopMode == CMediaAssetPlayer::kLoopCurrent))
            mNextIndex = mCurrentIndex;
        mState = CMediaAssetPlayer::kStateNextItem;
    }
}

void CMediaAssetPlayerInternals::doNextItem()
{
    // The step calls and stop come through here too, outside the job's own steps. In the
    // file-check state mCurrentIndex is the counter of the checks, so moving it would skip some of
    // them.
    if ((mState == CMediaAssetPlayer::kStateCheckFiles) || mItems.empty())
        return;
    CMediaAssetPlayerUI::setQuickTimeMovieUI(mUIInfo, nullptr);
    if (CPlayerItem* item = getCurrentItem())
        item->reset();

    SInt32 count = SInt32(mItems.size());
    // A step past either end wraps when looping the list: with 3 items, an mNextIndex of 3 becomes
    // 0 and -1 becomes 2. Without looping both stay outside the range and end the list below.
    if ((mNextIndex == count) && (mLoopMode == CMediaAssetPlayer::kLoopAll)) {
        mCurrentIndex = 0;
    } else {
        mCurrentIndex = mNextIndex;
        if ((mCurrentIndex == -1) && (mLoopMode == CMediaAssetPlayer::kLoopAll))
            mCurrentIndex = count - 1;
    }
    // Once every asset has proved unplayable a looping list has nothing to go round: stepping on would
    // pass from one refused asset to the next at every tick, for ever.
    if (std::none_of(mItems.begin(), mItems.end(), [](const auto& item) { return !item || item->isValid(); }))
        mCurrentIndex = count;

    // The new item is only chosen here; the next step sets it up. If the job is parked, as after
    // stop or a step while paused, the item waits until start.
    if ((mCurrentIndex >= 0) && (mCurrentIndex < count)) {
        mNextIndex = mCurrentIndex + 1;
        mState = CMediaAssetPlayer::kStateSetUpItem;
        mCurrentTime = mRangeStart;
        sendAssetChanged(getAssetAt(mCurrentIndex));
        return;
    }
    endList();
}

void CMediaAssetPlayerInternals::endList()
{
    // The job is parked and reset before the events go out, so a listener that calls start from
    // the finished event begins afresh from the file checks and is not parked again afterwards.
    suspend();
    mCurrentIndex = 0;
    mNextIndex = 1;
    mState = CMediaAssetPlayer::kStateCheckFiles;
    mCurrentTime = mRangeStart;
    sendAssetChanged(getAssetAt(0));
    sendFinished();
}

// ---------------------------------------------------------------------------------------------------------
// The job

CMediaAssetPlayer::CMediaAssetPlayer()
    : CThreadX(CString("Media Asset Player"), kFlagsCooperative),
      mInternals(std::make_unique<CMediaAssetPlayerInternals>(*this))
{
}

// The base-class stop is named explicitly because this class's own stop rewinds the list and sends
// events instead of ending the job.
CMediaAssetPlayer::~CMediaAssetPlayer()
{
    // No step may run on internals that are gone.
    CThreadX::stop();
    mInternals.reset();
}

void CMediaAssetPlayer::setCallbacksAndListener(const SMediaAssetPlayerUIInfo* uiInfo,
                                                CEventHandler* listener)
{
    CMediaAssetPlayerUI::deleteUIInfo(mInternals->mUIInfo);
    mInternals->mUIInfo = CMediaAssetPlayerUI::copyUIInfo(uiInfo);
    mInternals->mListener = listener;
}

void CMediaAssetPlayer::setMediaAssets(const CMediaAssetArray& assets)
{
    CMediaAssetPlayerInternals& internals = *mInternals;
    internals.suspend();
    // The interface lets go of the movie while the item it came from still exists; removeItems
    // below destroys the items.
    CMediaAssetPlayerUI::setQuickTimeMovieUI(internals.mUIInfo, nullptr);
    internals.mCurrentIndex = 0;
    internals.mState = kStateCheckFiles;
    internals.mAssets.clear();
    for (UInt32 i = 0; i < assets.getCount(); i++)
        internals.mAssets.push_back(assets[i]);
    internals.removeItems();
    internals.mRangeStart = gZeroTime;
    internals.mRangeDuration = gZeroTime;
    internals.sendAssetChanged(internals.getAssetAt(0));
}

void CMediaAssetPlayer::setProcessSettings(const CMediaAssetProcessSettings* settings)
{
    CMediaAssetPlayerInternals& internals = *mInternals;
    // Passing the same settings object again still resets the job, so a change made inside that
    // object takes effect in newly built items.
    if ((internals.mSettings == nullptr) && (settings == nullptr))
        return;
    internals.mSettings = settings;
    internals.suspend();
    internals.mCurrentIndex = 0;
    internals.mState = kStateCheckFiles;
    internals.removeItems();
    internals.sendAssetChanged(internals.getAssetAt(0));
}

void CMediaAssetPlayer::setLoopMode(SInt32 mode)
{
    mInternals->mLoopMode = mode;
    // The playing output repeats by itself, so it is told at once; waiting for the next set-up
    // would let the present asset follow the old mode.
    if (CPlayerItem* item = mInternals->getCurrentItem())
        item->setLooping(mInternals->shouldLoopItem());
}

SInt32 CMediaAssetPlayer::getLoopMode() const
{
    return mInternals->mLoopMode;
}

ResultCode CMediaAssetPlayer::start()
{
    CMediaAssetPlayerInternals& internals = *mInternals;
    if (AssertFailIfNil(internals.mListener))
        return kParamError;
    if (internals.mItems.empty())
        internals.buildItems();
    if (internals.mItems.empty()) {
        internals.sendFinished();
        return kNoError;
    }
    internals.wake();
    if (!CThreadX::isRunning()) {
        ResultCode result = CThreadX::start();
        if (result != kNoError)
            return result;
    }
    // Pausing leaves the state at playing, so finding that state here means the item only has to
    // sound again from where it was, with no new set-up.
    if (internals.mState == kStatePlaying)
        if (CPlayerItem* item = internals.getCurrentItem())
            item->resume();
    return kNoError;
}

void CMediaAssetPlayer::pause()
{
    // Pressed before anything plays (no list yet, or between items) there is nothing to pause.
    CPlayerItem* item = mInternals->getCurrentItem();
    if (item == nullptr)
        return;
    mInternals->suspend();
    item->pause();
}

void CMediaAssetPlayer::stop()
{
    CMediaAssetPlayerInternals& internals = *mInternals;
    if (internals.mItems.empty())
        internals.buildItems();
    internals.suspend();
    // The rewind is a step to item 0 through doNextItem, which resets the playing item and reports
    // the first asset. Parking comes first so that the chosen item does not start by itself. In
    // the file-check state the call does no more than park the job.
    internals.mNextIndex = 0;
    internals.doNextItem();
}

void CMediaAssetPlayer::nextItem()
{
    CMediaAssetPlayerInternals& internals = *mInternals;
    if (internals.mItems.empty())
        internals.buildItems();
    // From index 1 this asks for 2, or for 1 again when looping the current asset, which restarts
    // it. Past the last item doNextItem wraps or ends the list.
    internals.mNextIndex = internals.mCurrentIndex + ((internals.mLoopMode == kLoopCurrent) ? 0 : 1);
    internals.doNextItem();
}

void CMediaAssetPlayer::previousItem()
{
    CMediaAssetPlayerInternals& internals = *mInternals;
    if (internals.mItems.empty())
        internals.buildItems();
    // From index 0 this gives -1, which doNextItem turns into the last item when looping the list
    // and takes as the end of playback when not looping.
    internals.mNextIndex = internals.mCurrentIndex - ((internals.mLoopMode == kLoopCurrent) ? 0 : 1);
    internals.doNextItem();
}

void CMediaAssetPlayer::startPlaybackHeadMove()
{
    CMediaAssetPlayerInternals& internals = *mInternals;
    if (internals.mItems.empty())
        internals.buildItems();
    // A slider moved over an empty list, or while the list is between items, has nothing to scrub.
    CPlayerItem* item = internals.getCurrentItem();
    if (item == nullptr)
        return;
    // Scrubbing can begin before the job has checked or set up anything, so the item goes through
    // both here. A failed set-up ends the attempt without the question that doSetUpItem would ask.
    if (item->checkFiles(internals.mUIInfo, this, &internals.mState) != kNoError)
        return;
    void* movie = nullptr;
    if (item->setupForPlay(&internals.mCurrentName, &movie, internals.mSettings) != kNoError)
        return;
    item->applyVolume(internals.mVolume);
    (void)item->startScrub();
    CMediaAssetPlayerUI::setQuickTimeMovieUI(internals.mUIInfo, movie);
}

void CMediaAssetPlayer::setPlaybackHead(const CTimeInfo& time, bool preRoll)
{
    CMediaAssetPlayerInternals& internals = *mInternals;
    if (CPlayerItem* item = internals.getCurrentItem())
        (void)item->setPlaybackHead(time, preRoll);
    // Written even without an item, so that getPlaybackHead follows the slider over an empty list.
    internals.mCurrentTime = time;
}

void CMediaAssetPlayer::finishPlaybackHeadMove()
{
    if (CPlayerItem* item = mInternals->getCurrentItem())
        (void)item->endScrub();
}

void CMediaAssetPlayer::setPlayRange(const CTimeInfo& start, const CTimeInfo& duration, bool preRoll)
{
    mInternals->mRangeStart = start;
    mInternals->mRangeDuration = duration;
    // Items not made yet take the range when they are made.
    for (const std::unique_ptr<CPlayerItem>& item : mInternals->mItems)
        if (item)
            (void)item->setPlayRange(start, duration, preRoll);
}

void CMediaAssetPlayer::setVolume(Float32 volume)
{
    // Only stored: doSetUpItem, doPlaying and startPlaybackHeadMove hand it to the item, so a
    // change made while paused waits for one of them.
    mInternals->mVolume = volume;
}

CTimeInfo CMediaAssetPlayer::getPlaybackHead() const
{
    return mInternals->mCurrentTime;
}

CTimeInfo CMediaAssetPlayer::getCurrentItemDuration()
{
    CMediaAssetPlayerInternals& internals = *mInternals;
    if (internals.mItems.empty())
        internals.buildItems();
    // The asset is enough: the item need not be made for it.
    SInt32 index = internals.mCurrentIndex;
    // The item slots are sized from mAssets and emptied whenever the assets change, so an index
    // inside mItems is inside mAssets too.
    if ((index < 0) || (size_t(index) >= internals.mItems.size()))
        return gZeroTime;
    return internals.getAssetAt(index)->getDuration();
}

CMediaAssetArray CMediaAssetPlayer::getMediaAssets() const
{
    CMediaAssetArray assets;
    for (CMediaAsset* asset : mInternals->mAssets)
        assets.add(asset);
    return assets;
}

SInt32 CMediaAssetPlayer::getCurrentItemIndex() const
{
    return mInternals->mCurrentIndex;
}

void CMediaAssetPlayer::continueAfterMissingFile()
{
    CMediaAssetPlayerInternals& internals = *mInternals;
    if (!internals.takeAnswer(kQuestionMissingFile))
        return;
    // The index moved on before the question was asked. With 3 items, an answer about the last
    // finds index 3 and goes on to begin the items; one about the second finds 2 and checks the
    // third.
    internals.mState =
        (size_t(internals.mCurrentIndex) >= internals.mItems.size()) ? kStateBeginItems : kStateCheckFiles;
    internals.wake();
}

void CMediaAssetPlayer::continueAfterCantPlay()
{
    if (!mInternals->takeAnswer(kQuestionCantPlay))
        return;
    // By now mNextIndex points past the refused asset, so the list goes on without it.
    mInternals->mState = kStateNextItem;
    mInternals->wake();
}

void CMediaAssetPlayer::continueAfterNormalizeWillClip(UInt32 answer)
{
    CMediaAssetPlayerInternals& internals = *mInternals;
    if (!internals.takeAnswer(kQuestionNormalizeWillClip))
        return;
    switch (answer) {
    case kPlayerNormalizeUseClipFreeLevel:
        // This falls through, so the gains are computed from the replaced level; with the keep
        // answer they use the level as it was.
        internals.mLevel = internals.mClipFreeLevel;
        [[fallthrough]];
    case kPlayerNormalizeKeepLevel:
        internals.computeItemGains();
        internals.mState = kStateSetUpItem;
        internals.wake();
        break;
    case kPlayerNormalizeStop:
        // Back to the start of the list, so that playing again begins afresh rather than waiting on.
        internals.mCurrentIndex = 0;
        internals.mNextIndex = 1;
        internals.mState = kStateCheckFiles;
        internals.sendFinished();
        break;
    default:
        break;
    }
}

void CMediaAssetPlayer::waitForAnswer(SInt32 question)
{
    mInternals->waitFor(question);
}

void CMediaAssetPlayer::doWork()
{
    mInternals->performStep();
    // A listener can call pause during the step, which parks the job while the state is still
    // playing; without the flag test this sleep would wake it 0.1 s later.
    if (!mInternals->mSuspended && (mInternals->mState == kStatePlaying))
        sleep(kPlayingTickInterval);
}

SInt32 CMediaAssetPlayer::getState() const
{
    return mInternals->mState;
}

Float64 CMediaAssetPlayer::getTickInterval() const
{
    return (mInternals->mState == kStatePlaying) ? kPlayingTickInterval : 0.0;
}
