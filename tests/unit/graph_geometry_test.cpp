/*
 * Unit tests of the graph's drawing computation. Each test builds a GraphState and a
 * MeasurementRecord, sets up readings, runs ComputeDrawing, and checks three things: the resulting
 * GraphDrawing, the widget orders it writes, and the state fields it updates. The draws in one
 * test share one graph, so later expectations depend on state left by earlier draws, such as the
 * zoom flag, the reading step and the new-data flag. The free helpers for plot geometry, label
 * text, label placement and pixel truncation are checked directly against worked numbers.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "graph/GraphDrawing.h"
#include "graph/GraphState.h"
#include "record/MeasurementRecord.h"

namespace mivora {
namespace {

// A client rectangle whose plot is 1000 x 300 pixels at (70, 170).
constexpr ClientRect kClient1000{0, 0, 1380, 545};

// Each test gets a fresh graph and record; as the storage test shows, the graph starts at value
// scroll position 72 with 100 readings per screen.
class GraphGeometry : public ::testing::Test {
  protected:
    std::unique_ptr<GraphState> graph = std::make_unique<GraphState>();
    std::unique_ptr<MeasurementRecord> record = std::make_unique<MeasurementRecord>();
    DrawingInputs inputs;

    // Overwrites the first n readings with one value and sets the count to n; readings past n keep
    // their old values but fall outside the count.
    void Fill(int n, float value = 25.0f) {
        for (int i = 0; i < n; ++i) {
            record->m_fScreenValue[i] = value;
            record->m_strScreenTime[i] = "12-11-26/10:00:00";
            record->m_strScreenUnit[i] = "C";
        }
        record->m_nScreenCount = n;
    }
    // The picture; what it asks of the widgets around it goes to `orders`.
    GraphDrawing Draw(const ClientRect& client = kClient1000) {
        // Each call returns a fresh GraphDrawing, while `orders` is a fixture member that all
        // draws of a test share.
        GraphDrawing d;
        ComputeDrawing(*graph, client, *record, inputs, d, orders);
        return d;
    }
    WidgetOrders orders;
};

// The plot sits 70 pixels in from the left and 170 down from the top, and leaves 310 on the right
// (1390 - 1080) and 75 at the bottom (565 - 490). The same margins turn kClient1000 into a 1000 x
// 300 plot.
TEST_F(GraphGeometry, PlotRectangleLeavesThePanelMargins) {
    const PlotRect p = ComputePlotRect({10, 20, 1390, 565});
    EXPECT_EQ(p.left, 80);
    EXPECT_EQ(p.top, 190);
    EXPECT_EQ(p.right, 1080);
    EXPECT_EQ(p.bottom, 490);
    EXPECT_EQ(p.W, 1000);
    EXPECT_EQ(p.H, 300);
}

// At scroll position 72 the window runs from -100 to 200 in 13 divisions of 25. Each scroll step
// moves it by 25, so 1700 - 25 x 72 = -100 at the bottom.
TEST_F(GraphGeometry, InitialValueWindowAndScrolledToTop) {
    GraphDrawing d = Draw();
    for (int k = 0; k < 13; ++k) EXPECT_FLOAT_EQ(graph->g_fAxisValue[0][k], -100.0f + 25 * k);
    EXPECT_EQ(d.valueLabels[0].text, "-100.00");
    EXPECT_EQ(d.valueLabels[12].text, "200.00");
    EXPECT_EQ(graph->m_strValueLabel[4], "0.00");
    EXPECT_EQ(orders.valueScrollPos, 72);
    EXPECT_EQ(orders.valueScrollMax, 72);

    // Position 0 is the other end of the bar and gives the highest window; the base scroll
    // position follows it to 0.
    graph->m_nValueScrollPos = 0;
    d = Draw();
    EXPECT_FLOAT_EQ(graph->g_fAxisValue[0][0], 1700.0f);
    EXPECT_FLOAT_EQ(graph->g_fAxisValue[0][12], 2000.0f);
    EXPECT_EQ(d.valueLabels[12].text, "2000.00");
    EXPECT_EQ(graph->g_nBaseScrollPos, 0);
    EXPECT_EQ(orders.valueScrollPos, 0);
}

// A value label is written as printf's "%.2f" writes it, for any value a level
// can hold: halves rounded as the binary value lies, huge and non-finite values,
// the zero's sign.
TEST(ValueLabel, IsWrittenAsPrintfWritesIt) {
    // The list covers signed zeros, values whose halves lie just above or below in binary, tiny
    // and huge values, the float extremes, and infinities and NaNs of both signs. The expected
    // text always comes from snprintf itself.
    const float odd[] = {-0.0f,
                         0.0f,
                         0.005f,
                         2.675f,
                         -1.005f,
                         0.125f,
                         1e-7f,
                         -1e-7f,
                         123456.789f,
                         3000.0f,
                         FLT_MAX,
                         -FLT_MAX,
                         FLT_MIN,
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN(),
                         -std::numeric_limits<float>::quiet_NaN()};
    // Both outputs start non-empty, so each call must replace the whole text rather than add to
    // it.
    std::string label = "left over";
    std::string fixed = "left over";
    for (const float v : odd) {
        // 400 characters hold FLT_MAX in "%.2f" (39 integer digits) and -DBL_MAX in "%.1f" (309
        // digits plus the sign, the point and one decimal).
        char expected[400];
        std::snprintf(expected, sizeof expected, "%.2f", static_cast<double>(v));
        FormatValueLabel(label, v);
        EXPECT_EQ(label, expected) << v;
        // The readings' and the emissivity's texts come from the same writer.
        for (const int decimals : {0, 1, 2, 3}) {
            std::snprintf(expected, sizeof expected, "%.*f", decimals, static_cast<double>(v));
            FormatFixed(fixed, static_cast<double>(v), decimals);
            EXPECT_EQ(fixed, expected) << v << " with " << decimals << " decimals";
        }
    }
    // Doubles beyond any float, whose fixed notation runs to 309 digits.
    for (const double v : {DBL_MAX, -DBL_MAX, 1e300, 0.05, 0.15, 0.25, 2.5e-8}) {
        char expected[400];
        std::snprintf(expected, sizeof expected, "%.1f", v);
        FormatFixed(fixed, v, 1);
        EXPECT_EQ(fixed, expected) << v;
    }
}

TEST_F(GraphGeometry, ZoomedScrollMovesLevelZeroByOneUnitPerStep) {
    Fill(5);
    graph->m_nValueScrollPos = 60;
    Draw();
    // Clearing the flag alone, without a drag, makes the next draw treat the graph as zoomed.
    graph->g_bNotZoomed = 0;
    // Zoomed at the position it was taken at, level 0 keeps the unzoomed window.
    Draw();
    EXPECT_FLOAT_EQ(graph->g_fAxisValue[0][0], 200.0f);
    EXPECT_FLOAT_EQ(graph->g_fAxisValue[0][12], 500.0f);
    // Each step down moves it one unit down, each step up one unit up.
    struct Case {
        int pos;
        float bottom;
    };
    // Base position 60 puts the window's bottom at 1700 - 25 x 60 = 200. While zoomed, each step
    // of distance from 60 moves level 0 by one unit instead of 25: position 70 gives 200 - 10 =
    // 190, 61 gives 199, 59 gives 201 and 0 gives 260. Each top lies 300 above its bottom.
    for (const Case& c : {Case{70, 190.0f}, Case{61, 199.0f}, Case{59, 201.0f}, Case{0, 260.0f}}) {
        graph->m_nValueScrollPos = c.pos;
        Draw();
        // 25 x (k + 68 - 60) + (60 - pos)
        EXPECT_FLOAT_EQ(graph->g_fAxisValue[0][0], c.bottom) << c.pos;
        EXPECT_FLOAT_EQ(graph->g_fAxisValue[0][12], c.bottom + 300.0f) << c.pos;
        EXPECT_EQ(graph->g_nBaseScrollPos, 60);
    }
}

TEST_F(GraphGeometry, RealTimeDivisionsForW1000) {
    const GraphDrawing d = Draw();
    EXPECT_FLOAT_EQ(graph->g_fReadingStep, 1000.0f / 99.0f);
    ASSERT_EQ(d.verticalGridX.size(), 20u);
    EXPECT_EQ(d.verticalGridX[0], 0);
    EXPECT_EQ(d.verticalGridX[1], 80);
    EXPECT_EQ(d.verticalGridX[2], 161);
    EXPECT_EQ(d.verticalGridX[3], 242);
    // k = 8: numbered 1, 9, 17, 25, ... and written while left of the plot's right edge.
    ASSERT_EQ(d.readingNumbers.size(), 13u);
    const char* expected[] = {"1", "9", "17", "25"};
    const int x[] = {70, 150, 231, 312};
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(d.readingNumbers[j].text, expected[j]);
        EXPECT_EQ(d.readingNumbers[j].x, x[j]);
        EXPECT_EQ(d.readingNumbers[j].y, 510);
    }
    EXPECT_EQ(graph->m_strIndexLabel[19], "153");
    EXPECT_TRUE(d.eraseReadingNumbers);
    EXPECT_EQ(d.readingNumberBand, (IntRect{70, 503, 1092, 532}));
}

// Twelve rows of H / 12 = 25 run from 25 to 300. The label strip starts at 163, 7 rows above the
// plot top at 170, so the plot's last row, 299, becomes tick 306. The strip spans x 0 to the
// plot's left edge, 70.
TEST_F(GraphGeometry, HorizontalGridAndValueLabelPositions) {
    const GraphDrawing d = Draw();
    ASSERT_EQ(d.horizontalGridY.size(), 12u);
    EXPECT_EQ(d.horizontalGridY[0], 25);
    EXPECT_EQ(d.horizontalGridY[11], 300);
    // Tick 0 on the plot's last row, tick 12 on its first (strip starts 7 above the plot).
    EXPECT_EQ(d.valueLabels[0].tickY, 306);
    EXPECT_EQ(d.valueLabels[12].tickY, 7);
    EXPECT_EQ(d.valueLabels[0].textY, 299);
    EXPECT_EQ(d.valueLabels[12].textY, 1);
    EXPECT_EQ(d.labelStrip, (IntRect{0, 163, 70, 480}));
}

// In these cases the class rises as the value nears zero from either side: it is 0 for -1500, 1
// for -1000, -100, 1000 and 2000, and 4 for 0 and 5. A lower class starts further left, with x 2,
// 9, 17, 24 and 32 for classes 0 to 4.
TEST(ValueLabels, WidthClassRightAlignsTheTexts) {
    struct Case {
        float v;
        int q;
        int x;
    };
    const Case cases[] = {{-1500.0f, 0, 2}, {-1000.0f, 1, 9}, {-100.0f, 1, 9}, {-99.0f, 2, 17},
                          {-10.0f, 2, 17},  {-5.0f, 3, 24},   {0.0f, 4, 32},   {5.0f, 4, 32},
                          {10.0f, 3, 24},   {99.5f, 3, 24},   {100.0f, 2, 17}, {999.0f, 2, 17},
                          {1000.0f, 1, 9},  {2000.0f, 1, 9}};
    for (const Case& c : cases) {
        EXPECT_EQ(ValueLabelWidthClass(c.v), c.q) << c.v;
        EXPECT_EQ(ValueLabelTextX(c.v), c.x) << c.v;
    }
}

// The drawn label for a bottom of 1700 - 25 x 28 = 1000 must take the same class and x as the
// standalone table.
TEST_F(GraphGeometry, ValueLabelOf1000IsWrittenAt9) {
    graph->m_nValueScrollPos = 28;  // bottom division 1000
    const GraphDrawing d = Draw();
    EXPECT_EQ(d.valueLabels[0].text, "1000.00");
    EXPECT_EQ(d.valueLabels[0].textX, 9);
    EXPECT_EQ(d.valueLabels[0].widthClass, 1);
}

// The first draw with 100 readings fits them exactly: point 99 lies at 99 x 1000/99 = 1000, so no
// repaint is requested.
TEST_F(GraphGeometry, HundredReadingsSpanTheWidthAndTheNextSqueezes) {
    Fill(100);
    GraphDrawing d = Draw();
    EXPECT_FALSE(d.repaintRequested);
    EXPECT_NEAR(graph->g_fPointX[99], 1000.0f, 1e-3);
    EXPECT_EQ(graph->g_nReadingsPerScreen, 100);
    EXPECT_EQ(graph->g_nBaseReadingsPerScreen, 100);

    // With 101 readings the step becomes (1000 - 1000/12) / 100 = 9.1667, and the screen grows to
    // 110 readings.
    Fill(101);
    d = Draw();
    EXPECT_TRUE(d.repaintRequested);
    EXPECT_FLOAT_EQ(graph->g_fReadingStep, static_cast<float>((1000.0 - 1000.0 / 12) / 100));
    EXPECT_EQ(graph->g_nReadingsPerScreen, 110);
    // The growth is tested after the first point; the points after it are squeezed into
    // eleven twelfths of the width.
    EXPECT_NEAR(graph->g_fPointX[1], 1000.0f / 99.0f, 1e-4);
    EXPECT_NEAR(graph->g_fPointX[100], 1000.0f * 11 / 12, 1e-3);

    // The repaint the previous draw asked for uses W / (110 - 1), the same rule as 1000/99 for 100
    // readings.
    d = Draw();
    EXPECT_FALSE(d.repaintRequested);
    EXPECT_FLOAT_EQ(graph->g_fReadingStep, 1000.0f / 109.0f);
    EXPECT_NEAR(graph->g_fPointX[100], 100 * 1000.0f / 109.0f, 1e-3);
}

// When the record is flagged as reloaded, every reading is fitted to the width: up to 12 readings
// get one line each at trunc(j W / n), for example 333 and 666 for n = 3. For n = 2 the second
// line lands on x = W and gets no number.
TEST_F(GraphGeometry, FitAllDivisions) {
    record->m_bReloaded = 1;
    struct Case {
        int n;
        std::vector<int> x;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {1, {0}, {"1"}},
        {2, {0, 1000}, {"1"}},  // k = 2 puts the second line on x = W
        {3, {0, 333, 666}, {"1", "2", "3"}},
        {4, {0, 250, 500, 750}, {"1", "2", "3", "4"}},
    };
    for (const Case& c : cases) {
        Fill(c.n);
        const GraphDrawing d = Draw();
        EXPECT_EQ(d.verticalGridX, c.x) << c.n;
        ASSERT_EQ(d.readingNumbers.size(), c.labels.size()) << c.n;
        for (std::size_t j = 0; j < c.labels.size(); ++j) {
            EXPECT_EQ(d.readingNumbers[j].text, c.labels[j]) << c.n;
        }
    }
    for (int n = 3; n <= 12; ++n) {
        Fill(n);
        const GraphDrawing d = Draw();
        ASSERT_EQ(d.verticalGridX.size(), static_cast<std::size_t>(n)) << n;
        ASSERT_EQ(d.readingNumbers.size(), static_cast<std::size_t>(n)) << n;
        for (int j = 0; j < n; ++j) {
            EXPECT_EQ(d.readingNumbers[j].text, std::to_string(j + 1)) << n;
        }
    }
    // 13 and more: every trunc((W div 12) / (W / n)) readings.
    const int many[] = {13, 100, 4000};
    // Worked from the formula above: 83 x 13 / 1000 = 1.08 gives 1, 83 x 100 / 1000 = 8.3 gives 8,
    // and 83 x 4000 / 1000 = 332.
    const int k[] = {1, 8, 332};
    for (int i = 0; i < 3; ++i) {
        Fill(many[i]);
        const GraphDrawing d = Draw();
        ASSERT_EQ(d.verticalGridX.size(), 20u);
        EXPECT_EQ(graph->g_nIndexLabel[1], 1 + k[i]) << many[i];
        EXPECT_EQ(graph->g_nIndexLabel[19], 1 + 19 * k[i]) << many[i];
    }
}

// The first draw leaves a finite step. Fitting zero readings draws nothing and keeps that step, so
// the zero count is never used to compute it.
TEST_F(GraphGeometry, FitAllWithoutReadingsDrawsNoDivisions) {
    Draw();
    const float step = graph->g_fReadingStep;
    record->m_bReloaded = 1;
    const GraphDrawing d = Draw();
    EXPECT_TRUE(d.verticalGridX.empty());
    EXPECT_TRUE(d.readingNumbers.empty());
    EXPECT_TRUE(d.trace.empty());
    EXPECT_FLOAT_EQ(graph->g_fReadingStep, step);
    EXPECT_TRUE(std::isfinite(graph->g_fReadingStep));
}

// With the window at -100..200 and H = 300, the limit 150 maps to row 300 - 250 = 50 and -50 maps
// to row 300 - 50 = 250.
TEST_F(GraphGeometry, AlarmRowsForTheInitialLimits) {
    GraphDrawing d = Draw();
    ASSERT_TRUE(d.drawAlarmRows);
    EXPECT_EQ(d.alarmRowY[0], 50);
    EXPECT_EQ(d.alarmRowY[1], 250);
    // A height that does not divide evenly: trunc(H - 250 H / 300), trunc(H - 50 H / 300).
    d = Draw({0, 0, 865, 610});
    ASSERT_EQ(d.plot.H, 365);
    // H = 610 - 170 - 75 = 365, so 365 - 304.17 = 60.8 gives row 60 and 365 - 60.83 = 304.2 gives
    // row 304.
    EXPECT_EQ(d.alarmRowY[0], static_cast<int>(365 - 250 * 365 / 300.0));
    EXPECT_EQ(d.alarmRowY[1], static_cast<int>(365 - 50 * 365 / 300.0));
    EXPECT_EQ(d.alarmRowY[0], 60);
    EXPECT_EQ(d.alarmRowY[1], 304);
}

// A high value below the low one is stored swapped, both when the values come from the bar and
// when the fields are set directly.
TEST_F(GraphGeometry, LimitsFromTheBarAndReversedLimitsStayExchanged) {
    inputs.alarmHighFromBar = -20;
    inputs.alarmLowFromBar = 120;
    Draw();
    EXPECT_EQ(graph->m_nAlarmHigh, 120);
    EXPECT_EQ(graph->m_nAlarmLow, -20);
    // Once the edits own the limits the bar's values are no longer read.
    graph->m_bAlarmHighFromBar = 0;
    graph->m_bAlarmLowFromBar = 0;
    graph->m_nAlarmHigh = 10;
    graph->m_nAlarmLow = 90;
    inputs.alarmHighFromBar = 500;
    Draw();
    EXPECT_EQ(graph->m_nAlarmHigh, 90);
    EXPECT_EQ(graph->m_nAlarmLow, 10);
}

// The time and temperature captions are ordered only while the count is zero; one reading turns
// the order off.
TEST_F(GraphGeometry, StatusTextsOnlyOnAnEmptySeries) {
    GraphDrawing d = Draw();
    EXPECT_TRUE(orders.setStatusTexts);
    EXPECT_EQ(orders.statusTime, "time:");
    EXPECT_EQ(orders.statusTemp, "temp:");
    Fill(1);
    d = Draw();
    EXPECT_FALSE(orders.setStatusTexts);
}

// The track line's x is stored in client pixels, so 300 becomes 230 inside a plot starting at 70.
// With the line not yet fresh and new data present, the draw restores the line and consumes the
// new-data flag.
TEST_F(GraphGeometry, TrackingLineAfterNewData) {
    Fill(5);
    graph->g_nTrackX = 300;
    graph->g_bTrackFresh = 0;
    record->m_bNewData = true;
    GraphDrawing d = Draw();
    EXPECT_TRUE(d.restoreTrackLine);
    EXPECT_EQ(d.trackLineX, 230);
    EXPECT_TRUE(d.newDataCleared);
    EXPECT_FALSE(record->m_bNewData);
    EXPECT_EQ(graph->g_bTrackFresh, 0);

    // Any other repaint wipes the line and says so.
    d = Draw();
    EXPECT_FALSE(d.restoreTrackLine);
    EXPECT_TRUE(d.trackFreshSet);
    EXPECT_EQ(graph->g_bTrackFresh, 1);

    // New data without a line on the screen: nothing happens, the flag stays.
    record->m_bNewData = true;
    d = Draw();
    EXPECT_FALSE(d.restoreTrackLine);
    EXPECT_FALSE(d.newDataCleared);
    EXPECT_TRUE(record->m_bNewData);
}

// With the reloaded flag set, an empty series keeps the zoom level and the window. Without it, the
// zoom and window are reset: the old step 7 moves to the base step and the step returns to
// 1000/99.
TEST_F(GraphGeometry, EmptySeriesResetsZoomAndWindowUnlessLoaded) {
    graph->g_nZoomLevel = 3;
    graph->g_bNotZoomed = 0;
    for (int b = 0; b < 3; ++b) {  // three bands over the whole plot
        graph->g_dZoomReleaseFracX[b] = 1.0;
        graph->g_dZoomReleaseFracY[b] = 1.0;
    }
    graph->g_nReadingsPerScreen = 121;
    graph->g_fReadingStep = 7.0f;
    record->m_bReloaded = 1;
    Draw();
    EXPECT_EQ(graph->g_nZoomLevel, 3);
    EXPECT_EQ(graph->g_nReadingsPerScreen, 121);

    record->m_bReloaded = 0;
    Draw();
    EXPECT_EQ(graph->g_nZoomLevel, 0);
    EXPECT_EQ(graph->g_bNotZoomed, 1);
    EXPECT_EQ(graph->g_nReadingsPerScreen, 100);
    EXPECT_FLOAT_EQ(graph->g_fBaseReadingStep, 7.0f);
    EXPECT_FLOAT_EQ(graph->g_fReadingStep, 1000.0f / 99.0f);
}

// The marker's row is 300 - 3100 = -2800, i.e. 3100 units above the window's bottom of -100 at one
// pixel per unit. The first piece is red from the high-limit row 50 up to -2800.
TEST_F(GraphGeometry, NoValueMarkerLiesFarAboveThePlot) {
    Fill(3);
    record->m_fScreenValue[1] = kNoValueMarker;
    const GraphDrawing d = Draw();
    EXPECT_FLOAT_EQ(graph->g_fPointY[1], 300.0f - 3100.0f);
    // Into and out of the marker: red from the upper-limit crossing on.
    ASSERT_EQ(d.trace.size(), 4u);
    EXPECT_EQ(d.trace[0].colour, TraceColour::Red);
    EXPECT_EQ(d.trace[0].y1, 50);
    EXPECT_EQ(d.trace[0].y2, -2800);
    EXPECT_EQ(d.trace[1].colour, TraceColour::Line);
    EXPECT_EQ(d.trace[2].colour, TraceColour::Red);
    EXPECT_EQ(d.trace[3].colour, TraceColour::Line);
}

// The margins take 380 pixels across and 245 down, so each of these clients leaves a plot of zero
// or negative size. The draw then produces nothing and leaves the reading step unchanged.
TEST_F(GraphGeometry, NoPlotAreaDrawsNothingAndStaysFinite) {
    Fill(50, 100.0f);
    Draw();
    const float step = graph->g_fReadingStep;
    // Narrower than 381 and lower than 246 pixels.
    const ClientRect tiny[] = {{0, 0, 380, 545}, {0, 0, 1380, 245}, {0, 0, 200, 100}};
    for (const ClientRect& c : tiny) {
        const GraphDrawing d = Draw(c);
        EXPECT_FALSE(d.canDraw);
        EXPECT_FALSE(d.fillBackground);
        EXPECT_TRUE(d.trace.empty());
        EXPECT_TRUE(d.verticalGridX.empty());
        EXPECT_TRUE(d.horizontalGridY.empty());
        EXPECT_TRUE(d.readingNumbers.empty());
        EXPECT_FALSE(d.drawAlarmRows);
        EXPECT_FALSE(d.drawValueLabels);
        EXPECT_FALSE(d.repaintRequested);
        EXPECT_FLOAT_EQ(graph->g_fReadingStep, step);
        EXPECT_TRUE(std::isfinite(graph->g_fAlarmHighY));
    }
    // The scroll bar and texts are still kept in step.
    const GraphDrawing d = Draw({0, 0, 200, 100});
    EXPECT_EQ(graph->m_strValueLabel[12], "200.00");
    EXPECT_EQ(orders.valueScrollPos, 72);
}

// TruncPixel truncates toward zero, clamps to plus or minus 1000000 (infinities included) and maps
// NaN to 0.
TEST(TruncPixel, ClampsFarValuesAndNaN) {
    EXPECT_EQ(TruncPixel(12.9), 12);
    EXPECT_EQ(TruncPixel(-12.9), -12);
    EXPECT_EQ(TruncPixel(1e12), 1000000);
    EXPECT_EQ(TruncPixel(-1e12), -1000000);
    EXPECT_EQ(TruncPixel(INFINITY), 1000000);
    EXPECT_EQ(TruncPixel(-INFINITY), -1000000);
    EXPECT_EQ(TruncPixel(NAN), 0);
}

// The tables are sized at construction: 100 x 17280 floats for each reading coordinate and 17280
// for each point coordinate. Two draws of 4000 readings leave the reading table's buffer in place,
// and drawing again into the same GraphDrawing keeps its trace buffer.
TEST(GraphStateStorage, TablesAllocatedOnceAtTheSpecifiedSize) {
    GraphState s;
    EXPECT_EQ(s.g_fReadingX.size(), 100u * 17280u);
    EXPECT_EQ(s.g_fReadingY.size(), 100u * 17280u);
    EXPECT_EQ(s.g_fPointX.size(), 17280u);
    EXPECT_EQ(s.g_nReadingsPerScreen, 100);
    EXPECT_EQ(s.g_nBaseReadingsPerScreen, 0);
    EXPECT_EQ(s.g_bNotZoomed, 1);
    EXPECT_EQ(s.g_bFirstVisibleSet, 1);
    EXPECT_EQ(s.m_nValueScrollPos, 72);

    MeasurementRecord r;
    for (int i = 0; i < 4000; ++i) r.m_fScreenValue[i] = static_cast<float>(i % 300);
    r.m_nScreenCount = 4000;
    const float* before = s.g_fReadingX.data();
    GraphDrawing d;
    ComputeDrawing(s, kClient1000, r, DrawingInputs{}, d);
    ComputeDrawing(s, kClient1000, r, DrawingInputs{}, d);
    EXPECT_EQ(before, s.g_fReadingX.data());
    // A reused drawing keeps its storage.
    const TracePiece* pieces = d.trace.data();
    ComputeDrawing(s, kClient1000, r, DrawingInputs{}, d);
    EXPECT_EQ(pieces, d.trace.data());
}

}  // namespace
}  // namespace mivora
