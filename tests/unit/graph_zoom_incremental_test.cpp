// A drawing that reuses the zoom levels' points of earlier drawings must give
// exactly what computing every point again gives. Each scenario drives two
// graphs through the same history; before each drawing one of them forgets its
// zoom points, and the two drawings and states are compared bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "graph/GraphDrawing.h"
#include "graph/GraphMouse.h"
#include "graph/GraphState.h"
#include "graph_compare.h"
#include "record/MeasurementRecord.h"

namespace mivora {
namespace {

using testing_support::CompareDrawings;
using testing_support::CompareOrders;
using testing_support::CompareStates;
using testing_support::Differences;

// Plot 1000 x 300 at (70, 170); window -100 .. 200.
constexpr ClientRect kClient{0, 0, 1380, 545};

enum class Signal {
    Smooth,       // a slow sine inside the window
    Alternating,  // -95 and 195 in turn: both alarm limits crossed by every segment
    Marker,       // 2990 .. 3010, the no-value marker 3000.0 among them
    Top,          // 200, the top of the window: on row 0 whatever the plot's height
};

float SignalValue(Signal s, int i) {
    switch (s) {
        case Signal::Smooth:
            return static_cast<float>(25.0 + 150.0 * std::sin(i * 0.05));
        case Signal::Alternating:
            return i % 2 == 0 ? -95.0f : 195.0f;
        case Signal::Marker:
            return 2990.0f + 5.0f * static_cast<float>(i % 5);
        case Signal::Top:
            return 200.0f;
    }
    return 0.0f;
}

enum class Op {
    Append,  // `count` readings, one drawing after each
    Zoom,    // `count` drags of the band (x1, y1) - (x2, y2), plot-relative; a drawing after each
    Undo,    // Undo Zoom, then a drawing
    ClearScreen,  // the screen series emptied, then a drawing
    Shift,        // readings appended from now on are `count` higher
    Scroll,       // value scroll position `count`, then a drawing
    Resize,       // client right `x1`, bottom `y1`, then a drawing
    Load,         // a loaded record of `count` readings, then a drawing
    Live,         // a live frame after a loaded record: the series starts empty
    Draw,         // a drawing
    Copy,         // the graph goes on as a copy of itself
    Assign,       // the graph goes on as an older graph it was assigned to
};

struct Step {
    Op op;
    int count = 0;
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    bool draw = true;  // Zoom and Undo: followed by a drawing
};

Step Append(int n) {
    return {Op::Append, n};
}
Step Zoom(int times, int x1, int y1, int x2, int y2) {
    return {Op::Zoom, times, x1, y1, x2, y2};
}
// A band of a fifth of the plot's width and a third of its height.
Step ZoomA(int times) {
    return Zoom(times, 100, 50, 300, 150);
}
Step ZoomB(int times) {
    return Zoom(times, 400, 20, 900, 280);
}
// Nearly the whole plot, as deep as the zoom goes.
Step ZoomWhole(int times) {
    return Zoom(times, 1, 1, 999, 299);
}
Step Undo() {
    return {Op::Undo};
}
Step ClearScreen() {
    return {Op::ClearScreen};
}
Step Shift(int by) {
    return {Op::Shift, by};
}
Step Scroll(int pos) {
    return {Op::Scroll, pos};
}
Step Resize(int right, int bottom) {
    return {Op::Resize, 0, right, bottom};
}
Step Load(int n) {
    return {Op::Load, n};
}
Step Live() {
    return {Op::Live};
}
Step Draw() {
    return {Op::Draw};
}
Step Copy() {
    return {Op::Copy};
}
Step Assign() {
    return {Op::Assign};
}
// A zoom step or Undo Zoom whose drawing comes only with a later step.
Step Quietly(Step s) {
    s.draw = false;
    return s;
}

struct Scenario {
    const char* name;
    Signal signal;
    int depth;      // the deepest zoom level drawn
    bool refusing;  // a drawing refuses a level
    std::vector<Step> steps;
};

void PrintTo(const Scenario& s, std::ostream* os) {
    *os << s.name;
}

class ZoomPointReuse : public ::testing::TestWithParam<Scenario> {
  protected:
    std::unique_ptr<GraphState> reusing = std::make_unique<GraphState>();
    std::unique_ptr<GraphState> scratch = std::make_unique<GraphState>();
    std::unique_ptr<GraphState> older = std::make_unique<GraphState>();
    std::unique_ptr<MeasurementRecord> record = std::make_unique<MeasurementRecord>();
    MeterState meter;
    ClientRect client = kClient;
    Signal signal = Signal::Smooth;
    int offset = 0;
    int drawings = 0;
    int deepest = 0;
    int refusals = 0;

    void Run(const Scenario& s) {
        signal = s.signal;
        for (std::size_t k = 0; k < s.steps.size(); ++k) {
            SCOPED_TRACE("step " + std::to_string(k));
            Apply(s.steps[k]);
            if (HasFatalFailure()) return;
        }
    }

    void Apply(const Step& s) {
        switch (s.op) {
            case Op::Append:
                for (int i = 0; i < s.count && !HasFatalFailure(); ++i) {
                    AppendReading();
                    Draw();
                }
                return;
            case Op::Zoom:
                for (int i = 0; i < s.count && !HasFatalFailure(); ++i) {
                    const PlotRect p = ComputePlotRect(client);
                    Drag({p.left + s.x1, p.top + s.y1}, {p.left + s.x2, p.top + s.y2});
                    if (s.draw) Draw();
                }
                return;
            case Op::Undo:
                OnUndoZoom(*reusing);
                OnUndoZoom(*scratch);
                if (!s.draw) return;
                break;
            case Op::ClearScreen:
                record->m_nScreenCount = 0;
                break;
            case Op::Shift:
                offset = s.count;
                return;
            case Op::Scroll:
                reusing->m_nValueScrollPos = s.count;
                scratch->m_nValueScrollPos = s.count;
                break;
            case Op::Resize:
                client.right = s.x1;
                client.bottom = s.y1;
                break;
            case Op::Load:
                record->m_nScreenCount = 0;
                for (int i = 0; i < s.count; ++i) AppendReading();
                record->m_bReloaded = 1;
                record->m_bNewData = false;
                break;
            case Op::Live:
                record->m_bReloaded = 0;
                record->m_nScreenCount = 0;
                break;
            case Op::Draw:
                break;
            case Op::Copy:
                reusing = std::make_unique<GraphState>(*reusing);
                return;
            case Op::Assign:
                *older = *reusing;
                std::swap(older, reusing);
                return;
        }
        Draw();
    }

    void AppendReading() {
        const int i = record->m_nScreenCount;
        ASSERT_LT(i, static_cast<int>(record->m_fScreenValue.size()));
        record->m_fScreenValue[i] = SignalValue(signal, i) + static_cast<float>(offset);
        record->m_strScreenTime[i] = "12-11-26/10:00:00";
        record->m_strScreenUnit[i] = "C";
        record->m_nScreenCount = i + 1;
        record->m_bNewData = true;
    }

    void Drag(Point from, Point to) {
        for (GraphState* g : {reusing.get(), scratch.get()}) {
            OnLButtonDown(*g, client, *record, from);
            OnMouseMove(*g, client, *record, meter, to);
            OnLButtonUp(*g, client, *record, meter, to);
        }
    }

    // Draws both graphs, again while the window grows, and compares them.
    void Draw() {
        for (int pass = 0; pass < 3; ++pass) {
            const bool newData = record->m_bNewData;
            GraphDrawing fresh;
            WidgetOrders freshOrders;
            scratch->ForgetZoomPoints();
            ComputeDrawing(*scratch, client, *record, DrawingInputs{}, fresh, freshOrders);
            const bool newDataAfter = record->m_bNewData;
            record->m_bNewData = newData;
            GraphDrawing reused;
            WidgetOrders reusedOrders;
            const int before = reusing->CurrentLevel();
            ComputeDrawing(*reusing, client, *record, DrawingInputs{}, reused, reusedOrders);
            ++drawings;
            deepest = std::max(deepest, reusing->CurrentLevel());
            if (record->m_nScreenCount > 0 && reusing->CurrentLevel() < before) ++refusals;

            Differences d;
            d.Equal("new data flag", record->m_bNewData, newDataAfter);
            CompareDrawings(reused, fresh, d);
            CompareOrders(reusedOrders, freshOrders, d);
            CompareStates(*reusing, *scratch, record->m_nScreenCount, d);
            ASSERT_EQ(d.First(), "")
                << "drawing " << drawings << " with " << record->m_nScreenCount
                << " readings at level " << static_cast<int>(reusing->g_nZoomLevel);
            if (!reused.repaintRequested) return;
        }
    }
};

TEST_P(ZoomPointReuse, GivesWhatComputingEveryPointGives) {
    const Scenario& s = GetParam();
    Run(s);
    EXPECT_EQ(deepest, s.depth);
    EXPECT_EQ(refusals > 0, s.refusing) << refusals;
}

const Scenario kScenarios[] = {
    {"AppendAtLevelOne", Signal::Smooth, 1, false, {Append(30), ZoomA(1), Append(40)}},
    {"AppendAtLevelFive", Signal::Smooth, 5, false, {Append(30), ZoomA(5), Append(40)}},
    {"AppendAtLevelNinetyNine", Signal::Smooth, 99, false, {Append(30), ZoomWhole(99), Append(30)}},
    {"ZoomDeeperMidway",
     Signal::Smooth,
     99,
     false,
     {Append(20), ZoomA(1), Append(20), ZoomB(4), Append(20), ZoomWhole(94), Append(20)}},
    {"UndoAndZoomAgainWithTheSameBand",
     Signal::Smooth,
     3,
     false,
     {Append(40), ZoomA(3), Undo(), Append(5), ZoomA(3), Append(5)}},
    // Level 1 changes while levels 2 and 3 are not in use; they come back with their old bands.
    {"UndoAndZoomWithAnotherFirstBand",
     Signal::Smooth,
     3,
     false,
     {Append(40), ZoomA(3), Undo(), ZoomB(1), ZoomA(2), Append(5)}},
    // Zoom steps taken before any drawing shows them: a level's band changes while
    // the level below stays, and levels come back into use with their old bands.
    {"UndoAndZoomBeforeDrawing",
     Signal::Smooth,
     3,
     false,
     {Append(40), ZoomA(3), Quietly(Undo()), ZoomB(1), ZoomA(2), Append(5)}},
    {"SeveralZoomStepsInOneDrawing",
     Signal::Smooth,
     3,
     false,
     {Append(40), ZoomA(3), Quietly(Undo()), Quietly(ZoomB(1)), Quietly(ZoomA(2)), Draw(),
      Append(5)}},
    {"ClearScreenAndRefillWithOtherValues",
     Signal::Smooth,
     5,
     false,
     {Append(40), ZoomA(5), Append(5), Undo(), ClearScreen(), Shift(37), Append(40), ZoomA(5),
      Append(10)}},
    {"ClearScreenWhileZoomed",
     Signal::Smooth,
     2,
     false,
     {Append(40), ZoomA(2), ClearScreen(), Append(1), ZoomA(2), Append(30)}},
    {"ScrollWhileZoomed",
     Signal::Smooth,
     2,
     false,
     {Append(40), ZoomA(2), Scroll(60), Append(5), Scroll(kValueScrollMax), Append(5)}},
    {"ResizeWhileZoomed",
     Signal::Smooth,
     3,
     false,
     {Append(40), ZoomA(3), Resize(1200, 600), Append(5), Resize(1380, 545), Append(5)}},
    {"CopiedWhileZoomed",
     Signal::Smooth,
     3,
     false,
     {Append(30), ZoomA(3), Copy(), Append(3), Assign(), Append(3), Undo(), ZoomB(2), Assign(),
      Append(3), ZoomA(1), Copy(), Append(3)}},
    // Only the band's rows move: level 0 stays as it was.
    {"HeightChangesWithTheTraceOnTheTopRow",
     Signal::Top,
     2,
     false,
     {Append(40), ZoomA(2), Resize(1380, 645), Append(3)}},
    // The step of a loaded record is W / n: level 0 moves with every reading.
    {"LoadedRecord",
     Signal::Smooth,
     3,
     false,
     {Load(50), ZoomA(3), Append(10), Load(30), Append(5), Live(), Append(20), ZoomA(1),
      Append(5)}},
    {"WindowGrowsWhileZoomed",
     Signal::Smooth,
     2,
     false,
     {Append(95), ZoomA(2), Append(15), Undo(), Append(3)}},
    {"AlternatingSignal",
     Signal::Alternating,
     7,
     false,
     {Append(30), ZoomB(5), Append(30), ZoomA(2), Append(10)}},
    {"SignalAroundTheMarker", Signal::Marker, 3, false, {Append(30), ZoomB(3), Append(30)}},
    {"SignalAroundTheMarkerScrolledToIt",
     Signal::Marker,
     20,
     false,
     {Scroll(0), Append(30), ZoomWhole(20), Append(30)}},
    // One-pixel-wide bands scale x by a thousand per level until a level is refused.
    {"RefusedLevel",
     Signal::Smooth,
     11,
     true,
     {Append(30), Zoom(30, 500, 0, 501, 300), Append(10), Undo(), Append(2),
      Zoom(30, 500, 0, 501, 300), Append(3)}},
    // The same bands over a first band half as wide: the deepest level is refused
    // now, then asked for again with the same band.
    {"RefusedAfterTheLevelBelowChanged",
     Signal::Smooth,
     12,
     true,
     {Append(30), Zoom(1, 500, 0, 502, 300), Zoom(11, 500, 0, 501, 300), Quietly(Undo()),
      Quietly(Zoom(12, 500, 0, 501, 300)), Draw(), Zoom(1, 500, 0, 501, 300), Append(2)}},
};

INSTANTIATE_TEST_SUITE_P(Scenarios, ZoomPointReuse, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace mivora
