#include "graph/DrawingDelta.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace mivora {

namespace {

bool SameLabels(const GraphDrawing& a, const GraphDrawing& b) {
    if (a.drawValueLabels != b.drawValueLabels) return false;
    for (std::size_t k = 0; k < a.valueLabels.size(); ++k) {
        const ValueLabel& x = a.valueLabels[k];
        const ValueLabel& y = b.valueLabels[k];
        if (x.text != y.text || x.tickY != y.tickY || x.textX != y.textX || x.textY != y.textY)
            return false;
    }
    return true;
}

bool SameNumbers(const GraphDrawing& a, const GraphDrawing& b) {
    if (a.eraseReadingNumbers != b.eraseReadingNumbers ||
        !(a.readingNumberBand == b.readingNumberBand) ||
        a.readingNumbers.size() != b.readingNumbers.size())
        return false;
    for (std::size_t i = 0; i < a.readingNumbers.size(); ++i) {
        const ReadingNumber& x = a.readingNumbers[i];
        const ReadingNumber& y = b.readingNumbers[i];
        if (x.text != y.text || x.x != y.x || x.y != y.y) return false;
    }
    return true;
}

bool SameFrame(const GraphDrawing& a, const GraphDrawing& b) {
    const PlotRect& p = a.plot;
    const PlotRect& q = b.plot;
    return p.left == q.left && p.top == q.top && p.right == q.right && p.bottom == q.bottom &&
           a.fillBackground == b.fillBackground && a.labelStrip == b.labelStrip &&
           a.verticalGridX == b.verticalGridX && a.horizontalGridY == b.horizontalGridY &&
           a.drawAlarmRows == b.drawAlarmRows && a.alarmRowY == b.alarmRowY;
}

}  // namespace

std::optional<std::size_t> FirstNewPiece(const GraphDrawing& before, const GraphDrawing& after) {
    if (!before.canDraw || !after.canDraw) return std::nullopt;
    if (!SameFrame(before, after) || !SameLabels(before, after) || !SameNumbers(before, after))
        return std::nullopt;
    const std::size_t kept = before.trace.size();
    if (kept > after.trace.size()) return std::nullopt;
    // Pieces are plain numbers without padding: compared as bytes, at memory speed.
    static_assert(std::has_unique_object_representations_v<TracePiece>);
    if (kept > 0 &&
        std::memcmp(before.trace.data(), after.trace.data(), kept * sizeof(TracePiece)) != 0)
        return std::nullopt;
    return kept;
}

IntRect PiecesBounds(const std::vector<TracePiece>& trace, std::size_t first, int penReach) {
    if (first >= trace.size()) return IntRect();
    int left = trace[first].x1;
    int right = left;
    int top = trace[first].y1;
    int bottom = top;
    for (std::size_t i = first; i < trace.size(); ++i) {
        const TracePiece& t = trace[i];
        left = std::min({left, t.x1, t.x2});
        right = std::max({right, t.x1, t.x2});
        top = std::min({top, t.y1, t.y2});
        bottom = std::max({bottom, t.y1, t.y2});
    }
    // Pixel bounds are inclusive; the rectangle's right and bottom are not.
    return IntRect{left - penReach, top - penReach, right + penReach + 1, bottom + penReach + 1};
}

}  // namespace mivora
