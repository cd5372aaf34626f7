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

// The view's image and what the graph is painted with.
struct Screen {
    Screen() { view.fill(face); }
    const GraphColours colours = GraphColoursFor(QColor(), QColor(0, 0, 255));
    const QFont font = [] {
        QFont f;
        f.setPixelSize(13);
        return f;
    }();
    const QColor face = ButtonFaceColour();
    QImage view{mivora::bench::kViewClient.right, mivora::bench::kViewClient.bottom,
                QImage::Format_RGB32};
    GraphPainter painter;
};

void BM_Repaint(benchmark::State& bench) {
    // Fonts and images need the application object, which main() made.
    if (!QGuiApplication::instance()) {
        bench.SkipWithError("no application object");
        return;
    }
    mivora::bench::GraphScene scene;
    if (!mivora::bench::PrepareFor(bench, scene)) return;

    Screen screen;
    for (auto _ : bench) {
        scene.Compute();
        screen.painter.Paint(screen.view, scene.drawing, screen.colours, screen.font, screen.face,
                             QPoint(0, -30));
        benchmark::DoNotOptimize(screen.view.constBits());
        benchmark::ClobberMemory();
    }
    bench.counters["pieces"] = static_cast<double>(scene.drawing.trace.size());
}
BENCHMARK(BM_Repaint)->Args({4000, 0})->Args({4000, 99})->Unit(benchmark::kMicrosecond);

// The repaint one new reading causes: the graph, `levels` zoom steps deep, holds
// the alternating signal up to 1000 readings short of `readings`; each
// iteration adds one reading and draws the graph the way the view draws a live
// reading (only the new pieces painted when nothing else changed). After the
// last reading the graph goes back, untimed, to 1000 short.
void BM_NewReading(benchmark::State& bench) {
    const int readings = static_cast<int>(bench.range(0));
    mivora::bench::GraphScene scene;
    if (!mivora::bench::PrepareFor(bench, scene, mivora::bench::Signal::Alternating)) return;
    Screen screen;
    auto repaint = [&] {
        scene.Compute();
        screen.painter.Update(screen.view, scene.drawing, screen.colours, screen.font, screen.face,
                              QPoint(0, -30), -1);
        benchmark::DoNotOptimize(screen.view.constBits());
        benchmark::ClobberMemory();
    };
    const int first = readings - 1000;
    scene.record->m_nScreenCount = first;
    repaint();
    for (auto _ : bench) {
        if (scene.record->m_nScreenCount == readings) {
            bench.PauseTiming();
            scene.record->m_nScreenCount = first;
            repaint();
            bench.ResumeTiming();
        }
        ++scene.record->m_nScreenCount;
        repaint();
    }
    bench.counters["pieces"] = static_cast<double>(scene.drawing.trace.size());
}
BENCHMARK(BM_NewReading)->Args({4000, 0})->Args({4000, 99})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mivora::ui
