#pragma once
// One straight piece of the graph's trace.

namespace mivora {

enum class TraceColour { Red, Line };

// One straight piece of the trace, plot-relative, endpoints already truncated.
// The end pixel itself is not set.
struct TracePiece {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    TraceColour colour = TraceColour::Line;
    bool operator==(const TracePiece& o) const {
        return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2 && colour == o.colour;
    }
};

}  // namespace mivora
