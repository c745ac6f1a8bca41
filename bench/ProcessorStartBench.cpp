// Case "processor_start": the processor job setting up a run of many assets, from Convert to the moment
// its first output begins, as the application drives it (its co-operative timer on the main loop). Each
// asset is a small WAVE file of its own; the outputs go into an empty folder. The set-up holds every output
// against every source of the run, so that none is replaced before it is read: done pair by pair, its time
// grows with the square of the count (2,160 assets took most of a minute). The counter `us_per_asset` is the
// set-up's time over the count, at two counts eight times apart: it should stay about the same from one to
// the other. There is no peer: no other program sets up such a run.
#include "ProcessorEndListener.h"

#include "framework/CFileX.h"
#include "framework/CFolderX.h"
#include "framework/CURLX.h"
#include "jobs/processor/CMediaAssetProcessor.h"
#include "jobs/processor/CMediaAssetProcessorUI.h"
#include "jobs/processor/ProcessorPreferences.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaAsset.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CMediaFileMetadata.h"
#include "media/MediaStartup.h"
#include "media/files/CMediaFileRegistry.h"
#include "platform/MainLoop.h"
#include "toolbox/CPreferences.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

std::string sStartFolder;

std::string sStartPath(const std::string& name)
{
    return sStartFolder + "/" + name;
}

// lib/take-<n>.wav for n below the count: copies of one hundredth of a second of stereo.
bool sMakeTakes(int count)
{
    const std::string first = sStartPath("take.wav");
    if (!std::filesystem::exists(first) && (std::system(("sox -n -r 44100 -e signed -b 16 -c 2 '" + first +
                                                         "' synth 0.01 sine 440 >/dev/null 2>&1")
                                                            .c_str()) != 0))
        return false;
    std::filesystem::create_directories(sStartPath("lib"));
    for (int i = 0; i < count; i++) {
        const std::string take = sStartPath("lib/take-" + std::to_string(i) + ".wav");
        if (!std::filesystem::exists(take))
            std::filesystem::copy_file(first, take);
    }
    return true;
}

void sProcessorStart(benchmark::State& state)
{
    const int count = int(state.range(0));
    if (!sMakeTakes(count)) {
        state.SkipWithError("sox could not make the takes");
        return;
    }
    CPreferences::set(kConverterSilentPref, 1);
    CMediaAssetLibrary library(nullptr, CDictionaryX(), 0);
    library.setName(CString("Bench"));
    library.setLocation(CFolderX(CURLX(CString(sStartPath("lib")), true, 0)));
    CMediaAssetArray assets;
    for (int i = 0; i < count; i++) {
        const std::string name = "take-" + std::to_string(i) + ".wav";
        CFileX file(CURLX(CString(sStartPath("lib/" + name)), false, 0));
        auto* info = new CFileMediaInfo(nullptr);
        CMediaFileMetadata metadata;
        if (!CMediaFileRegistry::canIDFile(&file, info, &metadata)) {
            delete info;
            state.SkipWithError("a take was not identified");
            return;
        }
        info->setFilename(CString(name));
        auto* asset = new CMediaAsset(library);
        asset->addFileMediaInfo(info);
        assets.add(asset);
    }

    CMediaAssetProcessSettings settings;
    settings.mFileMediaInfo.setFileTypeID('WAVE');
    CAudioTrackMediaInfo* track = settings.mFileMediaInfo.addAudioTrackMediaInfo();
    track->setCodecTypeID(CAudioTrackMediaInfo::kCodecTypeIntegerPCM);
    track->setBits(16);
    track->setSampleRate(44100);
    track->setChannelMap(2);
    settings.mDestFolderOption = CMediaAssetProcessSettings::kDestinationFolder;
    settings.mDestFolder = CFolderX(CURLX(CString(sStartPath("out")), true, 0));

    CProcessorEndListener listener;
    bool begun = false;
    listener.mItemBegun = [&begun] { begun = true; };
    SMediaAssetProcessorUIInfo uiInfo;
    CMediaAssetProcessor processor;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(sStartPath("out"));
        std::filesystem::create_directories(sStartPath("out"));
        begun = false;
        listener.mEnded = false;
        processor.setup(&uiInfo, &listener, &settings, assets, nullptr);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (processor.start() != kNoError) {
            state.SkipWithError("the processor did not start");
            return;
        }
        platform::runMainLoopUntil([&] { return begun || listener.mEnded; }, 3600.0);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        // Ended from here, never from within the job's own step.
        processor.cancel();
        state.ResumeTiming();
        if (!begun) {
            state.SkipWithError("no output was begun");
            return;
        }
    }
    state.counters["us_per_asset"] = seconds * 1e6 / double(state.iterations()) / double(count);
    state.SetLabel(std::to_string(count) + " assets");
}

} // namespace

BENCHMARK(sProcessorStart)
    ->Name("processor_start")
    ->Arg(270)
    ->Arg(2160)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

int main(int argc, char** argv)
{
    // The processor's timer runs on the application's loop.
    QCoreApplication application(argc, argv);
    char folder[] = "/tmp/brindlewood-processor-start-bench-XXXXXX";
    if (mkdtemp(folder) != nullptr) {
        sStartFolder = folder;
        // The processor's preferences are the benchmark's own, never the user's.
        ::setenv("XDG_CONFIG_HOME", (sStartFolder + "/config").c_str(), 1);
    }
    startupMediaLayer();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!sStartFolder.empty())
        std::filesystem::remove_all(sStartFolder);
    return 0;
}
