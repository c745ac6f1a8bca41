// Case "converter": sixty seconds of 24-bit 96 kHz stereo converted into 16-bit 44.1 kHz at the highest
// rate-conversion quality, file to file as the processor does it (WAVE reader → format converter unit →
// WAVE writer, built by the chain builder), against
// `sox in.wav -b 16 out.wav rate -v 44100` on the same file in the same run, sox running between our
// runs (PeerTiming.h). ours/peer is our time over sox's, as in the other cases: 1 or less means we are
// at least as fast.
//
// Cases "processor_rate" and "processor_flac": whole runs of the processor job on its co-operative timer,
// driven by the main run loop until the job says it has ended, as the application runs it. The first
// converts the same minute of 24-bit 96 kHz stereo into 16-bit 44.1 kHz WAVE (the converter at its
// highest quality) against `sox in.wav -b 16 out.wav rate -v 44100`; the second encodes a minute of
// 16-bit 44.1 kHz stereo into FLAC at compression level 5 against `flac -5` of the same source. The peer
// runs between our runs (PeerTiming.h); ours/peer is our time over the peer's, so 1 or less means we
// are at least as fast (the goals: at most 1.0 against sox, at most 1.11 against flac).
//
// Case "processor_lossy": the processor job converting ten minutes of 44.1 kHz stereo MP3, AAC (.m4a) and
// Ogg Vorbis into 16-bit WAVE, as the Convert button runs it, against `ffmpeg -threads 1 -i IN OUT.wav` on
// the same file, ffmpeg running between our runs. The label lists every pair of the run (ours/ffmpeg, in
// milliseconds), so that a figure can be read beside the others of its run; the goal is at most 1.0.
#include "PeerProcess.h"
#include "PeerTiming.h"

#include "ProcessorEndListener.h"
#include "framework/CEvent.h"
#include "framework/CFileX.h"
#include "framework/CFolderX.h"
#include "framework/CURLX.h"
#include "jobs/processor/CMediaAssetProcessor.h"
#include "jobs/processor/CMediaAssetProcessorUI.h"
#include "jobs/processor/ProcessorPreferences.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaAsset.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CMediaFileMetadata.h"
#include "library/CMultiFileMediaInfo.h"
#include "media/MediaStartup.h"
#include "media/files/CMediaFileRegistry.h"
#include "platform/MainLoop.h"
#include "processing/chain/CProcessingServices.h"
#include "processing/units/CFileWriterFileInfo.h"
#include "processing/units/CMPU.h"
#include "toolbox/CPreferences.h"
#include "toolbox/CString.h"
#include "toolbox/ResultCodes.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

std::string sFolder;
bool sInputMade = false;

std::string sPath(const char* name)
{
    return sFolder + "/" + name;
}

// The minute of 24-bit 96 kHz stereo the rate-conversion cases read.
bool sMakeInput()
{
    std::string make = "sox -n -r 96000 -e signed -b 24 -c 2 '" + sPath("in.wav") +
                       "' synth 60 sine 200-20000 pinknoise gain -6 >/dev/null 2>&1";
    sInputMade = std::system(make.c_str()) == 0;
    return sInputMade;
}

void sConvertFile(benchmark::State& state)
{
    if (!sInputMade) {
        state.SkipWithError("sox could not make the input");
        return;
    }
    CFileX input(CURLX(CString(sPath("in.wav")), false, 0));
    auto* info = new CFileMediaInfo(nullptr);
    CMediaFileMetadata metadata;
    if (!CMediaFileRegistry::canIDFile(&input, info, &metadata)) {
        delete info;
        state.SkipWithError("the input was not identified");
        return;
    }
    CMultiFileMediaInfo media;
    media.addFileMediaInfo(info);
    CMediaAsset asset(media);
    CFileMediaInfo output(nullptr);
    output.setFileTypeID('WAVE');
    CAudioTrackMediaInfo* track = output.addAudioTrackMediaInfo();
    track->setCodecTypeID(CAudioTrackMediaInfo::kCodecTypeIntegerPCM);
    track->setBits(16);
    track->setSampleRate(44100);
    track->setChannelMap(2);
    TPtrArray<CFileX*> files{&input};

    const std::string soxCommand =
        "sox '" + sPath("in.wav") + "' -b 16 '" + sPath("sox.wav") + "' rate -v 44100";
    SInt64 frames = 0;
    STimes ours, theirs;
    for (auto _ : state) {
        std::filesystem::remove(sPath("ours.wav"));
        CRunTimer timer;
        CFileWriterFileInfos sets;
        sets.setFolder(CFolderX(CURLX(CString(sFolder), true, 0)));
        sets.addFileWriterFileInfo()->addFile(CString("ours.wav"));
        ResultCode error = kNoError;
        std::unique_ptr<COutputUnitMPU> writer(
            CProcessingServices::createOutputUnit(&output, &sets, CString(), &asset, nullptr, 0, &error));
        if (writer)
            error = CProcessingServices::createInputUnit(asset, 0, writer.get(), 0, 16, 2, 44100, 0, 0, 0,
                                                         nullptr, 0, &files);
        if (!writer || (error != kNoError)) {
            state.SkipWithError(
                ("the chain could not be built: " + std::string(getErrorDescription(error).getUTF8String()))
                    .c_str());
            return;
        }
        ResultCode result = kNoError;
        frames = 0;
        for (;;) {
            // A fresh amount each slice, as the jobs read them.
            STimeInfoAndCount audio, video;
            result = writer->processSlice(&audio, &video);
            if (result != kNoError)
                break;
            frames += audio.mTimeInfo.getSampleCount();
        }
        // Finished, the output takes its name, as the processor puts it.
        CString placedName;
        if ((result == kEndOfDataError) && (sets.putWrittenFilesInPlace(&placedName) != kNoError))
            result = kParamError;
        writer.reset();
        timer.stop(ours);
        if (result != kEndOfDataError) {
            state.SkipWithError("the conversion failed");
            return;
        }
        if (!sTimePeerRun(state, soxCommand, theirs)) {
            state.SkipWithError("sox could not convert the input");
            return;
        }
    }
    // The written file holds the minute at 44.1 kHz (16-bit stereo after a header of at least 44 bytes).
    std::error_code sizeError;
    UInt64 size = std::filesystem::file_size(sPath("ours.wav"), sizeError);
    if (sizeError || (size < 44 + UInt64(44100) * 60 * 4) || (size > 1024 + UInt64(44100) * 60 * 4)) {
        state.SkipWithError("the written file does not hold a minute at 44.1 kHz");
        return;
    }
    state.SetItemsProcessed(state.iterations() * frames);
    sReportAgainstPeer(state, "sox", ours, theirs);
}


// A minute of 16-bit 44.1 kHz stereo for the FLAC case, made once.
bool sMakeCDInput()
{
    static int sMade = 0;
    if (sMade == 0) {
        std::string make = "sox -n -r 44100 -e signed -b 16 -c 2 '" + sPath("lib/cd.wav") +
                           "' synth 60 sine 200-8000 pinknoise gain -6 >/dev/null 2>&1";
        sMade = (std::system(make.c_str()) == 0) ? 1 : -1;
    }
    return sMade == 1;
}

// One case: the source in the library folder converted by the processor into out/, the peer command
// timed between our runs.
void sProcessorRun(benchmark::State& state, const char* sourceName, UInt32 fileType, UInt32 codec, UInt8 bits,
                   Float32 rate, const std::string& peer, const std::string& peerCommand,
                   const std::string& label = std::string())
{
    std::filesystem::create_directories(sPath("lib"));
    std::filesystem::create_directories(sPath("out"));
    if ((std::string(sourceName) == "in.wav") && !std::filesystem::exists(sPath("lib/in.wav")))
        std::filesystem::copy_file(sPath("in.wav"), sPath("lib/in.wav"));
    if ((std::string(sourceName) == "cd.wav") && !sMakeCDInput()) {
        state.SkipWithError("sox could not make the input");
        return;
    }
    std::string source = std::string("lib/") + sourceName;

    // Silent, so that no question waits for an answer.
    CPreferences::set(kConverterSilentPref, 1);
    CMediaAssetLibrary library(nullptr, CDictionaryX(), 0);
    library.setName(CString("Bench"));
    library.setLocation(CFolderX(CURLX(CString(sPath("lib")), true, 0)));
    CFileX input(CURLX(CString(sPath(source.c_str())), false, 0));
    auto* info = new CFileMediaInfo(nullptr);
    CMediaFileMetadata metadata;
    if (!CMediaFileRegistry::canIDFile(&input, info, &metadata)) {
        delete info;
        state.SkipWithError("the input was not identified");
        return;
    }
    info->setFilename(CString(sourceName));
    auto* asset = new CMediaAsset(library);
    asset->addFileMediaInfo(info);
    CMediaAssetArray assets;
    assets.add(asset);

    CMediaAssetProcessSettings settings;
    settings.mFileMediaInfo.setFileTypeID(fileType);
    CAudioTrackMediaInfo* track = settings.mFileMediaInfo.addAudioTrackMediaInfo();
    track->setCodecTypeID(codec);
    track->setBits(bits);
    track->setSampleRate(rate);
    track->setChannelMap(2);
    settings.mDestFolderOption = CMediaAssetProcessSettings::kDestinationFolder;
    settings.mDestFolder = CFolderX(CURLX(CString(sPath("out")), true, 0));

    CProcessorEndListener listener;
    SMediaAssetProcessorUIInfo uiInfo;
    CMediaAssetProcessor processor;

    STimes ours, theirs;
    std::string pairs;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(sPath("out"));
        std::filesystem::create_directories(sPath("out"));
        listener.mEnded = false;
        listener.mWritten = 0;
        // The end of a run lets go of its assets: every run is set up anew, as a session does.
        processor.setup(&uiInfo, &listener, &settings, assets, nullptr);
        state.ResumeTiming();
        CRunTimer timer;
        if (processor.start() != kNoError) {
            state.SkipWithError("the processor did not start");
            return;
        }
        platform::runMainLoopUntil([&] { return listener.mEnded; }, 600.0);
        STimes run;
        timer.stop(run);
        ours.keepBest(run);
        if (!listener.mEnded || (listener.mWritten != 1)) {
            state.SkipWithError((std::string("the processor wrote no output: ended ") +
                                 (listener.mEnded ? "yes" : "no") + ", written " +
                                 std::to_string(listener.mWritten))
                                    .c_str());
            return;
        }
        STimes peerRun;
        if (!sTimePeerRun(state, peerCommand, peerRun)) {
            state.SkipWithError((peer + " could not convert the input").c_str());
            return;
        }
        theirs.keepBest(peerRun);
        pairs += " " + std::to_string(std::lround(run.mWall * 1000)) + "/" +
                 std::to_string(std::lround(peerRun.mWall * 1000));
    }
    if (!label.empty())
        state.SetLabel(label + ", ours/" + peer + " ms:" + pairs);
    sReportAgainstPeer(state, peer, ours, theirs);
}

void sProcessorRate(benchmark::State& state)
{
    sProcessorRun(state, "in.wav", 'WAVE', CAudioTrackMediaInfo::kCodecTypeIntegerPCM, 16, 44100, "sox",
                  "sox '" + sPath("lib/in.wav") + "' -b 16 '" + sPath("peer.wav") + "' rate -v 44100");
}

void sProcessorFLAC(benchmark::State& state)
{
    sProcessorRun(state, "cd.wav", 'FLAC', 'FLAC', 16, 0, "flac",
                  "flac -5 -f -s -o '" + sPath("peer.flac") + "' '" + sPath("lib/cd.wav") + "'");
}

// Ten minutes of 44.1 kHz stereo in each lossy format, made once from one source (the same in every run:
// sox in its repeatable mode).
struct SLossySource
{
    const char* mName;
    const char* mFileName;
    const char* mEncode;
};

const SLossySource kLossySources[] = {
    {"MP3 192 kbit/s", "lossy.mp3", "lame --quiet -b 192 '{in}' '{out}'"},
    {"AAC 192 kbit/s", "lossy.m4a", "ffmpeg -v error -y -i '{in}' -c:a aac -b:a 192k '{out}'"},
    {"Vorbis q5", "lossy.ogg", "oggenc -Q -q5 -o '{out}' '{in}'"},
};

std::string sReplaced(std::string text, const std::string& key, const std::string& value)
{
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
    return text;
}

bool sMakeLossySource(const SLossySource& source)
{
    std::string wave = sPath("lossy-source.wav");
    if (!std::filesystem::exists(wave)) {
        std::string make = "sox -R -n -r 44100 -e signed -b 16 -c 2 '" + wave +
                           "' synth 600 sine 200-8000 pinknoise gain -6 >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0)
            return false;
    }
    std::string path = sPath((std::string("lib/") + source.mFileName).c_str());
    if (std::filesystem::exists(path))
        return true;
    std::string encode = sReplaced(sReplaced(source.mEncode, "{in}", wave), "{out}", path);
    return std::system((encode + " >/dev/null 2>&1").c_str()) == 0;
}

void sProcessorLossy(benchmark::State& state)
{
    const SLossySource& source = kLossySources[state.range(0)];
    std::filesystem::create_directories(sPath("lib"));
    if (!sMakeLossySource(source)) {
        state.SkipWithError("sox or the encoder could not make the input");
        return;
    }
    sProcessorRun(
        state, source.mFileName, 'WAVE', CAudioTrackMediaInfo::kCodecTypeIntegerPCM, 16, 0, "ffmpeg",
        "ffmpeg -nostdin -v error -threads 1 -y -i '" +
            sPath((std::string("lib/") + source.mFileName).c_str()) + "' '" + sPath("peer.wav") + "'",
        source.mName);
}

} // namespace

BENCHMARK(sProcessorLossy)
    ->Name("processor_lossy")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(4);
BENCHMARK(sProcessorRate)
    ->Name("processor_rate")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(sProcessorFLAC)
    ->Name("processor_flac")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(sConvertFile)->Name("converter")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv)
{
    // The processor's timer runs on the application's loop.
    QCoreApplication application(argc, argv);
    char folder[] = "/tmp/brindlewood-processing-bench-XXXXXX";
    if (mkdtemp(folder) != nullptr) {
        sFolder = folder;
        // The processor's preferences are the benchmark's own, never the user's.
        ::setenv("XDG_CONFIG_HOME", (sFolder + "/config").c_str(), 1);
        if (!sMakeInput())
            std::fprintf(stderr, "ProcessingBench.cpp: main: sox could not make the input\n");
    }
    startupMediaLayer();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!sFolder.empty())
        std::filesystem::remove_all(sFolder);
    return 0;
}
