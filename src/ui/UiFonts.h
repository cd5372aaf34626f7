#pragma once
// The fonts of the panels. "Arial" is answered by fontconfig (Liberation Sans
// with fonts-liberation2); "Arial Black" has no free twin and is mapped here.
#include <QFont>
#include <QString>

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

}  // namespace mivora::ui
