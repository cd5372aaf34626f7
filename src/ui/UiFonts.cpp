#include "ui/UiFonts.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QRect>
#include <QStringList>
#include <QTextLayout>
#include <QVarLengthArray>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace mivora::ui {

namespace {

QFont Sized(QFont font, int pixelHeight, int averageWidth) {
    font.setPixelSize(pixelHeight);
    font.setStyleHint(QFont::SansSerif);
    if (averageWidth > 0) {
        const int natural = QFontMetrics(font).averageCharWidth();
        if (natural > 0) {
            const int stretch = (averageWidth * 100 + natural / 2) / natural;
            font.setStretch(qBound(1, stretch, 4000));
        }
    }
    return font;
}

}  // namespace

QFont ArialFont(int pixelHeight, int averageWidth, int weight) {
    QFont font("Arial");
    font.setWeight(static_cast<QFont::Weight>(weight));
    return Sized(font, pixelHeight, averageWidth);
}

namespace {
// "Arial Black": ascent 2254 of 2048 units per em.
constexpr int kBlackAscentUnits = 2254;
constexpr int kUnitsPerEm = 2048;
}  // namespace

QFont ArialBlackFont(int pixelHeight, int averageWidth) {
    // The one place that decides what stands in for "Arial Black": the heaviest
    // cut of the Arial twin.
    QFont font("Liberation Sans");
    font.setFamilies(QStringList() << "Liberation Sans"
                                   << "Arial"
                                   << "DejaVu Sans");
    font.setWeight(QFont::Black);
    return Sized(font, pixelHeight, averageWidth);
}

QFont GraphTextFont() {
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(13);
    return font;
}

namespace {

// A glyph's filled outline: where its pixels lie, in the painter's coordinates,
// and the image of them in one pen.
struct FilledGlyph {
    QRect ink;
    QImage image;
};
// A glyph (the text empty) or a whole text (glyph 0) at one place on the
// device, in one pen.
using GlyphKey = std::tuple<QString, quint32, qreal, qreal, QRgb>;

// What the panels' paints ask of a font again and again, measured once per font
// (few, and equal fonts mostly share their data; paints run on the GUI thread only).
struct FontFacts {
    QFont font;
    qreal ascent;                   // where a cell's baseline lies
    int height;                     // a cell's height in whole pixels
    int drop = -1;                  // StandInDrop, -1 until measured
    QHash<QString, QRect> reaches;  // TextReach by text
    QHash<QString, QList<QGlyphRun>> runs;
    std::optional<TextSpeller> speller;
    // Glyphs drawn as outlines, filled once per place on the device and pen.
    std::map<GlyphKey, FilledGlyph> glyphs;
};

FontFacts& FactsOf(const QFont& font) {
    static std::vector<FontFacts> fonts;
    const auto known = std::find_if(fonts.begin(), fonts.end(),
                                    [&font](const FontFacts& f) { return f.font == font; });
    if (known != fonts.end()) return *known;
    if (fonts.size() >= 16) fonts.clear();
    fonts.push_back(FontFacts{
        font, QFontMetricsF(font).ascent(), QFontMetrics(font).height(), -1, {}, {}, {}, {}});
    return fonts.back();
}

// What `make` gives for `text`, made once and kept in `known` (up to 2048 texts:
// a slow signal shows some hundreds of readings over and over).
template <class T, class Make>
const T& KeptFor(QHash<QString, T>& known, const QString& text, Make make) {
    const auto it = known.constFind(text);
    if (it != known.constEnd()) return *it;
    if (known.size() >= 2048) known.clear();
    return *known.insert(text, make());
}

int DropOf(FontFacts& facts) {
    const QFont& font = facts.font;
    if (font.weight() != QFont::Black || font.pixelSize() <= 0) return 0;
    if (facts.drop < 0) {
        const int wanted = (font.pixelSize() * kBlackAscentUnits + kUnitsPerEm / 2) / kUnitsPerEm;
        facts.drop = qMax(0, wanted - QFontMetrics(font).ascent());
    }
    return facts.drop;
}
}  // namespace

int StandInDrop(const QFont& font) {
    if (font.weight() != QFont::Black || font.pixelSize() <= 0) return 0;
    return DropOf(FactsOf(font));
}

namespace {

// `text`'s glyphs as laid out with its cell's top-left corner at (0, 0), shaped
// once per font and text: the panels draw few texts again and again, and shaping
// is most of what drawing one costs. A new text of printable ASCII is placed from
// its pairs' shaping.
const QList<QGlyphRun>& RunsOf(FontFacts& facts, const QString& text) {
    return KeptFor(facts.runs, text, [&] {
        if (!facts.speller) facts.speller.emplace(facts.font);
        QList<quint32> glyphs;
        QList<QPointF> positions;
        if (facts.speller->Spell(text, QPointF(0, facts.ascent), glyphs, positions)) {
            QGlyphRun run;
            run.setRawFont(facts.speller->RawFont());
            run.setGlyphIndexes(glyphs);
            run.setPositions(positions);
            return QList<QGlyphRun>{run};
        }
        QTextLayout layout(text, facts.font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        return layout.glyphRuns();
    });
}

// Where a text may set pixels when drawn with its cell's top-left corner at
// (0, 0): the glyphs' bounds and the advance box, widened for antialiasing.
QRect TextReach(FontFacts& facts, const QString& text) {
    return KeptFor(facts.reaches, text, [&] {
        QRectF ink;
        for (const QGlyphRun& run : RunsOf(facts, text)) {
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype i = 0; i < glyphs.size(); ++i)
                ink |= run.rawFont().boundingRect(glyphs[i]).translated(positions[i]);
        }
        const std::optional<qreal> width = facts.speller->Width(text);
        const int advance =
            width ? qCeil(*width) : QFontMetrics(facts.font).horizontalAdvance(text);
        return (ink.toAlignedRect() | QRect(0, 0, advance, facts.height)).adjusted(-3, -3, 3, 3);
    });
}

// Qt fills the outlines of glyphs over this size on every draw instead of keeping
// them rendered, which makes a big reading the dearest text of a repaint.
constexpr int kLargestCachedGlyph = 64;

// `outline`'s pixels in `pen`, filled on a canvas from the device's origin through
// the painter's own transform, so that every point is rounded as it is there.
std::optional<FilledGlyph> Fill(const QPainterPath& outline, const QTransform& device, QPoint shift,
                                QRgb pen) {
    const QRect ink = outline.boundingRect().toAlignedRect();
    const QRect onDevice = ink.translated(shift);
    // Qt's filling depends on where on the device it happens, not only on the
    // fraction: the canvas starts at the device's origin, and is kept small.
    constexpr qint64 kMostCanvasPixels = 4'000'000;
    if (onDevice.left() < 0 || onDevice.top() < 0 ||
        qint64{onDevice.right() + 1} * (onDevice.bottom() + 1) > kMostCanvasPixels)
        return std::nullopt;
    QImage canvas(onDevice.right() + 1, onDevice.bottom() + 1, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter glyph(&canvas);
        glyph.setRenderHint(QPainter::Antialiasing);
        glyph.setTransform(device);
        glyph.fillPath(outline, QColor::fromRgba(pen));
    }
    return FilledGlyph{ink, canvas.copy(onDevice)};
}

// Draws a big text from kept pixels: each glyph's filled once for its place on
// the device and its pen, or the whole text's where glyphs share pixels. Each is
// filled as Qt fills a text's outline, at the same device coordinates: over a
// black ground the pixels are the ones drawing the text sets. Qt's own filling of
// these outlines shifts edges by a few levels with what other sizes of the face
// loaded before; the kept pixels do not. False when the painter's transform is
// more than a whole-pixel move.
bool DrawOutlineText(QPainter& painter, FontFacts& facts, const QPointF& topLeft,
                     const QString& text) {
    const QTransform device = painter.deviceTransform();
    if (device.type() > QTransform::TxTranslate) return false;
    const QPoint shift(qRound(device.dx()), qRound(device.dy()));
    if (QPointF(shift) != QPointF(device.dx(), device.dy())) return false;
    if (facts.glyphs.size() >= 1024) facts.glyphs.clear();
    const QRgb pen = painter.pen().color().rgba();
    const QList<QGlyphRun>& runs = RunsOf(facts, text);
    auto outlineOf = [](const QGlyphRun& run, qsizetype i, const QPointF& at) {
        return run.rawFont().pathForGlyph(run.glyphIndexes()[i]).translated(at);
    };
    auto draw = [&painter](const FilledGlyph& glyph) {
        painter.drawImage(glyph.ink.topLeft(), glyph.image);
    };

    QVarLengthArray<const FilledGlyph*, 16> placed;
    bool apart = true;
    for (const QGlyphRun& run : runs) {
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < positions.size() && apart; ++i) {
            const QPointF at = topLeft + positions[i];
            const GlyphKey key{
                {}, run.glyphIndexes()[i], at.x() + shift.x(), at.y() + shift.y(), pen};
            auto it = facts.glyphs.find(key);
            if (it == facts.glyphs.end()) {
                const std::optional<FilledGlyph> filled =
                    Fill(outlineOf(run, i, at), device, shift, pen);
                if (!filled) return false;
                it = facts.glyphs.emplace(key, *filled).first;
            }
            for (const FilledGlyph* other : placed)
                if (other->ink.intersects(it->second.ink)) apart = false;
            placed.append(&it->second);
        }
    }
    if (apart) {
        for (const FilledGlyph* glyph : placed) draw(*glyph);
        return true;
    }
    const GlyphKey key{text, 0, topLeft.x() + shift.x(), topLeft.y() + shift.y(), pen};
    auto it = facts.glyphs.find(key);
    if (it == facts.glyphs.end()) {
        QPainterPath whole;
        whole.setFillRule(Qt::WindingFill);
        for (const QGlyphRun& run : runs) {
            const QList<QPointF> positions = run.positions();
            for (qsizetype i = 0; i < positions.size(); ++i)
                whole.addPath(outlineOf(run, i, topLeft + positions[i]));
        }
        const std::optional<FilledGlyph> filled = Fill(whole, device, shift, pen);
        if (!filled) return false;
        it = facts.glyphs.emplace(key, *filled).first;
    }
    draw(it->second);
    return true;
}

}  // namespace

void DrawCellText(QPainter& painter, int x, int y, const QString& text) {
    // Found once: comparing fonts is dear.
    FontFacts& facts = FactsOf(painter.font());
    const int top = y + DropOf(facts);
    // Laying out a text is the dear part of a small repaint: a text wholly
    // outside the area repainted is left alone.
    if (painter.hasClipping() &&
        !painter.clipRegion().intersects(TextReach(facts, text).translated(x, top)))
        return;
    if (painter.font().pixelSize() > kLargestCachedGlyph &&
        painter.testRenderHint(QPainter::TextAntialiasing) &&
        painter.pen().style() == Qt::SolidLine)
        if (DrawOutlineText(painter, facts, QPointF(x, top), text)) return;
    for (const QGlyphRun& run : RunsOf(facts, text)) painter.drawGlyphRun(QPointF(x, top), run);
}

namespace {
// The glyphs of `text` shaped alone, when they are of one font and one run.
std::optional<QGlyphRun> ShapedAlone(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() != 1) return std::nullopt;
    return runs.front();
}
}  // namespace

TextSpeller::TextSpeller(const QFont& font) : m_font(font), m_raw(QRawFont::fromFont(font)) {
    // Readings, counts and times are made of these: shaped now, so that the
    // first readings are drawn as cheaply as the later ones.
    const QString common = QStringLiteral("0123456789.-:/ ");
    for (const QChar a : common)
        for (const QChar b : common) Step(a, b);
}

const TextSpeller::Glyph* TextSpeller::CharOf(QChar c) {
    const int at = c.unicode() - kFirst;
    if (at < 0 || at >= kCount) return nullptr;
    std::optional<Glyph>& known = m_chars[static_cast<std::size_t>(at)];
    if (!known) {
        Glyph g;
        const std::optional<QGlyphRun> run = ShapedAlone(QString(c), m_font);
        // A glyph at the line's start, of the font's own face (not a fallback's).
        if (run && run->rawFont() == m_raw && run->glyphIndexes().size() == 1 &&
            run->positions().front().x() == 0) {
            g.index = run->glyphIndexes().front();
            g.advance = QFontMetricsF(m_font).horizontalAdvance(QString(c));
            g.plain = true;
        }
        known = g;
    }
    return known->plain ? &*known : nullptr;
}

std::optional<qreal> TextSpeller::Step(QChar a, QChar b) {
    const Glyph* first = CharOf(a);
    const Glyph* second = CharOf(b);
    if (!first || !second) return std::nullopt;
    if (m_steps.empty()) m_steps.assign(kCount * kCount, kUnshaped);
    float& known =
        m_steps[static_cast<std::size_t>((a.unicode() - kFirst) * kCount + (b.unicode() - kFirst))];
    if (known == kUnshaped) {
        known = std::numeric_limits<float>::quiet_NaN();
        const QString pair = QString(a) + b;
        const std::optional<QGlyphRun> run = ShapedAlone(pair, m_font);
        if (run && run->rawFont() == m_raw &&
            run->glyphIndexes() == QList<quint32>{first->index, second->index}) {
            const QList<QPointF> at = run->positions();
            const qreal step = at[1].x() - at[0].x();
            // A kerned pair is plain too, when its width is its step and the
            // second's advance: the step carries the kerning.
            if (at[0].x() == 0 && at[0].y() == at[1].y() &&
                QFontMetricsF(m_font).horizontalAdvance(pair) == step + second->advance &&
                static_cast<float>(step) == step)
                known = static_cast<float>(step);
        }
    }
    if (std::isnan(known)) return std::nullopt;
    return qreal{known};
}

template <class Visit>
std::optional<qreal> TextSpeller::Walk(const QString& text, Visit visit) {
    qreal x = 0;
    qreal width = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const Glyph* g = CharOf(text[i]);
        if (!g) return std::nullopt;
        if (i > 0) {
            const std::optional<qreal> step = Step(text[i - 1], text[i]);
            if (!step) return std::nullopt;
            x += *step;
        }
        visit(g->index, x);
        width = x + g->advance;
    }
    return width;
}

std::optional<qreal> TextSpeller::Spell(const QString& text, QPointF origin, QList<quint32>& glyphs,
                                        QList<QPointF>& positions) {
    const qsizetype had = glyphs.size();
    const std::optional<qreal> width = Walk(text, [&](quint32 glyph, qreal x) {
        glyphs.append(glyph);
        positions.append(origin + QPointF(x, 0));
    });
    if (!width) {
        glyphs.resize(had);
        positions.resize(had);
    }
    return width;
}

std::optional<qreal> TextSpeller::Width(const QString& text) {
    return Walk(text, [](quint32, qreal) {});
}

void TextSpeller::Draw(QPainter& painter, const QList<quint32>& glyphs,
                       const QList<QPointF>& positions) const {
    if (glyphs.isEmpty()) return;
    QGlyphRun run;
    run.setRawFont(m_raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    painter.drawGlyphRun(QPointF(), run);
}

}  // namespace mivora::ui
