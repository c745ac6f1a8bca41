// The transport controller of a session window. It owns one media asset player, drives it from the
// play/pause, loop, fast-forward and rewind buttons, the playhead slider, the volume control and the
// keyboard, keeps a small play state of its own, turns the player's events into button states and calls
// on its listener (the window controller), and makes sure only one controller in the application plays at
// a time: every play request broadcasts 'PCHS', which pauses the others.
//
// Play states: 0 no assets; 1 preparation paused; 2 preparing a preview through the process settings;
// 3 stopped or paused, plain; 4 playing plain; 5 paused, through the settings; 6 playing through the
// settings. Active in 1, 2, 4 and 6.
//
// Everything runs on the main thread. The window's key events reach the controller through the event
// filter it installs on the widget given to attachToWindow.
#pragma once

#include "framework/CEventHandlerBridge.h"
#include "framework/CTimeInfo.h"
#include "views/HYPlaybackSliderView.h"
#include "views/HYPlaybackVolumeView.h"
#include "views/MediaAssetPlayerUIHandler.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class CMediaAsset;
class CMediaAssetArray;
class CMediaAssetPlayer;
class CMediaAssetProcessSettings;
class HYFwdButton;
class HYLoopButton;
class HYPlayPauseButton;
class HYRewButton;
class PlaybackControlsUIHelper;
class QKeyEvent;
class QTimer;
class QWidget;

// The event every controller broadcasts before it plays (class 'Cust', sender 'NCES').
constexpr OSType kPlaybackControlsWillPlayEventKind = 'PCHS';

class PlaybackControlsUIHelperListener
{
public:
    virtual ~PlaybackControlsUIHelperListener() = default;
    virtual void playbackControlsUIHelperWillStart(PlaybackControlsUIHelper* helper) = 0;
    virtual void playbackControlsUIHelperDidStartOrResume(PlaybackControlsUIHelper* helper) = 0;
    virtual void playbackControlsUIHelperPaused(PlaybackControlsUIHelper* helper) = 0;
    virtual void playbackControlsUIHelperFinished(PlaybackControlsUIHelper* helper) = 0;
    // Asset number 1-based; then the asset's time and duration, the overall time and total.
    virtual void playbackControlsUIHelperContinuing(PlaybackControlsUIHelper* helper, const QString& phase,
                                                    UInt32 assetIndex, UInt32 assetCount,
                                                    const QString& assetName, const CTimeInfo& assetTime,
                                                    const CTimeInfo& assetDuration,
                                                    const CTimeInfo& overallTime,
                                                    const CTimeInfo& overallTotal) = 0;
    virtual void playbackControlsUIHelperPlayheadChanged(PlaybackControlsUIHelper* helper,
                                                         const CTimeInfo& time) = 0;
    virtual void playbackControlsUIHelperShowSheet(PlaybackControlsUIHelper* helper) = 0;
    virtual void playbackControlsUIHelperHideSheet(PlaybackControlsUIHelper* helper) = 0;
    virtual void playbackControlsUIHelperMediaAssetChanged(PlaybackControlsUIHelper* helper,
                                                           CMediaAsset* asset) = 0;
    // Up or Down while a single asset plays: the listener gives the transport the asset before or after
    // it in the window's list, the list's selection moving to it, and answers whether there was one;
    // playback then goes on with that asset. A listener that doesn't answer leaves the key without effect.
    virtual bool playbackControlsUIHelperStepToAdjacentAsset(PlaybackControlsUIHelper*, bool /*next*/)
    {
        return false;
    }
};

class PlaybackControlsUIHelper : public QObject,
                                 public CEventHandlerBridgeTarget,
                                 public HYPlaybackSliderViewListener,
                                 public HYPlaybackVolumeViewListener,
                                 public MediaAssetPlayerUIHandler
{
    Q_OBJECT
public:
    enum State : UInt64 {
        kStateNoAssets = 0,
        kStatePreparationPaused = 1,
        kStatePreparing = 2,
        kStateStopped = 3,
        kStatePlaying = 4,
        kStateSettingsPaused = 5,
        kStateSettingsPlaying = 6,
    };

    // Seconds of a monotonic clock; the button press and hold timing reads it.
    using Clock = std::function<double()>;

    explicit PlaybackControlsUIHelper(QObject* parent = nullptr);
    ~PlaybackControlsUIHelper() override;

    // The outlets, before awakeFromNib; any may stay unset.
    void setFwdButton(HYFwdButton* button) { mFwdButton = button; }
    void setRewButton(HYRewButton* button) { mRewButton = button; }
    void setLoopButton(HYLoopButton* button) { mLoopButton = button; }
    void setPlayPauseButton(HYPlayPauseButton* button) { mPlayPauseButton = button; }
    void setPlaybackSliderView(HYPlaybackSliderView* view) { mPlaybackSliderView = view; }
    void setPlaybackVolumeView(HYPlaybackVolumeView* view) { mPlaybackVolumeView = view; }
    void setMovieView(QWidget* view) { mMovieView = view; }
    void setMovieSelectMovieAssetImageView(QWidget* view) { mMovieSelectMovieAssetImageView = view; }
    HYFwdButton* fwdButton() const { return mFwdButton; }
    HYRewButton* rewButton() const { return mRewButton; }
    HYLoopButton* loopButton() const { return mLoopButton; }
    HYPlayPauseButton* playPauseButton() const { return mPlayPauseButton; }
    HYPlaybackSliderView* playbackSliderView() const { return mPlaybackSliderView; }
    HYPlaybackVolumeView* playbackVolumeView() const { return mPlaybackVolumeView; }

    // Creates the player, connects the outlets and shows the state.
    void awakeFromNib();
    // Key presses and releases of this widget (the window) reach keyDown and keyUp first.
    void attachToWindow(QWidget* window);

    void setMediaAssets(const CMediaAssetArray& assets);
    void setMediaAssetProcessSettings(const CMediaAssetProcessSettings* settings)
    {
        mProcessSettings = settings;
    }
    const CMediaAssetProcessSettings* mediaAssetProcessSettings() const { return mProcessSettings; }
    void setUseSettingsOverride(bool use) { mUseSettingsOverride = use; }
    bool useSettingsOverride() const { return mUseSettingsOverride; }
    void setAllowLoopOne(bool allow) { mAllowLoopOne = allow; }
    bool allowLoopOne() const { return mAllowLoopOne; }
    void setEnableLeftRightArrowKeys(bool enable) { mEnableLeftRightArrowKeys = enable; }
    bool enableLeftRightArrowKeys() const { return mEnableLeftRightArrowKeys; }
    void setListener(PlaybackControlsUIHelperListener* listener) { mListener = listener; }
    PlaybackControlsUIHelperListener* listener() const { return mListener; }
    void setClock(Clock clock);

    // In states 5 and 6 playback stops: what plays no longer matches the settings.
    void informMediaAssetProcessSettingsChanged();
    void play();
    void pause();
    void stop();
    // The buttons and the slider from the play state (the search settings changed, say).
    void updateUI();

    bool isEnabled() const { return mIsEnabled && (mState != kStateNoAssets); }
    void setEnabled(bool enabled);
    bool isActive() const;
    // Playing, plain or through the settings (states 4 and 6): Up and Down then step between assets.
    bool isPlaying() const { return (mState == kStatePlaying) || (mState == kStateSettingsPlaying); }
    State state() const { return State(mState); }
    // The speed of the keyboard fast move (1 idle, 2, 5, 10) and its direction.
    UInt64 multiplier() const { return mMultiplier; }
    bool isDoingFwd() const { return mDoingFwd; }
    bool isButtonFwdRewRunning() const { return mButtonFwdRewTimer != nullptr; }
    bool isKeyboardFwdRewRunning() const { return mKeyboardFwdRewTimer != nullptr; }

    void setCurrentTime(const CTimeInfo& time);
    CTimeInfo currentTime() const;
    void setTimeInfoFlags(UInt32 flags);

    void playbackRangeWillChange();
    void setPlaybackRange(const CTimeInfo& start, const CTimeInfo& duration, bool playPreview);
    void playbackRangeDidFinishChanging();

    void playbackSliderViewPlayheadWillChange(HYPlaybackSliderView* view) override;
    void playbackSliderViewChangePlaybackTimeTo(HYPlaybackSliderView* view, const CTimeInfo& time) override;
    void playbackSliderViewPlayheadDidChange(HYPlaybackSliderView* view) override;
    void playbackVolumeViewGainChangedTo(HYPlaybackVolumeView* view, Float32 gain) override;

    // The player's sheet hooks land here: the helper is the handler its player's record names.
    void mediaAssetPlayerShowSheet() override;
    void mediaAssetPlayerHideSheet() override;

    // The responder calls: true when the key was used, false when it goes on to the next responder.
    bool keyDown(QKeyEvent* event);
    bool keyUp(QKeyEvent* event);
    UInt64 handleEvent(const CEvent& event) override;

    // One tick of each fast-move timer; the timers call them every millisecond.
    void keyboardFwdRewTimerProc();
    void buttonFwdRewTimerProc();

    CMediaAssetPlayer* player() const { return mMediaAssetPlayer.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void performPlayAndUseSettings(bool useSettings);
    void performPause();
    void playOrPause(bool withSettings);
    void handleLoopAction();
    // To the neighbouring asset: the player's next or previous of several, else the window's (the
    // listener's), playing on when playOn and it played. False when there was no neighbour to go to.
    bool stepAsset(bool next, bool playOn);
    // A click of a wind button (or a tap of its arrow key), in states 3 to 6.
    void tapAsset(bool forward);
    void moveHeadToStart();
    void performKeyboardFwdRewAndDoFwd(bool forward);
    void resetKeyboardFwdRew();
    void performButtonFwdRewAndDoFwd(bool forward, bool start);
    void resetButtonFwdRew();
    void resetFastMoves();
    // One step of a fast move; true when the head stands at the end it moves toward.
    bool performFwdRewWithMultiplier(UInt64 multiplier);
    QTimer* makeTimer(void (PlaybackControlsUIHelper::*proc)());

    bool mAllowLoopOne = true;
    bool mDoingFwd = false;
    bool mEnableLeftRightArrowKeys = true;
    bool mIsEnabled = false;
    bool mUseSettingsOverride = false;
    std::unique_ptr<CEventHandlerBridge> mEventHandlerBridge;
    std::unique_ptr<CMediaAssetPlayer> mMediaAssetPlayer;
    const CMediaAssetProcessSettings* mProcessSettings = nullptr;
    double mStartTime = 0.0;
    QTimer* mKeyboardFwdRewTimer = nullptr;
    QTimer* mButtonFwdRewTimer = nullptr;
    UInt64 mMultiplier = 1;
    UInt64 mState = kStateNoAssets;
    PlaybackControlsUIHelperListener* mListener = nullptr;
    Clock mClock;
    QPointer<HYFwdButton> mFwdButton;
    QPointer<HYLoopButton> mLoopButton;
    QPointer<HYPlayPauseButton> mPlayPauseButton;
    QPointer<HYPlaybackSliderView> mPlaybackSliderView;
    QPointer<HYPlaybackVolumeView> mPlaybackVolumeView;
    QPointer<HYRewButton> mRewButton;
    QPointer<QWidget> mMovieSelectMovieAssetImageView;
    QPointer<QWidget> mMovieView;
};
