/*
 * Sets up the record's fixed storage and holds the helpers around it: the sample-interval table,
 * the count clamps that keep series walks inside the vectors, number formatting identical to
 * printf and the panel's MAX/MIN texts. The constructor sizes every series to kRecordSlots once,
 * and SetPanelExtremes reads the running extremes the record's writers keep.
 */
#include "record/MeasurementRecord.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>

namespace mivora {

namespace {
// Long enough for the time texts, so writing a slot never allocates.
constexpr std::size_t kTextReserve = 24;

// Each text slot gets capacity up front, so a later time or unit text of up to that length reuses
// it.
void ReserveTexts(std::vector<std::string>& texts) {
    texts.resize(kRecordSlots);
    for (auto& t : texts) t.reserve(kTextReserve);
}
}  // namespace

MeasurementRecord::MeasurementRecord()
    : m_fScreenValue(kRecordSlots, 0.0f), m_fValue(kRecordSlots, 0.0f), m_tTime(kRecordSlots, 0) {
    ReserveTexts(m_strTime);
    ReserveTexts(m_strScreenTime);
    ReserveTexts(m_strScreenUnit);
    ReserveTexts(m_strUnit);
    m_fScreenValue[0] = -500.0f;
}

int SampleIntervalMs(int index) {
    static const int kPeriods[] = {0,      2000,   5000,   10000,   30000,   60000,
                                   120000, 300000, 600000, 1800000, 2700000, 3600000};
    // Index 0 is Auto and has no period. Example: index 5 gives 30000 ms, the "30s" entry of
    // IntervalNames.
    if (index < 1 || index > 11) return 0;
    return kPeriods[index];
}

const std::vector<std::string>& IntervalNames() {
    static const std::vector<std::string> kNames = {"Auto",  "2s",    "5s",    "10s",
                                                    "30s",   "1min",  "2min",  "5min",
                                                    "10min", "30min", "45min", "60min"};
    return kNames;
}

int MeasurementRecord::TotalInSeries() const {
    const std::size_t size =
        std::min({m_fValue.size(), m_strUnit.size(), m_strTime.size(), m_tTime.size()});
    // The count is clamped to the shortest of the four series: a negative count gives 0, and a
    // count past a shorter vector stops at its size. The INT_MAX bound keeps the cast from
    // wrapping.
    return std::clamp(m_nTotalCount, 0, static_cast<int>(std::min<std::size_t>(size, INT_MAX)));
}

int MeasurementRecord::ScreenInSeries() const {
    const std::size_t size =
        std::min({m_fScreenValue.size(), m_strScreenUnit.size(), m_strScreenTime.size()});
    return std::clamp(m_nScreenCount, 0, static_cast<int>(std::min<std::size_t>(size, INT_MAX)));
}

void FormatFixed(std::string& out, double value, int decimals) {
    // Any double in fixed notation with a few decimals fits: the largest has 309
    // digits before the point.
    char buf[400];
    const std::to_chars_result r =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    // to_chars fails only when the buffer is too small, as with a large decimals, and snprintf
    // then writes what fits.
    if (r.ec == std::errc()) {
        out.assign(buf, r.ptr);
        return;
    }
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    out.assign(buf);
}

std::string FormatReading(float value) {
    std::string text;
    // The float is widened to double, as printf's argument promotion does, so the digits match
    // "%.1f".
    FormatFixed(text, static_cast<double>(value), 1);
    return text;
}

std::string ValueText(float value) {
    if (IsNoValueMarker(value)) return "----";
    return FormatReading(value);
}

void SetPanelExtremes(const MeasurementRecord& record, MeterState& state) {
    // The starting extremes cross (max < min) until a reading moves one of them.
    if (record.m_nTotalCount <= 0 || record.m_fMax < record.m_fMin) {
        state.m_strMaxText.clear();
        state.m_strMinText.clear();
        state.m_fDisplayMax = 0.0f;
        state.m_fDisplayMin = 0.0f;
        return;
    }
    state.m_strMaxText = FormatReading(record.m_fMax);
    state.m_strMinText = FormatReading(record.m_fMin);
    state.m_fDisplayMax = record.m_fMax;
    state.m_fDisplayMin = record.m_fMin;
}

}  // namespace mivora
