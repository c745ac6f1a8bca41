// Saving and loading a media database of 100,000 assets through the database's own threads.
#include "library/CDatabase.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CMediaAssetSet.h"
#include "toolbox/CFile.h"
#include "toolbox/CLogFile.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int kLibraryCount = 10;
constexpr int kAssetsPerLibrary = 10000;

std::string& sFolder()
{
    static std::string sPath;
    return sPath;
}

CFileX sFile()
{
    return CFileX(CURLX(CString(sFolder() + "/bench.hydb"), false, CURLX::kPathStylePOSIX));
}

void sBuildDatabase()
{
    CDatabase::resetForTesting();
    for (int l = 0; l < kLibraryCount; l++) {
        CDictionaryX dictionary;
        dictionary.setString(CString("name"), CString::withFormat("Library %d", l));
        dictionary.setString(CString("locationPath"), CString(sFolder() + "/Library " + std::to_string(l)));
        CMediaAssetLibrary* library = CDatabase::newMediaAssetLibrary(dictionary, 0);
        for (int a = 0; a < kAssetsPerLibrary; a++) {
            auto* asset = new CMediaAsset(*library);
            asset->setString('DBdt', CString::withFormat("Disc %d/%d/1", a / 100, a % 100));
            asset->setString('DBu1', CString::withFormat("Category %d", a % 17));
            asset->setString('DBu3', CString("A comment that many assets share"));
            asset->setUInt16('DBtr', UInt16(a % 100));
        }
        auto* set = new CMediaAssetSet(nullptr, 0, CDictionaryX());
        set->setName(CString::withFormat("Set %d", l));
        set->addMediaAssets(library->getMediaAssets());
        CDatabase::addMediaAssetSet(set);
    }
}

void BM_DatabaseSave(benchmark::State& state)
{
    sBuildDatabase();
    for (auto _ : state) {
        CDatabase::exportDatabaseToFile(sFile());
        CDatabase::waitUntilIdle();
    }
    state.SetItemsProcessed(state.iterations() * kLibraryCount * kAssetsPerLibrary);
}
BENCHMARK(BM_DatabaseSave)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DatabaseLoad(benchmark::State& state)
{
    sBuildDatabase();
    CDatabase::exportDatabaseToFile(sFile());
    CDatabase::waitUntilIdle();
    for (auto _ : state) {
        state.PauseTiming();
        CDatabase::resetForTesting();
        state.ResumeTiming();
        CDatabase::startRead(sFile(), false);
        CDatabase::waitUntilIdle();
    }
    if (CDatabase::getTotalNumMediaAssets() != UInt32(kLibraryCount * kAssetsPerLibrary))
        state.SkipWithError("the database did not load every asset");
    state.SetItemsProcessed(state.iterations() * kLibraryCount * kAssetsPerLibrary);
}
BENCHMARK(BM_DatabaseLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The user's own settings and library stay untouched: everything goes to a folder of this run.
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string((base != nullptr) && (*base != 0) ? base : "/tmp") + "/database-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        return 1;
    sFolder() = pattern;
    ::setenv("XDG_DATA_HOME", (pattern + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (pattern + "/state").c_str(), 1);
    QCoreApplication application(argc, argv);
    // The database's progress lines go to a log of the run, not between the results.
    setLogFile(CLogFile(CFile(CFilesystemPath(CString(pattern + "/bench.log")))));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CDatabase::resetForTesting();
    std::filesystem::remove_all(pattern);
    return 0;
}
