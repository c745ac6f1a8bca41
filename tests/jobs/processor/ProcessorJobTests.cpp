#include "../../WaitUntil.h"
#include "ProcessorTestSupport.h"

#include "../../LogCapture.h"

#include "framework/CHYApplication.h"
#include "platform/FileSystemNames.h"
#include "toolbox/CLogFile.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>

using namespace processortest;

namespace {

// The alert mode in force whenever an error line is logged, while a test listens.
std::vector<SInt32>* sAlertModesSeen = nullptr;

void sRecordAlertMode(const CString&, void*)
{
    if (sAlertModesSeen != nullptr)
        sAlertModesSeen->push_back(CHYApplication::getAlertMode());
}

class CAlertModeRecorder
{
public:
    CAlertModeRecorder()
    {
        static bool sRegistered = false;
        if (!sRegistered) {
            addErrorLogProc(sRecordAlertMode, nullptr);
            sRegistered = true;
        }
        sAlertModesSeen = &mModes;
    }
    ~CAlertModeRecorder() { sAlertModesSeen = nullptr; }
    std::vector<SInt32> mModes;
};

} // namespace

using ProcessorJob = ProcessorFixture;

TEST_F(ProcessorJob, StartsWithTheAssetCountAndEndsExactlyOnce)
{
    struct SCase
    {
        size_t mAssets;
        const char* mText;
    } cases[] = {{1, "Processing 1 asset"}, {3, "Processing 3 assets"}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mText);
        mProcessor.reset();
        mListener.mEvents.clear();
        mAssets = CMediaAssetArray();
        // Assets without files are passed over without a word, so the run ends at once.
        for (size_t i = 0; i < c.mAssets; i++)
            addAsset({});
        run();
        ASSERT_EQ(mListener.mEvents.size(), 2u);
        EXPECT_EQ(mListener.mEvents[0].mKind, kProcessorStartedEventKind);
        EXPECT_EQ(mListener.mEvents[0].mText, c.mText);
        EXPECT_EQ(mListener.mEvents[1].mKind, kProcessorFinishedEventKind);
        EXPECT_FALSE(processor().isRunning());
        EXPECT_TRUE(hooksCalled().empty());
    }
}

TEST_F(ProcessorJob, AnEmptyStartEndsAtOnce)
{
    EXPECT_EQ(processor().start(), kNoError);
    ASSERT_EQ(mListener.mEvents.size(), 1u);
    EXPECT_EQ(mListener.mEvents[0].mKind, kProcessorFinishedEventKind);
    EXPECT_EQ(processor().getState(), CMediaAssetProcessor::kStateFinished);
    EXPECT_FALSE(processor().isRunning());
}

TEST_F(ProcessorJob, ASecondStartCleansUpSilently)
{
    // The first run waits for a destination folder nobody chooses.
    addAsset({"a.wav"});
    mSettings.mDestFolder = folderAt("gone");
    run();
    ASSERT_EQ(hooksCalled(), std::vector<std::string>{"chooseFolder"});
    ASSERT_FALSE(processor().getInternals().mAssetRecords.empty());

    // The second goes to a folder that exists: the first run's records go without an end event.
    mSettings.mDestFolder = folderAt("out");
    run();
    std::vector<OSType> kinds;
    for (const SEventRecord& event : mListener.mEvents)
        kinds.push_back(event.mKind);
    EXPECT_EQ(kinds, (std::vector<OSType>{kProcessorStartedEventKind, kProcessorStartedEventKind,
                                          kProcessorFinishedEventKind}));
    // The second run converts the asset, whose file is no audio.
    EXPECT_EQ(hooksCalled(), (std::vector<std::string>{"chooseFolder", "conversionFailed"}));
}

TEST_F(ProcessorJob, AnAnswerWhileNotWaitingStillSetsTheStateAndWakesTheJob)
{
    addAsset({"a.wav"});
    ASSERT_EQ(processor().start(), kNoError);
    processor().pause();
    // Parked at state 0, nothing happens.
    platform::runMainLoopUntil([] { return false; }, 0.05);
    EXPECT_EQ(processor().getState(), CMediaAssetProcessor::kStatePreflightAsset);

    processor().continueAfterNameCollision(0);
    EXPECT_EQ(processor().getState(), CMediaAssetProcessor::kStateBeginItems);
    runOn();
    EXPECT_EQ(processor().getState(), CMediaAssetProcessor::kStateFinished);
    EXPECT_EQ(mListener.countOf(kProcessorFinishedEventKind), 1);
}

TEST_F(ProcessorJob, ContinueFunctions)
{
    constexpr SInt32 kUnchanged = -1;
    constexpr SInt32 kEnded = CMediaAssetProcessor::kStateFinished;
    struct SCase
    {
        const char* mName;
        std::function<void(CMediaAssetProcessor&)> mAnswer;
        SInt32 mExpected;
    } cases[] = {
        {"skipAsset", [](CMediaAssetProcessor& p) { p.skipAsset(); },
         CMediaAssetProcessor::kStateAcceptAsset},
        {"skipItem", [](CMediaAssetProcessor& p) { p.skipItem(); }, CMediaAssetProcessor::kStateCommitItems},
        {"delete or overwrite: skip",
         [](CMediaAssetProcessor& p) { p.continueAfterDeleteOrOverwriteAlert(2); },
         CMediaAssetProcessor::kStateCommitItems},
        {"delete or overwrite: stop",
         [](CMediaAssetProcessor& p) { p.continueAfterDeleteOrOverwriteAlert(3); }, kEnded},
        {"choose folder: cancelled",
         [](CMediaAssetProcessor& p) { p.continueAfterChooseFolder(true, CFolderX()); },
         CMediaAssetProcessor::kStateCommitItems},
        {"choose folder: chosen",
         [](CMediaAssetProcessor& p) { p.continueAfterChooseFolder(false, CFolderX()); },
         CMediaAssetProcessor::kStateFolderStructure},
        {"file exists: replace", [](CMediaAssetProcessor& p) { p.continueAfterFileExists(1, false); },
         CMediaAssetProcessor::kStateCheckReplaceableOutputs},
        {"file exists: skip", [](CMediaAssetProcessor& p) { p.continueAfterFileExists(2, true); },
         CMediaAssetProcessor::kStateCommitItems},
        {"file exists: stop", [](CMediaAssetProcessor& p) { p.continueAfterFileExists(3, false); }, kEnded},
        {"file exists: unknown answer", [](CMediaAssetProcessor& p) { p.continueAfterFileExists(7, false); },
         kUnchanged},
        {"name collision: continue", [](CMediaAssetProcessor& p) { p.continueAfterNameCollision(0); },
         CMediaAssetProcessor::kStateBeginItems},
        {"name collision: stop", [](CMediaAssetProcessor& p) { p.continueAfterNameCollision(3); }, kEnded},
        {"name collision: unknown answer", [](CMediaAssetProcessor& p) { p.continueAfterNameCollision(1); },
         kUnchanged},
        {"unsupported format: retry", [](CMediaAssetProcessor& p) { p.continueAfterUnsupportedFormat(0); },
         CMediaAssetProcessor::kStateCarryVideo},
        {"unsupported format: skip", [](CMediaAssetProcessor& p) { p.continueAfterUnsupportedFormat(2); },
         CMediaAssetProcessor::kStateAcceptAsset},
        {"unsupported format: unknown answer",
         [](CMediaAssetProcessor& p) { p.continueAfterUnsupportedFormat(1); }, kUnchanged},
        {"normalize will clip: clip-free",
         [](CMediaAssetProcessor& p) { p.continueAfterNormalizeWillClip(2); },
         CMediaAssetProcessor::kStateSetUpProcessing},
        {"normalize will clip: keep", [](CMediaAssetProcessor& p) { p.continueAfterNormalizeWillClip(1); },
         CMediaAssetProcessor::kStateSetUpProcessing},
        {"normalize will clip: stop", [](CMediaAssetProcessor& p) { p.continueAfterNormalizeWillClip(0); },
         kEnded},
        {"normalize will clip: unknown answer",
         [](CMediaAssetProcessor& p) { p.continueAfterNormalizeWillClip(5); }, kUnchanged},
    };
    addAsset({"a.wav"});
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        mProcessor.reset();
        mListener.mEvents.clear();
        ASSERT_EQ(processor().start(), kNoError);
        processor().pause();
        SInt32 before = processor().getState();
        c.mAnswer(processor());
        EXPECT_EQ(processor().getState(), (c.mExpected == kUnchanged) ? before : c.mExpected);
        EXPECT_EQ(mListener.countOf(kProcessorFinishedEventKind), (c.mExpected == kEnded) ? 1 : 0);
    }
}

TEST_F(ProcessorJob, SilentRefusalsWriteOneErrorLineEach)
{
    struct SCase
    {
        const char* mName;
        std::function<void()> mSetUp;
        std::vector<std::string> mExpected;
    } cases[] = {
        {"no audio",
         [this] { addAsset({"a.wav"}, 2, 10, 'NONE', false); },
         {"Asset \"a.wav\" has no audio, skipping"}},
        {"protected",
         [this] { addAsset({"a.wav"}, 2, 10, 'drms'); },
         {"Asset \"a.wav\" is protected by Apple DRM, skipping"}},
        {"missing",
         [this] { addAsset({"a.wav"}, 2, 10, 'NONE', true, false); },
         {"Asset \"a.wav\" is missing or not online"}},
        {"format not supported",
         [this] {
             setPreference(kConverterAutoBoundOutputFormatPref, 0);
             mSettings.mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0)->setBits(64);
             addAsset({"a.wav"});
         },
         {"Output format not supported for a.wav, Skipping\n          Source Format: WAVE",
          "\n          Dest Format: WAVE"}},
        {"no extension set",
         [this] {
             mSettings.mSplitAudioFileOption = CMediaAssetProcessSettings::kSplitAlways;
             addAsset({"a.wav"}, 3);
         },
         {"No extension set defined for 3 channels."}},
        {"same as source",
         [this] {
             mSettings.mDestFolderOption = CMediaAssetProcessSettings::kDestinationSameAsSource;
             mSettings.mNamingOption = 3;
             addAsset({"a.wav"});
         },
         {"Destination file same as source file: \"a.wav\", skipping"}},
        {"same as sources",
         [this] {
             mSettings.mDestFolderOption = CMediaAssetProcessSettings::kDestinationSameAsSource;
             mSettings.mNamingOption = 3;
             setPreference(kConverterSplitNamingSchemePref, 1);
             addAsset({"Rain.L.wav", "Rain.R.wav"});
         },
         {"Destination files same as source files: \"Rain.L.wav, Rain.R.wav\", skipping"}},
        {"exists",
         [this] {
             makeFile("out/a.wav", "old");
             addAsset({"a.wav"});
         },
         {"Destination file \"a.wav\" exists, skipping"}},
        {"exists and locked",
         [this] {
             makeFile("out/a.wav", "old");
             ::chmod(pathOf("out/a.wav").c_str(), 0444);
             addAsset({"a.wav"});
         },
         {"Destination file \"a.wav\" exists and is locked, skipping"}},
        {"exist",
         [this] {
             setPreference(kConverterSplitNamingSchemePref, 1);
             makeFile("out/Rain.L.wav", "old");
             makeFile("out/Rain.R.wav", "old");
             addAsset({"Rain.L.wav", "Rain.R.wav"});
         },
         {"Destination files \"Rain.L.wav, Rain.R.wav\" exist, skipping"}},
        {"exist and are locked",
         [this] {
             setPreference(kConverterSplitNamingSchemePref, 1);
             makeFile("out/Rain.L.wav", "old");
             makeFile("out/Rain.R.wav", "old");
             ::chmod(pathOf("out/Rain.R.wav").c_str(), 0444);
             addAsset({"Rain.L.wav", "Rain.R.wav"});
         },
         {"Destination files \"Rain.L.wav, Rain.R.wav\" exist and are locked, skipping"}},
        {"collision",
         [this] {
             addAsset({"a.wav"});
             addAsset({"a.aif"});
         },
         {"Multiple destination files will have the same name: {out}/a.wav, stopping"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        TearDown();
        SetUp();
        setPreference(kConverterSilentPref, 1);
        c.mSetUp();
        CHYApplication::setAlertMode(CHYApplication::kAlertModeLogFileOnly);
        CAlertModeRecorder alertModes;
        CLogCapture capture;
        run();
        std::string log = capture.take();
        EXPECT_EQ(sCount(log, "*** ERROR ***"), 1u) << log;
        for (std::string expected : c.mExpected) {
            // The test's folder is made anew for every case.
            if (size_t at = expected.find("{out}"); at != std::string::npos)
                expected.replace(at, 5, pathOf("out"));
            EXPECT_NE(log.find(expected), std::string::npos) << expected << "\n" << log;
        }
        EXPECT_EQ(mListener.countOf(kProcessorFinishedEventKind), 1);
        EXPECT_TRUE(hooksCalled().empty());
        // Alerts of the step went to the log window; the mode before the run is back.
        EXPECT_EQ(alertModes.mModes, std::vector<SInt32>{CHYApplication::kAlertModeLogWindow});
        EXPECT_EQ(CHYApplication::getAlertMode(), CHYApplication::kAlertModeLogFileOnly);
    }
}

// The question comes once for each source of a count without split extensions: each names its source's
// files, or three alike would leave the user guessing which output was left out.
TEST_F(ProcessorJob, TheQuestionAboutMissingSplitExtensionsNamesItsSource)
{
    mSettings.mSplitAudioFileOption = CMediaAssetProcessSettings::kSplitAlways;
    addAsset({"Choir.wav"}, 3);
    addAsset({"Brass.wav"}, 3);
    addAsset({"Rain.L.wav", "Rain.C.wav", "Rain.R.wav"}, 3);
    mUI.answer("noExtensionSetDefined", [](CMediaAssetProcessor* p) { p->skipItem(); });

    run();

    EXPECT_EQ(mUI.textsOf("noExtensionSetDefined"),
              (std::vector<std::string>{"3 | Choir.wav", "3 | Brass.wav",
                                        "3 | Rain.L.wav, Rain.C.wav, Rain.R.wav"}));
    EXPECT_EQ(mListener.countOf(kProcessorFinishedEventKind), 1);
}

// Stop, answered to the first of those questions, ends the run: no question follows it.
TEST_F(ProcessorJob, StopAnsweredToAMissingSplitExtensionEndsTheRun)
{
    mSettings.mSplitAudioFileOption = CMediaAssetProcessSettings::kSplitAlways;
    addAsset({"Choir.wav"}, 3);
    addAsset({"Brass.wav"}, 3);
    addAsset({"Rain.L.wav", "Rain.C.wav", "Rain.R.wav"}, 3);
    mUI.answer("noExtensionSetDefined", [](CMediaAssetProcessor* p) { p->stopAfterQuestion(); });

    run();

    EXPECT_EQ(mUI.textsOf("noExtensionSetDefined"), (std::vector<std::string>{"3 | Choir.wav"}));
    EXPECT_EQ(mListener.countOf(kProcessorFinishedEventKind), 1);
}

// Outputs are found to meet as the disk that holds them finds names: on a memory card's FAT "Take.wav"
// and "take.wav" are one file, and the later output would replace the earlier. The disk's rule is the
// test's own: no such disk is mounted.
TEST_F(ProcessorJob, OutputsWhoseNamesDifferOnlyInCaseMeetOnADiskThatIgnoresCase)
{
    const struct
    {
        const char* mName;
        platform::NameCaseRule mRule;
        bool mMeet;
    } cases[] = {
        {"a disk that ignores case", [](const std::string&) { return true; }, true},
        {"a disk that tells case apart", [](const std::string&) { return false; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        TearDown();
        SetUp();
        platform::setNameCaseRule(c.mRule);
        setPreference(kConverterSilentPref, 1);
        for (const char* name : {"Take.wav", "take.wav", "Über.wav", "über.wav"})
            addAsset({name});
        CLogCapture capture;
        run();
        platform::setNameCaseRule(nullptr);
        std::string log = capture.take();
        const std::string line = "Multiple destination files will have the same name: ";
        EXPECT_EQ(log.find(line + pathOf("out/take.wav") + ", stopping") != std::string::npos, c.mMeet)
            << log;
        EXPECT_EQ(log.find(line + pathOf("out/über.wav") + ", stopping") != std::string::npos, c.mMeet)
            << log;
        EXPECT_EQ(mListener.countOf(kProcessorFinishedEventKind), 1);
    }
}

TEST_F(ProcessorJob, AnswersForAllExistingFilesDoNotAnswerLockedOnesAndTheOtherWayRound)
{
    struct SCase
    {
        const char* mName;
        UInt32 mAnswer;
        bool mFirstLocked;
    } cases[] = {
        {"replace all existing, then a locked file", kProcessorFileExistsReplace, false},
        {"skip all existing, then a locked file", kProcessorFileExistsSkip, false},
        {"replace all locked, then an existing file", kProcessorFileExistsReplace, true},
        {"skip all locked, then an existing file", kProcessorFileExistsSkip, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        TearDown();
        SetUp();
        // Two assets of each kind: the first of a kind is asked, the second answered by the flag.
        std::vector<std::string> kinds = c.mFirstLocked ? std::vector<std::string>{"l1", "l2", "e1", "e2"}
                                                        : std::vector<std::string>{"e1", "e2", "l1", "l2"};
        for (const std::string& name : kinds) {
            makeFile("out/" + name + ".wav", "old");
            if (name[0] == 'l')
                ::chmod(pathOf("out/" + name + ".wav").c_str(), 0444);
            addAsset({name + ".wav"});
        }
        UInt32 answer = c.mAnswer;
        mUI.answer("fileAlreadyExists",
                   [answer](CMediaAssetProcessor* p) { p->continueAfterFileExists(answer, true); });
        mUI.answer("fileIsLocked",
                   [answer](CMediaAssetProcessor* p) { p->continueAfterFileExists(answer, true); });
        run();
        std::vector<std::string> expected =
            c.mFirstLocked ? std::vector<std::string>{"fileIsLocked", "fileAlreadyExists"}
                           : std::vector<std::string>{"fileAlreadyExists", "fileIsLocked"};
        // The questions about existing files (the replaced assets' files, no audio, fail to convert).
        std::vector<std::string> asked;
        for (const std::string& hook : hooksCalled())
            if (hook != "conversionFailed")
                asked.push_back(hook);
        EXPECT_EQ(asked, expected);
        // Outputs to be replaced are converted (and fail); skipped ones are not. Either way the files
        // stay as they were: no whole new output took their place.
        EXPECT_EQ(mUI.countOf("conversionFailed"), (c.mAnswer == kProcessorFileExistsSkip) ? 0 : 4);
        for (const std::string& name : kinds)
            EXPECT_EQ(contentsOf("out/" + name + ".wav"), "old") << name;
        EXPECT_EQ(mListener.countOf(kProcessorFinishedEventKind), 1);
    }
}

TEST_F(ProcessorJob, AFormatTheCodecCannotEncodeIsBentOrRefusedByPreference)
{
    struct SCase
    {
        SInt32 mAutoBound;
        bool mAccepted;
    } cases[] = {{1, true}, {0, false}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mAutoBound);
        TearDown();
        SetUp();
        setPreference(kConverterAutoBoundOutputFormatPref, c.mAutoBound);
        mSettings.mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0)->setBits(64);
        addAsset({"a.wav"});
        ASSERT_EQ(stepUntil(CMediaAssetProcessor::kStateBeginOutputSetup), c.mAccepted);
        if (c.mAccepted) {
            const CMediaAssetProcessorAsset& record = *processor().getInternals().mAssetRecords[0];
            EXPECT_EQ(record.mOutputTrack->getBits(), 32) << "bent to the deepest the codec writes";
            EXPECT_FLOAT_EQ(record.mOutputTrack->getSampleRate(), 44100.0f) << "rate 0 is the source's";
            EXPECT_EQ(record.mOutputTrack->getChannelMap(), 2) << "map 0 is the source's";
        } else {
            EXPECT_EQ(hooksCalled(), std::vector<std::string>{"formatNotSupported"});
        }
    }
}

TEST_F(ProcessorJob, GoingOnAfterTheFormatQuestionAsksAgainWhileTheFormatStaysUnwritable)
{
    // 64-bit integer WAVE cannot be written; the answer "go on" is tried with the format as the sheet
    // left it. Unedited it is asked about again; edited to 24 bits the asset is taken.
    setPreference(kConverterAutoBoundOutputFormatPref, 0);
    mSettings.mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0)->setBits(64);
    addAsset({"a.wav"});
    ASSERT_FALSE(stepUntil(CMediaAssetProcessor::kStateBeginOutputSetup));
    ASSERT_EQ(hooksCalled(), std::vector<std::string>{"formatNotSupported"});

    processor().continueAfterUnsupportedFormat(0);
    processor().pause();
    ASSERT_FALSE(stepUntil(CMediaAssetProcessor::kStateBeginOutputSetup));
    EXPECT_EQ(processor().getState(), CMediaAssetProcessor::kStateWaiting);
    ASSERT_EQ(hooksCalled(), (std::vector<std::string>{"formatNotSupported", "formatNotSupported"}));

    processor().getInternals().mCurrentAsset->mOutputFormat.getAudioTrackMediaInfoAtIndex(0)->setBits(24);
    processor().continueAfterUnsupportedFormat(0);
    processor().pause();
    ASSERT_TRUE(stepUntil(CMediaAssetProcessor::kStateBeginOutputSetup));
    EXPECT_EQ(hooksCalled().size(), 2u);
    ASSERT_EQ(processor().getInternals().mAssetRecords.size(), 1u);
    EXPECT_EQ(processor().getInternals().mAssetRecords[0]->mOutputTrack->getBits(), 24);
}

TEST_F(ProcessorJob, TheTotalCountsAnAssetTwiceWhenItNeedsAnalysis)
{
    struct SCase
    {
        const char* mName;
        bool mNormalize;
        Float32 mStoredPeak;
        Float32 mExpectedTotal;
    } cases[] = {
        {"no normalising", false, -1.0f, 10.0f},
        {"normalising a measured asset", true, 0.5f, 10.0f},
        {"normalising an asset never measured", true, -1.0f, 20.0f},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        TearDown();
        SetUp();
        mSettings.mNormalizeEnabled = c.mNormalize;
        CMediaAsset* asset = addAsset({"a.wav"});
        asset->getFileMediaInfoAtIndex(0)->getAudioTrackMediaInfoAtIndex(0)->setPeakValue(c.mStoredPeak);
        ASSERT_TRUE(stepUntil(CMediaAssetProcessor::kStateBeginOutputSetup));
        EXPECT_FLOAT_EQ(processor().getInternals().mTotal.getSecondCount(), c.mExpectedTotal);
    }
}

TEST_F(ProcessorJob, ReplacingNeverDeletesAnotherAssetsSource)
{
    // Written beside the sources: b.aif's output b.wav is the source of the other asset, and exists.
    mSettings.mDestFolderOption = CMediaAssetProcessSettings::kDestinationSameAsSource;
    addAsset({"b.aif"});
    addAsset({"b.wav"});
    mUI.answer("fileAlreadyExists", [](CMediaAssetProcessor* p) {
        p->continueAfterFileExists(kProcessorFileExistsReplace, true);
    });
    mUI.answer("overwritingSourceFile", [](CMediaAssetProcessor* p) {
        p->continueAfterDeleteOrOverwriteAlert(kProcessorFileExistsSkip);
    });
    run();
    EXPECT_TRUE(std::filesystem::exists(pathOf("lib/b.wav")));
    EXPECT_EQ(contentsOf("lib/b.wav"), "not audio");
    // Both assets are told that their output is a source (b.wav's own output is itself).
    EXPECT_EQ(hooksCalled(), (std::vector<std::string>{"overwritingSourceFile", "overwritingSourceFile"}));
    const std::vector<std::string> told = mUI.textsOf("overwritingSourceFile");
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0], "b.wav");
    // The progress sheet is up from the run's first step, before any question of its set-up.
    ASSERT_FALSE(mUI.mCalls.empty());
    EXPECT_EQ(mUI.mCalls[0].mHook, "showSheet");
    EXPECT_EQ(mListener.countOf(kProcessorFinishedEventKind), 1);
}

TEST_F(ProcessorJob, SilenceIsReadAtEveryStep)
{
    // Asked while not silent, the output is to be replaced; silent by the time it is deleted, the
    // failure is logged, not asked.
    makeFolder("out/a.wav");
    makeFile("out/a.wav/inside", "x");
    addAsset({"a.wav"});
    mUI.answer("fileAlreadyExists", [this](CMediaAssetProcessor* p) {
        setPreference(kConverterSilentPref, 1);
        p->continueAfterFileExists(kProcessorFileExistsReplace, false);
    });
    CLogCapture capture;
    run();
    std::string log = capture.take();
    EXPECT_EQ(hooksCalled(), std::vector<std::string>{"fileAlreadyExists"});
    // The removal logs its own failure where it happens; the processor adds one line of its own.
    EXPECT_EQ(sCount(log, "Can't delete file \"a.wav\" error "), 1u) << log;
    EXPECT_NE(log.find(", skipping."), std::string::npos) << log;
    EXPECT_TRUE(std::filesystem::exists(pathOf("out/a.wav/inside")));
}

TEST_F(ProcessorJob, AMissingDestinationIsAskedForEvenWhenSilent)
{
    setPreference(kConverterSilentPref, 1);
    mSettings.mDestFolder = folderAt("deleted");
    makeFolder("chosen");
    addAsset({"a.wav"});
    CFolderX chosen = folderAt("chosen");
    mUI.answer("chooseFolder",
               [chosen](CMediaAssetProcessor* p) { p->continueAfterChooseFolder(false, chosen); });
    ASSERT_EQ(processor().start(), kNoError);
    platform::runMainLoopUntil(
        [this] { return processor().getState() >= CMediaAssetProcessor::kStateBeginItems; },
        testwait::kDefaultTimeoutSeconds);
    EXPECT_EQ(hooksCalled(), std::vector<std::string>{"chooseFolder"});
    runOn();
    EXPECT_EQ(mListener.countOf(kProcessorFinishedEventKind), 1);
}

TEST_F(ProcessorJob, ACancelledFolderChoiceCountsTheAssetAsDone)
{
    mSettings.mDestFolder = folderAt("deleted");
    addAsset({"a.wav"});
    mUI.answer("chooseFolder",
               [](CMediaAssetProcessor* p) { p->continueAfterChooseFolder(true, CFolderX()); });
    run();
    EXPECT_EQ(hooksCalled(), std::vector<std::string>{"chooseFolder"});
    // The run's times stay as they ended: the asset's duration is all done.
    EXPECT_FLOAT_EQ(processor().getInternals().mDone.getSecondCount(), 10.0f);
    EXPECT_FLOAT_EQ(processor().getInternals().mTotal.getSecondCount(), 10.0f);
    EXPECT_EQ(mListener.countOf(kProcessorFinishedEventKind), 1);
}

TEST_F(ProcessorJob, EveryRefusedAssetEndsTheRunWithAllItsWorkDoneOrGone)
{
    // Refused before its items exist, with the normalising that would have read it twice; refused with
    // its items (an output that exists), measured first as well.
    struct SCase
    {
        const char* mName;
        std::function<void()> mSetUp;
    };
    const std::vector<SCase> cases = {
        {"no extension set",
         [this] {
             mSettings.mSplitAudioFileOption = CMediaAssetProcessSettings::kSplitAlways;
             addAsset({"a.wav"}, 3);
         }},
        {"output exists",
         [this] {
             makeFile("out/a.wav", "old");
             addAsset({"a.wav"});
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        TearDown();
        SetUp();
        setPreference(kConverterSilentPref, 1);
        mSettings.mNormalizeEnabled = true;
        c.mSetUp();
        run();
        const CMediaAssetProcessorInternals& internals = processor().getInternals();
        EXPECT_FLOAT_EQ(internals.mDone.getSecondCount(), internals.mTotal.getSecondCount());
        EXPECT_EQ(mListener.countOf(kProcessorFinishedEventKind), 1);
    }
}

TEST_F(ProcessorJob, TheInterfaceRecordIsCopiedWithItsObjectsKeptUntilTheJobGoes)
{
    static std::map<void*, int> sHeld;
    sHeld.clear();
    SMediaAssetProcessorUIHooks hooks = CMediaAssetProcessorUI::getHooks();
    hooks.mRetainObject = [](void* object) { sHeld[object]++; };
    hooks.mReleaseObject = [](void* object) { sHeld[object]--; };
    CMediaAssetProcessorUI::setHooks(hooks);

    int controller = 0, window = 0;
    mUIInfo.mController = &controller;
    mUIInfo.mWindow = &window;
    processor();
    EXPECT_EQ(sHeld, (std::map<void*, int>{{&controller, 1}, {&window, 1}}))
        << "no window controller to keep";
    // The job asks with its own copy, which the interface may change (the sheet time).
    addAsset({"a.wav"});
    mSettings.mDestFolder = folderAt("gone");
    SMediaAssetProcessorUIInfo* seen = nullptr;
    static SMediaAssetProcessorUIInfo** sSeen = &seen;
    hooks.mChooseFolder = [](SMediaAssetProcessorUIInfo* info, CMediaAssetProcessor*) { *sSeen = info; };
    CMediaAssetProcessorUI::setHooks(hooks);
    mProcessor.reset();
    ASSERT_EQ(processor().start(), kNoError);
    platform::runMainLoopUntil([&seen] { return seen != nullptr; }, testwait::kDefaultTimeoutSeconds);
    ASSERT_NE(seen, nullptr);
    EXPECT_NE(seen, &mUIInfo);
    EXPECT_EQ(seen->mController, &controller);
    mProcessor.reset();
    EXPECT_EQ(sHeld, (std::map<void*, int>{{&controller, 0}, {&window, 0}}));
}

TEST_F(ProcessorJob, TheProgressEventCarriesTheLiveFieldsAndIsThrottled)
{
    addAsset({"a.wav"});
    CMediaAssetProcessorInternals& internals = processor().getInternals();
    std::vector<std::string> phases;
    struct SProgressListener : CEventHandler
    {
        UInt64 handleEvent(const CEvent& event) override
        {
            if (event.getKind() == kProcessorProgressEventKind) {
                mPhases.push_back(sUTF8(*static_cast<const CString*>(event.getObjectParameter('Pro7'))));
                mDone.push_back(
                    static_cast<const CTimeInfo*>(event.getObjectParameter('Pro4'))->getSecondCount());
                mIndex.push_back(UInt32(event.getParameter('Pro2', kEventParameterTypeUInt32, 4)));
            }
            return 0;
        }
        std::vector<std::string> mPhases;
        std::vector<Float32> mDone;
        std::vector<UInt32> mIndex;
    } listener;
    internals.mListener = &listener;

    internals.mPhaseText = CString("Analyzing...");
    internals.mDone = CTimeInfo(1.0f);
    internals.setProgressItem(mAssets[0], 3, 5);
    internals.sendProgress(false);
    // Changed afterwards, the fields are what the next delivery shows; a second send within 0.1 s is held
    // back unless forced.
    internals.mPhaseText = CString("Processing...");
    internals.mDone = CTimeInfo(2.0f);
    internals.sendProgress(false);
    internals.sendProgress(true);
    EXPECT_EQ(listener.mPhases, (std::vector<std::string>{"Analyzing...", "Processing..."}));
    EXPECT_EQ(listener.mDone, (std::vector<Float32>{1.0f, 2.0f}));
    EXPECT_EQ(listener.mIndex, (std::vector<UInt32>{3, 3}));
}

TEST_F(ProcessorJob, OutputRatesResolveAgainstTheSource)
{
    struct SCase
    {
        const char* mName;
        Float32 mRateCode;
        bool mForced;
        SInt32 mForcedOption;
        Float32 mExpectedTrackRate;
        Float32 mExpectedProcessingRate;
    } cases[] = {
        {"0 is the source's rate", 0, false, 0, 44100, 44100},
        {"a negative code pulls down", -2, false, 0, 44100 * 1000.0f / 1001.0f, 44100 * 1000.0f / 1001.0f},
        {"a negative code pulls up", -4, false, 0, 44100 * 1001.0f / 1000.0f, 44100 * 1001.0f / 1000.0f},
        {"a rate is a rate", 48000, false, 0, 48000, 48000},
        // Stamped after conversion: the file says 96 kHz, the audio is converted to 48 kHz.
        {"forced after conversion", 48000, true, 1, 96000, 48000},
        // Read as if the source had the forced rate: the output keeps the rate asked for.
        {"forced before conversion", 48000, true, 0, 48000, 48000},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        TearDown();
        SetUp();
        mSettings.mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0)->setSampleRate(c.mRateCode);
        mSettings.mForceSampleRateEnabled = c.mForced;
        mSettings.mForceSampleRateOption = c.mForcedOption;
        mSettings.mForceSampleRateSampleRate = 96000;
        addAsset({"a.wav"});
        ASSERT_TRUE(stepUntil(CMediaAssetProcessor::kStateBeginOutputSetup));
        const CMediaAssetProcessorAsset& record = *processor().getInternals().mAssetRecords[0];
        EXPECT_FLOAT_EQ(record.mOutputTrack->getSampleRate(), c.mExpectedTrackRate);
        EXPECT_FLOAT_EQ(record.mProcessingRate, c.mExpectedProcessingRate);
    }
}
