// Fade gains over a 10-minute stereo buffer of 44.1 kHz float samples: the fades processing unit runs
// applyGain over every frame of the audio it processes.
#include "library/CMediaFileMetadata.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

constexpr SInt64 kFrameCount = SInt64(44100) * 600;
constexpr UInt16 kChannels = 2;

void sApplyGain(benchmark::State& state)
{
    CFade fade;
    fade.mType = UInt32(state.range(0));
    fade.mStartTime = CTimeInfo(CTimeInfo::kFormatSamples, 0, 44100);
    fade.mDuration = CTimeInfo(CTimeInfo::kFormatSamples, kFrameCount, 44100);
    std::vector<Float32> samples(size_t(kFrameCount) * kChannels);
    for (auto _ : state) {
        // Fresh samples each round, so that repeated fades don't sink them into denormals.
        state.PauseTiming();
        std::fill(samples.begin(), samples.end(), 0.5f);
        state.ResumeTiming();
        fade.applyGain(samples.data(), UInt64(kFrameCount), 0, kChannels);
        benchmark::DoNotOptimize(samples.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrameCount);
    state.SetLabel(fade.isFadeIn() ? "fade-in" : "fade-out");
}

} // namespace

BENCHMARK(sApplyGain)
    ->Arg(CFade::kTypeLinear)
    ->Arg(CFade::kTypeLogarithmic1)
    ->Arg(CFade::kTypeLogarithmic2)
    ->Arg(CFade::kTypeOutLogarithmic1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
