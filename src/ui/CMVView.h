#pragma once
// The trend graph view: fills the frame between toolbar and status bar, owns
// the four panels (their windows are children of the frame), runs the sample
// timer and decides the Save, Print and UndoZoom command states.
//
// What a graph painter needs:
//   Record()            the measurement record (screen series, counts, extremes)
//   State()             link, latest-frame and sampling state (m_bRubberBand ...)
//   Graph()             the limits as drawn (taken from the alarm bar at every
//                       drawing while m_bAlarmHighFromBar / m_bAlarmLowFromBar
//                       are set), the value window's position, the first
//                       visible reading while zoomed
//   BackgroundColor(), LineColor()   the two colour lists (index 14 = none)
//   paintGraph(QPainter&, QRegion)   the hook every repaint calls
//   Frame().StatusPane(1|2)          the two readout panes
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "graph/GraphDrawing.h"
#include "graph/GraphMouse.h"
#include "graph/GraphState.h"
#include "record/MeasurementRecord.h"
#include "ui/CAlarmColorBar.h"
#include "ui/CGraphScrollBar.h"
#include "ui/CMeterDisplayBar.h"
#include "ui/CReadingListBar.h"
#include "ui/GraphPainter.h"

namespace mivora::ui {

class CMainFrame;
class CMVDoc;

struct ViewSettings {
    int nSampleRate = 0;
    int nAlarmHigh = 150;
    int nAlarmLow = -50;
    int nBgColor = 14;
    int nLineColor = 2;
};

class CMVView : public QWidget {
    Q_OBJECT
    // First, so the panels can reach them while they are built.
    CMainFrame& m_frame;
    CMVDoc& m_doc;

  public:
    CMVView(CMainFrame& frame, CMVDoc& doc, const ViewSettings& settings);
    ~CMVView() override;

    CMainFrame& Frame() { return m_frame; }
    CMVDoc& GetDocument() { return m_doc; }
    mivora::MeasurementRecord& Record();
    const mivora::MeasurementRecord& Record() const;
    mivora::MeterState& State();
    const mivora::MeterState& State() const;

    // Places and shows the panels over the view, in the frame's client coordinates
    // as they are with the toolbar at the top.
    void OnSize();
    // The framework's initial update: layout, then the sample timer.
    void OnInitialUpdate();
    // The document's update of all views: repaint, command states.
    void OnUpdate();
    // The interval list's choice (through the core).
    void SelectInterval(int index);
    // Starts the sample timer anew when the acquisition chose an interval.
    void ArmSampleTimer();
    // Sample timer tick.
    void OnSampleTimer();

    // Command states.
    bool CanSave() const;
    bool CanPrint() const;
    bool CanUndoZoom() const;
    void UpdateCommandStates();

    // Commands the view handles.
    void OnUndoZoom();
    void OnFilePrint();

    // The limits as drawn, the value window's position (0..72) and the first
    // visible reading while zoomed; the graph's state holds them.
    int AlarmHigh() const { return m_graph->m_nAlarmHigh; }
    int AlarmLow() const { return m_graph->m_nAlarmLow; }
    int ValueScrollPos() const { return m_graph->m_nValueScrollPos; }
    int FirstVisible() const { return m_graph->m_nFirstVisible; }
    // The value scroll bar's choice: the graph follows.
    void SetValueScrollPos(int position);

    // The four panels.
    CAlarmColorBar& AlarmBar() { return m_barAlarm; }
    CMeterDisplayBar& DisplayBar() { return m_barDisplay; }
    CGraphScrollBar& ScrollBar() { return m_barScroll; }
    CReadingListBar& ListBar() { return m_barList; }

    // The colours of the two lists; no selection gives white and black.
    QColor BackgroundColor() const;
    QColor LineColor() const;

    QTimer& SampleTimer() { return m_sampleTimer; }

    // The graph: its state, the last drawing computed, and the picture on the
    // screen (the tracking line is drawn into it; the drag rectangle on top).
    mivora::GraphState& Graph() { return *m_graph; }
    const mivora::GraphState& Graph() const { return *m_graph; }
    const mivora::GraphDrawing& LastDrawing() const { return m_drawing; }
    const QImage& Screen() const { return m_screen; }
    // The view's client rectangle, from which the plot is computed.
    mivora::ClientRect ViewClientRect() const;
    // The colours of the two lists as the graph paints them.
    GraphColours CurrentColours() const;
    // Draws the graph now and shows what changed, with `alsoShow`, at once.
    void RedrawNow(const QRect& alsoShow = QRect());
    // Draws the graph now and asks for what changed to be shown.
    void Redraw();
    // Watches a zoom drag; ticks every 10 ms from the press.
    QTimer& DragTimer() { return m_dragTimer; }
    void OnDragWatch();
    // The drag rectangle on the screen, empty when none.
    mivora::IntRect DragBand() const { return m_band; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Paints the graph over `region` of the view; until the graph is drawn, the
    // plot stays the background colour.
    void paintGraph(QPainter& painter, const QRegion& region);

  private:
    // A limit typed in the alarm bar: drawn from now on as typed, with the
    // other limit re-applied from the bar.
    void OnHighLimitTyped(int high, int low);
    void OnLowLimitTyped(int high, int low);
    // One drawing of the graph: computed by the core, painted into m_screen,
    // with its effects on the panels, the status bar and the timers.
    // Returns the view rectangle whose pixels changed.
    QRect DrawGraph();
    // Draws the graph once the events in hand are handled, as a paint would;
    // requests before then are one drawing.
    void ScheduleRedraw();
    void OnQueuedRedraw();
    void ApplyMouseResult(const mivora::MouseResult& r);
    // Shows `rect` of m_screen at once, without drawing the graph again.
    void ShowScreenRect(const QRect& rect);
    QPoint FrameOrigin() const;
    // The rectangle, in the frame's coordinates, the panels are placed in.
    QRect LayoutRect() const;

    // Before the panels, which read it while they are built.
    std::unique_ptr<mivora::GraphState> m_graph;
    // The four panels; declared in their creation order.
    CAlarmColorBar m_barAlarm;
    CMeterDisplayBar m_barDisplay;
    CGraphScrollBar m_barScroll;
    CReadingListBar m_barList;

    QTimer m_sampleTimer;
    mivora::GraphDrawing m_drawing;
    GraphPainter m_painter;
    QImage m_screen;
    QTimer m_dragTimer;
    mivora::IntRect m_band;
    // A drawing is wanted, and one is queued behind the events in hand.
    bool m_redrawWanted = false;
    bool m_redrawQueued = false;
    // What was drawn into m_screen and waits to be shown.
    QRegion m_drawn;
};

}  // namespace mivora::ui
