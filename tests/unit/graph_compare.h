/*
 * Compares two graphs bit for bit after the same drawing and keeps only the name of the first
 * field that differs. Differences collects the results: Equal compares any type with ==, and Bits
 * compares floats by their bytes, so a NaN matches a NaN with the same bits while -0.0 differs
 * from 0.0. CompareDrawings, CompareOrders and CompareStates can feed one Differences in turn.
 * Once a difference is recorded, later checks leave it as it is, so the order of the checks
 * decides which difference is reported.
 */
#pragma once
// Bit-for-bit comparison of two graphs after the same drawing: the drawings,
// the widget orders and the state fields a drawing writes.
#include <cstring>
#include <sstream>
#include <string>

#include "graph/GraphDrawing.h"
#include "graph/GraphState.h"

namespace mivora::testing_support {

// The first difference found, or nothing when all were bit-identical.
class Differences {
  public:
    // Empty while every check so far has matched; otherwise it holds the name of the first
    // mismatch, and for floats also the index and both values.
    const std::string& First() const { return m_first; }

    // Records `what` only when nothing has been recorded yet; for floats, == treats NaN as unequal
    // to itself and -0.0 as equal to 0.0, unlike Bits.
    template <class T>
    void Equal(const char* what, const T& a, const T& b) {
        if (m_first.empty() && !(a == b)) m_first = what;
    }
    // A single memcmp over the whole block settles the common equal case; only on a mismatch does
    // it walk to the first differing float, giving a message such as "level 2 x[5]: 1.5 vs 1.25".
    // An n of zero or less compares nothing.
    void Bits(const std::string& what, const float* a, const float* b, int n) {
        if (!m_first.empty() || n <= 0) return;
        if (std::memcmp(a, b, sizeof(float) * static_cast<std::size_t>(n)) == 0) return;
        for (int i = 0; i < n; ++i) {
            if (std::memcmp(a + i, b + i, sizeof(float)) == 0) continue;
            std::ostringstream s;
            s << what << "[" << i << "]: " << a[i] << " vs " << b[i];
            m_first = s.str();
            return;
        }
    }
    // A single value goes through the array path with n = 1, so its message carries "[0]".
    void Bits(const std::string& what, float a, float b) { Bits(what, &a, &b, 1); }

  private:
    std::string m_first;
};

// Each value label is compared whether or not drawValueLabels is set. The reading-number count is
// checked before the pairs, and the pairs run only to the shorter list, so a length mismatch is
// reported as the count.
inline void CompareDrawings(const GraphDrawing& a, const GraphDrawing& b, Differences& d) {
    d.Equal("canDraw", a.canDraw, b.canDraw);
    d.Equal("fillBackground", a.fillBackground, b.fillBackground);
    d.Equal("labelStrip", a.labelStrip, b.labelStrip);
    d.Equal("verticalGridX", a.verticalGridX, b.verticalGridX);
    d.Equal("horizontalGridY", a.horizontalGridY, b.horizontalGridY);
    d.Equal("drawValueLabels", a.drawValueLabels, b.drawValueLabels);
    for (int k = 0; k < kAxisDivisions; ++k) {
        const ValueLabel& x = a.valueLabels[k];
        const ValueLabel& y = b.valueLabels[k];
        d.Equal("value label text", x.text, y.text);
        d.Equal("value label width", x.widthClass, y.widthClass);
        d.Equal("value label tick", x.tickY, y.tickY);
        d.Equal("value label x", x.textX, y.textX);
        d.Equal("value label y", x.textY, y.textY);
    }
    d.Equal("eraseReadingNumbers", a.eraseReadingNumbers, b.eraseReadingNumbers);
    d.Equal("readingNumberBand", a.readingNumberBand, b.readingNumberBand);
    d.Equal("reading number count", a.readingNumbers.size(), b.readingNumbers.size());
    for (std::size_t i = 0; i < a.readingNumbers.size() && i < b.readingNumbers.size(); ++i) {
        d.Equal("reading number text", a.readingNumbers[i].text, b.readingNumbers[i].text);
        d.Equal("reading number x", a.readingNumbers[i].x, b.readingNumbers[i].x);
        d.Equal("reading number y", a.readingNumbers[i].y, b.readingNumbers[i].y);
    }
    d.Equal("drawAlarmRows", a.drawAlarmRows, b.drawAlarmRows);
    d.Equal("alarmRowY", a.alarmRowY, b.alarmRowY);
    d.Equal("trace", a.trace, b.trace);
    d.Equal("restoreTrackLine", a.restoreTrackLine, b.restoreTrackLine);
    d.Equal("trackLineX", a.trackLineX, b.trackLineX);
    d.Equal("newDataCleared", a.newDataCleared, b.newDataCleared);
    d.Equal("trackFreshSet", a.trackFreshSet, b.trackFreshSet);
    d.Equal("repaintRequested", a.repaintRequested, b.repaintRequested);
}

// Compares the widget orders field by field in a fixed order, so the first differing order is the
// one named.
inline void CompareOrders(const WidgetOrders& a, const WidgetOrders& b, Differences& d) {
    d.Equal("setStatusTexts", a.setStatusTexts, b.setStatusTexts);
    d.Equal("statusTime", a.statusTime, b.statusTime);
    d.Equal("statusTemp", a.statusTemp, b.statusTemp);
    d.Equal("valueScrollPos", a.valueScrollPos, b.valueScrollPos);
    d.Equal("setAlarmScrollRange", a.setAlarmScrollRange, b.setAlarmScrollRange);
    d.Equal("alarmScrollMax", a.alarmScrollMax, b.alarmScrollMax);
    d.Equal("setAlarmScrollPos", a.setAlarmScrollPos, b.setAlarmScrollPos);
    d.Equal("alarmScrollPos", a.alarmScrollPos, b.alarmScrollPos);
}

// The points of `levels` levels from 0 on; by default every level's, not only
// those in use: a level above the current one comes back into use with the
// next zoom step.
inline void CompareStates(const GraphState& a, const GraphState& b, int n, Differences& d,
                          int levels = kZoomLevels) {
    d.Equal("zoom level", a.g_nZoomLevel, b.g_nZoomLevel);
    d.Equal("not zoomed", a.g_bNotZoomed, b.g_bNotZoomed);
    // Only the first n points of each level are compared, where n is the screen count the caller
    // passes, so slots past it may differ without being reported.
    for (int z = 0; z < levels; ++z) {
        const std::string level = "level " + std::to_string(z);
        d.Bits(level + " x", a.ReadingX(z), b.ReadingX(z), n);
        d.Bits(level + " y", a.ReadingY(z), b.ReadingY(z), n);
        d.Bits(level + " axis", a.g_fAxisValue[z], b.g_fAxisValue[z], kAxisDivisions);
        d.Bits(level + " press x", a.g_fZoomPressX[z], b.g_fZoomPressX[z]);
        d.Bits(level + " press y", a.g_fZoomPressY[z], b.g_fZoomPressY[z]);
        d.Bits(level + " release x", a.g_fZoomReleaseX[z], b.g_fZoomReleaseX[z]);
        d.Bits(level + " release y", a.g_fZoomReleaseY[z], b.g_fZoomReleaseY[z]);
    }
    // The current points are also compared only up to n.
    d.Bits("point x", a.g_fPointX.data(), b.g_fPointX.data(), n);
    d.Bits("point y", a.g_fPointY.data(), b.g_fPointY.data(), n);
    d.Bits("reading step", a.g_fReadingStep, b.g_fReadingStep);
    d.Bits("base reading step", a.g_fBaseReadingStep, b.g_fBaseReadingStep);
    d.Equal("readings per screen", a.g_nReadingsPerScreen, b.g_nReadingsPerScreen);
    d.Equal("base readings per screen", a.g_nBaseReadingsPerScreen, b.g_nBaseReadingsPerScreen);
    d.Equal("base scroll position", a.g_nBaseScrollPos, b.g_nBaseScrollPos);
    d.Equal("first visible set", a.g_bFirstVisibleSet, b.g_bFirstVisibleSet);
    d.Equal("alarm high", a.m_nAlarmHigh, b.m_nAlarmHigh);
    d.Equal("alarm low", a.m_nAlarmLow, b.m_nAlarmLow);
    d.Equal("axis computed", a.m_bAxisComputed, b.m_bAxisComputed);
    // The limits are compared with == above, but the rows derived from them are compared by bits.
    d.Bits("alarm high row", a.g_fAlarmHighY, b.g_fAlarmHighY);
    d.Bits("alarm low row", a.g_fAlarmLowY, b.g_fAlarmLowY);
    d.Equal("index labels", a.g_nIndexLabel, b.g_nIndexLabel);
    d.Equal("index ticks", a.g_nIndexTick, b.g_nIndexTick);
    d.Equal("first visible", a.m_nFirstVisible, b.m_nFirstVisible);
    d.Equal("value label texts", a.m_strValueLabel, b.m_strValueLabel);
    d.Equal("index label texts", a.m_strIndexLabel, b.m_strIndexLabel);
}

}  // namespace mivora::testing_support
