/*
 * Times three container tasks: encoding a block of bytes as Base64, growing a byte buffer by small
 * appends, and filling and then sorting a numeric array.
 */
#include "toolbox/CArray.h"
#include "toolbox/CData.h"

#include <benchmark/benchmark.h>

#include <string>

static void BM_Base64Encode(benchmark::State& state)
{
    std::string bytes(size_t(state.range(0)), 'x');
    for (auto _ : state)
        benchmark::DoNotOptimize(CData::encodeBase64(bytes.data(), UInt32(bytes.size()), true));
    // Counts the input bytes, not the longer encoded text.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Base64Encode)->Arg(1 << 16);

static void BM_DataAppend(benchmark::State& state)
{
    for (auto _ : state) {
        // Starting empty each time keeps the growth in the measurement: 10,000 appends of 4 bytes
        // make 40,000.
        CData data;
        for (int i = 0; i < state.range(0); i++)
            data.appendBytes("abcd", 4);
        benchmark::DoNotOptimize(data.getBytePtr());
    }
}
BENCHMARK(BM_DataAppend)->Arg(10000);

static void BM_ArrayAddAndSort(benchmark::State& state)
{
    for (auto _ : state) {
        TNumericArray<UInt32> array;
        // The product wraps at 32 bits, which scatters the values: i = 1 gives 56132 and i = 2
        // gives 73812.
        for (UInt32 i = 0; i < UInt32(state.range(0)); i++)
            array.add((i * 2654435761u) % 100003u);
        array.sort([](CArray::ItemRef a, CArray::ItemRef b, void*) {
            UInt32 x = *static_cast<UInt32*>(a), y = *static_cast<UInt32*>(b);
            return (x < y) ? -1 : (x > y) ? 1 : 0;
        });
        benchmark::DoNotOptimize(array.getCount());
    }
}
BENCHMARK(BM_ArrayAddAndSort)->Arg(100000);
