/*
 * Builds the alarm strip: two numeric edits for the high and low limits, two colour lists and a
 * horizontal time scroll bar, laid out in two-pixel dialog units. The constructor fills the edits
 * silently. After that, each edit change is forwarded as a limit signal carrying both current
 * values, and each colour choice as an index signal. OnInitDialog must follow construction to fill
 * the colour lists and set their font. Escape, Return and Enter are swallowed on the child
 * controls through the event filter, and on the strip itself through keyPressEvent.
 */
#include "ui/CAlarmColorBar.h"

#include <QKeyEvent>
#include <QPainter>
#include <QSignalBlocker>

#include "ui/ComboFocus.h"
#include "ui/UiFonts.h"

namespace mivora::ui {

namespace {
// Dialog units are two pixels each way.
QRect Du(int x, int y, int w, int h) {
    // Example: Du(180, 10, 28, 11) gives a 56 by 22 pixel rectangle at (360, 20).
    return QRect(x * 2, y * 2, w * 2, h * 2);
}

bool IsSwallowedKey(const QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    // Both Enter keys count, the main one and the keypad one.
    return key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter;
}
}  // namespace

CAlarmColorBar::CAlarmColorBar(QWidget* parent, int alarmHigh, int alarmLow)
    : QWidget(parent),
      m_comboLine(this),
      m_comboBg(this),
      m_editLow(this),
      m_editHigh(this),
      m_scrollBar(Qt::Horizontal, this),
      m_nHighValue(alarmHigh),
      m_nLowValue(alarmLow),
      m_labelHigh("AlarmHI:", this),
      m_labelLow("Lo:", this),
      m_labelBg("BGColor", this),
      m_labelLine("LineColor", this) {
    setObjectName("AlarmBar");
    // Hidden until the view places and shows it.
    hide();
    m_scrollBar.setGeometry(Du(0, 0, 280, 8));
    m_labelHigh.setGeometry(Du(180, 10, 28, 11));
    m_editHigh.setGeometry(Du(208, 9, 30, 12));
    m_labelLow.setGeometry(Du(239, 10, 11, 11));
    m_editLow.setGeometry(Du(250, 9, 30, 12));
    m_comboBg.setGeometry(Du(29, 9, 58, 12));
    m_labelBg.setGeometry(Du(0, 11, 28, 10));
    m_labelLine.setGeometry(Du(89, 11, 32, 10));
    m_comboLine.setGeometry(Du(121, 9, 58, 12));
    m_editHigh.setObjectName("AlarmHigh");
    m_editLow.setObjectName("AlarmLow");
    m_comboBg.setObjectName("BgColor");
    m_comboLine.setObjectName("LineColor");
    m_comboBg.setMaxVisibleItems(14);
    m_comboLine.setMaxVisibleItems(14);
    TurnOnlyWhenFocused(m_comboBg);
    TurnOnlyWhenFocused(m_comboLine);

    // The template fills the edits without raising change notifications.
    {
        // The blockers end at the closing brace, before the textChanged connections below are
        // made.
        const QSignalBlocker b1(m_editHigh), b2(m_editLow);
        m_editHigh.setText(QString::number(m_nHighValue));
        m_editLow.setText(QString::number(m_nLowValue));
    }
    connect(&m_editHigh, &QLineEdit::textChanged, this, &CAlarmColorBar::OnChangeAlarmHigh);
    connect(&m_editLow, &QLineEdit::textChanged, this, &CAlarmColorBar::OnChangeAlarmLow);
    // activated fires only for a user choice, not for the selection FillColors makes in code.
    connect(&m_comboBg, qOverload<int>(&QComboBox::activated), this,
            &CAlarmColorBar::BackgroundChosen);
    connect(&m_comboLine, qOverload<int>(&QComboBox::activated), this, &CAlarmColorBar::LineChosen);
    for (QWidget* w : {static_cast<QWidget*>(&m_editHigh), static_cast<QWidget*>(&m_editLow),
                       static_cast<QWidget*>(&m_comboBg), static_cast<QWidget*>(&m_comboLine)})
        w->installEventFilter(this);
}

void CAlarmColorBar::OnInitDialog(int bgColor, int lineColor) {
    m_fontCombo = ArialFont(11);
    m_comboBg.FillColors(bgColor);
    m_comboLine.FillColors(lineColor);
    m_comboBg.setFont(m_fontCombo);
    m_comboLine.setFont(m_fontCombo);
    m_scrollBar.setEnabled(false);
}

void CAlarmColorBar::OnChangeAlarmHigh() {
    // Each keystroke reparses the whole text, and the other limit is passed as last stored, so
    // listeners always get both.
    m_nHighValue = ParseLimitText(m_editHigh.text().toStdString());
    emit HighLimitTyped(m_nHighValue, m_nLowValue);
}

void CAlarmColorBar::OnChangeAlarmLow() {
    m_nLowValue = ParseLimitText(m_editLow.text().toStdString());
    emit LowLimitTyped(m_nHighValue, m_nLowValue);
}

void CAlarmColorBar::ShowTimeScroll(bool setRange, int max, bool setPos, int pos) {
    // Range and position are set independently; a false flag leaves that property unchanged.
    if (setRange) m_scrollBar.setRange(0, max);
    if (setPos) m_scrollBar.setValue(pos);
}

void CAlarmColorBar::paintEvent(QPaintEvent* /*event*/) {
    // Modal-frame dialog: a raised double border.
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(0, 0, width() - 1, 0);
    p.drawLine(0, 0, 0, height() - 1);
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
    p.drawLine(width() - 1, 0, width() - 1, height() - 1);
}

bool CAlarmColorBar::eventFilter(QObject* watched, QEvent* event) {
    // Only the watched children are filtered here; the strip's own keys go through keyPressEvent.
    if (watched != this && IsSwallowedKey(event)) return true;
    return QWidget::eventFilter(watched, event);
}

void CAlarmColorBar::keyPressEvent(QKeyEvent* event) {
    if (IsSwallowedKey(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace mivora::ui
