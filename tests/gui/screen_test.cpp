// What reaches the screen: the panel's partial redraws read back from the window's
// backing store, not from a fresh grab(); and the controls that change only on
// purpose (focus, wheel, Shift, arrows, the toolbar's docking).
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionToolBar>
#include <QToolBar>
#include <QWheelEvent>
#include <cstdlib>

#include "GuiFixture.h"
#include "record/MeasurementRecord.h"
#include "ui/UiFonts.h"

namespace mivora::ui::test {
namespace {

constexpr int kMode[] = {0, 3, 7, 8};  // EMS, DIF, TK, LOG

// What the window last put on the screen for `widget`: its part of the top-level
// window's backing store, after every pending paint has run.
QImage OnScreen(QWidget& widget) {
    QApplication::processEvents();
    QWidget* top = widget.window();
    const QPoint at = widget.mapTo(top, QPoint(0, 0));
    return QGuiApplication::primaryScreen()
        ->grabWindow(top->winId(), at.x(), at.y(), widget.width(), widget.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The widget painted afresh, whole.
QImage Repainted(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Two pixels alike but for the antialiasing of text drawn through different
// clips, which moves a channel by a few levels; a stale pixel is far off.
bool Alike(QRgb a, QRgb b) {
    constexpr int kAntialiasing = 24;
    return std::abs(qRed(a) - qRed(b)) <= kAntialiasing &&
           std::abs(qGreen(a) - qGreen(b)) <= kAntialiasing &&
           std::abs(qBlue(a) - qBlue(b)) <= kAntialiasing;
}

// Rows of `rect` where the two images differ.
QString Differences(const QImage& a, const QImage& b, const QRect& rect) {
    QStringList rows;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (!Alike(a.pixel(x, y), b.pixel(x, y))) {
                rows << QString("y %1 (x %2)").arg(y).arg(x);
                break;
            }
        }
    }
    return rows.join(", ");
}

// Ink of `text` drawn as the panel draws it at (x, y), on a transparent image.
QRect InkOf(const QFont& font, int x, int y, const QString& text) {
    QImage img(900, 200, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setFont(font);
        p.setPen(Qt::black);
        DrawCellText(p, x, y, text);
    }
    QRect ink;
    for (int py = 0; py < img.height(); ++py)
        for (int px = 0; px < img.width(); ++px)
            if (qAlpha(img.pixel(px, py)) > 0) ink |= QRect(px, py, 1, 1);
    return ink;
}

class ScreenTest : public FrameFixture {
  protected:
    CMeterDisplayBar& Panel() { return View().DisplayBar(); }
    // Everything below the link strip, whose lamp and clock change on their own.
    QRect Body() { return QRect(0, 36, Panel().width(), Panel().height() - 36); }
    void ExpectScreenIsRepaint(const QRect& rect, const char* what) {
        const QImage shown = OnScreen(Panel());
        const QImage fresh = Repainted(Panel());
        EXPECT_EQ(Differences(shown, fresh, rect).toStdString(), "") << what;
        if (qEnvironmentVariableIsSet("SCREEN_TEST_DUMP")) {
            shown.save("/tmp/wt12probe/shown.png");
            fresh.save("/tmp/wt12probe/fresh.png");
        }
    }
};

// The heavy face's glyphs of mode, emissivity, MAX and MIN lie inside the areas
// that are redrawn when those texts change.
TEST_F(ScreenTest, HeavyTextsStayInsideTheirAreas) {
    CMeterDisplayBar& d = Panel();
    struct Case {
        DisplayArea area;
        QPoint at;
        QStringList texts;
    };
    const Case cases[] = {
        {DisplayArea::Mode,
         {65, 94},
         {"EMS", "MAX", "MIN", "DIF", "AVG", "HAL", "LAL", "TK", "LOG"}},
        {DisplayArea::Emissivity, {65, 60}, {"0.95", "1.00", "0.10"}},
        {DisplayArea::Max, {680, 70}, {"1999.9", "-199.9", "1050.0", "0.0"}},
        {DisplayArea::Min, {680, 110}, {"1999.9", "-199.9", "1050.0", "0.0"}},
    };
    for (const Case& c : cases) {
        const QRect area = CMeterDisplayBar::AreaRect(c.area);
        for (const QString& t : c.texts) {
            const QRect ink = InkOf(d.ValueFont(), c.at.x(), c.at.y(), t);
            ASSERT_FALSE(ink.isNull());
            EXPECT_TRUE(area.contains(ink))
                << t.toStdString() << ": ink " << ink.top() << ".." << ink.bottom() << " in "
                << area.top() << ".." << area.bottom();
        }
    }
    // The pixel sizes stay those of the panel's fonts.
    EXPECT_EQ(d.ValueFont().pixelSize(), 30);
    EXPECT_EQ(d.CaptionFont().pixelSize(), 19);
    EXPECT_EQ(d.StatusFont().pixelSize(), 16);
}

// A text drawn from what DrawCellText keeps (its layout; the big face's filled
// glyphs) sets exactly the pixels drawing it afresh sets, in every face of the
// panel, and sets them again whatever was drawn in between.
TEST_F(ScreenTest, TextsDrawnFromWhatIsKeptAreTheTextsDrawnAfresh) {
    CMeterDisplayBar& d = Panel();
    QStringList texts = {"COM",
                         "3",
                         "OnLine",
                         "OffLine",
                         "DataInput",
                         "Emissivity",
                         "DATA",
                         "MAX/MIN",
                         "MAX:",
                         "MIN:",
                         "Time:",
                         "Lock",
                         "UnLock",
                         "Range:",
                         "UNIT:",
                         "C",
                         "F",
                         "-50 to 1050",
                         "-58 to 1922",
                         "EMS",
                         "LOG",
                         "0.95",
                         "   12-12-26  23:59:59",
                         "",
                         " ",
                         "-",
                         "----",
                         "OL"};
    // Readings across the meter's range, every digit in every place.
    for (int tenths = -1999; tenths <= 19999; tenths += 37)
        texts << QString::fromStdString(mivora::FormatReading(static_cast<float>(tenths) / 10));
    struct Face {
        QFont font;
        QColor pen;
        QColor ground;
    };
    const Face faces[] = {{d.ReadingFont(), QColor(255, 0, 0), Qt::black},
                          {d.CaptionFont(), QColor(0, 0, 255), QColor(192, 192, 192)},
                          {d.ValueFont(), Qt::black, Qt::white},
                          {d.StatusFont(), Qt::black, Qt::white},
                          {d.ClockFont(), Qt::yellow, Qt::black}};
    // Round 0 draws every text afresh and then through what DrawCellText keeps, on
    // a painter moved as a widget's is; round 1 draws from what is kept only and
    // must set the same pixels again: the big face's kept glyphs do not drift with
    // what other faces loaded since, as Qt's own filling of its outlines does.
    std::vector<std::size_t> first;
    for (int round = 0; round < 2; ++round) {
        std::size_t n = 0;
        for (const Face& face : faces) {
            for (const QString& text : texts) {
                QImage kept(420, 100, QImage::Format_RGB32);
                kept.fill(face.ground);
                QImage fresh = kept;
                const int top = 10 + StandInDrop(face.font);
                auto paint = [&](QImage& image, bool direct) {
                    QPainter p(&image);
                    p.translate(3, 5);
                    p.setFont(face.font);
                    p.setPen(face.pen);
                    if (direct)
                        p.drawText(QRect(7, top, 2000, 400),
                                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
                    else
                        DrawCellText(p, 7, 10, text);
                };
                if (round == 0) paint(fresh, true);
                paint(kept, false);
                const std::size_t hash =
                    qHashBits(kept.constBits(), static_cast<std::size_t>(kept.sizeInBytes()));
                const std::string what = "\"" + text.toStdString() + "\" in " +
                                         std::to_string(face.font.pixelSize()) + " px";
                if (round == 0) {
                    int differ = 0, most = 0;
                    for (int py = 0; py < kept.height(); ++py)
                        for (int px = 0; px < kept.width(); ++px) {
                            const QRgb a = kept.pixel(px, py), b = fresh.pixel(px, py);
                            if (a == b) continue;
                            ++differ;
                            most = std::max({most, std::abs(qRed(a) - qRed(b)),
                                             std::abs(qGreen(a) - qGreen(b)),
                                             std::abs(qBlue(a) - qBlue(b))});
                        }
                    ASSERT_EQ(differ, 0) << what << ", by up to " << most;
                    first.push_back(hash);
                } else {
                    ASSERT_EQ(hash, first[n]) << what << " changed when drawn again";
                }
                ++n;
            }
        }
    }
}

// A repaint of any small part of the panel, or of the areas a live reading
// changes, gives those pixels exactly as a whole repaint does: texts and fills
// left out of a small repaint never held any of them.
TEST_F(ScreenTest, ASmallRepaintAnywhereGivesTheWholeRepaintsPixels) {
    SwitchOn();
    Send(1234, kStatusCelsius, kMode[1], 47);
    ASSERT_TRUE(WaitFor([&] { return m_frame->Acquisition().FramesApplied() == 1u; }));
    CMeterDisplayBar& d = Panel();
    QImage whole(d.size(), QImage::Format_RGB32);
    d.render(&whole);
    const QColor stale(255, 0, 255);
    int compared = 0;
    for (int y = 0; y < d.height(); y += 5) {
        for (int x = 0; x < d.width(); x += 5) {
            const QRect part(x, y, 5, 5);
            QImage partial = whole;
            {
                QPainter p(&partial);
                p.fillRect(part, stale);
            }
            d.render(&partial, part.topLeft(), QRegion(part));
            for (int py = part.top(); py <= part.bottom() && py < d.height(); ++py)
                for (int px = part.left(); px <= part.right() && px < d.width(); ++px) {
                    ASSERT_EQ(partial.pixel(px, py), whole.pixel(px, py))
                        << "(" << px << ", " << py << ") repainted alone";
                    ++compared;
                }
        }
    }
    EXPECT_EQ(compared, d.width() * d.height());

    // What a live reading repaints, each area alone and together, to their edges.
    const QRect lamp = CMeterDisplayBar::AreaRect(DisplayArea::DataInput);
    const QRect reading = CMeterDisplayBar::AreaRect(DisplayArea::Reading);
    const QRect max = CMeterDisplayBar::AreaRect(DisplayArea::Max);
    const QRect min = CMeterDisplayBar::AreaRect(DisplayArea::Min);
    const QRegion live[] = {
        lamp, reading, max, min, QRegion(lamp) + reading, QRegion(lamp) + reading + max + min};
    for (const QRegion& region : live) {
        QImage partial = whole;
        {
            QPainter p(&partial);
            for (const QRect& r : region) p.fillRect(r, stale);
        }
        d.render(&partial, region.boundingRect().topLeft(), region);
        EXPECT_EQ(partial, whole) << "a repaint of " << region.rectCount() << " areas from "
                                  << region.boundingRect().x() << ", " << region.boundingRect().y();
    }
}

// Mode, emissivity, MAX and MIN redrawn by area only leave nothing stale behind.
TEST_F(ScreenTest, ModeEmissivityAndExtremesLeaveNoStaleRows) {
    SwitchOn();
    OnScreen(Panel());
    const int raw[] = {1234, 987, 1500, 20};
    const int emissivity[] = {95, 10, 100, 47};
    for (int i = 0; i < 4; ++i) {
        Send(raw[i], kStatusCelsius, kMode[i], emissivity[i]);
        ASSERT_TRUE(WaitFor([&] { return m_frame->Acquisition().FramesApplied() == i + 1u; }));
        SCOPED_TRACE(i);
        ExpectScreenIsRepaint(Body(), "after a frame");
    }
    EXPECT_EQ(State().m_strMode, "LOG");
}

// Select COM while online: the panel shows "OffLine" at once.
TEST_F(ScreenTest, SelectComWhileOnlineShowsOffLine) {
    SwitchOn();
    const QRect online = CMeterDisplayBar::AreaRect(DisplayArea::OnLine);
    const QImage before = OnScreen(Panel());
    m_frame->SelectComAction()->trigger();
    ASSERT_FALSE(State().m_bOnLine);
    const QImage after = OnScreen(Panel());
    EXPECT_NE(Differences(before, after, online).toStdString(), "")
        << "the OnLine area was redrawn";
    ExpectScreenIsRepaint(QRect(0, 0, Panel().width(), 36), "after Select COM");
}

// A new unit with an unchanged reading redraws the big unit letter beside it.
TEST_F(ScreenTest, UnitChangeRedrawsTheLetterBesideTheReading) {
    SwitchOn();
    SendAndWait(1300, kStatusCelsius);
    OnScreen(Panel());
    SendAndWait(1300, 0);
    EXPECT_EQ(State().m_strUnitText, "F");
    ExpectScreenIsRepaint(Body(), "130.0 C then 130.0 F");
    SendAndWait(1300, kStatusCelsius);
    ExpectScreenIsRepaint(Body(), "and back to C");
}

// --- controls that change only on purpose -------------------------------------

void Wheel(QWidget& w, int delta) {
    const QPointF at(w.width() / 2.0, w.height() / 2.0);
    QWheelEvent e(at, w.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(&w, &e);
}

TEST_F(ScreenTest, NoComboBoxHasTheFocusAtStart) {
    QWidget* focus = QApplication::focusWidget();
    EXPECT_EQ(qobject_cast<QComboBox*>(focus), nullptr)
        << (focus ? focus->objectName().toStdString() : "none");
    CAlarmColorBar& bar = View().AlarmBar();
    QComboBox& list = Panel().IntervalList();
    // Keys typed at start reach no list.
    QWidget* target = focus ? focus : m_frame.get();
    for (auto key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Y, Qt::Key_B, Qt::Key_Right})
        QTest::keyClick(target, key);
    EXPECT_EQ(bar.LineCombo().currentIndex(), 2);
    EXPECT_EQ(bar.BgCombo().currentIndex(), -1);
    EXPECT_EQ(list.currentIndex(), 0);
    EXPECT_EQ(m_frame->LineColorIndex(), 2);
    EXPECT_TRUE(State().m_bSampleIndexUnset);
}

TEST_F(ScreenTest, WheelTurnsOnlyAFocusedComboBox) {
    CAlarmColorBar& bar = View().AlarmBar();
    QComboBox& list = Panel().IntervalList();
    for (QComboBox* combo : {&list, static_cast<QComboBox*>(&bar.LineCombo())}) {
        SCOPED_TRACE(combo->objectName().toStdString());
        const int before = combo->currentIndex();
        Wheel(*combo, -120);
        Wheel(*combo, -120);
        EXPECT_EQ(combo->currentIndex(), before);
        EXPECT_FALSE(combo->hasFocus()) << "the wheel gives no focus";
    }
    EXPECT_TRUE(State().m_bSampleIndexUnset);
    EXPECT_EQ(m_frame->LineColorIndex(), 2);
    // Chosen on purpose: the focused list turns with the wheel.
    list.setFocus();
    ASSERT_TRUE(WaitFor([&] { return list.hasFocus(); }));
    Wheel(list, -120);
    EXPECT_EQ(list.currentIndex(), 1);
}

// The Shift state is the one of the moment of the command: released while a menu
// had the keyboard, it no longer counts.
TEST_F(ScreenTest, SelectComTakesShiftAtTheCommand) {
    ASSERT_EQ(State().m_nComPort, 3);
    QTest::keyPress(m_frame.get(), Qt::Key_Shift, Qt::ShiftModifier);
    m_frame->SelectComAction()->trigger();
    EXPECT_EQ(State().m_nComPort, 2);
    // The menu opened, Shift let go there.
    QMenu menu;
    menu.addAction("x");
    menu.show();
    QTest::keyRelease(&menu, Qt::Key_Shift);
    menu.hide();
    m_frame->SelectComAction()->trigger();
    EXPECT_EQ(State().m_nComPort, 3);
    // The toolbar button clicked with Shift held counts down.
    QWidget* button = m_frame->ToolBar()->widgetForAction(m_frame->SelectComAction());
    QTest::mouseClick(button, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(State().m_nComPort, 2);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(State().m_nComPort, 3);
}

// Left and Right act on the focused interval list like Up and Down.
TEST_F(ScreenTest, ArrowKeysActOnTheIntervalList) {
    QComboBox& list = Panel().IntervalList();
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_Right);
    EXPECT_EQ(list.currentIndex(), 1);
    EXPECT_EQ(State().m_nSampleIndex, 1);
    EXPECT_FALSE(State().m_bSampleIndexUnset);
    QTest::keyClick(&list, Qt::Key_Right);
    QTest::keyClick(&list, Qt::Key_Right);
    EXPECT_EQ(State().m_nSampleIndex, 3);
    EXPECT_EQ(State().m_nSampleInterval, 10000);
    QTest::keyClick(&list, Qt::Key_Left);
    EXPECT_EQ(list.currentIndex(), 2);
    EXPECT_EQ(State().m_nSampleIndex, 2);
    // At the ends the list stays.
    list.setCurrentIndex(0);
    QTest::keyClick(&list, Qt::Key_Left);
    EXPECT_EQ(list.currentIndex(), 0);
    EXPECT_TRUE(m_prompts.informs.isEmpty());
}

// The toolbar has a gripper and docks on every side; the view and the panels
// keep clear of it.
TEST_F(ScreenTest, ToolBarHasAGripperAndDocksOnEverySide) {
    QToolBar* bar = m_frame->ToolBar();
    EXPECT_TRUE(bar->isMovable());
    EXPECT_EQ(bar->allowedAreas(), Qt::AllToolBarAreas);
    // The gripper takes room before the first button.
    const int handle = bar->style()->pixelMetric(QStyle::PM_ToolBarHandleExtent, nullptr, bar);
    ASSERT_GT(handle, 0);
    QWidget* first = bar->widgetForAction(m_frame->SaveAction());
    EXPECT_GE(first->geometry().left(), handle);

    for (Qt::ToolBarArea area :
         {Qt::LeftToolBarArea, Qt::BottomToolBarArea, Qt::RightToolBarArea, Qt::TopToolBarArea}) {
        SCOPED_TRACE(static_cast<int>(area));
        m_frame->addToolBar(area, bar);
        ASSERT_TRUE(WaitFor([&] {
            return m_frame->toolBarArea(bar) == area && bar->isVisible() &&
                   !View().geometry().intersects(bar->geometry());
        }));
        const bool vertical = area == Qt::LeftToolBarArea || area == Qt::RightToolBarArea;
        EXPECT_EQ(bar->orientation(), vertical ? Qt::Vertical : Qt::Horizontal);
        if (!vertical) {
            EXPECT_EQ(bar->height(), 33);
        }
        // All nine buttons are shown.
        for (QAction* a : bar->actions()) {
            if (a->isSeparator()) continue;
            QWidget* button = bar->widgetForAction(a);
            EXPECT_TRUE(button->isVisible()) << a->text().toStdString();
            EXPECT_TRUE(bar->rect().contains(button->geometry())) << a->text().toStdString();
        }
        // The panels cover no button of the bar.
        for (QWidget* panel :
             {static_cast<QWidget*>(&View().DisplayBar()),
              static_cast<QWidget*>(&View().AlarmBar()), static_cast<QWidget*>(&View().ScrollBar()),
              static_cast<QWidget*>(&View().ListBar())}) {
            EXPECT_FALSE(panel->geometry().intersects(bar->geometry()))
                << panel->objectName().toStdString();
        }
        // The display panel lies over the view's top, as with the bar at the top.
        EXPECT_EQ(View().DisplayBar().geometry().topLeft(), View().geometry().topLeft());
        EXPECT_EQ(View().DisplayBar().width(), View().width());
        EXPECT_EQ(View().AlarmBar().geometry().bottom(), View().geometry().bottom());
    }
    // Back at the top, everything is where it started.
    EXPECT_EQ(View().DisplayBar().geometry().top(), m_frame->ClientRect().top() + 33);
}

// A settings file naming an interval beyond the table: the list shows none, only
// logged entries are recorded, and the index is written back as it was.
class IndexBeyondTheTable : public FrameFixture {
  protected:
    QString ExtraSettings() const override { return "[SAMPRATEInfo]\nSAMPRATE=12\n"; }
};

TEST_F(IndexBeyondTheTable, RecordsOnlyLoggedEntriesAndKeepsTheIndex) {
    EXPECT_EQ(View().DisplayBar().IntervalList().currentIndex(), -1);
    SwitchOn();
    EXPECT_EQ(State().m_nSampleIndex, 12);
    SendAndWait(100);
    SendAndWait(200);
    View().OnSampleTimer();
    EXPECT_EQ(Record().m_nTotalCount, 0);
    EXPECT_EQ(View().ListBar().RowCount(), 0);
    SendAndWait(300, kStatusCelsius | kStatusLogRecord | kStatusLogHasValue, 8);
    EXPECT_EQ(Record().m_nTotalCount, 1);
    View().OnSampleTimer();
    EXPECT_EQ(Record().m_nTotalCount, 1);
    m_frame->OnOnOff();
    EXPECT_TRUE(m_frame->close());
    EXPECT_TRUE(ReadSettingsText().contains("SAMPRATE=12")) << ReadSettingsText().toStdString();
}

}  // namespace
}  // namespace mivora::ui::test
