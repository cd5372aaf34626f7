/*
 * Tests for MeasurementRecord's fixed storage and starting values, the sample-interval table and
 * its names, value and reading text, the panel's maximum and minimum texts, local time text, and
 * the clamped series counts.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <utility>

#include "record/MeasurementRecord.h"
#include "record/TimeText.h"

namespace mivora {
namespace {

TEST(MeasurementRecord, StartsEmptyWithFixedStorage) {
    // Slots hold 4005 entries while the maximum count is 4000. The start values are -500 for
    // screen values, -100 for the maximum and 2000 for the minimum.
    MeasurementRecord r;
    EXPECT_EQ(r.m_nScreenCount, 0);
    EXPECT_EQ(r.m_nTotalCount, 0);
    EXPECT_EQ(r.m_nMaxCount, 4000);
    EXPECT_EQ(r.m_fScreenValue.size(), 4005u);
    EXPECT_EQ(r.m_strUnit.size(), 4005u);
    EXPECT_FLOAT_EQ(r.m_fScreenValue[0], -500.0f);
    EXPECT_FLOAT_EQ(r.m_fMax, -100.0f);
    EXPECT_FLOAT_EQ(r.m_fMin, 2000.0f);
    // Writing a time text into a slot must not allocate.
    const char* before = r.m_strTime[7].data();
    r.m_strTime[7] = "04-15-07/10:20:30";
    EXPECT_EQ(before, r.m_strTime[7].data());
}

// Index 0 is "Auto" with 0 ms, and an index outside 0..11 also gives 0 ms.
TEST(Intervals, TableAndNames) {
    const int expected[] = {0,      2000,   5000,   10000,   30000,   60000,
                            120000, 300000, 600000, 1800000, 2700000, 3600000};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(SampleIntervalMs(i), expected[i]) << i;
    EXPECT_EQ(SampleIntervalMs(-1), 0);
    EXPECT_EQ(SampleIntervalMs(12), 0);
    ASSERT_EQ(IntervalNames().size(), 12u);
    EXPECT_EQ(IntervalNames()[0], "Auto");
    EXPECT_EQ(IntervalNames()[11], "60min");
}

TEST(ValueText, OnlyTheExactMarkerReadsAsMissing) {
    // ValueText prints "----" only for exactly 3000.0. Neighbours such as 2999.9 and 3000.1, and
    // -3000.0, print as numbers with one decimal, and -0.0 keeps its sign. FormatReading never
    // uses the marker.
    const std::pair<float, const char*> cases[] = {
        {123.4f, "123.4"},   {-6553.5f, "-6553.5"}, {2999.9f, "2999.9"}, {3000.0f, "----"},
        {3000.1f, "3000.1"}, {4000.0f, "4000.0"},   {6553.5f, "6553.5"}, {-3000.0f, "-3000.0"},
        {-0.0f, "-0.0"},     {0.0f, "0.0"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(ValueText(value), text) << value;
    EXPECT_EQ(FormatReading(3000.0f), "3000.0");
    EXPECT_EQ(FormatReading(-0.0f), "-0.0");
}

TEST(PanelExtremes, BlankUntilAReadingMovedThem) {
    MeasurementRecord r;
    MeterState s;
    s.m_strMaxText = "old";
    // With a total count of 0, both texts are cleared even when a text was set earlier.
    SetPanelExtremes(r, s);
    EXPECT_EQ(s.m_strMaxText, "");
    EXPECT_EQ(s.m_strMinText, "");
    r.m_nTotalCount = 1;
    r.m_fMax = -100.0f;  // a first reading of -150.0 leaves the maximum here
    r.m_fMin = -150.0f;
    // Once the total count is 1, the texts and the display values follow the record's maximum and
    // minimum.
    SetPanelExtremes(r, s);
    EXPECT_EQ(s.m_strMaxText, "-100.0");
    EXPECT_EQ(s.m_strMinText, "-150.0");
    EXPECT_FLOAT_EQ(s.m_fDisplayMax, -100.0f);
    EXPECT_FLOAT_EQ(s.m_fDisplayMin, -150.0f);
}

TEST(TimeText, LocalTimeFormatAndBeyond2038) {
    // TZ is set to UTC0 so local time equals UTC, and the format is MM-DD-YY/HH:MM:SS.
    setenv("TZ", "UTC0", 1);
    tzset();
    EXPECT_EQ(FormatTimeText(1176632430), "04-15-07/10:20:30");
    // 2040-01-01 00:00:00 UTC does not fit 32 bits.
    EXPECT_EQ(FormatTimeText(2208988800LL), "01-01-40/00:00:00");
}

}  // namespace
}  // namespace mivora

namespace mivora {
namespace {

// Code that walks a series indexes no further than every vector of it holds.
TEST(RecordCounts, BoundedByTheShortestSeriesAndNeverNegative) {
    // Negative counts give 0. Shrinking the time and unit vectors to 10 caps both counts at 10,
    // and counts above kRecordSlots cap at kRecordSlots.
    struct Case {
        int total, screen;
        std::size_t shrinkTo;
        int expectTotal, expectScreen;
    };
    for (const Case& c :
         {Case{5, 3, 0, 5, 3}, Case{-2, -7, 0, 0, 0}, Case{50, 40, 10, 10, 10},
          Case{kRecordSlots + 9, kRecordSlots + 9, 0, kRecordSlots, kRecordSlots}}) {
        MeasurementRecord r;
        r.m_nTotalCount = c.total;
        r.m_nScreenCount = c.screen;
        // A shrinkTo of 0 leaves the vectors at full size.
        if (c.shrinkTo) {
            r.m_tTime.resize(c.shrinkTo);
            r.m_strScreenUnit.resize(c.shrinkTo);
        }
        EXPECT_EQ(r.TotalInSeries(), c.expectTotal) << c.total;
        EXPECT_EQ(r.ScreenInSeries(), c.expectScreen) << c.screen;
    }
}

}  // namespace
}  // namespace mivora
