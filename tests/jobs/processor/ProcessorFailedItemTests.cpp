// An item that fails while it is being written, or while its chain is being built, leaves none of its
// files behind and is left out of 'Pro4', while the next item is written; the progress ends with
// everything done.
#include "ProcessorRunSupport.h"

#include "../../LogCapture.h"
#include "../../UnwritableFolder.h"

#include "library/CMediaFileMetadata.h"
#include "media/files/CMediaFile.h"
#include "media/files/CMediaFileRegistry.h"
#include "processing/plugins/CAudioPlugin.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

using namespace processortest;

namespace {

class ProcessorFailedItem : public ProcessorRunFixture
{
protected:
    // lib/<name>: two seconds of 16-bit 44.1 kHz stereo made by sox, added as an identified asset.
    void addStereo(const std::string& name)
    {
        sRun("sox -D -n -r 44100 -e signed -b 16 -c 2 '" + pathOf("lib/" + name) +
             "' synth 2 sine 300 sine 500 vol 0.5");
        addIdentifiedAsset(name);
    }
};

// Records the names of the files each 'Pro4' carries.
class CWrittenNames : public CProcessorRecordingListener
{
public:
    UInt64 handleEvent(const CEvent& event) override
    {
        if (event.getKind() == kProcessorItemWrittenEventKind) {
            const auto* files = static_cast<const TPtrArray<CMediaFile*>*>(
                event.getObjectParameter(kProcessorMediaFilesParameter));
            for (UInt32 i = 0; (files != nullptr) && (i < files->getCount()); i++)
                mNames.push_back(sUTF8((*files)[i]->getName()));
        }
        return CProcessorRecordingListener::handleEvent(event);
    }
    std::vector<std::string> mNames;
};

} // namespace

TEST_F(ProcessorFailedItem, NothingOfAFailedItemStaysAndTheNextIsWritten)
{
    struct SCase
    {
        const char* mName;
        bool mSplit;
        bool mRemoveSource; // the first source goes after the outputs were checked
        std::vector<std::string> mFailed;
        std::vector<std::string> mWritten;
    } cases[] = {
        {"a split output breaking down midway", true, false, {"a.L.wav", "a.R.wav"}, {"b.L.wav", "b.R.wav"}},
        {"an interleaved output breaking down midway", false, false, {"a.wav"}, {"b.wav"}},
        {"a source gone when its chain is built", false, true, {"a.wav"}, {"b.wav"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        TearDown();
        SetUp();
        addStereo("a.wav");
        addStereo("b.wav");
        if (c.mSplit) {
            mSettings.mSplitAudioFileOption = CMediaAssetProcessSettings::kSplitAlways;
            setPreference(kConverterSplitNamingSchemePref, 1);
        }
        if (!c.mRemoveSource)
            mSettings.mAudioPipeline.add(new CPassThroughPlugin(4));
        CWrittenNames listener;
        mProcessor = std::make_unique<CMediaAssetProcessor>();
        mProcessor->setup(&mUIInfo, &listener, &mSettings, mAssets, nullptr);
        ASSERT_TRUE(stepUntil(CMediaAssetProcessor::kStateBeginItems));
        if (c.mRemoveSource)
            std::filesystem::remove(pathOf("lib/a.wav"));
        CLogCapture capture;
        mProcessor->resume();
        runOn();
        std::string log = capture.take();

        EXPECT_EQ(listener.countOf(kProcessorFinishedEventKind), 1);
        for (const std::string& name : c.mFailed)
            EXPECT_FALSE(std::filesystem::exists(out(name))) << name << "\n" << log;
        for (const std::string& name : c.mWritten)
            EXPECT_TRUE(std::filesystem::exists(out(name))) << name << "\n" << log;
        EXPECT_EQ(listener.mNames, c.mWritten);
        // Whatever was begun is named in one line.
        EXPECT_LE(sCount(log, "removed the partly written file(s)"), 1u) << log;
        if (!c.mRemoveSource) {
            // It names the partial files that went, not the outputs' names, which they never took.
            size_t at = log.find("removed the partly written file(s) ");
            ASSERT_NE(at, std::string::npos) << log;
            std::string line = log.substr(at, log.find('\n', at) - at);
            for (const std::string& name : c.mFailed) {
                EXPECT_EQ(sCount(line, out("." + name + ".partial-")), 1u) << line;
                EXPECT_EQ(sCount(line, out(name)), 0u) << line;
            }
        }
        const CMediaAssetProcessorInternals& internals = mProcessor->getInternals();
        EXPECT_NEAR(internals.mDone.getSecondCount(), internals.mTotal.getSecondCount(), 0.001);
        EXPECT_NEAR(internals.mTotal.getSecondCount(), 4.0, 0.001);
    }
}

// A conversion that fails is told to the user through the processor's hook, with the item and the reason,
// unless the run is silent; the answer goes on with the next item or stops the run. Nothing of a failed
// item stays.
TEST_F(ProcessorFailedItem, AFailedConversionIsToldUnlessTheRunIsSilent)
{
    enum EFault { kUnwritableDestination, kUndecodableSource };
    struct SCase
    {
        const char* mName;
        EFault mFault;
        bool mSilent;
        bool mNormalise; // the fault then shows in the analysis
        UInt32 mAnswer;  // to the hook: 0 go on, 3 stop
        std::vector<std::string> mTold;
        std::vector<std::string> mWritten;
    } cases[] = {
        {"an unwritable destination, going on",
         kUnwritableDestination,
         false,
         false,
         0,
         {"a.wav", "b.wav"},
         {}},
        {"an unwritable destination, stopping", kUnwritableDestination, false, false, 3, {"a.wav"}, {}},
        {"an undecodable source", kUndecodableSource, false, false, 0, {"a.wav"}, {"b.wav"}},
        {"an undecodable source measured first", kUndecodableSource, false, true, 0, {"a.wav"}, {"b.wav"}},
        {"an undecodable source, stopping", kUndecodableSource, false, false, 3, {"a.wav"}, {}},
        {"an undecodable source in a silent run", kUndecodableSource, true, false, 0, {}, {"b.wav"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        TearDown();
        SetUp();
        setPreference(kConverterSilentPref, c.mSilent ? 1 : 0);
        mUI.answer("conversionFailed", [answer = c.mAnswer](CMediaAssetProcessor* p) {
            p->continueAfterConversionFailed(answer);
        });
        addStereo("a.wav");
        addStereo("b.wav");
        mSettings.mNormalizeEnabled = c.mNormalise;
        // Known to the library as the WAVE it was; its bytes are no audio file any more.
        if (c.mFault == kUndecodableSource)
            makeFile("lib/a.wav", std::string(4096, 'x'));
        std::unique_ptr<CUnwritableFolder> unwritable;
        std::string refusal;
        if (c.mFault == kUnwritableDestination) {
            unwritable = std::make_unique<CUnwritableFolder>(pathOf("out"));
            refusal = unwritable->getRefusal();
        }
        CLogCapture capture;
        run();
        std::string log = capture.take();
        unwritable.reset();

        EXPECT_EQ(processor().getState(), CMediaAssetProcessor::kStateFinished) << log;
        EXPECT_EQ(mListener.countOf(kProcessorFinishedEventKind), 1);
        std::vector<std::string> told;
        for (const SHookCall& call : mUI.mCalls) {
            if (call.mHook != "conversionFailed")
                continue;
            std::string what = call.mText.substr(0, call.mText.find(" | "));
            std::string reason = call.mText.substr(call.mText.find(" | ") + 3);
            told.push_back(what);
            // The reason in words: the system's own for the folder; for the source what became of it, not
            // the name of the code.
            if (c.mFault == kUnwritableDestination)
                EXPECT_EQ(reason, refusal);
            else
                EXPECT_EQ(reason,
                          "the audio in the file could not be read; the file may be damaged or incomplete");
            EXPECT_EQ(reason.find("Domain:"), std::string::npos) << reason;
            EXPECT_EQ(reason.find("Error"), std::string::npos) << reason;
        }
        EXPECT_EQ(told, c.mTold) << log;
        // The code itself stays in the log, with the item it failed, told or not.
        if (c.mFault == kUndecodableSource) {
            EXPECT_EQ(sCount(log, "Media File Could Not Read Audio Track Error ('MFil' 4)"), 1u) << log;
            EXPECT_EQ(sCount(log, "converting a.wav"), 1u) << log;
        }
        for (const std::string name : {"a.wav", "b.wav"}) {
            bool written = std::find(c.mWritten.begin(), c.mWritten.end(), name) != c.mWritten.end();
            EXPECT_EQ(std::filesystem::exists(out(name)), written) << name << "\n" << log;
        }
        EXPECT_FALSE(std::filesystem::exists(out("a.wav")));
    }
}

// A split set one of whose files holds more bits than the first file, whose depth the set is read at, is
// refused before anything is written: the window says why, the log names the file, and the next item is
// written.
TEST_F(ProcessorFailedItem, ASplitSetWithAFileOfMoreBitsIsRefusedByName)
{
    sRun("cd '" + pathOf("lib") +
         "' && sox -D -n -r 44100 -e signed -b 16 -c 1 w.L.wav synth 1 sine 300 vol 0.5"
         " && sox -D -n -r 44100 -e signed -b 24 -c 1 w.R.wav synth 1 sine 500 vol 0.5");
    CMediaAsset* set = new CMediaAsset(*mLibrary);
    set->addFileMediaInfo(identifyLibraryFile("w.L.wav"));
    set->addFileMediaInfo(identifyLibraryFile("w.R.wav"));
    set->setAudioChannelMap(0, 2);
    mAssets.add(set);
    addStereo("b.wav");
    mSettings.mSplitAudioFileOption = CMediaAssetProcessSettings::kSplitInterleaved;
    setPreference(kConverterSilentPref, 0);
    mUI.answer("conversionFailed", [](CMediaAssetProcessor* p) { p->continueAfterConversionFailed(0); });
    CLogCapture capture;
    run();
    const std::string log = capture.take();

    EXPECT_EQ(processor().getState(), CMediaAssetProcessor::kStateFinished) << log;
    const std::vector<std::string> told = mUI.textsOf("conversionFailed");
    ASSERT_EQ(told.size(), 1u) << log;
    EXPECT_NE(told[0].find("holds more bits than its first file"), std::string::npos) << told[0];
    const size_t named = log.find("reading w.R.wav (");
    ASSERT_NE(named, std::string::npos) << log;
    EXPECT_NE(log.find("24 bits", named), std::string::npos) << log;
    EXPECT_FALSE(std::filesystem::exists(out("w.wav")));
    EXPECT_TRUE(std::filesystem::exists(out("b.wav"))) << log;
}
