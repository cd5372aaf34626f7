#include "graph/GraphDrawing.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

namespace mivora {

namespace {

constexpr float kTwelfthF = 1.0f / 12.0f;
constexpr double kTwelfthD = 1.0 / 12.0;
constexpr int kFirstLabelRows = 20;

bool FinitePositive(double v) {
    return std::isfinite(v) && v > 0.0;
}

// A double stored into a float: beyond the float range it becomes infinite
// instead of being an undefined conversion.
float StoreFloat(double v) {
    if (v > static_cast<double>(FLT_MAX)) return std::numeric_limits<float>::infinity();
    if (v < -static_cast<double>(FLT_MAX)) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

// Truncation of a count or index: clamped to [lo, hi], NaN gives lo.
int TruncInt(double v, int lo, int hi) {
    if (std::isnan(v)) return lo;
    if (v < lo) return lo;
    if (v > hi) return hi;
    return static_cast<int>(v);
}

constexpr int kIndexLimit = 1000000;

// As printf's "%d" writes it (to_chars is defined so), at a fraction of the
// cost: every drawing writes all the labels.
void FormatInt(std::string& out, int v) {
    char buf[16];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v);
    out.assign(buf, r.ptr);
}

// Row of a value at a level with bottom value a0 and top value a12.
float ValueRow(double value, double a0, double a12, int H) {
    const double span = a12 - a0;
    if (!std::isfinite(span) || span == 0.0) return 0.0f;
    return StoreFloat(H - (value - a0) * H / span);
}

struct Divisions {
    int count = 0;
    int k = 0;
};

// Vertical divisions of the unzoomed graph: how many lines, and readings per line.
Divisions UnzoomedDivisions(const GraphState& st, int W, int n, bool reloaded) {
    Divisions d;
    const double step = st.g_fReadingStep;
    if (!reloaded || n >= 13) {
        if (!FinitePositive(step)) return d;
        d.count = kFirstLabelRows;
        d.k = TruncInt((W / 12) / step, 0, kIndexLimit);
    } else if (n == 1) {
        d.count = 1;
        d.k = 0;
    } else if (n >= 2) {
        if (!FinitePositive(step)) return d;
        d.count = n;
        d.k = TruncInt((W / (n - 1)) / step, 0, kIndexLimit);
    }
    return d;
}

// Readings on the screen, bounded by the storage actually there.
int ScreenCount(const MeasurementRecord& rec) {
    const int cap = static_cast<int>(std::min<std::size_t>(
        rec.m_fScreenValue.size(), static_cast<std::size_t>(kPointsPerLevel)));
    return std::clamp(rec.m_nScreenCount, 0, cap);
}

bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Stores v as point i of a level's row; `changed` keeps the first point whose
// bits changed, for points written in increasing order.
void StorePoint(float* row, int i, float v, int& changed) {
    if (i < changed && !SameBits(row[i], v)) changed = i;
    row[i] = v;
}

// A level's band in client pixels, ordered.
struct LevelBand {
    float px;
    float rx;
    float py;
    float ry;
};

// The band of level z from its fractions, stored as the level's press and
// release points.
LevelBand StoreLevelBand(GraphState& st, const PlotRect& p, int z) {
    const int b = z - 1;
    float px = StoreFloat(p.left + p.W * st.g_dZoomPressFracX[b]);
    float rx = StoreFloat(p.left + p.W * st.g_dZoomReleaseFracX[b]);
    float py = StoreFloat(p.top + p.H * st.g_dZoomPressFracY[b]);
    float ry = StoreFloat(p.top + p.H * st.g_dZoomReleaseFracY[b]);
    if (rx < px) {
        const float old = rx;
        rx = px;
        px = static_cast<float>(TruncInt(old, -kIndexLimit, kIndexLimit));
    }
    if (ry < py) {
        const float old = ry;
        ry = py;
        py = static_cast<float>(TruncInt(old, -kIndexLimit, kIndexLimit));
    }
    st.g_fZoomPressX[b] = px;
    st.g_fZoomReleaseX[b] = rx;
    st.g_fZoomPressY[b] = py;
    st.g_fZoomReleaseY[b] = ry;
    return {px, rx, py, ry};
}

// First point of level z to compute: every point under a new plot or band, else
// the first one that may not follow from the level below any more, which this
// drawing changed from `changedBelow` on.
int FirstStalePoint(GraphState& st, const PlotRect& p, int z, int changedBelow) {
    const int b = z - 1;
    const ZoomLevelBasis basis{p.left,
                               p.top,
                               p.W,
                               p.H,
                               {st.g_dZoomPressFracX[b], st.g_dZoomPressFracY[b],
                                st.g_dZoomReleaseFracX[b], st.g_dZoomReleaseFracY[b]}};
    if (!basis.SameBits(st.m_zoomBasis[z])) {
        st.m_zoomBasis[z] = basis;
        st.m_nZoomPointsValid[z] = 0;
    }
    return std::min(st.m_nZoomPointsValid[z], changedBelow);
}

// Points [from, n) of level z from the level below; false when one is not finite.
bool ComputeLevelPoints(GraphState& st, const PlotRect& p, int z, const LevelBand& band, int from,
                        int n) {
    const int W = p.W;
    const int H = p.H;
    const float bw = band.rx - band.px;
    const float bh = band.ry - band.py;
    const double offX = static_cast<double>(band.px) - p.left;
    const double offY = static_cast<double>(band.py) - p.top;
    const float* prevX = st.ReadingX(z - 1);
    const float* prevY = st.ReadingY(z - 1);
    float* curX = st.ReadingX(z);
    float* curY = st.ReadingY(z);
    bool finite = true;
    for (int i = from; i < n; ++i) {
        curX[i] = StoreFloat((prevX[i] - offX) * W / bw);
        curY[i] = StoreFloat((prevY[i] - offY) * H / bh);
        finite = finite && std::isfinite(curX[i]) && std::isfinite(curY[i]);
    }
    return finite;
}

// Value window of level z; false when its span is not finite and positive.
bool ComputeLevelAxis(GraphState& st, const PlotRect& p, int z, const LevelBand& band) {
    const double bh = band.ry - band.py;
    const double a0 = st.g_fAxisValue[z - 1][0];
    const double a12 = st.g_fAxisValue[z - 1][12];
    for (int k = 0; k < kAxisDivisions; ++k) {
        st.g_fAxisValue[z][k] = StoreFloat(a0 + (a12 - a0) *
                                                    ((p.bottom - static_cast<double>(band.ry)) +
                                                     k * bh * static_cast<double>(kTwelfthF)) /
                                                    p.H);
    }
    const double span = static_cast<double>(st.g_fAxisValue[z][12]) - st.g_fAxisValue[z][0];
    return std::isfinite(span) && span > 0.0;
}

// Level z's band, its points from `from` on and its window; false when the level
// is refused: a band under a pixel or a scale that is not finite.
bool RebuildLevel(GraphState& st, const PlotRect& p, int z, int from, int n) {
    const LevelBand band = StoreLevelBand(st, p, z);
    if (!(band.rx - band.px >= 1.0f && band.ry - band.py >= 1.0f)) return false;
    const bool finite = ComputeLevelPoints(st, p, z, band, from, n);
    return ComputeLevelAxis(st, p, z, band) && finite;
}

// Rebuilds levels 1..g_nZoomLevel from level 0 and the stored bands, each from
// its first stale point. A refused level drops the zoom level to the last sound one.
void RebuildZoomLevels(GraphState& st, const PlotRect& p, int n) {
    int changedFrom = n;  // level 0's changes were forgotten when it was written
    for (int z = 1; z <= st.g_nZoomLevel; ++z) {
        changedFrom = FirstStalePoint(st, p, z, changedFrom);
        if (!RebuildLevel(st, p, z, changedFrom, n)) {
            st.g_nZoomLevel = static_cast<std::int8_t>(z - 1);
            break;
        }
        st.m_nZoomPointsValid[z] = n;
    }
    // The levels not rebuilt, a refused one among them, follow one that may have
    // changed from changedFrom on.
    st.ForgetZoomPointsAbove(st.g_nZoomLevel, changedFrom);
}

struct PendingNumber {
    int label;
    int x;
};

}  // namespace

void FormatValueLabel(std::string& out, float v) {
    FormatFixed(out, static_cast<double>(v), 2);
}

int TruncPixel(double v) {
    if (std::isnan(v)) return 0;
    if (v > kPixelLimit) v = kPixelLimit;
    if (v < -kPixelLimit) v = -kPixelLimit;
    return static_cast<int>(v);
}

PlotRect ComputePlotRect(const ClientRect& client) {
    PlotRect p;
    p.left = client.left + 70;
    p.top = client.top + 170;
    p.right = client.right - 310;
    p.bottom = client.bottom - 75;
    p.W = p.right - p.left;
    p.H = p.bottom - p.top;
    return p;
}

int ValueLabelWidthClass(float v) {
    if (v < -1000.0f) return 0;
    if (v <= -100.0f) return 1;
    if (v <= -10.0f) return 2;
    if (v < 0.0f) return 3;
    if (v < 10.0f) return 4;
    if (v < 100.0f) return 3;
    if (v < 1000.0f) return 2;
    return 1;
}

int ValueLabelTextX(float v) {
    return static_cast<int>(ValueLabelWidthClass(v) * 7.5 + 2.0);
}

void ColourSegment(float vs, float ve, float xs, float ys, float xe, float ye, int hi, int lo,
                   float yH, float yL, std::vector<TracePiece>& out) {
    auto piece = [&out](float ax, float ay, float bx, float by, TraceColour c) {
        out.push_back({TruncPixel(ax), TruncPixel(ay), TruncPixel(bx), TruncPixel(by), c});
    };
    const double dxs = xs, dys = ys, dxe = xe, dye = ye, dyH = yH, dyL = yL;
    const float fhi = static_cast<float>(hi);
    const float flo = static_cast<float>(lo);

    if ((vs >= fhi && ve >= fhi) || (vs <= flo && ve <= flo)) {
        piece(xs, ys, xe, ye, TraceColour::Red);
    }
    if (vs < fhi && fhi < ve) {
        const double slope = (dys - dye) / (dxe - dxs);
        const float xh = StoreFloat(dxe - (dyH - dye) / slope);
        piece(xh, yH, xe, ye, TraceColour::Red);
        if (vs >= flo) {
            piece(xh, yH, xs, ys, TraceColour::Line);
        } else {
            const float xl = StoreFloat(dxs + (dys - dyL) / slope);
            piece(xl, yL, xh, yH, TraceColour::Line);
            piece(xl, yL, xs, ys, TraceColour::Red);
        }
    }
    if (ve < fhi && fhi < vs) {
        const double slope = (dye - dys) / (dxe - dxs);
        const float xh = StoreFloat(dxs + (dyH - dys) / slope);
        piece(xh, yH, xs, ys, TraceColour::Red);
        if (ve >= flo) {
            piece(xh, yH, xe, ye, TraceColour::Line);
        } else {
            const float xl = StoreFloat(dxe - (dye - dyL) / slope);
            piece(xl, yL, xh, yH, TraceColour::Line);
            piece(xl, yL, xe, ye, TraceColour::Red);
        }
    }
    if (vs < flo && flo < ve && ve <= fhi) {
        const double slope = (dys - dye) / (dxe - dxs);
        const float xl = StoreFloat(dxe - (dyL - dye) / slope);
        piece(xl, yL, xs, ys, TraceColour::Red);
        piece(xl, yL, xe, ye, TraceColour::Line);
    }
    if (ve < flo && flo < vs && vs <= fhi) {
        const double slope = (dye - dys) / (dxe - dxs);
        const float xl = StoreFloat(dxs + (dyL - dys) / slope);
        piece(xl, yL, xe, ye, TraceColour::Red);
        piece(xl, yL, xs, ys, TraceColour::Line);
    }
    if (flo <= vs && vs <= fhi && flo <= ve && ve <= fhi) {
        piece(xs, ys, xe, ye, TraceColour::Line);
    }
}

void GraphDrawing::Clear() {
    std::vector<int> vx = std::move(verticalGridX);
    std::vector<int> hy = std::move(horizontalGridY);
    std::vector<ReadingNumber> rn = std::move(readingNumbers);
    std::vector<TracePiece> tr = std::move(trace);
    std::array<ValueLabel, kAxisDivisions> labels = std::move(valueLabels);
    *this = GraphDrawing();
    vx.clear();
    hy.clear();
    rn.clear();
    tr.clear();
    for (ValueLabel& l : labels) {
        l.text.clear();
        l.widthClass = l.tickY = l.textX = l.textY = 0;
    }
    verticalGridX = std::move(vx);
    horizontalGridY = std::move(hy);
    readingNumbers = std::move(rn);
    trace = std::move(tr);
    valueLabels = std::move(labels);
}

namespace {

// What every step of one drawing works on.
struct DrawingPass {
    GraphState& st;
    MeasurementRecord& rec;
    GraphDrawing& out;
    WidgetOrders& orders;
    PlotRect p;
    int W;
    int H;
    bool usable;
    int n;
    bool reloaded;
    const float* v;
    PendingNumber pending[kIndexLabels];
    int pendingCount = 0;
    // The pieces `out` held from the last drawing, with their identity.
    std::vector<TracePiece> held;
    std::uint64_t heldId = 0;
};

// Limits from the bar, the texts of an empty series, buffers and scroll bar; then
// the reset on an empty series and the reading step. Without a plot, or in
// fit-all mode without readings, the step is left as it was.
void BeginDrawing(DrawingPass& c, const DrawingInputs& in) {
    GraphState& st = c.st;
    if (st.m_bAlarmHighFromBar) st.m_nAlarmHigh = in.alarmHighFromBar;
    if (st.m_bAlarmLowFromBar) st.m_nAlarmLow = in.alarmLowFromBar;
    if (c.n == 0) {
        c.orders.setStatusTexts = true;
        c.orders.statusTime = "time:";
        c.orders.statusTemp = "temp:";
    }
    c.out.fillBackground = c.usable;
    c.out.labelStrip = {0, c.p.top - 7, c.p.left, c.p.top - 7 + c.H + 17};
    c.orders.valueScrollPos = st.m_nValueScrollPos;
    if (c.n == 0 && !c.reloaded) {
        st.g_fBaseReadingStep = st.g_fReadingStep;
        st.g_nReadingsPerScreen = 100;
        st.g_nZoomLevel = 0;
        st.g_bNotZoomed = 1;
    }
    if (!c.usable) return;
    if (!c.reloaded) {
        if (st.g_nReadingsPerScreen > 1)
            st.g_fReadingStep =
                StoreFloat(static_cast<double>(c.W) / (st.g_nReadingsPerScreen - 1));
    } else if (c.n > 0) {
        st.g_fReadingStep = StoreFloat(static_cast<double>(c.W) / c.n);
    }
}

void TrackLineStep(DrawingPass& c) {
    if (c.rec.m_bNewData && !c.st.g_bTrackFresh) {
        if (c.usable) {
            c.out.restoreTrackLine = true;
            c.out.trackLineX = c.st.g_nTrackX - c.p.left;
        }
        c.rec.m_bNewData = false;
        c.out.newDataCleared = true;
    } else if (!c.rec.m_bNewData) {
        c.st.g_bTrackFresh = 1;
        c.out.trackFreshSet = true;
    }
}

void GridStep(DrawingPass& c) {
    if (!c.usable) return;
    if (c.st.g_bNotZoomed) {
        const Divisions d = UnzoomedDivisions(c.st, c.W, c.n, c.reloaded);
        for (int j = 0; j < d.count; ++j) {
            c.out.verticalGridX.push_back(
                TruncPixel(static_cast<double>(j) * d.k * c.st.g_fReadingStep));
        }
    }
    for (int i = 1; i <= 12; ++i) c.out.horizontalGridY.push_back(TruncPixel(i * c.H * kTwelfthD));
}

// The value window of level 0; reversed limits are exchanged for good, then
// their rows at the current level.
void ValueWindowStep(DrawingPass& c) {
    GraphState& st = c.st;
    for (int k = 0; k < kAxisDivisions; ++k) {
        if (st.g_bNotZoomed) {
            st.g_fAxisValue[0][k] = UnzoomedAxisValue(st.m_nValueScrollPos, k);
        } else {
            // Measured from the position the zoom was taken at, so the zoomed
            // window shows the band that was dragged.
            st.g_fAxisValue[0][k] = static_cast<float>(
                25 * (k + 68 - st.g_nBaseScrollPos) + (st.g_nBaseScrollPos - st.m_nValueScrollPos));
        }
    }
    if (st.g_bNotZoomed) st.g_nBaseScrollPos = st.m_nValueScrollPos;
    st.m_bAxisComputed = true;
    if (st.m_nAlarmHigh < st.m_nAlarmLow) std::swap(st.m_nAlarmHigh, st.m_nAlarmLow);
    if (c.usable) {
        const int z = st.CurrentLevel();
        st.g_fAlarmHighY =
            ValueRow(st.m_nAlarmHigh, st.g_fAxisValue[z][0], st.g_fAxisValue[z][12], c.H);
        st.g_fAlarmLowY =
            ValueRow(st.m_nAlarmLow, st.g_fAxisValue[z][0], st.g_fAxisValue[z][12], c.H);
    }
}

// Level 0's x of reading i with the step of the unzoomed scale.
double BaseStep(DrawingPass& c) {
    GraphState& st = c.st;
    if (c.reloaded) return st.g_fReadingStep;
    if (st.g_bNotZoomed) {
        st.g_fBaseReadingStep = st.g_fReadingStep;
        st.g_nBaseReadingsPerScreen = st.g_nReadingsPerScreen;
    } else if (st.g_nBaseReadingsPerScreen >= 2) {
        st.g_fBaseReadingStep =
            StoreFloat(static_cast<double>(c.W) / (st.g_nBaseReadingsPerScreen - 1));
    } else {
        // Zoomed before any unzoomed drawing of two readings: keep the current
        // real-time scale instead of W / (0 - 1).
        st.g_fBaseReadingStep = st.g_fReadingStep;
    }
    return st.g_fBaseReadingStep;
}

// Segments [first, n) of a trace whose point i lies at (x(i), y[i]), after the
// pieces of the segments before it that the last trace shares.
template <class X>
void ColourTrace(DrawingPass& c, const TraceBasis& b, const float* y, X x) {
    TraceMemo& memo = c.st.m_trace;
    std::vector<TracePiece>& out = c.out.trace;
    // `out` computed the memo's last trace: its pieces are the memo's, and the
    // shared ones need not be copied again. Otherwise its storage takes the copy.
    const bool holdsLast = c.heldId != 0 && c.heldId == memo.Id();
    if (c.heldId != 0) out.swap(c.held);
    const int first = memo.Start(b, c.v, y, c.n, out, holdsLast);
    for (int i = first; i < c.n; ++i) {
        ColourSegment(c.v[i - 1], c.v[i], x(i - 1), y[i - 1], x(i), y[i], b.hi, b.lo, b.yH, b.yL,
                      out);
        memo.SegmentDone(i, out);
    }
    memo.Finish(c.v, y, out);
    c.out.traceId = memo.Id();
    c.out.sharedWith = memo.SharedWith();
    c.out.sharedPieces = memo.SharedPieces();
}

// Points of level 0 and the trace when not zoomed, while the window grows:
// the scale changes between one point and the next.
void GrowingPass(DrawingPass& c, int& changed) {
    GraphState& st = c.st;
    const float* v = c.v;
    const double a0 = st.g_fAxisValue[0][0];
    const double a12 = st.g_fAxisValue[0][12];
    float* readX0 = st.ReadingX(0);
    float* readY0 = st.ReadingY(0);
    st.g_fPointX[0] = 0.0f;
    st.g_fPointY[0] = ValueRow(v[0], a0, a12, c.H);
    StorePoint(readX0, 0, 0.0f, changed);
    StorePoint(readY0, 0, st.g_fPointY[0], changed);
    for (int i = 1; i < c.n; ++i) {
        st.g_fPointX[i] = StoreFloat(static_cast<double>(i) * st.g_fReadingStep);
        st.g_fPointY[i] = ValueRow(v[i], a0, a12, c.H);
        StorePoint(readY0, i, st.g_fPointY[i], changed);
        StorePoint(readX0, i, StoreFloat(static_cast<double>(i) * BaseStep(c)), changed);
        if (st.g_bNotZoomed) {
            ColourSegment(v[i - 1], v[i], st.g_fPointX[i - 1], st.g_fPointY[i - 1], st.g_fPointX[i],
                          st.g_fPointY[i], st.m_nAlarmHigh, st.m_nAlarmLow, st.g_fAlarmHighY,
                          st.g_fAlarmLowY, c.out.trace);
        }
        if (!c.reloaded && c.n >= st.g_nReadingsPerScreen + 1) {
            const double w = c.W;
            st.g_fReadingStep = StoreFloat((w - w * 1.0 / 12.0) / st.g_nReadingsPerScreen);
            st.g_nReadingsPerScreen =
                TruncInt(w / st.g_fReadingStep + 1.0, 2, std::numeric_limits<int>::max());
            c.out.repaintRequested = true;
        }
    }
    // Mixed scales follow from no basis.
    st.m_points.Forget();
    if (st.g_bNotZoomed) st.m_trace.Forget();
}

// Points of level 0 from `from` on at one scale; the trace when not zoomed.
void SteadyPass(DrawingPass& c, int& changed) {
    GraphState& st = c.st;
    const float* v = c.v;
    // Within one scale every point has the same base step.
    const auto base = static_cast<float>(BaseStep(c));
    PointsBasis basis;
    basis.H = c.H;
    basis.reloaded = c.reloaded ? 1 : 0;
    basis.step = st.g_fReadingStep;
    basis.baseStep = base;
    basis.a0 = st.g_fAxisValue[0][0];
    basis.a12 = st.g_fAxisValue[0][12];
    const double a0 = basis.a0;
    const double a12 = basis.a12;
    float* readX0 = st.ReadingX(0);
    float* readY0 = st.ReadingY(0);
    // The points before `from` hold what this drawing would write there.
    const int from = st.m_points.Reusable(basis, v, c.n);
    if (from == 0) {
        st.g_fPointX[0] = 0.0f;
        st.g_fPointY[0] = ValueRow(v[0], a0, a12, c.H);
        StorePoint(readX0, 0, 0.0f, changed);
        StorePoint(readY0, 0, st.g_fPointY[0], changed);
    }
    for (int i = std::max(from, 1); i < c.n; ++i) {
        st.g_fPointX[i] = StoreFloat(static_cast<double>(i) * st.g_fReadingStep);
        st.g_fPointY[i] = ValueRow(v[i], a0, a12, c.H);
        StorePoint(readY0, i, st.g_fPointY[i], changed);
        StorePoint(readX0, i, StoreFloat(static_cast<double>(i) * base), changed);
    }
    st.m_points.Record(basis, v, c.n, from);
    if (!st.g_bNotZoomed) return;
    const TraceBasis trace{-1,
                           st.g_fReadingStep,
                           0.0f,
                           st.m_nAlarmHigh,
                           st.m_nAlarmLow,
                           st.g_fAlarmHighY,
                           st.g_fAlarmLowY};
    const float* px = st.g_fPointX.data();
    ColourTrace(c, trace, st.g_fPointY.data(), [px](int i) { return px[i]; });
}

// Points of level 0, the trace when not zoomed, window growth.
void UnzoomedPass(DrawingPass& c) {
    if (!c.usable || c.n < 2) return;
    GraphState& st = c.st;
    // The first point of level 0 that differs from the last drawing's. Not zoomed,
    // no level is drawn from level 0: the first zoomed drawing computes them all.
    int changed = st.g_bNotZoomed ? 0 : c.n;
    // The window grows from the first segment on or not at all.
    if (!c.reloaded && c.n >= st.g_nReadingsPerScreen + 1)
        GrowingPass(c, changed);
    else
        SteadyPass(c, changed);
    st.ForgetZoomPointsAbove(0, changed);
}

void UnzoomedNumbers(DrawingPass& c) {
    const Divisions d = UnzoomedDivisions(c.st, c.W, c.n, c.reloaded);
    for (int j = 0; j < d.count; ++j) {
        c.st.g_nIndexLabel[j] = 1 + j * d.k;
        const double pos = static_cast<double>(j) * d.k * c.st.g_fReadingStep + c.p.left;
        if (pos < c.p.right) c.pending[c.pendingCount++] = {j, TruncPixel(pos)};
    }
}

// Ticks and reading numbers of the zoomed level, x0 the first reading's x and d
// the step between readings.
void ZoomedTicks(DrawingPass& c, float x0, float d) {
    GraphState& st = c.st;
    if (!st.g_bFirstVisibleSet) {
        st.m_nFirstVisible = TruncInt(-x0 / d, -kIndexLimit, kIndexLimit);
        c.orders.setAlarmScrollPos = true;
        c.orders.alarmScrollPos = st.m_nFirstVisible;
        st.g_bFirstVisibleSet = 1;
    }
    const int m = TruncInt(c.W / d, 0, kIndexLimit);
    int k = 1;
    if (m >= 4) {
        k = TruncInt((c.W / 4) / d, 0, kIndexLimit);
    } else if (m == 3) {
        k = TruncInt((c.W / 3) / d, 0, kIndexLimit);
    } else if (m == 2) {
        k = TruncInt((c.W / 2) / d, 0, kIndexLimit);
    }
    for (int j = 0; j < kIndexTicks; ++j) {
        const int pj = st.m_nFirstVisible + j * k;
        const double xrel = static_cast<double>(pj) * d + x0;
        c.out.verticalGridX.push_back(TruncPixel(xrel));
        st.g_nIndexTick[j] = pj;
        st.g_nIndexLabel[j] = st.m_nFirstVisible + 1 + j * k;
        const double pos = static_cast<double>(pj) * d + c.p.left + x0;
        if (c.p.left <= pos && pos <= c.p.right) c.pending[c.pendingCount++] = {j, TruncPixel(pos)};
    }
}

void ZoomedGraph(DrawingPass& c) {
    GraphState& st = c.st;
    c.orders.setAlarmScrollRange = true;
    c.orders.alarmScrollMax = c.n;
    RebuildZoomLevels(st, c.p, c.n);
    const int z = st.g_nZoomLevel;
    const float x0 = st.ReadingX(z)[0];
    const float d = st.ReadingX(z)[1] - x0;
    // Without two readings at this level there is no horizontal scale.
    if (c.n < 2 || !FinitePositive(d) || !std::isfinite(x0)) return;
    ZoomedTicks(c, x0, d);
    // Zoomed pass, cut at the limit rows of this level.
    st.g_fAlarmHighY =
        ValueRow(st.m_nAlarmHigh, st.g_fAxisValue[z][0], st.g_fAxisValue[z][12], c.H);
    st.g_fAlarmLowY = ValueRow(st.m_nAlarmLow, st.g_fAxisValue[z][0], st.g_fAxisValue[z][12], c.H);
    const TraceBasis trace{
        z, d, x0, st.m_nAlarmHigh, st.m_nAlarmLow, st.g_fAlarmHighY, st.g_fAlarmLowY};
    ColourTrace(c, trace, st.ReadingY(z), [x0, d](int i) {
        return i == 0 ? x0 : StoreFloat(static_cast<double>(i) * d + x0);
    });
}

// Label texts; the value labels in the strip and the reading numbers on the
// frame, over an erased band.
void LabelStep(DrawingPass& c) {
    GraphState& st = c.st;
    const int z = st.CurrentLevel();
    for (int j = 0; j < kIndexLabels; ++j) FormatInt(st.m_strIndexLabel[j], st.g_nIndexLabel[j]);
    for (int k = 0; k < kAxisDivisions; ++k)
        FormatValueLabel(st.m_strValueLabel[k], st.g_fAxisValue[z][k]);
    if (!c.usable) return;
    const int H = c.H;
    c.out.drawValueLabels = true;
    for (int k = 0; k < kAxisDivisions; ++k) {
        ValueLabel& l = c.out.valueLabels[k];
        l.text = st.m_strValueLabel[k];
        l.widthClass = ValueLabelWidthClass(st.g_fAxisValue[z][k]);
        l.tickY = H + 6 - (k * (H - 1)) / 12;
        l.textX = ValueLabelTextX(st.g_fAxisValue[z][k]);
        l.textY = H - 1 - (k * (H - 2)) / 12;
    }
    c.out.eraseReadingNumbers = true;
    c.out.readingNumberBand = {c.p.left, c.p.bottom + 33, c.p.left + c.W + 22,
                               c.p.bottom + 33 + 29};
    for (int i = 0; i < c.pendingCount; ++i) {
        c.out.readingNumbers.push_back(
            {st.m_strIndexLabel[c.pending[i].label], c.pending[i].x, c.p.bottom + 40});
    }
}

// The alarm limit rows, drawn last.
void AlarmRowStep(DrawingPass& c) {
    if (!c.usable) return;
    const int z = c.st.CurrentLevel();
    const double a0 = c.st.g_fAxisValue[z][0];
    const double a12 = c.st.g_fAxisValue[z][12];
    const double span = a12 - a0;
    if (!std::isfinite(span) || span == 0.0) return;
    c.out.drawAlarmRows = true;
    c.out.alarmRowY[0] = TruncPixel(c.H - (c.st.m_nAlarmHigh - a0) * c.H / span);
    c.out.alarmRowY[1] = TruncPixel(c.H - (c.st.m_nAlarmLow - a0) * c.H / span);
}

}  // namespace

void ComputeDrawing(GraphState& st, const ClientRect& client, MeasurementRecord& rec,
                    const DrawingInputs& in, GraphDrawing& out, WidgetOrders& orders) {
    std::vector<TracePiece> held;
    const std::uint64_t heldId = out.traceId;
    if (heldId != 0) held.swap(out.trace);
    out.Clear();
    orders = WidgetOrders();
    const PlotRect p = ComputePlotRect(client);
    out.plot = p;
    out.canDraw = p.Usable();
    DrawingPass c{st,
                  rec,
                  out,
                  orders,
                  p,
                  p.W,
                  p.H,
                  p.Usable(),
                  ScreenCount(rec),
                  rec.m_bReloaded != 0,
                  rec.m_fScreenValue.data(),
                  {},
                  0,
                  std::move(held),
                  heldId};
    BeginDrawing(c, in);
    TrackLineStep(c);
    GridStep(c);
    ValueWindowStep(c);
    UnzoomedPass(c);
    // Reading numbers (unzoomed) or the zoomed graph.
    if (c.usable) {
        if (st.g_bNotZoomed)
            UnzoomedNumbers(c);
        else
            ZoomedGraph(c);
    }
    LabelStep(c);
    AlarmRowStep(c);
}

void ComputeDrawing(GraphState& state, const ClientRect& client, MeasurementRecord& record,
                    const DrawingInputs& inputs, GraphDrawing& out) {
    WidgetOrders orders;
    ComputeDrawing(state, client, record, inputs, out, orders);
}

GraphDrawing ComputeDrawing(GraphState& state, const ClientRect& client, MeasurementRecord& record,
                            const DrawingInputs& inputs) {
    GraphDrawing out;
    ComputeDrawing(state, client, record, inputs, out);
    return out;
}

}  // namespace mivora
