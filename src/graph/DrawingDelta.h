#pragma once
// How one drawing of the trend graph differs from the drawing before it: when
// the later one only adds trace pieces, a painter may keep the picture and
// draw the new pieces alone.
#include <cstddef>
#include <optional>

#include "graph/GraphDrawing.h"

namespace mivora {

// The index of the first piece `after` adds to `before`, when everything but
// the trace and the tracking line is the same and `before`'s pieces begin
// `after`'s trace; nothing when `after` must be painted in full. The pieces
// are compared only when `after`'s trace does not say it took them over.
std::optional<std::size_t> FirstNewPiece(const GraphDrawing& before, const GraphDrawing& after);

// Where pieces [first, end) of `trace` may set pixels, plot-relative: their
// end points widened by the pen's reach (`penReach` pixels on every side).
// Empty when there are no such pieces.
IntRect PiecesBounds(const std::vector<TracePiece>& trace, std::size_t first, int penReach);

}  // namespace mivora
