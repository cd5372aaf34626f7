/*
 * Lays out printed pages as ordered lists of lines and texts in page units. Page 1 plots the
 * screen series in a fixed frame from x -750 to -10 and y 200 to 1000, with value labels, reading
 * numbers and dotted grid. Later pages list 30 readings each in a table. PageBuilder appends
 * primitives in drawing order, Lines and Texts filter them by kind, and ComputePrintPage chooses
 * the page kind from the page number and the page count.
 */
#include "graph/PrintLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "graph/GraphDrawing.h"

namespace mivora {

namespace {

constexpr int kRowsPerPage = 30;

class PageBuilder {
  public:
    explicit PageBuilder(PrintPage& page) : page_(page) {}
    void Line(int x1, int y1, int x2, int y2, PrintPen pen) {
        PrintPrimitive p;
        p.kind = PrintPrimitive::Kind::Line;
        p.line = {x1, y1, x2, y2, pen};
        page_.items.push_back(std::move(p));
    }
    void Text(std::string text, int x, int y, PrintFont font) {
        PrintPrimitive p;
        p.kind = PrintPrimitive::Kind::Text;
        p.text = {std::move(text), x, y, font};
        page_.items.push_back(std::move(p));
    }

  private:
    PrintPage& page_;
};

std::string FormatInt(int v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d", v);
    return buf;
}

// Clamps a stored count to 0..size so a count larger than its vector never indexes past it.
int Bounded(int count, std::size_t size) {
    return std::clamp(count, 0, static_cast<int>(size));
}

// The frame's bottom and top edges.
constexpr double kFrameBottom = 200.0;
constexpr double kFrameTop = 1000.0;

// One piece of the curve, cut where it leaves the frame. Readings always lie
// between the frame's left and right edges; only their values run past it.
void CurveSegment(PageBuilder& b, double x1, double y1, double x2, double y2) {
    if (std::isnan(y1) || std::isnan(y2)) return;
    // Both ends beyond the same edge leave nothing to draw; a segment crossing the whole frame has
    // both ends cut.
    if ((y1 < kFrameBottom && y2 < kFrameBottom) || (y1 > kFrameTop && y2 > kFrameTop)) return;
    // Moves an end that lies outside onto the edge it crosses by linear interpolation. Example:
    // (0, 100) to (10, 300) cuts the first end at x = 0 + 10 * 100 / 200 = 5, y 200.
    auto cut = [&](double& xa, double& ya, double xb, double yb) {
        const double edge = ya < kFrameBottom ? kFrameBottom : kFrameTop;
        // An infinite value runs straight up or down from the other end.
        xa = std::isfinite(ya) ? xa + (xb - xa) * (edge - ya) / (yb - ya) : xb;
        ya = edge;
    };
    const double ox1 = x1, oy1 = y1;
    if (y1 < kFrameBottom || y1 > kFrameTop) cut(x1, y1, x2, y2);
    // The second cut uses the first end as it was before its own cut, so it interpolates along the
    // original segment.
    if (y2 < kFrameBottom || y2 > kFrameTop) cut(x2, y2, ox1, oy1);
    b.Line(TruncPixel(x1), TruncPixel(y1), TruncPixel(x2), TruncPixel(y2), PrintPen::Black2);
}

void GraphPage(const GraphState& state, const MeasurementRecord& rec, PageBuilder& b) {
    b.Text(" 70913 Test Report ", -610, 1120, PrintFont::Title);
    b.Line(-750, 200, -10, 200, PrintPen::Black2);
    b.Line(-750, 200, -750, 1000, PrintPen::Black2);
    b.Line(-750, 1000, -10, 1000, PrintPen::Black2);
    b.Line(-10, 200, -10, 1000, PrintPen::Black2);

    const int n = Bounded(rec.m_nScreenCount, rec.m_fScreenValue.size());
    if (n < 1) return;

    // Level 0's value window; printing before any drawing computes it from the
    // scroll position, so it is never all zero.
    float axis[kAxisDivisions];
    // Uses the window computed by a drawing once one exists; otherwise the scroll position gives
    // it.
    for (int k = 0; k < kAxisDivisions; ++k) {
        axis[k] = state.m_bAxisComputed ? state.g_fAxisValue[0][k]
                                        : UnzoomedAxisValue(state.m_nValueScrollPos, k);
    }
    // One reading has no step: it stands at the left edge of the frame.
    const float s = n >= 2 ? 740.0f / static_cast<float>(n - 1) : 0.0f;
    const double lo = axis[0];
    const double hi = axis[12];
    const double span = hi - lo;
    // Maps lo to 200 and hi to 1000; a zero or non-finite span puts every point on the bottom
    // edge.
    auto y = [&](float v) {
        if (!std::isfinite(span) || span == 0.0) return 200.0;
        return 800.0 / span * (v - lo) + 200.0;
    };

    const float* v = rec.m_fScreenValue.data();
    for (int i = 0; i + 1 < n; ++i) {
        CurveSegment(b, static_cast<double>(i) * s - 750, y(v[i]),
                     static_cast<double>(i + 1) * s - 750, y(v[i + 1]));
    }

    b.Text("Temperature", -750, 1025, PrintFont::Small);
    for (int k = 0; k < kAxisDivisions; ++k) {
        // Labels step 66 units from 215, so k = 12 lands at 1007.
        b.Text(FormatReading(axis[k]), -800, 215 + 66 * k, PrintFont::Small);
    }

    int g = 1;
    if (n >= 13) {
        // g readings per number keep numbers about 61 units apart. Example: n = 100 gives s ≈ 7.47
        // and g = 8, so numbers 1, 9, ..., 97 (13 of them) until i * g passes 99.
        g = std::max(1, TruncPixel(61.0 / s));
        for (int i = 0; i < 20; ++i) {
            // Labels right of the frame are left out. Reading n - 1 stands on the
            // frame's right edge, though rounding may put it a unit to the right.
            if (static_cast<long>(i) * g > n - 1) break;
            b.Text(FormatInt(1 + i * g), TruncPixel(static_cast<double>(i) * g * s - 750), 195,
                   PrintFont::Small);
        }
    } else {
        // Fewer than 13 readings number every reading, shifted 4 units left of its position.
        for (int i = 0; i < n; ++i) {
            b.Text(FormatInt(i + 1), TruncPixel(static_cast<double>(i) * s - 754), 195,
                   PrintFont::Small);
        }
    }

    for (int m = 1; m <= 12; ++m) {
        // Integer division: m = 1 gives row 266, m = 12 the frame top at 1000.
        const int gy = 200 + 800 * m / 12;
        b.Line(-10, gy, -755, gy, PrintPen::GreyDot);
    }
    if (n >= 13) {
        for (int i = 0; i < 20; ++i) {
            const int x = TruncPixel(static_cast<double>(i) * g * s - 750);
            b.Line(x, 200, x, 1000, PrintPen::GreyDot);
        }
    } else {
        for (int i = 0; i < n; ++i) {
            const int x = TruncPixel(static_cast<double>(i) * s - 750);
            b.Line(x, 200, x, 1000, PrintPen::GreyDot);
        }
    }
}

void TablePage(const MeasurementRecord& rec, int page, PageBuilder& b) {
    b.Line(-770, 1050, -10, 1050, PrintPen::Black2);
    b.Text("NO", -618, 1080, PrintFont::Small);
    b.Text("DATA", -466, 1080, PrintFont::Small);
    b.Text("UNIT", -314, 1080, PrintFont::Small);
    b.Text("TIME", -162, 1080, PrintFont::Small);

    // A loaded file lists its loaded series; the whole record stays untouched.
    const bool loaded = rec.m_bReloaded != 0;
    // A reloaded record lists its screen vectors; otherwise the whole series is listed.
    const std::vector<float>& values = loaded ? rec.m_fScreenValue : rec.m_fValue;
    const std::vector<std::string>& units = loaded ? rec.m_strScreenUnit : rec.m_strUnit;
    const std::vector<std::string>& times = loaded ? rec.m_strScreenTime : rec.m_strTime;
    const int total = PrintedTableCount(rec);

    // Page p lists rows (p - 2) * 30 up to the smaller of (p - 1) * 30 and the total; page 3 holds
    // rows 30 to 59, from y 1020 down to 150.
    const long first = static_cast<long>(page - 2) * kRowsPerPage;
    const long last = std::min<long>(static_cast<long>(page - 1) * kRowsPerPage, total);
    for (long i = first; i < last; ++i) {
        const int y = static_cast<int>(1020 - 30 * (i - first));
        const auto idx = static_cast<std::size_t>(i);
        b.Text(FormatInt(static_cast<int>(i + 1)), -618, y, PrintFont::Small);
        b.Text(ValueText(values[idx]), -466, y, PrintFont::Small);
        b.Text(units[idx], -314, y, PrintFont::Small);
        b.Text(times[idx], -162, y, PrintFont::Small);
    }
}

}  // namespace

std::vector<PrintLine> PrintPage::Lines() const {
    std::vector<PrintLine> out;
    for (const auto& p : items) {
        if (p.kind == PrintPrimitive::Kind::Line) out.push_back(p.line);
    }
    return out;
}

std::vector<PrintText> PrintPage::Texts() const {
    std::vector<PrintText> out;
    for (const auto& p : items) {
        if (p.kind == PrintPrimitive::Kind::Text) out.push_back(p.text);
    }
    return out;
}

int PrintedTableCount(const MeasurementRecord& rec) {
    return rec.m_bReloaded ? rec.ScreenInSeries() : rec.TotalInSeries();
}

int PrintPageCount(const MeasurementRecord& rec) {
    // One graph page plus table pages: 65 rows give 65 / 30 + 2 = 4 pages, tables on pages 2 to 4.
    return PrintedTableCount(rec) / kRowsPerPage + 2;
}

PrintPage ComputePrintPage(const GraphState& state, const MeasurementRecord& rec, int page) {
    PrintPage out;
    out.number = page;
    PageBuilder b(out);
    // Any other page number yields a page holding only its number and no items.
    if (page == 1) {
        GraphPage(state, rec, b);
    } else if (page >= 2 && page <= PrintPageCount(rec)) {
        TablePage(rec, page, b);
    }
    return out;
}

}  // namespace mivora
