// One step of a held fast-forward button: the player's playhead moved with 0.1 s pre-roll, as the
// transport's 1 ms timer does on the main thread, over a minute of 24-bit 48 kHz stereo WAVE (written by
// sox) played to the null audio device. The window stalls when a step takes longer than its tick, so the
// goal is a budget rather than a peer: at most 0.5 ms a step (vs_budget at most 1.0), with no reopening
// of the file and no allocation (allocs_per_step, counted by this program's operator new, 0; allocs_setup
// shows the count works). step_ms is the best run's mean step, step_cpu_ms its processor time.
#include "PeerTiming.h"

#include "framework/CEvent.h"
#include "framework/CFileX.h"
#include "framework/CFolderX.h"
#include "framework/CURLX.h"
#include "jobs/player/CMediaAssetPlayer.h"
#include "jobs/player/CMediaAssetPlayerUI.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaAsset.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CMediaFileMetadata.h"
#include "media/MediaStartup.h"
#include "media/files/CMediaFileRegistry.h"
#include "platform/HeadlessApplication.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include <unistd.h>

namespace {

std::atomic<size_t> sAllocations{0};

} // namespace

void* operator new(size_t size)
{
    sAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

// The allocator counted above takes its memory from malloc, so free is its match; GCC sees only the names.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, size_t) noexcept
{
    std::free(memory);
}
#pragma GCC diagnostic pop

namespace {

constexpr int kRuns = 5;
constexpr int kStepsPerRun = 2000;
constexpr double kBudgetSeconds = 0.0005;
constexpr Float32 kLengthSeconds = 60.0f;

std::string sFolder;

std::string sInputPath()
{
    return sFolder + "/take.wav";
}

bool sMakeInput()
{
    std::string make = "sox -n -r 48000 -e signed -b 24 -c 2 '" + sInputPath() +
                       "' synth 60 pinknoise sine 440 gain -3 >/dev/null 2>&1";
    return std::system(make.c_str()) == 0;
}

class CIgnoringListener : public CEventHandler
{
public:
    UInt64 handleEvent(const CEvent&) override { return 0; }
};

void sFastMoveStep(benchmark::State& state)
{
    if (sFolder.empty()) {
        state.SkipWithError("sox could not make the input");
        return;
    }
    CFileX file(CURLX(CString(sInputPath()), false, 0));
    CMediaAssetLibrary library(nullptr, CDictionaryX(), 0);
    library.setLocation(CFolderX(CURLX(CString(sFolder), true, 0)));
    auto* asset = new CMediaAsset(library);
    auto* info = new CFileMediaInfo(nullptr);
    CMediaFileMetadata metadata;
    if (!CMediaFileRegistry::canIDFile(&file, info, &metadata)) {
        delete info;
        delete asset;
        state.SkipWithError("the input was not identified");
        return;
    }
    info->setFilename(CString("take.wav"));
    asset->addFileMediaInfo(info);
    CMediaAssetArray assets;
    assets.add(asset);

    // Setting up allocates: a non-zero count here shows the counter counts.
    size_t setupStart = sAllocations.load();
    CIgnoringListener listener;
    SMediaAssetPlayerUIInfo uiInfo;
    CMediaAssetPlayer player;
    player.setCallbacksAndListener(&uiInfo, &listener);
    player.setMediaAssets(assets);
    player.startPlaybackHeadMove();
    size_t setupAllocations = sAllocations.load() - setupStart;

    STimes stepping;
    size_t allocations = 0;
    Float32 head = 0.0f;
    for (auto _ : state) {
        for (int run = 0; run < kRuns; run++) {
            size_t before = sAllocations.load();
            CRunTimer timer;
            for (int step = 0; step < kStepsPerRun; step++) {
                // A step of the fastest wind, going round the file.
                head += 1.0f;
                if (head >= kLengthSeconds - 1.0f)
                    head = 0.0f;
                player.setPlaybackHead(CTimeInfo(head), true);
            }
            timer.stop(stepping);
            allocations += sAllocations.load() - before;
        }
    }
    player.finishPlaybackHeadMove();
    double step = stepping.mWall / kStepsPerRun;
    state.counters["step_ms"] = step * 1000;
    state.counters["step_cpu_ms"] = stepping.mCPU / kStepsPerRun * 1000;
    state.counters["vs_budget"] = step / kBudgetSeconds;
    state.counters["allocs_setup"] = double(setupAllocations);
    state.counters["allocs_per_step"] =
        double(allocations) / (double(kRuns) * kStepsPerRun * state.iterations());
}

} // namespace

BENCHMARK(sFastMoveStep)->Name("fast_move_step")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv)
{
    ::setenv("BRINDLEWOOD_AUDIO", "null", 1);
    char folder[] = "/tmp/brindlewood-transport-bench-XXXXXX";
    if (mkdtemp(folder) != nullptr) {
        sFolder = folder;
        if (!sMakeInput()) {
            std::fprintf(stderr, "TransportBench.cpp: main: sox could not make the input\n");
            std::filesystem::remove_all(sFolder);
            sFolder.clear();
        }
    }
    int status = 0;
    {
        platform::CHeadlessApplication application("transport_bench",
                                                   platform::CHeadlessApplication::kKindCore);
        startupMediaLayer();
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    if (!sFolder.empty())
        std::filesystem::remove_all(sFolder);
    return status;
}
