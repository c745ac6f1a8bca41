// Saving and loading a media database of 100,000 assets through the database's own threads: 50 libraries
// (ten of them subfolders of others) and 27 sets (plain, nested and smart) that refer to the assets.
// Each is set against a peer in the same run, Python's plistlib on the same file, run once between each two
// of our runs so that both sides meet the same load on the machine: loading against plistlib.load of the
// saved file, saving (the file written and closed) against plistlib.dump of what that loaded into a file.
// The counter ours/peer is our time over plistlib's, each side's best run (lower is better; at most 0.3
// is the aim for the load, 1 for the save). The load runs twice: on all processors (/0), and with the
// whole process and its peer held to one processor (/1, as under `taskset -c 0`), where the read thread
// and the main thread waiting for it share that processor.
// The launch's load of the same file as the local database behind the splash window (no minimum time) is
// set against the headless load of it, alternating in the same run: the counter splash/headless is at
// most 1.25, the progress shown costs the reader nothing.
// The load's memory is set against plistlib's too: a child process of ours that only loads the file, and
// python3 running plistlib.load on it, each one's maximum resident set size read as it ends; ours/peer is
// ours over plistlib's (at most 1 is the aim). Memory does not change with the machine's load, so this one
// run is enough.
#include "app/SplashScreenWindowController.h"
#include "framework/CEventLoopTimer.h"
#include "library/CDatabase.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CMediaAssetSet.h"
#include "library/CMetadataItem.h"
#include "library/CMetadataRegistry.h"
#include "platform/MainLoop.h"
#include "toolbox/CFile.h"
#include "toolbox/CLogFile.h"

#include "BenchDatabase.h"
#include "BenchSandbox.h"
#include "PeerProcess.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sched.h>
#include <unistd.h>

namespace {

// The argument that makes this program the child whose memory is measured: it loads the file after it,
// and ends.
constexpr const char* kLoadOnlyArgument = "--load-only";

using namespace benchdatabase;

std::string& sFolder()
{
    static std::string sPath;
    return sPath;
}

CFileX sFile()
{
    return CFileX(CURLX(CString(sFolder() + "/bench.hydb"), false, CURLX::kPathStylePOSIX));
}

// The number of asset references the sets hold, counted as they are made.
UInt32& sReferenceCount()
{
    static UInt32 sCount = 0;
    return sCount;
}

UInt32 sLoadedReferenceCount()
{
    UInt32 count = 0;
    for (UInt32 i = 0; i < CDatabase::getNumMediaAssetSets(); i++)
        count += CDatabase::getMediaAssetSetAtIndex(i)->getTotalNumMediaAssets();
    return count;
}

void sBuildDatabase()
{
    sReferenceCount() = benchdatabase::sBuildDatabase(sFolder());
}

// plistlib's best times in seconds over the runs so far, 0 when the peer did not run.
struct SPeerTimes
{
    double mLoad = 0;
    double mDump = 0;
};

// One run of the peer, outside the benchmark's timing; false when it did not run.
bool sRunPeer(benchmark::State& state, SPeerTimes& best)
{
    state.PauseTiming();
    std::string command = "python3 '" PEER_DIRECTORY "/plistlib_database.py' '" + sFolder() +
                          "/bench.hydb' '" + sFolder() + "/peer.plist'";
    SPeerTimes run;
    bool ran = runPeerProcess(command, [&](std::istringstream& fields) {
        std::string name;
        double seconds = 0;
        if (fields >> name >> seconds)
            (name == "load" ? run.mLoad : run.mDump) = seconds;
    });
    state.ResumeTiming();
    if (!ran || (run.mLoad <= 0) || (run.mDump <= 0))
        return false;
    for (auto [kept, seconds] : {std::pair{&best.mLoad, run.mLoad}, std::pair{&best.mDump, run.mDump}})
        if ((*kept == 0) || (seconds < *kept))
            *kept = seconds;
    return true;
}

void sSetPeerCounters(benchmark::State& state, double ours, double peerSeconds)
{
    if ((peerSeconds <= 0) || (ours <= 0))
        return;
    state.counters["plistlib_ms"] = peerSeconds * 1000;
    state.counters["ours_ms"] = ours * 1000;
    state.counters["ours/peer"] = ours / peerSeconds;
}

double sSeconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void sKeepBest(double& best, double seconds)
{
    if ((best == 0) || (seconds < best))
        best = seconds;
}

void BM_DatabaseSave(benchmark::State& state)
{
    sBuildDatabase();
    double best = 0;
    SPeerTimes peer;
    bool peerRan = true;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        CDatabase::exportDatabaseToFile(sFile());
        CDatabase::waitUntilIdle();
        sKeepBest(best, sSeconds(start));
        peerRan = peerRan && sRunPeer(state, peer);
    }
    state.SetItemsProcessed(state.iterations() * sAssetCount());
    if (peerRan)
        sSetPeerCounters(state, best, peer.mDump);
    else
        std::fprintf(stderr, "database_bench: the plistlib peer did not run; no ours/peer counter\n");
}
BENCHMARK(BM_DatabaseSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The save as the window makes it: started, then the main loop runs until the write has ended. A timer of
// the loop firing every millisecond finds the longest stretch the main thread spent away from the loop
// (from the save's start on), which is how long the window could not paint: at most 100 ms is the aim.
struct SLoopGaps
{
    std::chrono::steady_clock::time_point mLast;
    double mLongest = 0;

    void tick()
    {
        auto now = std::chrono::steady_clock::now();
        mLongest = std::max(mLongest, std::chrono::duration<double>(now - mLast).count());
        mLast = now;
    }
};

void BM_DatabaseSaveMainThreadStretch(benchmark::State& state)
{
    sBuildDatabase();
    double longest = 0;
    double total = 0;
    for (auto _ : state) {
        SLoopGaps gaps;
        CEventLoopTimer timer(
            [](CEventLoopTimer*, void* userData) { static_cast<SLoopGaps*>(userData)->tick(); }, &gaps, false,
            0.001, 0.001);
        auto start = std::chrono::steady_clock::now();
        gaps.mLast = start;
        timer.start();
        CDatabase::exportDatabaseToFile(sFile());
        platform::runMainLoopUntil([] { return !CDatabase::isBusy(); }, 120);
        gaps.tick();
        timer.stop();
        total = std::max(total, sSeconds(start));
        longest = std::max(longest, gaps.mLongest);
        if (CDatabase::isBusy()) {
            state.SkipWithError("the save did not end");
            CDatabase::waitUntilIdle();
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * sAssetCount());
    state.counters["longest_stretch_ms"] = longest * 1000;
    state.counters["slowest_save_ms"] = total * 1000;
}
BENCHMARK(BM_DatabaseSaveMainThreadStretch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Holds this process (and the processes it starts) to its first allowed processor while it lives.
class CPinnedToOneProcessor
{
public:
    CPinnedToOneProcessor()
    {
        if (::sched_getaffinity(0, sizeof(mAllowed), &mAllowed) != 0)
            return;
        for (int processor = 0; processor < CPU_SETSIZE; processor++) {
            if (!CPU_ISSET(processor, &mAllowed))
                continue;
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(processor, &one);
            mPinned = ::sched_setaffinity(0, sizeof(one), &one) == 0;
            return;
        }
    }
    ~CPinnedToOneProcessor()
    {
        if (mPinned)
            ::sched_setaffinity(0, sizeof(mAllowed), &mAllowed);
    }
    bool isPinned() const { return mPinned; }

private:
    cpu_set_t mAllowed{};
    bool mPinned = false;
};

void BM_DatabaseLoad(benchmark::State& state)
{
    std::optional<CPinnedToOneProcessor> pinned;
    if (state.range(0) == 1) {
        pinned.emplace();
        if (!pinned->isPinned()) {
            state.SkipWithError("could not hold the process to one processor");
            return;
        }
    }
    sBuildDatabase();
    CDatabase::exportDatabaseToFile(sFile());
    CDatabase::waitUntilIdle();
    double best = 0;
    SPeerTimes peer;
    bool peerRan = true;
    for (auto _ : state) {
        state.PauseTiming();
        CDatabase::resetForTesting();
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        CDatabase::startRead(sFile(), false);
        CDatabase::waitUntilIdle();
        sKeepBest(best, sSeconds(start));
        peerRan = peerRan && sRunPeer(state, peer);
    }
    if (CDatabase::getTotalNumMediaAssets() != UInt32(sAssetCount()))
        state.SkipWithError("the database did not load every asset");
    else if (CDatabase::getNumMediaAssetSets() != UInt32(kPlainSetCount + kSmartSetCount))
        state.SkipWithError("the database did not load every set");
    else if (sLoadedReferenceCount() != sReferenceCount())
        state.SkipWithError("the sets did not get every asset back");
    state.SetItemsProcessed(state.iterations() * sAssetCount());
    if (peerRan)
        sSetPeerCounters(state, best, peer.mLoad);
    else
        std::fprintf(stderr, "database_bench: the plistlib peer did not run; no ours/peer counter\n");
}
BENCHMARK(BM_DatabaseLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_DatabaseLoadBehindSplash(benchmark::State& state)
{
    sBuildDatabase();
    CFileX local = CDatabase::findLocalDatabaseFile(true);
    CDatabase::exportDatabaseToFile(local);
    CDatabase::waitUntilIdle();
    double bestSplash = 0;
    double bestHeadless = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CDatabase::resetForTesting();
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        {
            SplashScreenWindowController splash;
            splash.addAction(new CDatabaseStartLoadingLocalDatabaseThread());
            splash.show();
            splash.runModal();
        }
        sKeepBest(bestSplash, sSeconds(start));
        if (CDatabase::getTotalNumMediaAssets() != UInt32(sAssetCount())) {
            state.SkipWithError("the splash's load did not load every asset");
            return;
        }

        state.PauseTiming();
        CDatabase::resetForTesting();
        auto headlessStart = std::chrono::steady_clock::now();
        CDatabase::startRead(local, true);
        CDatabase::waitUntilIdle();
        sKeepBest(bestHeadless, sSeconds(headlessStart));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * sAssetCount());
    state.counters["splash_ms"] = bestSplash * 1000;
    state.counters["headless_ms"] = bestHeadless * 1000;
    if (bestHeadless > 0)
        state.counters["splash/headless"] = bestSplash / bestHeadless;
}
BENCHMARK(BM_DatabaseLoadBehindSplash)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
// Runs the program with its arguments and answers its maximum resident set size in kilobytes, 0 when it
// could not run or did not end well. A small Python process starts it and reads the size: a process forked
// from this one would begin its count at this one's size (the count survives exec), and this one holds a
// whole database.
long sMaximumResidentKilobytes(const std::vector<std::string>& arguments)
{
    std::string command = "python3 -c 'import resource, subprocess, sys; subprocess.run(sys.argv[1:], "
                          "check=True, stdout=subprocess.DEVNULL); "
                          "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)'";
    for (const std::string& argument : arguments)
        command += " '" + argument + "'";
    long kilobytes = 0;
    bool ran = runPeerProcess(command, [&](std::istringstream& fields) { fields >> kilobytes; });
    return ran ? kilobytes : 0;
}

std::string sProgramPath()
{
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

void BM_DatabaseLoadMemory(benchmark::State& state)
{
    sBuildDatabase();
    CDatabase::exportDatabaseToFile(sFile());
    CDatabase::waitUntilIdle();
    CDatabase::resetForTesting();
    std::string path = sFolder() + "/bench.hydb";
    long ours = 0;
    long peer = 0;
    for (auto _ : state) {
        ours = sMaximumResidentKilobytes({sProgramPath(), kLoadOnlyArgument, path});
        peer = sMaximumResidentKilobytes(
            {"python3", "-c", "import plistlib, sys; plistlib.load(open(sys.argv[1], \"rb\"))", path});
    }
    if (ours == 0) {
        state.SkipWithError("our loading process failed");
        return;
    }
    state.counters["ours_MB"] = double(ours) / 1024;
    if (peer == 0) {
        std::fprintf(stderr, "database_bench: the plistlib peer did not run; no ours/peer counter\n");
        return;
    }
    state.counters["plistlib_MB"] = double(peer) / 1024;
    state.counters["ours/peer"] = double(ours) / double(peer);
}
BENCHMARK(BM_DatabaseLoadMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The child of BM_DatabaseLoadMemory: loads the file and ends, failing when not every asset came back.
int sLoadOnly(int argc, char** argv, const std::string& path)
{
    QCoreApplication application(argc, argv);
    setLogFile(CLogFile(CFile(CFilesystemPath(CString(path + ".load.log")))));
    CDatabase::startRead(CFileX(CURLX(CString(path), false, CURLX::kPathStylePOSIX)), false);
    CDatabase::waitUntilIdle();
    bool loaded = CDatabase::getTotalNumMediaAssets() == UInt32(sAssetCount());
    // What the load left is what is measured: the teardown adds nothing to it.
    std::fflush(nullptr);
    ::_exit(loaded ? 0 : 1);
}

} // namespace

int main(int argc, char** argv)
{
    if ((argc == 3) && (std::string(argv[1]) == kLoadOnlyArgument))
        return sLoadOnly(argc, argv, argv[2]);
    // The user's own settings and library stay untouched: everything goes to a folder of this run.
    std::string pattern = benchsandbox::makeSandbox("database-bench");
    if (pattern.empty())
        return 1;
    sFolder() = pattern;
    // The splash is a real window, put on no screen.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    // The database's progress lines go to a log of the run, not between the results.
    setLogFile(CLogFile(CFile(CFilesystemPath(CString(pattern + "/bench.log")))));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CDatabase::resetForTesting();
    std::filesystem::remove_all(pattern);
    return 0;
}
