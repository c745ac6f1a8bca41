// Analysing ten minutes of 24-bit 48 kHz stereo WAVE (written by sox) through the analyser job, one doWork
// call after another as its timer would make them, against decoding the same file alone: its reader unit
// pulled to the end in the buffers the chains use, timed in the same run (each side's best of the runs).
// The counter ours/peer is the job's time over the decode's (at most 1.5 is the goal); decode_ms and
// ours_ms are the two times, and peak and rms what the job measured.
#include "PeerTiming.h"

#include "framework/CFileX.h"
#include "framework/CFolderX.h"
#include "framework/CURLX.h"
#include "jobs/analyzer/CMediaAssetAnalyzer.h"
#include "library/CAudioTrackMediaInfo.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaAsset.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CMediaFileMetadata.h"
#include "library/MediaAssetAnalyzerHooks.h"
#include "media/MediaStartup.h"
#include "media/files/CMediaFileRegistry.h"
#include "processing/units/CFileReaderInputUnit.h"
#include "toolbox/CFile.h"
#include "toolbox/CFilesystemPath.h"
#include "toolbox/CLogFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

constexpr int kRuns = 3;

std::string sFolder;

std::string sInputPath()
{
    return sFolder + "/take.wav";
}

bool sMakeInput()
{
    std::string make = "sox -n -r 48000 -e signed -b 24 -c 2 '" + sInputPath() +
                       "' synth 600 pinknoise sine 440 gain -3 >/dev/null 2>&1";
    return std::system(make.c_str()) == 0;
}

class CDoneListener : public CEventHandler
{
public:
    UInt64 handleEvent(const CEvent& event) override
    {
        if (event.getKind() == kMediaAssetAnalyzerDoneEventKind)
            mDone = true;
        return 0;
    }
    bool mDone = false;
};

// The reader alone, pulled to the end in one buffer of the size the units use; the frames read, or -1.
SInt64 sDecode(CFileMediaInfo& info, const CFileX& file)
{
    CFileReaderInputUnit reader(&info);
    if (reader.setup(file) != kNoError)
        return -1;
    TPtrArray<CAudioTrackMediaInfo*> formats = reader.getAudioTrackOutFormats(0);
    if (formats.getCount() == 0)
        return -1;
    reader.setAudioTrackOutFormat(0, *formats[0]);
    std::unique_ptr<CAudioDataArray> buffers = newMPUAudioDataArray(*reader.getAudioTrackOutFormat(0));
    SInt64 frames = 0;
    for (;;) {
        STimeInfoAndCount amount;
        ResultCode result = reader.readAudioData(0, buffers.get(), &amount, kMPUContinueReadRequest);
        if (result == kEndOfDataError)
            return frames;
        if (result != kNoError)
            return -1;
        frames += buffers->getAudioData(0)->getFrameCount();
    }
}

void sAnalyse(benchmark::State& state)
{
    if (sFolder.empty()) {
        state.SkipWithError("sox could not make the input");
        return;
    }
    setLogFile(CLogFile(CFile(CFilesystemPath(CString(sFolder + "/analysis.log")))));
    CFileX file(CURLX(CString(sInputPath()), false, 0));

    CMediaAssetLibrary library(nullptr, CDictionaryX(), 0);
    library.setLocation(CFolderX(CURLX(CString(sFolder), true, 0)));
    auto* asset = new CMediaAsset(library);
    auto* info = new CFileMediaInfo(nullptr);
    CMediaFileMetadata metadata;
    if (!CMediaFileRegistry::canIDFile(&file, info, &metadata)) {
        delete info;
        state.SkipWithError("the input was not identified");
        return;
    }
    info->setFilename(CString("take.wav"));
    asset->addFileMediaInfo(info);
    CAudioTrackMediaInfo* track = info->getAudioTrackMediaInfoAtIndex(0);

    STimes decoding;
    STimes analysing;
    SInt64 frames = 0;
    for (auto _ : state) {
        // The two in turn, so that both meet the same load.
        for (int run = 0; run < kRuns; run++) {
            CRunTimer decodeTimer;
            frames = sDecode(*info, file);
            decodeTimer.stop(decoding);
            if (frames <= 0) {
                state.SkipWithError("the reader could not decode the input");
                return;
            }

            track->setPeakValue(-1);
            track->setRMSValue(-1);
            CDoneListener listener;
            CMediaAssetAnalyzer analyzer;
            analyzer.pause();
            analyzer.setListener(&listener);
            analyzer.addMediaAssets(CMediaAssetArray(asset, false));
            CRunTimer analyseTimer;
            while (!listener.mDone)
                analyzer.doWork();
            analyseTimer.stop(analysing);
            if (track->getRMSValue() <= 0) {
                state.SkipWithError("the job measured nothing");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kRuns * frames);
    state.counters["decode_ms"] = decoding.mWall * 1000;
    state.counters["ours_ms"] = analysing.mWall * 1000;
    state.counters["ours/peer"] = (decoding.mWall > 0) ? analysing.mWall / decoding.mWall : 0;
    state.counters["cpu_ours/peer"] = (decoding.mCPU > 0) ? analysing.mCPU / decoding.mCPU : 0;
    state.counters["peak"] = track->getPeakValue();
    state.counters["rms"] = track->getRMSValue();
}

} // namespace

BENCHMARK(sAnalyse)->Name("analysis")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv)
{
    char folder[] = "/tmp/brindlewood-analysis-bench-XXXXXX";
    if (mkdtemp(folder) != nullptr) {
        sFolder = folder;
        if (!sMakeInput()) {
            std::fprintf(stderr, "AnalysisBench.cpp: main: sox could not make the input\n");
            std::filesystem::remove_all(sFolder);
            sFolder.clear();
        }
    }
    startupMediaLayer();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!sFolder.empty())
        std::filesystem::remove_all(sFolder);
    return 0;
}
