// A drawing that keeps the points and trace pieces of the drawing before it
// must give exactly what computing everything again gives. Each scenario drives
// two graphs through the same history; before each drawing one of them forgets
// all it computed earlier, and the two drawings and states are compared bit for
// bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "graph/DrawingDelta.h"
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

// Plot 1000 x 300 at (70, 170); window -100 .. 200; limits 150 and -50.
constexpr ClientRect kClient{0, 0, 1380, 545};
// Levels compared: those the scenarios reach, and the one above.
constexpr int kLevelsCompared = 8;

enum class Signal {
    Smooth,       // a slow sine inside the window
    Alternating,  // -95 and 195 in turn: each segment cut into three at the two limit rows
    Marker,  // 140 .. 160 and -60 .. -40 around the limits, the no-value marker 3000.0 among them
    NotFinite,  // a sine with NaN, +inf and -inf among its values
};

float SignalValue(Signal s, int i) {
    switch (s) {
        case Signal::Smooth:
            return static_cast<float>(25.0 + 150.0 * std::sin(i * 0.05));
        case Signal::Alternating:
            return i % 2 == 0 ? -95.0f : 195.0f;
        case Signal::Marker: {
            const float around[] = {140.0f, 160.0f, kNoValueMarker, -60.0f, -40.0f, 150.0f, -50.0f};
            return around[i % 7];
        }
        case Signal::NotFinite:
            if (i % 11 == 3) return std::numeric_limits<float>::quiet_NaN();
            if (i % 13 == 5) return std::numeric_limits<float>::infinity();
            if (i % 17 == 7) return -std::numeric_limits<float>::infinity();
            return static_cast<float>(25.0 + 150.0 * std::sin(i * 0.05));
    }
    return 0.0f;
}

enum class Op {
    Append,   // `a` readings, one drawing after each
    Once,     // one reading and one drawing, without the one more a growing window asks for
    Fill,     // the series emptied and `a` live readings put in at once, then a drawing
    Set,      // reading `a` takes the value `value`, then a drawing
    Load,     // a loaded record of `a` readings of another signal (`b` added), then a drawing
    Live,     // live readings after a loaded record: the series starts empty
    Clear,    // the screen series emptied, then a drawing
    Limits,   // the alarm bar's limits `a` (high) and `b` (low), then a drawing
    Scroll,   // value scroll position `a`, then a drawing
    Resize,   // client right `a`, bottom `b`, then a drawing
    Zoom,     // `a` drags over a third of the plot, a drawing after each
    Undo,     // Undo Zoom, then a drawing
    Draw,     // `a` drawings without a change
    Copy,     // the graph goes on as a copy of itself
    Signal2,  // readings appended from now on follow the alternating signal
    // Reading `a` takes the value `value` and is drawn into another drawing (as
    // a printout is), then into the usual one
    Elsewhere,
};

struct Step {
    Op op;
    int a = 0;
    int b = 0;
    float value = 0.0f;
};

Step Append(int n) {
    return {Op::Append, n};
}
Step Once() {
    return {Op::Once};
}
Step Fill(int n) {
    return {Op::Fill, n};
}
Step Set(int i, float v) {
    return {Op::Set, i, 0, v};
}
Step Load(int n, int shift) {
    return {Op::Load, n, shift};
}
Step Live() {
    return {Op::Live};
}
Step Clear() {
    return {Op::Clear};
}
Step Limits(int high, int low) {
    return {Op::Limits, high, low};
}
Step Scroll(int pos) {
    return {Op::Scroll, pos};
}
Step Resize(int right, int bottom) {
    return {Op::Resize, right, bottom};
}
Step Zoom(int times) {
    return {Op::Zoom, times};
}
Step Undo() {
    return {Op::Undo};
}
Step Draw(int times = 1) {
    return {Op::Draw, times};
}
Step Copy() {
    return {Op::Copy};
}
Step Alternate() {
    return {Op::Signal2};
}
Step Elsewhere(int i, float v) {
    return {Op::Elsewhere, i, 0, v};
}

struct Scenario {
    const char* name;
    Signal signal;
    std::vector<Step> steps;
    int readingsAtEnd;  // the screen count after the last step
};

void PrintTo(const Scenario& s, std::ostream* os) {
    *os << s.name;
}

class LiveReuse : public ::testing::TestWithParam<Scenario> {
  protected:
    std::unique_ptr<GraphState> reusing = std::make_unique<GraphState>();
    std::unique_ptr<GraphState> scratch = std::make_unique<GraphState>();
    std::unique_ptr<MeasurementRecord> record = std::make_unique<MeasurementRecord>();
    MeterState meter;
    ClientRect client = kClient;
    DrawingInputs inputs;
    Signal signal = Signal::Smooth;
    int shift = 0;
    int drawings = 0;
    int reusedDrawings = 0;  // drawings that took pieces from the one before
    // The last drawing of the reusing graph, whose pieces a later one may claim.
    GraphDrawing last;
    // Where the reusing graph's drawings are computed, one after another, as
    // the view keeps its drawing: the pieces it holds may be kept in place.
    GraphDrawing reused;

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
                for (int i = 0; i < s.a && !HasFatalFailure(); ++i) {
                    AppendReading(signal);
                    DrawBoth();
                }
                return;
            case Op::Once:
                AppendReading(signal);
                DrawBoth(1);
                return;
            case Op::Fill:
                record->m_nScreenCount = 0;
                for (int i = 0; i < s.a; ++i) AppendReading(signal);
                break;
            case Op::Set:
                record->m_fScreenValue[static_cast<std::size_t>(s.a)] = s.value;
                break;
            case Op::Load:
                record->m_nScreenCount = 0;
                shift = s.b;
                for (int i = 0; i < s.a; ++i) AppendReading(signal);
                record->m_bReloaded = 1;
                record->m_bNewData = false;
                break;
            case Op::Live:
                record->m_bReloaded = 0;
                record->m_nScreenCount = 0;
                break;
            case Op::Clear:
                record->m_nScreenCount = 0;
                break;
            case Op::Limits:
                inputs.alarmHighFromBar = s.a;
                inputs.alarmLowFromBar = s.b;
                break;
            case Op::Scroll:
                reusing->m_nValueScrollPos = s.a;
                scratch->m_nValueScrollPos = s.a;
                break;
            case Op::Resize:
                client.right = s.a;
                client.bottom = s.b;
                break;
            case Op::Zoom:
                for (int i = 0; i < s.a && !HasFatalFailure(); ++i) {
                    const PlotRect p = ComputePlotRect(client);
                    const Point from{p.left + p.W / 3, p.top + p.H / 4};
                    const Point to{p.left + 2 * p.W / 3, p.top + 3 * p.H / 4};
                    for (GraphState* g : {reusing.get(), scratch.get()}) {
                        OnLButtonDown(*g, client, *record, from);
                        OnMouseMove(*g, client, *record, meter, to);
                        OnLButtonUp(*g, client, *record, meter, to);
                    }
                    DrawBoth();
                }
                return;
            case Op::Undo:
                OnUndoZoom(*reusing);
                OnUndoZoom(*scratch);
                break;
            case Op::Draw:
                for (int i = 1; i < s.a && !HasFatalFailure(); ++i) DrawBoth();
                break;
            case Op::Copy:
                reusing = std::make_unique<GraphState>(*reusing);
                return;
            case Op::Signal2:
                signal = Signal::Alternating;
                return;
            case Op::Elsewhere:
                record->m_fScreenValue[static_cast<std::size_t>(s.a)] = s.value;
                for (GraphState* g : {reusing.get(), scratch.get()}) {
                    const bool newData = record->m_bNewData;
                    GraphDrawing other;
                    ComputeDrawing(*g, client, *record, inputs, other);
                    record->m_bNewData = newData;
                }
                break;
        }
        DrawBoth();
    }

    void AppendReading(Signal s) {
        const int i = record->m_nScreenCount;
        ASSERT_LT(i, static_cast<int>(record->m_fScreenValue.size()));
        record->m_fScreenValue[static_cast<std::size_t>(i)] =
            SignalValue(s, i) + static_cast<float>(shift);
        record->m_strScreenTime[static_cast<std::size_t>(i)] = "12-11-26/10:00:00";
        record->m_strScreenUnit[static_cast<std::size_t>(i)] = "C";
        record->m_nScreenCount = i + 1;
        record->m_bNewData = true;
    }

    // Draws both graphs, again while the window grows, and compares them.
    void DrawBoth(int passes = 3) {
        for (int pass = 0; pass < passes; ++pass) {
            const bool newData = record->m_bNewData;
            GraphDrawing fresh;
            WidgetOrders freshOrders;
            scratch->ForgetEarlierDrawings();
            ComputeDrawing(*scratch, client, *record, inputs, fresh, freshOrders);
            const bool newDataAfter = record->m_bNewData;
            record->m_bNewData = newData;
            WidgetOrders reusedOrders;
            ComputeDrawing(*reusing, client, *record, inputs, reused, reusedOrders);
            ++drawings;

            Differences d;
            d.Equal("new data flag", record->m_bNewData, newDataAfter);
            CompareDrawings(reused, fresh, d);
            CompareOrders(reusedOrders, freshOrders, d);
            CompareStates(*reusing, *scratch, record->m_nScreenCount, d, kLevelsCompared);
            ASSERT_EQ(d.First(), "")
                << "drawing " << drawings << " with " << record->m_nScreenCount
                << " readings at level " << static_cast<int>(reusing->g_nZoomLevel);
            ExpectTrueClaim(reused);
            last = reused;
            if (!reused.repaintRequested) return;
        }
    }

    // Pieces a drawing says it shares with the last one are those pieces.
    void ExpectTrueClaim(const GraphDrawing& d) {
        if (d.sharedWith == 0) return;
        ASSERT_LE(d.sharedPieces, d.trace.size());
        if (d.sharedWith != last.traceId) return;
        ++reusedDrawings;
        ASSERT_LE(d.sharedPieces, last.trace.size());
        ASSERT_TRUE(std::equal(d.trace.begin(),
                               d.trace.begin() + static_cast<std::ptrdiff_t>(d.sharedPieces),
                               last.trace.begin()))
            << "drawing " << drawings;
    }
};

TEST_P(LiveReuse, GivesWhatComputingEverythingGives) {
    const Scenario& s = GetParam();
    Run(s);
    EXPECT_EQ(record->m_nScreenCount, s.readingsAtEnd);
    // Live readings were drawn: most drawings took the pieces before them.
    EXPECT_GT(reusedDrawings, 0);
}

const Scenario kScenarios[] = {
    // The window widens some forty times on the way.
    {"GrowthToTheFullRecord", Signal::Smooth, {Append(kMaxCount), Draw(3)}, kMaxCount},
    // The window grows and the series is emptied before the drawing the growth
    // asks for; the same readings come again, at once and one by one, at the
    // first scale.
    {"GrowthLeftUndrawn",
     Signal::Smooth,
     {Append(100), Once(), Clear(), Fill(100), Once(), Clear(), Append(120)},
     120},
    {"AlternatingToTheFullRecord",
     Signal::Alternating,
     {Append(kMaxCount), Set(kMaxCount - 1, 20.0f), Draw()},
     kMaxCount},
    {"AroundTheLimitsAndTheMarker", Signal::Marker, {Append(300), Draw(2)}, 300},
    {"NotFiniteValues", Signal::NotFinite, {Append(200), Set(150, 0.0f), Append(5)}, 205},
    // A value in the middle of the record changes, as a reload may do, with
    // and without the loaded flag.
    {"ValueChangedInTheMiddle",
     Signal::Smooth,
     {Append(150), Set(70, 180.0f), Append(3), Set(0, -99.0f), Append(2), Set(154, -0.0f),
      Set(154, 0.0f), Append(2)},
     157},
    {"Reloaded",
     Signal::Smooth,
     {Append(120), Load(120, 7), Append(5), Set(60, 100.0f), Append(2), Load(80, 0), Live(),
      Append(30)},
     30},
    {"LimitsChange",
     Signal::Alternating,
     {Append(60), Limits(120, -20), Append(5), Limits(-20, 120), Append(3), Limits(195, -95),
      Append(3)},
     71},
    {"ScrollChanges",
     Signal::Smooth,
     {Append(60), Scroll(60), Append(5), Scroll(0), Append(3), Scroll(kValueScrollMax), Append(3)},
     71},
    {"ResizeChanges",
     Signal::Alternating,
     {Append(60), Resize(1200, 600), Append(5), Resize(1380, 545), Append(3), Resize(1380, 645),
      Append(3), Zoom(1), Resize(1380, 545), Append(3)},
     74},
    {"ZoomWithReadingsArriving",
     Signal::Alternating,
     {Append(60), Zoom(1), Append(20), Zoom(3), Append(20), Undo(), Append(10), Zoom(2), Scroll(50),
      Append(5), Limits(160, -60), Append(5), Undo(), Append(5)},
     125},
    {"WindowGrowsWhileZoomed",
     Signal::Smooth,
     {Append(95), Zoom(2), Append(15), Undo(), Append(3)},
     113},
    {"ClearAndRefill",
     Signal::Smooth,
     {Append(80), Clear(), Append(1), Append(40), Zoom(1), Clear(), Append(20), Alternate(),
      Append(20)},
     40},
    // The view's drawing holds the pieces of a trace the graph has since
    // drawn elsewhere with another value.
    {"DrawnElsewhereInBetween",
     Signal::Smooth,
     {Append(60), Elsewhere(30, 100.0f), Append(2), Elsewhere(61, -20.0f), Draw(2), Alternate(),
      Append(4), Elsewhere(63, 195.0f), Append(1)},
     67},
    {"CopiedGraphGoesOn",
     Signal::Smooth,
     {Append(50), Copy(), Append(5), Zoom(1), Copy(), Append(5), Undo(), Copy(), Append(5)},
     65},
};

INSTANTIATE_TEST_SUITE_P(Scenarios, LiveReuse, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                             return std::string(info.param.name);
                         });

// Copies of one graph go on with different readings: a drawing of one must not
// be taken for an extension of the other's, however their traces began.
TEST(LiveReuse, CopiesAreNeverTakenForEachOther) {
    auto record = std::make_unique<MeasurementRecord>();
    auto graph = std::make_unique<GraphState>();
    for (int i = 0; i < 50; ++i)
        record->m_fScreenValue[static_cast<std::size_t>(i)] = 10.0f * static_cast<float>(i % 9);
    record->m_nScreenCount = 40;
    GraphDrawing kept;
    ComputeDrawing(*graph, kClient, *record, DrawingInputs{}, kept);
    auto copy = std::make_unique<GraphState>(*graph);

    // The original draws reading 40 as it is; the copy draws another value there.
    record->m_nScreenCount = 41;
    GraphDrawing own;
    ComputeDrawing(*graph, kClient, *record, DrawingInputs{}, own);
    record->m_fScreenValue[40] = 190.0f;
    GraphDrawing other;
    ComputeDrawing(*copy, kClient, *record, DrawingInputs{}, other);
    ASSERT_NE(own.trace, other.trace);
    // Both extend what was kept, each as far as it is true.
    EXPECT_EQ(FirstNewPiece(kept, own), kept.trace.size());
    EXPECT_EQ(FirstNewPiece(kept, other), kept.trace.size());
    EXPECT_NE(own.traceId, other.traceId);

    // One more reading each: neither drawing extends the other graph's last one.
    record->m_nScreenCount = 42;
    record->m_fScreenValue[40] = 40.0f;
    GraphDrawing ownNext;
    ComputeDrawing(*graph, kClient, *record, DrawingInputs{}, ownNext);
    EXPECT_EQ(FirstNewPiece(own, ownNext), own.trace.size());
    EXPECT_EQ(FirstNewPiece(other, ownNext), std::nullopt);
    record->m_fScreenValue[40] = 190.0f;
    GraphDrawing otherNext;
    ComputeDrawing(*copy, kClient, *record, DrawingInputs{}, otherNext);
    EXPECT_EQ(FirstNewPiece(other, otherNext), other.trace.size());
    EXPECT_EQ(FirstNewPiece(own, otherNext), std::nullopt);
}

}  // namespace
}  // namespace mivora
