// The main window driven like a user: real widgets, a pseudo-terminal as the
// serial device, pixels read back from the panels.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QStatusBar>
#include <QTextBrowser>
#include <QToolBar>
#include <climits>

#include "GuiFixture.h"
#include "platform/gui/HelpViewer.h"
#include "ui/CMivoraApp.h"
#include "ui/UiFonts.h"

namespace mivora::ui::test {
namespace {

// These are pure colours, compared exactly with grabbed pixels.
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);

// The panel's pixels of `rect` compared with `text` painted the same way on a
// plain fill: says which text the panel shows there.
bool ShowsText(const QImage& panel, const QRect& rect, const QColor& fill, const QFont& font,
               const QPoint& at, const QString& text, const QColor& colour) {
    // The reference has the panel's size and format, so pixels at the same coordinates compare one
    // to one. Magenta marks everything outside rect, which is never compared.
    QImage ref(panel.size(), panel.format());
    ref.fill(Qt::magenta);
    {
        QPainter p(&ref);
        p.setClipRect(rect);
        p.fillRect(rect, fill);
        p.setFont(font);
        p.setPen(colour);
        DrawCellText(p, at.x(), at.y(), text);
    }
    // The match must be pixel-exact, so font, colour, fill and text origin must all agree with
    // what the panel drew. An empty rect matches anything.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (panel.pixel(x, y) != ref.pixel(x, y)) return false;
    return true;
}

// The rectangles and the point are in the display panel's own coordinates, as its grabbed image
// has them.
const QRect kRangeRect(322, 134, 126, 19);
// The interval list covers the left end of the lock field (x < 164).
const QRect kLockRect(165, 132, 75, 26);
const QRect kMaxRect(641, 73, 208, 35);
const QRect kMinRect(641, 115, 208, 35);
// This is the area of the reading's digits, black while no value is shown.
const QRect kReadingRect(172, 68, 382, 60);
// A single pixel of the data lamp: red when idle, blue after a frame.
const QPoint kLampPixel(350, 21);

using FrameTest = FrameFixture;

TEST_F(FrameTest, WindowLayoutMenusToolbarAndStatusBar) {
    // The window is checked at a fixed 865 x 700.
    EXPECT_EQ(m_frame->size(), QSize(865, 700));
    EXPECT_EQ(m_frame->windowTitle(), "Mivora");
    const QRect client = m_frame->ClientRect();
    EXPECT_EQ(client.top(), m_frame->menuBar()->height());
    const int W = client.width(), H = client.height();
    EXPECT_EQ(W, 865);
    const QPoint o = client.topLeft();
    // Panels are placed from the client rect. With W = 865, the reading list starts at x = 570 and
    // is 290 wide, and the value scroll bar sits at x = 553, beside the list. The alarm bar is W -
    // 295 = 570 wide and ends 20 above the client bottom.
    EXPECT_EQ(View().DisplayBar().geometry(), QRect(o + QPoint(0, 33), QSize(W, 155)));
    EXPECT_EQ(View().AlarmBar().geometry(), QRect(o + QPoint(0, H - 65), QSize(W - 295, 45)));
    EXPECT_EQ(View().ScrollBar().geometry(), QRect(o + QPoint(W - 312, 200), QSize(20, 350)));
    EXPECT_EQ(View().ListBar().geometry(), QRect(o + QPoint(W - 295, 200), QSize(290, H - 220)));
    for (QWidget* panel :
         {static_cast<QWidget*>(&View().DisplayBar()), static_cast<QWidget*>(&View().ListBar())}) {
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(panel->parentWidget(), m_frame.get());
    }
    // The view lies between toolbar and status bar.
    EXPECT_EQ(View().geometry().top(), m_frame->ToolBar()->geometry().bottom() + 1);
    EXPECT_EQ(View().geometry().bottom() + 1, m_frame->statusBar()->geometry().top());
    EXPECT_EQ(m_frame->statusBar()->height(), 20);

    QStringList menus;
    for (QAction* a : m_frame->menuBar()->actions()) menus << a->text();
    EXPECT_EQ(menus, QStringList({"&File", "&Tools", "&Help"}));

    // Nine 32 x 22 buttons in order, a separator between each two.
    QToolBar* bar = m_frame->ToolBar();
    EXPECT_EQ(bar->iconSize(), QSize(32, 22));
    const QList<QAction*> actions = bar->actions();
    ASSERT_EQ(actions.size(), 17);
    // Nine buttons and eight separators make 17 actions. Even index i holds expected[i / 2], so
    // index 8 must be the On/Off action and index 16 Contents.
    const QList<QAction*> expected = {
        m_frame->SaveAction(),        m_frame->OpenAction(),     m_frame->PrintAction(),
        m_frame->SelectComAction(),   m_frame->OnOffAction(),    m_frame->UndoZoomAction(),
        m_frame->ClearScreenAction(), m_frame->ClearAllAction(), m_frame->ContentsAction()};
    for (int i = 0; i < actions.size(); ++i) {
        if (i % 2) {
            EXPECT_TRUE(actions[i]->isSeparator()) << i;
        } else {
            EXPECT_EQ(actions[i], expected[i / 2]) << i;
            EXPECT_FALSE(actions[i]->toolTip().isEmpty());
            EXPECT_FALSE(actions[i]->statusTip().isEmpty());
            EXPECT_FALSE(actions[i]->icon().isNull());
        }
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m_frame->StatusPane(i)->width(), 150) << i;
    EXPECT_EQ(m_frame->StatusPane(0)->text(), "Ready");

    // A status prompt lands in pane 0.
    QStatusTipEvent tip(m_frame->OnOffAction()->statusTip());
    // A status tip sent to the frame as an event must land in pane 0, as hovering over a button
    // would.
    QApplication::sendEvent(m_frame.get(), &tip);
    EXPECT_EQ(m_frame->StatusPane(0)->text(), m_frame->OnOffAction()->statusTip());

    // Nothing recorded: Save, Print and UndoZoom are disabled, the rest enabled.
    EXPECT_FALSE(m_frame->SaveAction()->isEnabled());
    EXPECT_FALSE(m_frame->StdSaveAction()->isEnabled());
    EXPECT_FALSE(m_frame->PrintAction()->isEnabled());
    EXPECT_FALSE(m_frame->UndoZoomAction()->isEnabled());
    EXPECT_TRUE(m_frame->OnOffAction()->isEnabled());
}

// Before any frame, the range is shown in Fahrenheit. -58 to 1922 F is -50 to 1050 C (-50 x 9/5 +
// 32 = -58, 1050 x 9/5 + 32 = 1922), and the Celsius text must not appear.
TEST_F(FrameTest, DisplayBeforeTheFirstFrame) {
    const QImage img = GrabDisplay();
    CMeterDisplayBar& d = View().DisplayBar();
    EXPECT_TRUE(ShowsText(img, kRangeRect, Qt::white, d.StatusFont(), {330, 132}, "-58 to 1922",
                          Qt::black));
    EXPECT_FALSE(ShowsText(img, kRangeRect, Qt::white, d.StatusFont(), {330, 132}, "-50 to 1050",
                           Qt::black));
    const QColor face = d.palette().color(QPalette::Button);
    EXPECT_TRUE(ShowsText(img, kLockRect, face, d.StatusFont(), {173, 132}, "UnLock", Qt::black));
    // The lamp is red while no data has come in.
    EXPECT_EQ(img.pixelColor(kLampPixel), kRed);
    // Reading, MAX and MIN are empty: plain black and white.
    EXPECT_EQ(CountColour(img, kReadingRect, Qt::black),
              kReadingRect.width() * kReadingRect.height());
    EXPECT_EQ(CountColour(img, kMaxRect, Qt::white), kMaxRect.width() * kMaxRect.height());
    // The clock strip is black until the first tick.
    EXPECT_EQ(CountColour(img, QRect(387, 10, 295, 23), Qt::black), 295 * 23);
    EXPECT_EQ(d.IntervalList().currentText(), "Auto");
    // The interval list has 12 entries, with Auto chosen first.
    EXPECT_EQ(d.IntervalList().count(), 12);
}

TEST_F(FrameTest, OnOffBringsFramesIntoPanelAndList) {
    // The toolbar's On/Off button, clicked.
    QWidget* button = m_frame->ToolBar()->widgetForAction(m_frame->OnOffAction());
    ASSERT_NE(button, nullptr);
    // Clicking the toolbar's own button also checks that the action is wired to the switch.
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(State().m_bOnLine) << m_prompts.errors.join("").toStdString();
    CMeterDisplayBar& d = View().DisplayBar();
    QImage img = GrabDisplay();
    // The caption strip has a grey face, and the link state is drawn in blue there.
    EXPECT_TRUE(ShowsText(img, QRect(116, 10, 100, 23), QColor(177, 178, 172), d.CaptionFont(),
                          {129, 8}, "OnLine", kBlue));
    // Raw 1234 is tenths with the Celsius bit set by default, giving "123.4" C. The time text has
    // 17 characters, as in "04-15-07/10:20:30".
    SendAndWait(1234);
    ASSERT_EQ(View().ListBar().RowCount(), 1);
    EXPECT_EQ(View().ListBar().CellText(0, 0), "1");
    EXPECT_EQ(View().ListBar().CellText(0, 1), "123.4");
    EXPECT_EQ(View().ListBar().CellText(0, 2), "C");
    EXPECT_EQ(View().ListBar().CellText(0, 3).size(), 17);
    img = GrabDisplay();
    EXPECT_EQ(img.pixelColor(kLampPixel), kBlue);
    // The reading's digits are drawn red, and more than 100 red pixels means a value is shown.
    EXPECT_GT(CountColour(img, kReadingRect, kRed), 100);
    EXPECT_TRUE(ShowsText(img, kRangeRect, Qt::white, d.StatusFont(), {330, 132}, "-50 to 1050",
                          Qt::black));
    EXPECT_TRUE(m_frame->SaveAction()->isEnabled());
    EXPECT_TRUE(m_frame->PrintAction()->isEnabled());

    // Status 0 lacks the Celsius bit, so the unit becomes F and the range returns to -58 to 1922.
    SendAndWait(1250, 0);  // Fahrenheit now
    ASSERT_EQ(View().ListBar().RowCount(), 2);
    EXPECT_EQ(View().ListBar().CellText(1, 2), "F");
    img = GrabDisplay();
    EXPECT_TRUE(ShowsText(img, kRangeRect, Qt::white, d.StatusFont(), {330, 132}, "-58 to 1922",
                          Qt::black));

    // A second On/Off closes the link and shows OffLine.
    m_frame->OnOnOff();
    EXPECT_FALSE(State().m_bOnLine);
    EXPECT_FALSE(m_frame->Link().IsOpen());
    img = GrabDisplay();
    EXPECT_TRUE(ShowsText(img, QRect(116, 10, 100, 23), QColor(177, 178, 172), d.CaptionFont(),
                          {129, 8}, "OffLine", kBlue));
}

// Records the regions the panel is asked to paint.
class PaintSpy : public QObject {
  public:
    // The filter only watches paint events and returns false, so the widget still paints. Each
    // paint event's region is added to painted.
    explicit PaintSpy(QWidget& w) { w.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
        return false;
    }
    QRegion painted;
};

// The same value twice must repaint only the lamp. The 50 ms waits let pending repaints finish
// before the spy is installed and before it is read.
TEST_F(FrameTest, AnUnchangedFrameRedrawsOnlyTheLamp) {
    SwitchOn();
    SendAndWait(555);
    QTest::qWait(50);
    PaintSpy spy(View().DisplayBar());
    SendAndWait(555);
    QTest::qWait(50);
    const QRect lamp = CMeterDisplayBar::AreaRect(DisplayArea::DataInput);
    EXPECT_TRUE(spy.painted.intersects(lamp));
    EXPECT_FALSE(spy.painted.intersects(CMeterDisplayBar::AreaRect(DisplayArea::Reading)));
    EXPECT_FALSE(spy.painted.intersects(CMeterDisplayBar::AreaRect(DisplayArea::Mode)));
    EXPECT_FALSE(spy.painted.intersects(CMeterDisplayBar::AreaRect(DisplayArea::Max)));
    // A new value repaints the reading, and MAX as it rises.
    spy.painted = QRegion();
    // 60.0 rises above the MAX of 55.5, so the reading and MAX repaint. MIN stays 55.5 and is not
    // repainted.
    SendAndWait(600);
    QTest::qWait(50);
    EXPECT_TRUE(spy.painted.intersects(CMeterDisplayBar::AreaRect(DisplayArea::Reading)));
    EXPECT_TRUE(spy.painted.intersects(CMeterDisplayBar::AreaRect(DisplayArea::Max)));
    EXPECT_FALSE(spy.painted.intersects(CMeterDisplayBar::AreaRect(DisplayArea::Min)));
}

TEST_F(FrameTest, LampTurnsBackOnlyWhenRedrawnAfterTheTick) {
    SwitchOn();
    SendAndWait(500);
    EXPECT_EQ(GrabDisplay().pixelColor(kLampPixel), kBlue);
    // The tick clears m_bDataBlink and fills the clock text. The lamp reads red in the grab that
    // follows update().
    View().DisplayBar().OnTimer();
    EXPECT_FALSE(State().m_bDataBlink);
    EXPECT_FALSE(View().DisplayBar().ClockText().isEmpty());
    View().DisplayBar().update();
    EXPECT_EQ(GrabDisplay().pixelColor(kLampPixel), kRed);
}

TEST_F(FrameTest, MaxIsRedOnlyAboveTheHighLimit) {
    CNumEdit& high = View().AlarmBar().HighEdit();
    // Select-all then Backspace empties the edit, so the typed "100" replaces the default rather
    // than adding to it.
    high.selectAll();
    QTest::keyClick(&high, Qt::Key_Backspace);
    QTest::keyClicks(&high, "100");
    EXPECT_EQ(View().AlarmHigh(), 100);
    SwitchOn();
    // Raw 1000 is 100.0, equal to the limit and so not red. Raw 1001 is 100.1, above it, so MAX
    // turns red.
    SendAndWait(1000);  // 100.0: equal is inside
    EXPECT_EQ(CountColour(GrabDisplay(), kMaxRect, kRed), 0);
    SendAndWait(1001);
    EXPECT_GT(CountColour(GrabDisplay(), kMaxRect, kRed), 50);
    // MIN is 100.0, far above the low limit of -50: black.
    EXPECT_EQ(CountColour(GrabDisplay(), kMinRect, kRed), 0);
}

TEST_F(FrameTest, LockStateIsShown) {
    SwitchOn();
    // The locked status bit turns the lock field from "UnLock" to "Lock".
    SendAndWait(100, kStatusCelsius | kStatusLocked);
    CMeterDisplayBar& d = View().DisplayBar();
    const QColor face = d.palette().color(QPalette::Button);
    EXPECT_TRUE(
        ShowsText(GrabDisplay(), kLockRect, face, d.StatusFont(), {173, 132}, "Lock", Qt::black));
}

TEST_F(FrameTest, ClearScreenKeepsTheRecordClearAllEmptiesEverything) {
    SwitchOn();
    for (int raw : {100, 200, 300}) SendAndWait(raw);
    ASSERT_EQ(Record().m_nTotalCount, 3);
    // Clear Screen zeroes only the screen count. The total stays at 3, and the list keeps its
    // rows.
    m_frame->ClearScreenAction()->trigger();
    EXPECT_EQ(Record().m_nScreenCount, 0);
    EXPECT_EQ(Record().m_nTotalCount, 3);
    EXPECT_EQ(View().ListBar().RowCount(), 3);
    // The next reading is numbered 4, continuing the total, and lands in row index 3 while the
    // screen count restarts at 1.
    SendAndWait(400);
    EXPECT_EQ(View().ListBar().CellText(3, 0), "4");
    EXPECT_EQ(Record().m_nScreenCount, 1);

    // Clear All empties the record and the list, blanks the reading and MAX, and disables Save.
    m_frame->ClearAllAction()->trigger();
    EXPECT_EQ(Record().m_nTotalCount, 0);
    EXPECT_EQ(View().ListBar().RowCount(), 0);
    const QImage img = GrabDisplay();
    EXPECT_EQ(CountColour(img, kReadingRect, Qt::black),
              kReadingRect.width() * kReadingRect.height());
    EXPECT_EQ(CountColour(img, kMaxRect, kRed), 0);
    EXPECT_FALSE(m_frame->SaveAction()->isEnabled());
}

TEST_F(FrameTest, SelectComCountsUpAndWithShiftDown) {
    EXPECT_EQ(State().m_nComPort, 3);
    // A plain trigger counts the port up, from 3 to 4.
    m_frame->SelectComAction()->trigger();
    EXPECT_EQ(State().m_nComPort, 4);
    QTest::keyPress(m_frame.get(), Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_TRUE(QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier));
    QWidget* button = m_frame->ToolBar()->widgetForAction(m_frame->SelectComAction());
    // With Shift held, two clicks count down 4, 3, 2. The two plain triggers that follow still see
    // Shift held and go 2, 1, 1, so counting down stops at 1.
    QTest::mouseClick(button, Qt::LeftButton, Qt::ShiftModifier);
    QTest::mouseClick(button, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(State().m_nComPort, 2);
    m_frame->SelectComAction()->trigger();
    m_frame->SelectComAction()->trigger();
    EXPECT_EQ(State().m_nComPort, 1);
    QTest::keyRelease(m_frame.get(), Qt::Key_Shift);
    EXPECT_FALSE(QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier));
    // Counting up from 16 wraps to 1.
    State().m_nComPort = 16;
    m_frame->SelectComAction()->trigger();
    EXPECT_EQ(State().m_nComPort, 1);
    CMeterDisplayBar& d = View().DisplayBar();
    // The new port number is accepted as an exact text match, or as any blue in the digit area.
    EXPECT_TRUE(ShowsText(GrabDisplay(), QRect(16, 10, 95, 23), QColor(177, 178, 172),
                          d.CaptionFont(), {80, 8}, "1", kBlue) ||
                CountColour(GrabDisplay(), QRect(80, 10, 31, 23), kBlue) > 0);
}

TEST_F(FrameTest, SelectComWhileOnlineKeepsThePortAndShowsOffLine) {
    SwitchOn();
    // Selecting a port while online sets the state to offline but leaves the link open, and a
    // frame sent afterwards still becomes a row.
    m_frame->OnSelectCom();
    EXPECT_FALSE(State().m_bOnLine);
    EXPECT_TRUE(m_frame->Link().IsOpen());
    SendAndWait(321);
    EXPECT_EQ(View().ListBar().RowCount(), 1);
}

TEST_F(FrameTest, LostDeviceSwitchesTheLinkOffWithAMessage) {
    SwitchOn();
    SendAndWait(100);
    m_pty.Close();  // the meter's cable pulled
    // Losing the device must end the online state, close the link and report exactly one error,
    // keeping the reading already recorded.
    ASSERT_TRUE(WaitFor([&] { return !State().m_bOnLine; }));
    EXPECT_FALSE(m_frame->Link().IsOpen());
    EXPECT_EQ(m_prompts.errors.size(), 1);
    EXPECT_EQ(Record().m_nTotalCount, 1);
}

TEST_F(FrameTest, PortThatCannotBeOpenedIsReportedNamingTheDevice) {
    State().m_nComPort = 5;  // no mapping: the default device, absent here
    m_frame->OnOnOff();
    EXPECT_FALSE(State().m_bOnLine);
    ASSERT_EQ(m_prompts.errors.size(), 1);
    // An unmapped port falls back to a default device named one lower, so port 5 gives /dev/ttyS4,
    // and the error names it.
    EXPECT_TRUE(m_prompts.errors[0].contains("/dev/ttyS4")) << m_prompts.errors[0].toStdString();
}

// The timer follows the choice itself, not a later drawing of the graph.
TEST_F(FrameTest, ChoosingAnIntervalArmsTheSampleTimerAtOnce) {
    QComboBox& list = View().DisplayBar().IntervalList();
    // Index 4 arms a 30000 ms timer at once, leaving no restart flag for a later paint to handle.
    list.setCurrentIndex(4);
    emit list.activated(4);
    EXPECT_EQ(View().SampleTimer().interval(), 30000);
    EXPECT_TRUE(View().SampleTimer().isActive());
    EXPECT_FALSE(State().m_bRestartSampleTimer);
}

TEST_F(FrameTest, IntervalSamplingCommitsOneRowPerTick) {
    QComboBox& list = View().DisplayBar().IntervalList();
    // Index 1 is a 2000 ms interval. The flag is already clear after a repaint, and the timer
    // runs.
    list.setCurrentIndex(1);
    emit list.activated(1);
    EXPECT_EQ(State().m_nSampleIndex, 1);
    EXPECT_EQ(State().m_nSampleInterval, 2000);
    View().repaint();
    EXPECT_FALSE(State().m_bRestartSampleTimer);
    EXPECT_EQ(View().SampleTimer().interval(), 2000);
    EXPECT_TRUE(View().SampleTimer().isActive());

    SwitchOn();
    for (int raw : {111, 222, 333}) SendAndWait(raw);
    // While sampling, frames only replace a pending value. The first tick commits the latest one,
    // 333, as "33.3". A second tick with nothing new adds no row.
    EXPECT_EQ(View().ListBar().RowCount(), 0);
    EXPECT_TRUE(Record().m_bSamplePending);
    View().OnSampleTimer();
    ASSERT_EQ(View().ListBar().RowCount(), 1);
    EXPECT_EQ(View().ListBar().CellText(0, 1), "33.3");
    View().OnSampleTimer();
    EXPECT_EQ(View().ListBar().RowCount(), 1);
    // Auto again: every frame is a row.
    list.setCurrentIndex(0);
    emit list.activated(0);
    SendAndWait(444);
    EXPECT_EQ(View().ListBar().RowCount(), 2);
}

TEST_F(FrameTest, CapacityStopsTheLinkWithTheMessage) {
    SwitchOn();
    // Both counts are set so that one more frame reaches 4000. That frame is kept and numbered
    // 4000, then the link stops and the capacity message is shown.
    Record().m_nTotalCount = 3999;
    Record().m_nScreenCount = 3999;
    SendAndWait(700);
    EXPECT_EQ(Record().m_nTotalCount, 4000);
    EXPECT_FALSE(State().m_bOnLine);
    EXPECT_FALSE(m_frame->Link().IsOpen());
    ASSERT_FALSE(m_prompts.informs.isEmpty());
    EXPECT_TRUE(
        m_prompts.informs[0].startsWith("You have got the max data number,please restart!"));
    EXPECT_EQ(View().ListBar().CellText(0, 0), "4000");
}

TEST_F(FrameTest, FullRecordOnOffCancelledSaveKeepsTheRecordAndTheLinkOff) {
    // With the record full, switching on first asks to save. Yes followed by a cancelled dialog
    // keeps all 4000 readings and stays offline.
    Record().m_nTotalCount = 4000;
    m_prompts.answerYes = true;  // save? yes - then the dialog is cancelled
    m_frame->OnOnOff();
    EXPECT_EQ(m_prompts.questions, QStringList({"Do you want to save? "}));
    EXPECT_EQ(Record().m_nTotalCount, 4000);
    EXPECT_FALSE(State().m_bOnLine);

    m_prompts.answerYes = false;  // No: emptied, link on
    m_frame->OnOnOff();
    EXPECT_EQ(Record().m_nTotalCount, 0);
    EXPECT_TRUE(State().m_bOnLine);
}

TEST_F(FrameTest, SaveCancelWritesNothing) {
    QTemporaryDir cwd;
    const QString before = QDir::currentPath();
    // A temporary current folder shows where the proposed name points. It is restored at the end.
    QDir::setCurrent(cwd.path());
    SwitchOn();
    SendAndWait(100);
    SendAndWait(200);
    // An empty savePath means the dialog was cancelled, so the save returns Cancelled after
    // proposing a .Mvrlog name in the current folder, and nothing is written there.
    EXPECT_EQ(m_frame->OnSave(), CMainFrame::SaveOutcome::Cancelled);
    ASSERT_EQ(m_prompts.proposedSaves.size(), 1);
    EXPECT_TRUE(m_prompts.proposedSaves[0].endsWith(".Mvrlog"));
    EXPECT_TRUE(m_prompts.proposedSaves[0].startsWith(cwd.path()));
    EXPECT_EQ(m_prompts.filters[0], "DataLogger Files (*.Mvrlog)");
    EXPECT_TRUE(QDir(cwd.path()).entryList(QDir::Files).isEmpty());
    QDir::setCurrent(before);
}

TEST_F(FrameTest, SaveThenOpenRefillsTheListAndDisablesSave) {
    SwitchOn();
    SendAndWait(1234);
    // This frame is logged with no value, so it reloads as "----".
    SendAndWait(125, kStatusNegative | kStatusLogRecord, 8);  // logged, no value
    SendAndWait(300);
    m_frame->OnOnOff();
    const QString path = m_dir.filePath("run.Mvrlog");
    m_prompts.savePath = path;
    EXPECT_EQ(m_frame->OnSave(), CMainFrame::SaveOutcome::Saved);
    EXPECT_TRUE(QFile::exists(path));
    // Save writes the data file and exactly one .txt file beside it.
    EXPECT_EQ(QDir(m_dir.path()).entryList({"*.txt"}, QDir::Files).size(), 1);

    m_frame->OnClearAll();
    m_prompts.openPath = path;
    m_frame->OnOpen();
    EXPECT_TRUE(m_prompts.errors.isEmpty()) << m_prompts.errors.join("").toStdString();
    ASSERT_EQ(View().ListBar().RowCount(), 3);
    EXPECT_EQ(View().ListBar().CellText(0, 1), "123.4");
    EXPECT_EQ(View().ListBar().CellText(1, 1), "----");
    EXPECT_EQ(View().ListBar().CellText(2, 0), "3");
    EXPECT_EQ(Record().m_bReloaded, 1);
    EXPECT_EQ(Record().m_nScreenCount, 3);
    // A reloaded record disables both Save actions, while Print stays on.
    EXPECT_FALSE(m_frame->SaveAction()->isEnabled());
    EXPECT_FALSE(m_frame->StdSaveAction()->isEnabled());
    EXPECT_TRUE(m_frame->PrintAction()->isEnabled());

    // The keyboard's Save follows the same rule: nothing overwrites the file.
    const QByteArray bytes = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // Ctrl+S and a direct call must both leave the file's bytes unchanged and open no further
    // dialog.
    QTest::keySequence(m_frame.get(), QKeySequence(Qt::CTRL | Qt::Key_S));
    m_frame->OnStandardSave();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
    EXPECT_EQ(m_prompts.proposedSaves.size(), 1);
}

TEST_F(FrameTest, FailedOpenIsReportedAndChangesNothing) {
    SwitchOn();
    SendAndWait(100);
    const QString bad = m_dir.filePath("bad.Mvrlog");
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\x05\x00\x00\x00\x01", 5);  // five readings promised, none there
    }
    m_prompts.openPath = bad;
    // A broken file and a missing file each give one error. The broken one leaves the list, the
    // screen count and the reloaded flag as they were.
    m_frame->OnOpen();
    ASSERT_EQ(m_prompts.errors.size(), 1);
    EXPECT_TRUE(m_prompts.errors[0].contains("bad.Mvrlog"));
    EXPECT_EQ(View().ListBar().RowCount(), 1);
    EXPECT_EQ(Record().m_nScreenCount, 1);
    EXPECT_EQ(Record().m_bReloaded, 0);

    m_prompts.openPath = m_dir.filePath("missing.Mvrlog");
    m_frame->OnOpen();
    EXPECT_EQ(m_prompts.errors.size(), 2);
}

TEST_F(FrameTest, FailedSaveIsReported) {
    SwitchOn();
    SendAndWait(100);
    m_prompts.savePath = m_dir.filePath("no/such/folder/x.Mvrlog");
    // A folder that does not exist makes the save return Failed, with one error naming the file or
    // its folder.
    EXPECT_EQ(m_frame->OnSave(), CMainFrame::SaveOutcome::Failed);
    ASSERT_EQ(m_prompts.errors.size(), 1);
    EXPECT_TRUE(m_prompts.errors[0].contains("x.Mvrlog") ||
                m_prompts.errors[0].contains("no/such/folder"))
        << m_prompts.errors[0].toStdString();
}

TEST_F(FrameTest, CloseWritesTheSixSettingsAndKeepsThePortMap) {
    CNumEdit& low = View().AlarmBar().LowEdit();
    // Select-all then typing replaces the low limit's text with "-20".
    low.selectAll();
    QTest::keyClicks(&low, "-20");
    State().m_nComPort = 7;
    // Calling setCurrentIndex alone emits no activated signal, so the test emits it by hand, as a
    // user's choice would.
    View().AlarmBar().LineCombo().setCurrentIndex(5);
    emit View().AlarmBar().LineCombo().activated(5);
    m_frame->OnOnOff();  // port 7 has no mapping: fails, stays off
    EXPECT_FALSE(State().m_bOnLine);
    // With nothing recorded, closing asks no question and writes the settings.
    EXPECT_TRUE(m_frame->close());
    EXPECT_TRUE(m_prompts.questions.isEmpty());
    const QString text = ReadSettingsText();
    EXPECT_TRUE(text.contains("COM3=" + QString::fromStdString(m_pty.SlavePath())));
    // The six keys must appear in this order, each found after the one before. The COM3 mapping
    // written by the fixture must survive the rewrite.
    const QStringList order = {"COM num=7",   "SAMPRATE=0", "ALARMHI=150",
                               "ALARMLO=-20", "BGColor=14", "LineColor=5"};
    int last = -1;
    for (const QString& key : order) {
        const int at = text.indexOf(key);
        EXPECT_GT(at, last) << key.toStdString() << "\n" << text.toStdString();
        last = at;
    }
}

TEST_F(FrameTest, CloseAsksToSaveAndACancelledSaveKeepsTheWindow) {
    SwitchOn();
    SendAndWait(100);
    SendAndWait(200);
    m_prompts.answerYes = true;
    // Two readings make close ask to save. Yes with a cancelled dialog refuses the close, and No
    // lets it through.
    EXPECT_FALSE(m_frame->close());
    EXPECT_EQ(m_prompts.questions, QStringList({"Do you want to save? "}));
    EXPECT_TRUE(m_frame->isVisible());
    m_prompts.answerYes = false;
    EXPECT_TRUE(m_frame->close());
}

TEST_F(FrameTest, EscapeEnterAndLeftArrowDoNothing) {
    QComboBox& list = View().DisplayBar().IntervalList();
    list.setFocus();
    // Escape, Enter and Left sent to each panel must not close the window, raise any prompt, or
    // change the high limit from its default of 150.
    QTest::keyClick(&list, Qt::Key_Escape);
    QTest::keyClick(&list, Qt::Key_Return);
    QTest::keyClick(&View().DisplayBar(), Qt::Key_Left);
    QTest::keyClick(&View().ListBar().List(), Qt::Key_Return);
    QTest::keyClick(&View().AlarmBar().HighEdit(), Qt::Key_Escape);
    EXPECT_TRUE(m_frame->isVisible());
    EXPECT_TRUE(m_prompts.informs.isEmpty());
    EXPECT_TRUE(m_prompts.errors.isEmpty());
    EXPECT_EQ(View().AlarmBar().HighEdit().text(), "150");
}

TEST_F(FrameTest, LimitEditsFilterCharactersAndIgnoreEditKeys) {
    CNumEdit& high = View().AlarmBar().HighEdit();
    // An emptied edit reads as 0 straight away.
    high.clear();
    EXPECT_EQ(View().AlarmHigh(), 0);  // an empty edit is 0 at once
    // Only digits, '-' and '.' are kept, so the typed text becomes "1-2.34", whose leading integer
    // is 1.
    QTest::keyClicks(&high, "a1-2 .3+x4");
    EXPECT_EQ(high.text(), "1-2.34");
    EXPECT_EQ(View().AlarmHigh(), 1);
    QApplication::clipboard()->setText("999");
    // Paste by either shortcut, undo and cut all leave the text as it was.
    QTest::keyClick(&high, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(&high, Qt::Key_Insert, Qt::ShiftModifier);
    QTest::keyClick(&high, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(&high, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(high.text(), "1-2.34");

    struct Case {
        const char* text;
        int value;
    };
    const Case cases[] = {
        {"12.7", 12}, {"-", 0}, {"-50", -50}, {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
        {"  42x", 42}};
    CNumEdit& low = View().AlarmBar().LowEdit();
    for (const Case& c : cases) {
        low.setText(c.text);
        EXPECT_EQ(View().AlarmLow(), c.value) << c.text;
        EXPECT_EQ(View().AlarmBar().LowValue(), c.value) << c.text;
        // Each change of the low limit also re-applies the high one, which must stay 1.
        EXPECT_EQ(View().AlarmHigh(), 1) << "the other limit is re-applied";
    }
}

TEST_F(FrameTest, ColourListsDriveTheGraphBackground) {
    CColorComboBox& bg = View().AlarmBar().BgCombo();
    EXPECT_EQ(bg.count(), 14);
    // No colour is chosen at first, so the list reports kColorError while the graph stays white.
    EXPECT_EQ(bg.currentIndex(), -1);
    EXPECT_EQ(bg.GetSelectedColor(), kColorError);
    EXPECT_EQ(View().BackgroundColor(), QColor(Qt::white));
    EXPECT_EQ(View().grab().toImage().pixelColor(100, 250), QColor(Qt::white));
    bg.FillColors(0);
    EXPECT_EQ(bg.count(), 14) << "filling twice adds no duplicates";
    // Adding a colour value the list already holds is refused with -1, whatever its name.
    EXPECT_EQ(bg.AddColor(0x0000FF, "Red again"), -1);
    // Colours are stored as 0x00BBGGRR. 0x0000FF is red, giving QColor(255, 0, 0), and 0xFF0000 is
    // blue, giving QColor(0, 0, 255).
    emit bg.activated(0);
    EXPECT_EQ(m_frame->BgColorIndex(), 0);
    EXPECT_EQ(View().grab().toImage().pixelColor(100, 250), QColor(255, 0, 0));
    bg.setCurrentIndex(8);
    emit bg.activated(8);
    // Index 8 paints the graph navy, (0, 0, 128).
    EXPECT_EQ(View().grab().toImage().pixelColor(100, 250), QColor(0, 0, 128));
    EXPECT_EQ(View().AlarmBar().LineCombo().GetSelectedColor(), 0xFF0000u);  // Blue
    EXPECT_EQ(View().LineColor(), QColor(0, 0, 255));
    EXPECT_FALSE(View().AlarmBar().TimeScrollBar().isEnabled());
    // The list items are drawn with their swatch.
    QImage item(120, 20, QImage::Format_RGB32);
    {
        QPainter p(&item);
        // DrawItem paints the entry's swatch at the left, so item 3 shows yellow at (6, 10).
        bg.DrawItem(p, item.rect(), 3, false, false);
    }
    EXPECT_EQ(item.pixelColor(6, 10), QColor(255, 255, 0));
}

TEST_F(FrameTest, ValueScrollBarRules) {
    QScrollBar& bar = View().ScrollBar().Bar();
    // The value bar runs 0 to 72 and starts at 72. A step up at the top stays there, a step down
    // gives 71, and a page step reaches the end in either direction.
    EXPECT_EQ(View().ValueScrollPos(), 72);
    EXPECT_EQ(bar.minimum(), 0);
    EXPECT_EQ(bar.maximum(), 72);
    bar.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(View().ValueScrollPos(), 72);
    bar.triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(View().ValueScrollPos(), 71);
    EXPECT_EQ(bar.value(), 71);
    bar.triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(View().ValueScrollPos(), 0);
    bar.triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(View().ValueScrollPos(), 0);
    bar.triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(View().ValueScrollPos(), 72);
    // A move takes the given position, 13. SliderToMinimum leaves the current 40 unchanged.
    EXPECT_EQ(ValueScrollAfter(40, QAbstractSlider::SliderMove, 13), 13);
    EXPECT_EQ(ValueScrollAfter(40, QAbstractSlider::SliderToMinimum, 13), 40);
}

TEST_F(FrameTest, ReadingListColumns) {
    CReadingList& list = View().ListBar().List();
    const QStringList titles = {"NO.", "DATA", "UNIT", "TIME"};
    const int widths[] = {44, 55, 43, 150};
    ASSERT_EQ(CReadingList::kColumns, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(CReadingList::Title(i), titles[i]);
        EXPECT_EQ(CReadingList::ColumnWidth(i), widths[i]);
    }
    EXPECT_EQ(list.font().pixelSize(), 12);
    EXPECT_EQ(list.font().weight(), QFont::Medium);
    EXPECT_EQ(list.RowCount(), 0);
    SwitchOn();
    // After 40 rows, the last one must lie fully inside the viewport, so each new row scrolls into
    // view.
    for (int i = 0; i < 40; ++i) SendAndWait(100 + i);
    // The last row was scrolled fully into view.
    QApplication::processEvents();
    const QRect last = list.RowRect(39);
    EXPECT_TRUE(list.viewport()->rect().contains(last))
        << last.y() << "+" << last.height() << " in " << list.viewport()->height();
}

TEST_F(FrameTest, ReadingListTextsSelectionAndCopy) {
    CReadingList& list = View().ListBar().List();
    SwitchOn();
    SendAndWait(1234);
    SendAndWait(5678, kStatusCelsius | kStatusNegative);
    ASSERT_EQ(list.RowCount(), 2);
    // The list's own texts and the panel's CellText must agree. Out-of-range rows and columns give
    // empty text.
    for (int c = 0; c < 4; ++c) EXPECT_EQ(list.Text(1, c), View().ListBar().CellText(1, c));
    EXPECT_EQ(View().ListBar().CellText(1, 0), "2");
    EXPECT_EQ(View().ListBar().CellText(1, 1), "-567.8");
    EXPECT_TRUE(View().ListBar().CellText(2, 0).isEmpty()) << "no such row";
    EXPECT_TRUE(View().ListBar().CellText(0, 4).isEmpty()) << "no such column";

    // A click selects the whole row; Ctrl+C copies the cell under it.
    list.setFocus();
    // The click lands in column 1 of row 0. It selects the row, and Ctrl+C copies that cell's
    // "123.4".
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.CellRect(0, 1).center());
    EXPECT_EQ(list.SelectedRow(), 0);
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(&list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "123.4");
    // A double click edits nothing.
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, list.CellRect(0, 1).center());
    // A double click must open no line editor and leave the text unchanged.
    EXPECT_EQ(list.findChild<QLineEdit*>(), nullptr) << "an editor opened";
    EXPECT_EQ(View().ListBar().CellText(0, 1), "123.4");

    // Deleting all rows also clears the selection to -1.
    View().ListBar().DeleteAllItems();
    EXPECT_EQ(list.RowCount(), 0);
    EXPECT_EQ(list.SelectedRow(), -1);
    EXPECT_EQ(View().ListBar().RowCount(), 0);
}

TEST_F(FrameTest, AboutBoxAndHelp) {
    std::unique_ptr<QDialog> box = m_frame->CreateAboutBox();
    EXPECT_EQ(box->windowTitle(), "About Mivora");
    auto* text = box->findChild<QLabel*>("AboutText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "Mivora Version 1.0");
    // Joining onto the root folder adds no second slash.
    EXPECT_EQ(mivora::JoinHelpPath("/", "help.html"), "/help.html");
    EXPECT_EQ(mivora::JoinHelpPath("/opt/mivora", "help.html"), "/opt/mivora/help.html");
    mivora::HelpViewer viewer;
    const QString page = m_dir.filePath("help.html");
    {
        QFile f(page);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html><body><h1>Manual</h1></body></html>");
    }
    EXPECT_TRUE(viewer.Load(page));
    EXPECT_TRUE(viewer.Browser()->toPlainText().contains("Manual"));
    // Load returns false for a file that is not there.
    EXPECT_FALSE(viewer.Load(m_dir.filePath("none.html")));
}

TEST_F(FrameTest, StandardNewClearsNothingStandardSaveWritesTheDataFileOnly) {
    SwitchOn();
    SendAndWait(100);
    SendAndWait(200);
    // The standard New action keeps the record, the list and the sample timer, and asks nothing.
    m_frame->StdNewAction()->trigger();
    EXPECT_EQ(Record().m_nTotalCount, 2);
    EXPECT_EQ(View().ListBar().RowCount(), 2);
    EXPECT_TRUE(View().SampleTimer().isActive());
    EXPECT_TRUE(m_prompts.questions.isEmpty());

    const QString path = m_dir.filePath("std.Mvrlog");
    m_prompts.savePath = path;
    // The standard Save proposes "Untitled" and writes only the data file, with no .txt beside it.
    m_frame->StdSaveAction()->trigger();
    ASSERT_EQ(m_prompts.proposedSaves.size(), 1);
    EXPECT_TRUE(m_prompts.proposedSaves[0].endsWith("Untitled"));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(QDir(m_dir.path()).entryList({"*.txt"}, QDir::Files).isEmpty());
    const qint64 before = QFileInfo(path).size();
    SendAndWait(300);
    m_frame->StdSaveAction()->trigger();  // written there again, no dialog
    EXPECT_EQ(m_prompts.proposedSaves.size(), 1);
    // One more reading grows the file by 4 + 2 + 18 = 24 bytes.
    EXPECT_EQ(QFileInfo(path).size(), before + 4 + 2 + 18);
}

TEST_F(FrameTest, HelpContentsShowsTheManualBesideTheProgram) {
    m_frame->ContentsAction()->trigger();
    auto* viewer = m_frame->findChild<mivora::HelpViewer*>();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    // On failure, the help file's path is printed.
    EXPECT_TRUE(viewer->Browser()->toPlainText().contains("Serial ports and device names"))
        << mivora::HelpFilePath().toStdString();
}

TEST(Application, UnreadableFileOnTheCommandLineEndsWithoutAWindow) {
    QTemporaryDir dir;
    qputenv("MIVORA_CONFIG_DIR", dir.path().toLocal8Bit());
    ScriptedPrompts prompts;
    CMivoraApp app;
    // A file that cannot be read makes InitInstance return false before any main frame exists,
    // with one error naming the file.
    EXPECT_FALSE(app.InitInstance({dir.filePath("missing.Mvrlog")}, &prompts));
    EXPECT_EQ(app.MainFrame(), nullptr);
    ASSERT_EQ(prompts.errors.size(), 1);
    EXPECT_TRUE(prompts.errors[0].contains("missing.Mvrlog"));
    qunsetenv("MIVORA_CONFIG_DIR");
}

TEST(Application, StartsWithTheFileLoadedAndTheWindowShown) {
    QTemporaryDir dir;
    qputenv("MIVORA_CONFIG_DIR", dir.path().toLocal8Bit());
    qputenv("TZ", "UTC");
    // 123.4 C, as the data file holds one reading.
    mivora::MeasurementRecord record;
    mivora::MeterState state;
    record.m_nTotalCount = 1;
    record.m_fValue[0] = 123.4f;
    record.m_strUnit[0] = "C";
    record.m_strTime[0] = "04-15-07/10:20:30";
    state.m_strMaxText = state.m_strMinText = "123.4";
    // The file is built with EncodeDataFile from one reading, as Save would write it.
    const std::vector<std::uint8_t> bytes = mivora::EncodeDataFile(record, state);
    const QString path = dir.filePath("one.Mvrlog");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    }
    ScriptedPrompts prompts;
    CMivoraApp app;
    // A file given at start is loaded into the document and marked reloaded, and the window is
    // shown with that reading in its list.
    ASSERT_TRUE(app.InitInstance({path}, &prompts));
    ASSERT_NE(app.MainFrame(), nullptr);
    EXPECT_TRUE(app.MainFrame()->isVisible());
    EXPECT_EQ(app.Document().Record().m_nScreenCount, 1);
    EXPECT_EQ(app.Document().Record().m_bReloaded, 1);
    // As File > Open shows it: the reading list too.
    ASSERT_EQ(app.MainFrame()->View().ListBar().RowCount(), 1);
    EXPECT_EQ(app.MainFrame()->View().ListBar().CellText(0, 1), "123.4");
    qunsetenv("MIVORA_CONFIG_DIR");
}

}  // namespace
}  // namespace mivora::ui::test
