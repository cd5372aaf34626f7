/*
 * Provides the storage behind GraphState. ZoomTable takes its whole table once as zeroed memory
 * the system supplies page by page on first use (mmap on Unix, calloc elsewhere), and a bitset of
 * rows handed out for writing lets copies move only those rows. Small helpers lower the counts of
 * zoom points still valid, drop the memos of earlier drawings, and give the unzoomed axis values.
 */
#include "graph/GraphState.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#ifdef __unix__
#include <sys/mman.h>
#endif

namespace mivora {

namespace {

// One row's bytes: 17280 floats of 4 bytes each, 69120 bytes.
constexpr std::size_t kRowBytes = static_cast<std::size_t>(kPointsPerLevel) * sizeof(float);

// Zeroed memory whose pages are not touched: the system provides them on first use.
float* AllocateUntouched(std::size_t bytes) {
#ifdef __unix__
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_NOHUGEPAGE
    // A huge page would bring in some thirty levels at the first write.
    ::madvise(p, bytes, MADV_NOHUGEPAGE);
#endif
    return static_cast<float*>(p);
#else
    void* p = std::calloc(bytes, 1);
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<float*>(p);
#endif
}

// Must receive the byte count used in AllocateUntouched, as munmap frees by length.
void Release(float* p, std::size_t bytes) {
#ifdef __unix__
    ::munmap(p, bytes);
#else
    static_cast<void>(bytes);
    std::free(p);
#endif
}

}  // namespace

ZoomTable::ZoomTable() : m_pData(AllocateUntouched(kSize * sizeof(float))) {}

ZoomTable::~ZoomTable() {
    Release(m_pData, kSize * sizeof(float));
}

// Starts from a fresh zeroed table, so rows the source never used stay zero and untouched.
ZoomTable::ZoomTable(const ZoomTable& other) : ZoomTable() {
    CopyUsedRows(other);
}

ZoomTable& ZoomTable::operator=(const ZoomTable& other) {
    if (this == &other) return *this;
    for (int level = 0; level < kZoomLevels; ++level) {
        const auto k = static_cast<std::size_t>(level);
        // Rows used here only go back to 0; rows used nowhere stay untouched.
        if (m_used.test(k) && !other.m_used.test(k))
            std::memset(m_pData + Offset(level), 0, kRowBytes);
    }
    CopyUsedRows(other);
    return *this;
}

void ZoomTable::CopyUsedRows(const ZoomTable& other) {
    for (int level = 0; level < kZoomLevels; ++level) {
        if (!other.m_used.test(static_cast<std::size_t>(level))) continue;
        std::memcpy(m_pData + Offset(level), other.m_pData + Offset(level), kRowBytes);
    }
    // Rows used here stay flagged even after being zeroed above.
    m_used |= other.m_used;
}

GraphState::GraphState() : g_fPointX(kPointsPerLevel, 0.0f), g_fPointY(kPointsPerLevel, 0.0f) {
    // Label texts are short ("-1000.00"), so formatting them never allocates.
    for (auto& s : m_strValueLabel) s.reserve(16);
    for (auto& s : m_strIndexLabel) s.reserve(16);
}

bool ZoomLevelBasis::SameBits(const ZoomLevelBasis& other) const {
    return left == other.left && top == other.top && W == other.W && H == other.H &&
           std::memcmp(band.data(), other.band.data(), sizeof band) == 0;
}

void GraphState::ForgetZoomPointsAbove(int level, int first) {
    // Level 0 has no count, hence the lower bound 1; min only ever lowers a count. Example: (2,
    // 100) caps levels 3 to 99 at 100 valid points.
    for (int z = std::max(level + 1, 1); z < kZoomLevels; ++z)
        m_nZoomPointsValid[z] = std::min(m_nZoomPointsValid[z], first);
}

void GraphState::ForgetEarlierDrawings() {
    m_points.Forget();
    m_trace.Forget();
    ForgetZoomPoints();
}

float UnzoomedAxisValue(int scrollPos, int k) {
    // 25 per division: at scroll 72, k = 0 gives 25 * -4 = -100 and k = 12 gives 200; at scroll 0,
    // k = 0 gives 1700.
    return static_cast<float>(25 * (k + 68 - scrollPos));
}

}  // namespace mivora
