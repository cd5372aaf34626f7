#include "ui/UiFonts.h"

#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QRect>
#include <QStaticText>
#include <QStringList>
#include <algorithm>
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

// What the panels' paints ask of a font again and again, measured once per font
// (few, and equal fonts mostly share their data; paints run on the GUI thread only).
struct FontFacts {
    QFont font;
    int drop = -1;                  // StandInDrop, -1 until measured
    QHash<QString, QRect> reaches;  // TextReach by text
    QHash<QString, QStaticText> layouts;
};

FontFacts& FactsOf(const QFont& font) {
    static std::vector<FontFacts> fonts;
    const auto known = std::find_if(fonts.begin(), fonts.end(),
                                    [&font](const FontFacts& f) { return f.font == font; });
    if (known != fonts.end()) return *known;
    if (fonts.size() >= 16) fonts.clear();
    fonts.push_back(FontFacts{font, -1, {}, {}});
    return fonts.back();
}

}  // namespace

int StandInDrop(const QFont& font) {
    if (font.weight() != QFont::Black || font.pixelSize() <= 0) return 0;
    FontFacts& facts = FactsOf(font);
    if (facts.drop < 0) {
        const int wanted = (font.pixelSize() * kBlackAscentUnits + kUnitsPerEm / 2) / kUnitsPerEm;
        facts.drop = qMax(0, wanted - QFontMetrics(font).ascent());
    }
    return facts.drop;
}

namespace {

// Where a text may set pixels when drawn with its cell's top-left corner at
// (0, 0): the glyphs' bounds and the advance box, widened for antialiasing.
// Laid out once per font and text.
QRect TextReach(const QFont& font, const QString& text) {
    QHash<QString, QRect>& known = FactsOf(font).reaches;
    const auto it = known.constFind(text);
    if (it != known.constEnd()) return *it;
    if (known.size() >= 512) known.clear();
    const QFontMetrics fm(font);
    const QRect ink = fm.boundingRect(text).translated(0, fm.ascent());
    const QRect reach =
        (ink | QRect(0, 0, fm.horizontalAdvance(text), fm.height())).adjusted(-3, -3, 3, 3);
    known.insert(text, reach);
    return reach;
}

// `text` shaped once for `font`: the panels draw few texts again and again, and
// shaping is most of what drawing one costs.
const QStaticText& LaidOut(const QFont& font, const QString& text) {
    QHash<QString, QStaticText>& known = FactsOf(font).layouts;
    const auto it = known.constFind(text);
    if (it != known.constEnd()) return *it;
    if (known.size() >= 512) known.clear();
    QStaticText laidOut(text);
    laidOut.setTextFormat(Qt::PlainText);
    laidOut.prepare(QTransform(), font);
    return *known.insert(text, laidOut);
}

}  // namespace

void DrawCellText(QPainter& painter, int x, int y, const QString& text) {
    const int top = y + StandInDrop(painter.font());
    // Laying out a text is the dear part of a small repaint: a text wholly
    // outside the area repainted is left alone.
    if (painter.hasClipping() &&
        !painter.clipRegion().intersects(TextReach(painter.font(), text).translated(x, top)))
        return;
    painter.drawStaticText(QPoint(x, top), LaidOut(painter.font(), text));
}

}  // namespace mivora::ui
