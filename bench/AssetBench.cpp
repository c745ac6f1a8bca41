// Merging a stored library of 100,000 assets into a loaded library of 100,000, as importing a database
// file does: a quarter of the stored assets match by ID, a quarter by file name, a quarter by CD
// name/track/index, and a quarter are new.
#include "library/CMediaAssetLibrary.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr UInt32 kAssetCount = 100000;

CDictionaryX sAsset(UInt32 assetID, const CString& filename, const CString& cdTrackIndex)
{
    CDictionaryX asset;
    asset.setUInt32(CString("ID"), assetID);
    if (!filename.isEmpty()) {
        CDictionaryX fileInfo;
        fileInfo.setString(CString("filename"), filename);
        CArrayX fileInfos;
        fileInfos += fileInfo;
        asset.setArray(CString("fileInfos"), fileInfos);
    } else {
        CDictionaryX values;
        values.setString(CString("DBdt"), cdTrackIndex);
        asset.setDictionary(CString("metadataMapInfo"), values);
    }
    return asset;
}

CDictionaryX sLibrary(const CArrayX& assets)
{
    CDictionaryX library;
    library.setString(CString("name"), CString("Sounds"));
    library.setString(CString("locationPath"), CString("/nonexistent/brindlewood/Sounds"));
    library.setArray(CString("mediaAssets"), assets);
    return library;
}

// Loaded: IDs 1…n; even ones are files "Take <i>.wav", odd ones CD tracks "Disc <i>/1/1".
CDictionaryX sLoadedLibrary()
{
    CArrayX assets;
    for (UInt32 i = 1; i <= kAssetCount; i++)
        assets += (i % 2 == 0) ? sAsset(i, CString::withFormat("Take %u.wav", i), CString())
                               : sAsset(i, CString(), CString::withFormat("Disc %u/1/1", i));
    return sLibrary(assets);
}

CDictionaryX sStoredLibrary()
{
    CArrayX assets;
    for (UInt32 i = 1; i <= kAssetCount; i++) {
        switch (i % 4) {
        case 0: // the same ID
            assets += sAsset(i, CString::withFormat("Take %u.wav", i), CString());
            break;
        case 2: // no ID, a known file name
            assets += sAsset(0, CString::withFormat("Take %u.wav", i), CString());
            break;
        case 1: // no ID, a known CD track
            assets += sAsset(0, CString(), CString::withFormat("Disc %u/1/1", i));
            break;
        default: // new
            assets += sAsset(0, CString::withFormat("New %u.wav", i), CString());
            break;
        }
    }
    return sLibrary(assets);
}

void sMergeLibraryDictionary(benchmark::State& state)
{
    CDictionaryX loaded = sLoadedLibrary();
    CDictionaryX stored = sStoredLibrary();
    for (auto _ : state) {
        state.PauseTiming();
        auto library = std::make_unique<CMediaAssetLibrary>(nullptr, loaded, 1);
        state.ResumeTiming();
        library->mergeMediaAssetsFromDictionary(stored, 1);
        state.PauseTiming();
        if (library->getNumMediaAssets() != kAssetCount + kAssetCount / 4)
            state.SkipWithError("unexpected asset count after merging");
        library.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kAssetCount);
}

} // namespace

BENCHMARK(sMergeLibraryDictionary)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
