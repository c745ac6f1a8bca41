// Folding an hour of 48 kHz stereo float audio into a waveform overview, as every imported file is
// analysed: the audio streams by in buffers of 8192 frames, the size the analyser reads.
#include "library/CAudioWaveformOverview.h"
#include "media/CAudioData.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr UInt32 kSampleRate = 48000;
constexpr UInt16 kChannels = 2;
constexpr UInt64 kHourFrames = UInt64(kSampleRate) * 3600;
constexpr UInt32 kBufferFrames = 8192;

void sFoldHourOfFloatAudio(benchmark::State& state)
{
    // A decaying tone with some overs, so that every comparison sees changing values.
    std::vector<Float32> samples(size_t(kBufferFrames) * kChannels);
    for (UInt32 i = 0; i < samples.size(); i++)
        samples[i] = 1.2f * std::sin(Float32(i) * 0.0137f) * std::exp(-Float32(i % 4096) / 2048.0f);
    UInt32 byteCount = UInt32(samples.size() * sizeof(Float32));
    CAudioData buffer(samples.data(), byteCount, byteCount, kBufferFrames, kBufferFrames);
    CAudioData tail(samples.data(), byteCount, byteCount, UInt32(kHourFrames % kBufferFrames),
                    UInt32(kHourFrames % kBufferFrames));

    for (auto _ : state) {
        CAudioWaveformOverview overview(CDictionaryX(), 256);
        for (UInt64 frame = 0; frame + kBufferFrames <= kHourFrames; frame += kBufferFrames)
            overview.addFloatSamples(buffer, kChannels);
        overview.addFloatSamples(tail, kChannels);
        benchmark::DoNotOptimize(overview.flush().getBytePtr());
    }
    state.SetItemsProcessed(SInt64(state.iterations() * kHourFrames));
}

} // namespace

BENCHMARK(sFoldHourOfFloatAudio)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
