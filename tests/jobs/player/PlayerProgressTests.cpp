// What the player tells its listener while a list plays: the progress of each asset carries that asset,
// its number in the list and the list's length, its name and duration; a new list names its first asset,
// or none when it is empty.
#include "PlayerJobTestSupport.h"

using namespace playerjobtest;

namespace {

class PlayerProgress : public PlayerFixture
{
};

} // namespace

TEST_F(PlayerProgress, TheProgressOfEachAssetCarriesItsNumberNameAndTheListLength)
{
    const std::vector<std::string> names{"first.wav", "second.wav", "third.wav"};
    std::vector<const void*> assets;
    for (size_t i = 0; i < names.size(); i++)
        assets.push_back(addPatternAsset(names[i], SInt64(i + 2) * kPatternFrames, 1000 + SInt32(i) * 5000));
    ASSERT_EQ(player().start(), kNoError);
    runUntilFinished();

    std::vector<bool> seen(names.size(), false);
    for (const SPlayerEvent& event : mListener.eventsOf(kPlayerProgressEventKind)) {
        auto found = std::find(assets.begin(), assets.end(), event.mAsset);
        ASSERT_NE(found, assets.end());
        size_t index = size_t(found - assets.begin());
        seen[index] = true;
        EXPECT_EQ(event.mNumber, index + 1);
        EXPECT_EQ(event.mCount, 3u);
        EXPECT_EQ(event.mName, names[index]);
        EXPECT_EQ(event.mStatus, "");
        EXPECT_EQ(event.mParameters, "123456789");
    }
    EXPECT_EQ(seen, (std::vector<bool>{true, true, true}));
}

TEST_F(PlayerProgress, ANewListNamesItsFirstAssetOrNone)
{
    CMediaAsset* a = addPatternAsset("a.wav", kPatternFrames, 1000);
    addPatternAsset("b.wav", kPatternFrames, 6000);
    player().setMediaAssets(mAssets);
    player().setMediaAssets(CMediaAssetArray());
    std::vector<SPlayerEvent> changes = mListener.eventsOf(kPlayerAssetChangedEventKind);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_TRUE(changes[0].mHasAsset);
    EXPECT_EQ(changes[0].mAsset, a);
    EXPECT_EQ(changes[1].mAsset, nullptr);
}

// Measuring levels shows the progress sheet; setting an asset up to play hides it again, and the
// progress of the measuring counts the items to measure, not the list.
TEST_F(PlayerProgress, MeasuringShowsTheSheetAndPlayingHidesIt)
{
    CMediaAsset* measured = addPatternAsset("measured.wav", kPatternFrames, 1000);
    CMediaAsset* known = addPatternAsset("known.wav", kPatternFrames, 6000);
    setStoredLevels(known, 0.5f, 0.25f);
    CMediaAssetProcessSettings settings;
    settings.mFileMediaInfo.setFileTypeID('WAVE');
    settings.mFileMediaInfo.addAudioTrackMediaInfo()->setCodecTypeID('AuPl');
    settings.mNormalizeEnabled = true;
    player().setProcessSettings(&settings);
    ASSERT_EQ(player().start(), kNoError);
    runUntilFinished();

    std::vector<std::string> sheet;
    for (const SHookCall& call : mUI.mCalls)
        if ((call.mHook == "showSheet") || (call.mHook == "hideSheet"))
            sheet.push_back(call.mHook);
    ASSERT_FALSE(sheet.empty());
    EXPECT_EQ(sheet.front(), "showSheet");
    EXPECT_EQ(sheet.back(), "hideSheet");

    bool analysing = false;
    for (const SPlayerEvent& event : mListener.eventsOf(kPlayerProgressEventKind)) {
        if (event.mStatus != "Analyzing...")
            continue;
        analysing = true;
        EXPECT_EQ(event.mNumber, 1u);
        EXPECT_EQ(event.mCount, 1u);
        EXPECT_EQ(event.mName, "measured.wav");
        EXPECT_FLOAT_EQ(event.mTotal, measured->getDuration().getSecondCount());
    }
    EXPECT_TRUE(analysing);
}
