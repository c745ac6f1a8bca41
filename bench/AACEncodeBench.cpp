// Encoding ten minutes of 44.1 kHz stereo 16-bit audio to AAC at 256 kbit/s (constant bit rate) through the
// system-converter codec, as the MPEG-4 writer drives it (buffers of 16384 frames, every packet written
// through the write callbacks), against `ffmpeg -c:a aac -b:a 256k` encoding the same file in the same
// run (one thread; its own measure of the run, rtime). The counter vs_ffmpeg is our time over ffmpeg's:
// 1.11 or less is at least 0.9 times its throughput.
#include "PeerProcess.h"

#include "media/MediaStartup.h"
#include "media/codecs/CAACAudioCodecEncodingSettings.h"
#include "media/codecs/CAudioCodecRegistry.h"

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

constexpr UInt32 kRate = 44100;
constexpr UInt32 kChannels = 2;
constexpr UInt32 kBufferFrames = 16384;

std::vector<UInt8> sSamples;
double sFFmpegSeconds = 0;

// The 'data' chunk of the 16-bit WAVE file sox wrote.
bool sReadWaveData(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<UInt8> bytes((std::istreambuf_iterator<char>(file)), {});
    for (size_t at = 12; at + 8 <= bytes.size();) {
        UInt32 size = UInt32(bytes[at + 4]) | (UInt32(bytes[at + 5]) << 8) | (UInt32(bytes[at + 6]) << 16) |
                      (UInt32(bytes[at + 7]) << 24);
        if (!std::memcmp(bytes.data() + at, "data", 4)) {
            size_t end = std::min(bytes.size(), at + 8 + size_t(size));
            sSamples.assign(bytes.begin() + SInt64(at + 8), bytes.begin() + SInt64(end));
            return !sSamples.empty();
        }
        at += 8 + size_t(size) + (size & 1);
    }
    return false;
}

bool sMakeInput(const std::string& folder)
{
    std::string wave = folder + "/in.wav";
    std::string make = "sox -n -r 44100 -c 2 -b 16 '" + wave + "' synth 600 sine 200-8000 pinknoise gain -6";
    if ((std::system((make + " >/dev/null 2>&1").c_str()) != 0) || !sReadWaveData(wave))
        return false;
    // ffmpeg's own measure of its encode, the best of three.
    for (int run = 0; run < 3; run++) {
        std::string command = "ffmpeg -hide_banner -benchmark -threads 1 -i '" + wave +
                              "' -c:a aac -b:a 256k -f null -y /dev/null 2>&1 | grep -o 'rtime=[0-9.]*' | "
                              "cut -d= -f2";
        runPeerProcess(command, [&](std::istringstream& fields) {
            double seconds = 0;
            if ((fields >> seconds) && (seconds > 0) && ((sFFmpegSeconds == 0) || (seconds < sFFmpegSeconds)))
                sFFmpegSeconds = seconds;
        });
    }
    return true;
}

struct SSink
{
    UInt64 mBytes = 0;
    static ResultCode sWrite(void* context, CAudioData* data)
    {
        static_cast<SSink*>(context)->mBytes += data->getUsedByteCount();
        benchmark::DoNotOptimize(data->getBytes());
        return kNoError;
    }
};

void sEncodeAAC(benchmark::State& state)
{
    if (sSamples.empty()) {
        state.SkipWithError("sox or ffmpeg could not make the input");
        return;
    }
    CAACLCAudioCodecEncodingSettings settings;
    settings.mBitRateControlMode = CAACAudioCodecEncodingSettings::kModeConstant;
    settings.mBitRate = 256000;
    CAudioTrackMediaInfo format(nullptr);
    format.setCodecTypeID(CAudioTrackMediaInfo::kCodecTypeIntegerPCM);
    format.setBits(16);
    format.setSampleRate(kRate);
    format.setChannelMap(kChannels);
    UInt32 frameSize = 2 * kChannels;
    UInt32 frames = UInt32(sSamples.size() / frameSize);
    SSink sink;
    std::chrono::steady_clock::duration encoding{};
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        std::unique_ptr<CAudioCodec> codec = CAudioCodecRegistry::createEncoder('mp4a');
        SAudioCodecWriteCallbacks callbacks;
        callbacks.mWriteData = SSink::sWrite;
        callbacks.mContext = &sink;
        codec->setWriteCallbacks(callbacks);
        codec->setEncodingAudioTrackMediaInfo(format);
        codec->setEncodingSettings(settings.getData());
        CTimeInfo duration;
        sink.mBytes = 0;
        for (UInt32 frame = 0; frame < frames; frame += kBufferFrames) {
            UInt32 count = std::min(kBufferFrames, frames - frame);
            CAudioData data(sSamples.data() + size_t(frame) * frameSize, count * frameSize, count * frameSize,
                            count, count);
            if (codec->encode(&data, &duration) != kNoError) {
                state.SkipWithError("encoding failed");
                return;
            }
        }
        if (codec->finish(&duration) != kNoError) {
            state.SkipWithError("finishing failed");
            return;
        }
        encoding += std::chrono::steady_clock::now() - start;
    }
    state.SetItemsProcessed(SInt64(state.iterations()) * frames);
    state.SetLabel("AAC 256 kbit/s, " + std::to_string(sink.mBytes * 8 / (frames / kRate)) + " bit/s out");
    if ((sFFmpegSeconds > 0) && (state.iterations() > 0)) {
        double ours = std::chrono::duration<double>(encoding).count() / double(state.iterations());
        state.counters["ffmpeg_ms"] = sFFmpegSeconds * 1000;
        state.counters["vs_ffmpeg"] = ours / sFFmpegSeconds;
    }
}

} // namespace

BENCHMARK(sEncodeAAC)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv)
{
    startupMediaLayer();
    char folder[] = "/tmp/brindlewood-codec-bench-XXXXXX";
    if ((mkdtemp(folder) == nullptr) || !sMakeInput(folder))
        std::fprintf(stderr, "CodecBench.cpp: main: sox or ffmpeg could not make the input\n");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);
    return 0;
}
