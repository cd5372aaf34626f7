#pragma once
// Paints one computed drawing of the trend graph: the plot buffer, the label
// strip and the reading numbers, and the two screen marks the mouse draws on
// top (tracking line and drag rectangle). Everything it paints comes from
// GraphDrawing; it decides nothing about the graph itself.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

#include "graph/GraphDrawing.h"
#include "ui/TraceStamps.h"
#include "ui/UiFonts.h"

class QPainter;

namespace mivora::ui {

// Fixed pen colours of the graph.
inline QColor GridColour() {
    return QColor(170, 170, 170);
}
inline QColor AlarmTraceColour() {
    return QColor(255, 0, 0);
}
inline QColor AlarmRowColour() {
    return QColor(0, 155, 0);
}
// The tracking line's not-xor pen: it flips the top bit of every channel, so
// each pixel of the line differs by 128 from what it covers, on any background.
inline QColor TrackPenColour() {
    return QColor(0x7F, 0x7F, 0x7F);
}

// The colours of one drawing, taken from the alarm bar's two colour lists.
struct GraphColours {
    QColor background;  // plot fill
    QColor line;        // in-limit trace pieces
    QColor trackPen;    // the tracking line's not-xor pen, also for its repaint
};

// An invalid QColor means "no selection" (the default background index 14).
// Without a background selection the plot is white; without a line selection
// the in-limit trace is black.
GraphColours GraphColoursFor(const QColor& bgSelection, const QColor& lineSelection);

// The face colour of buttons and panels, behind the labels and reading numbers.
QColor ButtonFaceColour();

// The plot buffer, W x H, built from scratch: background, dotted grid, trace
// pieces, alarm rows, and the tracking line put back after new data. An
// unusable plot leaves an empty image.
void PaintPlot(QImage& plot, const GraphDrawing& d, const GraphColours& colours);
// The same, with the trace's shapes kept in `stamps` from one plot to the next.
void PaintPlot(QImage& plot, const GraphDrawing& d, const GraphColours& colours,
               TraceStamps& stamps);

// The label strip, (plot left) x (H + 17): button face, tick marks and the
// value labels, black on opaque white.
// With a `speller` of `font`, the texts are placed from it instead of shaped.
void PaintLabelStrip(QImage& strip, const GraphDrawing& d, const QFont& font,
                     const QColor& buttonFace, TextSpeller* speller = nullptr);

// The reading numbers under the plot, on a painter in the frame's client
// coordinates: the band is erased with the button face first.
void PaintReadingNumbers(QPainter& frame, const GraphDrawing& d, const QFont& font,
                         const QColor& buttonFace, TextSpeller* speller = nullptr);

// The graph's rectangle as Qt's (right and bottom exclusive in both).
QRect ToQRect(const IntRect& r);

// Dotted vertical line from (x, top) to (x, bottom), end pixel not set, drawn
// with a not-xor raster operation: drawing it twice restores the image.
void XorTrackLine(QImage& image, int x, int top, int bottom, const QColor& pen);

// The 1-pixel frame of a drag rectangle (right and bottom exclusive), inverted
// through a halftone pattern: drawing it twice restores the image.
void XorDragRect(QImage& image, const IntRect& rect);

// Paints the graph onto the view's image. `frameOrigin` is where the frame's
// client origin lies in the view's coordinates (the numbers are placed in frame
// coordinates). Both buffers and the drawing are kept for the next repaint.
class GraphPainter {
  public:
    // A full repaint: both buffers copied whole, then the reading numbers.
    // Returns the view rectangle painted.
    QRect Paint(QImage& view, const GraphDrawing& d, const GraphColours& colours, const QFont& font,
                const QColor& buttonFace, QPoint frameOrigin);

    // The repaint a live reading asks for, onto the view this painter painted
    // last: when `d` only adds trace pieces to that drawing, with the same
    // colours, font and origin, the new pieces alone are drawn into the kept
    // plot (the alarm rows and the tracking line over them again) and the
    // changed pixels copied out; otherwise a full repaint. The pixels are
    // those of a full repaint either way. `screenTrackX` is the plot column of
    // a tracking line the mouse drew on the view since, or -1. Returns the view
    // rectangle that changed (empty when nothing did).
    QRect Update(QImage& view, const GraphDrawing& d, const GraphColours& colours,
                 const QFont& font, const QColor& buttonFace, QPoint frameOrigin, int screenTrackX);

    // The view's image was replaced: the next Update repaints in full.
    void Forget() { m_bKept = false; }

    const QImage& PlotBuffer() const { return m_plot; }
    const QImage& LabelStrip() const { return m_strip; }

  private:
    void Keep(const QImage& view, const GraphDrawing& d, const GraphColours& colours,
              const QFont& font, const QColor& buttonFace, QPoint frameOrigin);
    bool CanExtend(const QImage& view, const GraphColours& colours, const QFont& font,
                   const QColor& buttonFace, QPoint frameOrigin) const;

    // The graph font's texts are placed from it: a widening of the window
    // writes every value label and reading number again.
    TextSpeller& SpellerOf(const QFont& font);

    QImage m_plot;
    QImage m_strip;
    std::optional<TextSpeller> m_speller;
    TraceStamps m_stamps;
    // What the view holds since the last repaint.
    bool m_bKept = false;
    GraphDrawing m_last;
    GraphColours m_lastColours;
    QFont m_lastFont;
    QColor m_lastFace;
    QPoint m_lastOrigin;
    QSize m_lastViewSize;
};

}  // namespace mivora::ui
