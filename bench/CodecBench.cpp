// The codecs' throughput against the peer tools on the same input in the same run (a run of the tool after
// each of ours), one thread each.
//
// FLAC: ten minutes of 24-bit 96 kHz stereo (a sweep under pink noise). Encoding takes the samples from
// memory and writes the stream into memory through the write callbacks, at the default settings (level
// 5), against `flac -5` encoding the WAVE file; decoding reads the stream the tool made from memory, frame
// by frame as a reader does, and writes a WAVE file while it checks the samples against the stream's MD5
// signature, against `flac -d` doing the same (it checks the signature by default). The peers are timed as
// whole processes over files in the page cache. The counter ours/peer is our time over the tool's, each
// side's best run (lower is better; at most 0.95 is the goal); cpu_ours/peer compares processor time;
// flac_ms is the tool's time.

#include "MemoryStream.h"
#include "PeerTiming.h"

#include "media/flac/CFLACAudioCodec.h"

#include <benchmark/benchmark.h>

#include <QCryptographicHash>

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
    // Where our decoding writes its WAVE file.
    std::string mOurWave;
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
    input.mOurWave = folder + "/ours.wav";
    input.mFLAC = sReadFile(flac);
    return sTimeCommand(input.mFlacDecode, 1).valid();
}

// A canonical 44-byte header of 24-bit stereo PCM holding the given number of sample bytes.
std::vector<UInt8> sWaveHeader(UInt32 dataBytes)
{
    std::vector<UInt8> header;
    auto text = [&](const char* four) { header.insert(header.end(), four, four + 4); };
    auto little = [&](UInt32 value, int bytes) {
        for (int i = 0; i < bytes; i++)
            header.push_back(UInt8(value >> (8 * i)));
    };
    text("RIFF");
    little(36 + dataBytes, 4);
    text("WAVE");
    text("fmt ");
    little(16, 4);
    little(1, 2);
    little(kChannels, 2);
    little(kRate, 4);
    little(kRate * kFrameSize, 4);
    little(kFrameSize, 2);
    little(kBits, 2);
    text("data");
    little(dataBytes, 4);
    return header;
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
        // The WAVE file as `flac -d` writes it: the 44-byte header, then the samples as decoded.
        std::FILE* wave = std::fopen(input.mOurWave.c_str(), "wb");
        if (wave == nullptr) {
            state.SkipWithError("could not create the WAVE file");
            return;
        }
        std::vector<UInt8> header = sWaveHeader(UInt32(input.mSamples.size()));
        std::fwrite(header.data(), 1, header.size(), wave);
        // The stream's signature is the MD5 of the samples, little-endian and packed, as WAVE holds them.
        QCryptographicHash md5(QCryptographicHash::Md5);
        while ((result = codec.decode(&data, position)) == kNoError) {
            frames += data.getFrameCount();
            std::fwrite(data.getBytes(), 1, data.getUsedByteCount(), wave);
            md5.addData(QByteArrayView(static_cast<const char*>(data.getBytes()),
                                       qsizetype(data.getUsedByteCount())));
        }
        bool written = std::fclose(wave) == 0;
        QByteArray signature = md5.result();
        timer.stop(decoding);
        if ((result != kEndOfDataError) || (frames * kFrameSize != input.mSamples.size()) || !written) {
            state.SkipWithError("decoding failed");
            return;
        }
        if ((input.mFLAC.size() < 42) || (std::memcmp(signature.data(), input.mFLAC.data() + 26, 16) != 0)) {
            state.SkipWithError("the decoded samples do not match the stream's MD5 signature");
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
