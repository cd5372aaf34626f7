// One full repaint of the trend graph: the drawing computation and the painting
// of both buffers (and the reading numbers) into an image of the view's size.
#include <benchmark/benchmark.h>

#include <QFont>
#include <QGuiApplication>
#include <QImage>

#include "GraphScene.h"
#include "ui/GraphPainter.h"

namespace mivora::ui {
namespace {

void BM_Repaint(benchmark::State& bench) {
    // Fonts and images need the application object, which main() made.
    if (!QGuiApplication::instance()) {
        bench.SkipWithError("no application object");
        return;
    }
    const int readings = static_cast<int>(bench.range(0));
    const int levels = static_cast<int>(bench.range(1));

    mivora::bench::GraphScene scene;
    if (!scene.Prepare(readings, levels)) {
        bench.SkipWithError("zoom level not reached");
        return;
    }

    const GraphColours colours = GraphColoursFor(QColor(), QColor(0, 0, 255));
    QFont font;
    font.setPixelSize(13);
    const QColor face = ButtonFaceColour();
    QImage view(mivora::bench::kViewClient.right, mivora::bench::kViewClient.bottom,
                QImage::Format_RGB32);
    view.fill(face);
    GraphPainter painter;
    for (auto _ : bench) {
        scene.Compute();
        painter.Paint(view, scene.drawing, colours, font, face, QPoint(0, -30));
        benchmark::DoNotOptimize(view.constBits());
        benchmark::ClobberMemory();
    }
    bench.counters["pieces"] = static_cast<double>(scene.drawing.trace.size());
}
BENCHMARK(BM_Repaint)->Args({4000, 0})->Args({4000, 99})->Unit(benchmark::kMicrosecond);

// The repaint one new reading causes: the graph shows all readings but the last,
// of the alternating signal, then the last one arrives and the graph is drawn
// again the way every live reading has it drawn.
void BM_NewReading(benchmark::State& bench) {
    const int readings = static_cast<int>(bench.range(0));

    mivora::bench::GraphScene scene;
    if (!scene.Prepare(readings, 0, mivora::bench::Signal::Alternating)) {
        bench.SkipWithError("the scene could not be set up");
        return;
    }
    const GraphColours colours = GraphColoursFor(QColor(), QColor(0, 0, 255));
    QFont font;
    font.setPixelSize(13);
    const QColor face = ButtonFaceColour();
    QImage view(mivora::bench::kViewClient.right, mivora::bench::kViewClient.bottom,
                QImage::Format_RGB32);
    view.fill(face);
    GraphPainter painter;
    auto repaint = [&] {
        scene.Compute();
        painter.Paint(view, scene.drawing, colours, font, face, QPoint(0, -30));
        benchmark::DoNotOptimize(view.constBits());
        benchmark::ClobberMemory();
    };
    for (auto _ : bench) {
        bench.PauseTiming();
        scene.record->m_nScreenCount = readings - 1;
        repaint();
        bench.ResumeTiming();
        scene.record->m_nScreenCount = readings;
        repaint();
    }
    bench.counters["pieces"] = static_cast<double>(scene.drawing.trace.size());
}
BENCHMARK(BM_NewReading)->Arg(4000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mivora::ui
