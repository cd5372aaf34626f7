/*
 * Writes readings as CSV text, one row per reading behind a fixed header. FormatExportCsv chooses
 * the source by m_bReloaded. A loaded file's screen series goes through FormatCsv, which parses
 * each timestamp from the time text. The live record goes through FormatRecordCsv, which formats
 * the stored time stamps. Both paths build rows with AppendRow, which quotes text fields with
 * CsvField and writes values with CsvValue.
 */
#include "record/CsvExport.h"

#include <algorithm>
#include <cstdio>

namespace mivora {

const char* const kCsvHeader = "no,value,unit,time,timestamp";

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The two digits at `pos`, or -1.
int TwoDigits(const std::string& text, std::size_t pos) {
    // Reads text[pos + 1] without a bounds check. The only caller checks that the length is 17
    // first.
    if (!IsDigit(text[pos]) || !IsDigit(text[pos + 1])) return -1;
    return (text[pos] - '0') * 10 + (text[pos + 1] - '0');
}

int DaysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // month must be between 1 and 12, which the caller checks. For example, 2000 is divisible by
    // 400, so February has 29 days; 1900 is divisible by 100 but not by 400, so it has 28.
    return month == 2 && leap ? 29 : kDays[month - 1];
}

void AppendRow(std::string& out, int number, float value, const std::string& unit,
               const std::string& time, const std::string& timestamp, const char* lineEnd) {
    out += std::to_string(number);
    out += ',';
    out += CsvValue(value);
    out += ',';
    out += CsvField(unit);
    out += ',';
    out += CsvField(time);
    out += ',';
    out += CsvField(timestamp);
    out += lineEnd;
}

}  // namespace

std::string CsvField(const std::string& text) {
    // Text without a comma, quote or line break is returned as it is. a"b,c becomes "a""b,c".
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string CsvValue(float value) {
    // Exact comparison: only that exact marker value gives an empty field.
    if (value == kNoValueMarker) return std::string();
    return FormatReading(value);
}

std::string IsoLocalTime(TimeStamp t) {
    return FormatLocalTime(t, "%Y-%m-%dT%H:%M:%S");
}

std::string IsoTimeFromTimeText(const std::string& text) {
    // MM-DD-YY/HH:MM:SS
    if (text.size() != 17 || text[2] != '-' || text[5] != '-' || text[8] != '/' ||
        text[11] != ':' || text[14] != ':') {
        return std::string();
    }
    // A non-digit pair gives -1, which the range checks below reject. The day is checked only once
    // the year is known, because of leap years.
    const int month = TwoDigits(text, 0), day = TwoDigits(text, 3), yy = TwoDigits(text, 6);
    const int hour = TwoDigits(text, 9), minute = TwoDigits(text, 12), second = TwoDigits(text, 15);
    if (month < 1 || month > 12 || yy < 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59) {
        return std::string();
    }
    // "02-29-24/..." gives the year 2024, a leap year, so it is accepted; "02-29-23/..." is
    // rejected by the day check.
    const int year = yy < 70 ? 2000 + yy : 1900 + yy;
    if (day < 1 || day > DaysInMonth(year, month)) return std::string();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hour, minute,
                  second);
    return buf;
}

std::string FormatRecordCsv(const MeasurementRecord& record, const char* lineEnd) {
    // One row per reading in the series; the record's arrays must hold at least that many entries.
    const int count = record.TotalInSeries();
    std::string out = kCsvHeader;
    out += lineEnd;
    for (int i = 0; i < count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        AppendRow(out, i + 1, record.m_fValue[k], record.m_strUnit[k], record.m_strTime[k],
                  IsoLocalTime(record.m_tTime[k]), lineEnd);
    }
    return out;
}

std::string FormatCsv(int count, const std::vector<float>& values,
                      const std::vector<std::string>& units, const std::vector<std::string>& times,
                      const char* lineEnd) {
    // The row count is clamped to the shortest vector, so sizes that disagree cannot read past an
    // end, and a negative count gives the header only.
    const int n = std::clamp(
        count, 0, static_cast<int>(std::min({values.size(), units.size(), times.size()})));
    std::string out = kCsvHeader;
    out += lineEnd;
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        AppendRow(out, i + 1, values[k], units[k], times[k], IsoTimeFromTimeText(times[k]),
                  lineEnd);
    }
    return out;
}

std::string FormatExportCsv(const MeasurementRecord& record) {
    // Only the value 1 selects the loaded file's series.
    if (record.m_bReloaded == 1) {
        return FormatCsv(record.m_nScreenCount, record.m_fScreenValue, record.m_strScreenUnit,
                         record.m_strScreenTime);
    }
    return FormatRecordCsv(record);
}

bool HasExportRows(const MeasurementRecord& record) {
    // Makes the same choice as FormatExportCsv, so a record with rows here always has at least one
    // row in that text.
    return (record.m_bReloaded == 1 ? record.m_nScreenCount : record.m_nTotalCount) > 0;
}

}  // namespace mivora
