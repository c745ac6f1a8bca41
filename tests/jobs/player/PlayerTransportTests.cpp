// The player's transport on the null audio device: which operations build the play list, a pause and a
// resume lose and repeat nothing, a play range plays only its stretch, a loop mode changed while an asset
// plays takes effect in its output, and missing files anywhere in the list are asked about once.
#include "PlayerJobTestSupport.h"

using namespace playerjobtest;

namespace {

class PlayerTransport : public PlayerFixture
{
protected:
    // The rendered sound is exactly frames [from, from + count) of the pattern starting at first.
    static void expectPattern(const std::vector<std::pair<float, float>>& frames, SInt32 first, SInt64 from,
                              SInt64 count)
    {
        ASSERT_EQ(frames.size(), size_t(count));
        for (SInt64 n = 0; n < count; n++) {
            float expected = float(sPatternSample(first, from + n)) / 32768.0f;
            ASSERT_EQ(frames[size_t(n)].first, expected) << "frame " << n;
            ASSERT_EQ(frames[size_t(n)].second, -expected) << "frame " << n;
        }
    }
};

} // namespace

// Each of these builds the items of a list that has none (a list just given, or just replaced).
TEST_F(PlayerTransport, TheTransportOperationsBuildTheItemsOfAFreshList)
{
    struct SCase
    {
        const char* mName;
        std::function<void(CMediaAssetPlayer&)> mOperation;
    } cases[] = {
        {"start", [](CMediaAssetPlayer& p) { ASSERT_EQ(p.start(), kNoError); }},
        {"stop", [](CMediaAssetPlayer& p) { p.stop(); }},
        {"nextItem", [](CMediaAssetPlayer& p) { p.nextItem(); }},
        {"previousItem", [](CMediaAssetPlayer& p) { p.previousItem(); }},
        {"startPlaybackHeadMove", [](CMediaAssetPlayer& p) { p.startPlaybackHeadMove(); }},
        {"getCurrentItemDuration", [](CMediaAssetPlayer& p) { (void)p.getCurrentItemDuration(); }},
    };
    addPatternAsset("a.wav", kPatternFrames, 1000);
    addPatternAsset("b.wav", kPatternFrames, 6000);
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        mPlayer.reset();
        ASSERT_TRUE(player().getInternals().mItems.empty());
        test.mOperation(player());
        EXPECT_EQ(player().getInternals().mItems.size(), 2u);

        // Replaced by the same list, it is empty again until the next operation.
        player().pause();
        player().setMediaAssets(mAssets);
        EXPECT_TRUE(player().getInternals().mItems.empty());
        test.mOperation(player());
        EXPECT_EQ(player().getInternals().mItems.size(), 2u);
        player().pause();
    }
}

// What a transport display does with a list just given: it asks for the current asset's duration and the
// head before anything plays. Asking sends nothing, shows the new list's first asset and puts the head of
// the list played before back to the start; a play range given afterwards still applies to every asset,
// and the list then plays from its first asset, telling each change of asset once.
TEST_F(PlayerTransport, AskingAboutAListJustGivenChangesNothingOfHowItPlays)
{
    SCapture capture;
    CMediaAsset* first = addPatternAsset("first.wav", 20 * kPatternFrames, 1000);
    ASSERT_EQ(player().start(), kNoError);
    runUntil([this] { return player().getPlaybackHead().getSecondCount() > 0.0f; });
    player().pause();

    CMediaAsset* second = addPatternAsset("second.wav", 4 * kPatternFrames, -30000);
    CMediaAssetArray replaced;
    replaced.add(second);
    replaced.add(first);
    player().setMediaAssets(replaced);
    mListener.mEvents.clear();
    capture.mFrames.store(0);

    for (int time = 0; time < 2; time++) {
        EXPECT_EQ(player().getCurrentItemDuration().getSecondCount(), second->getDuration().getSecondCount());
        EXPECT_EQ(player().getPlaybackHead().getSecondCount(), 0.0f);
    }
    EXPECT_EQ(player().getState(), CMediaAssetPlayer::kStateCheckFiles);
    EXPECT_EQ(player().getInternals().mCurrentIndex, 0);
    EXPECT_TRUE(mListener.mEvents.empty());

    // From 0.1 s for 0.2 s.
    player().setPlayRange(CTimeInfo(0.1f), CTimeInfo(0.2f), false);
    ASSERT_EQ(player().start(), kNoError);
    runUntil([this] {
        return (player().getState() == CMediaAssetPlayer::kStatePlaying) &&
               (player().getInternals().mCurrentIndex == 1);
    });
    EXPECT_EQ(player().getCurrentItemDuration().getSecondCount(), first->getDuration().getSecondCount());
    runUntilFinished();

    std::vector<std::pair<float, float>> frames = capture.getSoundFrames();
    ASSERT_EQ(frames.size(), size_t(4 * kPatternFrames));
    expectPattern({frames.begin(), frames.begin() + 2 * kPatternFrames}, -30000, kPatternFrames,
                  2 * kPatternFrames);
    expectPattern({frames.begin() + 2 * kPatternFrames, frames.end()}, 1000, kPatternFrames,
                  2 * kPatternFrames);
    EXPECT_EQ(mListener.changedAssets(), (std::vector<const void*>{first, second}));
    EXPECT_EQ(mListener.countOf(kPlayerFinishedEventKind), 1);
    EXPECT_EQ(player().getCurrentItemDuration().getSecondCount(), second->getDuration().getSecondCount());
    EXPECT_EQ(player().getPlaybackHead().getSecondCount(), 0.1f);
}

TEST_F(PlayerTransport, PausingAndStartingAgainPlaysEverySampleOnce)
{
    SCapture capture;
    // Long enough to be paused part way however late the pause comes.
    const SInt64 length = 20 * kPatternFrames;
    addPatternAsset("long.wav", length, 1000);
    ASSERT_EQ(player().start(), kNoError);
    runUntil([&] {
        return (player().getState() == CMediaAssetPlayer::kStatePlaying) &&
               (capture.getSoundFrameCount() > 0);
    });
    player().pause();
    EXPECT_EQ(mListener.countOf(kPlayerFinishedEventKind), 0);
    ASSERT_EQ(player().start(), kNoError);
    runUntilFinished();
    expectPattern(capture.getSoundFrames(), 1000, 0, length);
}

TEST_F(PlayerTransport, APlayRangePlaysOnlyItsStretchOfEachAsset)
{
    SCapture capture;
    addPatternAsset("a.wav", 4 * kPatternFrames, 1000);
    // From 0.1 s for 0.2 s.
    player().setPlayRange(CTimeInfo(0.1f), CTimeInfo(0.2f), false);
    ASSERT_EQ(player().start(), kNoError);
    runUntilFinished();
    expectPattern(capture.getSoundFrames(), 1000, kPatternFrames, 2 * kPatternFrames);
}

TEST_F(PlayerTransport, LoopingTheCurrentAssetWhileItPlaysKeepsItPlaying)
{
    SCapture capture;
    // Long enough that its end is still unread when the mode changes.
    const SInt64 frames = 10 * kPatternFrames;
    addPatternAsset("a.wav", frames, 1000);
    // Its left samples are all below zero, the first asset's all above.
    addPatternAsset("b.wav", kPatternFrames, -30000);
    ASSERT_EQ(player().start(), kNoError);
    runUntil([this] {
        return (mPlayer->getState() == CMediaAssetPlayer::kStatePlaying) &&
               (mPlayer->getInternals().mCurrentIndex == 0);
    });
    player().setLoopMode(CMediaAssetPlayer::kLoopCurrent);
    runUntil([&] { return capture.getSoundFrameCount() >= size_t(2 * frames + kPatternFrames); });
    player().pause();

    // The first asset went round inside its output: the job never moved to another asset, not even to
    // the same one again, and the second asset was never heard.
    EXPECT_EQ(mListener.countOf(kPlayerAssetChangedEventKind), 0);
    EXPECT_EQ(mListener.countOf(kPlayerFinishedEventKind), 0);
    EXPECT_EQ(player().getInternals().mCurrentIndex, 0);
    for (const auto& frame : capture.getSoundFrames())
        ASSERT_GT(frame.first, 0.0f);
}

// Wherever the missing file is, it is asked about, the others play in order, and playing the list again
// skips it without asking.
TEST_F(PlayerTransport, AMissingFileAnywhereInTheListIsAskedAboutOnceAndSkipped)
{
    for (size_t missing = 0; missing < 3; missing++) {
        SCOPED_TRACE("missing asset " + std::to_string(missing));
        SCapture capture;
        mPlayer.reset();
        mAssets = CMediaAssetArray();
        mUI.mCalls.clear();
        mListener.mEvents.clear();
        std::vector<SInt32> played;
        for (size_t i = 0; i < 3; i++) {
            std::string name = "f" + std::to_string(missing) + std::to_string(i) + ".wav";
            if (i == missing) {
                addDescribedAsset({name}, false);
            } else {
                addPatternAsset(name, kPatternFrames, 1000 + SInt32(i) * 5000);
                played.push_back(1000 + SInt32(i) * 5000);
            }
        }
        mUI.answer("cantFindFile", [](CMediaAssetPlayer* player) { player->continueAfterMissingFile(); });
        ASSERT_EQ(player().start(), kNoError);
        runUntilFinished();

        ASSERT_EQ(mUI.questions().size(), 1u);
        EXPECT_EQ(mUI.questions()[0].mHook, "cantFindFile");
        EXPECT_EQ(mUI.questions()[0].mText, "f" + std::to_string(missing) + std::to_string(missing) + ".wav");
        std::vector<std::pair<float, float>> frames = capture.getSoundFrames();
        ASSERT_EQ(frames.size(), size_t(2 * kPatternFrames));
        for (size_t part = 0; part < 2; part++) {
            std::vector<std::pair<float, float>> stretch(frames.begin() + ptrdiff_t(part * kPatternFrames),
                                                         frames.begin() +
                                                             ptrdiff_t((part + 1) * kPatternFrames));
            expectPattern(stretch, played[part], 0, kPatternFrames);
        }

        ASSERT_EQ(player().start(), kNoError);
        runUntil([this] { return mListener.countOf(kPlayerFinishedEventKind) == 2; });
        EXPECT_EQ(mUI.questions().size(), 1u);
        EXPECT_EQ(capture.getSoundFrameCount(), size_t(4 * kPatternFrames));
    }
}

// The library's folder is gone: the question names the file the asset was looked for by.
TEST_F(PlayerTransport, AMissingLibraryFolderIsAskedAboutByTheFilesName)
{
    addDescribedAsset({"gone.wav"});
    mLibrary->setLocation(folderAt("nowhere"));
    mUI.answer("cantFindFile", [](CMediaAssetPlayer* player) { player->continueAfterMissingFile(); });
    ASSERT_EQ(player().start(), kNoError);
    runUntilFinished();
    ASSERT_EQ(mUI.questions().size(), 1u);
    EXPECT_EQ(mUI.questions()[0].mHook, "cantFindFile");
    EXPECT_EQ(mUI.questions()[0].mText, "gone.wav");
    EXPECT_FALSE(player().getInternals().mItems[0]->isValid());
}

// A volume set while an asset plays is heard from the next step on: every frame is the pattern at the old
// volume or, from some frame onward, at the new one.
TEST_F(PlayerTransport, AVolumeSetWhilePlayingChangesWhatIsHeardFromThenOn)
{
    SCapture capture;
    // Long enough to be still playing however late the volume comes.
    const SInt64 length = 20 * kPatternFrames;
    addPatternAsset("long.wav", length, 1000);
    ASSERT_EQ(player().start(), kNoError);
    runUntil([&] {
        return (player().getState() == CMediaAssetPlayer::kStatePlaying) &&
               (capture.getSoundFrameCount() > 0);
    });
    player().setVolume(0.5f);
    runUntilFinished();

    std::vector<std::pair<float, float>> frames = capture.getSoundFrames();
    ASSERT_EQ(frames.size(), size_t(length));
    // Each channel on its own: the two gains are set one after the other.
    for (int channel = 0; channel < 2; channel++) {
        SCOPED_TRACE(channel == 0 ? "left" : "right");
        size_t halved = 0;
        for (size_t n = 0; n < frames.size(); n++) {
            float full = float(sPatternSample(1000, SInt64(n))) / 32768.0f * ((channel == 0) ? 1.0f : -1.0f);
            float heard = (channel == 0) ? frames[n].first : frames[n].second;
            if ((halved == 0) && (heard != full))
                halved = n;
            ASSERT_FLOAT_EQ(heard, (halved == 0) ? full : 0.5f * full) << "frame " << n;
        }
        EXPECT_GT(halved, 0u);
    }
}

// Looping a list in which no asset can play has nothing to go round: once every asset has been refused
// the list ends, rather than stepping from one refused asset to the next for ever.
TEST_F(PlayerTransport, LoopingAListOfOnlyUnplayableAssetsEnds)
{
    for (size_t count = 1; count <= 2; count++) {
        SCOPED_TRACE(std::to_string(count) + " assets");
        mPlayer.reset();
        mAssets = CMediaAssetArray();
        mUI.mCalls.clear();
        mListener.mEvents.clear();
        for (size_t i = 0; i < count; i++)
            addDescribedAsset({"video" + std::to_string(count) + std::to_string(i) + ".mov"})
                ->getFileMediaInfoAtIndex(0)
                ->addVideoTrackMediaInfo();
        mUI.answer("cantPlayAsset", [](CMediaAssetPlayer* player) { player->continueAfterCantPlay(); });
        player().setLoopMode(CMediaAssetPlayer::kLoopAll);
        ASSERT_EQ(player().start(), kNoError);
        runUntilFinished();
        EXPECT_EQ(mUI.questions().size(), count);
        EXPECT_LE(mListener.countOf(kPlayerAssetChangedEventKind), int(count) + 1);
        EXPECT_EQ(player().getState(), CMediaAssetPlayer::kStateCheckFiles);
    }
}
