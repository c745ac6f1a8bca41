// How the player chooses the normalise level for the list: each source (target, lowest, mean, highest) of
// each method (peak, RMS) gives every item the gain that brings its own level to the chosen one, and a
// clipping level is put to the user in decibels and percent against the level that would not clip.
#include "PlayerJobTestSupport.h"

using namespace playerjobtest;

namespace {

class PlayerNormaliseLevel : public PlayerFixture
{
protected:
    void SetUp() override
    {
        PlayerFixture::SetUp();
        // Heard at the device's own format: only the gain changes the samples.
        mSettings.mFileMediaInfo.setFileTypeID('WAVE');
        mSettings.mFileMediaInfo.addAudioTrackMediaInfo()->setCodecTypeID('AuPl');
        mSettings.mNormalizeEnabled = true;
    }

    // A fresh player of assets with these stored {peak, RMS} levels.
    void startWithLevels(const std::vector<std::pair<Float32, Float32>>& levels, SInt32 method, SInt32 source,
                         Float32 target)
    {
        mPlayer.reset();
        mAssets = CMediaAssetArray();
        mUI.mCalls.clear();
        for (size_t i = 0; i < levels.size(); i++) {
            CMediaAsset* asset = addPatternAsset("level" + std::to_string(i) + ".wav", kPatternFrames,
                                                 1000 + SInt32(i) * 5000);
            setStoredLevels(asset, levels[i].first, levels[i].second);
        }
        mSettings.mNormalizeSettings.mMethod = method;
        mSettings.mNormalizeSettings.mSource = source;
        mSettings.mNormalizeSettings.mTargetLevel = target;
        player().setProcessSettings(&mSettings);
        ASSERT_EQ(player().start(), kNoError);
    }

    std::vector<Float32> gains() const
    {
        std::vector<Float32> result;
        for (const auto& item : mPlayer->getInternals().mItems)
            result.push_back(item->mGainFactor);
        return result;
    }

    CMediaAssetProcessSettings mSettings;
};

} // namespace

TEST_F(PlayerNormaliseLevel, EachSourceOfEachMethodGivesEveryItemTheGainToTheChosenLevel)
{
    // Peaks 0.2, 0.4, 0.6 and RMS values 0.1, 0.1, 0.2: no choice below clips.
    const std::vector<std::pair<Float32, Float32>> levels{{0.2f, 0.1f}, {0.4f, 0.1f}, {0.6f, 0.2f}};
    struct SCase
    {
        const char* mName;
        SInt32 mMethod;
        SInt32 mSource;
        Float32 mTarget;
        Float32 mLevel;
    } cases[] = {
        {"peak, target", CNormalizeSettings::kMethodPeak, CNormalizeSettings::kSourceTargetLevel, 0.5f, 0.5f},
        {"peak, lowest", CNormalizeSettings::kMethodPeak, CNormalizeSettings::kSourceLowestLevel, 0.5f, 0.2f},
        {"peak, mean", CNormalizeSettings::kMethodPeak, CNormalizeSettings::kSourceAverageLevel, 0.5f, 0.4f},
        {"peak, highest", CNormalizeSettings::kMethodPeak, CNormalizeSettings::kSourceHighestLevel, 0.5f,
         0.6f},
        {"RMS, target", CNormalizeSettings::kMethodRMS, CNormalizeSettings::kSourceTargetLevel, 0.25f, 0.25f},
        {"RMS, lowest", CNormalizeSettings::kMethodRMS, CNormalizeSettings::kSourceLowestLevel, 0.25f, 0.1f},
        {"RMS, mean", CNormalizeSettings::kMethodRMS, CNormalizeSettings::kSourceAverageLevel, 0.25f,
         0.4f / 3.0f},
        {"RMS, highest", CNormalizeSettings::kMethodRMS, CNormalizeSettings::kSourceHighestLevel, 0.25f,
         0.2f},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        startWithLevels(levels, test.mMethod, test.mSource, test.mTarget);
        runUntil([this] { return mPlayer->getState() == CMediaAssetPlayer::kStatePlaying; });
        player().pause();
        EXPECT_TRUE(mUI.questions().empty());
        std::vector<Float32> actual = gains();
        ASSERT_EQ(actual.size(), levels.size());
        for (size_t i = 0; i < levels.size(); i++) {
            Float32 own =
                (test.mMethod == CNormalizeSettings::kMethodPeak) ? levels[i].first : levels[i].second;
            EXPECT_FLOAT_EQ(actual[i], test.mLevel / own) << "item " << i;
        }
    }
}

// The texts of the question: the level and the clip-free level, each in decibels (one decimal) and percent
// of full scale.
TEST_F(PlayerNormaliseLevel, TheClippingQuestionShowsBothLevelsInDecibelsAndPercent)
{
    struct SCase
    {
        const char* mName;
        SInt32 mMethod;
        Float32 mTarget;
        std::vector<std::pair<Float32, Float32>> mLevels;
        std::string mCurrent;
        std::string mMaximum;
    } cases[] = {
        {"peak target 2.0",
         CNormalizeSettings::kMethodPeak,
         2.0f,
         {{0.5f, 0.25f}},
         "6.0dB/200.0%",
         "0.0dB/100.0%"},
        // The first asset would peak at 0.6 × 0.5 ÷ 0.2 = 1.5: its RMS ÷ peak is the most that does not clip.
        {"RMS pushing a peak to 1.5",
         CNormalizeSettings::kMethodRMS,
         0.5f,
         {{0.6f, 0.2f}, {0.5f, 0.25f}},
         "-6.0dB/50.0%",
         "-9.5dB/33.3%"},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        startWithLevels(test.mLevels, test.mMethod, CNormalizeSettings::kSourceTargetLevel, test.mTarget);
        runUntilAsked("normalizeWillClip");
        ASSERT_EQ(mUI.questions().size(), 1u);
        EXPECT_EQ(mUI.questions()[0].mText, test.mCurrent + " " + test.mMaximum);
    }
}

// Normalising by RMS, an asset whose RMS is silence or was never stored would get an infinite or negative
// gain: it plays as it is, with a warning that names it, and the others are levelled as ever.
TEST_F(PlayerNormaliseLevel, AnRMSLevelOfNothingOrUnknownPlaysAtUnityGainWithAWarning)
{
    struct SCase
    {
        const char* mName;
        Float32 mRMS;
        const char* mReason;
    } cases[] = {{"silent", 0.0f, "it is silent"}, {"unknown", -1.0f, "its level is unknown"}};
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        CLogCapture log;
        startWithLevels({{0.5f, test.mRMS}, {0.5f, 0.25f}}, CNormalizeSettings::kMethodRMS,
                        CNormalizeSettings::kSourceTargetLevel, 0.2f);
        runUntil([this] { return mPlayer->getState() == CMediaAssetPlayer::kStatePlaying; });
        player().pause();
        std::string logged = log.take();
        EXPECT_TRUE(mUI.questions().empty());
        EXPECT_EQ(gains(), (std::vector<Float32>{1.0f, 0.2f / 0.25f}));
        EXPECT_NE(logged.find(std::string("Cannot normalise \"level0.wav\": ") + test.mReason),
                  std::string::npos)
            << logged;
    }
}
