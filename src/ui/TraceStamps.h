#pragma once
// The trace's pieces drawn without stroking each one again. The pen is opaque
// and not antialiased, and piece ends are whole pixels, so the pixels a piece
// sets depend only on the difference of its ends: each such shape is stroked
// once, and a piece sets the shape's pixels moved to its start.
#include <QColor>
#include <QImage>
#include <QRect>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "graph/TracePiece.h"

class QPen;

namespace mivora::ui {

// The pen every piece of the trace is drawn with: 2 pixels, round ends.
QPen TracePen(const QColor& colour);

class TraceStamps {
  public:
    // Draws pieces [first, end) of `trace` into `image` (RGB32), each in its
    // colour, in order, setting only pixels inside `clip`: the pixels QPainter
    // gives for the same pieces with TracePen under that clip.
    void Draw(QImage& image, const std::vector<TracePiece>& trace, std::size_t first, QRgb red,
              QRgb line, const QRect& clip);
    // One line from (x1, y1) to (x2, y2) with TracePen in `colour`, the same way.
    void DrawLine(QImage& image, int x1, int y1, int x2, int y2, QRgb colour, const QRect& clip);

    // Shapes kept, and the rows of pixels they hold (bounded).
    std::size_t ShapeCount() const { return m_stamps.size(); }
    std::size_t SpanCount() const { return m_spans; }

  private:
    // One row of pixels of a shape, relative to the piece's start; x1 exclusive.
    struct Span {
        int dy;
        int x0;
        int x1;
    };
    using Stamp = std::vector<Span>;
    const Stamp& StampFor(int dx, int dy);
    // `box` lies inside the image.
    void Line(QImage& image, int x1, int y1, int x2, int y2, QRgb colour, const QRect& box);

    std::unordered_map<std::uint64_t, Stamp> m_stamps;
    std::size_t m_spans = 0;
};

}  // namespace mivora::ui
