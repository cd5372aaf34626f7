/*
 * Keeps, per segment index, the pieces ColourSegment last appended and the inputs behind them.
 * Colour replays those pieces when every input matches bit for bit; otherwise it colours the
 * segment again and stores the result.
 */
#include "graph/SegmentMemo.h"

#include <cstring>

#include "graph/GraphDrawing.h"

namespace mivora {

void SegmentMemo::Colour(int index, float vs, float ve, float xs, float ys, float xe, float ye,
                         int hi, int lo, float yH, float yL, std::vector<TracePiece>& out) {
    const Inputs in{vs, ve, xs, ys, xe, ye, hi, lo, yH, yL};
    // A negative index has no slot, so the segment is coloured each time and nothing is stored.
    if (index < 0) {
        ColourSegment(vs, ve, xs, ys, xe, ye, hi, lo, yH, yL, out);
        return;
    }
    const auto slot = static_cast<std::size_t>(index);
    if (slot >= m_entries.size()) m_entries.resize(slot + 1);
    Entry& e = m_entries[slot];
    if (e.valid && std::memcmp(&e.inputs, &in, sizeof in) == 0) {
        out.insert(out.end(), e.pieces, e.pieces + e.count);
        return;
    }
    const std::size_t first = out.size();
    ColourSegment(vs, ve, xs, ys, xe, ye, hi, lo, yH, yL, out);
    const std::size_t count = out.size() - first;
    // More than four pieces do not fit, so the slot stays invalid and is coloured again on the
    // next call.
    e.valid = count <= kMaxPieces;
    if (!e.valid) return;
    e.inputs = in;
    e.count = static_cast<std::uint8_t>(count);
    for (std::size_t k = 0; k < count; ++k) e.pieces[k] = out[first + k];
}

}  // namespace mivora
