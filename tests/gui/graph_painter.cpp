// The graph painter on real drawings of the core: pixels of the plot buffer,
// the label strip, the reading numbers and the two xor marks.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <set>
#include <vector>

#include "graph/GraphDrawing.h"
#include "graph/GraphMouse.h"
#include "graph/GraphState.h"
#include "record/MeasurementRecord.h"
#include "ui/CColorComboBox.h"
#include "ui/GraphPainter.h"
#include "ui/UiFonts.h"

namespace mivora::ui {
namespace {

// The view's client area of the fixed-size window: W = 485, H = 365.
constexpr ClientRect kClient{0, 0, 865, 610};

// Reference colours for pixel checks. White is the default background, blue the line colour most
// tests select and dark cyan a non-white background. The QRgb values are what the plot must hold
// for the over-limit trace (red), the alarm rows (green) and the grid dots (grey).
const QColor kWhite(255, 255, 255);
const QColor kBlue(0, 0, 255);
const QColor kDarkCyan(0, 128, 128);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kGreen = qRgb(0, 155, 0);
const QRgb kGrey = qRgb(170, 170, 170);

// Each test gets a fresh GraphState and MeasurementRecord and fills in readings. It then runs
// ComputeDrawing into drawing and paints from that. A test that changes graph or record state must
// call Compute again before painting, because the paint functions read only drawing.
class PainterTest : public ::testing::Test {
  protected:
    // Writes the values from index 0 with a fixed time and unit, then sets the count to the
    // vector's size. Entries past that size keep what they held, so an empty vector only sets the
    // count to zero.
    void SetReadings(const std::vector<float>& values) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            record->m_fScreenValue[i] = values[i];
            record->m_strScreenTime[i] = "12-11-26/10:00:00";
            record->m_strScreenUnit[i] = "C";
        }
        record->m_nScreenCount = static_cast<int>(values.size());
    }
    // Recomputes drawing for the fixed client rect from the current graph, record and inputs. It
    // returns the member itself, so the reference always shows the latest Compute.
    const GraphDrawing& Compute() {
        ComputeDrawing(*graph, kClient, *record, inputs, drawing);
        return drawing;
    }
    // Starts from a null image; PaintPlot gives it the plot's size, 485 by 365 with kClient.
    QImage Plot(const GraphColours& colours) {
        QImage img;
        PaintPlot(img, drawing, colours);
        return img;
    }
    // Trunc of the row of a value in the unzoomed window -100 .. 200.
    int Row(double value) const {
        // Worked values with H = 365: Row(150) = trunc(365 - 250*365/300) = trunc(60.83) = 60.
        // Row(-50) = 304, Row(100) = 121 and Row(200) = 0.
        const int H = drawing.plot.H;
        return static_cast<int>(H - (value + 100.0) * H / 300.0);
    }

    std::unique_ptr<GraphState> graph = std::make_unique<GraphState>();
    std::unique_ptr<MeasurementRecord> record = std::make_unique<MeasurementRecord>();
    MeterState meter;
    DrawingInputs inputs;
    GraphDrawing drawing;
    // Default colours: white background and a blue trace. Tests that vary the colours build their
    // own GraphColours.
    GraphColours colours = GraphColoursFor(kWhite, kBlue);
};

// Which colours a row of the image holds in the columns [x0, x1).
struct RowColours {
    bool red = false;
    bool line = false;
};
// The x range is clamped to the image width, and red and line become true if any pixel matches
// exactly. With x0 >= x1 both stay false. y is not clamped, so callers pass a row inside the
// image.
RowColours ColoursInRow(const QImage& img, int y, int x0, int x1, QRgb line) {
    RowColours c;
    for (int x = std::max(0, x0); x < std::min(img.width(), x1); ++x) {
        const QRgb p = img.pixel(x, y);
        c.red = c.red || p == kRed;
        c.line = c.line || p == line;
    }
    return c;
}

TEST_F(PainterTest, PlotBufferHasThePlotSize) {
    Compute();
    const QImage img = Plot(colours);
    // The buffer takes the plot size even with no readings recorded.
    EXPECT_EQ(img.width(), 485);
    EXPECT_EQ(img.height(), 365);
}

TEST_F(PainterTest, NoPlotAreaPaintsNothing) {
    // A 300 by 200 client leaves no usable plot. PaintPlot must then turn the 10 by 10 buffer into
    // a null image rather than paint into it. Paint must leave every magenta pixel of the view as
    // it was.
    ComputeDrawing(*graph, ClientRect{0, 0, 300, 200}, *record, inputs, drawing);
    QImage plot(10, 10, QImage::Format_RGB32);
    PaintPlot(plot, drawing, colours);
    EXPECT_TRUE(plot.isNull());
    QImage view(300, 200, QImage::Format_RGB32);
    view.fill(Qt::magenta);
    const QImage before = view;
    GraphPainter painter;
    painter.Paint(view, drawing, colours, QFont(), ButtonFaceColour(), QPoint(0, -30));
    EXPECT_EQ(view, before);
}

TEST_F(PainterTest, SegmentIsLineColouredBelowTheUpperLimitAndRedAbove) {
    // Readings 100 then 200 give one segment from row 121 up to row 0. It crosses the upper limit
    // 150 at row 60.
    SetReadings({100.0f, 200.0f});
    Compute();
    const QImage img = Plot(colours);
    const int yStart = Row(100.0);  // the segment runs from here up to row 0
    const int yHigh = Row(150.0);
    // The reading step is 485/99, about 4.9 pixels, so ceil gives 5 and xEnd = 7. Scanning [0, 7)
    // covers the segment from reading 0 to reading 1 with a margin.
    const int xEnd = static_cast<int>(std::ceil(485.0 / 99.0)) + 2;
    // Asks for more than 20 rows between the start and the crossing, so the counts below mean
    // something; here 121 - 60 = 61.
    ASSERT_GT(yStart - yHigh, 20);
    int below = 0;
    int above = 0;
    // Rows 0 and yStart - 1 are left out because they are the segment's end rows.
    for (int y = 1; y < yStart - 1; ++y) {
        if (std::abs(y - yHigh) <= 2) continue;  // the crossing and the green row
        const RowColours c = ColoursInRow(img, y, 0, xEnd, kBlue.rgb());
        if (y > yHigh) {
            EXPECT_TRUE(c.line) << "row " << y;
            EXPECT_FALSE(c.red) << "row " << y;
            ++below;
        } else {
            EXPECT_TRUE(c.red) << "row " << y;
            EXPECT_FALSE(c.line) << "row " << y;
            ++above;
        }
    }
    EXPECT_GT(below, 10);
    EXPECT_GT(above, 10);
    // Nothing of the trace right of reading 1.
    const RowColours rest = ColoursInRow(img, yHigh + 10, xEnd + 1, 485, kBlue.rgb());
    EXPECT_FALSE(rest.red || rest.line);
}

TEST_F(PainterTest, SegmentThroughBothLimitsIsRedLineRed) {
    // Readings -100 and 200 cross both limits. The segment is red below row 304 (value -50),
    // line-coloured between the limits and red above row 60. The cases check rows 319, 182, 75 and
    // 45.
    SetReadings({-100.0f, 200.0f});
    Compute();
    const QImage img = Plot(colours);
    const int xEnd = 8;
    const int yLow = Row(-50.0);
    const int yHigh = Row(150.0);
    struct Case {
        int y;
        bool red;
    };
    for (const Case& c : {Case{yLow + 15, true}, Case{(yLow + yHigh) / 2, false},
                          Case{yHigh + 15, false}, Case{yHigh - 15, true}}) {
        const RowColours rc = ColoursInRow(img, c.y, 0, xEnd, kBlue.rgb());
        EXPECT_EQ(rc.red, c.red) << "row " << c.y;
        EXPECT_EQ(rc.line, !c.red) << "row " << c.y;
    }
}

TEST_F(PainterTest, LineColourFollowsTheSelection) {
    // The peak 0, 50, 0 stays inside the limits. Row(25) = 212 is crossed by both segments within
    // the first 12 columns, for each of three line colours.
    SetReadings({0.0f, 50.0f, 0.0f});
    Compute();
    for (const QColor& line : {QColor(0, 0, 255), QColor(255, 0, 255), QColor(0, 128, 0)}) {
        const QImage img = Plot(GraphColoursFor(kWhite, line));
        const RowColours rc = ColoursInRow(img, Row(25.0), 0, 12, line.rgb());
        EXPECT_TRUE(rc.line) << line.name().toStdString();
        EXPECT_FALSE(rc.red);
    }
}

TEST_F(PainterTest, AlarmRowsAreGreenAtTheirRows) {
    // Also with an empty series: the rows are drawn in every drawing.
    for (const std::vector<float>& values : {std::vector<float>{}, {100.0f, 200.0f, -90.0f}}) {
        SetReadings(values);
        Compute();
        const QImage img = Plot(colours);
        const int H = 365;
        // The upper limit 150 lies 250 above the window floor of -100, and the lower limit -50
        // lies 50 above it. With H = 365 that gives rows 60 and 304.
        const int high = static_cast<int>(H - 250.0 * H / 300.0);
        const int low = static_cast<int>(H - 50.0 * H / 300.0);
        EXPECT_EQ(high, Row(150.0));
        for (int y : {high, low}) {
            // Drawn last, over grid and trace: the whole row is green.
            for (int x = 0; x < img.width(); ++x) {
                ASSERT_EQ(img.pixel(x, y), kGreen) << "x " << x << " y " << y;
            }
        }
        // Rows 3 away from each limit, and the middle row 182, must not be green at column 200. So
        // each alarm row is exactly one pixel high.
        for (int y : {high + 3, high - 3, low + 3, low - 3, (high + low) / 2}) {
            EXPECT_NE(img.pixel(200, y), kGreen) << "y " << y;
        }
    }
}

TEST_F(PainterTest, GridIsDottedGreyThreeOnThreeOff) {
    Compute();
    const QImage img = Plot(colours);
    const int H = img.height();
    const std::set<int> verticals(drawing.verticalGridX.begin(), drawing.verticalGridX.end());
    // Horizontal lines at trunc(i * H / 12), dots counted from x = 0.
    for (int i = 1; i < 12; ++i) {
        // For H = 365, i = 1 gives row 30 and i = 6 gives row 182.
        const int y = static_cast<int>(i * H * (1.0 / 12.0));
        // Grid lines within a pixel of an alarm row are skipped, because the green row is painted
        // over them.
        if (std::abs(y - Row(150.0)) <= 1 || std::abs(y - Row(-50.0)) <= 1) continue;
        for (int x = 0; x < img.width(); ++x) {
            // Crossings with vertical lines are skipped, because the vertical dots follow their
            // own phase.
            if (verticals.count(x)) continue;
            // The dot phase counts from x = 0: columns 0 to 2 are grey, 3 to 5 background, and the
            // pattern repeats.
            const QRgb expected = (x % 6 < 3) ? kGrey : kWhite.rgb();
            ASSERT_EQ(img.pixel(x, y), expected) << "x " << x << " y " << y;
        }
    }
    // Vertical lines run from the bottom edge (y = H) up; their dots count from there.
    ASSERT_GE(verticals.size(), 10u);
    // Takes the fourth vertical line, clear of the plot's left edge.
    const int x = *std::next(verticals.begin(), 3);
    for (int y = 0; y < H; ++y) {
        if (std::abs(y - Row(150.0)) <= 1 || std::abs(y - Row(-50.0)) <= 1) continue;
        bool onHorizontal = false;
        for (int i = 1; i < 12; ++i) onHorizontal |= y == static_cast<int>(i * H * (1.0 / 12.0));
        if (onHorizontal) continue;
        // k counts up from the bottom edge. For example, y = 364 gives k = 1, which is grey, and y
        // = 361 gives k = 4, which is background.
        const int k = H - y;
        const QRgb expected = (k % 6 < 3) ? kGrey : kWhite.rgb();
        ASSERT_EQ(img.pixel(x, y), expected) << "x " << x << " y " << y;
    }
    // Between the lines the plot is background.
    EXPECT_EQ(img.pixel(*verticals.begin() + 3, 5), kWhite.rgb());
}

TEST_F(PainterTest, BackgroundFollowsTheSelection) {
    Compute();
    struct Case {
        QColor selection;  // invalid: no selection
        QRgb background;
    };
    for (const Case& c :
         {Case{kDarkCyan, kDarkCyan.rgb()}, Case{QColor(255, 255, 0), qRgb(255, 255, 0)},
          Case{QColor(0, 0, 0), qRgb(0, 0, 0)}, Case{QColor(), qRgb(255, 255, 255)}}) {
        const GraphColours gc = GraphColoursFor(c.selection, kBlue);
        EXPECT_EQ(gc.background.rgb(), c.background);
        // One pen on every background.
        EXPECT_EQ(gc.trackPen.rgb(), TrackPenColour().rgb());
        const QImage img = Plot(gc);
        EXPECT_EQ(img.pixel(5, 5), c.background);
        EXPECT_EQ(img.pixel(480, 200), c.background);
        // Row 30 is the first horizontal grid line. Column 7 has dot phase 7 % 6 = 1, so it is
        // grey whatever the background.
        EXPECT_EQ(img.pixel(7, static_cast<int>(365 / 12)), kGrey);  // grid unchanged
    }
}

TEST_F(PainterTest, NoLineSelectionDrawsTheTraceBlack) {
    SetReadings({0.0f, 50.0f, 0.0f});
    Compute();
    // An invalid line colour draws the trace black; this is checked on the row of value 25 as in
    // the line-colour test.
    const QImage img = Plot(GraphColoursFor(kWhite, QColor()));
    EXPECT_TRUE(ColoursInRow(img, Row(25.0), 0, 12, qRgb(0, 0, 0)).line);
}

TEST_F(PainterTest, TrackingLineTwiceRestoresThePicture) {
    SetReadings({100.0f, 200.0f, 20.0f, -80.0f, 160.0f});
    Compute();
    // The backgrounds are dark cyan, none (white), white and red.
    for (const QColor& selection : {kDarkCyan, QColor(), kWhite, QColor(255, 0, 0)}) {
        const GraphColours gc = GraphColoursFor(selection, kBlue);
        GraphPainter painter;
        QImage view(865, 610, QImage::Format_RGB32);
        view.fill(ButtonFaceColour());
        painter.Paint(view, drawing, gc, QFont(), ButtonFaceColour(), QPoint(0, -30));
        const QImage before = view;
        const int top = drawing.plot.top;
        const int bottom = drawing.plot.bottom;
        // The columns cover both plot edges, two dot phases near the left and the middle. Xor is
        // its own inverse, so the second call must restore the view bit for bit.
        for (int x : {drawing.plot.left, drawing.plot.left + 3, drawing.plot.left + 7,
                      drawing.plot.left + 250, drawing.plot.right}) {
            XorTrackLine(view, x, top, bottom, gc.trackPen);
            EXPECT_NE(view, before) << "x " << x;
            XorTrackLine(view, x, top, bottom, gc.trackPen);
            EXPECT_EQ(view, before) << "x " << x;
        }
        // On the background the line shows: each channel's top bit flipped.
        XorTrackLine(view, drawing.plot.left + 300, top, bottom, gc.trackPen);
        const QRgb bg = gc.background.rgb();
        // The mask 0x808080 flips bit 7 of red, green and blue, and alpha is forced opaque. For
        // white, 0xFFFFFF ^ 0x808080 = 0x7F7F7F, the grey (127, 127, 127) the view tests expect.
        // Row top + 1 falls on a dot.
        EXPECT_EQ(view.pixel(drawing.plot.left + 300, top + 1), (bg ^ 0x808080u) | 0xFF000000u);
    }
}

// On each of the 14 backgrounds every pixel of the tracking line, over the plot,
// the grid and the trace alike, differs from what it covers by 96 or more in one
// channel; the line put back after new data is the same line.
TEST_F(PainterTest, TrackingLineShowsOnEveryBackground) {
    SetReadings({100.0f, 200.0f, 20.0f, -80.0f, 160.0f, 40.0f});
    Compute();
    // Uses each entry of the colour table as the plot background in turn.
    for (int i = 0; i < kColorCount; ++i) {
        const QColor bg = ColorFromRef(ColorTable()[i].ref);
        SCOPED_TRACE(ColorTable()[i].name);
        const GraphColours gc = GraphColoursFor(bg, kBlue);
        const QImage plain = Plot(gc);
        const int H = plain.height();
        for (int x : {0, 3, 5, 150, 300, 484}) {
            QImage img = plain;
            // The line spans plot-image rows 0 to H, so its dots count from y = 0. Rows with y % 6
            // < 3 are on a dot, and all other rows must be left unchanged.
            XorTrackLine(img, x, 0, H, gc.trackPen);
            int onLine = 0;
            for (int y = 0; y < H; ++y) {
                const QRgb a = plain.pixel(x, y);
                const QRgb b = img.pixel(x, y);
                if (y % 6 >= 3) {
                    EXPECT_EQ(a, b) << "between the dots, y " << y;
                    continue;
                }
                ++onLine;
                const int diff =
                    std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
                ASSERT_GE(diff, 96) << "x " << x << " y " << y;
            }
            // With H = 365 there are 183 dot rows, and the bound 179 asks that nearly all of them
            // were checked.
            EXPECT_GT(onLine, H / 2 - 3);
        }
        // The repaint after new data puts back the line the mouse drew.
        record->m_bNewData = true;
        // Leaves a line at plot column 150 (view x = plot.left + 150) that is not fresh, alongside
        // new data. The drawing must then ask for the line to be put back, and PaintPlot must give
        // exactly the plain plot with that line xored in.
        graph->g_bTrackFresh = 0;
        graph->g_nTrackX = drawing.plot.left + 150;
        Compute();
        ASSERT_TRUE(drawing.restoreTrackLine);
        QImage expected = plain;
        XorTrackLine(expected, 150, 0, H, gc.trackPen);
        EXPECT_EQ(Plot(gc), expected);
        // Sets the track line back to fresh and recomputes before the next table entry.
        graph->g_bTrackFresh = 1;
        Compute();
    }
}

TEST_F(PainterTest, TrackingLineIsDottedAndKeepsItsEndPixel) {
    QImage img(5, 20, QImage::Format_RGB32);
    img.fill(kDarkCyan);
    // The dots are at rows 4 to 6 and 10 to 12, and row 16 is not drawn. On dark cyan, 0x008080 ^
    // 0x808080 = 0x800000, which is (128, 0, 0). Column 1 stays unchanged, so the line is one
    // pixel wide.
    XorTrackLine(img, 2, 4, 16, TrackPenColour());
    for (int y = 0; y < 20; ++y) {
        const int k = y - 4;
        const bool on = k >= 0 && y < 16 && k % 6 < 3;
        EXPECT_EQ(img.pixel(2, y), on ? qRgb(128, 0, 0) : kDarkCyan.rgb()) << "y " << y;
        EXPECT_EQ(img.pixel(1, y), kDarkCyan.rgb());
    }
}

TEST_F(PainterTest, TrackingLinePutBackAfterNewDataMatchesTheScreen) {
    SetReadings({100.0f, 200.0f, 20.0f});
    Compute();
    const GraphColours gc = GraphColoursFor(kDarkCyan, kBlue);
    GraphPainter painter;
    QImage view(865, 610, QImage::Format_RGB32);
    view.fill(ButtonFaceColour());
    painter.Paint(view, drawing, gc, QFont(), ButtonFaceColour(), QPoint(0, -30));

    // The mouse draws the line on the screen.
    const MouseResult move =
        OnMouseMove(*graph, kClient, *record, meter, {drawing.plot.left + 6, 300});
    // The mouse result gives only the column and vertical span to xor; the test applies the xor
    // itself.
    ASSERT_TRUE(move.drawTrackLine);
    XorTrackLine(view, move.drawTrackX, move.trackTop, move.trackBottom, gc.trackPen);
    const QImage withLine = view;

    // A new frame repaints: the line is put back into the new picture.
    record->m_bNewData = true;
    // New data while a line is on screen makes ComputeDrawing set restoreTrackLine. Paint then
    // xors the line into the fresh picture, so the view equals withLine.
    Compute();
    ASSERT_TRUE(drawing.restoreTrackLine);
    painter.Paint(view, drawing, gc, QFont(), ButtonFaceColour(), QPoint(0, -30));
    EXPECT_EQ(view, withLine);

    // The next move erases it exactly and draws the new one.
    const MouseResult next =
        OnMouseMove(*graph, kClient, *record, meter, {drawing.plot.left + 40, 300});
    ASSERT_TRUE(next.eraseTrackLine);
    // The old line is erased first. The new line is then drawn and xored away again, leaving only
    // the picture. A clean repaint matching it proves the erase hit the exact pixels of the
    // restored line.
    XorTrackLine(view, next.eraseTrackX, next.trackTop, next.trackBottom, gc.trackPen);
    XorTrackLine(view, next.drawTrackX, next.trackTop, next.trackBottom, gc.trackPen);
    XorTrackLine(view, next.drawTrackX, next.trackTop, next.trackBottom, gc.trackPen);
    Compute();  // no new data: nothing put back
    EXPECT_FALSE(drawing.restoreTrackLine);
    QImage clean(865, 610, QImage::Format_RGB32);
    clean.fill(ButtonFaceColour());
    painter.Paint(clean, drawing, gc, QFont(), ButtonFaceColour(), QPoint(0, -30));
    EXPECT_EQ(view, clean);
}

TEST_F(PainterTest, DragRectangleAppearsAndTwiceRestores) {
    SetReadings({100.0f, 200.0f, 20.0f});
    Compute();
    GraphPainter painter;
    QImage view(865, 610, QImage::Format_RGB32);
    view.fill(ButtonFaceColour());
    painter.Paint(view, drawing, colours, QFont(), ButtonFaceColour(), QPoint(0, -30));
    const QImage before = view;
    // The band spans columns 100 to 159 and rows 200 to 239. right and bottom are exclusive, as
    // the frame check against right - 1 and bottom - 1 shows.
    const IntRect band{100, 200, 160, 240};
    XorDragRect(view, band);
    int changed = 0;
    for (int y = 0; y < view.height(); ++y) {
        for (int x = 0; x < view.width(); ++x) {
            if (view.pixel(x, y) == before.pixel(x, y)) continue;
            ++changed;
            const bool onFrame =
                (y == band.top || y == band.bottom - 1 || x == band.left || x == band.right - 1) &&
                x >= band.left && x < band.right && y >= band.top && y < band.bottom;
            ASSERT_TRUE(onFrame) << x << "," << y;
        }
    }
    // Halftone: about every other pixel of the 1-pixel frame.
    const int perimeter = 2 * (band.Width() + band.Height()) - 4;
    EXPECT_GE(changed, perimeter / 2 - 2);
    EXPECT_LE(changed, perimeter / 2 + 2);
    XorDragRect(view, band);
    EXPECT_EQ(view, before);
    // A moved band: the old one removed, the new one drawn, in either order.
    XorDragRect(view, band);
    XorDragRect(view, IntRect{100, 200, 190, 260});
    XorDragRect(view, band);
    QImage expect = before;
    XorDragRect(expect, IntRect{100, 200, 190, 260});
    EXPECT_EQ(view, expect);
    // An empty band draws nothing.
    QImage flat = before;
    // A band with right equal to left has zero width.
    XorDragRect(flat, IntRect{100, 200, 100, 260});
    EXPECT_EQ(flat, before);
}

TEST_F(PainterTest, LabelStripHasTicksAndRightAlignedValueLabels) {
    Compute();
    const QColor face(212, 208, 200);
    QImage strip;
    QFont font;
    font.setPixelSize(13);
    PaintLabelStrip(strip, drawing, font, face);
    // The strip is as wide as the plot's left edge, 70. Its height is the plot height plus 7 rows
    // above and 10 below, matching the view grab at p.top - 7.
    ASSERT_EQ(strip.width(), 70);
    ASSERT_EQ(strip.height(), 365 + 17);
    const int H = 365;
    for (int k = 0; k < 13; ++k) {
        // k = 0 gives tick row 371 and k = 12 gives row 7, the plot top within the strip.
        const int yt = H + 6 - (k * (H - 1)) / 12;
        for (int x = 65; x < 70; ++x) ASSERT_EQ(strip.pixel(x, yt), qRgb(0, 0, 0)) << k;
        EXPECT_EQ(strip.pixel(64, yt), face.rgb()) << k;
        // Value -100 + 25k: the opaque white cell begins at the width-class x.
        const double v = -100.0 + 25.0 * k;
        // The cell starts further left for longer texts, about 7.5 pixels per character. "-100.00"
        // starts at 9, "-75.00" and "200.00" at 17, "25.00" at 24 and "0.00" at 32.
        const int tx = v <= -100 ? 9 : v <= -10 ? 17 : v < 0 ? 24 : v < 10 ? 32 : v < 100 ? 24 : 17;
        // k = 0 gives row 364 and k = 12 gives row 1.
        const int ty = H - 1 - (k * (H - 2)) / 12;
        EXPECT_EQ(strip.pixel(tx, ty), qRgb(255, 255, 255)) << k;
        EXPECT_EQ(strip.pixel(tx - 1, ty), face.rgb()) << k;
        // Black text inside the cell.
        bool ink = false;
        for (int y = ty; y < ty + 13 && y < strip.height(); ++y) {
            // Any pixel darker than grey 100 left of the tick column counts as text.
            for (int x = tx; x < 64; ++x) ink |= qGray(strip.pixel(x, y)) < 100;
        }
        EXPECT_TRUE(ink) << k;
    }
    EXPECT_EQ(strip.pixel(1, 1), face.rgb());
}

// Value labels and reading numbers placed from a speller are the ones shaped
// afresh: the same opaque cells and the same glyphs, in the graph's face and
// another, for labels across the axis's range and numbers up to a full record.
TEST_F(PainterTest, LabelsAndNumbersFromASpellerAreTheShapedOnes) {
    Compute();
    ASSERT_FALSE(drawing.valueLabels.empty());
    ASSERT_FALSE(drawing.readingNumbers.empty());
    const QColor face(212, 208, 200);
    QFont plain;
    plain.setPixelSize(13);
    // Texts of varied width, sign and kind are rotated across the labels each round, so each text
    // lands at several positions.
    const char* labelTexts[] = {"-100.00", "-25.00",  "0.00",  "12.50", "137.75", "1050.00",
                                "-199.90", "3000.00", "-0.00", "inf",   "nan",    "1999.90"};
    const char* numberTexts[] = {"1", "11", "17", "145", "1000", "3999", "4000", "7", "777"};
    int compared = 0;
    for (const QFont& font : {GraphTextFont(), plain}) {
        TextSpeller speller(font);
        for (std::size_t round = 0; round < std::size(labelTexts); ++round) {
            // Works on a copy, so only the texts change; positions stay as computed.
            GraphDrawing d = drawing;
            for (std::size_t k = 0; k < d.valueLabels.size(); ++k)
                d.valueLabels[k].text = labelTexts[(k + round) % std::size(labelTexts)];
            for (std::size_t k = 0; k < d.readingNumbers.size(); ++k)
                d.readingNumbers[k].text = numberTexts[(k + round) % std::size(numberTexts)];
            QImage shaped, spelled;
            PaintLabelStrip(shaped, d, font, face);
            // Painting with the speller must give the identical strip. The reading numbers are
            // compared the same way on two equal magenta frames.
            PaintLabelStrip(spelled, d, font, face, &speller);
            ASSERT_EQ(spelled, shaped) << "labels, round " << round;
            QImage shapedFrame(865, 700, QImage::Format_RGB32);
            shapedFrame.fill(Qt::magenta);
            QImage spelledFrame = shapedFrame;
            {
                QPainter p(&shapedFrame);
                PaintReadingNumbers(p, d, font, face);
            }
            {
                QPainter p(&spelledFrame);
                PaintReadingNumbers(p, d, font, face, &speller);
            }
            ASSERT_EQ(spelledFrame, shapedFrame) << "numbers, round " << round;
            ++compared;
        }
    }
    // Two fonts times twelve rounds; this confirms that no round was skipped.
    EXPECT_EQ(compared, 2 * static_cast<int>(std::size(labelTexts)));
}

TEST_F(PainterTest, ReadingNumbersEraseTheirBandAndWriteEachNumber) {
    Compute();
    ASSERT_FALSE(drawing.readingNumbers.empty());
    QImage frame(865, 700, QImage::Format_RGB32);
    frame.fill(Qt::magenta);
    const QColor face(212, 208, 200);
    QFont font;
    font.setPixelSize(13);
    {
        QPainter p(&frame);
        PaintReadingNumbers(p, drawing, font, face);
    }
    const IntRect& band = drawing.readingNumberBand;
    // The band starts at the plot's left edge. It is 507 wide (the plot width 485 plus 22) and 29
    // high.
    EXPECT_EQ(band.left, 70);
    EXPECT_EQ(band.top, 535 + 33);
    EXPECT_EQ(band.Width(), 485 + 22);
    EXPECT_EQ(band.Height(), 29);
    // The corner checks show the band is filled with the face colour exactly to its edges and no
    // further.
    EXPECT_EQ(frame.pixel(band.left, band.top), face.rgb());
    EXPECT_EQ(frame.pixel(band.right - 1, band.bottom - 1), face.rgb());
    EXPECT_EQ(frame.pixel(band.left - 1, band.top), QColor(Qt::magenta).rgb());
    EXPECT_EQ(frame.pixel(band.left, band.top - 1), QColor(Qt::magenta).rgb());
    EXPECT_EQ(frame.pixel(band.left, band.bottom), QColor(Qt::magenta).rgb());
    for (const ReadingNumber& n : drawing.readingNumbers) {
        bool ink = false;
        for (int y = n.y; y < n.y + 13; ++y) {
            // The first 8 by 13 pixels of each number must hold ink.
            for (int x = n.x; x < n.x + 8; ++x) ink |= qGray(frame.pixel(x, y)) < 100;
        }
        EXPECT_TRUE(ink) << n.text;
    }
    // Numbers are 1-based: reading index 0 is shown as 1.
    EXPECT_EQ(drawing.readingNumbers.front().text, "1");
}

TEST_F(PainterTest, ZoomedTraceIsCutAtTheZoomedLimitRow) {
    SetReadings({100.0f, 200.0f, 100.0f});
    Compute();
    const PlotRect p = drawing.plot;
    // A band around the first rise, from value ~90 to ~190 and readings 0..2.
    OnLButtonDown(*graph, kClient, *record, {p.left, p.top + Row(190.0)});
    OnMouseMove(*graph, kClient, *record, meter, {p.left + 12, p.top + Row(90.0)});
    const MouseResult up =
        OnLButtonUp(*graph, kClient, *record, meter, {p.left + 12, p.top + Row(90.0)});
    ASSERT_TRUE(up.zoomLevelAdded);
    Compute();
    ASSERT_EQ(graph->g_nZoomLevel, 1);
    const QImage img = Plot(colours);
    const float a0 = graph->g_fAxisValue[1][0];
    const float a12 = graph->g_fAxisValue[1][12];
    // Zoom level 1 maps axis value index 0 to the bottom and index 12 to the top. The upper
    // limit's row comes from the same truncated linear map as Row.
    const int yHigh = static_cast<int>(365 - (150.0 - a0) * 365 / (a12 - a0));
    ASSERT_EQ(drawing.alarmRowY[0], yHigh);
    // The limit row must lie well inside the plot, so rows 20 above and below it exist.
    ASSERT_GT(yHigh, 60);
    ASSERT_LT(yHigh, 300);
    const RowColours below = ColoursInRow(img, yHigh + 20, 0, 485, kBlue.rgb());
    const RowColours above = ColoursInRow(img, yHigh - 20, 0, 485, kBlue.rgb());
    EXPECT_TRUE(below.line);
    EXPECT_FALSE(below.red);
    EXPECT_TRUE(above.red);
    EXPECT_FALSE(above.line);
}

}  // namespace
}  // namespace mivora::ui
