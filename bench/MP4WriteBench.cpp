// Writing Apple Lossless MPEG-4 files through the MPEG-4 writer, against ffmpeg on the same samples.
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
// MPEG-4 writing: ten minutes of 16-bit 44.1 kHz stereo (a sweep under noise, made in memory) written as an
// Apple Lossless .m4a file through the MPEG-4 writer (encoder, scratch file, layout, the audio copied once),
// against `ffmpeg -f s16le … -c:a alac out.m4a` on the same samples from a raw file in the page cache, in
// the same run, an ffmpeg run after each of ours. The counter ours/peer is our time over ffmpeg's, each
// side's best run (lower is better; at most 1.25 is the goal); cpu_ours/peer compares processor time.

#include "media/MediaStartup.h"
#include "media/files/CMediaFileRegistry.h"
#include "media/mp4/CMP4MediaFile.h"

#include <random>

namespace {

void sMP4AppleLosslessWrite(benchmark::State& state)
{
    constexpr UInt32 kMP4Rate = 44100;
    constexpr UInt32 kMP4Channels = 2;
    constexpr UInt32 kMP4Frames = kMP4Rate * 600;
    constexpr UInt32 kSliceFrames = 8192;

    char folderTemplate[] = "/tmp/brindlewood-mp4-bench-XXXXXX";
    if (mkdtemp(folderTemplate) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string folder = folderTemplate;
    std::vector<SInt16> samples(size_t(kMP4Frames) * kMP4Channels);
    std::minstd_rand noise(7);
    double phase = 0;
    for (UInt32 frame = 0; frame < kMP4Frames; frame++) {
        phase += 2 * M_PI * (100.0 + 19900.0 * frame / kMP4Frames) / kMP4Rate;
        for (UInt32 channel = 0; channel < kMP4Channels; channel++)
            samples[size_t(frame) * kMP4Channels + channel] =
                SInt16(8000 * std::sin(phase + channel) + SInt32(noise() % 2001) - 1000);
    }
    {
        std::ofstream raw(folder + "/in.raw", std::ios::binary);
        raw.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * 2));
    }
    const std::string ffmpeg = "ffmpeg -v error -y -f s16le -ar 44100 -ac 2 -i '" + folder +
                               "/in.raw' -c:a alac '" + folder + "/ffmpeg.m4a'";
    // This run warms the page cache for the timed ones, a run after each of ours.
    if (!sTimeCommand(ffmpeg, 1).valid()) {
        std::filesystem::remove_all(folder);
        state.SkipWithError("ffmpeg could not encode the input");
        return;
    }

    startupMediaLayer();
    CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::getWriteFileInfoForType(kMP4FileType);
    STimes ours;
    STimes ffmpegTimes;
    UInt64 written = 0;
    for (auto _ : state) {
        CRunTimer timer;
        CFileMediaInfo info(nullptr);
        info.setFileTypeID(kMP4FileType);
        CAudioTrackMediaInfo* track = info.addAudioTrackMediaInfo();
        track->setCodecTypeID('alac');
        track->setBits(16);
        track->setSampleRate(kMP4Rate);
        track->setChannelMap(kMP4Channels);
        CFileX destination(CURLX(CString(folder + "/ours.m4a"), false, 0));
        std::unique_ptr<CMediaFile> writer =
            (writeInfo != nullptr) ? CMediaFileRegistry::createWriteMediaFile(writeInfo, &destination, &info)
                                   : nullptr;
        CMetadataMap tags;
        tags.setString('M4Ti', CString("Bench"));
        ResultCode result = kParamError;
        if (writer) {
            writer->setWriteInfo(nullptr, &tags, 3);
            result = writer->prepareForWrite();
        }
        if (result == kNoError) {
            TPtrArray<CAudioTrackMediaInfo*> formats = writer->getEncodingAudioTrackMediaInfos(0);
            if (formats.getCount() > 0) {
                CAudioTrackMediaInfo pcm(nullptr);
                pcm = *formats[0];
                pcm.setCodecTypeID(CAudioTrackMediaInfo::kCodecTypeIntegerPCM);
                pcm.setBits(16);
                writer->setEncodingAudioTrackMediaInfo(0, pcm);
            }
        }
        for (UInt32 first = 0; (result == kNoError) && (first < kMP4Frames); first += kSliceFrames) {
            UInt32 count = std::min(kSliceFrames, kMP4Frames - first);
            UInt32 bytes = count * 2 * kMP4Channels;
            CAudioData data(samples.data() + size_t(first) * kMP4Channels, bytes, bytes, count, count);
            result = writer->writeAudioData(0, &data);
        }
        UInt32 fileIndex = 0;
        if (result == kNoError)
            result = writer->completeWriting(fileIndex);
        writer.reset();
        timer.stop(ours);
        if (result != kNoError) {
            state.SkipWithError("writing failed");
            break;
        }
        written = std::filesystem::file_size(folder + "/ours.m4a");
        if (!sTimePeerRun(state, ffmpeg, ffmpegTimes)) {
            state.SkipWithError("ffmpeg could not encode the input");
            break;
        }
    }
    if (state.iterations() > 0) {
        state.SetItemsProcessed(SInt64(state.iterations() * kMP4Frames));
        sReportAgainstPeer(state, "ffmpeg", ours, ffmpegTimes);
        state.SetLabel(std::to_string(written / 1000) + " kB, ffmpeg: " +
                       std::to_string(std::filesystem::file_size(folder + "/ffmpeg.m4a") / 1000) + " kB");
    }
    std::filesystem::remove_all(folder);
}

} // namespace

BENCHMARK(sMP4AppleLosslessWrite)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
