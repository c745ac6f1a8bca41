// Reading XML library files: the streaming property-list converter over a generated library, and the
// tree of a smaller one for comparison.
#include "../tests/LibraryFileBuilder.h"

#include "framework/CXMLNode.h"
#include "toolbox/CFile.h"
#include "toolbox/CLogFile.h"

#include <benchmark/benchmark.h>

#include <string>

#include <sys/resource.h>
#include <unistd.h>

static CData sLibraryData(unsigned int trackCount)
{
    std::string xml = sBuildLibraryFile(trackCount);
    return CData(xml.data(), UInt32(xml.size()));
}

// The process's peak resident size so far, in bytes.
static double sPeakResidentBytes()
{
    struct rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) * 1024;
}

static void BM_DictionaryFromLibraryFile(benchmark::State& state)
{
    CData data = sLibraryData(UInt32(state.range(0)));
    // The log lines of the file's data blocks go to a log of their own.
    std::string logPath = "/tmp/brindlewood-xml-bench-" + std::to_string(getpid()) + ".txt";
    setLogFile(CLogFile(CFile(CFilesystemPath(CString(logPath)))));
    for (auto _ : state) {
        CDictionaryX library = CXMLNode::dictionaryFromXMLPropertyList(data);
        benchmark::DoNotOptimize(library.getCount());
    }
    state.SetBytesProcessed(SInt64(state.iterations()) * data.getLength());
    state.counters["tracks"] = double(state.range(0));
    state.counters["file MiB"] = double(data.getLength()) / (1024 * 1024);
    state.counters["peak RSS MiB"] = sPeakResidentBytes() / (1024 * 1024);
    unlink(logPath.c_str());
}
BENCHMARK(BM_DictionaryFromLibraryFile)->Arg(20000)->Unit(benchmark::kMillisecond);

static void BM_TreeOfLibraryFile(benchmark::State& state)
{
    CData data = sLibraryData(UInt32(state.range(0)));
    for (auto _ : state) {
        CXMLNode document(data);
        benchmark::DoNotOptimize(document.getChildCount());
    }
    state.SetBytesProcessed(SInt64(state.iterations()) * data.getLength());
}
BENCHMARK(BM_TreeOfLibraryFile)->Arg(2000)->Unit(benchmark::kMillisecond);
