// Importing a folder of 10,000 small WAVE files (0.1 s of 44.1 kHz 16-bit mono each, written by the
// benchmark) through the importer job, one doWork call after another as its timer would make them, with
// the log going to a file as in the application. The peer is ffprobe run on the same files in the same
// run: a process per file, as a script that catalogues a sound library would do it. ffprobe runs on every
// fortieth file (250 processes: its per-file time is the same on all of them, and each run of it can take
// a good part of a second on a loaded machine). The counter ours/peer is our per-file time over
// ffprobe's (at most 0.1 is the goal); ffprobe_ms and ours_ms are the times per file.

#include "framework/CURLX.h"
#include "jobs/importer/CMediaAssetImporter.h"
#include "library/CMediaAssetLibrary.h"
#include "media/MediaStartup.h"
#include "toolbox/CFile.h"
#include "toolbox/CFilesystemPath.h"
#include "toolbox/CLogFile.h"

#include "BenchWave.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kFileCount = 10000;
constexpr int kPeerStride = 40;

using benchwave::sMakeWAVE;

struct SImportInput
{
    std::string mFolder;
    std::string mSounds;
    double mFFprobeSecondsPerFile = 0;
};

const SImportInput& sImportInput()
{
    static const SImportInput sTheInput = [] {
        SImportInput input;
        char folder[] = "/tmp/brindlewood-import-bench-XXXXXX";
        if (mkdtemp(folder) == nullptr)
            return input;
        input.mFolder = folder;
        input.mSounds = input.mFolder + "/Sounds";
        std::filesystem::create_directories(input.mSounds);
        std::vector<char> wave = sMakeWAVE();
        for (int i = 0; i < kFileCount; i++) {
            char name[32];
            std::snprintf(name, sizeof(name), "/take%05d.wav", i);
            std::ofstream(input.mSounds + name, std::ios::binary)
                .write(wave.data(), std::streamsize(wave.size()));
        }

        // Files in the page cache for both; then ffprobe, one process per file.
        auto start = std::chrono::steady_clock::now();
        int probed = 0;
        for (int i = 0; i < kFileCount; i += kPeerStride) {
            char name[32];
            std::snprintf(name, sizeof(name), "/take%05d.wav", i);
            std::string command =
                "ffprobe -v error -show_format -show_streams '" + input.mSounds + name + "' >/dev/null 2>&1";
            if (std::system(command.c_str()) != 0)
                return SImportInput{};
            probed++;
        }
        input.mFFprobeSecondsPerFile =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / probed;
        return input;
    }();
    return sTheInput;
}

class CCountingListener : public CEventHandler
{
public:
    UInt64 handleEvent(const CEvent& event) override
    {
        mEvents++;
        if (event.getKind() == kImporterFinishedEventKind)
            mFinished = true;
        return 0;
    }
    UInt32 mEvents = 0;
    bool mFinished = false;
};

void sImport(benchmark::State& state)
{
    startupMediaLayer();
    const SImportInput& input = sImportInput();
    if (input.mFFprobeSecondsPerFile == 0) {
        state.SkipWithError("the files could not be made, or ffprobe failed");
        return;
    }
    setLogFile(CLogFile(CFile(CFilesystemPath(CString(input.mFolder + "/import.log")))));

    std::chrono::steady_clock::duration importing{};
    for (auto _ : state) {
        CMediaAssetLibrary library(nullptr, CDictionaryX(), 0);
        library.setLocation(CFolderX(CURLX(CString(input.mSounds), true, 0)));
        CCountingListener listener;
        CMediaAssetImporter importer;
        importer.setListener(&listener, kImporterOptionImportFinderComments);
        importer.addLibraryToImport(&library, kImportModeWalkFolder);

        auto start = std::chrono::steady_clock::now();
        if (importer.start() != kNoError) {
            state.SkipWithError("the import did not start");
            break;
        }
        while (importer.isRunning())
            importer.doWork();
        importing += std::chrono::steady_clock::now() - start;

        if (!listener.mFinished || (library.getNumMediaAssets() != UInt32(kFileCount))) {
            state.SkipWithError("the import did not make an asset of every file");
            break;
        }
    }
    double perFile =
        std::chrono::duration<double>(importing).count() / double(state.iterations()) / kFileCount;
    state.counters["ours/peer"] =
        (input.mFFprobeSecondsPerFile > 0) ? perFile / input.mFFprobeSecondsPerFile : 0;
    state.counters["ffprobe_ms"] = input.mFFprobeSecondsPerFile * 1000;
    state.counters["ours_ms"] = perFile * 1000;
    std::filesystem::remove_all(input.mFolder);
}

} // namespace

BENCHMARK(sImport)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
