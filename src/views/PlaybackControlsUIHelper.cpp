/*
 * Drives a media player from buttons, a slider, a volume view and the keyboard, and reports back
 * to the controls and a listener. User actions and player events both change mState, and updateUI
 * derives what the controls show from it. Starting playback is broadcast through the event
 * registry, so that other active transports pause. Winding has two forms, a held button or arrow
 * key and a keyboard wind with speed steps; they share mMultiplier and mDoingFwd, so starting one
 * ends the other. awakeFromNib creates the player and must run before the calls that use it.
 */
#include "views/PlaybackControlsUIHelper.h"

#include "framework/CEvent.h"
#include "framework/CEventRegistry.h"
#include "jobs/player/CMediaAssetPlayer.h"
#include "jobs/player/CMediaAssetPlayerUI.h"
#include "library/CMediaAsset.h"
#include "views/HYTransportButtons.h"

#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace {

constexpr OSType kCustomEventClass = 'Cust';
// The class fills the upper 32 bits and the kind the lower ones.
constexpr UInt64 kWillPlayEventCode = (UInt64(kCustomEventClass) << 32) | kPlaybackControlsWillPlayEventKind;
// Fast moves step every millisecond; a button held shorter than this is a click.
constexpr int kFwdRewIntervalMilliseconds = 1;
constexpr double kClickSeconds = 1.0;

double sMonotonicSeconds()
{
    // A steady clock doesn't jump when the system time is set, which matters because only
    // differences between readings are used.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

QString sText(const CEvent& event, OSType key)
{
    // A null object becomes an empty string, which handleEvent takes to mean that nothing is being
    // prepared.
    const auto* text = static_cast<const CString*>(event.getObjectParameter(key));
    return (text == nullptr) ? QString() : QString::fromStdString(text->getUTF8String());
}

CTimeInfo sTime(const CEvent& event, OSType key)
{
    const auto* time = static_cast<const CTimeInfo*>(event.getObjectParameter(key));
    return (time == nullptr) ? CTimeInfo() : *time;
}

UInt32 sNumber(const CEvent& event, OSType key)
{
    return event.hasParameter(key) ? UInt32(event.getParameter(key, kEventParameterTypeUInt32, 4)) : 0;
}

// A fast move may end from its own timer's tick: the timer stops at once and is deleted from the loop,
// never inside its own callback. The member is cleared before anything else, so that a move ended again
// from inside (the player's events reset the moves) finds no timer.
void sDropTimer(QTimer*& timer)
{
    QTimer* dropped = std::exchange(timer, nullptr);
    if (dropped == nullptr)
        return;
    dropped->stop();
    dropped->deleteLater();
}

} // namespace

PlaybackControlsUIHelper::PlaybackControlsUIHelper(QObject* parent)
    : QObject(parent), mEventHandlerBridge(std::make_unique<CEventHandlerBridge>(this)),
      mClock(sMonotonicSeconds)
{
    CEventRegistry::addHandler(kWillPlayEventCode, mEventHandlerBridge.get());
}

PlaybackControlsUIHelper::~PlaybackControlsUIHelper()
{
    // Ending a move calls the player, so this must come before the player is destroyed.
    resetFastMoves();
    // From here on no broadcast can reach an object that is being taken apart.
    CEventRegistry::removeHandlerFromAll(mEventHandlerBridge.get());
    // The player goes first: it may still talk to the bridge while it stops.
    mMediaAssetPlayer.reset();
    mEventHandlerBridge.reset();
}

void PlaybackControlsUIHelper::setClock(Clock clock)
{
    // An empty clock puts the steady one back, so mClock can be called without a check.
    mClock = clock ? std::move(clock) : Clock(sMonotonicSeconds);
}

void PlaybackControlsUIHelper::awakeFromNib()
{
    mMediaAssetPlayer = std::make_unique<CMediaAssetPlayer>();
    SMediaAssetPlayerUIInfo info;
    // The record's objects are QObjects: the job hooks find the handler behind this one.
    info.mController = static_cast<QObject*>(this);
    QWidget* outlets[] = {
        mFwdButton,          mLoopButton, mPlayPauseButton, mPlaybackSliderView,
        mPlaybackVolumeView, mRewButton,  mMovieView,       mMovieSelectMovieAssetImageView};
    // Any outlet may be missing, so the window comes from the first one that is set.
    for (QWidget* outlet : outlets)
        if (outlet != nullptr) {
            info.mWindow = outlet->window();
            break;
        }
    info.mMovieImageView = mMovieSelectMovieAssetImageView.data();
    // Minus infinity lies before any clock reading.
    info.mLastSheetTime = -HUGE_VAL;
    mMediaAssetPlayer->setCallbacksAndListener(&info, mEventHandlerBridge.get());

    // Unlike signal connections, these callbacks aren't dropped by Qt when the helper is
    // destroyed, and the buttons may outlive it. The guarded pointer is null by then and the call
    // does nothing.
    QPointer<PlaybackControlsUIHelper> self(this);
    if (mFwdButton != nullptr) {
        mFwdButton->setMouseDownProc([self] {
            if (self)
                self->performButtonFwdRewAndDoFwd(true, true);
        });
        mFwdButton->setMouseUpProc([self] {
            if (self)
                self->performButtonFwdRewAndDoFwd(true, false);
        });
    }
    if (mRewButton != nullptr) {
        mRewButton->setMouseDownProc([self] {
            if (self)
                self->performButtonFwdRewAndDoFwd(false, true);
        });
        mRewButton->setMouseUpProc([self] {
            if (self)
                self->performButtonFwdRewAndDoFwd(false, false);
        });
    }
    if (mLoopButton != nullptr)
        connect(mLoopButton, &QAbstractButton::clicked, this, [this] { handleLoopAction(); });
    // Alt held during the click asks for playback through the process settings.
    if (mPlayPauseButton != nullptr)
        connect(mPlayPauseButton, &QAbstractButton::clicked, this,
                [this] { playOrPause((mPlayPauseButton->lastClickModifiers() & Qt::AltModifier) != 0); });
    if (mPlaybackSliderView != nullptr)
        mPlaybackSliderView->setListener(this);
    if (mPlaybackVolumeView != nullptr)
        mPlaybackVolumeView->setListener(this);
    updateUI();
}

void PlaybackControlsUIHelper::attachToWindow(QWidget* window)
{
    window->installEventFilter(this);
}

bool PlaybackControlsUIHelper::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true keeps the key from the window. Keys that keyDown and keyUp don't know return
    // false and go on as usual.
    if (event->type() == QEvent::KeyPress)
        return keyDown(static_cast<QKeyEvent*>(event));
    if (event->type() == QEvent::KeyRelease)
        return keyUp(static_cast<QKeyEvent*>(event));
    return QObject::eventFilter(watched, event);
}

void PlaybackControlsUIHelper::setMediaAssets(const CMediaAssetArray& assets)
{
    // A running wind has to finish on the assets it began with, before the player gets the new
    // ones.
    resetFastMoves();
    mMediaAssetPlayer->setMediaAssets(assets);
    // An empty array leaves the transport with nothing to play, which disables its controls in
    // updateUI.
    mState = (assets.getCount() > 0) ? kStateStopped : kStateNoAssets;
    updateUI();
}

void PlaybackControlsUIHelper::informMediaAssetProcessSettingsChanged()
{
    // Plain playback runs without process settings, so a change to them doesn't concern it.
    if ((mState == kStateSettingsPaused) || (mState == kStateSettingsPlaying))
        stop();
}

void PlaybackControlsUIHelper::play()
{
    // Only a paused preparation asks for the settings again. From kStateSettingsPaused playback
    // goes on plain, unless mUseSettingsOverride is set.
    performPlayAndUseSettings(mState == kStatePreparationPaused);
}

void PlaybackControlsUIHelper::pause()
{
    performPause();
}

void PlaybackControlsUIHelper::stop()
{
    // The listener isn't told from here; the Escape key, which also stops, tells it separately.
    resetFastMoves();
    mMediaAssetPlayer->stop();
    mState = kStateStopped;
    updateUI();
}

void PlaybackControlsUIHelper::setEnabled(bool enabled)
{
    mIsEnabled = enabled;
    updateUI();
}

bool PlaybackControlsUIHelper::isActive() const
{
    // A paused preparation counts as active too, though performPause then has no state to change.
    return (mState == kStatePreparationPaused) || (mState == kStatePreparing) || (mState == kStatePlaying) ||
           (mState == kStateSettingsPlaying);
}

void PlaybackControlsUIHelper::setCurrentTime(const CTimeInfo& time)
{
    // A single jump is wrapped in the same start and finish calls as a drag. The listener isn't
    // told, as it is when the slider moves the head.
    mMediaAssetPlayer->startPlaybackHeadMove();
    mMediaAssetPlayer->setPlaybackHead(time, false);
    mMediaAssetPlayer->finishPlaybackHeadMove();
    if (mPlaybackSliderView != nullptr)
        mPlaybackSliderView->setCurrentTime(time);
}

CTimeInfo PlaybackControlsUIHelper::currentTime() const
{
    return mMediaAssetPlayer->getPlaybackHead();
}

void PlaybackControlsUIHelper::setTimeInfoFlags(UInt32 flags)
{
    if (mPlaybackSliderView != nullptr)
        mPlaybackSliderView->setTimeInfoFlags(flags);
}

void PlaybackControlsUIHelper::playbackRangeWillChange()
{
    // Opens a head move that playbackRangeDidFinishChanging closes; setPlaybackRange may be called
    // several times in between.
    mMediaAssetPlayer->startPlaybackHeadMove();
}

void PlaybackControlsUIHelper::setPlaybackRange(const CTimeInfo& start, const CTimeInfo& duration,
                                                bool playPreview)
{
    mMediaAssetPlayer->setPlayRange(start, duration, playPreview);
    // An empty range is a position: the head goes there too.
    if (duration.getSecondCount() == 0.0f)
        mMediaAssetPlayer->setPlaybackHead(start, playPreview);
    if (mPlaybackSliderView != nullptr)
        mPlaybackSliderView->setCurrentTime(start);
}

void PlaybackControlsUIHelper::playbackRangeDidFinishChanging()
{
    mMediaAssetPlayer->finishPlaybackHeadMove();
}

void PlaybackControlsUIHelper::playbackSliderViewPlayheadWillChange(HYPlaybackSliderView*)
{
    mMediaAssetPlayer->startPlaybackHeadMove();
}

void PlaybackControlsUIHelper::playbackSliderViewChangePlaybackTimeTo(HYPlaybackSliderView*,
                                                                      const CTimeInfo& time)
{
    mMediaAssetPlayer->setPlaybackHead(time, true);
    if (mListener != nullptr)
        mListener->playbackControlsUIHelperPlayheadChanged(this, time);
}

void PlaybackControlsUIHelper::playbackSliderViewPlayheadDidChange(HYPlaybackSliderView*)
{
    mMediaAssetPlayer->finishPlaybackHeadMove();
}

void PlaybackControlsUIHelper::playbackVolumeViewGainChangedTo(HYPlaybackVolumeView*, Float32 gain)
{
    mMediaAssetPlayer->setVolume(gain);
}

void PlaybackControlsUIHelper::mediaAssetPlayerShowSheet()
{
    if (mListener != nullptr)
        mListener->playbackControlsUIHelperShowSheet(this);
}

void PlaybackControlsUIHelper::mediaAssetPlayerHideSheet()
{
    if (mListener != nullptr)
        mListener->playbackControlsUIHelperHideSheet(this);
}

void PlaybackControlsUIHelper::performPlayAndUseSettings(bool useSettings)
{
    // Playback starts only from a resting state. Without assets, or while preparing or playing,
    // the call has no effect.
    if ((mState != kStatePreparationPaused) && (mState != kStateStopped) && (mState != kStateSettingsPaused))
        return;
    resetFastMoves();
    // Sent while mState still shows the resting state, so the others pause before this player
    // starts. The broadcast names this object as its sender, by which handleEvent recognises and
    // skips its own.
    CEventRegistry::sendEvent(CEvent(kCustomEventClass, kPlaybackControlsWillPlayEventKind), this);
    if (useSettings || mUseSettingsOverride) {
        // Only a fresh start hands over the settings; a resumed run keeps those the player already
        // has.
        if (mState == kStateStopped)
            mMediaAssetPlayer->setProcessSettings(mProcessSettings);
        mState = (mState == kStatePreparationPaused) ? kStatePreparing : kStateSettingsPlaying;
    } else {
        // Takes off the settings an earlier run may have left in the player.
        mMediaAssetPlayer->setProcessSettings(nullptr);
        mState = kStatePlaying;
    }
    updateUI();
    // The state and the controls are already up to date when the listener hears of the start and
    // when the player begins, so an event sent from inside start() meets the new state.
    if (mListener != nullptr)
        mListener->playbackControlsUIHelperWillStart(this);
    (void)mMediaAssetPlayer->start();
    if (mListener != nullptr)
        mListener->playbackControlsUIHelperDidStartOrResume(this);
}

void PlaybackControlsUIHelper::performPause()
{
    // Winding ends even when the state below turns out to have nothing to pause.
    resetFastMoves();
    // Plain playback has no paused state of its own: it becomes kStateStopped, although the player
    // is paused and not stopped. The other two keep a separate state, so that resuming knows
    // whether to go on preparing or playing.
    if (mState == kStatePreparing)
        mState = kStatePreparationPaused;
    else if (mState == kStatePlaying)
        mState = kStateStopped;
    else if (mState == kStateSettingsPlaying)
        mState = kStateSettingsPaused;
    else
        return;
    updateUI();
    mMediaAssetPlayer->pause();
    if (mListener != nullptr)
        mListener->playbackControlsUIHelperPaused(this);
}

void PlaybackControlsUIHelper::playOrPause(bool withSettings)
{
    // In a paused preparation this leads to performPause, which changes nothing there; play() is
    // what resumes it.
    if ((mState == kStateStopped) || (mState == kStateSettingsPaused))
        performPlayAndUseSettings(withSettings);
    else
        performPause();
}

void PlaybackControlsUIHelper::handleLoopAction()
{
    if (mLoopButton == nullptr)
        return;
    // The cycle is off, all, one, off. Without mAllowLoopOne it goes from all straight back to
    // off.
    HYLoopButton::LoopState next = HYLoopButton::kLoopStateOff;
    switch (mLoopButton->loopState()) {
    case HYLoopButton::kLoopStateOff:
        next = HYLoopButton::kLoopStateAll;
        break;
    case HYLoopButton::kLoopStateAll:
        next = mAllowLoopOne ? HYLoopButton::kLoopStateOne : HYLoopButton::kLoopStateOff;
        break;
    case HYLoopButton::kLoopStateOne:
        next = HYLoopButton::kLoopStateOff;
        break;
    }
    mLoopButton->setLoopState(next);
    // The button's state is passed on as a plain number, so its values must agree with the
    // player's loop modes.
    mMediaAssetPlayer->setLoopMode(SInt32(next));
}

bool PlaybackControlsUIHelper::stepAsset(bool next, bool playOn)
{
    resetFastMoves();
    // With several assets the player moves within its own list and the state stays as it is;
    // playOn has no part in this case.
    if (mMediaAssetPlayer->getMediaAssets().getCount() > 1) {
        if (next)
            mMediaAssetPlayer->nextItem();
        else
            mMediaAssetPlayer->previousItem();
        updateUI();
        return true;
    }
    // One asset plays: its neighbours are the window's. The window hands the transport the new asset,
    // which stops the player, and playback goes on as it was, plain or through the settings.
    bool throughSettings = (mState == kStateSettingsPlaying);
    // Returning false means there was no neighbour to go to, which lets tapAsset choose something
    // else to do.
    if ((mListener == nullptr) || !mListener->playbackControlsUIHelperStepToAdjacentAsset(this, next))
        return false;
    // Only a transport that the new assets have stopped is started again.
    if (playOn && (mState == kStateStopped))
        performPlayAndUseSettings(throughSettings);
    return true;
}

void PlaybackControlsUIHelper::tapAsset(bool forward)
{
    CMediaAssetArray assets = mMediaAssetPlayer->getMediaAssets();
    // Before the first asset of a list that doesn't loop there is nothing to go back to: the first one
    // starts again, as it does later in it.
    bool atFirst = (assets.getCount() > 1) && (mMediaAssetPlayer->getCurrentItemIndex() == 0) &&
                   (mMediaAssetPlayer->getLoopMode() == CMediaAssetPlayer::kLoopNone);
    // Five seconds into an asset, a tap back returns to its start. At 1.2 seconds into the second
    // asset of a list, it goes to the first.
    if (!forward && ((mMediaAssetPlayer->getPlaybackHead().getSecondCount() >= 2.0f) || atFirst)) {
        moveHeadToStart();
        return;
    }
    // States ordered before kStateStopped have no asset ready to step from.
    if (mState < kStateStopped)
        return;
    // A window with no neighbour to give leaves a tapped → as Down leaves it: the asset plays on.
    if (!stepAsset(forward, isPlaying()) && !forward)
        moveHeadToStart();
}

void PlaybackControlsUIHelper::moveHeadToStart()
{
    // The slider and the listener are told directly, so they show the new position even when
    // nothing is playing.
    mMediaAssetPlayer->startPlaybackHeadMove();
    mMediaAssetPlayer->setPlaybackHead(CTimeInfo(0.0f), true);
    mMediaAssetPlayer->finishPlaybackHeadMove();
    if (mPlaybackSliderView != nullptr)
        mPlaybackSliderView->setCurrentTime(CTimeInfo(0.0f));
    if (mListener != nullptr)
        mListener->playbackControlsUIHelperPlayheadChanged(this, CTimeInfo(0.0f));
}

void PlaybackControlsUIHelper::updateUI()
{
    // This and the comparison below depend on the order of the state constants; moving one would
    // change which controls are enabled.
    bool transport = (mState >= kStateStopped) && mIsEnabled;
    if (mPlayPauseButton != nullptr) {
        if (mState <= kStatePreparing) {
            mPlayPauseButton->setEnabled(false);
            mPlayPauseButton->setPlayState(HYPlayPauseButton::kPlayStateStopped);
        } else {
            mPlayPauseButton->setEnabled(mIsEnabled);
            bool playing = (mState == kStatePlaying) || (mState == kStateSettingsPlaying);
            mPlayPauseButton->setPlayState(playing ? HYPlayPauseButton::kPlayStatePlaying
                                                   : HYPlayPauseButton::kPlayStateStopped);
        }
    }
    if (mFwdButton != nullptr)
        mFwdButton->setEnabled(transport);
    if (mRewButton != nullptr)
        mRewButton->setEnabled(transport);
    if (mPlaybackSliderView != nullptr) {
        mPlaybackSliderView->setEnabled(transport);
        if (transport) {
            // The total first: the tab's place divides by it.
            mPlaybackSliderView->setTotalTime(mMediaAssetPlayer->getCurrentItemDuration());
            mPlaybackSliderView->setCurrentTime(mMediaAssetPlayer->getPlaybackHead());
        }
        mPlaybackSliderView->update();
    }
}

UInt64 PlaybackControlsUIHelper::handleEvent(const CEvent& event)
{
    // Returns 0 for an event dealt with here and kEventNotHandledResult for the rest.
    if (event.getClass() != kCustomEventClass)
        return kEventNotHandledResult;
    switch (event.getKind()) {
    case kPlaybackControlsWillPlayEventKind: {
        const void* sender = event.hasParameter(kEventRegistrySenderParameter)
                                 ? event.getObjectParameter(kEventRegistrySenderParameter)
                                 : nullptr;
        // Only a known sender other than this object causes a pause. Without the check against
        // this, a transport would react to its own broadcast.
        if ((sender != nullptr) && (sender != this) && isActive())
            performPause();
        return 0;
    }
    case kPlayerProgressEventKind: {
        // The status text tells the two phases apart: while it is filled the player is preparing,
        // and when it is empty the asset is playing.
        QString phase = sText(event, kPlayerStatusParameter);
        bool tell = true;
        if (!phase.isEmpty())
            mState = kStatePreparing;
        else {
            // The first report without a status text ends the preparation. A run through settings
            // can thus pass from kStateSettingsPlaying to kStatePreparing and back.
            if (mState == kStatePreparing)
                mState = kStateSettingsPlaying;
            // A late report that arrives after a pause or stop isn't passed on as continuing
            // playback, but the playhead below still is.
            tell = (mState == kStatePlaying) || (mState == kStateSettingsPlaying);
        }
        updateUI();
        if ((mListener != nullptr) && tell)
            mListener->playbackControlsUIHelperContinuing(
                this, phase, sNumber(event, kPlayerItemNumberParameter),
                sNumber(event, kPlayerItemCountParameter), sText(event, kPlayerNameParameter),
                sTime(event, kPlayerCurrentTimeParameter), sTime(event, kPlayerDurationParameter),
                sTime(event, kPlayerAnalysedTimeParameter), sTime(event, kPlayerAnalysisTotalParameter));
        if (mListener != nullptr)
            mListener->playbackControlsUIHelperPlayheadChanged(this,
                                                               sTime(event, kPlayerCurrentTimeParameter));
        return 0;
    }
    case kPlayerFinishedEventKind:
        // The end may be reached from inside a winding step, so the wind is closed before the
        // state changes.
        resetFastMoves();
        mState = kStateStopped;
        // The state is already kStateStopped here, so the listener may start playback again from
        // its callback. updateUI comes last and shows whatever state that leaves.
        if (mListener != nullptr) {
            mListener->playbackControlsUIHelperPlayheadChanged(this, mMediaAssetPlayer->getPlaybackHead());
            mListener->playbackControlsUIHelperFinished(this);
        }
        updateUI();
        return 0;
    case kPlayerAssetChangedEventKind:
        if (mListener != nullptr)
            mListener->playbackControlsUIHelperMediaAssetChanged(
                this, event.hasParameter(kPlayerAssetParameter)
                          ? static_cast<CMediaAsset*>(event.getObjectParameter(kPlayerAssetParameter))
                          : nullptr);
        return 0;
    default:
        return kEventNotHandledResult;
    }
}

bool PlaybackControlsUIHelper::keyDown(QKeyEvent* event)
{
    // A key listed here is consumed even when it has no effect, for instance because its button is
    // disabled or the press is a repeat.
    bool alt = (event->modifiers() & Qt::AltModifier) != 0;
    bool repeat = event->isAutoRepeat();
    switch (event->key()) {
    case Qt::Key_Space:
        playOrPause(alt);
        return true;
    case Qt::Key_J:
        if (!repeat && (mRewButton != nullptr) && mRewButton->isEnabled())
            performKeyboardFwdRewAndDoFwd(false);
        return true;
    case Qt::Key_K:
        // K plays without asking for the settings, whereas Space asks for them when Alt is held.
        if ((mState == kStateStopped) || (mState == kStateSettingsPaused))
            performPlayAndUseSettings(false);
        else
            performPause();
        return true;
    case Qt::Key_L:
        if ((event->modifiers() & Qt::ControlModifier) != 0)
            handleLoopAction();
        else if (!repeat && (mFwdButton != nullptr) && mFwdButton->isEnabled())
            performKeyboardFwdRewAndDoFwd(true);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (isPlaying())
            stepAsset(event->key() == Qt::Key_Down, true);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        bool forward = (event->key() == Qt::Key_Right);
        HYWindingButton* button = forward ? static_cast<HYWindingButton*>(mFwdButton.data())
                                          : static_cast<HYWindingButton*>(mRewButton.data());
        // A running timer means an arrow is already held: its automatic repeats, or the other
        // arrow, must not restart the move and its start time.
        if (mEnableLeftRightArrowKeys && (button != nullptr) && button->isEnabled() &&
            (mButtonFwdRewTimer == nullptr)) {
            // The arrows take the buttons' path, so a press shorter than a second steps to another
            // asset and a longer one winds. setDown only makes the button look pressed.
            performButtonFwdRewAndDoFwd(forward, true);
            button->setDown(true);
        }
        return true;
    }
    case Qt::Key_Escape:
        // The listener hears of the end even if playback was already stopped, as long as there are
        // assets.
        if (mState != kStateNoAssets) {
            stop();
            if (mListener != nullptr)
                mListener->playbackControlsUIHelperFinished(this);
        }
        return true;
    default:
        return false;
    }
}

bool PlaybackControlsUIHelper::keyUp(QKeyEvent* event)
{
    if ((event->key() != Qt::Key_Left) && (event->key() != Qt::Key_Right))
        return false;
    // The key's own repeats come as releases too; only the last one ends the move.
    if (event->isAutoRepeat())
        return true;
    bool forward = (event->key() == Qt::Key_Right);
    HYWindingButton* button = forward ? static_cast<HYWindingButton*>(mFwdButton.data())
                                      : static_cast<HYWindingButton*>(mRewButton.data());
    if (mEnableLeftRightArrowKeys && (button != nullptr) && button->isEnabled() &&
        (mButtonFwdRewTimer != nullptr))
        performButtonFwdRewAndDoFwd(forward, false);
    // The move may have ended without the key (the asset played to its end): the button comes up all
    // the same.
    if (button != nullptr)
        button->setDown(false);
    return true;
}

QTimer* PlaybackControlsUIHelper::makeTimer(void (PlaybackControlsUIHelper::*proc)())
{
    // The helper owns the timer, so one that is still waiting for deletion goes with it at the
    // latest.
    auto* timer = new QTimer(this);
    // Qt's default timer type allows some deviation, which this one avoids at so short an
    // interval.
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(kFwdRewIntervalMilliseconds);
    connect(timer, &QTimer::timeout, this, proc);
    timer->start();
    return timer;
}

void PlaybackControlsUIHelper::performKeyboardFwdRewAndDoFwd(bool forward)
{
    // A button wind that is still running also uses mMultiplier; ending it sets the value back to
    // 1, so the test below sees a fresh start.
    resetButtonFwdRew();
    // A multiplier of 1 means no keyboard wind is running. Pressing L three times gives 2, 5 and
    // 10, and more presses stay at 10. J then slows it to 5 and to 2, and a further J ends the
    // wind; only the press after that winds backwards.
    if (mMultiplier == 1) {
        mMultiplier = 2;
        mDoingFwd = forward;
        mMediaAssetPlayer->startPlaybackHeadMove();
        mKeyboardFwdRewTimer = makeTimer(&PlaybackControlsUIHelper::keyboardFwdRewTimerProc);
    } else if (forward == mDoingFwd) {
        mMultiplier = (mMultiplier == 2) ? 5 : 10;
    } else if (mMultiplier == 10) {
        mMultiplier = 5;
    } else if (mMultiplier == 5) {
        mMultiplier = 2;
    } else {
        resetKeyboardFwdRew();
    }
}

void PlaybackControlsUIHelper::resetKeyboardFwdRew()
{
    // Without this check, ending a wind that never began would finish a head move somebody else
    // had opened, such as a slider drag.
    if (mKeyboardFwdRewTimer == nullptr)
        return;
    // Back to 1, so that the next J or L starts a new wind instead of changing the speed.
    mMultiplier = 1;
    mMediaAssetPlayer->finishPlaybackHeadMove();
    sDropTimer(mKeyboardFwdRewTimer);
}

void PlaybackControlsUIHelper::keyboardFwdRewTimerProc()
{
    // Nobody holds a key through a keyboard wind: one that has reached an end would otherwise sit there,
    // silent, until the next key. It ends, and playing goes on from that end as playing through does: past
    // the end to the next asset (or the end of the list), on from the start.
    if (performFwdRewWithMultiplier(mMultiplier))
        resetKeyboardFwdRew();
}

void PlaybackControlsUIHelper::performButtonFwdRewAndDoFwd(bool forward, bool start)
{
    // Applies to a release as well as a press: the two kinds of wind never run side by side.
    resetKeyboardFwdRew();
    double now = mClock();
    if (start) {
        // A press that never saw its release (the window lost the mouse) ends first.
        resetButtonFwdRew();
        // The start time decides later whether this was a click and how fast the wind runs.
        mStartTime = now;
        mDoingFwd = forward;
        mMediaAssetPlayer->startPlaybackHeadMove();
        mButtonFwdRewTimer = makeTimer(&PlaybackControlsUIHelper::buttonFwdRewTimerProc);
        return;
    }
    // The move may already have been ended, by the asset's end or by new assets; the release then
    // counts neither as a click nor as the end of a wind.
    if (mButtonFwdRewTimer == nullptr)
        return;
    // A release after 0.4 seconds is a click and goes to tapAsset; one after 1.3 seconds only ends
    // the wind.
    bool click = (now - mStartTime < kClickSeconds);
    // The move ends before a click acts on it: stepping hands the transport other assets or ends the list,
    // and either resets the fast moves from inside the step.
    resetButtonFwdRew();
    if (click)
        tapAsset(forward);
}

void PlaybackControlsUIHelper::resetButtonFwdRew()
{
    if (mButtonFwdRewTimer == nullptr)
        return;
    mMultiplier = 1;
    mMediaAssetPlayer->finishPlaybackHeadMove();
    sDropTimer(mButtonFwdRewTimer);
}

void PlaybackControlsUIHelper::resetFastMoves()
{
    resetKeyboardFwdRew();
    resetButtonFwdRew();
}

void PlaybackControlsUIHelper::buttonFwdRewTimerProc()
{
    double elapsed = mClock() - mStartTime;
    // During the first second the head stays put, because the press may still turn out to be a
    // click.
    if (elapsed < kClickSeconds)
        return;
    // The speed grows with the time held: 2 at one second, 3 at two seconds (1 ÷ 0.667 + 2 is
    // about 3.5, cut to 3), and 10 from about 6.3 seconds on. The result of the step isn't used,
    // so at an end a held button just waits there.
    performFwdRewWithMultiplier(std::min<UInt64>(10, UInt64((elapsed - 1.0) / 0.667 + 2.0)));
}

// Moves the head by one step and returns true once it stands at the end it was heading for, or was
// there already. The keyboard wind ends on that result.
bool PlaybackControlsUIHelper::performFwdRewWithMultiplier(UInt64 multiplier)
{
    // A multiplier of 2 moves the head 0.2 seconds per tick, and 10 moves it a full second.
    Float32 step = Float32(multiplier) * 0.1f;
    Float32 head = mMediaAssetPlayer->getPlaybackHead().getSecondCount();
    CTimeInfo target;
    bool atEnd = false;
    if (mDoingFwd) {
        // Read at each step, so the limit is that of the asset now current.
        CTimeInfo duration = mMediaAssetPlayer->getCurrentItemDuration();
        if (head >= duration.getSecondCount())
            return true;
        // At the end the asset's own length, whose count a time in seconds could miss by a frame.
        atEnd = (head + step >= duration.getSecondCount());
        // With a length of 60 seconds and the head at 59.9, a step of 0.2 would pass the end, so
        // the target is the length itself.
        target = atEnd ? duration : CTimeInfo(head + step);
    } else {
        if (head <= 0.0f)
            return true;
        atEnd = (head - step <= 0.0f);
        // From 0.15 a step of 0.2 would give −0.05; the head stops at 0 instead.
        target = CTimeInfo(std::max(head - step, 0.0f));
    }
    mMediaAssetPlayer->setPlaybackHead(target, true);
    // The slider follows each step at once, without waiting for a progress event.
    if (mPlaybackSliderView != nullptr)
        mPlaybackSliderView->setCurrentTime(target);
    return atEnd;
}
