// A tick of the processor may pull many slices of an item's chain, but it never runs past that chain's
// end: whatever the slices cost, the job passes through every state between items, as one step a tick.
#include "ProcessorTestSupport.h"

#include "library/CMediaFileMetadata.h"
#include "media/files/CMediaFileRegistry.h"

#include <cstdlib>
#include <map>
#include <set>

using namespace processortest;

using ProcessorTicks = ProcessorFixture;

TEST_F(ProcessorTicks, ATickNeverRunsPastTheEndOfItsItemsChain)
{
    setPreference(kConverterSilentPref, 1);
    for (const char* name : {"a.wav", "b.wav"}) {
        std::string make = "sox -D -n -r 44100 -e signed -b 16 -c 2 '" + pathOf(std::string("lib/") + name) +
                           "' synth 3 sine 300 vol 0.5";
        ASSERT_EQ(std::system(make.c_str()), 0) << make;
        CMediaAsset* asset = new CMediaAsset(*mLibrary);
        CFileX file(CURLX(CString(pathOf(std::string("lib/") + name)), false, 0));
        auto* info = new CFileMediaInfo(nullptr);
        CMediaFileMetadata metadata;
        ASSERT_TRUE(CMediaFileRegistry::canIDFile(&file, info, &metadata)) << name;
        info->setFilename(CString(name));
        asset->addFileMediaInfo(info);
        mAssets.add(asset);
    }
    mSettings.mNormalizeEnabled = true;

    using State = SInt32;
    // Where a tick that begins in a state of an item's chain may end.
    const std::map<State, std::set<State>> allowed = {
        {CMediaAssetProcessor::kStateSetUpAnalysis,
         {CMediaAssetProcessor::kStateAnalyseSlice, CMediaAssetProcessor::kStateAnalysisDone}},
        {CMediaAssetProcessor::kStateAnalyseSlice,
         {CMediaAssetProcessor::kStateAnalyseSlice, CMediaAssetProcessor::kStateAnalysisDone}},
        {CMediaAssetProcessor::kStateSetUpProcessing,
         {CMediaAssetProcessor::kStateProcessSlice, CMediaAssetProcessor::kStateFlushOutputs,
          CMediaAssetProcessor::kStateProcessingDone}},
        {CMediaAssetProcessor::kStateProcessSlice,
         {CMediaAssetProcessor::kStateProcessSlice, CMediaAssetProcessor::kStateFlushOutputs,
          CMediaAssetProcessor::kStateProcessingDone}},
        // The outputs' last bytes go to the disk in steps of their own before they are put in place.
        {CMediaAssetProcessor::kStateFlushOutputs,
         {CMediaAssetProcessor::kStateFlushOutputs, CMediaAssetProcessor::kStateProcessingDone}},
    };
    ASSERT_TRUE(stepUntil(CMediaAssetProcessor::kStateSetUpAnalysis));
    int analysed = 0;
    int processed = 0;
    for (int tick = 0; (tick < 100000) && (processor().getState() != CMediaAssetProcessor::kStateFinished);
         tick++) {
        State before = processor().getState();
        processor().doWork();
        State after = processor().getState();
        auto found = allowed.find(before);
        if (found != allowed.end()) {
            EXPECT_EQ(found->second.count(after), 1u)
                << "a tick from state " << before << " ended in " << after;
        }
        analysed += (after == CMediaAssetProcessor::kStateAnalysisDone) ? 1 : 0;
        processed += (after == CMediaAssetProcessor::kStateProcessingDone) ? 1 : 0;
    }
    EXPECT_EQ(processor().getState(), CMediaAssetProcessor::kStateFinished);
    EXPECT_EQ(analysed, 2);
    EXPECT_EQ(processed, 2);
    EXPECT_EQ(mListener.countOf(kProcessorItemWrittenEventKind), 2);
}
