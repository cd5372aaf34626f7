#pragma once
// Readings as comma-separated values for spreadsheets: a header line, then one
// row per reading with an ISO 8601 local time a spreadsheet reads as a date.
#include <string>
#include <vector>

#include "record/MeasurementRecord.h"

namespace mivora {

extern const char* const kCsvHeader;  // "no,value,unit,time,timestamp"

// The text as one field: enclosed in double quotes, inner quotes doubled, when it
// holds a comma, a double quote or a line break (RFC 4180); otherwise as it is.
std::string CsvField(const std::string& text);
// "%.1f"; empty for the marker of a logged entry without a value (exactly 3000.0).
std::string CsvValue(float value);
// "2026-12-12T13:01:21" in local time; empty when the time cannot be converted.
std::string IsoLocalTime(TimeStamp t);
// The same from a time text "%m-%d-%y/%H:%M:%S": years 00-69 are 20xx, 70-99
// are 19xx. Empty when the text has any other form or names no real date.
std::string IsoTimeFromTimeText(const std::string& timeText);

// The whole record, as Save writes it: time texts as stored, timestamps from the
// readings' time stamps. Every row ends with `lineEnd`.
std::string FormatRecordCsv(const MeasurementRecord& record, const char* lineEnd = "\r\n");
// Stored series (a loaded file): timestamps from the time texts.
std::string FormatCsv(int count, const std::vector<float>& values,
                      const std::vector<std::string>& units, const std::vector<std::string>& times,
                      const char* lineEnd = "\r\n");

// What Export CSV writes: the loaded file while one is shown, else the whole
// record as Save would write it.
std::string FormatExportCsv(const MeasurementRecord& record);
// That text has at least one reading.
bool HasExportRows(const MeasurementRecord& record);

}  // namespace mivora
