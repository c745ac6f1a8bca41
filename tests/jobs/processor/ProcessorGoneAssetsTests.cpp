// An asset that leaves the database while a run goes on (another window removes it, an update or a replaced
// library deletes it) between two of the run's steps: its outputs are left out, nothing of them stays, the
// next asset is written, and the progress ends with everything done.
#include "ProcessorRunSupport.h"

#include "../../LogCapture.h"

#include <filesystem>

using namespace processortest;

namespace {

class ProcessorGoneAssets : public ProcessorRunFixture
{
};

TEST_F(ProcessorGoneAssets, AnAssetThatGoesMidRunIsLeftOutAndTheNextIsWritten)
{
    const struct
    {
        const char* mName;
        bool mNormalize;
        // The step of the first asset's work before which it goes, after this many more steps in it.
        SInt32 mState;
        int mMoreSteps;
    } cases[] = {
        {"while its outputs are set up", false, CMediaAssetProcessor::kStateFolderStructure, 0},
        {"before it is measured", true, CMediaAssetProcessor::kStateSetUpAnalysis, 0},
        {"while it is measured", true, CMediaAssetProcessor::kStateAnalyseSlice, 1},
        {"before it is written", false, CMediaAssetProcessor::kStateSetUpProcessing, 0},
        {"while it is written", false, CMediaAssetProcessor::kStateProcessSlice, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        TearDown();
        SetUp();
        for (const char* name : {"a.wav", "b.wav"}) {
            sRun("sox -D -n -r 44100 -e signed -b 16 -c 2 '" + pathOf(std::string("lib/") + name) +
                 "' synth 8 sine 300 sine 500 vol 0.5");
            addIdentifiedAsset(name);
        }
        CMediaAsset* gone = mAssets[0];
        // A plug-in in the chain has every asset measured when normalising.
        mSettings.mNormalizeEnabled = c.mNormalize;
        mSettings.mAudioPipeline.add(new CPassThroughPlugin());
        CWrittenFilesListener listener;
        mProcessor = std::make_unique<CMediaAssetProcessor>();
        mProcessor->setup(&mUIInfo, &listener, &mSettings, mAssets, nullptr);
        ASSERT_TRUE(stepUntil(c.mState));
        for (int step = 0; step < c.mMoreSteps; step++) {
            mProcessor->doWork();
            ASSERT_EQ(mProcessor->getState(), c.mState);
        }
        mLibrary->removeMediaAsset(gone);
        CLogCapture capture;
        mProcessor->resume();
        runOn();
        const std::string log = capture.take();

        EXPECT_EQ(listener.countOf(kProcessorFinishedEventKind), 1);
        EXPECT_FALSE(std::filesystem::exists(out("a.wav"))) << log;
        EXPECT_EQ(sRun("sox --i -D '" + out("b.wav") + "'"), "8.000000\n");
        EXPECT_EQ(listener.allNames(), std::vector<std::string>{"b.wav"});
        const CMediaAssetProcessorInternals& internals = mProcessor->getInternals();
        EXPECT_NEAR(internals.mDone.getSecondCount(), internals.mTotal.getSecondCount(), 0.001);
    }
}

} // namespace
