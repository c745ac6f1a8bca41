// Normalising whole runs on sox-made audio: how the run's level is chosen from the items, which items keep
// their own level, when a measurement becomes the asset's stored levels, and what an analysis that breaks
// down leaves behind. Levels of the outputs are read back by sox.
#include "ProcessorRunSupport.h"

#include "../../LogCapture.h"

#include "framework/CEventRegistry.h"
#include "library/CMediaFileMetadata.h"
#include "media/files/CMediaFileRegistry.h"
#include "processing/plugins/CAudioPlugin.h"

#include <cstdio>
#include <filesystem>

using namespace processortest;

namespace {

// 'AsUp' broadcasts.
class CAssetUpdateCounter : public CEventHandler
{
public:
    CAssetUpdateCounter()
    {
        CEventRegistry::addHandler(makeEventClassAndKind(kEventClassCustom, 'AsUp'), this);
    }
    ~CAssetUpdateCounter() override { CEventRegistry::removeHandlerFromAll(this); }
    UInt64 handleEvent(const CEvent&) override
    {
        mCount++;
        return 0;
    }
    int mCount = 0;
};

class ProcessorNormaliseLevel : public ProcessorRunFixture
{
protected:
    void SetUp() override
    {
        ProcessorRunFixture::SetUp();
        mSettings.mNormalizeEnabled = true;
    }

    // lib/<name>: seconds of a 441 Hz sine at 44.1 kHz mono, with the volume, added as an identified asset
    // with the stored levels given (-1: never measured).
    CMediaAsset* addSine(const std::string& name, Float32 volume, Float32 seconds = 0.5f,
                         Float32 storedPeak = -1.0f, Float32 storedRMS = -1.0f)
    {
        sRun("sox -D -n -r 44100 -e signed -b 16 -c 1 " + sQuoted(pathOf("lib/" + name)) + " synth " +
             std::to_string(seconds) + " sine 441 vol " + std::to_string(volume));
        CMediaAsset* asset = new CMediaAsset(*mLibrary);
        CFileMediaInfo* info = identifyLibraryFile(name);
        info->getAudioTrackMediaInfoAtIndex(0)->setPeakValue(storedPeak);
        info->getAudioTrackMediaInfoAtIndex(0)->setRMSValue(storedRMS);
        asset->addFileMediaInfo(info);
        mAssets.add(asset);
        return asset;
    }
};

} // namespace

// The run's level by method and source, and the items that keep their own level (with a warning) because
// theirs is silence or unknown; such items take no part in choosing the level.
TEST_F(ProcessorNormaliseLevel, TheLevelIsChosenFromTheItemsThatHaveOne)
{
    struct SSource
    {
        Float32 mVolume;
        Float32 mStoredPeak = -1.0f;
        Float32 mStoredRMS = -1.0f;
    };
    struct SCase
    {
        const char* mName;
        SInt32 mMethod;
        SInt32 mSource;
        Float32 mTarget;
        std::vector<SSource> mSources;
        std::vector<Float32> mExpectedPeaks;
        const char* mLogged; // nullptr: no warning at all
    };
    const std::vector<SCase> cases = {
        {"the lowest peak", 1, 1, 1.0f, {{0.5f}, {0.25f}}, {0.25f, 0.25f}, nullptr},
        {"the mean of the peaks", 1, 2, 1.0f, {{0.5f}, {0.25f}}, {0.375f, 0.375f}, nullptr},
        {"a peak target above full scale is held to it",
         1,
         0,
         1.5f,
         {{0.5f}},
         {1.0f},
         "Normalizing will produce clipping, preventing clipping          Current Setting: 3.5dB/150.0%"
         "          New Setting: 0.0dB/100.0%"},
        {"silence takes no part in the lowest",
         1,
         1,
         1.0f,
         {{0.5f}, {0.0f}},
         {0.5f, 0.0f},
         "leaving its gain at 1.0"},
        {"silence takes no part in the mean",
         1,
         2,
         1.0f,
         {{0.0f}, {0.5f}, {0.25f}},
         {0.0f, 0.375f, 0.375f},
         "leaving its gain at 1.0"},
        // Measured before, with its RMS unknown: it is not measured again, and RMS normalising has no
        // level of it to work from.
        {"an unknown RMS keeps its level",
         2,
         0,
         0.1f,
         {{0.25f, 0.25f, -1.0f}},
         {0.25f},
         "leaving its gain at 1.0"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        TearDown();
        SetUp();
        for (size_t i = 0; i < c.mSources.size(); i++)
            addSine(std::string(1, char('a' + i)) + ".wav", c.mSources[i].mVolume, 0.5f,
                    c.mSources[i].mStoredPeak, c.mSources[i].mStoredRMS);
        mSettings.mNormalizeSettings.mMethod = c.mMethod;
        mSettings.mNormalizeSettings.mSource = c.mSource;
        mSettings.mNormalizeSettings.mTargetLevel = c.mTarget;
        CLogCapture capture;
        run();
        std::string log = capture.take();
        EXPECT_TRUE(hooksCalled().empty());
        if (c.mLogged != nullptr)
            EXPECT_NE(log.find(c.mLogged), std::string::npos) << log;
        else
            EXPECT_EQ(log.find("Normaliz"), std::string::npos) << log;
        for (size_t i = 0; i < c.mExpectedPeaks.size(); i++)
            EXPECT_NEAR(sMaximumAmplitude(out(std::string(1, char('a' + i)) + ".wav")), c.mExpectedPeaks[i],
                        0.002f)
                << "output " << i;
    }
}

// A measurement becomes the asset's stored levels, announced once, only when the item is the whole asset
// going through no plug-in; an asset measured before is measured again when plug-ins change its sound.
// Every item's measuring and writing are counted in the progress's total and done.
TEST_F(ProcessorNormaliseLevel, OnlyTheWholeAssetWithoutPlugInsStoresItsLevels)
{
    struct SCase
    {
        const char* mName;
        bool mPortion;
        bool mPlugIn;
        Float32 mStoredPeak;
        bool mStored;
    } cases[] = {
        {"whole, no plug-in", false, false, -1.0f, true},
        {"a portion", true, false, -1.0f, false},
        {"whole, through a plug-in", false, true, -1.0f, false},
        {"measured before, through a plug-in", false, true, 0.9f, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        TearDown();
        SetUp();
        CMediaAsset* asset = addSine("a.wav", 0.5f, 2.0f, c.mStoredPeak);
        if (c.mPortion) {
            mSettings.mExportPortionOption = CMediaAssetProcessSettings::kExportSpecifiedPortion;
            CExportSpecifiedPortionSettings& portion = mSettings.mExportSpecifiedPortionSettings;
            portion.mOptions = CExportSpecifiedPortionSettings::kPortionFromStart;
            portion.mStart = CTimeInfo(0.5f);
            portion.mDuration = CTimeInfo(1.0f);
            portion.mDoFadeIn = false;
            portion.mDoFadeOut = false;
        }
        if (c.mPlugIn)
            mSettings.mAudioPipeline.add(new CPassThroughPlugin());
        CAssetUpdateCounter updates;
        CLogCapture capture;
        run();
        std::string log = capture.take();
        EXPECT_NE(log.find("Asset Analysis Chain:"), std::string::npos) << log;
        EXPECT_NEAR(sMaximumAmplitude(out("a.wav")), 1.0f, 0.002f);
        EXPECT_EQ(updates.mCount, c.mStored ? 1 : 0);
        // Measured and written: twice the item, a portion as much as the whole.
        const CMediaAssetProcessorInternals& internals = processor().getInternals();
        EXPECT_NEAR(internals.mTotal.getSecondCount(), c.mPortion ? 2.0 : 4.0, 0.001);
        EXPECT_NEAR(internals.mDone.getSecondCount(), internals.mTotal.getSecondCount(), 0.001);
        if (c.mStored)
            EXPECT_NEAR(asset->getAudioPeakValue(0), 0.5f, 0.002f);
        else
            EXPECT_EQ(asset->getAudioPeakValue(0), c.mStoredPeak);
    }
}

// An analysis that breaks down midway drops its item without any output or 'Pro4', while the next item is
// measured and written; the progress ends with everything done.
TEST_F(ProcessorNormaliseLevel, AnAnalysisThatBreaksDownDropsOnlyItsItem)
{
    addSine("a.wav", 0.5f, 2.0f);
    addSine("b.wav", 0.25f, 2.0f);
    mSettings.mAudioPipeline.add(new CPassThroughPlugin(3));
    CLogCapture capture;
    run();
    std::string log = capture.take();
    EXPECT_EQ(mListener.countOf(kProcessorFinishedEventKind), 1);
    EXPECT_EQ(mListener.countOf(kProcessorItemWrittenEventKind), 1) << log;
    EXPECT_FALSE(std::filesystem::exists(out("a.wav"))) << log;
    ASSERT_TRUE(std::filesystem::exists(out("b.wav"))) << log;
    EXPECT_NEAR(sMaximumAmplitude(out("b.wav")), 1.0f, 0.002f);
    const CMediaAssetProcessorInternals& internals = processor().getInternals();
    EXPECT_NEAR(internals.mDone.getSecondCount(), internals.mTotal.getSecondCount(), 0.001);
    EXPECT_NEAR(internals.mTotal.getSecondCount(), 8.0, 0.001);
}

// Asked about clipping (not silent), each answer decides the run: the clip-free level holds the peak at
// full scale (RMS 0.707), keeping the level drives the sine into clipping (a sine clipped at 1/√2 of its
// peak has an RMS of about 0.83), and stopping writes nothing.
TEST_F(ProcessorNormaliseLevel, TheAnswerToClippingDecidesTheLevel)
{
    struct SCase
    {
        UInt32 mAnswer;
        bool mWritten;
        Float32 mMinimumRMS;
        Float32 mMaximumRMS;
    } cases[] = {
        {2, true, 0.69f, 0.72f},
        {1, true, 0.8f, 0.85f},
        {0, false, 0.0f, 0.0f},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mAnswer);
        TearDown();
        SetUp();
        setPreference(kConverterSilentPref, 0);
        addSine("a.wav", 0.5f);
        mSettings.mNormalizeSettings.mMethod = CNormalizeSettings::kMethodRMS;
        mSettings.mNormalizeSettings.mSource = 0;
        mSettings.mNormalizeSettings.mTargetLevel = 1.0f;
        UInt32 answer = c.mAnswer;
        mUI.answer("normalizeWillClip",
                   [answer](CMediaAssetProcessor* p) { p->continueAfterNormalizeWillClip(answer); });
        run();
        EXPECT_EQ(hooksCalled(), std::vector<std::string>{"normalizeWillClip"});
        EXPECT_EQ(mListener.countOf(kProcessorFinishedEventKind), 1);
        ASSERT_EQ(std::filesystem::exists(out("a.wav")), c.mWritten);
        if (!c.mWritten)
            continue;
        std::string stat = sRun("sox '" + out("a.wav") + "' -n stat");
        Float32 rms = std::stof(stat.substr(stat.find("RMS     amplitude:") + 18));
        EXPECT_GE(rms, c.mMinimumRMS) << stat;
        EXPECT_LE(rms, c.mMaximumRMS) << stat;
    }
}
