// What a live reading leaves on the screen is what a full repaint of the same
// drawing leaves, pixel for pixel, in every scene; and the area the live path
// reports as changed holds every pixel that changed.
#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QRect>
#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "graph/GraphDrawing.h"
#include "graph/GraphMouse.h"
#include "graph/GraphState.h"
#include "record/MeasurementRecord.h"
#include "ui/CColorComboBox.h"
#include "ui/GraphPainter.h"

namespace mivora::ui {
namespace {

constexpr ClientRect kClient{0, 0, 865, 610};
const QPoint kOrigin(0, -30);

// The alarm limits are 150 and -50; these cross one or both with every step.
const std::vector<float> kCrossings = {100.0f,  160.0f, 100.0f, -60.0f,  200.0f,  -100.0f, 25.0f,
                                       3000.0f, 25.0f,  -95.0f, 195.0f,  150.0f,  -50.0f,  150.0f,
                                       -50.0f,  149.9f, -49.9f, 3000.0f, 3000.0f, 40.0f};

std::string Where(const QImage& a, const QImage& b) {
    int count = 0;
    std::ostringstream first;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) == b.pixel(x, y)) continue;
            if (count++ == 0) first << " first at (" << x << ", " << y << ")";
        }
    }
    return std::to_string(count) + " pixels differ" + first.str();
}

// Whether `a` and `b` hold the same pixels outside `r`.
bool SameOutside(const QImage& a, const QImage& b, const QRect& r) {
    const QRect in = r & a.rect();
    const std::size_t px = sizeof(QRgb);
    for (int y = 0; y < a.height(); ++y) {
        const uchar* ra = a.constScanLine(y);
        const uchar* rb = b.constScanLine(y);
        if (in.isEmpty() || y < in.top() || y > in.bottom()) {
            if (std::memcmp(ra, rb, a.width() * px) != 0) return false;
            continue;
        }
        if (std::memcmp(ra, rb, in.left() * px) != 0) return false;
        const int after = in.right() + 1;
        if (std::memcmp(ra + after * px, rb + after * px, (a.width() - after) * px) != 0)
            return false;
    }
    return true;
}

class LiveRepaint : public ::testing::Test {
  protected:
    LiveRepaint() {
        font.setFamily("DejaVu Sans Mono");
        font.setPixelSize(13);
        live.fill(face);
    }

    // One drawing as the view makes it: the live path onto the screen, and a
    // full repaint of the same drawing onto a copy of what the screen held.
    void Draw() {
        const QImage before = live;
        QImage full = live;
        const int plotLeft = ComputePlotRect(kClient).left;
        const int screenTrackX = graph->g_bTrackFresh ? -1 : graph->g_nTrackX - plotLeft;
        ComputeDrawing(*graph, kClient, *record, inputs, drawing);
        // The window grew: the view draws once more before it paints.
        if (drawing.repaintRequested) {
            Draw();
            return;
        }
        const QRect changed =
            livePainter.Update(live, drawing, colours, font, face, kOrigin, screenTrackX);
        GraphPainter fullPainter;
        fullPainter.Paint(full, drawing, colours, font, face, kOrigin);
        ++steps;
        ASSERT_TRUE(live == full) << "step " << steps << ": " << Where(live, full);
        // Everything that changed lies in the area reported, or the window
        // would keep stale pixels.
        ASSERT_TRUE(SameOutside(live, before, changed))
            << "step " << steps << ", changed area " << changed.x() << "," << changed.y() << " "
            << changed.width() << "x" << changed.height() << ": " << Where(live, before);
        const PlotRect& p = drawing.plot;
        if (changed.width() < p.W / 2) ++small;
    }

    void Add(float value) {
        const int i = record->m_nScreenCount;
        record->m_fScreenValue[i] = value;
        record->m_strScreenTime[i] = "12-12-26/10:00:00";
        record->m_strScreenUnit[i] = "C";
        record->m_nScreenCount = i + 1;
        record->m_bNewData = true;
        Draw();
    }

    // The mouse over the plot, `fx` of the way across: the screen gets the
    // tracking line (and the readout) as the view gives them.
    void Hover(double fx) {
        const PlotRect p = ComputePlotRect(kClient);
        const Point at{p.left + static_cast<int>(fx * p.W), p.top + p.H / 2};
        const MouseResult r = OnMouseMove(*graph, kClient, *record, meter, at);
        if (r.eraseTrackLine) XorTrackLine(live, r.eraseTrackX, r.trackTop, r.trackBottom, pen());
        if (r.drawTrackLine) XorTrackLine(live, r.drawTrackX, r.trackTop, r.trackBottom, pen());
    }

    // One zoom step: a drag from `a` to `b`, fractions of the plot.
    void Zoom(double ax, double ay, double bx, double by) {
        const PlotRect p = ComputePlotRect(kClient);
        const Point from{p.left + static_cast<int>(ax * p.W), p.top + static_cast<int>(ay * p.H)};
        const Point to{p.left + static_cast<int>(bx * p.W), p.top + static_cast<int>(by * p.H)};
        OnLButtonDown(*graph, kClient, *record, from);
        OnMouseMove(*graph, kClient, *record, meter, to);
        const MouseResult up = OnLButtonUp(*graph, kClient, *record, meter, to);
        if (up.repaint) Draw();
    }

    QColor pen() const { return colours.trackPen; }

    std::unique_ptr<GraphState> graph = std::make_unique<GraphState>();
    std::unique_ptr<MeasurementRecord> record = std::make_unique<MeasurementRecord>();
    MeterState meter;
    DrawingInputs inputs;
    GraphDrawing drawing;
    GraphColours colours = GraphColoursFor(QColor(), QColor(0, 0, 255));
    QFont font;
    QColor face = ButtonFaceColour();
    QImage live{kClient.right, kClient.bottom, QImage::Format_RGB32};
    GraphPainter livePainter;
    int steps = 0;
    int small = 0;  // drawings that changed less than half the plot's width
};

TEST_F(LiveRepaint, EmptyGraphAndDrawingsWithoutNewData) {
    Draw();
    Draw();
    Add(25.0f);
    Draw();
    EXPECT_GE(small, 1) << "a drawing that changes nothing copies next to nothing";
}

TEST_F(LiveRepaint, RealTimeGrowthAcrossTheWindowWidening) {
    for (int i = 0; i < 260; ++i) {
        Add(static_cast<float>(25.0 + 140.0 * std::sin(i * 0.07) + (i % 7 == 0 ? 60.0 : 0.0)));
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(graph->g_nReadingsPerScreen, 100) << "the window widened";
    EXPECT_GT(small, 200) << "most readings only added their piece";
}

TEST_F(LiveRepaint, AlternatingSignalAtFullSize) {
    // 3985 readings on the screen, the window grown to hold them all.
    for (int i = 0; i < 3985; ++i) {
        record->m_fScreenValue[i] = i % 2 == 0 ? -95.0f : 195.0f;
        record->m_strScreenTime[i] = "12-12-26/10:00:00";
        record->m_strScreenUnit[i] = "C";
    }
    record->m_nScreenCount = 3985;
    do {
        ComputeDrawing(*graph, kClient, *record, inputs, drawing);
    } while (drawing.repaintRequested);
    Draw();
    for (int i = 3985; i < 4000; ++i) {
        Add(i % 2 == 0 ? -95.0f : 195.0f);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(drawing.trace.size(), 3u * 3999u) << "every segment crosses both limits";
    EXPECT_GE(small, 14);
}

TEST_F(LiveRepaint, FitAllAfterALoad) {
    for (int i = 0; i < 700; ++i) {
        record->m_fScreenValue[i] = static_cast<float>(50.0 + 120.0 * std::cos(i * 0.05));
        record->m_strScreenTime[i] = "12-12-26/10:00:00";
        record->m_strScreenUnit[i] = "C";
    }
    record->m_nScreenCount = 700;
    record->m_bReloaded = 1;
    Draw();
    Hover(0.3);
    Draw();
    Hover(0.6);
    Draw();
    Hover(0.61);
    // Loaded and shown again after a second load of fewer readings.
    record->m_nScreenCount = 12;
    Draw();
    Draw();
}

TEST_F(LiveRepaint, SegmentsAcrossTheLimitsAndTheMarkerInEveryColour) {
    const NamedColor* table = ColorTable();
    std::vector<QColor> choices{QColor()};
    for (int i = 0; i < kColorCount; ++i) choices.push_back(ColorFromRef(table[i].ref));
    for (std::size_t b = 0; b < choices.size(); ++b) {
        for (std::size_t l : {b, (b + 3) % choices.size()}) {
            SCOPED_TRACE("background " + std::to_string(b) + ", line " + std::to_string(l));
            colours = GraphColoursFor(choices[b], choices[l]);
            record->m_nScreenCount = 0;
            for (std::size_t i = 0; i < kCrossings.size(); ++i) {
                Add(kCrossings[i]);
                if (i == 8) Hover(0.05);
                if (HasFatalFailure()) return;
            }
        }
    }
    EXPECT_GT(small, 300);
}

TEST_F(LiveRepaint, ChangedLimitsColoursAndValueWindowRepaintInFull) {
    for (float v : kCrossings) Add(v);
    inputs.alarmHighFromBar = 120;  // typed in the alarm bar
    Add(130.0f);
    Add(-20.0f);
    colours = GraphColoursFor(QColor(0, 0, 0), QColor(255, 255, 0));
    Add(180.0f);
    Add(-70.0f);
    graph->m_nValueScrollPos = 60;  // the value window scrolled
    Add(100.0f);
    Add(300.0f);
    graph->m_nValueScrollPos = 72;
    Draw();
    Add(0.0f);
}

class LiveRepaintZoomed : public LiveRepaint, public ::testing::WithParamInterface<int> {};

TEST_P(LiveRepaintZoomed, ReadingsArriveWhileZoomed) {
    const int levels = GetParam();
    for (int i = 0; i < 300; ++i) Add(i % 2 == 0 ? -95.0f : 195.0f);
    // The first step takes the right half, where the next readings arrive.
    Zoom(0.5, 0.02, 0.99, 0.98);
    for (int z = 1; z < levels; ++z) Zoom(0.001, 0.001, 0.999, 0.999);
    ASSERT_EQ(graph->g_nZoomLevel, levels);
    for (int i = 0; i < 60; ++i) {
        Add(static_cast<float>(25.0 + 170.0 * std::sin(i * 0.3)));
        if (i == 10) Hover(0.8);
        if (i == 20) Hover(0.2);
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(small, 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, LiveRepaintZoomed, ::testing::Values(1, 5, 99));

TEST_F(LiveRepaint, TrackingLineBetweenReadings) {
    for (int i = 0; i < 40; ++i) Add(static_cast<float>(i * 5 - 60));
    for (double at : {0.1, 0.1, 0.5, 0.0, 0.999, 0.33}) {
        Hover(at);
        Add(77.0f);
        Add(150.0f);
        Hover(at + 0.001);
        Draw();  // a drawing without new data: the line goes
        Hover(at);
        Hover(at + 0.2);
        Add(-50.0f);
        if (HasFatalFailure()) return;
    }
}

TEST_F(LiveRepaint, ClearScreenThenNewReadingsOverTheOldPlaces) {
    for (int i = 0; i < 50; ++i) Add(static_cast<float>(i * 4));
    Hover(0.4);
    record->m_nScreenCount = 0;  // Clear Screen
    Draw();
    for (int i = 0; i < 50; ++i) Add(static_cast<float>(190 - i * 5));
    EXPECT_GT(small, 80);
}

}  // namespace
}  // namespace mivora::ui
