#pragma once
// The trace pieces of each segment as last coloured, with what they were
// coloured from: a segment drawn again from the same numbers takes its pieces
// from here instead of being cut at the limits again. A live reading changes
// one segment; the others are drawn again as they were.
#include <cstdint>
#include <vector>

#include "graph/TracePiece.h"

namespace mivora {

class SegmentMemo {
  public:
    // The pieces of segment `index` (see ColourSegment), from memory when all its inputs are
    // the same, bit for bit, as last time.
    void Colour(int index, float vs, float ve, float xs, float ys, float xe, float ye, int hi,
                int lo, float yH, float yL, std::vector<TracePiece>& out);

  private:
    struct Inputs {
        float vs, ve, xs, ys, xe, ye;
        std::int32_t hi, lo;
        float yH, yL;
    };
    // Compared as bytes, so -0.0 and NaNs count as what they are: no padding
    // may hold stray bytes.
    static_assert(sizeof(Inputs) == 10 * 4, "inputs compared as bytes");
    static constexpr int kMaxPieces = 4;
    struct Entry {
        Inputs inputs;
        std::uint8_t count = 0;
        bool valid = false;
        TracePiece pieces[kMaxPieces];
    };
    std::vector<Entry> m_entries;
};

}  // namespace mivora
