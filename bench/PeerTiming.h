// Timing both sides of a benchmark the same way: each side's best run in wall-clock time, and each side's
// best processor time beside it (ours through CLOCK_PROCESS_CPUTIME_ID, the peer tool's as the user and
// system time of the finished child processes). On a shared machine a burst of load during one run then
// weighs on neither side (the benchmarks run the peer between their own runs, so that both meet the same
// load), and the processor-time ratio, which load barely moves, shows whether a shortfall
// in wall-clock time is ours or the machine's.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <time.h>

#include <benchmark/benchmark.h>

struct STimes
{
    double mWall = 0;
    double mCPU = 0;

    void keepBest(double wall, double cpu)
    {
        if ((mWall == 0) || (wall < mWall))
            mWall = wall;
        if ((mCPU == 0) || (cpu < mCPU))
            mCPU = cpu;
    }
    void keepBest(const STimes& other)
    {
        if (other.valid())
            keepBest(other.mWall, other.mCPU);
    }
    bool valid() const { return (mWall > 0) && (mCPU > 0); }
};

inline double sProcessSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

inline double sChildrenSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Times one of our runs: construct it before the work and call stop() after it.
class CRunTimer
{
public:
    CRunTimer() : mStart(std::chrono::steady_clock::now()), mCPUStart(sProcessSeconds()) {}

    void stop(STimes& best) const
    {
        best.keepBest(std::chrono::duration<double>(std::chrono::steady_clock::now() - mStart).count(),
                      sProcessSeconds() - mCPUStart);
    }

private:
    std::chrono::steady_clock::time_point mStart;
    double mCPUStart;
};

// The command's best wall-clock and processor times over the runs (its output thrown away); zero times
// when it fails.
inline STimes sTimeCommand(const std::string& command, int runs)
{
    STimes best;
    for (int run = 0; run < runs; run++) {
        double cpuStart = sChildrenSeconds();
        auto start = std::chrono::steady_clock::now();
        if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
            return STimes();
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best.keepBest(seconds, sChildrenSeconds() - cpuStart);
    }
    return best;
}

// One run of the peer between two of ours, outside the benchmark's own timing, so that both sides meet
// the same load on the machine; false when the command fails.
inline bool sTimePeerRun(benchmark::State& state, const std::string& command, STimes& best)
{
    state.PauseTiming();
    STimes run = sTimeCommand(command, 1);
    state.ResumeTiming();
    best.keepBest(run);
    return run.valid();
}

// The one name every benchmark reports its ratio under: our time over the peer's, lower is better.
inline constexpr const char* kOursOverPeer = "ours/peer";

// Sets the counters comparing the two sides: ours/peer (our wall-clock time over the peer's, each side's
// best run; lower is better), cpu_ours/peer (the same over processor time) and both sides' best times,
// <peer>_ms and ours_ms.
inline void sReportAgainstPeer(benchmark::State& state, const std::string& peer, const STimes& ours,
                               const STimes& theirs)
{
    if (!ours.valid() || !theirs.valid())
        return;
    state.counters[peer + "_ms"] = theirs.mWall * 1000;
    state.counters["ours_ms"] = ours.mWall * 1000;
    state.counters[kOursOverPeer] = ours.mWall / theirs.mWall;
    state.counters[std::string("cpu_") + kOursOverPeer] = ours.mCPU / theirs.mCPU;
}

inline std::vector<std::uint8_t> sReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {});
}

inline std::uint32_t sLittle32(const std::uint8_t* bytes)
{
    return std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8) | (std::uint32_t(bytes[2]) << 16) |
           (std::uint32_t(bytes[3]) << 24);
}
