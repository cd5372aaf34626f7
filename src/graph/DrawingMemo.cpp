/*
 * Remembers the inputs and results of the last point and trace computation, so a redraw can reuse
 * its unchanged leading part. PointsMemo keeps a basis and a value array: Reusable gives how many
 * leading values match bit for bit under the same basis, and Record stores the values from `from`
 * on. TraceMemo::Start finds the unchanged prefix of values and rows, cuts or refills `out` to the
 * pieces of unchanged segments, and marks which remembered trace they came from. The caller then
 * appends the new pieces and must call Finish, which stores the new inputs and pieces and gives
 * the trace a fresh identity.
 */
#include "graph/DrawingMemo.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace mivora {

namespace {

// Compared as bytes, so -0.0 and NaNs count as what they are: no padding may
// hold stray bytes.
static_assert(sizeof(PointsBasis) == 6 * 4, "basis compared as bytes");
// A larger size would mean padding, whose stray bytes would make equal bases compare unequal.
static_assert(sizeof(TraceBasis) == 7 * 4, "basis compared as bytes");

template <class T>
bool SameBytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Identities of remembered traces, unique in the process whatever graph takes them.
std::uint64_t NextTraceId() {
    // Identities start at 1; zero is kept for no valid trace.
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

}  // namespace

// The whole range is compared at once first, then in 64-float blocks, then one float at a time.
// Example: n = 100 with the first difference at 70: no block fits after 64, and the single steps
// stop at 70.
int SameBitsPrefix(const float* a, const float* b, int n) {
    if (n <= 0) return 0;
    if (std::memcmp(a, b, sizeof(float) * static_cast<std::size_t>(n)) == 0) return n;
    constexpr int kBlock = 64;
    int i = 0;
    while (i + kBlock <= n && std::memcmp(a + i, b + i, sizeof(float) * kBlock) == 0) i += kBlock;
    while (i < n && std::memcmp(a + i, b + i, sizeof(float)) == 0) ++i;
    return i;
}

int PointsMemo::Reusable(const PointsBasis& basis, const float* v, int n) const {
    if (!m_valid || !SameBytes(basis, m_basis)) return 0;
    const int m = std::min(n, static_cast<int>(m_values.size()));
    return SameBitsPrefix(v, m_values.data(), m);
}

void PointsMemo::Record(const PointsBasis& basis, const float* v, int n, int from) {
    m_basis = basis;
    m_values.resize(static_cast<std::size_t>(n));
    // Values before `from` keep what the earlier Record stored; the caller passes a `from` no
    // greater than what Reusable returned.
    if (from < n) std::copy(v + from, v + n, m_values.begin() + from);
    m_valid = true;
}

int TraceMemo::Start(const TraceBasis& basis, const float* v, const float* y, int n,
                     std::vector<TracePiece>& out, bool outHoldsLast) {
    int same = 0;
    if (m_id != 0 && SameBytes(basis, m_basis)) {
        const int m = std::min(n, m_n);
        same = SameBitsPrefix(v, m_values.data(), m);
        same = SameBitsPrefix(y, m_rows.data(), same);
    }
    // Segment i joins points i - 1 and i: those before `same` are unchanged.
    const int first = std::max(same, 1);
    // m_end[first - 1] is the piece count remembered for the points before `first`; with fewer
    // than two unchanged points, no piece is kept.
    const std::size_t kept = first >= 2 ? m_end[static_cast<std::size_t>(first - 1)] : 0;
    // When `out` still holds the last trace, cutting it is enough; otherwise the kept pieces are
    // copied from the memo.
    if (outHoldsLast && out.size() == m_pieces.size())
        out.resize(kept);
    else
        out.assign(m_pieces.begin(), m_pieces.begin() + static_cast<std::ptrdiff_t>(kept));
    m_sharedWith = kept > 0 ? m_id : 0;
    m_sharedPieces = kept;
    // Zero also makes a Start without a matching Finish compare as nothing reusable.
    m_id = 0;  // until Finish makes the pieces whole again
    m_basis = basis;
    m_n = n;
    m_firstNew = same;
    m_pieces.resize(kept);
    m_end.resize(static_cast<std::size_t>(std::max(n, 1)));
    m_end[0] = 0;
    return first;
}

void TraceMemo::Finish(const float* v, const float* y, const std::vector<TracePiece>& out) {
    const auto n = static_cast<std::size_t>(m_n);
    const auto from = static_cast<std::size_t>(m_firstNew);
    m_values.resize(n);
    m_rows.resize(n);
    std::copy(v + from, v + n, m_values.begin() + static_cast<std::ptrdiff_t>(from));
    std::copy(y + from, y + n, m_rows.begin() + static_cast<std::ptrdiff_t>(from));
    // Only the pieces past the kept ones are appended, since m_pieces was cut to `kept` in Start.
    m_pieces.insert(m_pieces.end(), out.begin() + static_cast<std::ptrdiff_t>(m_pieces.size()),
                    out.end());
    m_id = NextTraceId();
}

void TraceMemo::Forget() {
    m_id = 0;
    m_sharedWith = 0;
    m_sharedPieces = 0;
}

}  // namespace mivora
