// A search as a person makes it in the search window over a database of 100,000 assets: the text typed,
// Return, and the window showing the matches (the engine's search, the recent search recorded and taken up
// by the source list, the asset list refilled and sorted, the buttons and the status line). Each is set
// against the engine's search alone on the same assets and text, alternating in the same run so that both
// meet the same load on the machine. The counter window/engine is the window's best time over the
// engine's best (lower is better): at most 1.5 is the aim, the showing costs at most half the search.
#include "app/SearchWindowController.h"
#include "jobs/session/CSearchSession.h"
#include "library/CDatabase.h"
#include "library/CFileMediaInfo.h"
#include "library/CMASESearchEngine.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CMetadataItemViewInfos.h"
#include "media/MediaStartup.h"
#include "toolbox/CFile.h"
#include "toolbox/CFilesystemPath.h"
#include "toolbox/CLogFile.h"
#include "views/HYSearchField.h"
#include "views/Status.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include <unistd.h>

namespace {

// 100,000; the environment variable SEARCH_WINDOW_BENCH_ASSETS sets another count, for a slow build.
UInt32 sAssetCount()
{
    static UInt32 sCount = [] {
        const char* text = std::getenv("SEARCH_WINDOW_BENCH_ASSETS");
        int count = (text != nullptr) ? std::atoi(text) : 0;
        return (count > 0) ? UInt32(count) : 100000u;
    }();
    return sCount;
}

const char* const kWords[] = {"kick",  "snare", "hat",     "tom",    "cymbal",  "crash",  "ride",  "clap",
                              "loop",  "hit",   "roll",    "fill",   "ambient", "pad",    "drone", "door",
                              "wind",  "rain",  "thunder", "street", "crowd",   "engine", "siren", "bird",
                              "metal", "glass", "water",   "fire",   "impact",  "whoosh", "riser", "dark"};

const char* const kSearchTexts[] = {
    "rain",       // about one asset in ten
    "kick -loop", // an exclude key
    "zzzz",       // nothing found: the list empties
};

std::string& sFolder()
{
    static std::string sPath;
    return sPath;
}

// The database's one library: assets with a file name each, made of three to five words.
void sBuildDatabase()
{
    CDatabase::resetForTesting();
    CDictionaryX dictionary;
    dictionary.setString(CString("name"), CString("Sounds"));
    dictionary.setString(CString("locationPath"), CString(sFolder() + "/Sounds"));
    CMediaAssetLibrary* library = CDatabase::newMediaAssetLibrary(dictionary, 0);
    std::mt19937 random(20261213);
    std::uniform_int_distribution<size_t> word(0, std::size(kWords) - 1);
    std::uniform_int_distribution<int> wordCount(3, 5);
    for (UInt32 a = 0; a < sAssetCount(); a++) {
        std::string name;
        for (int w = wordCount(random); w > 0; w--)
            name += std::string(name.empty() ? "" : " ") + kWords[word(random)];
        name += " " + std::to_string(a) + ".wav";
        auto* file = new CFileMediaInfo(nullptr);
        file->setFilename(CString(name));
        file->setFileTypeID('WAVE');
        auto* asset = new CMediaAsset(*library);
        asset->addFileMediaInfo(file);
    }
}

// The window, made on first use; it goes before the application does.
std::unique_ptr<SearchWindowController>& sWindowHolder()
{
    static std::unique_ptr<SearchWindowController> sController;
    return sController;
}

SearchWindowController& sWindow()
{
    std::unique_ptr<SearchWindowController>& controller = sWindowHolder();
    if (!controller) {
        ResultCode readError = 0;
        controller = std::make_unique<SearchWindowController>(std::make_unique<CSearchSession>(), &readError);
        controller->showWindow();
        QApplication::processEvents();
    }
    return *controller;
}

// Until the window has nothing left to do: a list's delayed layout runs from a timer and posts its scroll
// bars' update, which only the next pass delivers. Untimed, what one emptying left undone would be paid by
// the next timed search; timed, the search is done when the window is.
void sSettle()
{
    for (int pass = 0; pass < 4; pass++) {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

double sSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void sKeepBest(double& best, double seconds)
{
    if ((best == 0) || (seconds < best))
        best = seconds;
}

void BM_SearchAndShow(benchmark::State& state)
{
    SearchWindowController& controller = sWindow();
    const char* text = kSearchTexts[state.range(0)];
    const CMediaAssetArray searched = controller.searchMasterOutlineView()->searchedMediaAssets();
    const TPtrArray<const CMetadataItem*> items =
        CMetadataItemViewInfos::getSearchColumnSettings().getSearchedMetadataItems();
    double window = 0;
    double engine = 0;
    UInt32 matched = 0;
    UInt32 shown = 0;
    for (auto _ : state) {
        controller.searchField()->setText(QString::fromUtf8(text));
        auto start = std::chrono::steady_clock::now();
        controller.newSearch();
        // What the window posted for itself (the list's layout, its scroll bar, the paint) lands before the
        // person sees the list.
        sSettle();
        sKeepBest(window, sSince(start));
        shown = controller.mediaAssetsOutlineView()->allMediaAssets().getCount();

        state.PauseTiming();
        CMediaAssetArray results(searched.getCount());
        start = std::chrono::steady_clock::now();
        CMASESearchEngine().search(CString(text), searched, items, results);
        sKeepBest(engine, sSince(start));
        matched = results.getCount();
        // The list goes back to empty so that each run refills it from nothing.
        controller.hySearchMasterOutlineViewShowMediaAssets(controller.searchMasterOutlineView(),
                                                            CMediaAssetArray());
        sSettle();
        state.ResumeTiming();
    }
    state.counters["window_ms"] = window * 1000;
    state.counters["engine_ms"] = engine * 1000;
    state.counters["window/engine"] = (engine > 0) ? window / engine : 0;
    state.SetLabel(std::string(text) + ": " + std::to_string(matched) + " matched, " + std::to_string(shown) +
                   " shown of " + std::to_string(searched.getCount()));
    if (shown != matched)
        state.SkipWithError("the window showed another number of assets than the engine found");
}

} // namespace

BENCHMARK(BM_SearchAndShow)
    ->DenseRange(0, std::size(kSearchTexts) - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(7);

int main(int argc, char** argv)
{
    // The user's own settings and library stay untouched: everything goes to a folder of this run.
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string((base != nullptr) && (*base != 0) ? base : "/tmp") + "/search-window-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        return 1;
    sFolder() = pattern;
    std::filesystem::create_directories(pattern + "/Sounds");
    ::setenv("XDG_DATA_HOME", (pattern + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (pattern + "/state").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    // The search logs every run; keep the lines out of the report.
    setLogFile(CLogFile(CFile(CFilesystemPath(CString(pattern + "/bench.log")))));
    startupMediaLayer();
    CSearchSession::setFileExtension(CString("brsf"));
    sBuildDatabase();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sWindowHolder().reset();
    CDatabase::resetForTesting();
    std::filesystem::remove_all(pattern);
    return 0;
}
