/*
 * Fits a notice into the label's width each time it paints. FitNotice first tries the font at 100
 * % and then smaller in 5 % steps down to 80 %. If that fails, it shortens the longest
 * space-separated word in the middle, and as a last resort shortens the whole text. CNoticeLabel
 * passes its contents width to FitNotice through Shown() and draws the result itself, so text()
 * keeps the whole notice.
 */
#include "ui/CNoticeLabel.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace mivora::ui {

namespace {

// Counts the tries after full size: step 0 gives 1.0 and step 4 gives 1.0 − 0.05·4 = 0.8.
constexpr int kSteps = 4;  // 95 %, 90 %, 85 %, 80 %
constexpr double kStep = 0.05;

QFont Scaled(const QFont& font, double factor) {
    QFont f = font;
    if (font.pixelSize() > 0) {
        // Pixel sizes are truncated and kept at 1 or more, so 13 px at 0.8 gives 10 px.
        f.setPixelSize(std::max(1, static_cast<int>(font.pixelSize() * factor)));
    } else {
        f.setPointSizeF(font.pointSizeF() * factor);
    }
    return f;
}

}  // namespace

FittedText FitNotice(const QString& text, const QFont& font, int width) {
    FittedText fitted{text, font};
    for (int step = 0; step <= kSteps; ++step) {
        fitted.font = Scaled(font, 1.0 - kStep * step);
        if (QFontMetrics(fitted.font).horizontalAdvance(text) <= width) return fitted;
    }
    // The longest word is most likely a device path: shorten that first, so the
    // sentence around it stays whole.
    const QFontMetrics metrics(fitted.font);
    QStringList words = text.split(QLatin1Char(' '));
    int longest = 0;
    for (int i = 1; i < words.size(); ++i) {
        if (words[i].size() > words[longest].size()) longest = i;
    }
    // The width left for the longest word after the rest of the text is measured at the last (80
    // %) font. For example, width 200, text 260 and word 100 give room 40. Zero or less means the
    // other words alone overflow, so only whole-text shortening is tried.
    const int room =
        width - (metrics.horizontalAdvance(text) - metrics.horizontalAdvance(words[longest]));
    if (room > 0) {
        words[longest] = metrics.elidedText(words[longest], Qt::ElideMiddle, room);
        const QString shortened = words.join(QLatin1Char(' '));
        // A word shortened to one character is only the ellipsis, so that result is rejected in
        // favour of shortening the whole text.
        if (words[longest].size() > 1 && metrics.horizontalAdvance(shortened) <= width) {
            fitted.text = shortened;
            return fitted;
        }
    }
    fitted.text = metrics.elidedText(text, Qt::ElideMiddle, width);
    return fitted;
}

CNoticeLabel::CNoticeLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setMinimumWidth(0);
    // The Ignored horizontal policy lets the layout make the label narrower than its text, which
    // is why painting has to fit the text.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

FittedText CNoticeLabel::Shown() const {
    return FitNotice(text(), font(), contentsRect().width());
}

void CNoticeLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    const FittedText shown = Shown();
    painter.setFont(shown.font);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     shown.text);
}

}  // namespace mivora::ui
