// One live reading's row in the reading list: the row appended to a shown list
// of 3500 and scrolled into view, and the paint that follows, as the window has it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <string>

#include "ui/CReadingListBar.h"

namespace mivora::ui {
namespace {

mivora::ListRow RowAt(int index) {
    mivora::ListRow row;
    row.index = index;
    row.no = std::to_string(index + 1);
    row.data = std::to_string(index % 1000) + ".5";
    row.unit = "C";
    row.time = "12-12-26/10:00:00";
    return row;
}

void BM_ListAppend(benchmark::State& bench) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        bench.SkipWithError("no widget application object");
        return;
    }
    const int filled = static_cast<int>(bench.range(0));
    // The window's list panel: 290 wide, as tall as it is on a 1024-line screen.
    CReadingListBar bar(nullptr);
    bar.setGeometry(0, 0, 290, 600);
    bar.show();
    auto refill = [&] {
        bar.DeleteAllItems();
        for (int i = 0; i < filled; ++i) bar.AppendRow(RowAt(i), i == filled - 1);
        QApplication::processEvents();
    };
    refill();
    for (auto _ : bench) {
        if (bar.RowCount() >= 4000) {
            bench.PauseTiming();
            refill();
            bench.ResumeTiming();
        }
        bar.AppendRow(RowAt(bar.RowCount()));
        QApplication::processEvents();
    }
}
BENCHMARK(BM_ListAppend)->Arg(3500)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mivora::ui
