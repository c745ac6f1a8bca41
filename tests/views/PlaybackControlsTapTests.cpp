// A tap of a wind key or button (pressed and released within a second): → goes to the next asset, ← to the
// previous one within an asset's first two seconds, else back to its start. Stepping hands the transport
// other assets or ends the list, and either resets the fast moves from inside the tap, so each tap is
// pressed in every play state, at both ends of the list, with the list in the player and with the window
// giving one asset at a time, and after a wind that reached an end.
#include "PlaybackControlsTestSupport.h"

#include <string>
#include <vector>

using namespace playerjobtest;
using namespace playbackcontrolstest;

namespace {

enum class ETapPlay { kPlaying, kPaused, kStopped };
enum class ETapControl { kArrowKey, kButton };

const char* sTapPlayName(ETapPlay play)
{
    switch (play) {
    case ETapPlay::kPlaying:
        return "playing";
    case ETapPlay::kPaused:
        return "paused";
    case ETapPlay::kStopped:
        return "stopped";
    }
    return "";
}

class PlaybackControlsTapTest : public PlaybackControlsTest
{
protected:
    // Three assets of eight seconds.
    std::vector<CMediaAsset*> addThreeAssets()
    {
        return {addPatternAsset("a.wav", 48000 * 8, 1000), addPatternAsset("b.wav", 48000 * 8, 6000),
                addPatternAsset("c.wav", 48000 * 8, 11000)};
    }

    void bringTo(STransportWindow& w, ETapPlay play)
    {
        if (play == ETapPlay::kStopped)
            return;
        ASSERT_TRUE(w.key(Qt::Key_Space));
        waitUntilPlaying(w);
        if (play == ETapPlay::kPaused) {
            ASSERT_TRUE(w.key(Qt::Key_Space));
        }
    }

    // Pressed and released at once on the test's clock; afterwards no move runs and no button stays down.
    void tap(STransportWindow& w, ETapControl control, bool forward)
    {
        if (control == ETapControl::kArrowKey) {
            EXPECT_TRUE(w.key(forward ? Qt::Key_Right : Qt::Key_Left));
            w.keyUp(forward ? Qt::Key_Right : Qt::Key_Left);
        } else {
            w.holdButton(forward ? static_cast<HYWindingButton*>(w.mFwd) : w.mRew, 0.2);
        }
        EXPECT_FALSE(w.mHelper.isButtonFwdRewRunning());
        EXPECT_FALSE(w.mHelper.isKeyboardFwdRewRunning());
        EXPECT_FALSE(w.mFwd->isDown());
        EXPECT_FALSE(w.mRew->isDown());
    }

    static CMediaAsset* transportAsset(STransportWindow& w)
    {
        CMediaAssetArray assets = w.mHelper.player()->getMediaAssets();
        return (assets.getCount() == 1) ? assets[0] : nullptr;
    }
};

// The window gives the transport one asset at a time, as the search and convert windows do: the neighbour
// becomes the transport's asset, playing on if it played; with no neighbour → leaves the asset as it is and
// ← goes back to its start.
TEST_F(PlaybackControlsTapTest, TapsStepThroughTheWindowsListInEveryPlayState)
{
    const std::vector<CMediaAsset*> list = addThreeAssets();
    struct SCase
    {
        size_t mFrom;
        bool mForward;
        size_t mTo;
    };
    const SCase cases[] = {{0, true, 1}, {2, true, 2}, {0, false, 0}, {2, false, 1}};
    for (ETapPlay play : {ETapPlay::kPlaying, ETapPlay::kPaused, ETapPlay::kStopped})
        for (ETapControl control : {ETapControl::kArrowKey, ETapControl::kButton})
            for (const SCase& tapCase : cases) {
                SCOPED_TRACE(std::string(sTapPlayName(play)) +
                             (control == ETapControl::kButton ? " button " : " key ") +
                             std::to_string(tapCase.mFrom) + (tapCase.mForward ? " →" : " ←"));
                STransportWindow& w = window();
                w.mRecorder.mWindowList = list;
                CMediaAssetArray one;
                one.add(list[tapCase.mFrom]);
                w.mHelper.setMediaAssets(one);
                bringTo(w, play);
                // Within the first two seconds; not at the very start where nothing shows a move back.
                w.mHelper.setCurrentTime(CTimeInfo((play == ETapPlay::kPlaying) ? 0.0f : 1.0f));
                w.mRecorder.take();
                tap(w, control, tapCase.mForward);
                EXPECT_EQ(transportAsset(w), list[tapCase.mTo]);
                if (tapCase.mFrom == tapCase.mTo) {
                    EXPECT_EQ(w.mRecorder.mCalls.find("finished"), std::string::npos) << w.mRecorder.mCalls;
                    if (!tapCase.mForward && (play != ETapPlay::kPlaying)) {
                        EXPECT_EQ(w.mHelper.currentTime().getSecondCount(), 0.0f);
                    }
                }
                if (play == ETapPlay::kPlaying) {
                    EXPECT_EQ(w.mHelper.state(), PlaybackControlsUIHelper::kStatePlaying);
                    waitUntilPlaying(w);
                } else {
                    EXPECT_EQ(w.mHelper.state(), PlaybackControlsUIHelper::kStateStopped);
                }
                w.key(Qt::Key_Escape);
            }
}

// The player holds the list: a tap steps within it; → past the last ends the list as playing through it
// does, and ← before the first, with nothing before it, goes back to its start.
TEST_F(PlaybackControlsTapTest, TapsStepThroughThePlayersListAndStopAtItsEnds)
{
    const std::vector<CMediaAsset*> list = addThreeAssets();
    struct SCase
    {
        size_t mFrom;
        bool mForward;
        // The asset the player turns to, none when it stays.
        CMediaAsset* mTo;
        bool mFinishes;
    };
    const SCase cases[] = {{0, true, list[1], false},
                           {2, true, list[0], true},
                           {0, false, nullptr, false},
                           {2, false, list[1], false}};
    for (ETapControl control : {ETapControl::kArrowKey, ETapControl::kButton})
        for (const SCase& tapCase : cases) {
            SCOPED_TRACE(std::string(control == ETapControl::kButton ? "button " : "key ") +
                         std::to_string(tapCase.mFrom) + (tapCase.mForward ? " →" : " ←"));
            STransportWindow& w = window();
            bringTo(w, ETapPlay::kPlaying);
            for (size_t step = 0; step < tapCase.mFrom; ++step)
                ASSERT_TRUE(w.key(Qt::Key_Down));
            waitUntilPlaying(w);
            ASSERT_EQ(w.mHelper.player()->getCurrentItemIndex(), SInt32(tapCase.mFrom));
            w.mHelper.setCurrentTime(CTimeInfo(0.0f));
            w.mRecorder.take();
            tap(w, control, tapCase.mForward);
            EXPECT_EQ(w.mRecorder.mAssets,
                      tapCase.mTo ? std::vector<CMediaAsset*>{tapCase.mTo} : std::vector<CMediaAsset*>{});
            EXPECT_EQ(w.mRecorder.mCalls.find("finished") != std::string::npos, tapCase.mFinishes)
                << w.mRecorder.mCalls;
            EXPECT_EQ(w.mHelper.state(), tapCase.mFinishes ? PlaybackControlsUIHelper::kStateStopped
                                                           : PlaybackControlsUIHelper::kStatePlaying);
            w.key(Qt::Key_Escape);
        }
    // Paused or stopped, taps at either end move nothing into playing.
    for (ETapPlay play : {ETapPlay::kPaused, ETapPlay::kStopped})
        for (ETapControl control : {ETapControl::kArrowKey, ETapControl::kButton})
            for (bool forward : {true, false}) {
                SCOPED_TRACE(std::string(sTapPlayName(play)) + (forward ? " →" : " ←"));
                STransportWindow& w = window();
                bringTo(w, play);
                tap(w, control, forward);
                tap(w, control, forward);
                tap(w, control, forward);
                EXPECT_EQ(w.mHelper.state(), PlaybackControlsUIHelper::kStateStopped);
            }
}

// A wind that reaches the end of the window's one asset while playing ends its play there (the player
// finishes, resetting the moves while the key or button is still held); the release and the taps after it
// then work as ever.
TEST_F(PlaybackControlsTapTest, TapsAfterAWindThatReachedAnEnd)
{
    const std::vector<CMediaAsset*> list = addThreeAssets();
    enum class EWind { kArrowKey, kButton, kLetterKey };
    for (EWind wind : {EWind::kArrowKey, EWind::kButton, EWind::kLetterKey}) {
        SCOPED_TRACE(int(wind));
        STransportWindow& w = window();
        w.mRecorder.mWindowList = list;
        CMediaAssetArray one;
        one.add(list[1]);
        w.mHelper.setMediaAssets(one);
        bringTo(w, ETapPlay::kPlaying);
        w.mHelper.setCurrentTime(CTimeInfo(6.0f));
        switch (wind) {
        case EWind::kArrowKey:
            ASSERT_TRUE(w.key(Qt::Key_Right));
            break;
        case EWind::kButton:
            QTest::mousePress(w.mFwd, Qt::LeftButton, {}, w.mFwd->rect().center());
            break;
        case EWind::kLetterKey:
            ASSERT_TRUE(w.key(Qt::Key_L));
            break;
        }
        // Held for long on the test's clock: the wind runs at full speed to the end on its own timer.
        w.mNow += 30.0;
        runUntil([&] { return w.mHelper.currentTime().getSecondCount() >= 8.0f; }, 60.0);
        if (wind == EWind::kArrowKey)
            w.keyUp(Qt::Key_Right);
        else if (wind == EWind::kButton)
            QTest::mouseRelease(w.mFwd, Qt::LeftButton, {}, w.mFwd->rect().center());
        runUntil([&] { return w.mHelper.state() == PlaybackControlsUIHelper::kStateStopped; }, 60.0);
        EXPECT_FALSE(w.mFwd->isDown());
        EXPECT_EQ(transportAsset(w), list[1]) << "a held wind is no tap";
        // Stopped after the wind, → selects the next asset and ← the one before it.
        tap(w, ETapControl::kArrowKey, true);
        EXPECT_EQ(transportAsset(w), list[2]);
        w.mHelper.setCurrentTime(CTimeInfo(1.0f));
        tap(w, ETapControl::kButton, false);
        EXPECT_EQ(transportAsset(w), list[1]);
        EXPECT_EQ(w.mHelper.state(), PlaybackControlsUIHelper::kStateStopped);
    }
    // Wound back to the start of an asset while playing, it plays on from there; released, then tapped,
    // ← goes to the asset before.
    STransportWindow& w = window();
    w.mRecorder.mWindowList = list;
    CMediaAssetArray one;
    one.add(list[1]);
    w.mHelper.setMediaAssets(one);
    bringTo(w, ETapPlay::kPlaying);
    w.mHelper.setCurrentTime(CTimeInfo(3.0f));
    ASSERT_TRUE(w.key(Qt::Key_Left));
    w.mNow += 30.0;
    runUntil([&] { return w.mHelper.currentTime().getSecondCount() == 0.0f; }, 60.0);
    w.keyUp(Qt::Key_Left);
    EXPECT_FALSE(w.mRew->isDown());
    EXPECT_EQ(transportAsset(w), list[1]);
    w.mHelper.setCurrentTime(CTimeInfo(0.0f));
    tap(w, ETapControl::kArrowKey, false);
    EXPECT_EQ(transportAsset(w), list[0]);
    EXPECT_EQ(w.mHelper.state(), PlaybackControlsUIHelper::kStatePlaying);
    waitUntilPlaying(w);
}

} // namespace
