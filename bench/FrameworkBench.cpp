// Throughput of the main run loop: co-operative job steps per second, posted events per second and the
// cost of a synchronous send and broadcast. `make bench` runs it.
#include "framework/CEvent.h"
#include "framework/CEventRegistry.h"
#include "framework/CThreadX.h"
#include "platform/MainLoop.h"
#include "toolbox/CString.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A job whose every step does nothing but count; each timer tick runs stepsPerTick of them.
class CCountingJob : public CThreadX
{
public:
    CCountingJob(UInt64* steps, int stepsPerTick)
        : CThreadX(CString("Counting"), kFlagsCooperative), mSteps(steps), mStepsPerTick(stepsPerTick)
    {
    }
    void doWork() override
    {
        for (int i = 0; i < mStepsPerTick; i++)
            benchmark::DoNotOptimize(++*mSteps);
    }

private:
    UInt64* mSteps;
    int mStepsPerTick;
};

class CCountingHandler : public CEventHandler
{
public:
    UInt64 handleEvent(const CEvent&) override
    {
        mCount++;
        return 0;
    }
    std::atomic<UInt64> mCount{0};
};

// Steps per second of co-operative jobs sharing the main loop. range(0) jobs; range(1) steps per tick.
void BM_CooperativeJobSteps(benchmark::State& state)
{
    constexpr UInt64 kSteps = 20000;
    UInt64 total = 0;
    for (auto _ : state) {
        UInt64 steps = 0;
        std::vector<std::unique_ptr<CCountingJob>> jobs;
        for (int i = 0; i < state.range(0); i++) {
            jobs.push_back(std::make_unique<CCountingJob>(&steps, int(state.range(1))));
            jobs.back()->start();
        }
        platform::runMainLoopUntil([&] { return steps >= kSteps; }, 60.0);
        jobs.clear();
        total += steps;
    }
    state.counters["steps/s"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CooperativeJobSteps)
    ->ArgNames({"jobs", "stepsPerTick"})
    ->Args({1, 1})
    ->Args({4, 1})
    ->Args({1, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Events posted from a worker thread and delivered on the main thread, per second.
void BM_PostFromWorker(benchmark::State& state)
{
    constexpr UInt64 kEvents = 20000;
    CCountingHandler handler;
    UInt64 total = 0;
    for (auto _ : state) {
        handler.mCount = 0;
        std::thread worker([&] {
            CEvent event('Post');
            for (UInt64 i = 0; i < kEvents; i++)
                CEventHandler::postEvent(event, &handler, true);
        });
        platform::runMainLoopUntil([&] { return handler.mCount == kEvents; }, 60.0);
        worker.join();
        total += kEvents;
    }
    state.counters["events/s"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PostFromWorker)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SendEvent(benchmark::State& state)
{
    CCountingHandler handler;
    CEvent event('Send');
    for (auto _ : state)
        benchmark::DoNotOptimize(CEventHandler::sendEvent(event, &handler, true));
}
BENCHMARK(BM_SendEvent);

// A synchronous broadcast to range(0) handlers.
void BM_RegistryBroadcast(benchmark::State& state)
{
    const UInt64 code = makeEventClassAndKind('Bnch', 'Brdc');
    std::vector<std::unique_ptr<CCountingHandler>> handlers;
    for (int i = 0; i < state.range(0); i++) {
        handlers.push_back(std::make_unique<CCountingHandler>());
        CEventRegistry::addHandler(code, handlers.back().get());
    }
    CEvent event('Bnch', 'Brdc');
    for (auto _ : state)
        CEventRegistry::sendEvent(event);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RegistryBroadcast)->Arg(10);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
