// Encoding ten minutes of 44.1 kHz stereo 16-bit audio to AAC at 256 kbit/s (constant bit rate) through the
// system-converter codec, as the MPEG-4 writer drives it (buffers of 16384 frames, every packet written
// through the write callbacks), against `ffmpeg -c:a aac -b:a 256k` encoding the same file in the same
// run, an ffmpeg run after each of ours (`ffmpeg -threads 1 -i in.wav -c:a aac -b:a 256k out.m4a`, timed
// as a whole process over the file in the page cache, as the other peer benchmarks time theirs). The
// counter ours/peer is our time over ffmpeg's, each side's best run (lower is better; at most 0.97 is the
// goal); cpu_ours/peer compares processor time.
#include "PeerProcess.h"
#include "PeerTiming.h"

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
std::string sFFmpegCommand;
std::string sFFmpegOutput;

// The 'data' chunk of the 16-bit WAVE file sox wrote.
bool sReadWaveData(const std::string& path)
{
    std::vector<UInt8> bytes = sReadFile(path);
    for (size_t at = 12; at + 8 <= bytes.size();) {
        UInt32 size = sLittle32(bytes.data() + at + 4);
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
    sFFmpegOutput = folder + "/peer.m4a";
    sFFmpegCommand = "ffmpeg -nostdin -hide_banner -v error -threads 1 -i '" + wave +
                     "' -c:a aac -b:a 256k -y '" + sFFmpegOutput + "'";
    // The first run warms the page cache for the timed ones.
    return sTimeCommand(sFFmpegCommand, 1).valid();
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
    STimes ours;
    STimes ffmpeg;
    for (auto _ : state) {
        CRunTimer timer;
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
        timer.stop(ours);
        if (!sTimePeerRun(state, sFFmpegCommand, ffmpeg)) {
            state.SkipWithError("ffmpeg could not encode the input");
            return;
        }
    }
    state.SetItemsProcessed(SInt64(state.iterations()) * frames);
    // The sizes side by side, the tool's as the sum of its file's packets (its container aside): a faster
    // encoder that writes less may be doing less.
    UInt64 peerBytes = 0;
    (void)runPeerProcess("ffprobe -v error -select_streams a:0 -show_entries packet=size -of csv=p=0 '" +
                             sFFmpegOutput + "'",
                         [&](std::istringstream& fields) {
                             UInt64 size = 0;
                             if (fields >> size)
                                 peerBytes += size;
                         });
    if (peerBytes > 0)
        state.counters["size_ours/peer"] = double(sink.mBytes) / double(peerBytes);
    state.SetLabel("AAC 256 kbit/s, " + std::to_string(sink.mBytes) +
                   " bytes, ffmpeg: " + std::to_string(peerBytes) + " bytes");
    sReportAgainstPeer(state, "ffmpeg", ours, ffmpeg);
}

} // namespace

BENCHMARK(sEncodeAAC)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv)
{
    startupMediaLayer();
    char folder[] = "/tmp/brindlewood-aac-bench-XXXXXX";
    if ((mkdtemp(folder) == nullptr) || !sMakeInput(folder))
        std::fprintf(stderr, "AACEncodeBench.cpp: main: sox or ffmpeg could not make the input\n");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);
    return 0;
}
