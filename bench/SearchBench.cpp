// Searching a synthetic library of 100,000 assets over five searched text columns, as the search window
// does on every change of the search text.
#include "library/CMASESearchEngine.h"
#include "library/CMetadataItem.h"
#include "toolbox/CFile.h"
#include "toolbox/CFilesystemPath.h"
#include "toolbox/CLogFile.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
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
            }
            mAssetArray.add(asset);
        }
    }

    std::vector<std::unique_ptr<CMetadataItem>> mItems;
    TPtrArray<const CMetadataItem*> mSearchedItems;
    std::vector<std::unique_ptr<CMediaAsset>> mAssets;
    CMediaAssetArray mAssetArray;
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

void sSearch(benchmark::State& state)
{
    SLibrary& library = sLibrary();
    CString text(kSearchTexts[state.range(0)]);
    size_t matched = 0;
    for (auto _ : state) {
        CMediaAssetArray results(kNumAssets);
        CMASESearchEngine().search(text, library.mAssetArray, library.mSearchedItems, results);
        matched = results.getCount();
        benchmark::DoNotOptimize(matched);
    }
    state.SetItemsProcessed(state.iterations() * kNumAssets);
    state.SetLabel(std::string(kSearchTexts[state.range(0)]) + ": " + std::to_string(matched) + " matched");
}

} // namespace

BENCHMARK(sSearch)->DenseRange(0, std::size(kSearchTexts) - 1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    // The search logs every run; keep the lines out of the report.
    char folder[] = "/tmp/brindlewood-search-bench-XXXXXX";
    if (mkdtemp(folder) != nullptr)
        setLogFile(CLogFile(CFile(CFilesystemPath(CString(std::string(folder) + "/search.log")))));
    sLibrary();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);
    return 0;
}
