// Trace pieces set from stamped shapes against the same pieces stroked by
// QPainter: every pixel, for every shape the graph can meet, anywhere.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <cstring>
#include <string>
#include <vector>

#include "graph/GraphDrawing.h"
#include "graph/TracePiece.h"
#include "ui/GraphPainter.h"
#include "ui/TraceStamps.h"

namespace mivora::ui {
namespace {

const QRgb kBackground = qRgb(0, 128, 128);
const QRgb kLine = qRgb(0, 0, 255);
const QRgb kAlarm = qRgb(255, 0, 0);

// The reference: each run of one colour stroked by QPainter, in order.
void Stroke(QImage& image, const std::vector<TracePiece>& trace, const QRect& clip) {
    QPainter p(&image);
    p.setClipRect(clip);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const TracePiece& t : trace) {
        p.setPen(TracePen(QColor::fromRgb(t.colour == TraceColour::Red ? kAlarm : kLine)));
        p.drawLine(t.x1, t.y1, t.x2, t.y2);
    }
}

QImage Blank(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(kBackground);
    return image;
}

// The first pixel where the two images differ, "" when none does.
std::string FirstDifference(const QImage& a, const QImage& b) {
    const auto bytes = static_cast<std::size_t>(a.width()) * sizeof(QRgb);
    for (int y = 0; y < a.height(); ++y) {
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), bytes) == 0) continue;
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    }
    return "";
}

// Each piece alone at several places: inside, across each edge, far away.
void ExpectSameAlone(TraceStamps& stamps, int dx, int dy, int width, int height) {
    const int w = width;
    const int h = height;
    const std::vector<std::pair<int, int>> starts = {
        {w / 2, h / 2},      {1, 2},  {-dx / 2, h / 3}, {w - 2, h - 1}, {w / 3, -dy / 2 - 1},
        {w - dx / 2, h / 2}, {-3, -3}};
    for (const auto& [x, y] : starts) {
        const std::vector<TracePiece> piece = {{x, y, x + dx, y + dy, TraceColour::Line}};
        QImage stamped = Blank(w, h);
        QImage stroked = Blank(w, h);
        stamps.Draw(stamped, piece, 0, kAlarm, kLine, stamped.rect());
        Stroke(stroked, piece, stroked.rect());
        ASSERT_EQ(FirstDifference(stamped, stroked), "")
            << "piece (" << x << ", " << y << ") -> (" << x + dx << ", " << y + dy << ")";
    }
}

TEST(TraceStamps, EveryShortPieceSetsThePixelsStrokingSets) {
    TraceStamps stamps;
    for (int dx = -40; dx <= 40; ++dx)
        for (int dy = -40; dy <= 40; ++dy) ExpectSameAlone(stamps, dx, dy, 100, 100);
}

TEST(TraceStamps, LongSteepAndLongFlatPiecesSetThePixelsStrokingSets) {
    TraceStamps stamps;
    // Readings that swing across the plot, or lie far outside its window.
    for (int dx : {0, 1, 2, 3, 4, 5, 9, 17, 60})
        for (int dy = -4090; dy <= 4090; dy += 53) ExpectSameAlone(stamps, dx, dy, 485, 380);
    // Flat runs and the alarm rows, across the whole plot and past it.
    for (int dx : {-700, -485, 200, 484, 485, 486, 900})
        for (int dy : {-2, -1, 0, 1, 2, 7}) ExpectSameAlone(stamps, dx, dy, 485, 380);
    // Past the longest kept shape: stroked as it comes.
    ExpectSameAlone(stamps, 3, 5000, 485, 380);
    ExpectSameAlone(stamps, -6000, 40, 485, 380);
}

TEST(TraceStamps, PiecesFromFarOutsideThePlotSetThePixelsStrokingSets) {
    // A reading far outside the value window starts or ends its piece thousands
    // of pixels away; the shape was stroked near the origin.
    TraceStamps stamps;
    QRandomGenerator random(12345);
    QImage stamped = Blank(485, 380);
    QImage stroked = Blank(485, 380);
    for (int i = 0; i < 2000; ++i) {
        const int x1 = random.bounded(0, 485);
        const int y1 = random.bounded(0, 380);
        const int x2 = x1 + random.bounded(-40, 41) * (i % 10 == 0 ? 60 : 1);
        const int y2 = y1 + random.bounded(-4000, 4001);
        const std::vector<TracePiece> piece = {i % 2
                                                   ? TracePiece{x1, y1, x2, y2, TraceColour::Red}
                                                   : TracePiece{x2, y2, x1, y1, TraceColour::Line}};
        stamps.Draw(stamped, piece, 0, kAlarm, kLine, stamped.rect());
        Stroke(stroked, piece, stroked.rect());
        ASSERT_EQ(FirstDifference(stamped, stroked), "")
            << "piece " << i << ": (" << piece[0].x1 << ", " << piece[0].y1 << ") -> ("
            << piece[0].x2 << ", " << piece[0].y2 << ")";
    }
}

TEST(TraceStamps, ATraceOfBothColoursUnderAnyClipIsWhatStrokingGives) {
    // Overlapping pieces of both colours: the later one wins where they meet.
    QRandomGenerator random(777);
    std::vector<TracePiece> trace;
    int x = 0;
    int y = 190;
    while (x < 485) {
        const int nx = x + random.bounded(0, 6);
        const int ny = random.bounded(-40, 420);
        trace.push_back({x, y, nx, ny, ny < 100 ? TraceColour::Red : TraceColour::Line});
        x = nx;
        y = ny;
    }
    TraceStamps stamps;
    for (const QRect& clip : {QRect(0, 0, 485, 380), QRect(100, 50, 3, 200), QRect(0, 0, 1, 1),
                              QRect(480, 370, 40, 40), QRect(-20, -20, 60, 500), QRect()}) {
        QImage stamped = Blank(485, 380);
        QImage stroked = Blank(485, 380);
        stamps.Draw(stamped, trace, 0, kAlarm, kLine, clip);
        Stroke(stroked, trace, clip);
        EXPECT_EQ(FirstDifference(stamped, stroked), "")
            << "clip " << clip.x() << "," << clip.y() << " " << clip.width() << "x"
            << clip.height();
    }
    // From a later piece on, over what is there: as stroking the rest.
    QImage stamped = Blank(485, 380);
    QImage stroked = Blank(485, 380);
    const std::size_t first = trace.size() / 2;
    stamps.Draw(stamped, trace, 0, kAlarm, kLine, stamped.rect());
    stamps.Draw(stamped, trace, first, kLine, kAlarm, stamped.rect());
    Stroke(stroked, trace, stroked.rect());
    std::vector<TracePiece> rest(trace.begin() + static_cast<std::ptrdiff_t>(first), trace.end());
    for (TracePiece& t : rest)
        t.colour = t.colour == TraceColour::Red ? TraceColour::Line : TraceColour::Red;
    Stroke(stroked, rest, stroked.rect());
    EXPECT_EQ(FirstDifference(stamped, stroked), "");
}

TEST(TraceStamps, ShapesBeyondTheBudgetAreFoundAnewAndStillRight) {
    TraceStamps stamps;
    std::size_t mostSpans = 0;
    std::size_t shapesBefore = 0;
    bool dropped = false;
    for (int dy = 1; dy <= 4000 && !dropped; dy += 1) {
        QImage scratch = Blank(8, 8);
        stamps.DrawLine(scratch, 0, 0, 1, dy, kLine, scratch.rect());
        if (stamps.ShapeCount() < shapesBefore) dropped = true;
        shapesBefore = stamps.ShapeCount();
        mostSpans = std::max(mostSpans, stamps.SpanCount());
    }
    EXPECT_TRUE(dropped) << "the kept shapes never reached their bound";
    EXPECT_LE(mostSpans, std::size_t{1} << 18);
    ExpectSameAlone(stamps, 1, 77, 100, 100);
}

}  // namespace
}  // namespace mivora::ui
