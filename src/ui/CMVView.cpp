#include "ui/CMVView.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "ui/CMVDoc.h"
#include "ui/CMainFrame.h"
#include "ui/ReportPrinter.h"

namespace mivora::ui {

CMVView::CMVView(CMainFrame& frame, CMVDoc& doc, const ViewSettings& settings)
    : QWidget(&frame),
      m_frame(frame),
      m_doc(doc),
      m_graph(std::make_unique<mivora::GraphState>()),
      m_barAlarm(&frame, settings.nAlarmHigh, settings.nAlarmLow),
      m_barDisplay(&frame, *this, settings.nSampleRate),
      m_barScroll(&frame, *this),
      m_barList(&frame),
      m_sampleTimer(this),
      m_dragTimer(this) {
    m_graph->m_nAlarmHigh = settings.nAlarmHigh;
    m_graph->m_nAlarmLow = settings.nAlarmLow;
    setObjectName("View");
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    // The view takes the keyboard at start and when clicked, so keys change no
    // list that was not chosen on purpose.
    setFocusPolicy(Qt::ClickFocus);
    setFocus();
    m_barAlarm.OnInitDialog(settings.nBgColor, settings.nLineColor);
    connect(&m_barAlarm, &CAlarmColorBar::HighLimitTyped, this, &CMVView::OnHighLimitTyped);
    connect(&m_barAlarm, &CAlarmColorBar::LowLimitTyped, this, &CMVView::OnLowLimitTyped);
    connect(&m_barAlarm, &CAlarmColorBar::BackgroundChosen, this, &CMVView::OnUpdate);
    connect(&m_barAlarm, &CAlarmColorBar::LineChosen, this, &CMVView::OnUpdate);
    connect(&m_barScroll, &CGraphScrollBar::PositionChosen, this, &CMVView::SetValueScrollPos);
    mivora::MeasurementRecord& r = Record();
    r.m_nScreenCount = 0;
    r.m_nTotalCount = 0;
    r.m_nMaxCount = mivora::kMaxCount;
    r.m_fMax = mivora::kMaxStart;
    r.m_fMin = mivora::kMinStart;
    r.m_fScreenValue[0] = -500.0f;
    connect(&m_sampleTimer, &QTimer::timeout, this, &CMVView::OnSampleTimer);
    m_dragTimer.setInterval(10);
    connect(&m_dragTimer, &QTimer::timeout, this, &CMVView::OnDragWatch);
}

CMVView::~CMVView() = default;

mivora::MeasurementRecord& CMVView::Record() {
    return m_doc.Record();
}
const mivora::MeasurementRecord& CMVView::Record() const {
    return m_doc.Record();
}
mivora::MeterState& CMVView::State() {
    return m_frame.State();
}
const mivora::MeterState& CMVView::State() const {
    return m_frame.State();
}

QRect CMVView::LayoutRect() const {
    // The frame's client area as it is with the toolbar docked at the top, moved
    // and sized with the view: wherever the toolbar is docked, the panels keep
    // their places on the view and clear of the toolbar.
    const QRect view = geometry();
    return QRect(view.left(), view.top() - CMainFrame::kToolBarHeight, view.width(),
                 view.height() + CMainFrame::kToolBarHeight + CMainFrame::kStatusBarHeight);
}

void CMVView::OnSize() {
    const QRect client = LayoutRect();
    const int W = client.width();
    const int H = client.height();
    const QPoint o = client.topLeft();
    auto place = [&o](QWidget& w, int x, int y, int cx, int cy) {
        w.setGeometry(o.x() + x, o.y() + y, cx, cy);
        w.raise();
        w.show();
    };
    place(m_barDisplay, 0, 33, W, 155);
    place(m_barAlarm, 0, H - 65, W - 295, 45);
    place(m_barScroll, W - 312, 200, 20, 350);
    place(m_barList, W - 295, 200, 290, H - 220);
}

void CMVView::resizeEvent(QResizeEvent* /*event*/) {
    OnSize();
}

void CMVView::moveEvent(QMoveEvent* /*event*/) {
    // A toolbar docked elsewhere moves the view without resizing it.
    OnSize();
}

void CMVView::OnInitialUpdate() {
    OnSize();
    m_sampleTimer.start(State().m_nSampleInterval);
    UpdateCommandStates();
}

void CMVView::ScheduleRedraw() {
    m_redrawWanted = true;
    if (m_redrawQueued) return;
    m_redrawQueued = true;
    // A queued call, not a zero timer: it comes before the pending repaint of
    // the panels, so one reading is one paint and one flush of the window.
    QMetaObject::invokeMethod(this, &CMVView::OnQueuedRedraw, Qt::QueuedConnection);
}

void CMVView::OnQueuedRedraw() {
    m_redrawQueued = false;
    if (m_redrawWanted) Redraw();
}

void CMVView::OnUpdate() {
    ScheduleRedraw();
    UpdateCommandStates();
}

void CMVView::SelectInterval(int index) {
    m_frame.Acquire([index](mivora::Acquisition& acq) { acq.SelectInterval(index); });
    ArmSampleTimer();
}

void CMVView::ArmSampleTimer() {
    mivora::MeterState& s = State();
    if (!s.m_bRestartSampleTimer) return;
    if (s.m_nSampleInterval > 0) m_sampleTimer.start(s.m_nSampleInterval);
    s.m_bRestartSampleTimer = false;
}

void CMVView::OnSampleTimer() {
    m_frame.Acquire([](mivora::Acquisition& acq) { acq.OnSampleTick(); });
}

bool CMVView::CanSave() const {
    return Record().m_nTotalCount != 0 && Record().m_bReloaded == 0;
}

bool CMVView::CanPrint() const {
    return Record().m_nScreenCount != 0 || Record().m_nTotalCount != 0;
}

bool CMVView::CanUndoZoom() const {
    return m_graph->g_bNotZoomed == 0;
}

void CMVView::UpdateCommandStates() {
    m_frame.SetCommandStates(CanSave(), CanPrint(), CanUndoZoom());
}

void CMVView::OnUndoZoom() {
    ApplyMouseResult(mivora::OnUndoZoom(*m_graph));
}

void CMVView::OnHighLimitTyped(int high, int low) {
    m_graph->m_bAlarmHighFromBar = 0;
    m_graph->m_nAlarmHigh = high;
    m_graph->m_nAlarmLow = low;
    m_barDisplay.update();
    OnUpdate();
}

void CMVView::OnLowLimitTyped(int high, int low) {
    m_graph->m_bAlarmLowFromBar = 0;
    m_graph->m_nAlarmLow = low;
    m_graph->m_nAlarmHigh = high;
    m_barDisplay.update();
    OnUpdate();
}

void CMVView::SetValueScrollPos(int position) {
    m_graph->m_nValueScrollPos = position;
    ScheduleRedraw();
}

void CMVView::OnFilePrint() {
    if (!CanPrint()) return;
    QString error;
    QString pdf;
    const PrintOutcome outcome = PrintWithDialog(this, Graph(), Record(), "Mivora", &error,
                                                 m_frame.RememberedFolder(), &pdf);
    if (outcome == PrintOutcome::Failed)
        m_frame.Prompts().Error(this, error.isEmpty() ? QString("Printing failed.") : error);
    if (outcome == PrintOutcome::Printed) m_frame.RememberFolder(pdf);
}

QColor CMVView::BackgroundColor() const {
    const ColorRef ref = m_barAlarm.BackgroundRef();
    return ref == kColorError ? QColor(Qt::white) : ColorFromRef(ref);
}

QColor CMVView::LineColor() const {
    const ColorRef ref = m_barAlarm.LineRef();
    return ref == kColorError ? QColor(Qt::black) : ColorFromRef(ref);
}

mivora::ClientRect CMVView::ViewClientRect() const {
    return mivora::ClientRect{0, 0, width(), height()};
}

GraphColours CMVView::CurrentColours() const {
    const ColorRef bg = m_barAlarm.BackgroundRef();
    const ColorRef line = m_barAlarm.LineRef();
    return GraphColoursFor(bg == kColorError ? QColor() : ColorFromRef(bg),
                           line == kColorError ? QColor() : ColorFromRef(line));
}

QPoint CMVView::FrameOrigin() const {
    // The reading numbers are placed in the frame's client coordinates.
    return mapFrom(&m_frame, LayoutRect().topLeft());
}

QRect CMVView::DrawGraph() {
    // This drawing shows any change still waiting to be drawn.
    m_redrawWanted = false;
    if (m_screen.size() != size()) {
        m_screen = QImage(size(), QImage::Format_RGB32);
        m_screen.fill(ButtonFaceColour());
        m_painter.Forget();
    }
    // A tracking line the mouse drew on the screen, which the copy of the new
    // picture replaces; taken before the drawing decides whether it stays.
    const int plotLeft = mivora::ComputePlotRect(ViewClientRect()).left;
    const int screenTrackX = m_graph->g_bTrackFresh ? -1 : m_graph->g_nTrackX - plotLeft;
    mivora::DrawingInputs in;
    in.alarmHighFromBar = m_barAlarm.HighValue();
    in.alarmLowFromBar = m_barAlarm.LowValue();
    const bool zoomed = CanUndoZoom();
    mivora::WidgetOrders orders;
    mivora::ComputeDrawing(*m_graph, ViewClientRect(), Record(), in, m_drawing, orders);
    const mivora::GraphDrawing& d = m_drawing;

    if (orders.setStatusTexts) {
        if (QLabel* pane = m_frame.StatusPane(1))
            pane->setText(QString::fromStdString(orders.statusTime));
        if (QLabel* pane = m_frame.StatusPane(2))
            pane->setText(QString::fromStdString(orders.statusTemp));
    }
    m_barScroll.ShowPosition(orders.valueScrollPos);
    m_barAlarm.ShowTimeScroll(orders.setAlarmScrollRange, orders.alarmScrollMax,
                              orders.setAlarmScrollPos, orders.alarmScrollPos);

    // A drawing of an empty series ends any zoom: UndoZoom follows at once.
    if (zoomed && !CanUndoZoom()) UpdateCommandStates();
    // The window grew while drawing: the next drawing, at once, has the new
    // scale everywhere; this one is not worth painting.
    if (d.repaintRequested) {
        ScheduleRedraw();
        return QRect();
    }
    return m_painter.Update(m_screen, d, CurrentColours(), m_frame.GraphFont(), ButtonFaceColour(),
                            FrameOrigin(), screenTrackX);
}

void CMVView::Redraw() {
    const QRect changed = DrawGraph();
    if (changed.isEmpty()) return;
    m_drawn += changed;
    update(changed);
}

void CMVView::RedrawNow(const QRect& alsoShow) {
    const QRect changed = DrawGraph() | alsoShow;
    if (changed.isEmpty()) return;
    m_drawn += changed;
    repaint(changed);
}

void CMVView::ShowScreenRect(const QRect& rect) {
    m_drawn += rect;
    repaint(rect);
}

void CMVView::paintEvent(QPaintEvent* event) {
    // The picture is drawn where it changes; a paint of what was drawn (or of
    // a mark the mouse set) only copies it out. Any other paint of the whole
    // view (shown, uncovered, resized) draws the graph anew.
    const QRegion asked = event->region();
    const bool drawn = (asked - m_drawn).isEmpty();
    m_drawn = QRegion();
    if (m_screen.size() != size() || (!drawn && (visibleRegion() - asked).isEmpty())) DrawGraph();
    QPainter painter(this);
    paintGraph(painter, asked);
}

void CMVView::paintGraph(QPainter& painter, const QRegion& region) {
    // The drag rectangle is xor'ed in for the copy and out again, so the image
    // keeps only the graph and the tracking line.
    XorDragRect(m_screen, m_band);
    // Rectangle by rectangle: the bounds of far-apart changes would copy
    // everything between them, in threads.
    for (const QRect& rect : region) painter.drawImage(rect.topLeft(), m_screen, rect);
    XorDragRect(m_screen, m_band);
}

namespace {

mivora::Point ToPoint(const QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    return mivora::Point{p.x(), p.y()};
}

}  // namespace

void CMVView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    ApplyMouseResult(mivora::OnLButtonDown(*m_graph, ViewClientRect(), Record(), ToPoint(event)));
}

void CMVView::mouseMoveEvent(QMouseEvent* event) {
    ApplyMouseResult(
        mivora::OnMouseMove(*m_graph, ViewClientRect(), Record(), State(), ToPoint(event)));
}

void CMVView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    ApplyMouseResult(
        mivora::OnLButtonUp(*m_graph, ViewClientRect(), Record(), State(), ToPoint(event)));
}

void CMVView::OnDragWatch() {
    const QPoint cursor = mapFromGlobal(QCursor::pos());
    ApplyMouseResult(mivora::OnDragWatch(*m_graph, ViewClientRect(), State(),
                                         mivora::Point{cursor.x(), cursor.y()}));
}

void CMVView::ApplyMouseResult(const mivora::MouseResult& r) {
    if (!r.handled) return;
    QRect dirty;
    const QColor pen = CurrentColours().trackPen;
    if (r.eraseTrackLine) {
        XorTrackLine(m_screen, r.eraseTrackX, r.trackTop, r.trackBottom, pen);
        dirty |= QRect(r.eraseTrackX, r.trackTop, 1, r.trackBottom - r.trackTop);
    }
    if (r.drawTrackLine) {
        XorTrackLine(m_screen, r.drawTrackX, r.trackTop, r.trackBottom, pen);
        dirty |= QRect(r.drawTrackX, r.trackTop, 1, r.trackBottom - r.trackTop);
    }
    if (r.setReadout) {
        if (QLabel* pane = m_frame.StatusPane(1)) {
            pane->setText(QString::fromStdString(r.pane1));
            pane->repaint();
        }
        if (QLabel* pane = m_frame.StatusPane(2)) {
            pane->setText(QString::fromStdString(r.pane2));
            pane->repaint();
        }
    }
    if (r.drawDragRect) {
        dirty |= ToQRect(m_band);
        m_band = r.dragRectNew;
        dirty |= ToQRect(m_band);
    }
    if (r.eraseDragRect) {
        dirty |= ToQRect(m_band);
        m_band = mivora::IntRect();
    }
    if (!dirty.isEmpty()) ShowScreenRect(dirty);
    if (r.startDragTimer) m_dragTimer.start(10);
    if (r.stopDragTimer) m_dragTimer.stop();
    if (r.disableAlarmScroll) m_barAlarm.DisableTimeScroll();
    if (r.repaint) {
        // The repaint removes whatever band was on the screen.
        const QRect band = ToQRect(m_band);
        m_band = mivora::IntRect();
        RedrawNow(band);
        UpdateCommandStates();
    }
}

}  // namespace mivora::ui
