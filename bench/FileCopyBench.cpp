// Copying audio files through the registry's reader and writer (WAVE, AIFF), against sox copying the same
// file. Both sides are compared by their best run (wall-clock and processor time, see PeerTiming.h).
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

// WAVE copy: ten minutes of 24-bit 96 kHz stereo WAVE (345.6 MB) read through the registry's reader and
// written with the WAVE writer ('NONE', no metadata), against `sox in.wav out.wav` on the same file in the
// same run, a sox run after each of ours. Both go through files in the page cache; sox is timed as a whole
// process. The counter ours/peer is our time over sox's, each side's best run (lower is better; at
// most 1.25 is the goal); cpu_ours/peer compares processor time; sox_ms is sox's time.

#include "library/CMediaFileMetadata.h"
#include "media/MediaStartup.h"
#include "media/files/CMediaFileRegistry.h"

namespace {

struct SWAVECopyInput
{
    std::string mFolder;
    std::string mSoxCommand;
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
        // This run warms the page cache for the timed ones.
        std::string command = "sox '" + wave + "' '" + input.mFolder + "/sox.wav'";
        if (sTimeCommand(command, 1).valid())
            input.mSoxCommand = command;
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
    if (input.mSoxCommand.empty()) {
        state.SkipWithError("sox could not make or copy the input");
        return;
    }
    STimes ours;
    STimes sox;
    for (auto _ : state) {
        CRunTimer timer;
        bool copied = sCopyWAVE(input.mFolder + "/in.wav", input.mFolder + "/ours.wav");
        timer.stop(ours);
        if (!copied) {
            state.SkipWithError("copying failed");
            break;
        }
        if (!sTimePeerRun(state, input.mSoxCommand, sox)) {
            state.SkipWithError("sox could not copy the input");
            break;
        }
    }
    sReportAgainstPeer(state, "sox", ours, sox);
    std::filesystem::remove_all(input.mFolder);
}

} // namespace

BENCHMARK(sWAVECopy)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// AIFF: copying five minutes of 24-bit 48 kHz stereo AIFF through the registry's AIFF reader and writer
// (identification, the reader's PCM buffers handed straight to the writer), against `sox in.aif out.aif`
// in the same run (a sox run after each of ours), both over files in the page cache. The counter ours/peer
// is our time over sox's, each side's best run (at most 1.25 is the goal); cpu_ours/peer compares processor
// time; sox_ms is the tool's time.

#include "library/CMediaFileMetadata.h"
#include "media/MediaStartup.h"
#include "media/files/CMediaFileRegistry.h"

namespace {

struct SAIFFCopyInput
{
    std::string mFolder;
    std::string mSoxCommand;
    UInt64 mFrames = 0;
};

SAIFFCopyInput sMakeAIFFCopyInput()
{
    SAIFFCopyInput input;
    char folder[] = "/tmp/brindlewood-aiff-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return input;
    input.mFolder = folder;
    std::string source = input.mFolder + "/in.aif";
    if (std::system(("sox -n -r 48000 -c 2 -b 24 '" + source +
                     "' synth 300 sine 100-20000 pinknoise gain -6 >/dev/null 2>&1")
                        .c_str()) != 0)
        return input;
    input.mFrames = UInt64(48000) * 300;
    // This run warms the page cache for the timed ones.
    std::string command = "sox '" + source + "' '" + input.mFolder + "/sox.aif'";
    if (sTimeCommand(command, 1).valid())
        input.mSoxCommand = command;
    return input;
}

// One copy: identify, read every buffer and write it. False when a step fails.
bool sCopyAIFF(const std::string& from, const std::string& to)
{
    CFileX source(CURLX(CString(from), false, 0));
    CFileMediaInfo info(nullptr);
    CMediaFileMetadata metadata;
    if (!CMediaFileRegistry::canIDFile(&source, &info, &metadata))
        return false;
    std::unique_ptr<CMediaFile> reader = CMediaFileRegistry::createReadMediaFile(&source, &info);
    if (!reader || (reader->prepareForRead() != 0))
        return false;
    TPtrArray<CAudioTrackMediaInfo*> formats = reader->getDecodingAudioTrackMediaInfos(0);
    if (formats.getCount() == 0)
        return false;
    CAudioTrackMediaInfo format(nullptr);
    format = *formats[0];
    reader->setDecodingAudioTrackMediaInfo(0, format);

    CFileMediaInfo outInfo(nullptr);
    outInfo.setFileTypeID('AIFF');
    CAudioTrackMediaInfo* track = outInfo.addAudioTrackMediaInfo();
    track->setCodecTypeID('NONE');
    track->setBits(format.getBits());
    track->setSampleRate(format.getSampleRate());
    track->setChannelMap(format.getChannelMap());
    CFileX destination(CURLX(CString(to), false, 0));
    std::unique_ptr<CMediaFile> writer = CMediaFileRegistry::createWriteMediaFile(
        CMediaFileRegistry::getWriteFileInfoForType('AIFF'), &destination, &outInfo);
    if (!writer)
        return false;
    writer->setWriteInfo(nullptr, nullptr, 0);
    if (writer->prepareForWrite() != 0)
        return false;
    writer->setEncodingAudioTrackMediaInfo(0, format);
    CAudioData data(256 * 1024);
    const SAudioReadPosition next{SAudioReadPosition::kModeContinue, CTimeInfo()};
    ResultCode result;
    while ((result = reader->readAudioData(0, &data, next)) == 0)
        if (writer->writeAudioData(0, &data) != 0)
            return false;
    UInt32 fileIndex = 0;
    return (result == kEndOfDataError) && (writer->completeWriting(fileIndex) == 0);
}

void sAIFFCopy(benchmark::State& state)
{
    static SAIFFCopyInput sCopyInput = sMakeAIFFCopyInput();
    if (sCopyInput.mSoxCommand.empty()) {
        state.SkipWithError("sox could not make or copy the AIFF input");
        return;
    }
    startupMediaLayer();
    STimes ours;
    STimes sox;
    for (auto _ : state) {
        CRunTimer timer;
        if (!sCopyAIFF(sCopyInput.mFolder + "/in.aif", sCopyInput.mFolder + "/ours.aif")) {
            state.SkipWithError("the AIFF copy failed");
            break;
        }
        timer.stop(ours);
        if (!sTimePeerRun(state, sCopyInput.mSoxCommand, sox)) {
            state.SkipWithError("sox could not copy the AIFF input");
            break;
        }
    }
    state.SetItemsProcessed(SInt64(state.iterations() * sCopyInput.mFrames));
    sReportAgainstPeer(state, "sox", ours, sox);
    std::filesystem::remove_all(sCopyInput.mFolder);
}

} // namespace

BENCHMARK(sAIFFCopy)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
