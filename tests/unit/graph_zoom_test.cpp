/*
 * Tests drive one GraphState and one MeasurementRecord through ComputeDrawing and the mouse
 * handlers, and check three things: state fields, the returned MouseResult flags and the
 * GraphDrawing. The fixture holds the graph, the record and a meter. Fill writes readings, Draw
 * computes a picture and leaves its widget requests in the fixture's `orders`, and Drag makes the
 * press, move and release calls in that order. Most tests draw once before the first mouse call,
 * so the handlers see the state a drawing leaves. Some tests write state fields directly to reach
 * cases a drag cannot reach.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>
#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "graph/GraphDrawing.h"
#include "graph/GraphMouse.h"
#include "graph/GraphState.h"
#include "record/MeasurementRecord.h"

namespace mivora {
namespace {

// Plot 1000 x 300 at (70, 170); window -100 .. 200, one pixel per value unit.
constexpr ClientRect kClient{0, 0, 1380, 545};
// Plot edges in client pixels. kRight - kLeft = 1000 and kBottom - kTop = 300, the plot size given
// above.
constexpr int kLeft = 70;
constexpr int kTop = 170;
constexpr int kRight = 1070;
constexpr int kBottom = 470;

class GraphZoom : public ::testing::Test {
  protected:
    // Kept on the heap so a test can replace it with a fresh GraphState partway through and start
    // a new run against the same record.
    std::unique_ptr<GraphState> graph = std::make_unique<GraphState>();
    std::unique_ptr<MeasurementRecord> record = std::make_unique<MeasurementRecord>();
    MeterState meter;

    // Reading i gets value 20 + i, so a band's value range follows directly from its rows. Its
    // seconds run 10 .. 59 and then repeat. Calling it again with a larger n rewrites the earlier
    // readings too.
    void Fill(int n) {
        for (int i = 0; i < n; ++i) {
            record->m_fScreenValue[i] = 20.0f + i;
            record->m_strScreenTime[i] = "12-11-26/10:00:" + std::to_string(10 + i % 50);
            record->m_strScreenUnit[i] = "C";
        }
        record->m_nScreenCount = n;
    }
    // The picture; what it asks of the widgets around it goes to `orders`.
    GraphDrawing Draw() {
        // `orders` is shared across calls. The check after the second Draw in
        // BandAddsALevelAndTheNextDrawingShowsIt relies on each drawing reporting only its own
        // requests there.
        GraphDrawing d;
        ComputeDrawing(*graph, kClient, *record, DrawingInputs{}, d, orders);
        return d;
    }
    WidgetOrders orders;
    // The move must come between press and release. Without it the band counts as unmoved, and the
    // release adds no level (see ClickWithoutMovingDoesNotZoom). The release's result is returned
    // because it carries zoomLevelAdded.
    MouseResult Drag(Point from, Point to) {
        OnLButtonDown(*graph, kClient, *record, from);
        OnMouseMove(*graph, kClient, *record, meter, to);
        return OnLButtonUp(*graph, kClient, *record, meter, to);
    }
    // All points of the current level finite and trace pieces inside the clamp range.
    void ExpectSound(const GraphDrawing& d) {
        // Checks only the first m_nScreenCount points of the level in use. The 1000000 bound on
        // trace ends is the same value FarLimitsAreClampedAtDeepZoom expects for a clamped alarm
        // row.
        const int z = graph->g_nZoomLevel;
        for (int i = 0; i < record->m_nScreenCount; ++i) {
            ASSERT_TRUE(std::isfinite(graph->ReadingX(z)[i])) << i;
            ASSERT_TRUE(std::isfinite(graph->ReadingY(z)[i])) << i;
        }
        for (const TracePiece& p : d.trace) {
            ASSERT_LE(std::abs(p.x1), 1000000);
            ASSERT_LE(std::abs(p.y2), 1000000);
        }
        EXPECT_TRUE(std::isfinite(graph->g_fAxisValue[z][0]));
        EXPECT_LT(graph->g_fAxisValue[z][0], graph->g_fAxisValue[z][12]);
    }
};

#ifdef __linux__
// How much of [p, p + n) is in memory, counted in whole pages inside the range.
std::size_t ResidentBytes(const float* p, std::size_t n) {
    // The start is rounded up and the end down to page boundaries, so pages the range only partly
    // covers are never counted. A range shorter than a page gives 0.
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto from = (reinterpret_cast<std::uintptr_t>(p) + page - 1) / page * page;
    const auto to = (reinterpret_cast<std::uintptr_t>(p + n)) / page * page;
    if (to <= from) return 0;
    std::vector<unsigned char> in((to - from) / page);
    // If mincore fails, the whole range is reported as resident, so an expectation of zero fails
    // instead of passing unchecked.
    if (mincore(reinterpret_cast<void*>(from), to - from, in.data()) != 0) return to - from;
    std::size_t bytes = 0;
    // Bit 0 of each mincore byte marks a resident page.
    for (unsigned char c : in) bytes += (c & 1) ? page : 0;
    return bytes;
}

// The reading tables hold kZoomLevels rows of kPointsPerLevel floats. After one drawing at level 0
// and one at level 1, only the first two rows may have been touched. The zero residency checks on
// the untouched rows depend on the system not mapping memory that has never been written.
TEST_F(GraphZoom, AZoomLevelTakesMemoryOnlyOnceItIsUsed) {
    const std::size_t row = kPointsPerLevel;
    const std::size_t all = kZoomLevels * row;
    EXPECT_EQ(ResidentBytes(graph->g_fReadingX.data(), all), 0u);
    EXPECT_EQ(ResidentBytes(graph->g_fReadingY.data(), all), 0u);
    Fill(100);
    ExpectSound(Draw());
    Drag({kLeft + 100, kTop + 50}, {kLeft + 300, kTop + 150});
    ExpectSound(Draw());
    ASSERT_EQ(graph->g_nZoomLevel, 1);
    for (const float* table : {graph->g_fReadingX.data(), graph->g_fReadingY.data()}) {
        EXPECT_GT(ResidentBytes(table, 2 * row), 0u);
        EXPECT_EQ(ResidentBytes(table + 2 * row, all - 2 * row), 0u) << "levels 2..99";
    }
    // A copy holds the same points and no more memory than the original.
    GraphState copy(*graph);
    // Level 7 is read only after the residency check on the copy's upper rows, so that read cannot
    // affect the check.
    EXPECT_EQ(copy.ReadingX(1)[99], graph->ReadingX(1)[99]);
    EXPECT_EQ(copy.ReadingY(0)[50], graph->ReadingY(0)[50]);
    EXPECT_EQ(ResidentBytes(copy.g_fReadingX.data() + 2 * row, all - 2 * row), 0u);
    EXPECT_EQ(copy.ReadingX(7)[3], 0.0f);
}
#endif

TEST_F(GraphZoom, BandAddsALevelAndTheNextDrawingShowsIt) {
    Fill(100);
    Draw();
    // The press at plot pixel (100, 50) is stored as fractions of the plot: 100 / 1000 = 0.1
    // across and 50 / 300 down.
    const MouseResult down = OnLButtonDown(*graph, kClient, *record, {kLeft + 100, kTop + 50});
    EXPECT_TRUE(down.startDragTimer);
    EXPECT_TRUE(graph->g_bDragging);
    EXPECT_DOUBLE_EQ(graph->g_dZoomPressFracX[0], 0.1);
    EXPECT_DOUBLE_EQ(graph->g_dZoomPressFracY[0], 50.0 / 300);

    const MouseResult move =
        OnMouseMove(*graph, kClient, *record, meter, {kLeft + 300, kTop + 150});
    EXPECT_TRUE(meter.m_bRubberBand);
    EXPECT_TRUE(move.drawDragRect);
    EXPECT_EQ(move.dragRectNew, (IntRect{kLeft + 100, kTop + 50, kLeft + 300, kTop + 150}));
    // Before this move the old band is the empty rectangle at the anchor.
    EXPECT_EQ(move.dragRectOld, (IntRect{kLeft + 100, kTop + 50, kLeft + 100, kTop + 50}));
    EXPECT_FALSE(graph->g_bBandUnmoved);

    const MouseResult up = OnLButtonUp(*graph, kClient, *record, meter, {kLeft + 300, kTop + 150});
    EXPECT_TRUE(up.zoomLevelAdded);
    EXPECT_TRUE(up.repaint);
    EXPECT_TRUE(up.stopDragTimer);
    EXPECT_TRUE(up.eraseDragRect);
    EXPECT_EQ(up.dragRectErase, move.dragRectNew);
    EXPECT_FALSE(meter.m_bRubberBand);
    EXPECT_EQ(graph->g_nZoomLevel, 1);
    EXPECT_EQ(graph->g_bNotZoomed, 0);
    EXPECT_EQ(graph->g_bFirstVisibleSet, 0);
    // Value at the band's lower edge (row 150: 50) and a twelfth higher.
    EXPECT_FLOAT_EQ(graph->g_fAxisValue[1][0], 50.0f);
    // The band covers rows 50 .. 150. With row 0 at 200 and one unit per row, that is values 150
    // .. 50, so the axis steps by 100 / 12.
    EXPECT_NEAR(graph->g_fAxisValue[1][1], 50.0f + 100.0f / 12, 1e-4);

    const GraphDrawing d = Draw();
    EXPECT_NEAR(graph->g_fAxisValue[1][12], 150.0f, 1e-3);
    EXPECT_EQ(d.valueLabels[0].text, "50.00");
    // Reading 0 at (0 - 100) x 1000 / 200, a reading every 5 x W / 99.
    EXPECT_NEAR(graph->ReadingX(1)[0], -500.0f, 1e-3);
    EXPECT_NEAR(graph->ReadingX(1)[1] - graph->ReadingX(1)[0], 5000.0f / 99, 1e-3);
    // Reading i sits near -500 + 50.5 i. Reading 9 is at about -45 and reading 10 at about 5, so 9
    // is the first visible reading.
    EXPECT_EQ(graph->m_nFirstVisible, 9);
    EXPECT_TRUE(orders.setAlarmScrollPos);
    EXPECT_EQ(orders.alarmScrollPos, 9);
    EXPECT_TRUE(orders.setAlarmScrollRange);
    EXPECT_EQ(orders.alarmScrollMax, 100);
    EXPECT_EQ(graph->g_bFirstVisibleSet, 1);
    // Ten divisions from reading 9, k = trunc((W div 4) / d) = 4 apart, numbered from 10.
    // Reading 9 itself lies 45 pixels left of the plot, so its number is not written.
    ASSERT_EQ(d.verticalGridX.size(), 10u);
    EXPECT_EQ(graph->g_nIndexTick[0], 9);
    EXPECT_EQ(graph->g_nIndexTick[1], 13);
    EXPECT_EQ(graph->g_nIndexLabel[0], 10);
    EXPECT_EQ(d.verticalGridX[0], -45);
    // Ticks at readings 9, 13, ... 45 are numbered from 10. Only readings 13 .. 29 lie inside the
    // plot: reading 33 would be at about 1167. That leaves five numbers, 14 to 30.
    ASSERT_EQ(d.readingNumbers.size(), 5u);
    EXPECT_EQ(d.readingNumbers[0].text, "14");
    // 13 * 5000 / 99 - 500 = 156.57, which truncates to 156, giving x = 226.
    EXPECT_EQ(d.readingNumbers[0].x, kLeft + static_cast<int>(13 * 5000.0 / 99 - 500));
    EXPECT_EQ(d.readingNumbers[4].text, "30");
    ExpectSound(d);

    // Only the next zoom fixes the first visible reading again.
    Draw();
    EXPECT_FALSE(orders.setAlarmScrollPos);
}

TEST_F(GraphZoom, ReversedDragTakesTheSameStep) {
    Fill(100);
    Draw();
    Drag({kLeft + 100, kTop + 50}, {kLeft + 300, kTop + 150});
    Draw();
    // A copy of the state zoomed by the forward drag, compared against a fresh graph zoomed by the
    // same band dragged backwards.
    auto forward = std::make_unique<GraphState>(*graph);

    graph = std::make_unique<GraphState>();
    Draw();
    Drag({kLeft + 300, kTop + 150}, {kLeft + 100, kTop + 50});
    EXPECT_EQ(graph->g_nZoomLevel, 1);
    // The pixel points are ordered, the fractions are kept as dragged.
    EXPECT_FLOAT_EQ(graph->g_fZoomPressX[0], kLeft + 100.0f);
    EXPECT_FLOAT_EQ(graph->g_fZoomReleaseY[0], kTop + 150.0f);
    // The press fraction stays at 0.3, where the reversed drag began, while the pixel corners are
    // put in order.
    EXPECT_DOUBLE_EQ(graph->g_dZoomPressFracX[0], 0.3);
    Draw();
    for (int k = 0; k < 13; ++k)
        EXPECT_FLOAT_EQ(graph->g_fAxisValue[1][k], forward->g_fAxisValue[1][k]);
    for (int i = 0; i < 100; ++i) {
        EXPECT_FLOAT_EQ(graph->ReadingX(1)[i], forward->ReadingX(1)[i]);
        EXPECT_FLOAT_EQ(graph->ReadingY(1)[i], forward->ReadingY(1)[i]);
    }
    EXPECT_EQ(graph->m_nFirstVisible, forward->m_nFirstVisible);
}

TEST_F(GraphZoom, FlatBandAddsNoLevelButCountsAsZoomed) {
    Fill(100);
    Draw();
    // One pixel high: a twelfth of one value unit, not more than 0.1.
    const MouseResult up = Drag({kLeft + 100, kTop + 50}, {kLeft + 300, kTop + 51});
    EXPECT_FALSE(up.zoomLevelAdded);
    EXPECT_TRUE(up.repaint);
    EXPECT_EQ(graph->g_nZoomLevel, 0);
    EXPECT_EQ(graph->g_bNotZoomed, 0);
    const GraphDrawing d = Draw();
    // Drawn as zoomed at level 0: the zoomed divisions, the whole series.
    EXPECT_EQ(d.verticalGridX.size(), 10u);
    EXPECT_TRUE(orders.setAlarmScrollRange);
    EXPECT_EQ(graph->m_nFirstVisible, 0);
    // Two pixels: 2 / 12 > 0.1, a level.
    EXPECT_TRUE(Drag({kLeft + 100, kTop + 50}, {kLeft + 300, kTop + 52}).zoomLevelAdded);
}

TEST_F(GraphZoom, ZoomAfterScrollingShowsTheDraggedBand) {
    // Scrolled to the top: the window is 1700 .. 2000, one pixel per value unit.
    Fill(100);
    // Values cycle through 1796 .. 1904 in steps of 12, all inside the scrolled window.
    for (int i = 0; i < 100; ++i) record->m_fScreenValue[i] = 1796.0f + (i % 10) * 12.0f;
    graph->m_nValueScrollPos = 0;
    Draw();
    ASSERT_FLOAT_EQ(graph->g_fAxisValue[0][0], 1700.0f);
    // A band around the trace, from the row of 1904 down to the row of 1796.
    ASSERT_TRUE(Drag({kLeft + 100, kTop + 96}, {kLeft + 600, kTop + 204}).zoomLevelAdded);
    Draw();
    EXPECT_FLOAT_EQ(graph->g_fAxisValue[0][0], 1700.0f);
    EXPECT_FLOAT_EQ(graph->g_fAxisValue[0][12], 2000.0f);
    EXPECT_NEAR(graph->g_fAxisValue[1][0], 1796.0f, 1e-3);
    EXPECT_NEAR(graph->g_fAxisValue[1][12], 1904.0f, 1e-3);
    // The lowest reading lies on the band's lower edge, the highest on its upper edge.
    EXPECT_NEAR(graph->ReadingY(1)[0], 300.0f, 1e-2);
    EXPECT_NEAR(graph->ReadingY(1)[9], 0.0f, 1e-2);

    // A flat band adds no level and leaves the window where it was.
    OnUndoZoom(*graph);
    Draw();
    EXPECT_FALSE(Drag({kLeft + 100, kTop + 96}, {kLeft + 600, kTop + 97}).zoomLevelAdded);
    const GraphDrawing d = Draw();
    EXPECT_EQ(graph->g_bNotZoomed, 0);
    EXPECT_FLOAT_EQ(graph->g_fAxisValue[0][0], 1700.0f);
    EXPECT_EQ(d.valueLabels[0].text, "1700.00");
    EXPECT_EQ(d.valueLabels[12].text, "2000.00");
}

TEST_F(GraphZoom, BandUnderOnePixelAddsNoLevel) {
    Fill(100);
    Draw();
    // Purely vertical: zero width, though its height alone would pass the 0.1 test.
    MouseResult up = Drag({kLeft + 100, kTop + 10}, {kLeft + 100, kTop + 290});
    EXPECT_FALSE(up.zoomLevelAdded);
    EXPECT_EQ(graph->g_nZoomLevel, 0);
    ExpectSound(Draw());
    // Purely horizontal.
    up = Drag({kLeft + 100, kTop + 10}, {kLeft + 900, kTop + 10});
    EXPECT_FALSE(up.zoomLevelAdded);
    ExpectSound(Draw());
}

TEST_F(GraphZoom, LevelWithoutFiniteScaleIsRefused) {
    Fill(100);
    Draw();
    // One-pixel-wide, full-height bands scale x by 1000 per level until floats overflow.
    for (int i = 0; i < 30; ++i) {
        Drag({kLeft + 500, kTop}, {kLeft + 501, kBottom});
        ExpectSound(Draw());
    }
    EXPECT_GT(graph->g_nZoomLevel, 3);
    EXPECT_LT(graph->g_nZoomLevel, 30);

    // A stored band that a smaller plot turns into less than a pixel is refused too.
    auto fresh = std::make_unique<GraphState>();
    graph = std::move(fresh);
    Draw();
    // Written directly: level 1 is the whole plot, from the fresh state's press fractions to
    // release fractions of 1.0. Level 2 is 0.0005 of the width, which at W = 1000 is half a pixel.
    // The drawing drops back to level 1.
    graph->g_nZoomLevel = 2;
    graph->g_bNotZoomed = 0;
    graph->g_dZoomReleaseFracX[0] = 1.0;
    graph->g_dZoomReleaseFracY[0] = 1.0;
    graph->g_dZoomPressFracX[1] = 0.5;
    graph->g_dZoomReleaseFracX[1] = 0.5005;  // half a pixel at W = 1000
    graph->g_dZoomReleaseFracY[1] = 1.0;
    ExpectSound(Draw());
    EXPECT_EQ(graph->g_nZoomLevel, 1);
}

TEST_F(GraphZoom, LevelNinetyNineIsTheLast) {
    Fill(100);
    Draw();
    // Each drag over nearly the whole plot adds a level, up to 99. The next drag still asks for a
    // repaint but changes nothing.
    for (int i = 0; i < 99; ++i) {
        ASSERT_TRUE(Drag({kLeft + 1, kTop + 1}, {kRight - 1, kBottom - 1}).zoomLevelAdded) << i;
        Draw();
    }
    EXPECT_EQ(graph->g_nZoomLevel, 99);
    const float before = graph->g_fAxisValue[99][0];
    const MouseResult up = Drag({kLeft + 1, kTop + 1}, {kRight - 1, kBottom - 1});
    EXPECT_FALSE(up.zoomLevelAdded);
    EXPECT_TRUE(up.repaint);
    EXPECT_EQ(graph->g_nZoomLevel, 99);
    EXPECT_FLOAT_EQ(graph->g_fAxisValue[99][0], before);
    ExpectSound(Draw());
}

TEST_F(GraphZoom, ClickWithoutMovingDoesNotZoom) {
    Fill(10);
    Draw();
    OnLButtonDown(*graph, kClient, *record, {kLeft + 40, kTop + 40});
    // Press and release on the same pixel: no repaint and no level, though the release point is
    // still recorded.
    const MouseResult up = OnLButtonUp(*graph, kClient, *record, meter, {kLeft + 40, kTop + 40});
    EXPECT_FALSE(up.repaint);
    EXPECT_FALSE(up.zoomLevelAdded);
    EXPECT_TRUE(up.stopDragTimer);
    EXPECT_EQ(graph->g_bNotZoomed, 1);
    EXPECT_EQ(graph->g_nZoomLevel, 0);
    EXPECT_FALSE(graph->g_bDragging);
    EXPECT_FLOAT_EQ(graph->g_fZoomReleaseX[0], kLeft + 40.0f);
}

TEST_F(GraphZoom, PointsAreClampedToThePlot) {
    const PlotRect p = ComputePlotRect(kClient);
    // Each coordinate is clamped on its own to the edges, with kRight and kBottom included.
    EXPECT_EQ(ClampToPlot({0, 0}, p), (Point{kLeft, kTop}));
    EXPECT_EQ(ClampToPlot({5000, 5000}, p), (Point{kRight, kBottom}));
    EXPECT_EQ(ClampToPlot({500, 300}, p), (Point{500, 300}));
    Fill(10);
    Draw();
    // A press below and left of the plot anchors at its bottom-left corner, giving fractions 0 and
    // 1.
    OnLButtonDown(*graph, kClient, *record, {-20, 900});
    EXPECT_EQ(graph->g_ptDragAnchor, (Point{kLeft, kBottom}));
    EXPECT_DOUBLE_EQ(graph->g_dZoomPressFracX[0], 0.0);
    EXPECT_DOUBLE_EQ(graph->g_dZoomPressFracY[0], 1.0);
}

TEST_F(GraphZoom, DragLeavingThePlotIsCancelledByTheWatch) {
    Fill(10);
    Draw();
    OnLButtonDown(*graph, kClient, *record, {kLeft + 10, kTop + 10});
    OnMouseMove(*graph, kClient, *record, meter, {kLeft + 200, kTop + 200});
    // Inside the plot the tick does nothing.
    MouseResult tick = OnDragWatch(*graph, kClient, meter, {kLeft + 200, kTop + 200});
    EXPECT_FALSE(tick.repaint);
    EXPECT_FALSE(tick.stopDragTimer);
    EXPECT_TRUE(graph->g_bDragging);
    tick = OnDragWatch(*graph, kClient, meter, {kRight + 1, kTop + 200});
    EXPECT_TRUE(tick.repaint);
    EXPECT_TRUE(tick.stopDragTimer);
    EXPECT_FALSE(graph->g_bDragging);
    EXPECT_FALSE(meter.m_bRubberBand);
    EXPECT_TRUE(graph->g_bBandUnmoved);
    // A release after the cancel adds no level, and no band remains to erase.
    const MouseResult up = OnLButtonUp(*graph, kClient, *record, meter, {kRight, kTop + 200});
    EXPECT_FALSE(up.zoomLevelAdded);
    EXPECT_FALSE(up.eraseDragRect);
    EXPECT_EQ(graph->g_bNotZoomed, 1);
}

TEST_F(GraphZoom, UndoZoomReturnsToTheWholeSeries) {
    Fill(100);
    Draw();
    Drag({kLeft + 100, kTop + 50}, {kLeft + 300, kTop + 150});
    Draw();
    // Written just before undoing, to show that undo copies the current reading step into the base
    // step.
    graph->g_fReadingStep = 4.5f;
    const MouseResult r = OnUndoZoom(*graph);
    EXPECT_TRUE(r.repaint);
    EXPECT_TRUE(r.disableAlarmScroll);
    EXPECT_EQ(graph->g_nZoomLevel, 0);
    EXPECT_EQ(graph->g_bNotZoomed, 1);
    EXPECT_FLOAT_EQ(graph->g_fBaseReadingStep, 4.5f);
    EXPECT_EQ(Draw().verticalGridX.size(), 20u);
}

TEST_F(GraphZoom, MouseDoesNothingWithoutReadings) {
    Draw();
    // With no readings, every handler reports unhandled and leaves the drag, tracking and zoom
    // state as it was.
    EXPECT_FALSE(OnLButtonDown(*graph, kClient, *record, {kLeft + 5, kTop + 5}).handled);
    const MouseResult m = OnMouseMove(*graph, kClient, *record, meter, {kLeft + 9, kTop + 9});
    EXPECT_FALSE(m.handled);
    EXPECT_FALSE(m.drawTrackLine);
    EXPECT_FALSE(m.setReadout);
    EXPECT_FALSE(OnLButtonUp(*graph, kClient, *record, meter, {kLeft + 9, kTop + 9}).handled);
    EXPECT_FALSE(graph->g_bDragging);
    EXPECT_EQ(graph->g_bTrackFresh, 1);
    EXPECT_FLOAT_EQ(graph->g_fZoomReleaseX[0], 0.0f);
}

TEST_F(GraphZoom, MouseDoesNothingWithoutAPlot) {
    Fill(10);
    // 380 pixels leave no plot width once the margins are taken, 70 on the left and 1380 - 1070 =
    // 310 on the right. The press fractions must not become a division by zero.
    const ClientRect tiny{0, 0, 380, 545};  // W = 0
    EXPECT_FALSE(OnLButtonDown(*graph, tiny, *record, {75, 200}).handled);
    EXPECT_FALSE(OnMouseMove(*graph, tiny, *record, meter, {75, 200}).handled);
    EXPECT_FALSE(OnLButtonUp(*graph, tiny, *record, meter, {75, 200}).handled);
    EXPECT_TRUE(std::isfinite(graph->g_dZoomPressFracX[0]));
}

TEST_F(GraphZoom, TrackingLineAndReadout) {
    Fill(100);
    record->m_fScreenValue[20] = kNoValueMarker;
    Draw();
    // At level 0, readings are 1000 / 99 pixels apart. One pixel past reading 10's x selects
    // reading 10.
    const double step = 1000.0 / 99;
    MouseResult m = OnMouseMove(*graph, kClient, *record, meter,
                                {kLeft + static_cast<int>(10 * step) + 1, 300});
    EXPECT_FALSE(m.eraseTrackLine);
    EXPECT_TRUE(m.drawTrackLine);
    EXPECT_EQ(m.trackTop, kTop);
    EXPECT_EQ(m.trackBottom, kBottom);
    EXPECT_EQ(graph->g_nHoverIndex, 10);
    ASSERT_TRUE(m.setReadout);
    // Reading 10 was filled with second 20 and value 30.
    EXPECT_EQ(m.pane1, "time:12-11-26/10:00:20");
    EXPECT_EQ(m.pane2, "temp:30.0C");

    const int firstX = m.drawTrackX;
    m = OnMouseMove(*graph, kClient, *record, meter,
                    {kLeft + static_cast<int>(20 * step) + 1, 300});
    EXPECT_TRUE(m.eraseTrackLine);
    EXPECT_EQ(m.eraseTrackX, firstX);
    EXPECT_EQ(graph->g_nTrackX, m.drawTrackX);
    // Reading 20 holds kNoValueMarker, so the readout shows dashes.
    EXPECT_EQ(m.pane2, "-----C");
    // Only the exact marker reads as missing; the meter reads up to 6553.5.
    record->m_fScreenValue[30] = 3000.5f;
    record->m_fScreenValue[40] = -0.0f;
    m = OnMouseMove(*graph, kClient, *record, meter,
                    {kLeft + static_cast<int>(30 * step) + 1, 300});
    EXPECT_EQ(m.pane2, "temp:3000.5C");
    m = OnMouseMove(*graph, kClient, *record, meter,
                    {kLeft + static_cast<int>(40 * step) + 1, 300});
    EXPECT_EQ(m.pane2, "temp:-0.0C");
    // Not dragging: no band.
    EXPECT_FALSE(m.drawDragRect);
    EXPECT_FALSE(meter.m_bRubberBand);
}

TEST_F(GraphZoom, ReadoutOutsideTheSeriesKeepsThePanes) {
    Fill(10);
    Draw();
    // Ten readings end near x = 91, so pixel 500 is past the series. The tracking line is drawn,
    // but there is no index and the panes keep their text.
    const MouseResult m = OnMouseMove(*graph, kClient, *record, meter, {kLeft + 500, 300});
    EXPECT_TRUE(m.drawTrackLine);
    EXPECT_FALSE(m.setReadout);
    EXPECT_EQ(graph->g_nHoverIndex, -1);
}

TEST_F(GraphZoom, ReadingIndexIsGuarded) {
    const PlotRect p = ComputePlotRect(kClient);
    // Fresh run with one reading: no step yet (0 pixels per reading).
    EXPECT_EQ(ReadingIndexAt(*graph, p, kLeft + 30, 1), -1);
    graph->ReadingX(0)[1] = -5.0f;  // a negative step
    EXPECT_EQ(ReadingIndexAt(*graph, p, kLeft + 30, 10), -1);
    graph->ReadingX(0)[1] = INFINITY;
    EXPECT_EQ(ReadingIndexAt(*graph, p, kLeft + 30, 10), -1);
    graph->ReadingX(0)[1] = 10.0f;
    // With x0 = 0 and x1 = 10, pixel 35 gives 3.5, which truncates to 3. Pixel 100 gives 10, which
    // is not below the count of 10.
    EXPECT_EQ(ReadingIndexAt(*graph, p, kLeft + 35, 10), 3);
    EXPECT_EQ(ReadingIndexAt(*graph, p, kLeft + 100, 10), -1);  // index 10 of 10
    graph->ReadingX(0)[0] = 50.0f;                              // reading 0 right of the mouse
    graph->ReadingX(0)[1] = 60.0f;
    EXPECT_EQ(ReadingIndexAt(*graph, p, kLeft + 45, 10), 0);   // -0.5 truncates to 0
    EXPECT_EQ(ReadingIndexAt(*graph, p, kLeft + 30, 10), -1);  // -2

    Fill(1);
    graph = std::make_unique<GraphState>();
    Draw();
    // After one reading there is still no step, so moving the mouse gives no readout.
    const MouseResult m = OnMouseMove(*graph, kClient, *record, meter, {kLeft + 30, 300});
    EXPECT_FALSE(m.setReadout);
}

TEST_F(GraphZoom, ZoomWithASingleReadingStaysFinite) {
    // A fresh run: no unzoomed drawing of two readings yet, so no base window.
    Fill(1);
    Draw();
    // A base window needs an unzoomed drawing of at least two readings, so it is still 0 here.
    ASSERT_EQ(graph->g_nBaseReadingsPerScreen, 0);
    EXPECT_TRUE(Drag({kLeft + 100, kTop + 50}, {kLeft + 600, kTop + 250}).zoomLevelAdded);
    GraphDrawing d = Draw();
    EXPECT_TRUE(d.trace.empty());
    EXPECT_TRUE(d.readingNumbers.empty());
    EXPECT_FALSE(orders.setAlarmScrollPos);
    EXPECT_EQ(graph->m_nFirstVisible, 0);

    // The second reading arrives while zoomed: level 0 takes the real-time step.
    Fill(2);
    d = Draw();
    // The real-time step at level 0 is 1000 / 99 pixels, the same as with 100 readings.
    EXPECT_FLOAT_EQ(graph->g_fBaseReadingStep, 1000.0f / 99);
    EXPECT_GT(graph->ReadingX(1)[1] - graph->ReadingX(1)[0], 0.0f);
    EXPECT_TRUE(orders.setAlarmScrollPos);
    EXPECT_FALSE(d.trace.empty());
    ExpectSound(d);
}

TEST_F(GraphZoom, FarLimitsAreClampedAtDeepZoom) {
    Fill(100);
    Draw();
    for (int i = 0; i < 5; ++i) {
        // Bands 800 pixels wide and 30 rows high scale y by 10 per level, so a few levels push far
        // limits well outside the plot.
        Drag({kLeft + 100, kTop + 100}, {kRight - 100, kTop + 130});
        Draw();
    }
    ASSERT_GE(graph->g_nZoomLevel, 2);
    // m_bAlarmHighFromBar is cleared so the drawing uses m_nAlarmHigh of 30000. At this depth its
    // row is clamped to -1000000.
    graph->m_bAlarmHighFromBar = 0;
    graph->m_nAlarmHigh = 30000;
    const GraphDrawing d = Draw();
    EXPECT_EQ(d.alarmRowY[0], -1000000);
    ExpectSound(d);
}

}  // namespace
}  // namespace mivora
