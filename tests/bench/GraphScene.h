#pragma once
// The graph the benchmarks draw: a full screen series in the view's client area
// inside the 865 x 700 window, grown to hold every reading and zoomed `levels` deep.
// The smooth signal is a slow sine; the alternating one, -95 and 195 in turn,
// crosses both alarm limits with every reading.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "graph/GraphDrawing.h"
#include "graph/GraphMouse.h"
#include "graph/GraphState.h"
#include "record/MeasurementRecord.h"

namespace mivora::bench {

// Between toolbar and status bar.
constexpr ClientRect kViewClient{0, 0, 865, 610};

enum class Signal { Smooth, Alternating };

struct GraphScene {
    std::unique_ptr<GraphState> graph = std::make_unique<GraphState>();
    std::unique_ptr<MeasurementRecord> record = std::make_unique<MeasurementRecord>();
    MeterState meter;
    DrawingInputs inputs;
    GraphDrawing drawing;

    // False when the zoom level could not be reached.
    bool Prepare(int readings, int levels, Signal signal = Signal::Smooth) {
        for (int i = 0; i < readings; ++i) {
            record->m_fScreenValue[i] = signal == Signal::Smooth
                                            ? static_cast<float>(25.0 + 150.0 * std::sin(i * 0.01))
                                            : (i % 2 == 0 ? -95.0f : 195.0f);
            record->m_strScreenTime[i] = "12-11-26/10:00:00";
            record->m_strScreenUnit[i] = "C";
        }
        record->m_nScreenCount = readings;
        // Let the real-time window grow until it holds every reading.
        for (int i = 0; i < 100; ++i) {
            Compute();
            if (!drawing.repaintRequested) break;
        }
        // Zoom in by dragging nearly the whole plot, one level per drag.
        const PlotRect plot = ComputePlotRect(kViewClient);
        for (int z = 0; z < levels; ++z) {
            OnLButtonDown(*graph, kViewClient, *record, {plot.left + 1, plot.top + 1});
            OnMouseMove(*graph, kViewClient, *record, meter, {plot.right - 1, plot.bottom - 1});
            OnLButtonUp(*graph, kViewClient, *record, meter, {plot.right - 1, plot.bottom - 1});
            Compute();
        }
        return graph->g_nZoomLevel == levels;
    }

    void Compute() { ComputeDrawing(*graph, kViewClient, *record, inputs, drawing); }
};

// The scene of a benchmark's arguments (readings, zoom levels); false, with the
// benchmark skipped, when the zoom level cannot be reached.
inline bool PrepareFor(benchmark::State& bench, GraphScene& scene, Signal signal = Signal::Smooth) {
    if (scene.Prepare(static_cast<int>(bench.range(0)), static_cast<int>(bench.range(1)), signal))
        return true;
    bench.SkipWithError("the scene could not be set up");
    return false;
}

}  // namespace mivora::bench
