// Importing a folder of 10,000 small WAVE files (0.1 s of 44.1 kHz 16-bit mono each, written by the
// benchmark) into a convert session whose window listens, shown on the offscreen platform with its import
// sheet up, against the same import into a session that no window listens to, in the same run. The
// session's importer runs on the main loop as in the application; background analysis is off on both sides,
// so that only the import and what the window does with its events are timed. The imports run in pairs, one
// of each, each side first in turn; the counter ours/peer is the median over the pairs of the window's import
// time over the windowless one (at most 1.1 is the goal); window_ms and bare_ms are the mean times of one
// import.

#include "app/AudioConvertWindowController.h"
#include "framework/CFolderX.h"
#include "framework/CURLX.h"
#include "jobs/session/CAudioConvertSession.h"
#include "media/MediaStartup.h"
#include "media/split/CSplitAudioFileRegistry.h"
#include "platform/ApplicationBundle.h"
#include "platform/MainLoop.h"
#include "toolbox/CFile.h"
#include "toolbox/CFilesystemPath.h"
#include "toolbox/CLogFile.h"
#include "toolbox/CPreferences.h"

#include "BenchSandbox.h"
#include "BenchWave.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kFileCount = 10000;

using benchwave::sMakeWAVE;

std::string& sFolder()
{
    static std::string folder;
    return folder;
}

std::string sSounds()
{
    return sFolder() + "/Sounds";
}

bool sMakeSounds()
{
    std::filesystem::create_directories(sSounds());
    std::vector<char> wave = sMakeWAVE();
    for (int i = 0; i < kFileCount; i++) {
        char name[32];
        std::snprintf(name, sizeof(name), "/take%05d.wav", i);
        std::ofstream file(sSounds() + name, std::ios::binary);
        file.write(wave.data(), std::streamsize(wave.size()));
        if (!file)
            return false;
    }
    return true;
}

// The seconds one import of the folder takes into the session, with or without its window listening.
double sImportOnce(bool withWindow, UInt32* outAssets)
{
    auto session = std::make_unique<CAudioConvertSession>();
    CAudioConvertSession* target = session.get();
    std::unique_ptr<AudioConvertWindowController> window;
    if (withWindow) {
        ResultCode readError = 0;
        window = std::make_unique<AudioConvertWindowController>(std::move(session), &readError);
        window->showWindow();
        QApplication::processEvents();
    }
    CFolderX folder(CURLX(CString(sSounds()), true, CURLX::kPathStylePOSIX));
    TPtrArray<CFolderX*> folders;
    folders.add(&folder);

    auto start = std::chrono::steady_clock::now();
    target->addFolders(folders);
    target->startImport();
    platform::runMainLoopUntil([target] { return !target->isImporting(); }, 600.0);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    *outAssets = target->getMediaAssets().getCount();
    return seconds;
}

void sConvertWindowImport(benchmark::State& state)
{
    double withWindow = 0;
    double bare = 0;
    // Each pair's own ratio: the machine's load changes between pairs more than within one.
    std::vector<double> ratios;
    bool windowFirst = false;
    for (auto _ : state) {
        // Alternated, and each side first in turn, so that both see the same cache and the same load of the
        // machine.
        UInt32 windowAssets = 0;
        UInt32 bareAssets = 0;
        double windowSeconds = windowFirst ? sImportOnce(true, &windowAssets) : 0;
        double bareSeconds = sImportOnce(false, &bareAssets);
        if (!windowFirst)
            windowSeconds = sImportOnce(true, &windowAssets);
        windowFirst = !windowFirst;
        withWindow += windowSeconds;
        bare += bareSeconds;
        ratios.push_back(windowSeconds / bareSeconds);
        if ((windowAssets != UInt32(kFileCount)) || (bareAssets != UInt32(kFileCount))) {
            state.SkipWithError("the import did not make an asset of every file");
            return;
        }
    }
    double iterations = double(state.iterations());
    std::sort(ratios.begin(), ratios.end());
    state.counters["ours/peer"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
    state.counters["window_ms"] = withWindow / iterations * 1000;
    state.counters["bare_ms"] = bare / iterations * 1000;
}

} // namespace

BENCHMARK(sConvertWindowImport)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    // The user's own settings stay untouched: everything goes to a folder of this run.
    std::string pattern = benchsandbox::makeSandbox("convert-window-bench");
    if (pattern.empty())
        return 1;
    sFolder() = pattern;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    platform::setResourceFolderPath(BRINDLEWOOD_RESOURCE_FOLDER);
    // The importer's lines go to a log of the run, as in the application.
    setLogFile(CLogFile(CFile(CFilesystemPath(CString(pattern + "/bench.log")))));
    startupMediaLayer();
    CSplitAudioFileRegistry::loadExtensionSets(CArrayX());
    CAudioConvertSession::setFileExtension(CString("brcf"));
    CPreferences::set(kConvertAnalyzeImportedAssetsInBackgroundPref, UInt32(0));
    if (!sMakeSounds())
        return 1;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(pattern);
    return 0;
}
