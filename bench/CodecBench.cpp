// The codecs' throughput against the peer tools on the same input in the same run, one thread each.
//
// FLAC: ten minutes of 24-bit 96 kHz stereo (a sweep under pink noise). Encoding takes the samples from
// memory and writes the stream into memory through the write callbacks, at the default settings (level
// 5), against `flac -5` encoding the WAVE file; decoding reads the stream the tool made from memory, frame
// by frame as a reader does, against `flac -d` decoding it to a WAVE file. The peers are timed as whole
// processes over files in the page cache. The counter vs_flac is our throughput over the tool's (at
// least 0.95 is the goal); flac_ms is the tool's time.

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
    double mFlacEncodeSeconds = 0;
    double mFlacDecodeSeconds = 0;
};

SInput& sInput()
{
    static SInput sTheInput;
    return sTheInput;
}

std::vector<UInt8> sReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<UInt8>(std::istreambuf_iterator<char>(file), {});
}

UInt32 sLittle32(const UInt8* bytes)
{
    return UInt32(bytes[0]) | (UInt32(bytes[1]) << 8) | (UInt32(bytes[2]) << 16) | (UInt32(bytes[3]) << 24);
}

// The best wall-clock time of the command over the runs; 0 when it fails.
double sTimeCommand(const std::string& command, int runs)
{
    double best = 0;
    for (int run = 0; run < runs; run++) {
        auto start = std::chrono::steady_clock::now();
        if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
            return 0;
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if ((best == 0) || (seconds < best))
            best = seconds;
    }
    return best;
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
    input.mFlacEncodeSeconds = sTimeCommand("flac -s -f -5 -o '" + flac + "' '" + wave + "'", 2);
    input.mFlacDecodeSeconds = sTimeCommand("flac -s -f -d -o '" + folder + "/out.wav' '" + flac + "'", 2);
    input.mFLAC = sReadFile(flac);
    return (input.mFlacEncodeSeconds > 0) && (input.mFlacDecodeSeconds > 0);
}

// A stream in memory behind the codec's callbacks. The bytes are kept between runs, their pages already
// touched, so that a run measures the codec and not the first touch of fresh memory.
struct SMemory
{
    std::vector<UInt8> mBytes;
    // The stream's length; mBytes is only ever grown.
    UInt64 mSize = 0;
    UInt64 mPosition = 0;

    static SMemory& self(void* context) { return *static_cast<SMemory*>(context); }

    static ResultCode sSetPosition(void* context, SInt32 whence, SInt64 offset)
    {
        SMemory& memory = self(context);
        SInt64 base = (whence == 0) ? 0 : (whence == 1) ? SInt64(memory.mPosition) : SInt64(memory.mSize);
        memory.mPosition = UInt64(base + offset);
        return kNoError;
    }

    static ResultCode sReadData(void* context, CAudioData* data)
    {
        SMemory& memory = self(context);
        UInt64 left = (memory.mPosition < memory.mSize) ? memory.mSize - memory.mPosition : 0;
        if (left == 0) {
            data->setUsedByteCount(0);
            return kEndOfDataError;
        }
        UInt32 count = UInt32(std::min<UInt64>(left, data->getCapacity()));
        std::memcpy(data->getBytes(), memory.mBytes.data() + memory.mPosition, count);
        memory.mPosition += count;
        data->setUsedByteCount(count);
        return kNoError;
    }

    SAudioCodecReadCallbacks readCallbacks()
    {
        SAudioCodecReadCallbacks callbacks;
        callbacks.mGetDataLength = [](void* context) { return self(context).mSize; };
        callbacks.mSetPosition = sSetPosition;
        callbacks.mGetPosition = [](void* context) { return self(context).mPosition; };
        callbacks.mReadData = sReadData;
        callbacks.mContext = this;
        return callbacks;
    }

    SAudioCodecWriteCallbacks writeCallbacks()
    {
        SAudioCodecWriteCallbacks callbacks;
        callbacks.mSetPosition = sSetPosition;
        callbacks.mGetPosition = [](void* context) { return self(context).mPosition; };
        callbacks.mReadData = sReadData;
        callbacks.mWriteData = [](void* context, CAudioData* data) -> ResultCode {
            SMemory& memory = self(context);
            UInt64 end = memory.mPosition + data->getUsedByteCount();
            if (memory.mBytes.size() < end)
                memory.mBytes.resize(end * 2);
            std::memcpy(memory.mBytes.data() + memory.mPosition, data->getBytes(), data->getUsedByteCount());
            memory.mPosition = end;
            memory.mSize = std::max(memory.mSize, end);
            return kNoError;
        };
        callbacks.mGetMetadataText = [](void*, UInt32) { return CString(); };
        callbacks.mContext = this;
        return callbacks;
    }
};

void sReport(benchmark::State& state, std::chrono::steady_clock::duration ours, double flacSeconds)
{
    UInt64 frames = sInput().mSamples.size() / kFrameSize;
    state.SetItemsProcessed(SInt64(state.iterations() * frames));
    if (state.iterations() == 0)
        return;
    double seconds = std::chrono::duration<double>(ours).count() / double(state.iterations());
    state.counters["flac_ms"] = flacSeconds * 1000;
    state.counters["vs_flac"] = flacSeconds / seconds;
}

void sFLACEncode(benchmark::State& state)
{
    const SInput& input = sInput();
    if (input.mSamples.empty()) {
        state.SkipWithError("sox or flac could not make the input");
        return;
    }
    std::chrono::steady_clock::duration encoding{};
    SMemory memory;
    memory.mBytes.resize(input.mFLAC.size() + (1 << 20));
    for (auto _ : state) {
        memory.mSize = 0;
        memory.mPosition = 0;
        auto start = std::chrono::steady_clock::now();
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
        encoding += std::chrono::steady_clock::now() - start;
        benchmark::DoNotOptimize(memory.mBytes.data());
        state.SetLabel(std::to_string(memory.mBytes.size() / 1000) +
                       " kB, flac: " + std::to_string(input.mFLAC.size() / 1000) + " kB");
    }
    sReport(state, encoding, input.mFlacEncodeSeconds);
}

void sFLACDecode(benchmark::State& state)
{
    const SInput& input = sInput();
    if (input.mFLAC.empty()) {
        state.SkipWithError("sox or flac could not make the input");
        return;
    }
    std::chrono::steady_clock::duration decoding{};
    SMemory memory;
    memory.mBytes = input.mFLAC;
    memory.mSize = input.mFLAC.size();
    for (auto _ : state) {
        memory.mPosition = 0;
        auto start = std::chrono::steady_clock::now();
        CFLACAudioCodec codec;
        codec.setReadCallbacks(memory.readCallbacks());
        CAudioData data(4608 * kFrameSize);
        SAudioReadPosition position;
        UInt64 frames = 0;
        ResultCode result;
        while ((result = codec.decode(&data, position)) == kNoError)
            frames += data.getFrameCount();
        decoding += std::chrono::steady_clock::now() - start;
        if ((result != kEndOfDataError) || (frames * kFrameSize != input.mSamples.size())) {
            state.SkipWithError("decoding failed");
            return;
        }
    }
    sReport(state, decoding, input.mFlacDecodeSeconds);
}

} // namespace

BENCHMARK(sFLACEncode)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(sFLACDecode)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    char folder[] = "/tmp/brindlewood-codec-bench-XXXXXX";
    if ((mkdtemp(folder) == nullptr) || !sMakeInput(folder))
        std::fprintf(stderr, "CodecBench.cpp: main: sox or flac could not make the input\n");
    // The input files are not needed once they are in memory and timed.
    std::filesystem::remove_all(folder);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

//----------------------------------------------------------------------------------------------------------------------
// WAVE copy: ten minutes of 24-bit 96 kHz stereo WAVE (345.6 MB) read through the registry's reader and
// written with the WAVE writer ('NONE', no metadata), against `sox in.wav out.wav` on the same file in the
// same run. Both go through files in the page cache; sox is timed as a whole process. The counter vs_sox is
// our throughput over sox's (at least 0.8 is the goal); sox_ms is sox's time.

#include "library/CMediaFileMetadata.h"
#include "media/MediaStartup.h"
#include "media/files/CMediaFileRegistry.h"

namespace {

struct SWAVECopyInput
{
    std::string mFolder;
    double mSoxSeconds = 0;
};

const SWAVECopyInput& sWAVECopyInput()
{
    static const SWAVECopyInput sTheInput = [] {
        SWAVECopyInput input;
        char folder[] = "/tmp/brindlewood-wave-bench-XXXXXX";
        if (mkdtemp(folder) == nullptr)
            return input;
        std::string wave = std::string(folder) + "/in.wav";
        if (std::system(("sox -n -r 96000 -c 2 -b 24 '" + wave +
                         "' synth 600 sine 100-20000 pinknoise gain -6 >/dev/null 2>&1")
                            .c_str()) != 0)
            return input;
        input.mFolder = folder;
        // The first run warms the page cache.
        input.mSoxSeconds = sTimeCommand("sox '" + wave + "' '" + input.mFolder + "/sox.wav'", 3);
        std::filesystem::remove(input.mFolder + "/sox.wav");
        return input;
    }();
    return sTheInput;
}

// One copy through the registry's reader and the WAVE writer; false when a step fails.
bool sCopyWAVE(const std::string& from, const std::string& to)
{
    CFileX source(CURLX(CString(from), false, 0));
    CFileMediaInfo info(nullptr);
    CMediaFileMetadata metadata;
    if (!CMediaFileRegistry::canIDFile(&source, &info, &metadata))
        return false;
    std::unique_ptr<CMediaFile> reader = CMediaFileRegistry::createReadMediaFile(&source, &info);
    if (!reader || (reader->prepareForRead() != kNoError))
        return false;
    TPtrArray<CAudioTrackMediaInfo*> formats = reader->getDecodingAudioTrackMediaInfos(0);
    if (formats.getCount() == 0)
        return false;
    CAudioTrackMediaInfo format(nullptr);
    format = *formats[0];
    reader->setDecodingAudioTrackMediaInfo(0, format);

    CFileMediaInfo outInfo(nullptr);
    outInfo.setFileTypeID('WAVE');
    CAudioTrackMediaInfo* outTrack = outInfo.addAudioTrackMediaInfo();
    outTrack->setCodecTypeID('NONE');
    outTrack->setBits(format.getBits());
    outTrack->setSampleRate(format.getSampleRate());
    outTrack->setChannelMap(format.getChannelMap());
    CFileX destination(CURLX(CString(to), false, 0));
    std::unique_ptr<CMediaFile> writer = CMediaFileRegistry::createWriteMediaFile(
        CMediaFileRegistry::getWriteFileInfoForType('WAVE'), &destination, &outInfo);
    if (!writer)
        return false;
    writer->setWriteInfo(nullptr, nullptr, 0);
    if (writer->prepareForWrite() != kNoError)
        return false;
    writer->setEncodingAudioTrackMediaInfo(0, *writer->getEncodingAudioTrackMediaInfos(0)[0]);
    CAudioData data(1 << 20);
    ResultCode result;
    while ((result = reader->readAudioData(0, &data, SAudioReadPosition())) == kNoError)
        if (writer->writeAudioData(0, &data) != kNoError)
            return false;
    UInt32 fileIndex = 0;
    return (result == kEndOfDataError) && (writer->completeWriting(fileIndex) == kNoError);
}

void sWAVECopy(benchmark::State& state)
{
    startupMediaLayer();
    const SWAVECopyInput& input = sWAVECopyInput();
    if (input.mSoxSeconds == 0) {
        state.SkipWithError("sox could not make or copy the input");
        return;
    }
    std::chrono::steady_clock::duration copying{};
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        bool copied = sCopyWAVE(input.mFolder + "/in.wav", input.mFolder + "/ours.wav");
        copying += std::chrono::steady_clock::now() - start;
        if (!copied) {
            state.SkipWithError("copying failed");
            break;
        }
    }
    double seconds = std::chrono::duration<double>(copying).count() / double(state.iterations());
    state.counters["vs_sox"] = (seconds > 0) ? input.mSoxSeconds / seconds : 0;
    state.counters["sox_ms"] = input.mSoxSeconds * 1000;
    std::filesystem::remove_all(input.mFolder);
}

} // namespace

BENCHMARK(sWAVECopy)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
