// The codecs' throughput against the peer tools on the same input in the same run (a run of the tool after
// each of ours), one thread each.
//
// FLAC: ten minutes of 24-bit 96 kHz stereo (a sweep under pink noise). Encoding takes the samples from
// memory and writes the stream into memory through the write callbacks, at the default settings (level
// 5), against `flac -5` encoding the WAVE file; decoding reads the stream the tool made from memory, frame
// by frame as a reader does, against `flac -d` decoding it to a WAVE file. The peers are timed as whole
// processes over files in the page cache. The counter vs_flac is our throughput over the tool's, each
// side's best run (at least 0.95 is the goal); cpu_vs_flac compares processor time; flac_ms is the tool's
// time.

#include "MemoryStream.h"
#include "PeerTiming.h"

#include "media/flac/CFLACAudioCodec.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr UInt32 kRate = 96000;
constexpr UInt32 kChannels = 2;
constexpr UInt32 kBits = 24;
constexpr UInt32 kFrameSize = kChannels * kBits / 8;
constexpr UInt32 kSeconds = 600;

struct SInput
{
    std::string mFolder;
    // The WAVE file's sample bytes, and the stream `flac -5` made of it.
    std::vector<UInt8> mSamples;
    std::vector<UInt8> mFLAC;
    // The tool's commands, run after each of our runs.
    std::string mFlacEncode;
    std::string mFlacDecode;
};

SInput& sInput()
{
    static SInput sTheInput;
    return sTheInput;
}

bool sMakeInput(const std::string& folder)
{
    SInput& input = sInput();
    input.mFolder = folder;
    std::string wave = folder + "/in.wav";
    std::string flac = folder + "/in.flac";
    std::string make = "sox -n -r " + std::to_string(kRate) + " -c 2 -b 24 '" + wave + "' synth " +
                       std::to_string(kSeconds) + " sine 100-20000 pinknoise gain -6";
    if (std::system((make + " >/dev/null 2>&1").c_str()) != 0)
        return false;
    std::vector<UInt8> bytes = sReadFile(wave);
    for (size_t at = 12; at + 8 <= bytes.size();) {
        UInt32 size = sLittle32(bytes.data() + at + 4);
        if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
            size_t end = std::min(bytes.size(), at + 8 + size);
            input.mSamples.assign(bytes.begin() + SInt64(at + 8), bytes.begin() + SInt64(end));
            break;
        }
        at += 8 + size + (size & 1);
    }
    // The tool as it is usually run; it warms the page cache for the timed runs.
    if (input.mSamples.empty() ||
        (std::system(("flac -s -f -5 -o '" + flac + "' '" + wave + "'").c_str()) != 0))
        return false;
    input.mFlacEncode = "flac -s -f -5 -o '" + folder + "/peer.flac' '" + wave + "'";
    input.mFlacDecode = "flac -s -f -d -o '" + folder + "/out.wav' '" + flac + "'";
    input.mFLAC = sReadFile(flac);
    return sTimeCommand(input.mFlacDecode, 1).valid();
}

void sReport(benchmark::State& state, const STimes& ours, const STimes& flac)
{
    UInt64 frames = sInput().mSamples.size() / kFrameSize;
    state.SetItemsProcessed(SInt64(state.iterations() * frames));
    sReportAgainstPeer(state, "flac", ours, flac);
}

void sFLACEncode(benchmark::State& state)
{
    const SInput& input = sInput();
    if (input.mSamples.empty()) {
        state.SkipWithError("sox or flac could not make the input");
        return;
    }
    STimes encoding;
    STimes flac;
    SMemory memory;
    memory.mBytes.resize(input.mFLAC.size() + (1 << 20));
    for (auto _ : state) {
        memory.mSize = 0;
        memory.mPosition = 0;
        CRunTimer timer;
        CFLACAudioCodec codec;
        CAudioTrackMediaInfo format(nullptr);
        format.setCodecTypeID(CAudioTrackMediaInfo::kCodecTypeIntegerPCM);
        format.setBits(kBits);
        format.setChannelMap(kChannels);
        format.setSampleRate(kRate);
        codec.setEncodingAudioTrackMediaInfo(format);
        codec.setWriteCallbacks(memory.writeCallbacks());
        CTimeInfo duration;
        constexpr UInt32 kBufferFrames = 32768;
        CAudioData data(kBufferFrames * kFrameSize);
        for (size_t at = 0; at < input.mSamples.size(); at += kBufferFrames * kFrameSize) {
            UInt32 count = UInt32(std::min<size_t>(kBufferFrames * kFrameSize, input.mSamples.size() - at));
            std::memcpy(data.getBytes(), input.mSamples.data() + at, count);
            data.setUsedByteCount(count);
            data.setFrameCount(count / kFrameSize);
            if (codec.encode(&data, &duration) != kNoError) {
                state.SkipWithError("encoding failed");
                return;
            }
        }
        if (codec.finish(&duration) != kNoError) {
            state.SkipWithError("finishing failed");
            return;
        }
        timer.stop(encoding);
        if (!sTimePeerRun(state, input.mFlacEncode, flac)) {
            state.SkipWithError("flac could not encode the input");
            return;
        }
        benchmark::DoNotOptimize(memory.mBytes.data());
        state.SetLabel(std::to_string(memory.mSize / 1000) +
                       " kB, flac: " + std::to_string(input.mFLAC.size() / 1000) + " kB");
    }
    sReport(state, encoding, flac);
}

void sFLACDecode(benchmark::State& state)
{
    const SInput& input = sInput();
    if (input.mFLAC.empty()) {
        state.SkipWithError("sox or flac could not make the input");
        return;
    }
    STimes decoding;
    STimes flac;
    SMemory memory;
    memory.mBytes = input.mFLAC;
    memory.mSize = input.mFLAC.size();
    for (auto _ : state) {
        memory.mPosition = 0;
        CRunTimer timer;
        CFLACAudioCodec codec;
        codec.setReadCallbacks(memory.readCallbacks());
        CAudioData data(4608 * kFrameSize);
        SAudioReadPosition position;
        UInt64 frames = 0;
        ResultCode result;
        while ((result = codec.decode(&data, position)) == kNoError)
            frames += data.getFrameCount();
        timer.stop(decoding);
        if ((result != kEndOfDataError) || (frames * kFrameSize != input.mSamples.size())) {
            state.SkipWithError("decoding failed");
            return;
        }
        if (!sTimePeerRun(state, input.mFlacDecode, flac)) {
            state.SkipWithError("flac could not decode the input");
            return;
        }
    }
    sReport(state, decoding, flac);
}

} // namespace

BENCHMARK(sFLACEncode)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(sFLACDecode)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    char folder[] = "/tmp/brindlewood-codec-bench-XXXXXX";
    if ((mkdtemp(folder) == nullptr) || !sMakeInput(folder))
        std::fprintf(stderr, "CodecBench.cpp: main: sox or flac could not make the input\n");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);
    return 0;
}
