// Regions, loops and portions read only their stretch of the asset, also when the output's rate differs
// from the source's; the rate change then sits directly above the writer, below the first unit that works
// on the samples. Sources are made by sox, outputs read back by Python's wave reader and ffprobe.
#include "ProcessorRunSupport.h"

#include "../../LogCapture.h"

#include "library/CMediaFileMetadata.h"
#include "media/files/CMediaFileRegistry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

using namespace processortest;

namespace {

class ProcessorItemStretch : public ProcessorRunFixture
{
protected:
    // lib/<name> made by sox from the format and effect arguments, added as an identified asset.
    CMediaAsset* addSoxAsset(const std::string& name, const std::string& format, const std::string& effects)
    {
        sRun("sox -D -n " + format + " " + sQuoted(pathOf("lib/" + name)) + " " + effects);
        return addIdentifiedAsset(name);
    }
};

} // namespace

// Every region or loop of a 4-second source becomes a file with exactly the source's samples of its
// stretch, whether its times are given in seconds or in samples.
TEST_F(ProcessorItemStretch, RegionsAndLoopsHoldExactlyTheirStretches)
{
    struct SStretch
    {
        CTimeInfo mStart;
        CTimeInfo mDuration;
        size_t mFirstFrame;
        size_t mFrames;
    };
    const std::vector<SStretch> stretches = {
        {CTimeInfo(0.5f), CTimeInfo(1.0f), 4000, 8000},
        {CTimeInfo(CTimeInfo::kFormatSamples, 17001, 8000), CTimeInfo(CTimeInfo::kFormatSamples, 12345, 8000),
         17001, 12345},
    };
    struct SCase
    {
        const char* mName;
        SInt32 mExport;
        std::vector<std::string> mOutputs;
    } cases[] = {
        {"regions", CMediaAssetProcessSettings::kExportRegions, {"noise_RegionA.wav", "noise_RegionB.wav"}},
        {"loops", CMediaAssetProcessSettings::kExportLoops, {"noise_Loop1.wav", "noise_Loop2.wav"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        TearDown();
        SetUp();
        CMediaAsset* asset =
            addSoxAsset("noise.wav", "-r 8000 -e signed -b 16 -c 1", "synth 4 whitenoise vol 0.5");
        CMediaFileMetadata& metadata = asset->getMediaFileMetadata();
        for (size_t i = 0; i < stretches.size(); i++) {
            const char* name = (i == 0) ? "A" : "B";
            if (c.mExport == CMediaAssetProcessSettings::kExportRegions) {
                auto* region = new CRegion();
                region->mName = CString(name);
                region->mStartTime = stretches[i].mStart;
                region->mDuration = stretches[i].mDuration;
                metadata.mRegions.add(region);
            } else {
                auto* loop = new CLoop();
                loop->mName = CString(name);
                loop->mStartTime = stretches[i].mStart;
                loop->mDuration = stretches[i].mDuration;
                metadata.mLoops.add(loop);
            }
        }
        mSettings.mExportPortionOption = c.mExport;
        CLogCapture capture;
        run();
        std::string log = capture.take();
        ASSERT_EQ(mListener.countOf(kProcessorFinishedEventKind), 1);
        std::vector<int> source = sSamples(pathOf("lib/noise.wav"));
        ASSERT_EQ(source.size(), 32000u);
        for (size_t i = 0; i < stretches.size(); i++) {
            SCOPED_TRACE(c.mOutputs[i]);
            ASSERT_TRUE(std::filesystem::exists(out(c.mOutputs[i]))) << log;
            std::vector<int> written = sSamples(out(c.mOutputs[i]));
            ASSERT_EQ(written.size(), stretches[i].mFrames);
            EXPECT_TRUE(std::equal(written.begin(), written.end(),
                                   source.begin() + std::ptrdiff_t(stretches[i].mFirstFrame)))
                << "the samples are not the source's of the stretch";
        }
    }
}

// A portion of a 96 kHz source written at 44.1 kHz, normalised and faded: the output lasts exactly the
// portion at the output's rate, with its fades, and the only rate change is the converter between the
// gain and the writer (the gain, the fades and the reader run at the source's rate).
TEST_F(ProcessorItemStretch, ARateChangeSitsBelowTheFirstWorkingUnitAndKeepsThePortionsLength)
{
    addSoxAsset("hi.wav", "-r 96000 -e signed -b 24 -c 2", "synth 2 sine 300 sine 500 vol 0.5");
    CAudioTrackMediaInfo* track = mSettings.mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0);
    track->setSampleRate(44100);
    track->setBits(16);
    mSettings.mNormalizeEnabled = true;
    mSettings.mExportPortionOption = CMediaAssetProcessSettings::kExportSpecifiedPortion;
    CExportSpecifiedPortionSettings& portion = mSettings.mExportSpecifiedPortionSettings;
    portion.mOptions = CExportSpecifiedPortionSettings::kPortionFromStart;
    portion.mStart = CTimeInfo(0.5f);
    portion.mDuration = CTimeInfo(1.0f);
    portion.mDoFadeIn = true;
    portion.mDoFadeOut = true;
    portion.mFadeInDur = CTimeInfo(0.1f);
    portion.mFadeOutDur = CTimeInfo(0.1f);
    CLogCapture capture;
    run();
    std::string log = capture.take();
    ASSERT_TRUE(std::filesystem::exists(out("hi.wav"))) << log;
    EXPECT_EQ(sRun("ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate,duration_ts "
                   "-of default=nw=1 " +
                   sQuoted(out("hi.wav"))),
              "sample_rate=44100\nduration_ts=44100\n");
    // The fades, kept from the measurement to the writing, at the portion's own ends: within their first
    // and last tenth no sample comes near the full scale the gain brings the middle to.
    std::vector<int> samples = sSamples(out("hi.wav"));
    ASSERT_EQ(samples.size(), 88200u);
    auto loudest = [&](size_t from, size_t to) {
        int most = 0;
        for (size_t i = from; i < to; i++)
            most = std::max(most, std::abs(samples[i]));
        return most;
    };
    EXPECT_LT(loudest(0, 882), 4000);
    EXPECT_LT(loudest(samples.size() - 882, samples.size()), 4000);
    EXPECT_GT(loudest(44100, 44100 + 882), 30000);

    // The processing chain, from the reader down: every line that names a unit, and the rates of each
    // converter.
    size_t at = log.find("Media Asset Processor - Process Pipeline(s):");
    ASSERT_NE(at, std::string::npos) << log;
    std::istringstream lines(log.substr(at));
    std::string line;
    std::vector<std::string> chain;
    while (std::getline(lines, line)) {
        if (line.find("File Writer Output Unit") != std::string::npos) {
            chain.push_back("writer");
            break;
        }
        if (line.find("Audio Plugin: Gain") != std::string::npos)
            chain.push_back("gain");
        else if (line.find("Fade") != std::string::npos)
            chain.push_back("fades");
        else if (line.find("File Reader Input Unit") != std::string::npos)
            chain.push_back("reader");
        else if (line.find("Input Format:") != std::string::npos)
            chain.push_back(line.find("96.000 kHz") != std::string::npos ? "from 96" : "from 44.1");
        else if (line.find("Output Format:") != std::string::npos)
            chain.push_back(line.find("96.000 kHz") != std::string::npos ? "to 96" : "to 44.1");
    }
    const std::vector<std::string> expected = {"reader", "from 96", "to 96",   "fades",
                                               "gain",   "from 96", "to 44.1", "writer"};
    EXPECT_EQ(chain, expected) << log;
}
