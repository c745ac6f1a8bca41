// The transport controller driving a real player on the null audio device: its play states and their
// transitions from keys, buttons and the player's events, the keyboard and button fast moves against a
// clock the test advances, and the one-player-at-a-time rule between windows.
#include "PlaybackControlsTestSupport.h"
#include "framework/CEventRegistry.h"
#include "library/CAudioDisplaySettings.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace playerjobtest;
using namespace playbackcontrolstest;

namespace {

using State = PlaybackControlsUIHelper::State;

// Runs one window through a chain of steps in which each starts from the state the one before
// left, so reordering or removing a row changes what the later rows must expect.
TEST_F(PlaybackControlsTest, SpaceAndThePlayButtonWalkThePlayStates)
{
    addPatternAsset("a.wav", 48000 * 4, 1000);
    STransportWindow& w = window();
    PlaybackControlsUIHelper& helper = w.mHelper;
    EXPECT_EQ(helper.state(), PlaybackControlsUIHelper::kStateStopped);
    EXPECT_EQ(w.mPlayPause->imageName(), "PlayButtonActive");

    // One action, the state it must lead to and the exact listener calls it must cause.
    struct SStep
    {
        const char* mName;
        std::function<bool()> mAction;
        State mState;
        const char* mCalls;
    };
    // Makes an action for the table. The inner lambda runs after this one has returned, so it
    // copies the modifiers. It returns true because a click, unlike a key, gives no accepted flag
    // to check.
    auto clickPlay = [&](Qt::KeyboardModifiers modifiers) {
        return [&w, modifiers] {
            QTest::mouseClick(w.mPlayPause, Qt::LeftButton, modifiers, w.mPlayPause->rect().center());
            return true;
        };
    };
    // Pausing plain playback leads to kStateStopped, while pausing playback through the settings
    // keeps a state of its own. Starting again follows the modifier and not the earlier state: k
    // without Alt from kStateSettingsPaused gives kStatePlaying.
    const SStep steps[] = {
        {"space plays plain", [&] { return w.key(Qt::Key_Space); }, PlaybackControlsUIHelper::kStatePlaying,
         "willStart,didStart"},
        {"space pauses", [&] { return w.key(Qt::Key_Space); }, PlaybackControlsUIHelper::kStateStopped,
         "paused"},
        {"Alt+space plays through the settings", [&] { return w.key(Qt::Key_Space, Qt::AltModifier); },
         PlaybackControlsUIHelper::kStateSettingsPlaying, "willStart,didStart"},
        {"the button pauses", clickPlay(Qt::NoModifier), PlaybackControlsUIHelper::kStateSettingsPaused,
         "paused"},
        {"Alt+button plays through the settings again", clickPlay(Qt::AltModifier),
         PlaybackControlsUIHelper::kStateSettingsPlaying, "willStart,didStart"},
        {"k pauses", [&] { return w.key(Qt::Key_K); }, PlaybackControlsUIHelper::kStateSettingsPaused,
         "paused"},
        {"k plays without settings", [&] { return w.key(Qt::Key_K); },
         PlaybackControlsUIHelper::kStatePlaying, "willStart,didStart"},
        {"the button pauses plain playback", clickPlay(Qt::NoModifier),
         PlaybackControlsUIHelper::kStateStopped, "paused"},
        {"the button plays plain", clickPlay(Qt::NoModifier), PlaybackControlsUIHelper::kStatePlaying,
         "willStart,didStart"},
        {"Escape stops and reports the end", [&] { return w.key(Qt::Key_Escape); },
         PlaybackControlsUIHelper::kStateStopped, "finished"},
        {"Escape while stopped stops again", [&] { return w.key(Qt::Key_Escape); },
         PlaybackControlsUIHelper::kStateStopped, "finished"},
    };
    for (const SStep& step : steps) {
        SCOPED_TRACE(step.mName);
        EXPECT_TRUE(step.mAction());
        EXPECT_EQ(helper.state(), step.mState);
        // Taking the log here also empties it, so the next step sees its own calls alone.
        EXPECT_EQ(w.mRecorder.take(), step.mCalls);
        // The image shows what a press would do: pause in the two playing states, play in the
        // others. isActive must agree with it.
        bool playing = (step.mState == PlaybackControlsUIHelper::kStatePlaying) ||
                       (step.mState == PlaybackControlsUIHelper::kStateSettingsPlaying);
        EXPECT_EQ(w.mPlayPause->imageName(), playing ? "PauseButtonActive" : "PlayButtonActive");
        EXPECT_EQ(helper.isActive(), playing);
    }

    // No assets: state 0, the controls off, Escape swallowed and nothing told.
    helper.setMediaAssets(CMediaAssetArray());
    // Drops whatever the change of assets itself reported, so the empty log checked below speaks
    // for the two keys alone.
    w.mRecorder.take();
    EXPECT_EQ(helper.state(), PlaybackControlsUIHelper::kStateNoAssets);
    EXPECT_FALSE(helper.isEnabled());
    EXPECT_TRUE(w.key(Qt::Key_Escape));
    // Space is accepted too although there is nothing to play, so neither key goes on to the
    // window.
    EXPECT_TRUE(w.key(Qt::Key_Space));
    EXPECT_EQ(w.mRecorder.take(), "");
    EXPECT_EQ(w.mPlayPause->imageName(), "PlayButtonInactive");
    EXPECT_FALSE(w.mFwd->isEnabled());
    EXPECT_FALSE(w.mSlider->isEnabled());
    // Keys the transport does not use go on to the window.
    EXPECT_FALSE(w.key(Qt::Key_A));
}

// For each case the transport is brought into one of four situations, playing or paused, with or
// without the settings, with a fast move running. Then the change is announced and the state, the
// fast move and the log are checked.
TEST_F(PlaybackControlsTest, ChangedSettingsStopOnlyPlaybackThroughThem)
{
    addPatternAsset("a.wav", 48000 * 4, 1000);
    STransportWindow& w = window();
    // With Alt both rows end stopped, even from the paused state, and the fast move ends with
    // them. Without Alt the state stays as it was and the fast move goes on; the stopped state in
    // the last row comes from the pause and not from the change.
    const struct
    {
        Qt::KeyboardModifiers mModifiers;
        bool mPauseFirst;
        State mAfter;
        bool mStillWinding;
    } cases[] = {
        {Qt::AltModifier, false, PlaybackControlsUIHelper::kStateStopped, false},
        {Qt::AltModifier, true, PlaybackControlsUIHelper::kStateStopped, false},
        {Qt::NoModifier, false, PlaybackControlsUIHelper::kStatePlaying, true},
        {Qt::NoModifier, true, PlaybackControlsUIHelper::kStateStopped, true},
    };
    for (const auto& settingsCase : cases) {
        // The trace is the row's index, from its address less the start of the array, which needs
        // the loop to go by reference.
        SCOPED_TRACE(std::to_string(&settingsCase - cases));
        // Escape brings each case back to kStateStopped. The third case leaves a fast move
        // running, and the Space that follows ends such a move, so it does not leak into the next
        // check.
        w.key(Qt::Key_Escape);
        w.key(Qt::Key_Space, settingsCase.mModifiers);
        if (settingsCase.mPauseFirst)
            w.key(Qt::Key_Space);
        // A fast move running meanwhile ends with the stop.
        w.key(Qt::Key_L);
        // The start, and the pause where there is one, have filled the log; emptying it here
        // leaves only what the announcement causes, which must be nothing.
        w.mRecorder.take();
        w.mHelper.informMediaAssetProcessSettingsChanged();
        EXPECT_EQ(w.mHelper.state(), settingsCase.mAfter);
        EXPECT_EQ(w.mHelper.isKeyboardFwdRewRunning(), settingsCase.mStillWinding);
        EXPECT_EQ(w.mRecorder.take(), "") << "a stop for changed settings is no end of playback";
    }
}

TEST_F(PlaybackControlsTest, PlayingRendersTheAssetAndTheEndStopsTheTransport)
{
    // The capture is in place before playback starts, so it can count the frames from the first
    // one.
    SCapture capture;
    // 4800 frames last 0.1 s at 48 kHz, short enough to play to the end for real.
    addPatternAsset("a.wav", 4800, 1000);
    STransportWindow& w = window();
    EXPECT_TRUE(w.key(Qt::Key_Space));
    // Looks into the log without taking it, since the calls made on the way are still needed
    // below.
    runUntil([&] { return w.mRecorder.mCalls.find("finished") != std::string::npos; });
    EXPECT_EQ(w.mHelper.state(), PlaybackControlsUIHelper::kStateStopped);
    // As many sound frames as the file has: nothing is cut at the end and nothing is played twice.
    EXPECT_EQ(capture.getSoundFrameCount(), 4800u);
    // The progress moved the playhead before the end reported it.
    std::string calls = w.mRecorder.take();
    EXPECT_NE(calls.find("continuing"), std::string::npos) << calls;
    // Compares only the last 17 characters, because the number of progress calls before them
    // depends on timing.
    EXPECT_EQ(calls.substr(calls.size() - std::string("playhead,finished").size()), "playhead,finished")
        << calls;
    EXPECT_EQ(w.mPlayPause->imageName(), "PlayButtonActive");
}

// Three windows share the assets but each has its own controller and player. The third is paused,
// the first plays, and the second's start must then pause the first and leave the third untouched.
TEST_F(PlaybackControlsTest, StartingOneWindowPausesTheOtherActiveOnesOnly)
{
    addPatternAsset("a.wav", 48000 * 4, 1000);
    STransportWindow& first = window();
    STransportWindow& second = window();
    STransportWindow& third = window();
    // The third is paused through the settings: a paused controller is left alone.
    third.key(Qt::Key_Space, Qt::AltModifier);
    third.key(Qt::Key_Space);
    ASSERT_EQ(third.mHelper.state(), PlaybackControlsUIHelper::kStateSettingsPaused);
    // Emptied after the setup, so a single call to the third window's listener later on would
    // show.
    third.mRecorder.take();

    first.key(Qt::Key_Space);
    ASSERT_EQ(first.mHelper.state(), PlaybackControlsUIHelper::kStatePlaying);
    second.key(Qt::Key_Space, Qt::AltModifier);
    EXPECT_EQ(second.mHelper.state(), PlaybackControlsUIHelper::kStateSettingsPlaying);
    EXPECT_EQ(first.mHelper.state(), PlaybackControlsUIHelper::kStateStopped);
    // The first window's log was not taken after its start, so it holds its own start followed by
    // the pause that the second window caused.
    EXPECT_EQ(first.mRecorder.take(), "willStart,didStart,paused");
    EXPECT_EQ(third.mHelper.state(), PlaybackControlsUIHelper::kStateSettingsPaused);
    EXPECT_EQ(third.mRecorder.take(), "");
    // A broadcast without a sender pauses nobody.
    CEventRegistry::sendEvent(CEvent('Cust', kPlaybackControlsWillPlayEventKind));
    EXPECT_EQ(second.mHelper.state(), PlaybackControlsUIHelper::kStateSettingsPlaying);
}

// L goes up and J goes down the speeds 1, 2, 5 and 10. The presses follow each other without the
// event loop, so the table checks speed and direction alone; the movement itself is checked with
// one tick at the end.
TEST_F(PlaybackControlsTest, KeyboardFastMovesSpeedUpSlowDownAndKeepTheirDirection)
{
    addPatternAsset("a.wav", 48000 * 4, 1000);
    STransportWindow& w = window();
    PlaybackControlsUIHelper& helper = w.mHelper;
    struct SStep
    {
        int mKey;
        bool mRepeat;
        UInt64 mMultiplier;
    };
    // L climbs to 10 and stays there on a further press; J comes back through 5 and 2 to 1. The
    // rows marked true are auto-repeats of a held key, which leave the speed as it was.
    const SStep steps[] = {
        {Qt::Key_L, false, 2},  {Qt::Key_L, true, 2},   {Qt::Key_L, false, 5},
        {Qt::Key_L, false, 10}, {Qt::Key_L, false, 10}, {Qt::Key_J, false, 5},
        {Qt::Key_J, true, 5},   {Qt::Key_J, false, 2},  {Qt::Key_J, false, 1},
    };
    for (const SStep& step : steps) {
        SCOPED_TRACE(std::to_string(&step - steps));
        EXPECT_TRUE(w.key(step.mKey, Qt::NoModifier, step.mRepeat));
        EXPECT_EQ(helper.multiplier(), step.mMultiplier);
        EXPECT_TRUE(helper.isDoingFwd()) << "the direction stays until the move stops";
        // Speed 1 means no fast move: the last J, from 2 to 1, ends it.
        EXPECT_EQ(helper.isKeyboardFwdRewRunning(), step.mMultiplier > 1);
    }
    // Running, the move winds the head at its speed: 0.2 s a tick at 2.
    w.key(Qt::Key_L);
    // Calling the timer's method by hand gives exactly one tick. A tick covers 0.1 s times the
    // speed, so at 2 the head goes from 0 to 0.2 s.
    helper.keyboardFwdRewTimerProc();
    EXPECT_NEAR(helper.currentTime().getSecondCount(), 0.2f, 1e-4);
    // Pausing or playing ends it.
    w.key(Qt::Key_Space);
    EXPECT_FALSE(helper.isKeyboardFwdRewRunning());
    EXPECT_EQ(helper.multiplier(), 1u);
}

// A keyboard wind that reaches an end of the asset ends there on its own, on the real timer: played
// forward to the end, playback goes on as it would at the end of playing through (to the next asset, or
// finished after the last); wound back to the start, it plays on from there. Paused, the head stays at
// the end it reached.
TEST_F(PlaybackControlsTest, AKeyboardWindThatReachesAnEndEnds)
{
    // Two seconds each, so the forward cases end at 2.0 s.
    CMediaAsset* first = addPatternAsset("a.wav", 48000 * 2, 1000);
    CMediaAsset* second = addPatternAsset("b.wav", 48000 * 2, 6000);
    // mFrom is where the head stands, in seconds, when the key is pressed. mThen is asked again
    // and again until it is true, so it must only look: taking the log inside it would lose calls
    // between two polls.
    struct SCase
    {
        const char* mName;
        bool mTwoAssets;
        bool mPlaying;
        int mKey;
        Float32 mFrom;
        // What follows the wind's end.
        std::function<bool(STransportWindow&)> mThen;
    };
    const SCase cases[] = {
        {"forward to the end of the last asset finishes", false, true, Qt::Key_L, 0.5f,
         [](STransportWindow& w) {
             return (w.mRecorder.mCalls.find("finished") != std::string::npos) &&
                    (w.mHelper.state() == PlaybackControlsUIHelper::kStateStopped);
         }},
        {"forward to the end goes on to the next asset", true, true, Qt::Key_L, 0.5f,
         [second](STransportWindow& w) {
             // Searches all the reported assets, since the log may hold more than the one change.
             // The state is checked too, because the next asset must also be playing.
             return (std::find(w.mRecorder.mAssets.begin(), w.mRecorder.mAssets.end(), second) !=
                     w.mRecorder.mAssets.end()) &&
                    (w.mHelper.state() == PlaybackControlsUIHelper::kStatePlaying);
         }},
        {"back to the start plays on from there", false, true, Qt::Key_J, 1.0f,
         [](STransportWindow& w) {
             // This is asked only after the wind has ended at 0 s, so a head beyond 0.2 s can only
             // have come there by playing.
             return (w.mHelper.currentTime().getSecondCount() > 0.2f) &&
                    (w.mHelper.state() == PlaybackControlsUIHelper::kStatePlaying);
         }},
        {"paused, forward stops at the end", false, false, Qt::Key_L, 0.5f,
         [](STransportWindow& w) {
             // The head must stand exactly at the file's length, and the slider with it. From 0.5
             // s at speed 2 the eighth tick would reach 2.1 s and is cut to 2.0 s.
             return (w.mHelper.currentTime().getSecondCount() == 2.0f) &&
                    (w.mSlider->currentTime().getSecondCount() == 2.0f) &&
                    (w.mHelper.state() == PlaybackControlsUIHelper::kStateStopped);
         }},
        {"paused, back stops at the start", false, false, Qt::Key_J, 1.0f,
         [](STransportWindow& w) {
             return (w.mHelper.currentTime().getSecondCount() == 0.0f) &&
                    (w.mHelper.state() == PlaybackControlsUIHelper::kStateStopped);
         }},
    };
    for (const SCase& windCase : cases) {
        SCOPED_TRACE(windCase.mName);
        CMediaAssetArray assets;
        assets.add(first);
        if (windCase.mTwoAssets)
            assets.add(second);
        // Each case gets a window of its own. It comes with both assets, and the case's own list
        // replaces them before playback starts.
        STransportWindow& w = window();
        PlaybackControlsUIHelper& helper = w.mHelper;
        helper.setMediaAssets(assets);
        if (windCase.mPlaying) {
            w.key(Qt::Key_Space);
            // The player must really be running before the head is moved, so that the wind starts
            // from mFrom during playback.
            waitUntilPlaying(w);
        }
        helper.setCurrentTime(CTimeInfo(windCase.mFrom));
        // Removes the calls of the start, so that mThen finds only an end or an asset change that
        // follows the wind.
        w.mRecorder.take();
        ASSERT_TRUE(w.key(windCase.mKey));
        ASSERT_TRUE(helper.isKeyboardFwdRewRunning());
        // This runs the event loop, so the ticks come from the helper's own timer and not from
        // calls by the test.
        runUntil([&] { return !helper.isKeyboardFwdRewRunning(); });
        EXPECT_EQ(helper.multiplier(), 1u);
        runUntil([&] { return windCase.mThen(w); });
        if (!windCase.mPlaying) {
            // Nothing plays after a paused wind: the head stays, and no end of playback is told.
            uitest::pumpFor(0.2);
            EXPECT_TRUE(windCase.mThen(w));
            EXPECT_EQ(w.mRecorder.mCalls.find("finished"), std::string::npos) << w.mRecorder.mCalls;
        }
        uitest::saveGrab(&w.mWindow, windCase.mName);
        // The window lives on until TearDown, so it is stopped here to keep it from playing
        // through the next case.
        w.key(Qt::Key_Escape);
    }
}

// The button and the key take turns, which shows that they step one shared mode and do not each
// keep their own.
TEST_F(PlaybackControlsTest, TheLoopButtonAndCtrlLStepTheLoopMode)
{
    addPatternAsset("a.wav", 4800, 1000);
    STransportWindow& w = window();
    // Makes one step by key or by click, checks that the player's mode equals the button's state,
    // and returns that state as a number.
    auto step = [&](bool key) {
        if (key)
            EXPECT_TRUE(w.key(Qt::Key_L, Qt::ControlModifier));
        else
            QTest::mouseClick(w.mLoop, Qt::LeftButton, {}, w.mLoop->rect().center());
        EXPECT_EQ(w.mHelper.player()->getLoopMode(), SInt32(w.mLoop->loopState()));
        EXPECT_FALSE(w.mHelper.isKeyboardFwdRewRunning()) << "Ctrl+L is no fast-forward";
        return int(w.mLoop->loopState());
    };
    // The full round is 0, 1, 2 and back to 0.
    EXPECT_EQ(step(false), 1);
    EXPECT_EQ(step(true), 2);
    EXPECT_EQ(step(false), 0);
    EXPECT_EQ(w.mLoop->imageName(), "LoopButtonActiveOff");
    // Switched off while the mode is 0. From here the round is only 0 and 1: mode 2 is passed over
    // for the key and the button alike.
    w.mHelper.setAllowLoopOne(false);
    EXPECT_EQ(step(true), 1);
    EXPECT_EQ(step(false), 0);
    EXPECT_EQ(step(true), 1);
    EXPECT_EQ(step(false), 0);
}

TEST_F(PlaybackControlsTest, AHeldButtonWindsFasterTheLongerItIsHeld)
{
    // Twenty seconds leave room around 15 s for the longest step, which is 1.0 s.
    addPatternAsset("long.wav", 48000 * 20, 1000);
    STransportWindow& w = window();
    PlaybackControlsUIHelper& helper = w.mHelper;
    struct SCase
    {
        double mHeld;
        UInt64 mMultiplier;
    };
    // min(10, integer part of ((held − 1.0) ÷ 0.667 + 2.0)); nothing moves in the first second.
    const SCase cases[] = {{0.5, 0}, {1.0, 2}, {3.0, 4}, {6.3, 9}, {6.34, 10}, {30.0, 10}};
    // For 3.0 s held, 2.0 ÷ 0.667 + 2.0 is 4.998, cut to 4, so the head goes from 15.0 to 14.6 s.
    // At 6.3 s the sum is 9.946 and gives 9, at 6.34 s it is 10.006 and gives 10. At 30 s it would
    // be 45 and the limit of 10 holds.
    for (const SCase& holdCase : cases) {
        SCOPED_TRACE(holdCase.mHeld);
        // Put back for each case, since the tick before has moved the head.
        helper.setCurrentTime(CTimeInfo(15.0f));
        double start = w.mNow;
        QTest::mousePress(w.mRew, Qt::LeftButton, {}, w.mRew->rect().center());
        EXPECT_TRUE(helper.isButtonFwdRewRunning());
        // Set from the saved start and not added up, so the time held is the same as in the table
        // whatever the cases before did to the clock.
        w.mNow = start + holdCase.mHeld;
        helper.buttonFwdRewTimerProc();
        EXPECT_NEAR(helper.currentTime().getSecondCount(), 15.0f - 0.1f * Float32(holdCase.mMultiplier),
                    1e-4);
        EXPECT_NEAR(w.mSlider->currentTime().getSecondCount(), helper.currentTime().getSecondCount(), 1e-4);
        QTest::mouseRelease(w.mRew, Qt::LeftButton, {}, w.mRew->rect().center());
        EXPECT_FALSE(helper.isButtonFwdRewRunning());
    }
    // The head stops at the ends.
    helper.setCurrentTime(CTimeInfo(0.3f));
    QTest::mousePress(w.mRew, Qt::LeftButton, {}, w.mRew->rect().center());
    // Ten seconds held give the top speed, so one tick is 1.0 s: from 0.3 s it would pass the
    // start and from 19.5 s it would pass the end. Both are cut to the edge.
    w.mNow += 10.0;
    helper.buttonFwdRewTimerProc();
    EXPECT_EQ(helper.currentTime().getSecondCount(), 0.0f);
    QTest::mouseRelease(w.mRew, Qt::LeftButton, {}, w.mRew->rect().center());
    helper.setCurrentTime(CTimeInfo(19.5f));
    QTest::mousePress(w.mFwd, Qt::LeftButton, {}, w.mFwd->rect().center());
    w.mNow += 10.0;
    helper.buttonFwdRewTimerProc();
    EXPECT_NEAR(helper.currentTime().getSecondCount(), 20.0f, 1e-4);
    QTest::mouseRelease(w.mFwd, Qt::LeftButton, {}, w.mFwd->rect().center());
}

// The window's own list stays empty here, so the neighbours come from the two assets the player
// holds. Short holds on the test's clock count as clicks; after each one the recorded assets tell
// whether the transport changed the file or only moved the head.
TEST_F(PlaybackControlsTest, ClicksStepBetweenAssetsOrBackToTheStart)
{
    CMediaAsset* first = addPatternAsset("a.wav", 48000 * 8, 1000);
    CMediaAsset* second = addPatternAsset("b.wav", 48000 * 8, 6000);
    STransportWindow& w = window();
    PlaybackControlsUIHelper& helper = w.mHelper;
    // The player steps between assets once it has started.
    w.key(Qt::Key_Space);
    waitUntilPlaying(w);
    w.mRecorder.take();
    w.holdButton(w.mFwd, 0.3);
    // Exactly one change is expected; a second entry would mean that the click stepped or reported
    // twice.
    EXPECT_EQ(w.mRecorder.mAssets, (std::vector<CMediaAsset*>{second}));
    w.mRecorder.take();

    helper.setCurrentTime(CTimeInfo(5.0f));
    w.holdButton(w.mRew, 0.3);
    EXPECT_TRUE(w.mRecorder.mAssets.empty()) << "at 5.0 s a click goes back to 0 s of the same asset";
    EXPECT_EQ(helper.currentTime().getSecondCount(), 0.0f);

    // At 1.5 s the same click goes to the previous asset instead. The limit between the two
    // answers lies somewhere from 1.5 to 5.0 s; the test does not fix it more closely.
    helper.setCurrentTime(CTimeInfo(1.5f));
    w.holdButton(w.mRew, 0.3);
    EXPECT_EQ(w.mRecorder.mAssets, (std::vector<CMediaAsset*>{first}));
    w.mRecorder.take();

    // Held past a second it is no click: the asset stays.
    w.holdButton(w.mFwd, 1.2);
    EXPECT_TRUE(w.mRecorder.mAssets.empty());
}

TEST_F(PlaybackControlsTest, ArrowKeysStepAssetsWhilePlayingAndWindLikeTheButtons)
{
    addPatternAsset("a.wav", 48000 * 8, 1000);
    CMediaAsset* second = addPatternAsset("b.wav", 48000 * 8, 6000);
    STransportWindow& w = window();
    PlaybackControlsUIHelper& helper = w.mHelper;
    // The key is accepted although it has no effect, so it does not go on to the window.
    EXPECT_TRUE(w.key(Qt::Key_Down));
    EXPECT_TRUE(w.mRecorder.mAssets.empty()) << "stopped, the arrows change nothing";
    // One pass with plain playback and one through the settings. Up returns from the second asset,
    // so the next pass starts from the first again and Down has the same answer.
    for (bool settings : {false, true}) {
        SCOPED_TRACE(settings);
        w.key(Qt::Key_Space, settings ? Qt::AltModifier : Qt::NoModifier);
        waitUntilPlaying(w);
        w.mRecorder.take();
        EXPECT_TRUE(w.key(Qt::Key_Down));
        EXPECT_EQ(w.mRecorder.mAssets, (std::vector<CMediaAsset*>{second}));
        w.mRecorder.take();
        EXPECT_TRUE(w.key(Qt::Key_Up));
        EXPECT_EQ(w.mRecorder.mAssets.size(), 1u);
        w.key(Qt::Key_Escape);
    }
    // Left and right hold the rewind and fast-forward buttons down.
    helper.setCurrentTime(CTimeInfo(4.0f));
    EXPECT_TRUE(w.key(Qt::Key_Right));
    EXPECT_TRUE(w.mFwd->isDown());
    EXPECT_TRUE(helper.isButtonFwdRewRunning());
    // Three seconds held give speed 4, as for the buttons, and one tick of 0.4 s takes the head
    // from 4.0 to 4.4 s.
    w.mNow += 3.0;
    helper.buttonFwdRewTimerProc();
    EXPECT_NEAR(helper.currentTime().getSecondCount(), 4.4f, 1e-4);
    // The release must be sent on its own; without it the button would stay down and the wind
    // would go on.
    w.keyUp(Qt::Key_Right);
    EXPECT_FALSE(w.mFwd->isDown());
    EXPECT_FALSE(helper.isButtonFwdRewRunning());
    // After this the Left key no longer presses the rewind button. The other keys are not tried
    // with the setting off.
    helper.setEnableLeftRightArrowKeys(false);
    w.key(Qt::Key_Left);
    EXPECT_FALSE(helper.isButtonFwdRewRunning());
}

// The readout counts the playing file's own frames, whatever rate the output device runs at (the null
// device runs at 48 kHz), and every time unit of the preferences gives the file's position: while playing,
// at a click on the slider and after winding to the end.
TEST_F(PlaybackControlsTest, TheReadoutGivesTheFilesOwnPositionInEveryTimeUnit)
{
    // The units are a shared preference that the loops below change many times; the last line of
    // the test puts the old value back.
    const UInt32 preferredUnits = CAudioDisplaySettings::getDefaultHUnits();
    for (Float32 rate : {44100.0f, 48000.0f, 96000.0f}) {
        SCOPED_TRACE(rate);
        // Two seconds: the slider's middle is one second, `rate` frames.
        const SInt64 frames = SInt64(rate) * 2;
        const std::string name = std::to_string(int(rate)) + ".wav";
        // Writes a stereo 16-bit file at the rate under test. The trailing s makes sox take the
        // length as a count of samples, so it is exact and not rounded from seconds.
        sRun("sox -r " + std::to_string(int(rate)) + " -c 2 -n -b 16 '" + pathOf("lib/" + name) + "' synth " +
             std::to_string(frames) + "s sine 440 vol 0.5");
        // Checks the length of the written file first, since each expected text below is computed
        // from it.
        ASSERT_EQ(std::stoll(sRun("soxi -s '" + pathOf("lib/" + name) + "'")), frames);
        CMediaAssetArray assets;
        assets.add(addIdentifiedAsset(name));
        STransportWindow& w = window();
        PlaybackControlsUIHelper& helper = w.mHelper;
        helper.setMediaAssets(assets);

        // Playing, then paused: the head's time counted at the file's rate, in the readout and in what
        // the window's status line is given.
        CAudioDisplaySettings::setDefaultHUnits(CAudioDisplaySettings::kTimeUnitsSamples);
        w.key(Qt::Key_Space);
        // Waits until the head is well away from 0, where a count at the wrong rate would look
        // right: 0.3 s is 28800 frames at 96 kHz but 14400 at the device's 48 kHz.
        runUntil([&] { return helper.currentTime().getSecondCount() > 0.3f; });
        w.key(Qt::Key_Space);
        ASSERT_EQ(helper.state(), PlaybackControlsUIHelper::kStateStopped);
        // In samples the readout is a plain number and can be compared as one. The allowance of
        // one frame covers rounding between seconds and frames.
        EXPECT_NEAR(w.mSlider->timeText().toDouble(), double(helper.currentTime().getSecondCount()) * rate,
                    1.0);
        // The time comes from the last progress call and is still there after the pause. It must
        // carry the file's rate, and its sample count must fit its seconds at that rate.
        EXPECT_EQ(w.mRecorder.mAssetTime.getSampleRate(), rate);
        EXPECT_NEAR(double(w.mRecorder.mAssetTime.getSampleCount()),
                    double(w.mRecorder.mAssetTime.getSecondCount()) * rate, 1.0);

        // Goes through the units by number, both ends included, so it relies on the constants
        // following each other without gaps.
        for (UInt32 units = CAudioDisplaySettings::kTimeUnitsClock;
             units <= CAudioDisplaySettings::kTimeUnitsTimecode30; units++) {
            SCOPED_TRACE(units);
            CAudioDisplaySettings::setDefaultHUnits(units);
            const UInt32 flags = CAudioDisplaySettings::getTimeInfoFlagsForUnits(units, false);
            // A click in the middle of the track: one second.
            QTest::mouseClick(w.mSlider, Qt::LeftButton, {},
                              QPoint(w.mSlider->trackStart() + HYPlaybackSliderView::kTrackLength / 2,
                                     w.mSlider->height() / 2));
            // The expected text is made from a frame count and not from seconds. For the 44.1 kHz
            // file that is frame 44100 here and frame 88200 at the end.
            EXPECT_EQ(w.mSlider->timeText().toStdString(),
                      sUTF8(CTimeInfo(CTimeInfo::kFormatSamples, SInt64(rate), rate).getString(flags)));
            // L winds on to the end: the readout is the file's length, with the tab at the track's end.
            EXPECT_TRUE(w.key(Qt::Key_L));
            // The limit of 100 ticks turns a wind that does not end into a failed check instead of
            // a hang. The one second left needs only about five ticks of 0.2 s.
            for (int tick = 0; (tick < 100) && helper.isKeyboardFwdRewRunning(); tick++)
                helper.keyboardFwdRewTimerProc();
            EXPECT_FALSE(helper.isKeyboardFwdRewRunning()) << "the wind ends at the end";
            EXPECT_EQ(w.mSlider->currentTime().getSecondCount(), w.mSlider->totalTime().getSecondCount());
            EXPECT_EQ(w.mSlider->timeText().toStdString(),
                      sUTF8(CTimeInfo(CTimeInfo::kFormatSamples, frames, rate).getString(flags)));
        }
    }
    CAudioDisplaySettings::setDefaultHUnits(preferredUnits);
}

// Goes through the inputs in turn: playback ranges, a click on the slider and a click on the
// volume. After each one the helper's head, the slider or the player's volume is read back.
TEST_F(PlaybackControlsTest, RangesSlidersAndVolumeReachThePlayer)
{
    addPatternAsset("a.wav", 48000 * 8, 1000);
    STransportWindow& w = window();
    PlaybackControlsUIHelper& helper = w.mHelper;
    helper.playbackRangeWillChange();
    // The second time is the range's length. With 0 the range is only a position, so both the head
    // and the slider go to 2.0 s.
    helper.setPlaybackRange(CTimeInfo(2.0f), CTimeInfo(0.0f), false);
    helper.playbackRangeDidFinishChanging();
    EXPECT_EQ(helper.currentTime().getSecondCount(), 2.0f) << "an empty range moves the head too";
    EXPECT_EQ(w.mSlider->currentTime().getSecondCount(), 2.0f);
    // With a length of 1.0 s the two part: the slider shows the range's start at 5.0 s while the
    // head stays at 2.0 s.
    helper.setPlaybackRange(CTimeInfo(5.0f), CTimeInfo(1.0f), false);
    EXPECT_EQ(helper.currentTime().getSecondCount(), 2.0f) << "a range leaves the head";
    EXPECT_EQ(w.mSlider->currentTime().getSecondCount(), 5.0f);

    // A click on the slider moves the head and tells the listener.
    ASSERT_EQ(w.mSlider->totalTime().getSecondCount(), 8.0f);
    QTest::mouseClick(w.mSlider, Qt::LeftButton, {},
                      QPoint(w.mSlider->trackStart() + 63, w.mSlider->height() / 2));
    EXPECT_EQ(helper.currentTime().getSecondCount(), 4.0f);
    // The log has not been taken since the window was made, so this also shows that the range
    // changes above told the listener nothing.
    EXPECT_EQ(w.mRecorder.take(), "playhead");
    EXPECT_EQ(w.mRecorder.mPlayhead, 4.0f);
    EXPECT_EQ(helper.player()->getInternals().mVolume, 1.0f);
    QTest::mouseClick(w.mVolume, Qt::LeftButton, {}, QPoint(83, w.mVolume->height() / 2));
    // The player must get the very gain that the control shows. It was 1.0 before the click, so
    // the equality cannot hold by chance.
    EXPECT_EQ(helper.player()->getInternals().mVolume, w.mVolume->gain());
    EXPECT_LT(w.mVolume->gain(), 1e-9f);
}

// Builds the player's events by hand and gives them straight to handleEvent, so the result, the
// new state and the listener's calls can be checked at once for each case.
TEST_F(PlaybackControlsTest, ThePlayersEventsSetStatesAndReachTheListener)
{
    addPatternAsset("a.wav", 4800, 1000);
    STransportWindow& w = window();
    PlaybackControlsUIHelper& helper = w.mHelper;
    CString status("Analyzing...");
    CString name("a.wav");
    CString none;
    // Four different values, so that two times swapped on their way to the listener would show in
    // the recorded text.
    CTimeInfo times[] = {CTimeInfo(1.0f), CTimeInfo(2.0f), CTimeInfo(3.0f), CTimeInfo(4.0f)};
    // Makes a full progress event. Only the phase differs between the cases: a text means that the
    // player is preparing, an empty one that it is playing.
    auto progress = [&](const CString& phase) {
        CEvent event('Cust', kPlayerProgressEventKind);
        event.setObjectParameter(kPlayerStatusParameter, &phase);
        UInt32 number = 1;
        UInt32 count = 2;
        event.setParameter(kPlayerItemNumberParameter, kEventParameterTypeUInt32, 4, &number);
        event.setParameter(kPlayerItemCountParameter, kEventParameterTypeUInt32, 4, &count);
        event.setObjectParameter(kPlayerNameParameter, &name);
        event.setObjectParameter(kPlayerCurrentTimeParameter, &times[0]);
        event.setObjectParameter(kPlayerDurationParameter, &times[1]);
        event.setObjectParameter(kPlayerAnalysedTimeParameter, &times[2]);
        event.setObjectParameter(kPlayerAnalysisTotalParameter, &times[3]);
        return event;
    };
    CEvent assetChanged('Cust', kPlayerAssetChangedEventKind);
    assetChanged.setObjectParameter(kPlayerAssetParameter, mAssets[0]);
    // mFrom is the state before the event and mTo the one after it; mResult is 0 for a handled
    // event and kEventNotHandledResult for one that is passed on.
    struct SCase
    {
        const char* mName;
        State mFrom;
        CEvent mEvent;
        UInt64 mResult;
        State mTo;
        const char* mCalls;
    };
    // An event is taken only when both its class and its kind match: the finished kind under
    // another class changes nothing. Progress leaves a stopped transport stopped and sends no
    // "continuing", though the playhead still follows.
    const SCase cases[] = {
        {"progress with a phase prepares", PlaybackControlsUIHelper::kStateSettingsPlaying, progress(status),
         0, PlaybackControlsUIHelper::kStatePreparing, "continuing,playhead"},
        {"progress without one ends preparing", PlaybackControlsUIHelper::kStatePreparing, progress(none), 0,
         PlaybackControlsUIHelper::kStateSettingsPlaying, "continuing,playhead"},
        {"progress while playing", PlaybackControlsUIHelper::kStatePlaying, progress(none), 0,
         PlaybackControlsUIHelper::kStatePlaying, "continuing,playhead"},
        {"progress while stopped moves the head only", PlaybackControlsUIHelper::kStateStopped,
         progress(none), 0, PlaybackControlsUIHelper::kStateStopped, "playhead"},
        {"finished", PlaybackControlsUIHelper::kStateSettingsPlaying,
         CEvent('Cust', kPlayerFinishedEventKind), 0, PlaybackControlsUIHelper::kStateStopped,
         "playhead,finished"},
        {"asset changed", PlaybackControlsUIHelper::kStatePlaying, CEvent(assetChanged), 0,
         PlaybackControlsUIHelper::kStatePlaying, "assetChanged"},
        // The sheet comes from the player's hooks, never from events.
        {"no sheet event", PlaybackControlsUIHelper::kStatePlaying, CEvent('Cust', 'Ply4'),
         kEventNotHandledResult, PlaybackControlsUIHelper::kStatePlaying, ""},
        {"another class", PlaybackControlsUIHelper::kStatePlaying, CEvent('Othr', kPlayerFinishedEventKind),
         kEventNotHandledResult, PlaybackControlsUIHelper::kStatePlaying, ""},
    };
    for (const SCase& eventCase : cases) {
        SCOPED_TRACE(eventCase.mName);
        // Into the state the case starts from, through the keys.
        w.key(Qt::Key_Escape);
        // Plain playback needs Space and the stopped state only the Escape above. The others start
        // with Alt, and preparing then needs a progress event with a phase as well, because no key
        // leads there.
        if (eventCase.mFrom == PlaybackControlsUIHelper::kStatePlaying)
            w.key(Qt::Key_Space);
        else if (eventCase.mFrom != PlaybackControlsUIHelper::kStateStopped)
            w.key(Qt::Key_Space, Qt::AltModifier);
        if (eventCase.mFrom == PlaybackControlsUIHelper::kStatePreparing)
            helper.handleEvent(progress(status));
        // If the setup failed, the checks below would be about another transition, so the test
        // ends here.
        ASSERT_EQ(helper.state(), eventCase.mFrom);
        w.mRecorder.take();
        EXPECT_EQ(helper.handleEvent(eventCase.mEvent), eventCase.mResult);
        EXPECT_EQ(helper.state(), eventCase.mTo);
        // Reads the log without taking it, because take would also empty the assets that are
        // checked further down.
        EXPECT_EQ(w.mRecorder.mCalls, eventCase.mCalls);
        if (std::string(eventCase.mCalls).find("continuing") != std::string::npos) {
            std::string phase =
                (eventCase.mTo == PlaybackControlsUIHelper::kStatePreparing) ? "Analyzing..." : "";
            // The player's current time and duration arrive as the asset's times, 1 and 2; the
            // analysed time and the analysis total arrive as the overall ones, 3 and 4.
            EXPECT_EQ(w.mRecorder.mContinuing, phase + "|1/2|a.wav|1.000000|2.000000|3.000000|4.000000");
            EXPECT_EQ(w.mRecorder.mPlayhead, 1.0f);
        }
        if (eventCase.mTo == PlaybackControlsUIHelper::kStatePreparing) {
            EXPECT_EQ(w.mPlayPause->imageName(), "PlayButtonInactive") << "no pause while preparing";
        }
        if (std::string(eventCase.mCalls) == "assetChanged") {
            EXPECT_EQ(w.mRecorder.mAssets, (std::vector<CMediaAsset*>{mAssets[0]}));
        }
        w.mRecorder.take();
    }

    // The player's sheet hooks call the helper as the handler its record names; it tells its listener.
    MediaAssetPlayerUIHandler& handler = helper;
    handler.mediaAssetPlayerShowSheet();
    handler.mediaAssetPlayerHideSheet();
    EXPECT_EQ(w.mRecorder.take(), "showSheet,hideSheet");
}

// Saves one picture for each look of the controls, and checks by image name that the transport
// really is in the state to be shown.
TEST_F(PlaybackControlsTest, ScreenshotsOfTheTransport)
{
    addPatternAsset("a.wav", 48000 * 8, 1000);
    STransportWindow& w = window();
    w.mHelper.setCurrentTime(CTimeInfo(3.0f));
    w.key(Qt::Key_Space);
    // Set on the button itself, for the picture; the player's loop mode is not checked here.
    w.mLoop->setLoopState(HYLoopButton::kLoopStateAll);
    EXPECT_EQ(w.mPlayPause->imageName(), "PauseButtonActive");
    uitest::saveGrab(&w.mWindow, "enabled while playing");
    // Paused first, so the inactive play image that follows comes from switching the controls off
    // and not from a running state.
    w.key(Qt::Key_Space);
    w.mHelper.setEnabled(false);
    EXPECT_EQ(w.mPlayPause->imageName(), "PlayButtonInactive");
    EXPECT_EQ(w.mFwd->imageName(), "FwdButtonInactive");
    uitest::saveGrab(&w.mWindow, "disabled");
    w.mHelper.setEnabled(true);
    // A gain of exactly 0 is what brings up the mute knob. The controls are switched on again
    // before this, so the picture shows it in its enabled form.
    w.mVolume->setGain(0.0f);
    EXPECT_TRUE(w.mVolume->showsMuteKnob());
    uitest::saveGrab(&w.mWindow, "muted");
}

} // namespace
