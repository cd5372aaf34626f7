#pragma once
// The status bar's lasting notice. The bar leaves it little room: a text too wide
// is drawn a little smaller, and only then shortened in the middle; the whole
// text is always its tool tip.
#include <QFont>
#include <QLabel>
#include <QString>

namespace mivora::ui {

struct FittedText {
    QString text;  // as drawn: the whole text, or shortened in the middle with "…"
    QFont font;
};

// `text` in at most `width` pixels: `font`, else the same down to 80 % of its size;
// else at 80 % with its longest word shortened in the middle; else the whole text
// shortened in the middle.
FittedText FitNotice(const QString& text, const QFont& font, int width);

class CNoticeLabel : public QLabel {
    Q_OBJECT
  public:
    explicit CNoticeLabel(QWidget* parent = nullptr);
    // What the label draws at its present width.
    FittedText Shown() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace mivora::ui
