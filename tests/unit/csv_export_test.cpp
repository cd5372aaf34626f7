/*
 * Checks the CSV export by reading its output back with a small RFC 4180 reader, so quoting is
 * checked through the parsed fields and not only as raw text. Record rows come from a
 * MeasurementRecord, and the process time zone is switched through TZ so the timestamp column can
 * be checked in more than one zone. Separate tests cover turning time text into ISO form, quoting
 * fields, formatting values with the no-value marker, clamping the row count, and choosing between
 * a loaded file's screen series and the live record.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "../support/Rfc4180Reader.h"
#include "record/CsvExport.h"

namespace mivora {
namespace {

constexpr TimeStamp kSampleTime = 1176632430;  // 2007-04-15 10:20:30 UTC

// Sets TZ and calls tzset so later local-time conversions in this process use the named zone; the
// setting outlives the test, so each test that depends on the zone sets it itself.
void UseZone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
}

using test::ParseCsv;
using test::Row;

// The other tests rely on this reader, so it must first accept a quoted comma and doubled quotes,
// and give back an empty row for a bare comma.
TEST(CsvExport, TheParserOfTheseTestsRejectsWhatRfc4180Forbids) {
    std::vector<Row> rows;
    EXPECT_TRUE(ParseCsv("a,\"b,\"\"c\"\"\"\r\n,\r\n", rows));
    EXPECT_EQ(rows, (std::vector<Row>{{"a", "b,\"c\""}, {"", ""}}));
    // Each input breaks one rule the reader enforces: a quote in an unquoted field, a quote never
    // closed, text after a closing quote, no line end after the last record, a bare CR, and a
    // record left open at the end.
    for (const char* bad : {"a\"b\r\n", "\"ab\r\n", "\"a\"b\r\n", "a,b", "a\rb\r\n", "a,\r\n,"}) {
        EXPECT_FALSE(ParseCsv(bad, rows)) << bad;
    }
}

TEST(CsvExport, RecordRowsReadBackWithTheirLocalTimestamps) {
    MeasurementRecord r;
    // The marker sits among ordinary readings of both signs, so its row must come out with an
    // empty value field while the neighbouring rows are unaffected.
    const float values[] = {123.4f, kNoValueMarker, 3000.1f, -6553.5f, 2999.9f};
    const char* units[] = {"C", "F", "C", "F", "C"};
    r.m_nTotalCount = 5;
    for (int i = 0; i < 5; ++i) {
        const auto k = static_cast<std::size_t>(i);
        r.m_fValue[k] = values[i];
        r.m_strUnit[k] = units[i];
        // Readings are 61 seconds apart, so both the minute and the second advance from row to
        // row; the third reading is 122 seconds after the first.
        r.m_tTime[k] = kSampleTime + i * 61;
        // The stored time text is fixed in UTC. Later the zone changes, and the time column must
        // still show this stored text while only the timestamp column follows the zone.
        UseZone("UTC0");
        r.m_strTime[k] = FormatTimeText(r.m_tTime[k]);
    }
    // A reading beyond the count is not exported.
    r.m_fValue[5] = 1.0f;

    struct Zone {
        const char* tz;
        std::vector<std::string> timestamps;
    };
    // The same five instants in two zones; the EST5 timestamps are five hours earlier, so the
    // timestamp is derived from m_tTime in the current local zone.
    const Zone zones[] = {
        {"UTC0",
         {"2007-04-15T10:20:30", "2007-04-15T10:21:31", "2007-04-15T10:22:32",
          "2007-04-15T10:23:33", "2007-04-15T10:24:34"}},
        {"EST5",
         {"2007-04-15T05:20:30", "2007-04-15T05:21:31", "2007-04-15T05:22:32",
          "2007-04-15T05:23:33", "2007-04-15T05:24:34"}},
    };
    for (const Zone& zone : zones) {
        UseZone(zone.tz);
        const std::string text = FormatRecordCsv(r);
        std::vector<Row> rows;
        ASSERT_TRUE(ParseCsv(text, rows)) << text;
        // One header row plus the five counted readings; the value stored in slot 5 must not add a
        // sixth data row.
        ASSERT_EQ(rows.size(), 6u) << text;
        EXPECT_EQ(rows[0], (Row{"no", "value", "unit", "time", "timestamp"}));
        const char* expectedValues[] = {"123.4", "", "3000.1", "-6553.5", "2999.9"};
        for (std::size_t i = 0; i < 5; ++i) {
            const Row& row = rows[i + 1];
            ASSERT_EQ(row.size(), 5u) << i;
            EXPECT_EQ(row[0], std::to_string(i + 1));
            EXPECT_EQ(row[1], expectedValues[i]) << i;
            EXPECT_EQ(row[2], units[i]);
            EXPECT_EQ(row[3], r.m_strTime[i]) << "the stored text, whatever the zone";
            EXPECT_EQ(row[4], zone.timestamps[i]) << zone.tz << " " << i;
        }
        // Records end with CRLF, the header included.
        EXPECT_EQ(text.substr(0, 30), "no,value,unit,time,timestamp\r\n");
        // The last record also ends with CRLF, as the reader requires of every record.
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    }
    UseZone("UTC0");
    // With no readings, the output is the header alone.
    r.m_nTotalCount = 0;
    EXPECT_EQ(FormatRecordCsv(r), "no,value,unit,time,timestamp\r\n");
}

// IsoTimeFromTimeText turns month-day-year/hour:minute:second text with two-digit parts into ISO
// form and gives empty text for anything else; two-digit years 00 to 69 fall in the 2000s and 70
// to 99 in the 1900s, as the boundary cases show.
TEST(CsvExport, TimestampOfATimeText) {
    struct Case {
        const char* text;
        const char* iso;  // "" when the text has another form
    };
    // February 29 is accepted only when the resulting four-digit year is a leap year (24 and 00
    // pass, 23 and 99 fail). Out-of-range fields, other separators, one- or four-digit parts,
    // signs, letters and surrounding spaces all give empty text.
    const Case cases[] = {
        {"04-15-07/10:20:30", "2007-04-15T10:20:30"},
        {"12-12-26/13:01:21", "2026-12-12T13:01:21"},
        {"01-01-00/00:00:00", "2000-01-01T00:00:00"},
        {"12-31-69/23:59:59", "2069-12-31T23:59:59"},
        {"01-01-70/00:00:00", "1970-01-01T00:00:00"},
        {"12-31-99/23:59:59", "1999-12-31T23:59:59"},
        {"02-29-24/12:00:00", "2024-02-29T12:00:00"},
        {"02-29-00/12:00:00", "2000-02-29T12:00:00"},
        {"02-29-23/12:00:00", ""},
        {"02-29-99/12:00:00", ""},
        {"04-31-07/10:20:30", ""},
        {"00-15-07/10:20:30", ""},
        {"13-15-07/10:20:30", ""},
        {"04-00-07/10:20:30", ""},
        {"04-15-07/24:00:00", ""},
        {"04-15-07/10:60:30", ""},
        {"04-15-07/10:20:60", ""},
        {"04-15-07 10:20:30", ""},
        {"04/15/07/10:20:30", ""},
        {"4-15-07/10:20:30", ""},
        {"04-15-07/10:20:30 ", ""},
        {" 04-15-07/10:20:3", ""},
        {"04-15-2007/10:20:30", ""},
        {"0a-15-07/10:20:30", ""},
        {"+4-15-07/10:20:30", ""},
        {"04-15-07/10:20:-3", ""},
        {"", ""},
        {"----", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(IsoTimeFromTimeText(c.text), c.iso) << c.text;
}

// FormatCsv takes parallel vectors, as a loaded file provides them. The units and times contain
// commas, quotes, CRLF and a bare LF, so every quoting trigger appears, and parsing must give each
// field back unchanged.
TEST(CsvExport, LoadedSeriesQuotesAsRfc4180AndReadsBack) {
    const std::vector<float> values = {1.5f, kNoValueMarker, -0.5f, 40.0f, 7.0f};
    const std::vector<std::string> units = {"C", "a,b", "say \"hi\"", "two\r\nlines", " F "};
    const std::vector<std::string> times = {"04-15-07/10:20:30", "x,y", "\"", "12-12-26/13:01:21",
                                            "line\nend"};
    // The line end is a parameter; output with either CRLF or LF must parse to the same rows, and
    // line breaks inside fields stay inside quotes.
    for (const char* lineEnd : {"\r\n", "\n"}) {
        const std::string text = FormatCsv(5, values, units, times, lineEnd);
        std::vector<Row> rows;
        ASSERT_TRUE(ParseCsv(text, rows)) << text;
        ASSERT_EQ(rows.size(), 6u);
        // The marker gives an empty value field, time text that cannot be parsed gives an empty
        // timestamp, and 40.0f is written with one decimal place.
        const std::vector<Row> expected = {
            {"no", "value", "unit", "time", "timestamp"},
            {"1", "1.5", "C", "04-15-07/10:20:30", "2007-04-15T10:20:30"},
            {"2", "", "a,b", "x,y", ""},
            {"3", "-0.5", "say \"hi\"", "\"", ""},
            {"4", "40.0", "two\r\nlines", "12-12-26/13:01:21", "2026-12-12T13:01:21"},
            {"5", "7.0", " F ", "line\nend", ""},
        };
        EXPECT_EQ(rows, expected);
        // 29 characters are the 28-character header plus the first character of the line end,
        // which shows that the header ends with the chosen line end.
        EXPECT_EQ(text.substr(0, 29), std::string("no,value,unit,time,timestamp") + lineEnd[0]);
    }
    // Fields that need no quotes get none.
    EXPECT_EQ(FormatCsv(1, values, units, times, "\n"),
              "no,value,unit,time,timestamp\n1,1.5,C,04-15-07/10:20:30,2007-04-15T10:20:30\n");
    // The quoting rules one by one: a quote is doubled and the field wrapped in quotes, a bare CR
    // alone forces quotes, and empty text stays unquoted.
    EXPECT_EQ(CsvField("a\"b"), "\"a\"\"b\"");
    EXPECT_EQ(CsvField("a\rb"), "\"a\rb\"");
    EXPECT_EQ(CsvField(""), "");
}

// FormatCsv clamps the count to the vectors: 7 with two entries gives the header plus two rows,
// and -1 gives the header alone.
TEST(CsvExport, CountBeyondTheSeriesOrNegativeWritesOnlyWhatExists) {
    const std::vector<float> values = {1.0f, 2.0f};
    const std::vector<std::string> units = {"C", "C"};
    const std::vector<std::string> times = {"t", "u"};
    std::vector<Row> rows;
    ASSERT_TRUE(ParseCsv(FormatCsv(7, values, units, times), rows));
    EXPECT_EQ(rows.size(), 3u);
    ASSERT_TRUE(ParseCsv(FormatCsv(-1, values, units, times), rows));
    EXPECT_EQ(rows.size(), 1u);
}

// CsvValue writes one decimal place, so 0.04 becomes "0.0". Only the exact marker is empty; values
// such as 6553.5 and -3000.0 are printed.
TEST(CsvExport, OnlyExactlyTheMarkerIsAnEmptyValue) {
    EXPECT_EQ(CsvValue(kNoValueMarker), "");
    EXPECT_EQ(CsvValue(3000.1f), "3000.1");
    EXPECT_EQ(CsvValue(6553.5f), "6553.5");
    EXPECT_EQ(CsvValue(2999.9f), "2999.9");
    EXPECT_EQ(CsvValue(-3000.0f), "-3000.0");
    EXPECT_EQ(CsvValue(0.04f), "0.0");
}

// FormatExportCsv chooses its source from m_bReloaded. Without a loaded file it equals
// FormatRecordCsv even when the screen series is cleared. With a file loaded it writes the screen
// series, whose timestamp can only come from parsing the stored text. HasExportRows follows the
// same choice.
TEST(CsvExport, ExportWritesTheLoadedFileWhileOneIsShownElseTheRecord) {
    UseZone("UTC0");
    MeasurementRecord r;
    EXPECT_FALSE(HasExportRows(r));
    r.m_nTotalCount = 1;
    r.m_fValue[0] = 20.5f;
    r.m_strUnit[0] = "C";
    r.m_tTime[0] = kSampleTime;
    r.m_strTime[0] = FormatTimeText(kSampleTime);
    // The screen series may be cleared while the record is kept.
    r.m_nScreenCount = 0;
    EXPECT_TRUE(HasExportRows(r));
    EXPECT_EQ(FormatExportCsv(r), FormatRecordCsv(r));
    EXPECT_NE(FormatExportCsv(r).find("\r\n1,20.5,C,04-15-07/10:20:30,2007-04-15T10:20:30\r\n"),
              std::string::npos);

    // A file loaded: its readings are in the screen series.
    r.m_bReloaded = 1;
    // Two screen readings: the marker gives an empty value and "not a time" gives an empty
    // timestamp, as the expected text shows.
    r.m_nScreenCount = 2;
    r.m_fScreenValue[0] = 1.0f;
    r.m_fScreenValue[1] = kNoValueMarker;
    r.m_strScreenUnit[0] = r.m_strScreenUnit[1] = "F";
    r.m_strScreenTime[0] = "12-12-26/13:01:21";
    r.m_strScreenTime[1] = "not a time";
    EXPECT_EQ(FormatExportCsv(r),
              "no,value,unit,time,timestamp\r\n1,1.0,F,12-12-26/13:01:21,2026-12-12T13:01:21\r\n"
              "2,,F,not a time,\r\n");
    // With a file loaded but no screen readings, nothing can be exported, even though the record
    // still holds one reading.
    r.m_nScreenCount = 0;
    EXPECT_FALSE(HasExportRows(r));
}

}  // namespace
}  // namespace mivora
