// The meter panel's share of one live reading: a new reading text, the areas one
// reading invalidates (the DataInput lamp and the reading screen) and the paint
// that follows, in a shown window on a settings folder of its own.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cmath>
#include <string>

#include "record/MeasurementRecord.h"
#include "ui/CMVDoc.h"
#include "ui/CMVView.h"
#include "ui/CMainFrame.h"

namespace mivora::ui {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Argument 0: the alternating signal (-95 and 195 in turn); 1: a slow sine, whose
// texts recur only once a period of 600 readings; 2: a new text every reading.
std::string ReadingText(int signal, int n) {
    switch (signal) {
        case 0:
            return mivora::FormatReading(n % 2 == 0 ? -95.0f : 195.0f);
        case 1:
            return mivora::FormatReading(
                static_cast<float>(25.0 + 60.0 * std::sin(2.0 * kPi * (n % 600) / 600.0)));
        default:
            return mivora::FormatReading(static_cast<float>(n % 20000) * 0.1f - 199.9f);
    }
}

void BM_PanelReading(benchmark::State& bench) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        bench.SkipWithError("no widget application object");
        return;
    }
    QTemporaryDir config;
    if (!config.isValid()) {
        bench.SkipWithError("no settings folder");
        return;
    }
    qputenv("MIVORA_CONFIG_DIR", config.path().toLocal8Bit());
    const int signal = static_cast<int>(bench.range(0));
    {
        CMVDoc doc;
        CMainFrame frame(doc);
        frame.show();
        QApplication::processEvents();
        CMeterDisplayBar& panel = frame.View().DisplayBar();
        mivora::MeterState& state = frame.State();
        state.m_strUnitText = "C";
        int n = 0;
        for (auto _ : bench) {
            state.m_strReading = ReadingText(signal, n++);
            state.m_bDataBlink = !state.m_bDataBlink;
            panel.InvalidateArea(mivora::DisplayArea::DataInput);
            panel.InvalidateArea(mivora::DisplayArea::Reading);
            QApplication::processEvents();
        }
    }
    qunsetenv("MIVORA_CONFIG_DIR");
}
BENCHMARK(BM_PanelReading)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mivora::ui
