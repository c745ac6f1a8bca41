// Comparing and sorting texts the way the asset lists do: 100,000 mixed names with the compare flags of
// names and keys (12), search keys (13) and sorted names (29).
#include "toolbox/CString.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// The list is built on the first call and shared from then on. Each benchmark fetches it before
// its timed loop, so the cost of building never enters a result.
const std::vector<CString>& sNames()
{
    static const std::vector<CString> sTexts = [] {
        static const char* const sWords[] = {"Take", "take",    "Drum",    "Loop",   "Ambience", "Door",
                                             "Slam", "Café",    "Über",    "Ärger",  "Crash",    "Hit",
                                             "Room", "Tone",    "Élan",    "naïve",  "Wind",     "Rain",
                                             "音響", "Ω Meter", "Strasse", "Straße", "Foley",    "FX"};
        const size_t wordCount = sizeof(sWords) / sizeof(sWords[0]);
        // The fixed seed gives the same names in the same order on every run, so timings from
        // different runs stay comparable.
        std::mt19937 random(42);
        std::vector<CString> texts;
        texts.reserve(100000);
        for (int i = 0; i < 100000; i++) {
            std::string name = sWords[random() % wordCount];
            name += (random() % 2) ? " " : "_";
            name += sWords[random() % wordCount];
            // Numbers run from 0 to 1999. Nothing filters out repeats, so equal names can occur.
            name += " " + std::to_string(random() % 2000);
            if (random() % 4 == 0)
                name += ".wav";
            texts.emplace_back(name.c_str());
        }
        return texts;
    }();
    return sTexts;
}

void BM_Compare(benchmark::State& state)
{
    const std::vector<CString>& names = sNames();
    UInt32 flags = UInt32(state.range(0));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(names[i].compareTo(names[i + 1], flags));
        // Each pass reads names i and i + 1, so i wraps one short of the end: with 100,000 names
        // the last pair is 99,998 and 99,999.
        i = (i + 1) % (names.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Compare)->Arg(12)->Arg(13)->Arg(29);

void BM_Equals(benchmark::State& state)
{
    const std::vector<CString>& names = sNames();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(names[i] == names[i + 1]);
        i = (i + 1) % (names.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Equals);

void BM_Sort(benchmark::State& state)
{
    TNArray<CString> names;
    for (const CString& name : sNames())
        names.add(name);
    UInt32 flags = UInt32(state.range(0));
    for (auto _ : state) {
        // Sorting works in place, so each iteration needs a fresh unsorted copy; without it, later
        // passes would sort a sorted list. The copying is part of the measured time.
        TNArray<CString> copy(names);
        copy.sort(CString::compareStringsProc, &flags);
        benchmark::DoNotOptimize(copy.getCount());
    }
    state.SetItemsProcessed(state.iterations() * names.getCount());
}
BENCHMARK(BM_Sort)->Arg(12)->Arg(13)->Arg(29)->Unit(benchmark::kMillisecond);

void BM_Contains(benchmark::State& state)
{
    const std::vector<CString>& names = sNames();
    CString key("drum");
    for (auto _ : state) {
        // The matches are summed and the sum is kept alive below, so the compiler cannot drop the
        // searches.
        UInt32 found = 0;
        for (const CString& name : names)
            found += name.contains(key, CString::kCompareFlagsSearch) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    // One iteration searches the whole list, hence the multiplication.
    state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_Contains)->Unit(benchmark::kMillisecond);

void BM_Hash(benchmark::State& state)
{
    const std::vector<CString>& names = sNames();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(names[i].getHashValue());
        // Only one name is read per pass, so the index may reach the last one.
        i = (i + 1) % names.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Hash);

} // namespace
