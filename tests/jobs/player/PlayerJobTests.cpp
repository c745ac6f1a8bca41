// The player job on the null audio device: what it renders, how it follows the list, the loop modes and
// the transport, the events it sends, and the questions it asks about missing and unplayable assets.
#include "PlayerJobTestSupport.h"

#include <functional>

using namespace playerjobtest;

namespace {

class PlayerJob : public PlayerFixture
{
protected:
    // Three pattern assets whose samples start at 1000, 6000 and 11000.
    void addThreeAssets()
    {
        mA = addPatternAsset("a.wav", kPatternFrames, 1000);
        mB = addPatternAsset("b.wav", kPatternFrames, 6000);
        mC = addPatternAsset("c.wav", kPatternFrames, 11000);
    }

    // Which asset a rendered frame came from (0, 1, 2), from its first sample value.
    static int sAssetOfFrame(float left)
    {
        int value = int(left * 32768.0f);
        return (value >= 11000) ? 2 : (value >= 6000) ? 1 : 0;
    }

    void runUntilPlaying(SInt32 index)
    {
        runUntil([this, index] {
            return (mPlayer->getState() == CMediaAssetPlayer::kStatePlaying) &&
                   (mPlayer->getInternals().mCurrentIndex == index);
        });
    }

    CMediaAsset* mA = nullptr;
    CMediaAsset* mB = nullptr;
    CMediaAsset* mC = nullptr;
};

} // namespace

TEST_F(PlayerJob, APlainWaveAtTheDeviceRatePlaysSampleForSample)
{
    SCapture capture;
    CMediaAsset* asset = addPatternAsset("plain.wav", kPatternFrames, 1000);
    ASSERT_EQ(player().start(), kNoError);
    runUntilFinished();

    std::vector<std::pair<float, float>> frames = capture.getSoundFrames();
    ASSERT_EQ(frames.size(), size_t(kPatternFrames));
    for (SInt64 n = 0; n < kPatternFrames; n++) {
        float expected = float(sPatternSample(1000, n)) / 32768.0f;
        ASSERT_EQ(frames[size_t(n)].first, expected) << "frame " << n;
        ASSERT_EQ(frames[size_t(n)].second, -expected) << "frame " << n;
    }

    // While playing the progress carries the asset and every value.
    auto progress =
        std::find_if(mListener.mEvents.begin(), mListener.mEvents.end(),
                     [](const SPlayerEvent& event) { return event.mKind == kPlayerProgressEventKind; });
    ASSERT_NE(progress, mListener.mEvents.end());
    EXPECT_EQ(progress->mParameters, "123456789");
    EXPECT_EQ(progress->mAsset, asset);
    EXPECT_EQ(progress->mNumber, 1u);
    EXPECT_EQ(progress->mCount, 1u);
    EXPECT_EQ(progress->mName, "plain.wav");
    EXPECT_EQ(progress->mStatus, "");
}

TEST_F(PlayerJob, WithoutLoopingTheListPlaysInOrderAndEndsWithFinished)
{
    SCapture capture;
    addThreeAssets();
    ASSERT_EQ(player().start(), kNoError);
    runUntilFinished();

    // Each change of asset, then the first asset again when the list is done, then the end.
    EXPECT_EQ(mListener.changedAssets(), (std::vector<const void*>{mB, mC, mA}));
    EXPECT_EQ(mListener.mEvents.back().mKind, kPlayerFinishedEventKind);
    EXPECT_EQ(mListener.countOf(kPlayerFinishedEventKind), 1);
    EXPECT_EQ(player().getState(), CMediaAssetPlayer::kStateCheckFiles);

    std::vector<int> order;
    for (const auto& frame : capture.getSoundFrames())
        if (order.empty() || (order.back() != sAssetOfFrame(frame.first)))
            order.push_back(sAssetOfFrame(frame.first));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(capture.getSoundFrameCount(), size_t(3 * kPatternFrames));
}

TEST_F(PlayerJob, LoopingAllWrapsFromTheLastAssetToTheFirst)
{
    addThreeAssets();
    player().setLoopMode(CMediaAssetPlayer::kLoopAll);
    ASSERT_EQ(player().start(), kNoError);
    runUntil([this] { return mListener.changedAssets().size() >= 4; });
    EXPECT_EQ(mListener.changedAssets(), (std::vector<const void*>{mB, mC, mA, mB}));
    EXPECT_EQ(mListener.countOf(kPlayerFinishedEventKind), 0);
}

TEST_F(PlayerJob, PreviousOnTheFirstAssetGoesToTheLastWhenLoopingAll)
{
    addThreeAssets();
    player().setLoopMode(CMediaAssetPlayer::kLoopAll);
    ASSERT_EQ(player().start(), kNoError);
    runUntilPlaying(0);
    player().previousItem();
    EXPECT_EQ(mListener.changedAssets(), (std::vector<const void*>{mC}));
    EXPECT_EQ(player().getInternals().mCurrentIndex, 2);
    player().nextItem();
    EXPECT_EQ(mListener.changedAssets(), (std::vector<const void*>{mC, mA}));
}

TEST_F(PlayerJob, LoopingTheCurrentAssetKeepsNextAndPreviousOnIt)
{
    addThreeAssets();
    player().setLoopMode(CMediaAssetPlayer::kLoopCurrent);
    ASSERT_EQ(player().start(), kNoError);
    runUntilPlaying(0);
    player().nextItem();
    player().previousItem();
    EXPECT_EQ(mListener.changedAssets(), (std::vector<const void*>{mA, mA}));
    EXPECT_EQ(player().getInternals().mCurrentIndex, 0);
}

TEST_F(PlayerJob, OneAssetLoopingAllLoopsInsideTheOutput)
{
    SCapture capture;
    addPatternAsset("one.wav", kPatternFrames, 1000);
    player().setLoopMode(CMediaAssetPlayer::kLoopAll);
    ASSERT_EQ(player().start(), kNoError);
    runUntil([&] { return capture.getSoundFrameCount() >= size_t(3 * kPatternFrames); });
    player().pause();

    // The same item plays on: no change of asset and no end.
    EXPECT_EQ(mListener.countOf(kPlayerAssetChangedEventKind), 0);
    EXPECT_EQ(mListener.countOf(kPlayerFinishedEventKind), 0);
    EXPECT_EQ(player().getState(), CMediaAssetPlayer::kStatePlaying);
    int starts = 0;
    for (const auto& frame : capture.getSoundFrames())
        starts += (frame.first == float(sPatternSample(1000, 0)) / 32768.0f) ? 1 : 0;
    EXPECT_GE(starts, 3);
}

// A device unplugged while it plays stops calling for sound, though nobody stopped it: the playback ends
// there, instead of waiting for ever on a head that no longer moves or going on to the next asset.
TEST_F(PlayerJob, APlaybackWhoseDeviceWentAwayEndsAndPlaysAgainOnANewDevice)
{
    SCapture capture;
    // Long enough, and looping, never to end by itself.
    mA = addPatternAsset("a.wav", 4 * kRate, 1000);
    mB = addPatternAsset("b.wav", kPatternFrames, 6000);
    player().setLoopMode(CMediaAssetPlayer::kLoopAll);
    ASSERT_EQ(player().start(), kNoError);
    runUntil([&] { return capture.getSoundFrameCount() > 0; });

    platform::haltRunningNullAudioOutputs();
    runUntilFinished();
    // Back to the first asset, and no other was started on the way.
    EXPECT_EQ(mListener.changedAssets(), std::vector<const void*>{mA});
    EXPECT_EQ(player().getState(), CMediaAssetPlayer::kStateCheckFiles);

    // The asset is not taken for unplayable: started again, it sounds through a device opened afresh.
    size_t heard = capture.getSoundFrameCount();
    ASSERT_EQ(player().start(), kNoError);
    runUntil([&] { return capture.getSoundFrameCount() > heard; });
    player().stop();
}

TEST_F(PlayerJob, AnEmptyListFinishesAtOnce)
{
    ASSERT_EQ(player().start(), kNoError);
    EXPECT_EQ(mListener.countOf(kPlayerFinishedEventKind), 1);
    EXPECT_TRUE(player().getInternals().mItems.empty());
}

TEST_F(PlayerJob, PauseBeforeTheListHasItemsDoesNothing)
{
    addPatternAsset("a.wav", kPatternFrames, 1000);
    player().pause();
    EXPECT_EQ(player().getState(), CMediaAssetPlayer::kStateCheckFiles);
    EXPECT_TRUE(player().getInternals().mItems.empty());
    // And playing afterwards works as ever.
    ASSERT_EQ(player().start(), kNoError);
    runUntilFinished();
}

TEST_F(PlayerJob, TheJobTicksEveryTenthOfASecondOnlyWhilePlaying)
{
    addPatternAsset("a.wav", 4 * kPatternFrames, 1000);
    EXPECT_EQ(player().getTickInterval(), 0.0);
    ASSERT_EQ(player().start(), kNoError);
    runUntilPlaying(0);
    EXPECT_EQ(player().getTickInterval(), 0.1);
    runUntilFinished();
    EXPECT_EQ(player().getTickInterval(), 0.0);
}

TEST_F(PlayerJob, ReplacingTheAssetsOrTheSettingsEmptiesTheItems)
{
    addThreeAssets();
    EXPECT_EQ(player().getCurrentItemDuration().getSecondCount(), mA->getDuration().getSecondCount());
    EXPECT_EQ(player().getInternals().mItems.size(), 3u);

    CMediaAssetArray two;
    two.add(mB);
    two.add(mC);
    player().setMediaAssets(two);
    EXPECT_TRUE(player().getInternals().mItems.empty());
    EXPECT_EQ(mListener.changedAssets(), (std::vector<const void*>{mB}));

    // Both null: nothing changes.
    player().getCurrentItemDuration();
    player().setProcessSettings(nullptr);
    EXPECT_EQ(player().getInternals().mItems.size(), 2u);
    CMediaAssetProcessSettings settings;
    player().setProcessSettings(&settings);
    EXPECT_TRUE(player().getInternals().mItems.empty());
    EXPECT_EQ(mListener.changedAssets(), (std::vector<const void*>{mB, mB}));

    // The transport rebuilds them.
    player().nextItem();
    EXPECT_EQ(player().getInternals().mItems.size(), 2u);
}

// An asset that can't be played is reported, and playback goes on with the next asset: a missing file,
// and one whose record is not the audio its file holds (a damaged database's rate, a track set aside as it
// was read), which is never played by that record, at another pitch or not at all without a word. The
// question says why, in a conversion's words.
TEST_F(PlayerJob, AnAssetThatCantBePlayedIsReportedAndPlaybackGoesOnWithTheNextAsset)
{
    struct SCase
    {
        const char* mName;
        const char* mHook;
        std::function<CMediaAsset*()> mAdd;
        // The start of the question's text ("name | reason"), and a part of the reason.
        const char* mText;
        const char* mReasonPart;
    };
    const SCase cases[] = {
        {"a missing file", "cantFindFile", [this] { return addDescribedAsset({"a.wav"}, false); }, "a.wav",
         ""},
        {"a record of another rate", "cantPlayAsset",
         [this] {
             CMediaAsset* asset = addPatternAsset("a.wav", kPatternFrames, 1000);
             asset->getFileMediaInfoAtIndex(0)->getAudioTrackMediaInfoAtIndex(0)->setSampleRate(8000);
             return asset;
         },
         "a.wav | the library's record of the file is damaged: it records WAVE, ", "8.000 kHz"},
        {"a record of no audio track", "cantPlayAsset",
         [this] {
             CMediaAsset* asset = addPatternAsset("a.wav", kPatternFrames, 1000);
             asset->getFileMediaInfoAtIndex(0)->removeAllAudioTrackMediaInfos();
             return asset;
         },
         "a.wav | the library's record of the file is damaged: it records WAVE without audio, where the file "
         "holds WAVE, ",
         "; Update Library reads it again"},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        mAssets = CMediaAssetArray();
        mPlayer.reset();
        mUI.mCalls.clear();
        SCapture capture;
        test.mAdd();
        addPatternAsset("b.wav", kPatternFrames, 6000);
        mUI.answer("cantFindFile", [](CMediaAssetPlayer* player) { player->continueAfterMissingFile(); });
        mUI.answer("cantPlayAsset", [](CMediaAssetPlayer* player) { player->continueAfterCantPlay(); });
        ASSERT_EQ(player().start(), kNoError);
        runUntilFinished();
        ASSERT_EQ(mUI.questions().size(), 1u);
        EXPECT_EQ(mUI.questions()[0].mHook, test.mHook);
        const std::string text = mUI.questions()[0].mText;
        EXPECT_EQ(text.rfind(test.mText, 0), 0u) << text;
        EXPECT_NE(text.find(test.mReasonPart), std::string::npos) << text;
        if (std::string(test.mReasonPart).empty()) {
            EXPECT_EQ(text, test.mText);
        }
        // Only b.wav's frames were played.
        std::vector<std::pair<float, float>> frames = capture.getSoundFrames();
        ASSERT_EQ(frames.size(), size_t(kPatternFrames));
        EXPECT_EQ(frames[0].first, float(sPatternSample(6000, 0)) / 32768.0f);
    }
}

TEST_F(PlayerJob, AnAssetThatNeedsAMovieIsReportedOnceAndSkippedFromThenOn)
{
    struct SCase
    {
        const char* mName;
        bool mVideo;
    } cases[] = {{"video track", true}, {"protected track", false}};
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        mAssets = CMediaAssetArray();
        mPlayer.reset();
        mUI.mCalls.clear();
        mListener.mEvents.clear();
        CMediaAsset* unplayable = addDescribedAsset({test.mVideo ? "video.mov" : "protected.m4p"});
        if (test.mVideo)
            unplayable->getFileMediaInfoAtIndex(0)->addVideoTrackMediaInfo();
        else
            unplayable->getFileMediaInfoAtIndex(0)->getAudioTrackMediaInfoAtIndex(0)->setCodecTypeID('drms');
        addPatternAsset("b.wav", kPatternFrames, 6000);
        mUI.answer("cantPlayAsset", [](CMediaAssetPlayer* player) { player->continueAfterCantPlay(); });

        ASSERT_EQ(player().start(), kNoError);
        runUntilFinished();
        ASSERT_EQ(mUI.questions().size(), 1u);
        EXPECT_EQ(mUI.questions()[0].mHook, "cantPlayAsset");
        EXPECT_FALSE(player().getInternals().mItems[0]->isValid());

        // Played again, the asset is skipped without a question.
        ASSERT_EQ(player().start(), kNoError);
        runUntil([this] { return mListener.countOf(kPlayerFinishedEventKind) == 2; });
        EXPECT_EQ(mUI.questions().size(), 1u);
    }
}

TEST_F(PlayerJob, StopGoesBackToTheFirstAssetWhichStartsWithTheNextStart)
{
    addThreeAssets();
    ASSERT_EQ(player().start(), kNoError);
    runUntilPlaying(0);
    player().nextItem();
    runUntilPlaying(1);
    player().stop();
    EXPECT_EQ(player().getInternals().mCurrentIndex, 0);
    EXPECT_EQ(player().getState(), CMediaAssetPlayer::kStateSetUpItem);
    EXPECT_EQ(mListener.changedAssets().back(), mA);
    ASSERT_EQ(player().start(), kNoError);
    runUntilPlaying(0);
}

// Moving the head while scrubbing plays a short stretch from the new position.
TEST_F(PlayerJob, ScrubbingPlaysFromWhereTheHeadWasMoved)
{
    SCapture capture;
    addPatternAsset("long.wav", 4 * kPatternFrames, 1000);
    player().startPlaybackHeadMove();
    player().setPlaybackHead(CTimeInfo(0.2f), true);
    runUntil([&] { return capture.getSoundFrameCount() > 0; });
    player().finishPlaybackHeadMove();
    EXPECT_EQ(player().getPlaybackHead().getSecondCount(), 0.2f);
    std::vector<std::pair<float, float>> frames = capture.getSoundFrames();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0].first, float(sPatternSample(1000, 2 * kPatternFrames)) / 32768.0f);
    // Scrubbing is no playback of the list.
    EXPECT_EQ(mListener.countOf(kPlayerFinishedEventKind), 0);
}

// Every transport operation on an empty list, and the head operations on a list just replaced, leave the
// player idle and alive.
TEST_F(PlayerJob, TransportOperationsWithoutACurrentItemDoNothing)
{
    player().pause();
    player().stop();
    player().nextItem();
    player().previousItem();
    player().setLoopMode(CMediaAssetPlayer::kLoopAll);
    player().startPlaybackHeadMove();
    player().setPlaybackHead(CTimeInfo(0.05f), true);
    player().finishPlaybackHeadMove();
    EXPECT_EQ(player().getCurrentItemDuration().getSecondCount(), 0.0f);
    EXPECT_EQ(player().getState(), CMediaAssetPlayer::kStateCheckFiles);
    EXPECT_EQ(mListener.countOf(kPlayerFinishedEventKind), 0);

    CMediaAssetArray one;
    one.add(addPatternAsset("a.wav", kPatternFrames, 1000));
    player().setMediaAssets(one);
    player().setLoopMode(CMediaAssetPlayer::kLoopNone);
    player().setPlaybackHead(CTimeInfo(0.05f), true);
    player().finishPlaybackHeadMove();
    EXPECT_TRUE(player().getInternals().mItems.empty());
    ASSERT_EQ(player().start(), kNoError);
    runUntilFinished();
}

// While a question is open the job sleeps, and an answer that comes after the list was replaced finds
// nothing to continue: the job parks.
TEST_F(PlayerJob, TheJobSleepsWhileAskingAndParksOnALateAnswer)
{
    addDescribedAsset({"video.mov"})->getFileMediaInfoAtIndex(0)->addVideoTrackMediaInfo();
    ASSERT_EQ(player().start(), kNoError);
    runUntilAsked("cantPlayAsset");
    // Play pressed while the question is open: the job goes on waiting, asleep.
    ASSERT_EQ(player().start(), kNoError);
    player().doWork();
    EXPECT_EQ(player().getState(), CMediaAssetPlayer::kStateWaiting);
    EXPECT_TRUE(player().getInternals().mSuspended);

    player().setMediaAssets(CMediaAssetArray());
    player().continueAfterCantPlay();
    runUntil([this] { return player().getState() == CMediaAssetPlayer::kStateCheckFiles; });
    player().doWork();
    EXPECT_EQ(player().getState(), CMediaAssetPlayer::kStateCheckFiles);
    EXPECT_EQ(player().getTickInterval(), 0.0);
    EXPECT_TRUE(player().getInternals().mSuspended);
}
