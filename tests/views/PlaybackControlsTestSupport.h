// What the transport controller's tests share: a listener that records its calls and gives neighbours as a
// window does, a window with the transport's controls, and a fixture with a real player on the null audio
// device.
#pragma once

#include "../WidgetTestSupport.h"
#include "../jobs/player/PlayerJobTestSupport.h"
#include "views/HYTransportButtons.h"
#include "views/PlaybackControlsUIHelper.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace playbackcontrolstest {

using namespace playerjobtest;

// Every listener call, as a word, and what came with the ones tests look at.
class CControlsRecorder : public PlaybackControlsUIHelperListener
{
public:
    void playbackControlsUIHelperWillStart(PlaybackControlsUIHelper*) override { add("willStart"); }
    void playbackControlsUIHelperDidStartOrResume(PlaybackControlsUIHelper*) override { add("didStart"); }
    void playbackControlsUIHelperPaused(PlaybackControlsUIHelper*) override { add("paused"); }
    void playbackControlsUIHelperFinished(PlaybackControlsUIHelper*) override { add("finished"); }
    void playbackControlsUIHelperContinuing(PlaybackControlsUIHelper*, const QString& phase, UInt32 index,
                                            UInt32 count, const QString& name, const CTimeInfo& assetTime,
                                            const CTimeInfo& assetDuration, const CTimeInfo& overallTime,
                                            const CTimeInfo& overallTotal) override
    {
        // Only the word goes into the log; the arguments are kept apart in the two fields below,
        // so tests can compare the order of calls without spelling out times.
        add("continuing");
        mAssetTime = assetTime;
        // Fields are joined with bars, and std::to_string prints seconds with six decimals: phase
        // "Analyzing...", item 1 of 2 and times 1 to 4 give
        // "Analyzing...|1/2|a.wav|1.000000|2.000000|3.000000|4.000000".
        mContinuing = phase.toStdString() + "|" + std::to_string(index) + "/" + std::to_string(count) + "|" +
                      name.toStdString() + "|" + std::to_string(assetTime.getSecondCount()) + "|" +
                      std::to_string(assetDuration.getSecondCount()) + "|" +
                      std::to_string(overallTime.getSecondCount()) + "|" +
                      std::to_string(overallTotal.getSecondCount());
    }
    void playbackControlsUIHelperPlayheadChanged(PlaybackControlsUIHelper*, const CTimeInfo& time) override
    {
        add("playhead");
        mPlayhead = time.getSecondCount();
    }
    void playbackControlsUIHelperShowSheet(PlaybackControlsUIHelper*) override { add("showSheet"); }
    void playbackControlsUIHelperHideSheet(PlaybackControlsUIHelper*) override { add("hideSheet"); }
    void playbackControlsUIHelperMediaAssetChanged(PlaybackControlsUIHelper*, CMediaAsset* asset) override
    {
        add("assetChanged");
        mAssets.push_back(asset);
    }
    // As a window does: the neighbour in its list, when there is one, becomes the transport's one asset.
    bool playbackControlsUIHelperStepToAdjacentAsset(PlaybackControlsUIHelper* helper, bool next) override
    {
        // Logged before the search, so a request that finds no neighbour still shows up as "step".
        add("step");
        CMediaAssetArray playing = helper->player()->getMediaAssets();
        // With no asset or several the search looks for a null pointer, which a list of real
        // assets does not hold, so the answer is false.
        auto at = std::find(mWindowList.begin(), mWindowList.end(),
                            (playing.getCount() == 1) ? playing[0] : nullptr);
        if (at == mWindowList.end())
            return false;
        // The list does not wrap: the last asset has no next and the first no previous. This check
        // also keeps the iterator arithmetic below inside the vector.
        if (next ? (at + 1 == mWindowList.end()) : (at == mWindowList.begin()))
            return false;
        CMediaAssetArray neighbour;
        neighbour.add(next ? *(at + 1) : *(at - 1));
        helper->setMediaAssets(neighbour);
        return true;
    }

    // Hands over the log and starts a new one, emptying the assets with it. mContinuing,
    // mAssetTime and mPlayhead keep their last values, so they can be read after a take, but
    // mAssets must be read before it.
    std::string take()
    {
        std::string calls = mCalls;
        mCalls.clear();
        mAssets.clear();
        return calls;
    }

    std::string mCalls;
    std::string mContinuing;
    CTimeInfo mAssetTime;
    Float32 mPlayhead = -1;
    std::vector<CMediaAsset*> mAssets;
    // The window's list whose neighbours the transport steps to; empty, it has none to give.
    std::vector<CMediaAsset*> mWindowList;

private:
    // Puts a comma before each word but the first, so two calls read "willStart,didStart".
    // Expected strings must match this exactly, without spaces.
    void add(const char* call) { mCalls += (mCalls.empty() ? "" : ",") + std::string(call); }
};

// A window with the transport's controls and its controller.
struct STransportWindow
{
    // Adding the widgets to the layout makes mWindow their Qt parent, which deletes them; that is
    // why the raw pointers are not deleted here. mWindow is declared first and so destroyed last,
    // after the helper that was given the controls.
    STransportWindow()
    {
        auto* layout = new QHBoxLayout(&mWindow);
        layout->setContentsMargins(6, 6, 6, 6);
        // The element type is spelled out because the pointers have different classes and a bare
        // braced list could not deduce one.
        for (QWidget* widget :
             std::initializer_list<QWidget*>{mRew, mPlayPause, mFwd, mLoop, mSlider, mVolume})
            layout->addWidget(widget);
        mHelper.setFwdButton(mFwd);
        mHelper.setRewButton(mRew);
        mHelper.setLoopButton(mLoop);
        mHelper.setPlayPauseButton(mPlayPause);
        mHelper.setPlaybackSliderView(mSlider);
        mHelper.setPlaybackVolumeView(mVolume);
        mHelper.setListener(&mRecorder);
        // The lambda holds this, and the listener above is a pointer to a member, so the struct
        // must stay at one address once built.
        mHelper.setClock([this] { return mNow; });
        mHelper.awakeFromNib();
        mHelper.attachToWindow(&mWindow);
        mHelper.setEnabled(true);
        mWindow.show();
    }

    // The event goes straight to the window, so focus plays no part, and it is handled before the
    // call returns. True means the press was accepted; a key that is left to the window comes back
    // as false. No release follows, so a key that holds a button down needs keyUp.
    bool key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
        return QApplication::sendEvent(&mWindow, &event) && event.isAccepted();
    }
    void keyUp(int key)
    {
        QKeyEvent event(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(&mWindow, &event);
    }
    // A press of the button held for the seconds, on the test's clock.
    void holdButton(HYWindingButton* button, double seconds)
    {
        // The clock jumps between press and release, so a hold of 1.2 s takes no real time. No
        // winding tick is run here; tests that want one call buttonFwdRewTimerProc themselves.
        QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
        mNow += seconds;
        QTest::mouseRelease(button, Qt::LeftButton, {}, button->rect().center());
    }

    QWidget mWindow;
    HYFwdButton* mFwd = new HYFwdButton;
    HYRewButton* mRew = new HYRewButton;
    HYLoopButton* mLoop = new HYLoopButton;
    HYPlayPauseButton* mPlayPause = new HYPlayPauseButton;
    HYPlaybackSliderView* mSlider = new HYPlaybackSliderView;
    HYPlaybackVolumeView* mVolume = new HYPlaybackVolumeView;
    PlaybackControlsUIHelper mHelper;
    CControlsRecorder mRecorder;
    // In seconds. It stands still until a test or holdButton moves it, however long the test
    // really runs.
    double mNow = 1000.0;
};

class PlaybackControlsTest : public PlayerFixture
{
protected:
    void SetUp() override
    {
        // The base goes first, then the variable is set, overwriting one that exists, and only
        // then are the preferences discarded, so that what is read afterwards comes from the
        // test's own directory.
        PlayerFixture::SetUp();
        ::setenv("XDG_CONFIG_HOME", pathOf("config").c_str(), 1);
        platform::discardPreferencesDomains();
    }
    void TearDown() override
    {
        // The windows go before the base is torn down, so their controllers and players end while
        // the fixture they were built on is still there.
        mWindows.clear();
        platform::discardPreferencesDomains();
        PlayerFixture::TearDown();
    }

    // Gives the window the assets added so far, so a test adds them before calling this. The
    // recorder is emptied last, and the test starts with a blank log. Earlier windows stay alive
    // until TearDown, and their references stay valid as the vector grows because it holds
    // pointers.
    STransportWindow& window()
    {
        mWindows.push_back(std::make_unique<STransportWindow>());
        mWindows.back()->mHelper.setMediaAssets(mAssets);
        mWindows.back()->mRecorder.take();
        return *mWindows.back();
    }

    // Waits for the player's state and not the helper's: the helper is already in a playing state
    // when the key press returns, while the player may need the event loop to get there.
    void waitUntilPlaying(STransportWindow& w)
    {
        runUntil([&] { return w.mHelper.player()->getState() == CMediaAssetPlayer::kStatePlaying; });
    }

    std::vector<std::unique_ptr<STransportWindow>> mWindows;
};

} // namespace playbackcontrolstest
