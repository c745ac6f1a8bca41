// Encoding Vorbis through the 'Vorb' codec, against oggenc on the same samples.
#include "MemoryStream.h"
#include "PeerTiming.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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
// Vorbis: ten minutes of 16-bit 44.1 kHz stereo (a sweep under pink noise) encoded at the default
// quality 0.5 from the 16-bit samples in memory into memory (as a 16-bit source reaches the codec), against `oggenc -q5` encoding the WAVE file after each
// of our runs, timed as a whole process over the file in the page cache. ours/peer is our time over the
// tool's, each side's best run (lower is better; at most 0.97 is the goal); cpu_ours/peer compares processor
// time; oggenc_ms is the tool's time. Self-contained: it makes and times its own input.
#include "media/vorbis/CVorbisAudioCodec.h"

namespace vorbisbench {

constexpr UInt32 kVorbisRate = 44100;
constexpr UInt32 kVorbisChannels = 2;
constexpr UInt32 kVorbisSeconds = 600;

struct SVorbisInput
{
    bool mMade = false;
    std::vector<SInt16> mSamples;
    std::string mFolder;
    std::string mOggencCommand;
    size_t mOggencBytes = 0;
};

const SVorbisInput& sVorbisInput()
{
    static SVorbisInput sTheInput = [] {
        SVorbisInput input;
        char folder[] = "/tmp/brindlewood-vorbis-bench-XXXXXX";
        if (mkdtemp(folder) == nullptr)
            return input;
        std::string wave = std::string(folder) + "/in.wav";
        std::string ogg = std::string(folder) + "/in.ogg";
        std::string make = "sox -n -r " + std::to_string(kVorbisRate) + " -c 2 -b 16 '" + wave + "' synth " +
                           std::to_string(kVorbisSeconds) +
                           " sine 100-20000 pinknoise gain -6 >/dev/null 2>&1";
        std::string encode = "oggenc -Q -q5 -o '" + ogg + "' '" + wave + "'";
        // The first run warms the page cache for the timed ones.
        if ((std::system(make.c_str()) == 0) && (std::system((encode + " >/dev/null 2>&1").c_str()) == 0)) {
            std::vector<UInt8> bytes = sReadFile(wave);
            for (size_t at = 12; at + 8 <= bytes.size();) {
                UInt32 size = sLittle32(bytes.data() + at + 4);
                if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
                    size_t end = std::min(bytes.size(), at + 8 + size);
                    for (size_t i = at + 8; i + 1 < end; i += 2)
                        input.mSamples.push_back(SInt16(UInt16(bytes[i] | (bytes[i + 1] << 8))));
                    break;
                }
                at += 8 + size + (size & 1);
            }
            input.mOggencBytes = sReadFile(ogg).size();
            input.mMade = !input.mSamples.empty();
        }
        input.mFolder = folder;
        input.mOggencCommand = encode;
        return input;
    }();
    return sTheInput;
}

void sVorbisEncode(benchmark::State& state)
{
    const SVorbisInput& input = sVorbisInput();
    if (!input.mMade) {
        state.SkipWithError("sox or oggenc could not make the input");
        return;
    }
    STimes ours;
    STimes oggenc;
    SMemory memory;
    memory.mBytes.resize(input.mOggencBytes * 2 + (1 << 20));
    for (auto _ : state) {
        memory.mSize = 0;
        memory.mPosition = 0;
        CRunTimer timer;
        CVorbisAudioCodec codec;
        CAudioTrackMediaInfo format(nullptr);
        format.setCodecTypeID(CAudioTrackMediaInfo::kCodecTypeIntegerPCM);
        format.setBits(16);
        format.setChannelMap(kVorbisChannels);
        format.setSampleRate(kVorbisRate);
        codec.setEncodingAudioTrackMediaInfo(format);
        codec.setWriteCallbacks(memory.writeCallbacks());
        CTimeInfo duration;
        constexpr UInt32 kBufferFrames = 4096;
        CAudioData data(kBufferFrames * kVorbisChannels * 2);
        for (size_t at = 0; at < input.mSamples.size(); at += kBufferFrames * kVorbisChannels) {
            size_t count = std::min<size_t>(kBufferFrames * kVorbisChannels, input.mSamples.size() - at);
            std::memcpy(data.getBytes(), input.mSamples.data() + at, count * 2);
            data.setUsedByteCount(UInt32(count * 2));
            data.setFrameCount(UInt32(count / kVorbisChannels));
            if (codec.encode(&data, &duration) != kNoError) {
                state.SkipWithError("encoding failed");
                return;
            }
        }
        if (codec.finish(&duration) != kNoError) {
            state.SkipWithError("finishing failed");
            return;
        }
        timer.stop(ours);
        if (!sTimePeerRun(state, input.mOggencCommand, oggenc)) {
            state.SkipWithError("oggenc could not encode the input");
            return;
        }
        benchmark::DoNotOptimize(memory.mBytes.data());
        state.SetLabel(std::to_string(memory.mSize / 1000) +
                       " kB, oggenc: " + std::to_string(input.mOggencBytes / 1000) + " kB");
    }
    state.SetItemsProcessed(SInt64(state.iterations() * (input.mSamples.size() / kVorbisChannels)));
    sReportAgainstPeer(state, "oggenc", ours, oggenc);
    std::filesystem::remove_all(input.mFolder);
}

} // namespace vorbisbench

BENCHMARK(vorbisbench::sVorbisEncode)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
