#pragma once
// One repaint of the trend graph, computed without a window: the state changes
// of the drawing and a plain description of what to paint.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "graph/GraphState.h"
#include "graph/TracePiece.h"
#include "record/MeasurementRecord.h"

namespace mivora {

// The view's client rectangle.
struct ClientRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The plot inside the client rectangle, in client pixels, with W and H.
struct PlotRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int W = 0;
    int H = 0;
    bool Usable() const { return W > 0 && H > 0; }
    bool operator==(const PlotRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom &&
               W == o.W && H == o.H;
    }
};

PlotRect ComputePlotRect(const ClientRect& client);

// Normalised rectangle, left <= right and top <= bottom (right/bottom exclusive).
struct IntRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const IntRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

struct ValueLabel {
    std::string text;  // "%.2f" of the division's value
    int widthClass = 0;
    int tickY = 0;  // label strip coordinates; tick runs from x = plot left - 5 to plot left
    int textX = 0;  // label strip coordinates, top-left of the text
    int textY = 0;
    bool operator==(const ValueLabel& o) const {
        return text == o.text && widthClass == o.widthClass && tickY == o.tickY &&
               textX == o.textX && textY == o.textY;
    }
};

struct ReadingNumber {
    std::string text;
    int x = 0;  // frame client coordinates (the view's numbers used unchanged)
    int y = 0;
    bool operator==(const ReadingNumber& o) const { return text == o.text && x == o.x && y == o.y; }
};

struct DrawingInputs {
    int alarmHighFromBar = 150;  // the alarm bar's limits, used while the FromBar flags are set
    int alarmLowFromBar = -50;
};

struct GraphDrawing {
    PlotRect plot;
    // False when the client area leaves no plot (W or H <= 0): nothing in the plot,
    // the label strip or the reading-number band is drawn.
    bool canDraw = false;

    // Background: fill the W x H plot buffer with the BGColor selection and the
    // label strip with the button face colour.
    bool fillBackground = false;
    // The label strip: client rectangle (0, plot top - 7), (plot left) x (H + 17).
    IntRect labelStrip;

    // Grid lines, dotted grey, plot-relative: vertical from (x, H) to (x, 0),
    // horizontal from (0, y) to (W, y). Lines outside the plot are clipped away.
    std::vector<int> verticalGridX;
    std::vector<int> horizontalGridY;

    // Value labels k = 0..12 (k = 0 at the bottom) in the label strip.
    std::array<ValueLabel, kAxisDivisions> valueLabels;
    bool drawValueLabels = false;

    // Reading numbers written on the frame; the band is erased first.
    bool eraseReadingNumbers = false;
    IntRect readingNumberBand;
    std::vector<ReadingNumber> readingNumbers;

    // Alarm limit rows (high, then low), plot-relative, drawn last from (0, y) to (W, y).
    bool drawAlarmRows = false;
    std::array<int, 2> alarmRowY{};

    // Trace pieces in draw order.
    std::vector<TracePiece> trace;
    // The trace's identity (0: none), unique to its pieces; its first
    // `sharedPieces` pieces are those of the trace `sharedWith` (0: none).
    // True while `trace` is as computed.
    std::uint64_t traceId = 0;
    std::uint64_t sharedWith = 0;
    std::size_t sharedPieces = 0;

    // Tracking line put back into the new image (white dotted, plot-relative x).
    bool restoreTrackLine = false;
    int trackLineX = 0;
    bool newDataCleared = false;  // m_bNewData was cleared
    bool trackFreshSet = false;   // g_bTrackFresh was set to 1

    // The window grew: one more complete drawing is wanted.
    bool repaintRequested = false;

    // Empty every list, keeping its capacity, and reset the flags.
    void Clear();
};

// What one drawing asks of the widgets around the graph.
struct WidgetOrders {
    // Status bar panes 1 and 2, set only on an empty series.
    bool setStatusTexts = false;
    std::string statusTime;
    std::string statusTemp;

    // The value scroll bar right of the graph, set on every drawing.
    int valueScrollMin = 0;
    int valueScrollMax = kValueScrollMax;
    int valueScrollPos = kValueScrollMax;

    // Alarm bar's (disabled) scroll bar while zoomed.
    bool setAlarmScrollRange = false;
    int alarmScrollMax = 0;  // range 0..alarmScrollMax
    bool setAlarmScrollPos = false;
    int alarmScrollPos = 0;
};

// A value label as printf's "%.2f" writes `v`.
void FormatValueLabel(std::string& out, float v);

// One drawing: changes the state (and m_bNewData) in the drawing's order,
// describes what to paint and what the widgets around it show. Reusing `out`
// across drawings avoids allocation.
void ComputeDrawing(GraphState& state, const ClientRect& client, MeasurementRecord& record,
                    const DrawingInputs& inputs, GraphDrawing& out, WidgetOrders& orders);
// The same for a caller that only paints.
void ComputeDrawing(GraphState& state, const ClientRect& client, MeasurementRecord& record,
                    const DrawingInputs& inputs, GraphDrawing& out);
GraphDrawing ComputeDrawing(GraphState& state, const ClientRect& client, MeasurementRecord& record,
                            const DrawingInputs& inputs);

// Width class and text x of a value label (right-aligns the "%.2f" texts).
int ValueLabelWidthClass(float v);
int ValueLabelTextX(float v);

// Alarm colouring of the segment Ps -> Pe (values vs, ve; plot-relative points),
// cut at the limit rows yH (upper, hi) and yL (lower, lo), hi >= lo. Appends the
// pieces in draw order.
void ColourSegment(float vs, float ve, float xs, float ys, float xe, float ye, int hi, int lo,
                   float yH, float yL, std::vector<TracePiece>& out);

// Conversion of a pixel position to int: truncation toward zero after clamping
// to +-kPixelLimit, so far-away values never overflow; NaN gives 0.
constexpr double kPixelLimit = 1e6;
int TruncPixel(double v);

}  // namespace mivora
