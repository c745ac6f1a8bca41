// Normalisation while auditioning: unknown levels are measured first, the level is checked for clipping
// and the user's answer decides the level, every item gets its gain, and volume × gain is what the
// device plays.
#include "PlayerJobTestSupport.h"

#include "framework/CEventRegistry.h"
#include "processing/plugins/CHYGainAudioPlugin.h"

#include <cmath>

using namespace playerjobtest;

namespace {

std::string sLevelText(Float32 level)
{
    return sUTF8(CAudioTrackMediaInfo::sGetDecibelString(level, 1.0f)) + "/" +
           sUTF8(CAudioTrackMediaInfo::sGetPercentString(level, 1.0f));
}

class CUpdateRecorder : public CEventHandler
{
public:
    CUpdateRecorder()
    {
        CEventRegistry::addHandler(makeEventClassAndKind(kEventClassCustom, kMediaAssetsUpdatedEventKind),
                                   this);
    }
    ~CUpdateRecorder() override { CEventRegistry::removeHandlerFromAll(this); }
    UInt64 handleEvent(const CEvent& event) override
    {
        mSenders.push_back(event.getObjectParameter(kEventRegistrySenderParameter));
        return 0;
    }
    std::vector<const void*> mSenders;
};

class PlayerNormalise : public PlayerFixture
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

    void normalise(SInt32 method, SInt32 source, Float32 target)
    {
        mSettings.mNormalizeSettings.mMethod = method;
        mSettings.mNormalizeSettings.mSource = source;
        mSettings.mNormalizeSettings.mTargetLevel = target;
    }

    CMediaAssetPlayer& settingsPlayer()
    {
        player().setProcessSettings(&mSettings);
        return player();
    }

    Float32 gainOf(size_t item) const { return mPlayer->getInternals().mItems[item]->mGainFactor; }

    CMediaAssetProcessSettings mSettings;
};

} // namespace

TEST_F(PlayerNormalise, VolumeTimesGainIsAppliedToEveryDeviceChannel)
{
    SCapture capture;
    CMediaAsset* asset = addPatternAsset("a.wav", kPatternFrames, 1000);
    setStoredLevels(asset, 0.5f, 0.25f);
    normalise(CNormalizeSettings::kMethodPeak, CNormalizeSettings::kSourceTargetLevel, 0.75f);
    settingsPlayer().setVolume(0.5f);
    ASSERT_EQ(player().start(), kNoError);
    runUntilFinished();

    EXPECT_FLOAT_EQ(gainOf(0), 1.5f);
    std::vector<std::pair<float, float>> frames = capture.getSoundFrames();
    ASSERT_EQ(frames.size(), size_t(kPatternFrames));
    for (SInt64 n = 0; n < kPatternFrames; n++) {
        float expected = 0.75f * float(sPatternSample(1000, n)) / 32768.0f;
        ASSERT_FLOAT_EQ(frames[size_t(n)].first, expected) << "frame " << n;
        ASSERT_FLOAT_EQ(frames[size_t(n)].second, -expected) << "frame " << n;
    }
}

TEST_F(PlayerNormalise, AssetsWithUnknownLevelsAreMeasuredFirstAndTheLevelsKept)
{
    CUpdateRecorder updates;
    CMediaAsset* a = addPatternAsset("a.wav", kPatternFrames, 1000);
    CMediaAsset* b = addPatternAsset("b.wav", kPatternFrames, 6000);
    setStoredLevels(b, 0.25f, 0.125f);
    CMediaAsset* c = addPatternAsset("c.wav", kPatternFrames, 11000);
    ASSERT_EQ(a->getAudioPeakValue(0), -1.0f);
    normalise(CNormalizeSettings::kMethodPeak, CNormalizeSettings::kSourceTargetLevel, 0.5f);
    ASSERT_EQ(settingsPlayer().start(), kNoError);
    runUntil([this] { return mPlayer->getState() == CMediaAssetPlayer::kStatePlaying; });
    // No measuring chain is kept once its asset is measured.
    for (const auto& item : mPlayer->getInternals().mItems)
        EXPECT_EQ(item->getAnalyser(), nullptr);
    runUntilFinished();

    // Only a and c were measured: the progress said so while it lasted.
    std::vector<SPlayerEvent> analysing;
    for (const SPlayerEvent& event : mListener.mEvents)
        if ((event.mKind == kPlayerProgressEventKind) && (event.mStatus == "Analyzing..."))
            analysing.push_back(event);
    ASSERT_FALSE(analysing.empty());
    for (const SPlayerEvent& event : analysing) {
        EXPECT_EQ(event.mCount, 2u);
        EXPECT_FLOAT_EQ(event.mTotal, a->getDuration().getSecondCount() + c->getDuration().getSecondCount());
        EXPECT_LE(event.mAnalysed, event.mTotal + 0.001f);
        EXPECT_EQ(event.mAsset, nullptr);
    }

    // The highest sample of a is 1000 + 4799 of 32768.
    EXPECT_FLOAT_EQ(a->getAudioPeakValue(0), 5799.0f / 32768.0f);
    EXPECT_FLOAT_EQ(c->getAudioPeakValue(0), 15799.0f / 32768.0f);
    EXPECT_GT(a->getAudioRMSValue(0), 0.0f);
    EXPECT_EQ(b->getAudioPeakValue(0), 0.25f);
    EXPECT_EQ(updates.mSenders, (std::vector<const void*>{mPlayer.get(), mPlayer.get()}));
    EXPECT_FLOAT_EQ(gainOf(0), 0.5f / a->getAudioPeakValue(0));
    EXPECT_FLOAT_EQ(gainOf(1), 2.0f);
}

TEST_F(PlayerNormalise, MeasuringThroughPlugInsLeavesTheStoredLevelsAlone)
{
    CUpdateRecorder updates;
    CMediaAsset* a = addPatternAsset("a.wav", kPatternFrames, 1000);
    setStoredLevels(a, 0.25f, 0.125f);
    mSettings.mAudioPipeline.add(new CHYGainAudioPlugin(CHYGainAudioPluginSettings()));
    normalise(CNormalizeSettings::kMethodPeak, CNormalizeSettings::kSourceTargetLevel, 0.5f);
    ASSERT_EQ(settingsPlayer().start(), kNoError);
    runUntilFinished();
    // Measured (the plug-ins change the level), not stored.
    EXPECT_FLOAT_EQ(gainOf(0), 0.5f / (5799.0f / 32768.0f));
    EXPECT_EQ(a->getAudioPeakValue(0), 0.25f);
    EXPECT_TRUE(updates.mSenders.empty());
}

// A peak target of 2.0 clips: the question shows it against full scale, and each button decides.
TEST_F(PlayerNormalise, APeakLevelAboveFullScaleAsksAndTheAnswerDecidesTheLevel)
{
    struct SCase
    {
        SInt32 mResponse;
        Float32 mLevel;
        bool mPlays;
    } cases[] = {{1000, 1.0f, true}, {1001, 2.0f, true}, {1002, 0.0f, false}};
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mResponse);
        mAssets = CMediaAssetArray();
        mPlayer.reset();
        mUI.mCalls.clear();
        mListener.mEvents.clear();
        CMediaAsset* asset = addPatternAsset("a.wav", kPatternFrames, 1000);
        setStoredLevels(asset, 0.5f, 0.25f);
        normalise(CNormalizeSettings::kMethodPeak, CNormalizeSettings::kSourceTargetLevel, 2.0f);
        SInt32 response = test.mResponse;
        mUI.answer("normalizeWillClip", [response](CMediaAssetPlayer* player) {
            CMediaAssetPlayerUI::answerNormalizeWillClip(player, response);
        });
        ASSERT_EQ(settingsPlayer().start(), kNoError);
        runUntilFinished();

        ASSERT_EQ(mUI.questions().size(), 1u);
        EXPECT_EQ(mUI.questions()[0].mText, sLevelText(2.0f) + " " + sLevelText(1.0f));
        bool played = false;
        for (const SPlayerEvent& event : mListener.mEvents)
            played = played || ((event.mKind == kPlayerProgressEventKind) && (event.mAsset == asset));
        EXPECT_EQ(played, test.mPlays);
        if (test.mPlays) {
            EXPECT_FLOAT_EQ(gainOf(0), test.mLevel / 0.5f);
        }
        EXPECT_EQ(mPlayer->getState(), CMediaAssetPlayer::kStateCheckFiles);
    }
}

TEST_F(PlayerNormalise, AnRMSLevelThatPushesAPeakToOneAndAHalfOffersThatAssetsRMSOverPeak)
{
    CMediaAsset* loud = addPatternAsset("loud.wav", kPatternFrames, 1000);
    setStoredLevels(loud, 0.6f, 0.2f);
    CMediaAsset* calm = addPatternAsset("calm.wav", kPatternFrames, 6000);
    setStoredLevels(calm, 0.5f, 0.25f);
    normalise(CNormalizeSettings::kMethodRMS, CNormalizeSettings::kSourceTargetLevel, 0.5f);
    mUI.answer("normalizeWillClip",
               [](CMediaAssetPlayer* player) { CMediaAssetPlayerUI::answerNormalizeWillClip(player, 1000); });
    ASSERT_EQ(settingsPlayer().start(), kNoError);
    runUntilFinished();

    Float32 clipFree = 0.2f / 0.6f;
    ASSERT_EQ(mUI.questions().size(), 1u);
    EXPECT_EQ(mUI.questions()[0].mText, sLevelText(0.5f) + " " + sLevelText(clipFree));
    EXPECT_FLOAT_EQ(gainOf(0), clipFree / 0.2f);
    EXPECT_FLOAT_EQ(gainOf(1), clipFree / 0.25f);
}

TEST_F(PlayerNormalise, ASilentOrUnmeasuredAssetPlaysWithoutGainAndAWarning)
{
    struct SCase
    {
        const char* mName;
        Float32 mStoredPeak;
        SInt32 mSource;
    } cases[] = {
        {"silent asset", 0.0f, CNormalizeSettings::kSourceTargetLevel},
        {"silent asset, lowest level", 0.0f, CNormalizeSettings::kSourceLowestLevel},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        mAssets = CMediaAssetArray();
        mPlayer.reset();
        mListener.mEvents.clear();
        CMediaAsset* silent = addPatternAsset("silent.wav", kPatternFrames, 1000);
        setStoredLevels(silent, test.mStoredPeak, 0.0f);
        CMediaAsset* other = addPatternAsset("other.wav", kPatternFrames, 6000);
        setStoredLevels(other, 0.25f, 0.125f);
        normalise(CNormalizeSettings::kMethodPeak, test.mSource, 0.5f);
        CLogCapture log;
        ASSERT_EQ(settingsPlayer().start(), kNoError);
        runUntilFinished();
        std::string logged = log.take();
        EXPECT_EQ(gainOf(0), 1.0f);
        EXPECT_NE(logged.find("Cannot normalise \"silent.wav\""), std::string::npos) << logged;
        EXPECT_TRUE(std::isfinite(gainOf(1)));
        EXPECT_GT(gainOf(1), 0.0f);
    }
}

TEST_F(PlayerNormalise, AnAssetWhoseMeasurementFailsPlaysWithoutGain)
{
    addDescribedAsset({"unreadable.wav"});
    CMediaAsset* other = addPatternAsset("other.wav", kPatternFrames, 6000);
    setStoredLevels(other, 0.25f, 0.125f);
    normalise(CNormalizeSettings::kMethodPeak, CNormalizeSettings::kSourceLowestLevel, 0.5f);
    mUI.answer("cantPlayAsset", [](CMediaAssetPlayer* player) { player->continueAfterCantPlay(); });
    ASSERT_EQ(settingsPlayer().start(), kNoError);
    runUntilFinished();
    EXPECT_EQ(gainOf(0), 1.0f);
    // The unknown level takes no part in the level: the other asset keeps its own.
    EXPECT_FLOAT_EQ(gainOf(1), 1.0f);
}

// The clipping question is still open when the user stops, steps or replaces what plays: the job moves
// on, and the answer that arrives afterwards belongs to a question nobody is waiting for. Whatever it
// says, it must neither start playback, nor end it, nor move the job.
TEST_F(PlayerNormalise, AnAnswerToTheClippingQuestionAfterTheJobMovedOnIsIgnored)
{
    CMediaAsset* a = addPatternAsset("a.wav", kPatternFrames, 1000);
    setStoredLevels(a, 0.5f, 0.25f);
    CMediaAsset* b = addPatternAsset("b.wav", kPatternFrames, 6000);
    setStoredLevels(b, 0.5f, 0.25f);
    CMediaAssetProcessSettings other;
    struct SAction
    {
        const char* mName;
        std::function<void(CMediaAssetPlayer&)> mAction;
    } actions[] = {
        {"stop", [](CMediaAssetPlayer& p) { p.stop(); }},
        {"next item", [](CMediaAssetPlayer& p) { p.nextItem(); }},
        {"previous item", [](CMediaAssetPlayer& p) { p.previousItem(); }},
        {"assets replaced", [this](CMediaAssetPlayer& p) { p.setMediaAssets(mAssets); }},
        {"other settings", [&other](CMediaAssetPlayer& p) { p.setProcessSettings(&other); }},
        {"no settings", [](CMediaAssetPlayer& p) { p.setProcessSettings(nullptr); }},
    };
    UInt32 answers[] = {kPlayerNormalizeUseClipFreeLevel, kPlayerNormalizeKeepLevel, kPlayerNormalizeStop};
    normalise(CNormalizeSettings::kMethodPeak, CNormalizeSettings::kSourceTargetLevel, 2.0f);
    for (const SAction& action : actions) {
        for (UInt32 answer : answers) {
            SCOPED_TRACE(std::string(action.mName) + ", answer " + std::to_string(answer));
            mPlayer.reset();
            mUI.mCalls.clear();
            ASSERT_EQ(settingsPlayer().start(), kNoError);
            runUntilAsked("normalizeWillClip");
            action.mAction(player());

            CMediaAssetPlayerInternals& internals = player().getInternals();
            SInt32 state = player().getState();
            SInt32 index = internals.mCurrentIndex;
            bool suspended = internals.mSuspended;
            size_t events = mListener.mEvents.size();
            std::vector<Float32> gains;
            for (const auto& item : internals.mItems)
                gains.push_back(item->mGainFactor);

            player().continueAfterNormalizeWillClip(answer);
            EXPECT_EQ(player().getState(), state);
            EXPECT_EQ(internals.mCurrentIndex, index);
            EXPECT_EQ(internals.mSuspended, suspended);
            EXPECT_EQ(mListener.mEvents.size(), events);
            for (size_t i = 0; i < gains.size(); i++)
                EXPECT_EQ(internals.mItems[i]->mGainFactor, gains[i]) << "item " << i;
        }
    }
}
