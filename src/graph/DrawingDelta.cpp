#include "graph/DrawingDelta.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace mivora {

namespace {

// Everything of the picture but the trace and the tracking line.
bool SameFrame(const GraphDrawing& a, const GraphDrawing& b) {
    return a.plot == b.plot && a.fillBackground == b.fillBackground &&
           a.labelStrip == b.labelStrip && a.verticalGridX == b.verticalGridX &&
           a.horizontalGridY == b.horizontalGridY && a.drawValueLabels == b.drawValueLabels &&
           a.valueLabels == b.valueLabels && a.eraseReadingNumbers == b.eraseReadingNumbers &&
           a.readingNumberBand == b.readingNumberBand && a.readingNumbers == b.readingNumbers &&
           a.drawAlarmRows == b.drawAlarmRows && a.alarmRowY == b.alarmRowY;
}

}  // namespace

std::optional<std::size_t> FirstNewPiece(const GraphDrawing& before, const GraphDrawing& after) {
    if (!before.canDraw || !after.canDraw) return std::nullopt;
    if (!SameFrame(before, after)) return std::nullopt;
    const std::size_t kept = before.trace.size();
    if (kept > after.trace.size()) return std::nullopt;
    // `after` took over `before`'s pieces, as its trace's identity says.
    if (after.sharedWith != 0 && after.sharedWith == before.traceId && kept <= after.sharedPieces)
        return kept;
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
