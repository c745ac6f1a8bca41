// Searching a synthetic library of 100,000 assets over five searched text columns, as the search window
// does on every change of the search text. Each search is set against a peer in the same run: SQLite
// (Python's sqlite3, an in-memory table of the same texts, built once) finding the same keys with
// LIKE '%key%' on every column, asked once between each two of our runs. The counter ours/peer is our
// time over SQLite's, each side's best run (lower is better): at most 0.2 is the aim on all processors,
// at most 0.5 with the whole benchmark held to one (`taskset -c 0`). These warm rows (sSearch) search
// assets that an untimed search has already seen, as the search window does from its second search on.
// The cold rows (sColdSearch) time the first search after a load, as a person meets it after launch: the
// same texts saved as a media database and loaded anew through the database's read before each run (the
// load untimed), so that no text has been folded or copied yet. Their ours/peer is at most 1; mean_ms is
// the mean of our runs beside the best.
#include "framework/CFileX.h"
#include "framework/CURLX.h"
#include "library/CDatabase.h"
#include "library/CMASESearchEngine.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CMetadataItem.h"
#include "toolbox/CFile.h"
#include "toolbox/CFilesystemPath.h"
#include "toolbox/CLogFile.h"

#include "BenchSandbox.h"
#include "PeerProcess.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr UInt32 kNumAssets = 100000;
constexpr UInt32 kItemIDs[] = {'TIT2', 'TPE1', 'TALB', 'COMM', 'TCON'};

const char* const kWords[] = {
    "kick",
    "snare",
    "hat",
    "tom",
    "cymbal",
    "crash",
    "ride",
    "clap",
    "shaker",
    "tambourine",
    "loop",
    "hit",
    "roll",
    "fill",
    "groove",
    "break",
    "ambient",
    "pad",
    "drone",
    "texture",
    "door",
    "wind",
    "rain",
    "thunder",
    "street",
    "crowd",
    "engine",
    "siren",
    "bird",
    "forest",
    "wood",
    "metal",
    "glass",
    "paper",
    "water",
    "fire",
    "impact",
    "whoosh",
    "riser",
    "stinger",
    "bright",
    "dark",
    "dry",
    "wet",
    "close",
    "distant",
    "soft",
    "hard",
    "short",
    "long",
    "Caf\xC3\xA9",
    "Stra\xC3\x9F"
    "e",
    "na\xC3\xAFve",
    "\xC3\x9C"
    "ber",
    "R\xC3\xA9sum\xC3\xA9",
};

// The assets of the library, with their texts; built once.
struct SLibrary
{
    SLibrary()
    {
        for (UInt32 itemID : kItemIDs)
            mItems.push_back(
                std::make_unique<CStringMetadataItem>(itemID, CString("Item"), CString("Item"), 6));
        for (const auto& item : mItems)
            mSearchedItems.add(item.get());

        std::mt19937 random(20261212);
        std::uniform_int_distribution<size_t> word(0, std::size(kWords) - 1);
        std::uniform_int_distribution<int> wordCount(2, 6);
        std::uniform_int_distribution<int> tempo(60, 180);
        CMultiFileMediaInfo mediaInfo;
        for (UInt32 a = 0; a < kNumAssets; a++) {
            mAssets.push_back(std::make_unique<CMediaAsset>(mediaInfo));
            CMediaAsset* asset = mAssets.back().get();
            for (UInt32 itemID : kItemIDs) {
                std::string text;
                for (int w = wordCount(random); w > 0; w--)
                    text += std::string(text.empty() ? "" : " ") + kWords[word(random)];
                if (itemID == 'COMM')
                    text += ", " + std::to_string(tempo(random)) + " BPM";
                asset->setString(itemID, CString(text));
                mTexts.push_back(text);
            }
            mAssetArray.add(asset);
        }
    }

    std::vector<std::unique_ptr<CMetadataItem>> mItems;
    TPtrArray<const CMetadataItem*> mSearchedItems;
    std::vector<std::unique_ptr<CMediaAsset>> mAssets;
    CMediaAssetArray mAssetArray;
    // The texts of asset a are at a × 5 … a × 5 + 4, in the order of the items.
    std::vector<std::string> mTexts;
};

SLibrary& sLibrary()
{
    static SLibrary library;
    return library;
}

const char* const kSearchTexts[] = {
    "kick",                   // many matches
    "snare -loop",            // an exclude key rejects early
    "\"dark pad\" 120",       // a phrase and a number, found in different columns
    "wood metal glass water", // four keys
    "cafe",                   // accented text, no match for the bare letters
    "zzzz",                   // no match: every text of every asset is looked at
};

// The SQLite peer, its table built; null when it could not start.
std::unique_ptr<CPeerConversation>& sPeer()
{
    static std::unique_ptr<CPeerConversation> sConversation;
    return sConversation;
}

// Starts the peer on the texts of the library, with the keys our search splits each search text into.
void sStartPeer(const std::string& folder)
{
    const SLibrary& library = sLibrary();
    std::string rowsPath = folder + "/rows.tsv";
    std::string queriesPath = folder + "/queries.tsv";
    {
        std::ofstream rows(rowsPath);
        for (size_t t = 0; t < library.mTexts.size(); t++)
            rows << library.mTexts[t]
                 << (((t % std::size(kItemIDs)) + 1 == std::size(kItemIDs)) ? "\n" : "\t");
        std::ofstream queries(queriesPath);
        for (const char* searchText : kSearchTexts) {
            CMASESearchKeys keys{CString(searchText)};
            for (UInt32 k = 0; k < keys.getIncludeKeys().getCount(); k++)
                queries << "+" << keys.getIncludeKeys()[k].getUTF8String() << "\t";
            for (UInt32 k = 0; k < keys.getExcludeKeys().getCount(); k++)
                queries << "-" << keys.getExcludeKeys()[k].getUTF8String() << "\t";
            queries << "\n";
        }
    }
    sPeer() = std::make_unique<CPeerConversation>("python3 '" PEER_DIRECTORY "/sqlite_search.py' '" +
                                                  rowsPath + "' '" + queriesPath + "'");
}

// Our side and the peer's over the runs of one row.
struct SRowTimes
{
    double mOursBest = 0;
    double mOursTotal = 0;
    int mOursRuns = 0;
    double mPeerBest = 0;
    size_t mMatched = 0;
    size_t mPeerMatched = 0;
    bool mPeerRan = sPeer() != nullptr;
};

double sSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One timed search of ours over the assets.
void sTimeSearch(const CString& text, const CMediaAssetArray& assets, SRowTimes& times)
{
    CMediaAssetArray results(assets.getCount());
    auto start = std::chrono::steady_clock::now();
    CMASESearchEngine().search(text, assets, sLibrary().mSearchedItems, results);
    double seconds = sSince(start);
    if ((times.mOursBest == 0) || (seconds < times.mOursBest))
        times.mOursBest = seconds;
    times.mOursTotal += seconds;
    times.mOursRuns++;
    times.mMatched = results.getCount();
    benchmark::DoNotOptimize(times.mMatched);
}

// One run of the peer on the same search text, outside the benchmark's timing.
void sAskPeer(benchmark::State& state, size_t index, SRowTimes& times)
{
    if (!times.mPeerRan)
        return;
    state.PauseTiming();
    times.mPeerRan = sPeer()->ask(std::to_string(index), [&](std::istringstream& fields) {
        size_t answered = 0;
        double peerSeconds = 0;
        if ((fields >> answered >> peerSeconds >> times.mPeerMatched) && (answered == index) &&
            (peerSeconds > 0))
            times.mPeerBest =
                ((times.mPeerBest == 0) || (peerSeconds < times.mPeerBest)) ? peerSeconds : times.mPeerBest;
    });
    state.ResumeTiming();
}

void sReport(benchmark::State& state, size_t index, const SRowTimes& times)
{
    state.SetItemsProcessed(state.iterations() * kNumAssets);
    std::string label = std::string(kSearchTexts[index]) + ": " + std::to_string(times.mMatched) + " matched";
    if (times.mOursRuns > 0)
        state.counters["mean_ms"] = times.mOursTotal / times.mOursRuns * 1000;
    if (times.mPeerRan && (times.mPeerBest > 0) && (times.mOursBest > 0)) {
        state.counters["sqlite_ms"] = times.mPeerBest * 1000;
        state.counters["ours_ms"] = times.mOursBest * 1000;
        state.counters["ours/peer"] = times.mOursBest / times.mPeerBest;
        label += " (SQLite " + std::to_string(times.mPeerMatched) + ")";
    } else {
        std::fprintf(stderr, "search_bench: the SQLite peer did not answer; no ours/peer counter\n");
    }
    state.SetLabel(label);
}

void sSearch(benchmark::State& state)
{
    SLibrary& library = sLibrary();
    size_t index = size_t(state.range(0));
    CString text(kSearchTexts[index]);
    // The texts are folded and copied by a first search, as the search window's first search does.
    {
        CMediaAssetArray results(kNumAssets);
        CMASESearchEngine().search(text, library.mAssetArray, library.mSearchedItems, results);
    }
    SRowTimes times;
    for (auto _ : state) {
        sTimeSearch(text, library.mAssetArray, times);
        sAskPeer(state, index, times);
    }
    sReport(state, index, times);
}

// The database file holding the library's assets and texts, in the benchmark's folder.
std::string& sDatabasePath()
{
    static std::string sPath;
    return sPath;
}

CFileX sDatabaseFile()
{
    return CFileX(CURLX(CString(sDatabasePath()), false, CURLX::kPathStylePOSIX));
}

// Saves the library's texts as a media database of one library; false when the save failed.
bool sSaveDatabase(const std::string& folder)
{
    const SLibrary& library = sLibrary();
    CDatabase::resetForTesting();
    CDictionaryX dictionary;
    dictionary.setString(CString("name"), CString("Sounds"));
    dictionary.setString(CString("locationPath"), CString(folder + "/Sounds"));
    CMediaAssetLibrary* sounds = CDatabase::newMediaAssetLibrary(dictionary, 0);
    for (UInt32 a = 0; a < kNumAssets; a++) {
        auto* asset = new CMediaAsset(*sounds);
        for (size_t i = 0; i < std::size(kItemIDs); i++)
            asset->setString(kItemIDs[i], CString(library.mTexts[a * std::size(kItemIDs) + i]));
    }
    sDatabasePath() = folder + "/search.hydb";
    CDatabase::exportDatabaseToFile(sDatabaseFile());
    CDatabase::waitUntilIdle();
    CDatabase::resetForTesting();
    return std::filesystem::exists(sDatabasePath());
}

void sColdSearch(benchmark::State& state)
{
    size_t index = size_t(state.range(0));
    CString text(kSearchTexts[index]);
    SRowTimes times;
    for (auto _ : state) {
        state.PauseTiming();
        CDatabase::resetForTesting();
        CDatabase::startRead(sDatabaseFile(), false);
        CDatabase::waitUntilIdle();
        CMediaAssetArray assets = CDatabase::getAllMediaAssets();
        state.ResumeTiming();
        if (assets.getCount() != kNumAssets) {
            state.SkipWithError("the database did not load every asset");
            break;
        }
        sTimeSearch(text, assets, times);
        sAskPeer(state, index, times);
    }
    CDatabase::resetForTesting();
    sReport(state, index, times);
}

} // namespace

BENCHMARK(sSearch)
    ->DenseRange(0, std::size(kSearchTexts) - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(7);

BENCHMARK(sColdSearch)
    ->DenseRange(0, std::size(kSearchTexts) - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

int main(int argc, char** argv)
{
    // The user's own settings stay untouched (the database names this machine through them): everything
    // goes to a folder of this run.
    std::string folder = benchsandbox::makeSandbox("search-bench");
    if (folder.empty())
        return 1;
    // The search logs every run; keep the lines out of the report.
    setLogFile(CLogFile(CFile(CFilesystemPath(CString(folder + "/search.log")))));
    // The database's threads hand their work to the main thread.
    QCoreApplication application(argc, argv);
    sLibrary();
    sStartPeer(folder);
    if (!sSaveDatabase(folder)) {
        std::fprintf(stderr, "search_bench: the database of the cold searches could not be saved\n");
        std::filesystem::remove_all(folder);
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sPeer().reset();
    std::filesystem::remove_all(folder);
    return 0;
}
