#pragma once
// The fonts of the panels. "Arial" is answered by fontconfig (Liberation Sans
// with fonts-liberation2); "Arial Black" has no free twin and is mapped here.
#include <QFont>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QString>
#include <array>
#include <limits>
#include <optional>
#include <vector>

class QPainter;

namespace mivora::ui {

// `pixelHeight` is the character height in pixels; `averageWidth` (0 for the
// face's own) squeezes or widens the face to that average character width.
QFont ArialFont(int pixelHeight, int averageWidth = 0, int weight = QFont::Normal);
QFont ArialBlackFont(int pixelHeight, int averageWidth = 0);

// The face the graph writes its value labels and reading numbers with: 13 pixels
// of DejaVu Sans Mono, whose digits advance about 7.8 pixels, so texts placed for
// 7.5-pixel characters right-align.
QFont GraphTextFont();

// How many pixels a text in `font` is moved down so that the stand-in for "Arial
// Black" puts its glyphs where that face would: its ascent is 1.1 em, the
// stand-in's smaller. 0 for every other font.
int StandInDrop(const QFont& font);

// Draws `text` with its cell's top-left corner at (x, y), in the painter's font
// and pen, the stand-in moved down by its drop.
void DrawCellText(QPainter& painter, int x, int y, const QString& text);

// Short texts of printable ASCII in one font, placed glyph by glyph where
// shaping places them: each character and each pair of characters is shaped
// once, and a text's glyphs, positions and width follow from its pairs. Shaping
// a text anew is most of what drawing a short one costs.
class TextSpeller {
  public:
    // Shapes the pairs of digits and the signs between them at once.
    explicit TextSpeller(const QFont& font);
    const QFont& Font() const { return m_font; }
    const QRawFont& RawFont() const { return m_raw; }

    // Appends `text`'s glyphs and their positions, for a baseline starting at
    // `origin`, and gives the text's width; nothing (and nothing appended) for a
    // text whose glyphs shaping could place otherwise: a character outside
    // printable ASCII, a ligature, a glyph from another font.
    std::optional<qreal> Spell(const QString& text, QPointF origin, QList<quint32>& glyphs,
                               QList<QPointF>& positions);
    std::optional<qreal> Width(const QString& text);
    // Draws what Spell gave, as drawText draws the text at `origin`.
    void Draw(QPainter& painter, const QList<quint32>& glyphs,
              const QList<QPointF>& positions) const;

  private:
    struct Glyph {
        quint32 index = 0;
        qreal advance = 0;
        bool plain = false;
    };
    static constexpr int kFirst = 0x20;
    static constexpr int kCount = 0x7f - kFirst;
    const Glyph* CharOf(QChar c);
    // How far the second glyph of the pair starts after the first; nothing when
    // shaping places the pair otherwise than its characters alone.
    std::optional<qreal> Step(QChar a, QChar b);
    // Calls visit(glyph, x) for each glyph of a plain text; its width, or nothing.
    template <class Visit>
    std::optional<qreal> Walk(const QString& text, Visit visit);

    QFont m_font;
    QRawFont m_raw;
    std::array<std::optional<Glyph>, kCount> m_chars;
    // Steps of the pairs by their characters: NaN for a pair that is not plain,
    // kUnshaped until shaped (a step is a multiple of 1/64 px, exact in a float).
    static constexpr float kUnshaped = std::numeric_limits<float>::infinity();
    std::vector<float> m_steps;
};

}  // namespace mivora::ui
