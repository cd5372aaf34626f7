#pragma once
// The measurement record: the whole record and the screen series, with the
// counts, capacity and running extremes. Storage is allocated once.
#include <string>
#include <vector>

#include "record/TimeText.h"

namespace mivora {

constexpr int kRecordSlots = 4005;
constexpr int kMaxCount = 4000;
// A logged entry without a value. Only this exact value: the meter reads up to
// 6553.5, and files written earlier hold exactly 3000.0 for their markers.
constexpr float kNoValueMarker = 3000.0f;
constexpr float kMaxStart = -100.0f;  // the running maximum of an empty record
constexpr float kMinStart = 2000.0f;  // the running minimum of an empty record
inline bool IsNoValueMarker(float value) {
    return value == kNoValueMarker;
}

struct MeasurementRecord {
    MeasurementRecord();

    // Document part.
    std::vector<float> m_fScreenValue;
    std::vector<float> m_fValue;
    std::vector<TimeStamp> m_tTime;
    std::vector<std::string> m_strTime;
    std::vector<std::string> m_strScreenTime;

    // View part.
    int m_nScreenCount = 0;
    int m_nTotalCount = 0;
    int m_nMaxCount = kMaxCount;
    std::vector<std::string> m_strScreenUnit;
    std::vector<std::string> m_strUnit;
    float m_fMax = kMaxStart;
    float m_fMin = kMinStart;
    int m_bReloaded = 0;
    bool m_bSamplePending = false;
    bool m_bNewData = false;
    // Readings were committed since the last successful Save, Clear All, full-record
    // restart or program start; a recovered record counts as unsaved.
    bool m_bUnsaved = false;

    bool IsFull() const { return m_nTotalCount >= m_nMaxCount; }
    // The counts as far as the series hold them (never negative): what code that
    // walks a series may index.
    int TotalInSeries() const;
    int ScreenInSeries() const;
};

// Link, latest-frame and display-panel state that acquisition and the commands
// change and the window draws.
struct MeterState {
    // Main frame.
    int m_nComPort = 3;
    bool m_bOnLine = false;
    std::string m_strUnitText;
    bool m_bNegative = false;
    bool m_bLocked = false;
    bool m_bLogHasValue = false;
    bool m_bLogRecord = false;
    bool m_bSampleIndexUnset = true;
    int m_nSampleIndex = 0;
    bool m_bDataBlink = false;

    // Display panel.
    std::string m_strEmissivity;
    std::string m_strReading;
    std::string m_strMaxText;
    std::string m_strMinText;
    std::string m_strMode;
    float m_fDisplayMax = 0.0f;
    float m_fDisplayMin = 0.0f;
    int m_nIntervalIndex = 0;

    // View.
    int m_nSampleInterval = 2000;
    bool m_bRestartSampleTimer = false;
    bool m_bRubberBand = false;
};

// Interval index 1..11 to milliseconds; 0 for Auto and for any index outside 1..11.
int SampleIntervalMs(int index);
// "Auto", "2s", ... "60min"; the list entry texts in index order.
const std::vector<std::string>& IntervalNames();

// `value` with `decimals` digits after the point, exactly as printf's "%.Nf"
// writes it (infinities and NaNs included) into `out`; printf's own formatting
// is the dearest part of a reading's texts.
void FormatFixed(std::string& out, double value, int decimals);
// A reading as every text shows it: "%.1f" (negative zero keeps its sign).
std::string FormatReading(float value);
// The DATA text of a listing or table row: "%.1f", or "----" for the marker.
std::string ValueText(float value);
// The panel's MAX/MIN texts and values for what the whole record holds: the running
// extremes, or blank texts when no reading has moved them.
void SetPanelExtremes(const MeasurementRecord& record, MeterState& state);

}  // namespace mivora
