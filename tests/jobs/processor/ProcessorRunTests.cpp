// Whole runs of the processor on real audio made by sox: the written files are checked with flac, ffprobe,
// sox and Python's wave reader, the logged chains for the units the settings call for.
#include "../../WaitUntil.h"
#include "ProcessorRunSupport.h"

#include "../../LogCapture.h"

#include "framework/CEventRegistry.h"
#include "library/CMediaFileMetadata.h"
#include "media/files/CMediaFile.h"
#include "media/files/CMediaFileRegistry.h"
#include "processing/plugins/CAudioPlugin.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace processortest;

namespace {

// The units of the logged processing chain, in order from the reader down (converters left out).
std::vector<std::string> sChainUnits(const std::string& log, const std::string& heading)
{
    std::vector<std::string> units;
    size_t at = log.find(heading);
    if (at == std::string::npos)
        return units;
    std::istringstream lines(log.substr(at));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        size_t tabs = line.find("\t\t");
        if (line.find("\tAudio Pipeline") != std::string::npos)
            continue;
        if (tabs == std::string::npos)
            break;
        std::string unit = line.substr(tabs + 2);
        // Lines one tab deeper describe the unit above them.
        if (unit.empty() || (unit[0] == '\t') || (unit.rfind("Audio Converter", 0) == 0))
            continue;
        units.push_back(unit.substr(0, unit.find(':')));
    }
    return units;
}

// 'AsUp' broadcasts and their senders.
class CAssetUpdates : public CEventHandler
{
public:
    CAssetUpdates() { CEventRegistry::addHandler(makeEventClassAndKind(kEventClassCustom, 'AsUp'), this); }
    ~CAssetUpdates() override { CEventRegistry::removeHandlerFromAll(this); }
    UInt64 handleEvent(const CEvent& event) override
    {
        mSenders.push_back(event.hasParameter('NCES') ? event.getObjectParameter('NCES') : nullptr);
        return 0;
    }
    std::vector<const void*> mSenders;
};

class ProcessorRun : public ProcessorRunFixture
{
protected:
    // Makes lib/<name> with sox (the arguments that follow the output name) and adds it as an asset of the
    // library, identified by the registry.
    CMediaAsset* addAudioAsset(const std::vector<std::string>& names,
                               const std::vector<std::string>& soxSpecs)
    {
        CMediaAsset* asset = new CMediaAsset(*mLibrary);
        for (size_t i = 0; i < names.size(); i++) {
            // Without dither: silence stays silence, and levels are what the effects make them.
            sRun("sox -D -n " + soxSpecs[i].substr(0, soxSpecs[i].find('|')) + " " +
                 sQuoted(pathOf("lib/" + names[i])) + " " + soxSpecs[i].substr(soxSpecs[i].find('|') + 1));
            asset->addFileMediaInfo(identifyLibraryFile(names[i]));
        }
        if (names.size() > 1)
            asset->setAudioChannelMap(0, UInt16(names.size()));
        mAssets.add(asset);
        return asset;
    }

    // Exports the stretch from 1 s for 3 s, with half-second linear fades at its ends or without fades.
    void exportPortionFromOneForThreeSeconds(bool fades)
    {
        mSettings.mExportPortionOption = CMediaAssetProcessSettings::kExportSpecifiedPortion;
        CExportSpecifiedPortionSettings& portion = mSettings.mExportSpecifiedPortionSettings;
        portion.mOptions = CExportSpecifiedPortionSettings::kPortionFromStart;
        portion.mStart = CTimeInfo(1.0f);
        portion.mDuration = CTimeInfo(3.0f);
        portion.mDoFadeIn = fades;
        portion.mDoFadeOut = fades;
        portion.mFadeInDur = CTimeInfo(0.5f);
        portion.mFadeOutDur = CTimeInfo(0.5f);
        portion.mFadeInType = CFade::kTypeLinear;
        portion.mFadeOutType = CFade::kTypeOutLinear;
    }

    std::string probe(const std::string& name, const std::string& entries) const
    {
        return sRun("ffprobe -v error -select_streams a:0 -show_entries stream=" + entries +
                    " -of default=nw=1 " + sQuoted(out(name)));
    }

    CWrittenFilesListener mWrittenListener;
};

} // namespace

// Every conversion of the main road, each checked by a peer tool, with the units its chain must hold.
TEST_F(ProcessorRun, ConversionsAreCheckedByPeers)
{
    struct SCase
    {
        const char* mName;
        std::function<void()> mSetUp;
        std::vector<std::string> mOutputs;
        const char* mChainUnit;
        std::function<void()> mCheck;
    };
    // 0.5 s of 16-bit stereo at 44.1 kHz: 22050 frames.
    const std::string stereo = "-r 44100 -e signed -b 16 -c 2|synth 0.5 sine 440 sine 660 gain -6";
    std::vector<SCase> cases = {
        {"WAVE 16/44.1 stereo to FLAC 24/48",
         [&] {
             addAudioAsset({"Rain.wav"}, {stereo});
             setOutput('FLAC', 'FLAC', 24, 48000, 0);
         },
         {"Rain.flac"},
         "File Reader Input Unit",
         [&] {
             sRun("flac -t -s " + sQuoted(out("Rain.flac")));
             EXPECT_EQ(probe("Rain.flac", "sample_rate,bits_per_raw_sample,channels,duration_ts"),
                       "sample_rate=48000\nchannels=2\nduration_ts=" +
                           std::to_string(SInt64(22050.0 * 48000 / 44100 + 0.5)) +
                           "\nbits_per_raw_sample=24\n");
         }},
        {"WAVE to MP3",
         [&] {
             addAudioAsset({"Rain.wav"}, {stereo});
             setOutput('MP3 ', 'LAME', 0, 0, 0);
         },
         {"Rain.mp3"},
         "File Reader Input Unit",
         [&] {
             std::string decoded = sRun("ffprobe -v error -count_frames -select_streams a:0 -show_entries "
                                        "stream=codec_name,channels,nb_read_frames -of default=nw=1 " +
                                        sQuoted(out("Rain.mp3")));
             EXPECT_NE(decoded.find("codec_name=mp3"), std::string::npos) << decoded;
             EXPECT_NE(decoded.find("channels=2"), std::string::npos) << decoded;
             EXPECT_EQ(decoded.find("nb_read_frames=0\n"), std::string::npos) << decoded;
         }},
        {"stereo split into mono files",
         [&] {
             addAudioAsset({"Rain.wav"}, {stereo});
             setOutput('WAVE', 'NONE', 16, 0, 0);
             mSettings.mSplitAudioFileOption = CMediaAssetProcessSettings::kSplitAlways;
             // Names with the channel suffix before the extension.
             setPreference(kConverterSplitNamingSchemePref, 1);
         },
         {"Rain.L.wav", "Rain.R.wav"},
         "File Reader Input Unit",
         [&] {
             for (const char* name : {"Rain.L.wav", "Rain.R.wav"})
                 EXPECT_EQ(probe(name, "channels,duration_ts"), "channels=1\nduration_ts=22050\n") << name;
         }},
        {"stereo to mono",
         [&] {
             addAudioAsset({"Rain.wav"}, {stereo});
             setOutput('WAVE', 'NONE', 16, 0, CAudioTrackMediaInfo::kChannelMapMono);
         },
         {"Rain.wav"},
         "Mixer Audio MPU (2 to 1 channels)",
         [&] { EXPECT_EQ(probe("Rain.wav", "channels,duration_ts"), "channels=1\nduration_ts=22050\n"); }},
        {"5.1 in another channel order",
         [&] {
             CMediaAsset* asset =
                 addAudioAsset({"Surround.wav"}, {"-r 48000 -e signed -b 16 -c 6|synth 0.25 sine 300"});
             UInt16 source = asset->getAudioChannelMap(0);
             setOutput('WAVE', 'NONE', 16, 0, (source == 0x0206) ? 0x0106 : 0x0206);
         },
         {"Surround.wav"},
         "ChannelRemapper Audio MPU",
         [&] {
             EXPECT_EQ(probe("Surround.wav", "channels,duration_ts"), "channels=6\nduration_ts=12000\n");
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        TearDown();
        SetUp();
        // The source sits beside nothing of the output's name.
        c.mSetUp();
        mProcessor = std::make_unique<CMediaAssetProcessor>();
        mProcessor->setup(&mUIInfo, &mWrittenListener, &mSettings, mAssets, nullptr);
        CLogCapture capture;
        run();
        std::string log = capture.take();
        EXPECT_EQ(mWrittenListener.countOf(kProcessorFinishedEventKind), 1);
        ASSERT_EQ(mWrittenListener.mWritten.size(), 1u) << log;
        EXPECT_EQ(mWrittenListener.mWritten[0], c.mOutputs);
        for (const std::string& name : c.mOutputs)
            ASSERT_TRUE(std::filesystem::exists(out(name))) << name << "\n" << log;
        EXPECT_NE(log.find("Media Asset Processor - Setting up Process Pipeline(s) for: "),
                  std::string::npos);
        size_t pipeline = log.find("Media Asset Processor - Process Pipeline(s):");
        ASSERT_NE(pipeline, std::string::npos) << log;
        EXPECT_NE(log.find(c.mChainUnit, pipeline), std::string::npos) << log;
        EXPECT_EQ(sCount(log, "Mixer Audio MPU"), std::string(c.mName) == "stereo to mono" ? 1u : 0u) << log;
        c.mCheck();
        mWrittenListener.mWritten.clear();
        mWrittenListener.mEvents.clear();
    }
}

// The gain unit is there only when normalising, as the last unit above the writer; it brings a measured
// peak of 0.5 to full scale, and measuring the whole asset stores its levels and tells so.
TEST_F(ProcessorRun, NormalisingPutsTheGainDirectlyAboveTheWriterAndMeasuresTheAsset)
{
    for (bool normalise : {false, true}) {
        SCOPED_TRACE(normalise ? "normalising" : "not normalising");
        TearDown();
        SetUp();
        CMediaAsset* asset =
            addAudioAsset({"a.wav"}, {"-r 44100 -e signed -b 16 -c 2|synth 0.5 sine 441 vol 0.5"});
        setOutput('WAVE', 'NONE', 16, 0, 0);
        mSettings.mNormalizeEnabled = normalise;
        CAssetUpdates updates;
        CLogCapture capture;
        run();
        std::string log = capture.take();
        std::vector<std::string> units = sChainUnits(log, "Media Asset Processor - Process Pipeline(s):");
        ASSERT_GE(units.size(), 2u) << log;
        EXPECT_EQ(units.back(), "File Writer Output Unit");
        EXPECT_EQ(sCount(log, "Audio Plugin: Gain"), normalise ? 1u : 0u) << log;
        if (!normalise) {
            EXPECT_EQ(log.find("Asset Analysis Chain:"), std::string::npos);
            EXPECT_NEAR(sMaximumAmplitude(out("a.wav")), 0.5f, 0.001f);
            continue;
        }
        EXPECT_EQ(units[units.size() - 2], "Audio Plugin") << log;
        EXPECT_NE(log.find("Asset Analysis Chain:"), std::string::npos) << log;
        EXPECT_NEAR(sMaximumAmplitude(out("a.wav")), 1.0f, 0.001f);
        EXPECT_NEAR(asset->getAudioPeakValue(0), 0.5f, 0.001f);
        EXPECT_GT(asset->getAudioRMSValue(0), 0.3f);
        ASSERT_EQ(updates.mSenders.size(), 1u);
        EXPECT_EQ(updates.mSenders[0], mProcessor.get());
    }
}

// How each normalise setting picks the level and the gains; the whole asset with stored levels and no
// plug-ins is not measured again, and a silent item keeps its level with a warning.
TEST_F(ProcessorRun, NormaliseLevelsAndGains)
{
    struct SCase
    {
        const char* mName;
        SInt32 mMethod;
        SInt32 mSource;
        Float32 mTarget;
        std::vector<Float32> mVolumes;     // of each source
        std::vector<Float32> mStoredPeaks; // -1: never measured
        std::vector<Float32> mExpectedPeaks;
        bool mAnalysed;
        const char* mLogged;
    };
    const std::vector<SCase> cases = {
        {"peak 1.0 from 0.5", 1, 0, 1.0f, {0.5f}, {-1.0f}, {1.0f}, true, nullptr},
        {"the loudest keeps its level",
         1,
         3,
         1.0f,
         {0.5f, 0.25f},
         {-1.0f, -1.0f},
         {0.5f, 0.5f},
         true,
         nullptr},
        {"stored levels are used as they are", 1, 0, 1.0f, {0.25f}, {0.5f}, {0.5f}, false, nullptr},
        {"RMS that would clip is held to full scale",
         2,
         0,
         1.0f,
         {0.5f},
         {-1.0f},
         {1.0f},
         true,
         "Normalizing will produce clipping, preventing clipping          Current Setting: 0.0dB/100.0%"
         "          New Setting: -3.0dB/70.7%"},
        {"silence keeps its level", 1, 0, 1.0f, {0.0f}, {-1.0f}, {0.0f}, true, "leaving its gain at 1.0"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        TearDown();
        SetUp();
        for (size_t i = 0; i < c.mVolumes.size(); i++) {
            std::string name = std::string(1, char('a' + i)) + ".wav";
            CMediaAsset* asset =
                addAudioAsset({name}, {"-r 44100 -e signed -b 16 -c 1|synth 0.5 sine 441 vol " +
                                       std::to_string(c.mVolumes[i])});
            asset->getFileMediaInfoAtIndex(0)->getAudioTrackMediaInfoAtIndex(0)->setPeakValue(
                c.mStoredPeaks[i]);
        }
        setOutput('WAVE', 'NONE', 16, 0, 0);
        mSettings.mNormalizeEnabled = true;
        mSettings.mNormalizeSettings.mMethod = c.mMethod;
        mSettings.mNormalizeSettings.mSource = c.mSource;
        mSettings.mNormalizeSettings.mTargetLevel = c.mTarget;
        CLogCapture capture;
        run();
        std::string log = capture.take();
        EXPECT_TRUE(hooksCalled().empty());
        EXPECT_EQ(log.find("Asset Analysis Chain:") != std::string::npos, c.mAnalysed) << log;
        if (c.mLogged != nullptr) {
            EXPECT_NE(log.find(c.mLogged), std::string::npos) << log;
        }
        for (size_t i = 0; i < c.mExpectedPeaks.size(); i++)
            EXPECT_NEAR(sMaximumAmplitude(out(std::string(1, char('a' + i)) + ".wav")), c.mExpectedPeaks[i],
                        0.002f)
                << i;
    }
}

// A portion holds exactly the source's samples of its stretch, measured and written alike, with its
// fades at its own ends.
TEST_F(ProcessorRun, APortionHoldsExactlyItsStretchOfTheSource)
{
    for (bool fades : {false, true}) {
        SCOPED_TRACE(fades ? "with fades" : "without fades");
        TearDown();
        SetUp();
        // 6 s at 8 kHz, exported from 1 s for 3 s.
        addAudioAsset({"long.wav"}, {"-r 8000 -e signed -b 16 -c 1|synth 6 whitenoise vol 0.5"});
        setOutput('WAVE', 'NONE', 16, 0, 0);
        exportPortionFromOneForThreeSeconds(fades);
        run();
        ASSERT_EQ(mListener.countOf(kProcessorFinishedEventKind), 1);
        std::vector<int> source = sSamples(pathOf("lib/long.wav"));
        std::string name = "long.wav";
        ASSERT_TRUE(std::filesystem::exists(out(name)));
        std::vector<int> written = sSamples(out(name));
        ASSERT_EQ(written.size(), 24000u);
        size_t from = fades ? 4000 : 0;
        size_t to = fades ? 20000 : 24000;
        size_t differing = 0;
        for (size_t i = from; i < to; i++)
            differing += (written[i] != source[8000 + i]) ? 1 : 0;
        EXPECT_EQ(differing, 0u) << "samples differ from the source's stretch";
        if (fades) {
            EXPECT_LE(std::abs(written.front()), 200);
            EXPECT_LE(std::abs(written.back()), 200);
        }
    }
}

// Normalising a portion measures the portion, not the whole asset: a ramp down from full scale exported
// from 1 s for 3 s has its own peak of about 5/6, which the gain brings to full scale.
TEST_F(ProcessorRun, NormalisingAPortionMeasuresOnlyThePortion)
{
    addAudioAsset({"ramp.wav"}, {"-r 8000 -e signed -b 16 -c 1|synth 6 sine 100 fade t 0 6 6"});
    setOutput('WAVE', 'NONE', 16, 0, 0);
    exportPortionFromOneForThreeSeconds(false);
    mSettings.mNormalizeEnabled = true;
    CLogCapture capture;
    run();
    std::string log = capture.take();
    EXPECT_NE(log.find("Asset Analysis Chain:"), std::string::npos) << log;
    // The whole asset is louder than the portion, so measuring it would leave the portion below full scale.
    std::string stretch = sRun("sox " + sQuoted(pathOf("lib/ramp.wav")) + " -n trim 1 3 stat");
    Float32 stretchPeak = std::stof(stretch.substr(stretch.find("Maximum amplitude:") + 18));
    EXPECT_LT(stretchPeak, sMaximumAmplitude(pathOf("lib/ramp.wav")) * 0.95f);
    EXPECT_NEAR(sMaximumAmplitude(out("ramp.wav")), 1.0f, 0.002f);
    EXPECT_EQ(sSamples(out("ramp.wav")).size(), 24000u);
}

// An item that fails after its writer began leaves no file that looks finished: the files go, one error
// line names them, and neither 'Pro4' nor open-with sees them. The progress counts the item as done.
TEST_F(ProcessorRun, AnItemThatFailsMidwayLeavesNoPartlyWrittenFile)
{
    addAudioAsset({"a.wav"}, {"-r 44100 -e signed -b 16 -c 2|synth 2 sine 441"});
    setOutput('WAVE', 'NONE', 16, 0, 0);
    mSettings.mAudioPipeline.add(new CPassThroughPlugin(4, true));
    makeFile("opened", "");
    sRun("printf '#!/bin/sh\\necho \"$@\" >> \"%s\"\\n' " + sQuoted(pathOf("opened")) + " > " +
         sQuoted(pathOf("opener")) + " && chmod +x " + sQuoted(pathOf("opener")));
    CFolderX opener = folderAt("opener");
    mSettings.mOpenWithEnabled = true;
    mSettings.mOpenWithApp = &opener;
    mProcessor = std::make_unique<CMediaAssetProcessor>();
    mProcessor->setup(&mUIInfo, &mWrittenListener, &mSettings, mAssets, nullptr);
    CLogCapture capture;
    run();
    std::string log = capture.take();
    mSettings.mOpenWithApp = nullptr;
    EXPECT_FALSE(std::filesystem::exists(out("a.wav"))) << log;
    // The partial file that went: the output's name was never taken.
    EXPECT_EQ(sCount(log, "removed the partly written file(s) " + out(".a.wav.partial-")), 1u) << log;
    EXPECT_TRUE(mWrittenListener.mWritten.empty());
    EXPECT_EQ(mWrittenListener.countOf(kProcessorFinishedEventKind), 1);
    // The opener was never started: nothing succeeded.
    EXPECT_EQ(contentsOf("opened"), "");
    const CMediaAssetProcessorInternals& internals = mProcessor->getInternals();
    EXPECT_NEAR(internals.mDone.getSecondCount(), internals.mTotal.getSecondCount(), 0.001);
}

// An item whose old output cannot be deleted when its chain is set up is skipped and the next one is
// processed; open-with gets only the files of the items that succeeded, and with the processing
// information preference set the comment of the output starts with the date.
TEST_F(ProcessorRun, AnUndeletableOutputSkipsOnlyItsItem)
{
    addAudioAsset({"a.wav"}, {"-r 44100 -e signed -b 16 -c 1|synth 0.2 sine 441"});
    addAudioAsset({"b.wav"}, {"-r 44100 -e signed -b 16 -c 1|synth 0.2 sine 441"});
    setOutput('WAVE', 'NONE', 16, 0, 0);
    setPreference(kConverterProcessingInfoInFinderCommentPref, 1);
    makeFile("opened", "");
    sRun("printf '#!/bin/sh\\necho \"$@\" >> \"%s\"\\n' " + sQuoted(pathOf("opened")) + " > " +
         sQuoted(pathOf("opener")) + " && chmod +x " + sQuoted(pathOf("opener")));
    CFolderX opener = folderAt("opener");
    mSettings.mOpenWithEnabled = true;
    mSettings.mOpenWithApp = &opener;
    mProcessor = std::make_unique<CMediaAssetProcessor>();
    mProcessor->setup(&mUIInfo, &mWrittenListener, &mSettings, mAssets, nullptr);

    // The obstacle comes after the outputs were checked, as another program's file would.
    ASSERT_TRUE(stepUntil(CMediaAssetProcessor::kStateBeginItems));
    makeFolder("out/a.wav");
    makeFile("out/a.wav/inside", "x");
    mProcessor->resume();
    CLogCapture capture;
    runOn();
    std::string log = capture.take();
    mSettings.mOpenWithApp = nullptr;

    ASSERT_EQ(mWrittenListener.mWritten.size(), 1u) << log;
    EXPECT_EQ(mWrittenListener.mWritten[0], std::vector<std::string>{"b.wav"});
    EXPECT_TRUE(std::filesystem::exists(out("a.wav/inside")));
    EXPECT_EQ(probe("b.wav", "channels"), "channels=1\n");
    platform::runMainLoopUntil([this] { return !contentsOf("opened").empty(); },
                               testwait::kDefaultTimeoutSeconds);
    EXPECT_EQ(contentsOf("opened"), out("b.wav") + "\n");

    std::string comment = sRun("/usr/bin/python3 -c \"import os,sys; "
                               "print(os.getxattr(sys.argv[1], 'user.xdg.comment').decode())\" " +
                               sQuoted(out("b.wav")));
    std::string year = sRun("date -u +%Y");
    year.pop_back();
    // "Mar 5, 2024 2:07pm, WAVE, ...": the date first, the comment having been empty.
    EXPECT_NE(comment.find(", " + year + " "), std::string::npos) << comment;
    EXPECT_EQ(comment.find(" - "), std::string::npos) << comment;
    EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(comment[0]))) << comment;
}

// The processing information in the outputs' comment names the bit depth only of outputs that keep one:
// an MP3 or Vorbis output has none, whatever depth its encoder was fed.
TEST_F(ProcessorRun, TheProcessingCommentGivesADepthOnlyToOutputsThatHaveOne)
{
    struct SCase
    {
        const char* mName;
        UInt32 mFileType;
        UInt32 mCodec;
        UInt8 mBits;
        const char* mFile;
        // The depth the comment names, or none.
        const char* mDepth;
    };
    const SCase cases[] = {
        {"WAVE 24", 'WAVE', 'NONE', 24, "a.wav", "24 bits"},
        {"FLAC 16", 'FLAC', 'FLAC', 16, "a.flac", "16 bits"},
        {"MP3", 'MP3 ', 'LAME', 0, "a.mp3", nullptr},
        {"Ogg Vorbis", 'OGG ', 'Vorb', 0, "a.ogg", nullptr},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        TearDown();
        SetUp();
        addAudioAsset({"a.wav"}, {"-r 44100 -e signed -b 16 -c 1|synth 0.2 sine 441"});
        setOutput(c.mFileType, c.mCodec, c.mBits, 0, 0);
        setPreference(kConverterProcessingInfoInFinderCommentPref, 1);
        run();
        ASSERT_TRUE(std::filesystem::exists(out(c.mFile)));
        std::string comment = sRun("/usr/bin/python3 -c \"import os,sys; "
                                   "print(os.getxattr(sys.argv[1], 'user.xdg.comment').decode())\" " +
                                   sQuoted(out(c.mFile)));
        EXPECT_NE(comment.find("44.100 kHz"), std::string::npos) << comment;
        if (c.mDepth != nullptr)
            EXPECT_NE(comment.find(std::string(", ") + c.mDepth + ", "), std::string::npos) << comment;
        else
            EXPECT_EQ(comment.find(" bits"), std::string::npos) << comment;
    }
}

// A forced rate before conversion makes the reader take the source as having that rate (the samples are
// then converted to the output's rate); after conversion it only stamps the output.
TEST_F(ProcessorRun, AForcedRateIsReadOrStampedByItsOption)
{
    struct SCase
    {
        const char* mName;
        SInt32 mOption;
        const char* mExpected;
    } cases[] = {
        // 22050 frames read as 48 kHz last 0.459 s: 20258 frames at 44.1 kHz.
        {"before conversion", CMediaAssetProcessSettings::kForceSampleRatePreSRC,
         "sample_rate=44100\nduration_ts=20258\n"},
        {"after conversion", CMediaAssetProcessSettings::kForceSampleRatePostSRC,
         "sample_rate=48000\nduration_ts=22050\n"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        TearDown();
        SetUp();
        addAudioAsset({"a.wav"}, {"-r 44100 -e signed -b 16 -c 1|synth 0.5 sine 441 vol 0.5"});
        setOutput('WAVE', 'NONE', 16, 0, 0);
        mSettings.mForceSampleRateEnabled = true;
        mSettings.mForceSampleRateOption = c.mOption;
        mSettings.mForceSampleRateSampleRate = 48000.0f;
        run();
        ASSERT_TRUE(std::filesystem::exists(out("a.wav")));
        EXPECT_EQ(probe("a.wav", "sample_rate,duration_ts"), c.mExpected);
    }
}

// Not silent, normalising that would clip asks, with the two settings as texts; the answer to use the
// new setting holds the loudest peak at full scale.
TEST_F(ProcessorRun, ClippingIsAskedAboutWhenNotSilent)
{
    setPreference(kConverterSilentPref, 0);
    addAudioAsset({"a.wav"}, {"-r 44100 -e signed -b 16 -c 1|synth 0.5 sine 441 vol 0.5"});
    setOutput('WAVE', 'NONE', 16, 0, 0);
    mSettings.mNormalizeEnabled = true;
    mSettings.mNormalizeSettings.mMethod = CNormalizeSettings::kMethodRMS;
    mUI.answer("normalizeWillClip", [](CMediaAssetProcessor* p) { p->continueAfterNormalizeWillClip(2); });
    run();
    EXPECT_EQ(hooksCalled(), std::vector<std::string>{"normalizeWillClip"});
    ASSERT_FALSE(mUI.mCalls.empty());
    for (const SHookCall& call : mUI.mCalls) {
        if (call.mHook == "normalizeWillClip") {
            EXPECT_EQ(call.mText, "0.0dB/100.0% -3.0dB/70.7%");
        }
    }
    EXPECT_NEAR(sMaximumAmplitude(out("a.wav")), 1.0f, 0.002f);
    EXPECT_EQ(mListener.countOf(kProcessorFinishedEventKind), 1);
}
