#pragma once
// What the last drawing computed, with what it was computed from: a live
// reading leaves the earlier readings and their numbers as they were, so the
// next drawing keeps their points and trace pieces and computes the new ones.
// Every input is compared bit for bit: the same bits give the same results.
#include <cstdint>
#include <vector>

#include "graph/TracePiece.h"

namespace mivora {

// The number of leading floats of a and b that are the same bit for bit.
int SameBitsPrefix(const float* a, const float* b, int n);

// What level 0's points follow from besides each reading's value.
struct PointsBasis {
    std::int32_t H = 0;
    std::int32_t reloaded = 0;
    float step = 0.0f;      // x step of the unzoomed points
    float baseStep = 0.0f;  // x step of level 0's zoom row
    float a0 = 0.0f;        // window bottom and top
    float a12 = 0.0f;
};

// Level 0's points as last computed without the window growing in between.
class PointsMemo {
  public:
    // How many leading points still hold what `basis` and values v give.
    int Reusable(const PointsBasis& basis, const float* v, int n) const;
    // Points [0, n) now hold what `basis` and v give.
    void Record(const PointsBasis& basis, const float* v, int n, int from);
    void Forget() { m_valid = false; }

  private:
    bool m_valid = false;
    PointsBasis m_basis;
    std::vector<float> m_values;
};

// What a trace's pieces follow from besides each point's value and row: the x
// of point i follows from `stepX`, `originX` and i alone.
struct TraceBasis {
    std::int32_t level = 0;
    float stepX = 0.0f;
    float originX = 0.0f;
    std::int32_t hi = 0;
    std::int32_t lo = 0;
    float yH = 0.0f;
    float yL = 0.0f;
};

// The last trace, piece by piece and segment by segment. Its identity changes
// with every content it takes and is never reused, across copies too: equal
// identities mean equal pieces.
class TraceMemo {
  public:
    // Starts a trace of n points (values v, rows y): `out` gets the pieces of
    // the leading segments the last trace shares with it; `outHoldsLast` says
    // `out` already holds the last trace's pieces. Returns the first segment
    // (>= 1) to colour; the caller colours it and those after in order, calls
    // SegmentDone after each, then Finish.
    int Start(const TraceBasis& basis, const float* v, const float* y, int n,
              std::vector<TracePiece>& out, bool outHoldsLast = false);
    void SegmentDone(int i, const std::vector<TracePiece>& out) {
        m_end[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(out.size());
    }
    // `out` is the whole trace now remembered.
    void Finish(const float* v, const float* y, const std::vector<TracePiece>& out);
    void Forget();

    // The identity of the remembered trace (0: none), and of the one before
    // Start with how many of its pieces `out` took over.
    std::uint64_t Id() const { return m_id; }
    std::uint64_t SharedWith() const { return m_sharedWith; }
    std::size_t SharedPieces() const { return m_sharedPieces; }

  private:
    std::uint64_t m_id = 0;
    TraceBasis m_basis;
    int m_n = 0;
    int m_firstNew = 0;  // first point whose value or row may differ from the last trace's
    std::vector<float> m_values;
    std::vector<float> m_rows;
    std::vector<TracePiece> m_pieces;
    std::vector<std::uint32_t> m_end;  // pieces up to and including segment i
    std::uint64_t m_sharedWith = 0;
    std::size_t m_sharedPieces = 0;
};

}  // namespace mivora
