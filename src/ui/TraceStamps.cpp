/*
 * Draws trace pieces into an RGB32 image by copying cached pixel shapes instead of stroking each
 * piece. StampFor strokes one end difference with TracePen onto a black scratch image and records
 * the lit pixels as row spans relative to the start. Line moves those spans to a piece's start and
 * fills them, clipped to a box. Draw and DrawLine first intersect the clip with the image, so the
 * box Line gets always lies inside it. The shape cache lasts across calls and is emptied whole
 * once its spans would pass kMaxSpans.
 */
#include "ui/TraceStamps.h"

#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cstdlib>

namespace mivora::ui {

namespace {

// Farther than any pixel the 2-pixel round pen sets around a piece's ends.
constexpr int kReach = 4;
// Longer pieces (values far outside the window) are stroked as they come.
constexpr int kMaxStampExtent = 4096;
// Rows of pixels kept over all shapes; past it the shapes are found anew.
constexpr std::size_t kMaxSpans = 1u << 18;

// The uint32 casts keep each difference's sign bits in its own half, so (-1, 0) and (0, -1) get
// different keys.
std::uint64_t Key(int dx, int dy) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(dx)) << 32) |
           static_cast<std::uint32_t>(dy);
}

}  // namespace

QPen TracePen(const QColor& colour) {
    QPen pen(colour);
    pen.setWidth(2);
    pen.setStyle(Qt::SolidLine);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

const TraceStamps::Stamp& TraceStamps::StampFor(int dx, int dy) {
    const std::uint64_t key = Key(dx, dy);
    auto found = m_stamps.find(key);
    if (found != m_stamps.end()) return found->second;

    // The start sits kReach in from the edge and moves further in for a negative difference, so
    // the end stays inside: for (3, -2) the start is (4, 6), the end (7, 4), on a 12 x 11 canvas.
    const int ox = kReach + std::max(0, -dx);
    const int oy = kReach + std::max(0, -dy);
    QImage scratch(std::abs(dx) + 2 * kReach + 1, std::abs(dy) + 2 * kReach + 1,
                   QImage::Format_RGB32);
    scratch.fill(0u);
    {
        QPainter p(&scratch);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(TracePen(QColor(255, 255, 255)));
        p.drawLine(ox, oy, ox + dx, oy + dy);
    }
    Stamp stamp;
    for (int y = 0; y < scratch.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
        for (int x = 0; x < scratch.width();) {
            // Any lit colour channel counts as set; the alpha byte is masked off because RGB32
            // stores it as 0xFF.
            if ((row[x] & 0x00FFFFFFu) == 0) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < scratch.width() && (row[x] & 0x00FFFFFFu) != 0) ++x;
            stamp.push_back({y - oy, start - ox, x - ox});
        }
    }
    // Dropping every shape bounds memory; the shape just found is still kept afterwards.
    if (m_spans + stamp.size() > kMaxSpans) {
        m_stamps.clear();
        m_spans = 0;
    }
    m_spans += stamp.size();
    return m_stamps.emplace(key, std::move(stamp)).first->second;
}

void TraceStamps::Line(QImage& image, int x1, int y1, int x2, int y2, QRgb colour,
                       const QRect& box) {
    const int left = box.left();
    const int right = box.right() + 1;
    const int top = box.top();
    const int bottom = box.bottom() + 1;
    // A line wholly outside the box sets nothing there.
    if (std::max(x1, x2) + kReach < left || std::min(x1, x2) - kReach >= right ||
        std::max(y1, y2) + kReach < top || std::min(y1, y2) - kReach >= bottom)
        return;
    // Spans are written straight into the pixels, so the alpha must be opaque.
    colour |= 0xFF000000u;
    const long long dx = static_cast<long long>(x2) - x1;
    const long long dy = static_cast<long long>(y2) - y1;
    if (std::llabs(dx) > kMaxStampExtent || std::llabs(dy) > kMaxStampExtent) {
        QPainter p(&image);
        p.setClipRect(box);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(TracePen(QColor::fromRgb(colour)));
        p.drawLine(x1, y1, x2, y2);
        return;
    }
    // Rows found once: scanLine() checks for a shared image on every call.
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (const Span& s : StampFor(static_cast<int>(dx), static_cast<int>(dy))) {
        const int y = y1 + s.dy;
        if (y < top || y >= bottom) continue;
        // Span ends are exclusive, like right, so clamping both keeps [from, to) inside the box.
        const int from = std::max(left, x1 + s.x0);
        const int to = std::min(right, x1 + s.x1);
        if (from >= to) continue;
        QRgb* row = reinterpret_cast<QRgb*>(bits + y * stride);
        std::fill(row + from, row + to, colour);
    }
}

void TraceStamps::DrawLine(QImage& image, int x1, int y1, int x2, int y2, QRgb colour,
                           const QRect& clip) {
    // Clipping to the image here lets Line write rows without checking bounds.
    const QRect box = clip & image.rect();
    if (!box.isEmpty()) Line(image, x1, y1, x2, y2, colour, box);
}

void TraceStamps::Draw(QImage& image, const std::vector<TracePiece>& trace, std::size_t first,
                       QRgb red, QRgb line, const QRect& clip) {
    const QRect box = clip & image.rect();
    if (box.isEmpty()) return;
    for (std::size_t i = first; i < trace.size(); ++i) {
        const TracePiece& t = trace[i];
        Line(image, t.x1, t.y1, t.x2, t.y2, t.colour == TraceColour::Red ? red : line, box);
    }
}

}  // namespace mivora::ui
