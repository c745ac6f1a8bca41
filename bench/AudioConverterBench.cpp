// Decoding two minutes of 44.1 kHz stereo AAC and MP3 into 16-bit PCM through the audio converter, as a
// player or an export reads a compressed file, against ffmpeg decoding the same file to 16-bit PCM in
// the same run (one thread). Both sides are measured the same way: ffmpeg decodes once between each two
// of our decodes, so that both meet the same load, its time being its own measure of the decode (-benchmark:
// the wall-clock rtime and the processor time utime + stime, without its start-up), and each side is
// reported by its best run (PeerTiming.h). The counter ours/peer is our time over ffmpeg's (lower is
// better); the label lists every pair of the run.
#include "PeerProcess.h"
#include "PeerTiming.h"

#include "platform/AudioConverter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

using namespace platform;

namespace {

constexpr UInt32 kRate = 44100;
constexpr UInt32 kChannels = 2;

struct SStream
{
    const char* mName;
    OSType mFormatID;
    std::string mPath;
    std::vector<UInt8> mBytes;
    std::vector<SAudioPacketDescription> mPackets;
};

std::vector<SAudioPacketDescription> sSplitADTS(const std::vector<UInt8>& stream)
{
    std::vector<SAudioPacketDescription> packets;
    size_t at = 0;
    while ((at + 7 <= stream.size()) && (stream[at] == 0xFF)) {
        UInt32 length =
            ((UInt32(stream[at + 3]) & 3) << 11) | (UInt32(stream[at + 4]) << 3) | (stream[at + 5] >> 5);
        if ((length < 7) || (at + length > stream.size()))
            break;
        packets.push_back(SAudioPacketDescription{SInt64(at), 0, length});
        at += length;
    }
    return packets;
}

// MPEG-1 Layer III frames at 44.1 kHz, as lame writes them.
std::vector<SAudioPacketDescription> sSplitMP3(const std::vector<UInt8>& stream)
{
    static const UInt32 kBitRates[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    std::vector<SAudioPacketDescription> packets;
    size_t at = 0;
    while ((at + 4 <= stream.size()) && (stream[at] == 0xFF) && ((stream[at + 1] & 0xFE) == 0xFA)) {
        UInt32 bitRate = kBitRates[stream[at + 2] >> 4] * 1000;
        UInt32 length = 144 * bitRate / kRate + ((stream[at + 2] >> 1) & 1);
        if ((length == 0) || (at + length > stream.size()))
            break;
        packets.push_back(SAudioPacketDescription{SInt64(at), 0, length});
        at += length;
    }
    return packets;
}

struct SFeed
{
    const SStream* mStream;
    size_t mNext = 0;
    static SInt32 proc(UInt32& ioPackets, SAudioBufferList& ioData,
                       const SAudioPacketDescription** descriptions, void* context)
    {
        auto& feed = *static_cast<SFeed*>(context);
        if (feed.mNext >= feed.mStream->mPackets.size()) {
            ioPackets = 0;
            return 0;
        }
        // One packet a call, as a file reader hands them over.
        static thread_local SAudioPacketDescription sDescription;
        const SAudioPacketDescription& packet = feed.mStream->mPackets[feed.mNext++];
        ioData.mBuffers[0].mData = const_cast<UInt8*>(feed.mStream->mBytes.data()) + packet.mStartOffset;
        ioData.mBuffers[0].mDataByteSize = packet.mDataByteSize;
        sDescription = SAudioPacketDescription{0, 0, packet.mDataByteSize};
        if (descriptions != nullptr)
            *descriptions = &sDescription;
        ioPackets = 1;
        return 0;
    }
};

std::vector<SStream>& sStreams()
{
    static std::vector<SStream> sAll;
    return sAll;
}

bool sMakeStreams(const std::string& folder)
{
    std::string wave = folder + "/in.wav";
    std::string aac = folder + "/x.aac";
    std::string mp3 = folder + "/x.mp3";
    std::string make = "sox -n -r 44100 -c 2 -b 16 '" + wave + "' synth 120 sine 200-8000 pinknoise gain -6" +
                       " && ffmpeg -v error -y -i '" + wave + "' -c:a aac -b:a 192k -f adts '" + aac + "'" +
                       " && lame --quiet -b 192 '" + wave + "' '" + mp3 + "'";
    if (std::system((make + " >/dev/null 2>&1").c_str()) != 0)
        return false;
    for (auto [name, format, path] : {std::tuple{"AAC", kAudioFormatAACLowComplexity, aac},
                                      std::tuple{"MP3", kAudioFormatMPEGLayer3, mp3}}) {
        SStream stream{name, format, path, {}, {}};
        std::ifstream file(path, std::ios::binary);
        stream.mBytes.assign(std::istreambuf_iterator<char>(file), {});
        stream.mPackets =
            (format == kAudioFormatMPEGLayer3) ? sSplitMP3(stream.mBytes) : sSplitADTS(stream.mBytes);
        sStreams().push_back(std::move(stream));
    }
    return true;
}

// One decode of ffmpeg's, by its own measure (its -benchmark line: "bench: utime=…s stime=…s rtime=…s"),
// outside our timing; invalid times when it fails.
STimes sTimeFFmpegDecode(benchmark::State& state, const SStream& stream)
{
    state.PauseTiming();
    std::string command = "ffmpeg -nostdin -hide_banner -benchmark -threads 1 -i '" + stream.mPath +
                          "' -f s16le -y /dev/null 2>&1 | grep -o '[usr]time=[0-9.]*' | tr '=' ' '";
    double user = -1, system = -1, wall = -1;
    runPeerProcess(command, [&](std::istringstream& fields) {
        std::string name;
        double seconds = 0;
        if (!(fields >> name >> seconds))
            return;
        if (name == "utime")
            user = seconds;
        else if (name == "stime")
            system = seconds;
        else if (name == "rtime")
            wall = seconds;
    });
    state.ResumeTiming();
    STimes run;
    if ((user >= 0) && (system >= 0) && (wall > 0))
        run.keepBest(wall, user + system);
    return run;
}

void sDecode(benchmark::State& state)
{
    if (size_t(state.range(0)) >= sStreams().size()) {
        state.SkipWithError("the peer tools could not make the streams");
        return;
    }
    const SStream& stream = sStreams()[size_t(state.range(0))];
    SAudioStreamFormat source{kRate, stream.mFormatID, 0, 0, 0, 0, kChannels, 0, 0};
    SAudioStreamFormat destination{
        kRate, kAudioFormatLinearPCM, kAudioFlagSignedInteger | kAudioFlagPacked, 4, 1, 4, kChannels, 16, 0};
    std::vector<SInt16> buffer(8192 * kChannels);
    UInt64 frames = 0;
    STimes ours, theirs;
    std::string pairs;
    for (auto _ : state) {
        CRunTimer timer;
        std::unique_ptr<CAudioConverter> converter;
        if (CAudioConverter::create(source, destination, converter) != 0) {
            state.SkipWithError("no converter");
            return;
        }
        SFeed feed{&stream};
        frames = 0;
        for (;;) {
            SAudioBuffer audio{kChannels, UInt32(buffer.size() * 2), buffer.data()};
            SAudioBufferList list{1, &audio};
            UInt32 packets = 8192;
            SInt32 status = converter->fill(&SFeed::proc, &feed, packets, list, nullptr);
            frames += packets;
            if ((status != 0) || (packets == 0))
                break;
        }
        benchmark::DoNotOptimize(buffer.data());
        STimes run;
        timer.stop(run);
        ours.keepBest(run);
        STimes peerRun = sTimeFFmpegDecode(state, stream);
        if (!peerRun.valid()) {
            state.SkipWithError("ffmpeg could not decode the stream");
            return;
        }
        theirs.keepBest(peerRun);
        pairs += " " + std::to_string(std::lround(run.mWall * 1000)) + "/" +
                 std::to_string(std::lround(peerRun.mWall * 1000));
    }
    state.SetItemsProcessed(SInt64(state.iterations() * frames));
    state.SetLabel(std::string(stream.mName) + ", " + std::to_string(stream.mPackets.size()) +
                   " packets, ours/ffmpeg ms:" + pairs);
    sReportAgainstPeer(state, "ffmpeg", ours, theirs);
}

} // namespace

BENCHMARK(sDecode)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

int main(int argc, char** argv)
{
    char folder[] = "/tmp/brindlewood-audio-bench-XXXXXX";
    if ((mkdtemp(folder) == nullptr) || !sMakeStreams(folder))
        std::fprintf(stderr,
                     "AudioConverterBench.cpp: main: sox, ffmpeg or lame could not make the streams\n");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);
    return 0;
}
