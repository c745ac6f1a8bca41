// Searching a synthetic library of 100,000 assets over five searched text columns, as the search window
// does on every change of the search text. Each search is set against a peer in the same run: SQLite
// (Python's sqlite3, an in-memory table of the same texts, built once) finding the same keys with
// LIKE '%key%' on every column, asked once between each two of our runs. The counter ours/peer is our
// time over SQLite's, each side's best run (lower is better): at most 0.2 is the aim on all processors,
// at most 0.5 with the whole benchmark held to one (`taskset -c 0`).
#include "library/CMASESearchEngine.h"
#include "library/CMetadataItem.h"
#include "toolbox/CFile.h"
#include "toolbox/CFilesystemPath.h"
#include "toolbox/CLogFile.h"

#include "PeerProcess.h"

#include <benchmark/benchmark.h>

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

void sSearch(benchmark::State& state)
{
    SLibrary& library = sLibrary();
    size_t index = size_t(state.range(0));
    CString text(kSearchTexts[index]);
    size_t matched = 0;
    double ours = 0;
    double peer = 0;
    size_t peerMatched = 0;
    bool peerRan = sPeer() != nullptr;
    for (auto _ : state) {
        CMediaAssetArray results(kNumAssets);
        auto start = std::chrono::steady_clock::now();
        CMASESearchEngine().search(text, library.mAssetArray, library.mSearchedItems, results);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if ((ours == 0) || (seconds < ours))
            ours = seconds;
        matched = results.getCount();
        benchmark::DoNotOptimize(matched);
        if (!peerRan)
            continue;
        state.PauseTiming();
        peerRan = sPeer()->ask(std::to_string(index), [&](std::istringstream& fields) {
            size_t answered = 0;
            double peerSeconds = 0;
            if ((fields >> answered >> peerSeconds >> peerMatched) && (answered == index) &&
                (peerSeconds > 0))
                peer = ((peer == 0) || (peerSeconds < peer)) ? peerSeconds : peer;
        });
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kNumAssets);
    std::string label = std::string(kSearchTexts[index]) + ": " + std::to_string(matched) + " matched";
    if (peerRan && (peer > 0) && (ours > 0)) {
        state.counters["sqlite_ms"] = peer * 1000;
        state.counters["ours_ms"] = ours * 1000;
        state.counters["ours/peer"] = ours / peer;
        label += " (SQLite " + std::to_string(peerMatched) + ")";
    } else {
        std::fprintf(stderr, "search_bench: the SQLite peer did not answer; no ours/peer counter\n");
    }
    state.SetLabel(label);
}

} // namespace

BENCHMARK(sSearch)
    ->DenseRange(0, std::size(kSearchTexts) - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(7);

int main(int argc, char** argv)
{
    // The search logs every run; keep the lines out of the report.
    char folder[] = "/tmp/brindlewood-search-bench-XXXXXX";
    bool haveFolder = mkdtemp(folder) != nullptr;
    if (haveFolder)
        setLogFile(CLogFile(CFile(CFilesystemPath(CString(std::string(folder) + "/search.log")))));
    sLibrary();
    if (haveFolder)
        sStartPeer(folder);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sPeer().reset();
    std::filesystem::remove_all(folder);
    return 0;
}
