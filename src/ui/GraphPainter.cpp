#include "ui/GraphPainter.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graph/DrawingDelta.h"

namespace mivora::ui {

namespace {

// A dotted pen of the platform: three pixels on, three off, counted from the
// line's start point.
constexpr int kDotOn = 3;
constexpr int kDotPeriod = 6;

enum class PixelOp { Copy, NotXor };

// Axis-parallel dotted line from (x1, y1) towards (x2, y2), without its end
// pixel, as every line of the graph. Clipped to the image.
void DottedLine(QImage& image, int x1, int y1, int x2, int y2, QRgb colour, PixelOp op) {
    if (x1 != x2 && y1 != y2) return;
    const int dx = (x2 > x1) - (x2 < x1);
    const int dy = (y2 > y1) - (y2 < y1);
    const int length = std::abs(x2 - x1) + std::abs(y2 - y1);
    const QRgb src = colour & 0x00FFFFFFu;
    for (int k = 0; k < length; ++k) {
        if (k % kDotPeriod >= kDotOn) continue;
        const int x = x1 + k * dx;
        const int y = y1 + k * dy;
        if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) continue;
        QRgb* px = reinterpret_cast<QRgb*>(image.scanLine(y)) + x;
        if (op == PixelOp::Copy) {
            *px = 0xFF000000u | src;
        } else {
            *px = 0xFF000000u | (~(src ^ *px) & 0x00FFFFFFu);
        }
    }
}

// Makes `image` a w x h RGB image, reusing its storage when the size is unchanged.
void Prepare(QImage& image, int w, int h) {
    if (image.width() != w || image.height() != h || image.format() != QImage::Format_RGB32) {
        image = QImage(w, h, QImage::Format_RGB32);
    }
}

// Text with its top-left corner at (x, y), on an opaque cell of `background`
// as wide as the text and as high as the font.
void OpaqueText(QPainter& p, const QFontMetrics& fm, int x, int y, const QString& text,
                const QColor& background, TextSpeller* speller) {
    QList<quint32> glyphs;
    QList<QPointF> positions;
    const std::optional<qreal> width =
        speller ? speller->Spell(text, QPointF(x, y + fm.ascent()), glyphs, positions)
                : std::nullopt;
    if (!width) {
        p.fillRect(QRect(x, y, fm.horizontalAdvance(text), fm.height()), background);
        p.drawText(QPoint(x, y + fm.ascent()), text);
        return;
    }
    // QFontMetrics rounds a text's advance to the nearest pixel.
    p.fillRect(QRect(x, y, qRound(*width), fm.height()), background);
    speller->Draw(p, glyphs, positions);
}

// Trace pieces [first, end) in order, so which colour wins where pieces meet
// stays that of the trace, then the alarm rows over them; only inside `clip`.
void PaintTrace(TraceStamps& stamps, QImage& plot, const GraphDrawing& d, std::size_t first,
                const GraphColours& colours, const QRect& clip) {
    stamps.Draw(plot, d.trace, first, AlarmTraceColour().rgb(), colours.line.rgb(), clip);
    if (!d.drawAlarmRows) return;
    for (int y : d.alarmRowY)
        stamps.DrawLine(plot, 0, y, d.plot.W, y, AlarmRowColour().rgb(), clip);
}

// Copies `rect` of `from` to `to` at `rect`'s place moved by `offset`; both
// images are RGB32, the rectangle lies inside `from`.
void CopyPixels(const QImage& from, const QRect& rect, QImage& to, QPoint offset) {
    const QRect target = rect.translated(offset) & to.rect();
    if (target.isEmpty()) return;
    const QRect source = target.translated(-offset);
    const std::size_t bytes = static_cast<std::size_t>(source.width()) * sizeof(QRgb);
    for (int y = 0; y < source.height(); ++y) {
        const QRgb* src =
            reinterpret_cast<const QRgb*>(from.constScanLine(source.top() + y)) + source.left();
        QRgb* dst = reinterpret_cast<QRgb*>(to.scanLine(target.top() + y)) + target.left();
        std::memcpy(dst, src, bytes);
    }
}

}  // namespace

QRect ToQRect(const IntRect& r) {
    return QRect(r.left, r.top, r.Width(), r.Height());
}

GraphColours GraphColoursFor(const QColor& bgSelection, const QColor& lineSelection) {
    GraphColours c;
    c.background = bgSelection.isValid() ? bgSelection : QColor(255, 255, 255);
    c.trackPen = TrackPenColour();
    c.line = lineSelection.isValid() ? lineSelection : QColor(0, 0, 0);
    return c;
}

QColor ButtonFaceColour() {
    // The frame's own background, which the panels and the label margin show.
    return QGuiApplication::palette().color(QPalette::Window);
}

void PaintPlot(QImage& plot, const GraphDrawing& d, const GraphColours& colours) {
    TraceStamps stamps;
    PaintPlot(plot, d, colours, stamps);
}

void PaintPlot(QImage& plot, const GraphDrawing& d, const GraphColours& colours,
               TraceStamps& stamps) {
    if (!d.canDraw) {
        plot = QImage();
        return;
    }
    const int W = d.plot.W;
    const int H = d.plot.H;
    Prepare(plot, W, H);
    plot.fill(colours.background);

    const QRgb grid = GridColour().rgb();
    for (int x : d.verticalGridX) DottedLine(plot, x, H, x, 0, grid, PixelOp::Copy);
    for (int y : d.horizontalGridY) DottedLine(plot, 0, y, W, y, grid, PixelOp::Copy);

    PaintTrace(stamps, plot, d, 0, colours, plot.rect());

    // Put back the tracking line the mouse had drawn on the screen, with the
    // same pen and raster operation, over everything: the next mouse move
    // then erases it exactly, trace and grid included.
    if (d.restoreTrackLine) XorTrackLine(plot, d.trackLineX, 0, H, colours.trackPen);
}

void PaintLabelStrip(QImage& strip, const GraphDrawing& d, const QFont& font,
                     const QColor& buttonFace, TextSpeller* speller) {
    if (!d.canDraw || d.labelStrip.Width() <= 0 || d.labelStrip.Height() <= 0) {
        strip = QImage();
        return;
    }
    Prepare(strip, d.labelStrip.Width(), d.labelStrip.Height());
    strip.fill(buttonFace);
    if (!d.drawValueLabels) return;

    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setFont(font);
    p.setPen(QColor(0, 0, 0));
    const QFontMetrics fm(font);
    const int plotLeft = d.plot.left;
    for (const ValueLabel& label : d.valueLabels) {
        // Tick from (plot left - 5) up to, not including, plot left.
        p.fillRect(QRect(plotLeft - 5, label.tickY, 5, 1), QColor(0, 0, 0));
        OpaqueText(p, fm, label.textX, label.textY, QString::fromStdString(label.text),
                   QColor(255, 255, 255), speller);
    }
}

void PaintReadingNumbers(QPainter& frame, const GraphDrawing& d, const QFont& font,
                         const QColor& buttonFace, TextSpeller* speller) {
    if (!d.canDraw) return;
    if (d.eraseReadingNumbers) {
        const IntRect& band = d.readingNumberBand;
        frame.fillRect(QRect(band.left, band.top, band.Width(), band.Height()), buttonFace);
    }
    frame.save();
    frame.setFont(font);
    frame.setPen(QColor(0, 0, 0));
    const QFontMetrics fm(font);
    for (const ReadingNumber& number : d.readingNumbers) {
        OpaqueText(frame, fm, number.x, number.y, QString::fromStdString(number.text), buttonFace,
                   speller);
    }
    frame.restore();
}

void XorTrackLine(QImage& image, int x, int top, int bottom, const QColor& pen) {
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32) {
        return;
    }
    DottedLine(image, x, top, x, bottom, pen.rgb(), PixelOp::NotXor);
}

void XorDragRect(QImage& image, const IntRect& rect) {
    if (rect.Width() <= 0 || rect.Height() <= 0) return;
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32) {
        return;
    }
    const int w = image.width();
    const int h = image.height();
    auto invert = [&](int x, int y) {
        // Halftone: every other pixel, in a checkerboard fixed to the image.
        if (x < 0 || y < 0 || x >= w || y >= h || ((x + y) & 1) != 0) return;
        QRgb* px = reinterpret_cast<QRgb*>(image.scanLine(y)) + x;
        *px ^= 0x00FFFFFFu;
    };
    const int l = rect.left;
    const int t = rect.top;
    const int r = rect.right - 1;
    const int b = rect.bottom - 1;
    for (int x = l; x <= r; ++x) {
        invert(x, t);
        if (b != t) invert(x, b);
    }
    for (int y = t + 1; y < b; ++y) {
        invert(l, y);
        if (r != l) invert(r, y);
    }
}

QRect GraphPainter::Paint(QImage& view, const GraphDrawing& d, const GraphColours& colours,
                          const QFont& font, const QColor& buttonFace, QPoint frameOrigin) {
    m_bKept = false;
    if (!d.canDraw) return QRect();
    PaintPlot(m_plot, d, colours, m_stamps);
    TextSpeller& speller = SpellerOf(font);
    PaintLabelStrip(m_strip, d, font, buttonFace, &speller);

    QPainter p(&view);
    // Reading numbers first, in frame coordinates; the buffers are copied over them.
    p.save();
    p.translate(frameOrigin);
    PaintReadingNumbers(p, d, font, buttonFace, &speller);
    p.restore();
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(d.plot.left, d.plot.top), m_plot);
    p.drawImage(QPoint(d.labelStrip.left, d.labelStrip.top), m_strip);
    p.end();

    QRect painted = QRect(d.plot.left, d.plot.top, d.plot.W, d.plot.H) | ToQRect(d.labelStrip);
    if (d.eraseReadingNumbers) painted |= ToQRect(d.readingNumberBand).translated(frameOrigin);
    const QFontMetrics fm(font);
    for (const ReadingNumber& number : d.readingNumbers) {
        const QString text = QString::fromStdString(number.text);
        const std::optional<qreal> width = speller.Width(text);
        painted |= QRect(number.x, number.y, width ? qRound(*width) : fm.horizontalAdvance(text),
                         fm.height())
                       .translated(frameOrigin);
    }
    Keep(view, d, colours, font, buttonFace, frameOrigin);
    return painted & view.rect();
}

TextSpeller& GraphPainter::SpellerOf(const QFont& font) {
    if (!m_speller || m_speller->Font() != font) m_speller.emplace(font);
    return *m_speller;
}

void GraphPainter::Keep(const QImage& view, const GraphDrawing& d, const GraphColours& colours,
                        const QFont& font, const QColor& buttonFace, QPoint frameOrigin) {
    m_last = d;
    m_lastColours = colours;
    m_lastFont = font;
    m_lastFace = buttonFace;
    m_lastOrigin = frameOrigin;
    m_lastViewSize = view.size();
    m_bKept = true;
}

bool GraphPainter::CanExtend(const QImage& view, const GraphColours& colours, const QFont& font,
                             const QColor& buttonFace, QPoint frameOrigin) const {
    return m_bKept && view.size() == m_lastViewSize &&
           colours.background == m_lastColours.background && colours.line == m_lastColours.line &&
           colours.trackPen == m_lastColours.trackPen && font == m_lastFont &&
           buttonFace == m_lastFace && frameOrigin == m_lastOrigin &&
           m_plot.size() == QSize(m_last.plot.W, m_last.plot.H);
}

QRect GraphPainter::Update(QImage& view, const GraphDrawing& d, const GraphColours& colours,
                           const QFont& font, const QColor& buttonFace, QPoint frameOrigin,
                           int screenTrackX) {
    const std::optional<std::size_t> first = CanExtend(view, colours, font, buttonFace, frameOrigin)
                                                 ? FirstNewPiece(m_last, d)
                                                 : std::nullopt;
    if (!first) return Paint(view, d, colours, font, buttonFace, frameOrigin);

    const int W = d.plot.W;
    const int H = d.plot.H;
    const QRect plotRect(0, 0, W, H);
    // The pen is 2 pixels wide with round caps: a piece reaches 2 pixels past its ends.
    QRect changed = ToQRect(PiecesBounds(d.trace, *first, 2)) & plotRect;
    auto column = [&](int x) {
        if (x >= 0 && x < W) changed |= QRect(x, 0, 1, H);
    };
    // Out of the kept plot goes the tracking line put back last time; the new
    // pieces and the alarm rows are drawn, and the line put back over them.
    if (m_last.restoreTrackLine) {
        XorTrackLine(m_plot, m_last.trackLineX, 0, H, colours.trackPen);
        column(m_last.trackLineX);
    }
    // The rows are whole outside the new pieces' reach.
    if (*first < d.trace.size()) PaintTrace(m_stamps, m_plot, d, *first, colours, changed);
    if (d.restoreTrackLine) {
        XorTrackLine(m_plot, d.trackLineX, 0, H, colours.trackPen);
        column(d.trackLineX);
    }
    // A line the mouse drew on the view leaves it with the copy.
    column(screenTrackX);
    CopyPixels(m_plot, changed, view, QPoint(d.plot.left, d.plot.top));
    // The kept drawing becomes `d`: all but these were found the same.
    m_last.trace.insert(m_last.trace.end(), d.trace.begin() + static_cast<std::ptrdiff_t>(*first),
                        d.trace.end());
    m_last.traceId = d.traceId;
    m_last.sharedWith = d.sharedWith;
    m_last.sharedPieces = d.sharedPieces;
    m_last.restoreTrackLine = d.restoreTrackLine;
    m_last.trackLineX = d.trackLineX;
    m_last.newDataCleared = d.newDataCleared;
    m_last.trackFreshSet = d.trackFreshSet;
    m_last.repaintRequested = d.repaintRequested;
    return changed.translated(d.plot.left, d.plot.top) & view.rect();
}

}  // namespace mivora::ui
