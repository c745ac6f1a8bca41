// Encoding ten minutes of 44.1 kHz stereo 16-bit audio to MP3 through the 'LAME' codec, as an export
// writes an MP3 file (4096-frame buffers, the frames going to memory), against the lame program encoding
// the same WAVE file at the same settings in the same run, a lame run after each of ours: constant bit
// rate `lame -b 128 -q 5`, and variable bit rate at quality 5 as `lame --vbr-old -V 5 -q 5` (the
// encoder's VBR method is the library's older one, vbr_rh). lame runs with --noreplaygain: our codec
// does not analyse the loudness as it encodes, and the tool by default does, which is work ours never
// does. The counter ours/peer is our time over lame's (lame's start-up included), each side's best run,
// so that a burst of load on a shared machine during one run weighs on neither side; at most 0.97 is the
// goal. The counter cpu_ours/peer compares processor time instead (ours, against lame's user and system
// time), which load on the machine barely moves.
#include "PeerTiming.h"

#include "media/lame/CLAMEAudioCodec.h"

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

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr UInt32 kRate = 44100;
constexpr UInt32 kChannels = 2;
constexpr UInt32 kBufferFrames = 4096;

struct SInput
{
    std::string mWave;
    std::vector<SInt16> mSamples;
};

SInput& sInput()
{
    static SInput sOne;
    return sOne;
}

bool sMakeInput(const std::string& folder)
{
    SInput& input = sInput();
    input.mWave = folder + "/in.wav";
    std::string raw = folder + "/in.raw";
    std::string make = "sox -n -r 44100 -c 2 -b 16 '" + input.mWave +
                       "' synth 600 sine 200-8000 pinknoise gain -6 && sox '" + input.mWave + "' -t raw '" +
                       raw + "'";
    if (std::system((make + " >/dev/null 2>&1").c_str()) != 0)
        return false;
    std::ifstream file(raw, std::ios::binary);
    std::vector<char> bytes(std::istreambuf_iterator<char>(file), {});
    input.mSamples.resize(bytes.size() / 2);
    std::memcpy(input.mSamples.data(), bytes.data(), input.mSamples.size() * 2);
    return !input.mSamples.empty();
}

// The encoded bytes are counted, not kept: the file system is not what is measured.
struct SSink
{
    UInt64 mBytes = 0;
    UInt64 mPosition = 0;

    SAudioCodecWriteCallbacks callbacks()
    {
        SAudioCodecWriteCallbacks callbacks;
        callbacks.mSetPosition = [](void* context, SInt32, SInt64 offset) {
            static_cast<SSink*>(context)->mPosition = UInt64(offset);
            return kNoError;
        };
        callbacks.mGetPosition = [](void* context) { return static_cast<SSink*>(context)->mPosition; };
        callbacks.mWriteData = [](void* context, CAudioData* data) {
            auto& sink = *static_cast<SSink*>(context);
            sink.mPosition += data->getUsedByteCount();
            sink.mBytes = std::max(sink.mBytes, sink.mPosition);
            return kNoError;
        };
        callbacks.mContext = this;
        return callbacks;
    }
};

std::string sLameOutput()
{
    return sInput().mWave + ".peer.mp3";
}

std::string sLameCommand(const std::string& options)
{
    return "lame --quiet --noreplaygain " + options + " '" + sInput().mWave + "' '" + sLameOutput() + "'";
}

void sEncode(benchmark::State& state)
{
    const std::vector<SInt16>& samples = sInput().mSamples;
    if (samples.empty()) {
        state.SkipWithError("sox could not make the input");
        return;
    }
    bool variable = state.range(0) != 0;
    SLAMEAudioCodecSettings settings;
    settings.mMethod = variable ? SLAMEAudioCodecSettings::kMethodVariableBitRate
                                : SLAMEAudioCodecSettings::kMethodConstantBitRate;
    settings.mQuality = 5;
    settings.mBitRate = 128;
    CAudioTrackMediaInfo track(nullptr);
    track.setCodecTypeID(CAudioTrackMediaInfo::kCodecTypeIntegerPCM);
    track.setBits(16);
    track.setSampleRate(kRate);
    track.setChannelMap(kChannels);

    UInt32 frames = UInt32(samples.size() / kChannels);
    UInt64 encoded = 0;
    const std::string lameCommand = sLameCommand(variable ? "--vbr-old -V 5 -q 5" : "-b 128 -q 5");
    STimes ours;
    STimes lame;
    for (auto _ : state) {
        CRunTimer timer;
        SSink sink;
        CLAMEAudioCodec codec;
        codec.setWriteCallbacks(sink.callbacks());
        codec.setEncodingAudioTrackMediaInfo(track);
        codec.setEncodingSettings(settings.getData());
        CTimeInfo duration;
        for (UInt32 first = 0; first < frames; first += kBufferFrames) {
            UInt32 count = std::min(kBufferFrames, frames - first);
            CAudioData data(const_cast<SInt16*>(samples.data()) + size_t(first) * kChannels,
                            count * 2 * kChannels, count * 2 * kChannels, count, count);
            if (codec.encode(&data, &duration) != kNoError) {
                state.SkipWithError("encoding failed");
                return;
            }
        }
        if (codec.finish(&duration) != kNoError) {
            state.SkipWithError("finishing failed");
            return;
        }
        encoded = sink.mBytes;
        timer.stop(ours);
        if (!sTimePeerRun(state, lameCommand, lame)) {
            state.SkipWithError("lame could not encode the input");
            return;
        }
    }
    state.SetItemsProcessed(SInt64(state.iterations() * frames));
    // The sizes side by side: a faster encoder that writes a smaller file may be doing less.
    std::error_code sizeError;
    UInt64 lameBytes = std::filesystem::file_size(sLameOutput(), sizeError);
    state.counters["size_ours/peer"] = double(encoded) / double(std::max<UInt64>(lameBytes, 1));
    state.SetLabel(std::string(variable ? "VBR quality 5" : "CBR 128 kbit/s") + ", " +
                   std::to_string(encoded) + " bytes, lame: " + std::to_string(lameBytes) + " bytes");
    sReportAgainstPeer(state, "lame", ours, lame);
}

} // namespace

BENCHMARK(sEncode)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv)
{
    char folder[] = "/tmp/brindlewood-mp3-bench-XXXXXX";
    if ((mkdtemp(folder) == nullptr) || !sMakeInput(folder))
        std::fprintf(stderr, "MP3EncodeBench.cpp: main: sox could not make the input\n");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);
    return 0;
}
