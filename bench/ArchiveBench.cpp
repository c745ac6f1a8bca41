/*
 * Times writing and reading back an archive of synthetic asset dictionaries through CArchive. The
 * write benchmark times the building of the dictionaries along with the closing of the file, since
 * both happen in the same helper. The read benchmark calls that helper once before its timed loop,
 * so it depends on no earlier benchmark. Both use one path per process and remove the file when
 * done.
 */
#include "framework/CArchive.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

constexpr int kAssetCount = 100000;

std::string sPath()
{
    const char* folder = std::getenv("TMPDIR");
    // The process ID keeps runs going on at the same time from sharing a file, while repeated
    // calls within one process give the same path.
    return std::string((folder != nullptr) ? folder : "/tmp") + "/archive-bench-" +
           std::to_string(::getpid()) + ".hydb";
}

// One asset as the database writes it: names, paths, format numbers and a few lists.
void sFillAsset(CDictionaryX& asset, CArrayX tags, int index)
{
    // The values follow from the index: 250 gives "Take 250.wav" in "Session 2", 44100, size
    // 1004250 and the tag "reel 0".
    asset.setString(CString("name"), CString::withFormat("Take %d.wav", index));
    asset.setString(CString("path"),
                    CString::withFormat("/Users/someone/Music/Library/Session %d", index / 100));
    asset.setString(CString("fileType"), CString("WAVE"));
    asset.setUInt32(CString("sampleRate"), (index % 2) ? 48000 : 44100);
    asset.setUInt16(CString("bitDepth"), 24);
    asset.setUInt16(CString("channelMap"), 2);
    asset.setFloat64(CString("duration"), 12.5 + index);
    asset.setUInt64(CString("size"), 1000000 + UInt64(index) * 17);
    asset.setString(CString("modified"), CString("2024-03-05 14:07:00 +0000"));
    asset.setFloat32(CString("peak"), 0.75f);
    asset.setFloat32(CString("rms"), 0.25f);
    asset.setBool(CString("analyzed"), (index % 3) == 0);
    asset.setString(CString("TIT2"), CString::withFormat("Title %d", index));
    // The escaped bytes are the UTF-8 form of ä, so the text is not plain ASCII.
    asset.setString(CString("TPE1"), CString("Artist \xC3\xA4"));
    tags += CString("field");
    tags += CString::withFormat("reel %d", index % 50);
    asset.setArray(CString("tags"), tags);
}

// Answers whether the archive was written whole.
bool sWriteLibrary(const CFile& file)
{
    CArchive archive(file, 0, 3);
    if (archive.openWriteArchive() != kNoError)
        return false;
    CArrayX assets = archive.newArray();
    for (int i = 0; i < kAssetCount; i++) {
        CDictionaryX asset = archive.newDictionary();
        sFillAsset(asset, archive.newArray(), i);
        assets += asset;
    }
    CDictionaryX& root = archive.getRootDictionary();
    root.setString(CString("machineID"), CString("bench"));
    root.setArray(CString("assets"), assets);
    // A failure while closing counts as a failed write, even if everything before it succeeded.
    return archive.closeWriteArchive() == kNoError;
}

void BM_ArchiveWrite(benchmark::State& state)
{
    CFile file{CFilesystemPath(CString(sPath()))};
    for (auto _ : state)
        if (!sWriteLibrary(file)) {
            state.SkipWithError("the archive could not be written");
            break;
        }
    state.SetItemsProcessed(state.iterations() * kAssetCount);
    (void)file.remove();
}
BENCHMARK(BM_ArchiveWrite)->Unit(benchmark::kMillisecond);

void BM_ArchiveRead(benchmark::State& state)
{
    CFile file{CFilesystemPath(CString(sPath()))};
    if (!sWriteLibrary(file))
        state.SkipWithError("the archive could not be written");
    // If the write above failed, the state is already skipped: the loop makes no pass and control
    // goes on to the removal.
    for (auto _ : state) {
        // Constructed inside the loop, so that every pass opens the file anew.
        CArchive archive(file);
        if (archive.openReadArchive() != kNoError) {
            state.SkipWithError("the archive could not be read");
            break;
        }
        CArrayX assets = archive.getRootDictionary().getArray(CString("assets"));
        UInt64 total = 0;
        for (UInt32 i = 0; i < assets.getCount(); i++) {
            CDictionaryX asset = assets.getDictionaryAtIndex(i);
            // Reads a string, a number and a nested list of each asset; index 7 adds 10 + 48000 +
            // 2.
            total += asset.getString(CString("name")).getLength() + asset.getUInt32(CString("sampleRate")) +
                     asset.getArray(CString("tags")).getCount();
        }
        // Keeps the compiler from discarding the sum and the lookups behind it.
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kAssetCount);
    (void)file.remove();
}
BENCHMARK(BM_ArchiveRead)->Unit(benchmark::kMillisecond);

} // namespace
