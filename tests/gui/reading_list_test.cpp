// The reading list on its own: its rows and texts, what a new reading costs on
// the screen (the paint events the viewport receives), what reaches the screen
// (the window's backing store against a fresh paint), and the keys and clicks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <memory>
#include <string>

#include "ui/CReadingListBar.h"

namespace mivora::ui::test {
namespace {

constexpr int kRow = CReadingList::kRowHeight;

mivora::ListRow RowAt(int index, const std::string& no = {}) {
    mivora::ListRow row;
    row.index = index;
    row.no = no.empty() ? std::to_string(index + 1) : no;
    row.data = std::to_string(100 + index % 900) + "." + std::to_string(index % 10);
    row.unit = index % 3 == 0 ? "F" : "C";
    row.time = "12-12-26/10:" + std::to_string(10 + index % 50) + ":00";
    return row;
}

// What the window last put on the screen for `w`: its part of the top-level
// window's backing store, which keeps stale pixels that a fresh grab() paints over.
QImage OnScreen(QWidget& w) {
    QApplication::processEvents();
    QWidget* top = w.window();
    const QPoint at = w.mapTo(top, QPoint(0, 0));
    return top->screen()
        ->grabWindow(top->winId(), at.x(), at.y(), w.width(), w.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

std::string Differences(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return "sizes differ";
    int count = 0;
    std::string first;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) == b.pixel(x, y)) continue;
            if (count++ == 0)
                first = " first at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    }
    return count == 0 ? std::string() : std::to_string(count) + " pixels differ" + first;
}

// Pixels of `rect` that are not `background`.
int InkIn(const QImage& image, const QRect& rect, QRgb background) {
    int ink = 0;
    const QRect r = rect & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) ink += image.pixel(x, y) != background;
    return ink;
}

// The paint events a widget receives while it lives.
class PaintRecorder : public QObject {
  public:
    explicit PaintRecorder(QWidget& w) : m_widget(w) { w.installEventFilter(this); }
    ~PaintRecorder() override { m_widget.removeEventFilter(this); }
    QRegion painted;
    int events = 0;

  protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++events;
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }

  private:
    QWidget& m_widget;
};

// A parent that notes the keys the list lets through.
class KeyCatcher : public QWidget {
  public:
    QList<int> keys;

  protected:
    void keyPressEvent(QKeyEvent* event) override { keys << event->key(); }
};

class ReadingListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Away from the list: a pointer an earlier test left over a scroll bar's
        // arrow lights it on the screen but not in a fresh paint.
        QCursor::setPos(0, 0);
        m_parent.setGeometry(40, 40, 300, 440);
        // As tall as 24 rows and 5 pixels: the row below the last whole one shows in part.
        m_bar = std::make_unique<CReadingListBar>(&m_parent);
        m_bar->setGeometry(0, 0, 290, 427);
        m_bar->show();
        m_parent.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_parent));
        QApplication::processEvents();
    }

    CReadingList& List() { return m_bar->List(); }

    // Rows appended one by one as readings arrive, each painted before the next.
    void Append(int count) {
        for (int i = 0; i < count; ++i) {
            m_bar->AppendRow(RowAt(m_bar->RowCount()));
            QApplication::processEvents();
        }
    }

    // A list built afresh with the rows, scroll positions and font of the one
    // under test, painted whole.
    QImage FreshPaint() {
        CReadingListBar fresh(nullptr);
        fresh.setGeometry(m_bar->geometry());
        fresh.List().setFont(List().font());
        for (int r = 0; r < m_bar->RowCount(); ++r) {
            mivora::ListRow row;
            row.index = r;
            row.no = m_bar->CellText(r, 0).toStdString();
            row.data = m_bar->CellText(r, 1).toStdString();
            row.unit = m_bar->CellText(r, 2).toStdString();
            row.time = m_bar->CellText(r, 3).toStdString();
            fresh.AppendRow(row, false);
        }
        fresh.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&fresh));
        fresh.List().verticalScrollBar()->setValue(List().verticalScrollBar()->value());
        fresh.List().horizontalScrollBar()->setValue(List().horizontalScrollBar()->value());
        EXPECT_EQ(fresh.List().FirstVisibleRow(), List().FirstVisibleRow());
        QApplication::processEvents();
        return fresh.List().grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Where the viewport lies in the list widget.
    QRect ViewportInList() { return List().viewport()->geometry(); }

    KeyCatcher m_parent;
    std::unique_ptr<CReadingListBar> m_bar;
};

TEST_F(ReadingListTest, RowsHoldTheirTextsWhereverTheyAreInserted) {
    struct Case {
        int index;  // as the writer asks
        const char* no;
        int expectedAt;
    };
    // Appended, before an existing row, out of range on both sides.
    const Case cases[] = {{0, "a", 0},  {1, "b", 1},   {1, "c", 1},
                          {-5, "d", 0}, {999, "e", 4}, {4, "f", 4}};
    for (const Case& c : cases) {
        m_bar->AppendRow(RowAt(c.index, c.no));
        EXPECT_EQ(m_bar->CellText(c.expectedAt, 0), c.no) << c.no;
    }
    const QStringList order = {"d", "a", "c", "b", "f", "e"};
    ASSERT_EQ(m_bar->RowCount(), order.size());
    for (int r = 0; r < order.size(); ++r) EXPECT_EQ(m_bar->CellText(r, 0), order[r]) << r;
    EXPECT_EQ(m_bar->CellText(5, 3), QString::fromStdString(RowAt(999).time));
    EXPECT_EQ(m_bar->CellText(1, 2), "F") << "row a";
    EXPECT_TRUE(m_bar->CellText(6, 0).isEmpty()) << "no such row";
    EXPECT_TRUE(m_bar->CellText(0, 4).isEmpty()) << "no such column";
    EXPECT_TRUE(m_bar->CellText(-1, 0).isEmpty()) << "no such row";
}

// Widths of texts are kept for the font they were measured in: in a bigger font
// the values no longer fit their column and are cut short with an ellipsis.
TEST_F(ReadingListTest, TextsAreMeasuredAnewInANewFont) {
    Append(30);
    const QImage before = List().grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(Differences(before, FreshPaint()), "");
    QFont big = List().font();
    big.setPixelSize(30);
    List().setFont(big);
    QApplication::processEvents();
    const QImage after = List().grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(Differences(after, FreshPaint()), "");
    EXPECT_NE(Differences(after, before), "");
}

// Widths of the list's texts are QFontMetricsF's to the last bit, whichever way
// they are found: added up from characters or measured, kerned pairs included.
TEST_F(ReadingListTest, TextWidthsAreTheWidthsQtMeasures) {
    QStringList texts = {"",
                         " ",
                         "1",
                         "11",
                         "4000",
                         "-95.0",
                         "195.0",
                         "C",
                         "F",
                         "----",
                         "12-12-26/23:59:59",
                         "AV",
                         "To",
                         "LT",
                         "Wa",
                         "ff",
                         "1/7",
                         "..",
                         QString::fromUtf8("\u00b0C"),
                         QString::fromUtf8("\u00e9t\u00e9"),
                         "-1999.9",
                         "0.00",
                         "W.A.V.E"};
    for (int i = 0; i < 300; ++i) texts << QString::fromStdString(RowAt(i * 37).time);
    for (int i = 0; i < 300; ++i)
        texts << QString::number(i * 13 - 999) + "." + QString::number(i % 10);
    for (const int size : {12, 11, 17, 30}) {
        QFont font = List().font();
        font.setPixelSize(size);
        List().setFont(font);
        const QFontMetricsF metrics(List().font());
        for (int round = 0; round < 2; ++round)
            for (const QString& t : texts)
                ASSERT_EQ(List().TextWidth(t), metrics.horizontalAdvance(t))
                    << t.toStdString() << " at " << size << " px";
    }
}

// Texts drawn from their pairs' shaping are the texts drawText draws: the same
// glyphs at the same places, in the list's font and others, at fractional
// baselines, and a text that cannot be placed that way is refused whole.
TEST(TextSpellerTest, TextsPlacedFromPairsAreTheTextsDrawTextDraws) {
    QStringList texts = {"1",    "11",   "4000",   "-95.0",   "195.0", "C",   "F",
                         "----", "AV",   "To",     "LT",      "Wa",    "ff",  "ffi",
                         "fl",   "1/7",  "..",     "W.A.V.E", "NO.",   "a b", "-1999.9",
                         "0.00", "Lock", "UnLock", "OffLine", "MAX:",  "yT,", "(x)"};
    for (int i = 0; i < 200; ++i) texts << QString::fromStdString(RowAt(i * 37).time);
    for (int i = 0; i < 200; ++i)
        texts << QString::number(i * 13 - 999) + "." + QString::number(i % 10);
    const QStringList refused = {QString::fromUtf8("\u00b0C"), QString::fromUtf8("\u00e9t\u00e9"),
                                 "tab\there"};
    struct Face {
        QFont font;
        QColor pen;
    };
    const Face faces[] = {{ArialFont(12, 0, QFont::Medium), Qt::black},
                          {ArialFont(11), QColor(0, 0, 255)},
                          {ArialFont(17), Qt::white},
                          {ArialBlackFont(19), QColor(0, 0, 255)},
                          {ArialBlackFont(30, 13), Qt::red},
                          {GraphTextFont(), Qt::black}};
    int spelled = 0;
    for (const Face& face : faces) {
        TextSpeller speller(face.font);
        const QFontMetricsF metrics(face.font);
        for (const qreal fraction : {0.0, 0.25, 0.859375}) {
            const QPointF at(3, 2 + metrics.ascent() + fraction);
            for (const QString& text : texts) {
                QList<quint32> glyphs;
                QList<QPointF> positions;
                const std::optional<qreal> width = speller.Spell(text, at, glyphs, positions);
                if (!width) continue;
                ++spelled;
                ASSERT_EQ(*width, metrics.horizontalAdvance(text)) << text.toStdString();
                ASSERT_EQ(speller.Width(text), width) << text.toStdString();
                QImage drawn(static_cast<int>(*width) + 12, static_cast<int>(metrics.height()) + 8,
                             QImage::Format_RGB32);
                drawn.fill(QColor(120, 130, 140));
                QImage spelledImage = drawn;
                {
                    QPainter p(&drawn);
                    p.setFont(face.font);
                    p.setPen(face.pen);
                    p.drawText(at, text);
                }
                {
                    QPainter p(&spelledImage);
                    p.setPen(face.pen);
                    speller.Draw(p, glyphs, positions);
                }
                ASSERT_EQ(Differences(spelledImage, drawn), "")
                    << "\"" << text.toStdString() << "\" in " << face.font.family().toStdString()
                    << " " << face.font.pixelSize() << " px, baseline +" << fraction;
            }
            for (const QString& text : refused) {
                QList<quint32> glyphs{7};
                QList<QPointF> positions{QPointF(1, 1)};
                EXPECT_FALSE(speller.Spell(text, at, glyphs, positions)) << text.toStdString();
                EXPECT_EQ(glyphs.size(), 1) << "a refused text appended glyphs";
                EXPECT_EQ(positions.size(), 1);
                EXPECT_FALSE(speller.Width(text));
            }
        }
    }
    // Nearly every text is plain Latin: the check compared real drawings.
    EXPECT_GT(spelled, 6 * 3 * 400);
}

TEST_F(ReadingListTest, ARowAppendedAtTheBottomIsTheOnlyRowPainted) {
    Append(50);
    const int fully = List().FullyVisibleRows();
    ASSERT_GE(fully, 20);
    ASSERT_GT(List().viewport()->height() % kRow, 0) << "a part row shows below the last whole one";
    ASSERT_EQ(List().FirstVisibleRow(), 50 - fully);

    PaintRecorder rows(*List().viewport());
    PaintRecorder header(List().Header());
    m_bar->AppendRow(RowAt(50));
    QApplication::processEvents();

    // The new row is the last whole row on the screen.
    EXPECT_EQ(List().FirstVisibleRow(), 51 - fully);
    const QRect added = List().RowRect(50);
    EXPECT_EQ(added.bottom(), fully * kRow - 1);
    // What was painted: that row, and the part row below it that the scroll uncovered;
    // the rows above were moved, not painted.
    ASSERT_GE(rows.events, 1);
    const QRect painted = rows.painted.boundingRect();
    EXPECT_TRUE(rows.painted.contains(added)) << "the new row was not painted";
    EXPECT_LE(painted.height(), 2 * kRow) << "painted " << painted.y() << "+" << painted.height()
                                          << " of " << List().viewport()->height();
    EXPECT_GE(painted.top(), added.top());
    EXPECT_EQ(header.events, 0) << "the titles did not change";

    // A row appended without scrolling to it lies below the screen: nothing to paint.
    PaintRecorder hidden(*List().viewport());
    List().verticalScrollBar()->setValue(0);
    QApplication::processEvents();
    hidden.painted = QRegion();
    hidden.events = 0;
    m_bar->AppendRow(RowAt(51), false);
    QApplication::processEvents();
    EXPECT_EQ(List().FirstVisibleRow(), 0);
    EXPECT_TRUE(hidden.painted.isEmpty())
        << hidden.painted.boundingRect().y() << "+" << hidden.painted.boundingRect().height();
}

TEST_F(ReadingListTest, ARowAppendedInViewWithoutScrollingPaintsItselfOnly) {
    Append(3);
    PaintRecorder rows(*List().viewport());
    m_bar->AppendRow(RowAt(3), false);
    QApplication::processEvents();
    EXPECT_EQ(List().FirstVisibleRow(), 0);
    EXPECT_EQ(rows.painted.boundingRect(), List().RowRect(3));
}

TEST_F(ReadingListTest, LiveAppendsLeaveWhatAFullPaintShows) {
    Append(50);
    const QImage shown = OnScreen(List());
    const QRect view = ViewportInList();
    const QRgb base = List().palette().color(QPalette::Base).rgb();
    // The last row's texts at the bottom of the viewport.
    const QRect last = List().RowRect(49).translated(view.topLeft());
    EXPECT_EQ(last.bottom(), view.top() + List().FullyVisibleRows() * kRow - 1);
    for (int c = 0; c < CReadingList::kColumns; ++c) {
        const QRect cell = List().CellRect(49, c).translated(view.topLeft()).adjusted(2, 1, -2, -2);
        EXPECT_GT(InkIn(shown, cell, base), 5) << "column " << c << " of the last row is empty";
    }
    EXPECT_EQ(InkIn(shown, List().RowRect(50).translated(view.topLeft()) & view, base), 0)
        << "below the last row";
    EXPECT_EQ(Differences(shown, FreshPaint()), "");
}

TEST_F(ReadingListTest, BurstsInsertionsAndSidewaysScrollingLeaveWhatAFullPaintShows) {
    Append(30);
    // Several readings before the next paint.
    for (int i = 0; i < 7; ++i) m_bar->AppendRow(RowAt(m_bar->RowCount()));
    EXPECT_EQ(Differences(OnScreen(List()), FreshPaint()), "") << "burst";
    // Sideways by the keys: the titles move with the rows.
    List().setFocus();
    QTest::keyClick(&List(), Qt::Key_Right);
    QTest::keyClick(&List(), Qt::Key_Right);
    EXPECT_GT(List().horizontalScrollBar()->value(), 0);
    Append(2);
    EXPECT_EQ(Differences(OnScreen(List()), FreshPaint()), "") << "scrolled sideways";
    QTest::keyClick(&List(), Qt::Key_Left);
    QTest::keyClick(&List(), Qt::Key_Left);
    EXPECT_EQ(List().horizontalScrollBar()->value(), 0);
    // Inserted between visible rows, and above them.
    m_bar->AppendRow(RowAt(m_bar->RowCount() - 3, "x"));
    EXPECT_EQ(Differences(OnScreen(List()), FreshPaint()), "") << "inserted between";
    m_bar->AppendRow(RowAt(0, "y"), false);
    EXPECT_EQ(Differences(OnScreen(List()), FreshPaint()), "") << "inserted above";
    // Scrolled back by the scroll bar and the wheel.
    List().verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(Differences(OnScreen(List()), FreshPaint()), "") << "page up";
    const QPoint inside = List().viewport()->rect().center();
    QWheelEvent wheel(inside, List().viewport()->mapToGlobal(inside), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    const int before = List().FirstVisibleRow();
    QApplication::sendEvent(List().viewport(), &wheel);
    EXPECT_EQ(List().FirstVisibleRow(), before + QApplication::wheelScrollLines());
    EXPECT_EQ(Differences(OnScreen(List()), FreshPaint()), "") << "wheel";
}

TEST_F(ReadingListTest, ScrollBarsRepaintOnlyWhenTheyShowSomethingNew) {
    // A long list: the handle sits at the end at its smallest, so new rows change
    // nothing of either bar.
    for (int i = 0; i < 3000; ++i) m_bar->AppendRow(RowAt(i), i == 2999);
    // The scroll area lays its bars out again after the first rows; that settles.
    QTest::qWait(100);
    {
        PaintRecorder vertical(*List().verticalScrollBar());
        PaintRecorder horizontal(*List().horizontalScrollBar());
        PaintRecorder frame(List());
        Append(30);
        EXPECT_EQ(vertical.events, 0);
        EXPECT_EQ(horizontal.events, 0);
        EXPECT_EQ(frame.events, 0) << "the list's frame under the bars";
    }
    EXPECT_EQ(Differences(OnScreen(List()), FreshPaint()), "") << "long list";

    // A short list: every new row shrinks the handle, and the bar shows it.
    m_bar->DeleteAllItems();
    Append(30);
    PaintRecorder vertical(*List().verticalScrollBar());
    PaintRecorder horizontal(*List().horizontalScrollBar());
    Append(5);
    EXPECT_EQ(vertical.events, 5);
    EXPECT_EQ(horizontal.events, 0);
    // The handle's moving end and the groove it uncovered, not the arrows nor
    // the rest of the handle.
    const QRect bar = List().verticalScrollBar()->rect();
    EXPECT_LT(vertical.painted.boundingRect().height(), bar.height() / 4);
    EXPECT_EQ(Differences(OnScreen(List()), FreshPaint()), "") << "short list";
}

TEST_F(ReadingListTest, AFillWithoutUpdatesAndResizesShowTheLastRowWhole) {
    // A data file's rows go in with the list's updates off, as the window fills it.
    List().setUpdatesEnabled(false);
    for (int i = 0; i < 100; ++i) m_bar->AppendRow(RowAt(i), i == 99);
    List().setUpdatesEnabled(true);
    EXPECT_EQ(Differences(OnScreen(List()), FreshPaint()), "") << "filled";
    for (const int height : {300, 427, 200, 600}) {
        m_parent.resize(300, height + 20);
        m_bar->resize(290, height);
        QApplication::processEvents();
        const QRect last = List().RowRect(99);
        EXPECT_TRUE(List().viewport()->rect().contains(last))
            << height << ": last row at " << last.y() << " of " << List().viewport()->height();
        EXPECT_EQ(List().FirstVisibleRow(), 100 - List().FullyVisibleRows()) << height;
        EXPECT_EQ(Differences(OnScreen(List()), FreshPaint()), "") << height;
    }
}

// A file opened while recording: the live rows go and the file's rows come in
// with the list's updates off; the screen shows the file's rows.
TEST_F(ReadingListTest, AFileReplacingLiveRowsIsWhatTheScreenShows) {
    Append(99);
    m_bar->DeleteAllItems();
    List().setUpdatesEnabled(false);
    for (int i = 0; i < 118; ++i) {
        mivora::ListRow row = RowAt(i);
        row.time = "file " + std::to_string(i);
        m_bar->AppendRow(row, i == 117);
    }
    List().setUpdatesEnabled(true);
    EXPECT_EQ(m_bar->CellText(117, 3), "file 117");
    EXPECT_EQ(Differences(OnScreen(List()), FreshPaint()), "");
}

TEST_F(ReadingListTest, DeleteAllItemsEmptiesTheScreen) {
    Append(40);
    List().SelectRow(38);
    m_bar->DeleteAllItems();
    EXPECT_EQ(m_bar->RowCount(), 0);
    EXPECT_EQ(List().SelectedRow(), -1);
    EXPECT_EQ(List().FirstVisibleRow(), 0);
    const QImage shown = OnScreen(List());
    const QRgb base = List().palette().color(QPalette::Base).rgb();
    EXPECT_EQ(InkIn(shown, ViewportInList(), base), 0) << "rows left on the screen";
    // And the list fills again from the top.
    Append(2);
    EXPECT_EQ(m_bar->CellText(1, 0), "2");
    EXPECT_EQ(Differences(OnScreen(List()), FreshPaint()), "");
}

TEST_F(ReadingListTest, KeysMoveTheSelectionAndKeepItInView) {
    Append(100);
    CReadingList& list = List();
    const int page = list.FullyVisibleRows();
    list.setFocus();
    struct Case {
        Qt::Key key;
        int selected;
    };
    // Without a selection a key starts at the top row on the screen.
    const int top = list.FirstVisibleRow();
    const Case cases[] = {
        {Qt::Key_Down, top},          {Qt::Key_Down, top + 1},  {Qt::Key_Up, top},
        {Qt::Key_PageUp, top - page}, {Qt::Key_Home, 0},        {Qt::Key_Up, 0},
        {Qt::Key_PageUp, 0},          {Qt::Key_PageDown, page}, {Qt::Key_End, 99},
        {Qt::Key_Down, 99},           {Qt::Key_PageDown, 99},   {Qt::Key_PageUp, 99 - page},
    };
    for (const Case& c : cases) {
        QTest::keyClick(&list, c.key);
        EXPECT_EQ(list.SelectedRow(), c.selected) << "key " << std::hex << c.key;
        EXPECT_TRUE(list.viewport()->rect().contains(list.RowRect(list.SelectedRow())))
            << "key " << std::hex << c.key << ": row " << list.SelectedRow() << " out of view";
    }
    EXPECT_TRUE(m_parent.keys.isEmpty());
    // Escape and Enter are swallowed: no effect, and the parent never sees them.
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(&list, key);
        EXPECT_EQ(list.SelectedRow(), 99 - page);
    }
    EXPECT_TRUE(m_parent.keys.isEmpty());
    // Other keys go on to the parent, which the check above would have seen.
    QTest::keyClick(&list, Qt::Key_A);
    EXPECT_EQ(m_parent.keys, QList<int>({Qt::Key_A}));
}

TEST_F(ReadingListTest, AClickSelectsTheRowUnderIt) {
    Append(30);
    CReadingList& list = List();
    const int row = list.FirstVisibleRow() + 2;
    PaintRecorder rows(*list.viewport());
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.CellRect(row, 2).center());
    EXPECT_EQ(list.SelectedRow(), row);
    QApplication::processEvents();
    EXPECT_TRUE(rows.painted.contains(list.RowRect(row)));
    EXPECT_LE(rows.painted.boundingRect().height(), kRow) << "only the selected row changed";
    // The row shows in the highlight colours.
    const QImage shown = OnScreen(list);
    const QRect cell = list.CellRect(row, 0).translated(ViewportInList().topLeft());
    const QColor highlight = list.palette().color(QPalette::Highlight);
    EXPECT_EQ(shown.pixelColor(cell.left() + 1, cell.bottom() - 2), highlight);
    // The part row below the last whole one: selected and scrolled fully into view.
    list.verticalScrollBar()->setValue(0);
    const int below = list.FullyVisibleRows();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      QPoint(10, list.viewport()->height() - 2));
    EXPECT_EQ(list.SelectedRow(), below);
    EXPECT_TRUE(list.viewport()->rect().contains(list.RowRect(below)));
    // Below the last row nothing changes.
    m_bar->DeleteAllItems();
    Append(2);
    list.SelectRow(1);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(10, 5 * kRow));
    EXPECT_EQ(list.SelectedRow(), 1);
    // The selection stays on its reading when a row is inserted above it.
    m_bar->AppendRow(RowAt(0, "z"));
    EXPECT_EQ(list.SelectedRow(), 2);
}

}  // namespace
}  // namespace mivora::ui::test
