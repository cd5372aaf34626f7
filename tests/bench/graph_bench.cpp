// The trend graph's drawing computation for a full record: drawn again as it
// is, and drawn after one new reading.
#include <benchmark/benchmark.h>

#include <cstddef>

#include "GraphScene.h"

namespace mivora {
namespace {

void BM_GraphCompute(benchmark::State& bench) {
    mivora::bench::GraphScene scene;
    if (!mivora::bench::PrepareFor(bench, scene)) return;

    for (auto _ : bench) {
        scene.Compute();
        benchmark::DoNotOptimize(scene.drawing.trace.data());
        benchmark::ClobberMemory();
    }
    bench.counters["pieces"] = static_cast<double>(scene.drawing.trace.size());
}
BENCHMARK(BM_GraphCompute)->Args({4000, 0})->Args({4000, 99})->Unit(benchmark::kMicrosecond);

// The live case: the drawing after one new reading. Outside the timing the series
// goes back to readings - 1 and is drawn, so every timed drawing meets a reading
// its graph has not seen; its value alternates so the new point moves too.
void BM_GraphComputeNewReading(benchmark::State& bench) {
    const int readings = static_cast<int>(bench.range(0));
    mivora::bench::GraphScene scene;
    if (!mivora::bench::PrepareFor(bench, scene)) return;
    float* last = &scene.record->m_fScreenValue[static_cast<std::size_t>(readings - 1)];
    const float values[2] = {*last, *last + 7.5f};
    int turn = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        scene.record->m_nScreenCount = readings - 1;
        scene.Compute();
        *last = values[turn];
        turn ^= 1;
        scene.record->m_nScreenCount = readings;
        scene.record->m_bNewData = true;
        bench.ResumeTiming();
        scene.Compute();
        benchmark::DoNotOptimize(scene.drawing.trace.data());
        benchmark::ClobberMemory();
    }
    bench.counters["pieces"] = static_cast<double>(scene.drawing.trace.size());
}
BENCHMARK(BM_GraphComputeNewReading)
    ->Args({4000, 0})
    ->Args({4000, 99})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mivora
