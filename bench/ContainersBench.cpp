/*
 * Times filling, reading and copying a CDictionary and filling a TSet, with distinct CString keys.
 * Each benchmark takes its key count from state.range(0) and builds the keys before its timed
 * loop, so making strings is not measured.
 */
#include "toolbox/CDictionary.h"
#include "toolbox/CSet.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

static std::vector<CString> sMakeKeys(int count)
{
    std::vector<CString> keys;
    keys.reserve(size_t(count));
    for (int i = 0; i < count; i++)
        keys.push_back(CString("asset-" + std::to_string(i)));
    return keys;
}

static void BM_DictionarySet(benchmark::State& state)
{
    std::vector<CString> keys = sMakeKeys(int(state.range(0)));
    for (auto _ : state) {
        // Made and destroyed inside the iteration, so the time covers growth from empty and
        // teardown too.
        CDictionary dictionary;
        for (UInt32 i = 0; i < keys.size(); i++)
            dictionary.set(keys[i], i);
        benchmark::DoNotOptimize(dictionary.getCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DictionarySet)->Arg(16)->Arg(100000);

static void BM_DictionaryGet(benchmark::State& state)
{
    std::vector<CString> keys = sMakeKeys(int(state.range(0)));
    CDictionary dictionary;
    for (UInt32 i = 0; i < keys.size(); i++)
        dictionary.set(keys[i], i);
    for (auto _ : state) {
        // Adding up the values gives every lookup a use, so the compiler cannot drop it; 16 keys
        // give 0 + 1 + ... + 15 = 120.
        UInt64 sum = 0;
        for (const CString& key : keys)
            sum += dictionary.getUInt32(key);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DictionaryGet)->Arg(16)->Arg(100000);

static void BM_DictionaryCopyAndWrite(benchmark::State& state)
{
    std::vector<CString> keys = sMakeKeys(int(state.range(0)));
    CDictionary dictionary;
    for (UInt32 i = 0; i < keys.size(); i++)
        dictionary.set(keys[i], i);
    for (auto _ : state) {
        CDictionary copy(dictionary);
        // Writes to a key the copy already holds; keys[0] needs an Arg of at least 1.
        copy.set(keys[0], true);
        benchmark::DoNotOptimize(copy.getCount());
    }
}
BENCHMARK(BM_DictionaryCopyAndWrite)->Arg(16)->Arg(1000);

static void BM_SetAdd(benchmark::State& state)
{
    std::vector<CString> keys = sMakeKeys(int(state.range(0)));
    for (auto _ : state) {
        // A new set per iteration, so no key is already present when added.
        TSet<CString> set(false);
        for (CString& key : keys)
            set.add(&key);
        benchmark::DoNotOptimize(set.getCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SetAdd)->Arg(16)->Arg(100000);
