#include "ui/CMeterDisplayBar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <ctime>
#include <iterator>

#include "record/TimeText.h"
#include "ui/CMVView.h"
#include "ui/ComboFocus.h"
#include "ui/UiFonts.h"

namespace mivora::ui {

namespace {

const QColor kGrey(177, 178, 172);
const QColor kDarkCyan(95, 158, 160);
const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);
const QColor kYellow(255, 255, 0);

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Group boxes of the panel template, in dialog units (x, y, width, height).
struct DuRect {
    int x, y, w, h;
};
const DuRect kGroupBoxes[] = {
    {280, 29, 145, 49}, {7, 14, 78, 19},    {7, 0, 50, 18},     {109, 0, 83, 18},
    {192, 0, 151, 18},  {85, 14, 194, 19},  {280, 14, 145, 19}, {7, 29, 78, 22},
    {7, 47, 78, 19},    {85, 29, 194, 37},  {7, 62, 34, 16},    {85, 62, 37, 16},
    {122, 62, 37, 16},  {159, 62, 67, 16},  {226, 62, 34, 16},  {260, 62, 19, 16},
    {319, 31, 105, 25}, {319, 52, 105, 25}, {57, 0, 52, 18},
};

bool IsSwallowedKey(const QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

CMeterDisplayBar::CMeterDisplayBar(QWidget* parent, CMVView& view, int intervalIndex)
    : QWidget(parent), m_view(view), m_cmbInterval(this), m_timer(this) {
    setObjectName("DisplayBar");
    hide();
    setAttribute(Qt::WA_OpaquePaintEvent);

    for (const std::string& name : mivora::IntervalNames()) m_cmbInterval.addItem(Q(name));
    m_cmbInterval.setGeometry(82, 132, 82, 24);
    m_cmbInterval.setMaxVisibleItems(12);
    m_cmbInterval.setCurrentIndex(
        intervalIndex >= 0 && intervalIndex < m_cmbInterval.count() ? intervalIndex : -1);
    m_cmbInterval.installEventFilter(this);
    TurnOnlyWhenFocused(m_cmbInterval);
    connect(&m_cmbInterval, qOverload<int>(&QComboBox::activated), this,
            &CMeterDisplayBar::OnSelendokInterval);

    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &CMeterDisplayBar::OnTimer);
    m_timer.start();

    m_fontReading = ArialFont(65);
    m_fontCaption = ArialBlackFont(19);
    m_fontValue = ArialBlackFont(30, 13);
    m_fontStatus = ArialBlackFont(16);
    m_fontClock = ArialFont(27, 14);
}

QRect CMeterDisplayBar::AreaRect(mivora::DisplayArea area) {
    const mivora::AreaRect r = mivora::DisplayAreaRect(area);
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

void CMeterDisplayBar::InvalidateArea(mivora::DisplayArea area) {
    update(AreaRect(area));
}

void CMeterDisplayBar::PaintGroupBoxes(QPainter& p) const {
    const QColor shadow = palette().color(QPalette::Mid);
    const QColor light = palette().color(QPalette::Light);
    p.setBrush(Qt::NoBrush);
    const QRegion repainted = p.clipRegion();
    for (const DuRect& du : kGroupBoxes) {
        // Empty-titled group box: the etched frame starts half a text line down.
        const QRect r(du.x * 2, du.y * 2 + 8, du.w * 2 - 1, du.h * 2 - 9);
        // The frames' lines lie on r's edge, the light one's a pixel inside at the
        // top left and past it at the bottom right: a repaint that touches none of
        // these two-pixel bands leaves them alone.
        const QRect edges[] = {QRect(r.left(), r.top(), r.width() + 1, 2),
                               QRect(r.left(), r.bottom(), r.width() + 1, 2),
                               QRect(r.left(), r.top(), 2, r.height() + 1),
                               QRect(r.right(), r.top(), 2, r.height() + 1)};
        if (std::none_of(std::begin(edges), std::end(edges),
                         [&repainted](const QRect& e) { return repainted.intersects(e); }))
            continue;
        p.setPen(shadow);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(light);
        p.drawRect(r.adjusted(1, 1, 0, 0));
    }
}

void CMeterDisplayBar::paintEvent(QPaintEvent* event) {
    const mivora::MeterState& s = m_view.State();
    QPainter p(this);
    p.setClipRegion(event->region());
    const QRegion& asked = event->region();
    if (PaintScreensOnly(p, asked, s)) return;
    const QColor face = palette().color(QPalette::Button);
    for (const QRect& rect : asked) p.fillRect(rect, face);
    PaintGroupBoxes(p);
    // Drawn in this order: each part covers what lies under it.
    PaintLinkStrip(p, s);
    PaintReading(p, s);
    PaintExtremes(p, s);
    PaintStatusLine(p, s, face);
    p.setFont(m_fontClock);
    p.setPen(kYellow);
    DrawCellText(p, 373, 6, m_strClock);
}

bool CMeterDisplayBar::PaintScreensOnly(QPainter& p, const QRegion& asked,
                                        const mivora::MeterState& s) const {
    // What a live reading changes: the lamp, the reading, MAX and MIN. Each is
    // one opaque fill of its whole area with nothing but its own texts over it,
    // so a repaint inside them paints them alone.
    using Paint = void (CMeterDisplayBar::*)(QPainter&, const mivora::MeterState&) const;
    struct Screen {
        mivora::DisplayArea area;
        Paint paint;
    };
    static const Screen screens[] = {
        {mivora::DisplayArea::DataInput, &CMeterDisplayBar::PaintLamp},
        {mivora::DisplayArea::Reading, &CMeterDisplayBar::PaintReadingScreen},
        {mivora::DisplayArea::Max, &CMeterDisplayBar::PaintMaxScreen},
        {mivora::DisplayArea::Min, &CMeterDisplayBar::PaintMinScreen}};
    QRegion rest = asked;
    for (const Screen& screen : screens) rest -= AreaRect(screen.area);
    if (!rest.isEmpty()) return false;
    for (const Screen& screen : screens)
        if (asked.intersects(AreaRect(screen.area))) (this->*screen.paint)(p, s);
    return true;
}

// A text position is the top-left corner of its cell; the heavy face's glyphs
// stay inside the areas that are redrawn for them.

void CMeterDisplayBar::PaintLinkStrip(QPainter& p, const mivora::MeterState& s) const {
    p.fillRect(116, 10, 100, 23, kGrey);
    p.fillRect(220, 10, 161, 23, kGrey);
    p.fillRect(387, 10, 295, 23, Qt::black);
    p.fillRect(16, 10, 95, 23, kGrey);
    p.setFont(m_fontCaption);
    p.setPen(kBlue);
    DrawCellText(p, 29, 8, "COM");
    DrawCellText(p, 80, 8, QString::number(s.m_nComPort));
    DrawCellText(p, 129, 8, s.m_bOnLine ? "OnLine" : "OffLine");
    DrawCellText(p, 228, 8, "DataInput");
    PaintLamp(p, s);
}

void CMeterDisplayBar::PaintLamp(QPainter& p, const mivora::MeterState& s) const {
    // The DataInput lamp: its whole area.
    p.fillRect(342, 13, 17, 17, s.m_bDataBlink ? kBlue : kRed);
}

void CMeterDisplayBar::PaintReading(QPainter& p, const mivora::MeterState& s) const {
    // Caption bars.
    p.fillRect(16, 38, 150, 25, kDarkCyan);
    p.fillRect(172, 38, 383, 25, kDarkCyan);
    p.fillRect(560, 38, 283, 25, kDarkCyan);
    p.setPen(Qt::white);
    DrawCellText(p, 50, 38, "Emissivity");
    DrawCellText(p, 325, 38, "DATA");
    DrawCellText(p, 656, 38, "MAX/MIN");
    // Emissivity and reading screens.
    p.fillRect(16, 68, 150, 30, Qt::black);
    PaintReadingScreen(p, s);
}

void CMeterDisplayBar::PaintReadingScreen(QPainter& p, const mivora::MeterState& s) const {
    // The reading area whole, and the only texts drawn over it.
    p.fillRect(172, 68, 382, 60, Qt::black);
    p.setFont(m_fontReading);
    p.setPen(kRed);
    DrawCellText(p, 200, 60, Q(s.m_strReading));
    DrawCellText(p, 415, 60, Q(s.m_strUnitText));
}

void CMeterDisplayBar::PaintExtremes(QPainter& p, const mivora::MeterState& s) const {
    PaintMaxScreen(p, s);
    PaintMinScreen(p, s);
    p.setFont(m_fontCaption);
    p.setPen(Qt::black);
    DrawCellText(p, 580, 80, "MAX:");
    DrawCellText(p, 580, 120, "MIN:");
}

// Red beyond a limit; equality counts as inside the limits.
void CMeterDisplayBar::PaintMaxScreen(QPainter& p, const mivora::MeterState& s) const {
    p.fillRect(641, 73, 208, 35, Qt::white);
    p.setFont(m_fontValue);
    p.setPen(static_cast<float>(m_view.AlarmHigh()) < s.m_fDisplayMax ? kRed : QColor(Qt::black));
    DrawCellText(p, 680, 70, Q(s.m_strMaxText));
}

void CMeterDisplayBar::PaintMinScreen(QPainter& p, const mivora::MeterState& s) const {
    p.fillRect(641, 115, 208, 35, Qt::white);
    p.setFont(m_fontValue);
    p.setPen(static_cast<float>(m_view.AlarmLow()) > s.m_fDisplayMin ? kRed : QColor(Qt::black));
    DrawCellText(p, 680, 110, Q(s.m_strMinText));
}

void CMeterDisplayBar::PaintStatusLine(QPainter& p, const mivora::MeterState& s,
                                       const QColor& face) const {
    // Mode and emissivity value.
    p.fillRect(65, 104, 98, 38, face);
    p.setFont(m_fontValue);
    p.setPen(kRed);
    DrawCellText(p, 65, 94, Q(s.m_strMode));
    DrawCellText(p, 65, 60, Q(s.m_strEmissivity));
    p.setFont(m_fontStatus);
    p.setPen(Qt::black);
    DrawCellText(p, 25, 132, "Time:");
    p.fillRect(150, 132, 90, 26, face);
    DrawCellText(p, 173, 132, s.m_bLocked ? "Lock" : "UnLock");
    p.setPen(kBlue);
    DrawCellText(p, 250, 132, "Range:");
    DrawCellText(p, 460, 132, "UNIT:");
    p.fillRect(322, 134, 126, 19, Qt::white);
    p.fillRect(522, 134, 34, 19, Qt::white);
    p.setPen(Qt::black);
    const bool celsius = s.m_strUnitText == "C";
    DrawCellText(p, 530, 132, celsius ? "C" : "F");
    DrawCellText(p, 330, 132, celsius ? "-50 to 1050" : "-58 to 1922");
}

void CMeterDisplayBar::OnTimer() {
    m_strClock = QString::fromStdString(mivora::FormatLocalTime(
        static_cast<mivora::TimeStamp>(std::time(nullptr)), "   %m-%d-%y  %H:%M:%S"));
    // Only the clock strip and the text over it are drawn again.
    const QRect textRect = QFontMetrics(m_fontClock)
                               .boundingRect(m_strClock)
                               .translated(373, 6 + QFontMetrics(m_fontClock).ascent());
    update(QRect(387, 10, 295, 23).united(textRect));
    m_view.State().m_bDataBlink = false;
}

void CMeterDisplayBar::OnSelendokInterval(int index) {
    m_view.SelectInterval(index);
}

void CMeterDisplayBar::keyPressEvent(QKeyEvent* event) {
    if (IsSwallowedKey(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool CMeterDisplayBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_cmbInterval && IsSwallowedKey(event)) return true;
    if (watched == &m_cmbInterval && event->type() == QEvent::KeyPress) {
        // Left and Right step through the list as Up and Down do.
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) {
            QKeyEvent step(QEvent::KeyPress, key->key() == Qt::Key_Left ? Qt::Key_Up : Qt::Key_Down,
                           key->modifiers());
            QApplication::sendEvent(&m_cmbInterval, &step);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace mivora::ui
