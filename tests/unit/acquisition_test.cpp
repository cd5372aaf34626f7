/*
 * Tests for Acquisition, which turns the meter's byte reads into committed readings in a
 * MeasurementRecord and panel texts in a MeterState, telling a sink what to redraw. Each test
 * builds frames with EncodeMeterFrame, feeds them through OnReceive, and calls sample ticks,
 * clears, file loads and the interval and port selections directly. A fake clock fixes each
 * reading's second, and a sink records every callback, so the checks can follow list rows and
 * their numbering, time texts, running extremes, repainted areas and the behaviour at the capacity
 * of 4000 readings. Under Auto every frame commits; under an interval the last frame is held
 * pending until a tick.
 */
#include "meter/Acquisition.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "meter/FrameEncoder.h"
#include "meter/MeterFrame.h"
#include "record/DataFile.h"
#include "record/MeasurementRecord.h"
#include "record/TimeText.h"

namespace mivora {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Mode numbers and status bits for EncodeMeterFrame: kLogEntry marks a logged entry and kLogValue
// says it carries a value; without kCelsius the unit is F.
constexpr int kEms = 0, kMax = 1, kLog = 8;
constexpr int kCelsius = 0x04, kNegative = 0x01, kLocked = 0x10, kLogValue = 0x20, kLogEntry = 0x40;
constexpr TimeStamp kT0 = 1176632430;  // 04-15-07/10:20:30 UTC

// Raw values are tenths of a degree, so Frame(1234) reads 123.4 and Frame(125, kNegative) reads
// -12.5; the defaults give Celsius, EMS mode and an emissivity shown as "0.95".
Bytes Frame(int raw, int status = kCelsius, int mode = kEms, int emissivity = 95) {
    const RawFrame f = EncodeMeterFrame(mode, emissivity, raw, static_cast<std::uint8_t>(status));
    return Bytes(f.begin(), f.end());
}

// Concat puts several frames into one read, for tests of what a single OnReceive call does with
// more than one frame.
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Now returns only what the test set, so each reading gets exactly the second the test chose,
// including steps backwards.
class FakeClock final : public IClock {
  public:
    TimeStamp now = kT0;
    TimeStamp Now() override { return now; }
};

// Records every call the acquisition makes, with the areas in the order they were requested, so
// tests can check counts as well as order.
class RecordingSink final : public IAcquisitionSink {
  public:
    std::vector<DisplayArea> areas;
    std::vector<ListRow> rows;
    std::vector<std::string> messages;
    std::vector<int> committed;
    int displayInvalidations = 0, listClears = 0, portCloses = 0, graphRedraws = 0, emptied = 0;
    int filled = 0;

    void InvalidateArea(DisplayArea area) override { areas.push_back(area); }
    void InvalidateDisplay() override { ++displayInvalidations; }
    void AppendListRow(const ListRow& row) override { rows.push_back(row); }
    // The collected rows are dropped too, so rows after a clear can be checked from the first one.
    void ClearList() override {
        ++listClears;
        rows.clear();
    }
    void ClosePort() override { ++portCloses; }
    void ShowCapacityMessage(const std::string& text) override { messages.push_back(text); }
    void RedrawGraph() override { ++graphRedraws; }
    void ReadingCommitted(int index) override { committed.push_back(index); }
    void RecordEmptied() override { ++emptied; }
    void RecordFilled() override { ++filled; }

    // Count tells how often one area was requested since the last Forget.
    int Count(DisplayArea area) const {
        int n = 0;
        for (auto a : areas) n += a == area;
        return n;
    }
    // Assigning a fresh sink resets every counter and list at once, so the next checks see only
    // later calls.
    void Forget() { *this = RecordingSink(); }
};

class AcquisitionTest : public ::testing::Test {
  protected:
    // A fixed UTC zone makes FormatTimeText give the texts the tests spell out, such as
    // "04-15-07/10:20:30" for kT0; sample index 0 is Auto, where every frame commits at once.
    void SetUp() override {
        setenv("TZ", "UTC0", 1);
        tzset();
        state.m_nSampleIndex = 0;
    }
    // The whole buffer arrives as one read, so Send(Concat(...)) tests several frames per read.
    void Send(const Bytes& b) { acq.OnReceive(b.data(), b.size()); }
    // One read per frame, one second apart, in Auto.
    void FillAuto(int n, int raw = 100) {
        for (int i = 0; i < n; ++i) {
            Send(Frame(raw));
            ++clock.now;
        }
    }

    MeasurementRecord record;
    MeterState state;
    FakeClock clock;
    RecordingSink sink;
    // acq is declared after the objects it refers to, so they are constructed first and outlive
    // it.
    Acquisition acq{record, state, clock, sink};
};

TEST_F(AcquisitionTest, AutoCommitsEveryFrameWithItsRow) {
    Send(Frame(1234));
    clock.now += 5;
    Send(Frame(125, kNegative));  // -12.5 F

    // Both readings are committed with their own values, units and seconds, and the screen series
    // matches the full one while nothing has been cleared.
    EXPECT_EQ(record.m_nTotalCount, 2);
    EXPECT_EQ(record.m_nScreenCount, 2);
    EXPECT_FLOAT_EQ(record.m_fValue[0], 123.4f);
    EXPECT_FLOAT_EQ(record.m_fScreenValue[1], -12.5f);
    EXPECT_EQ(record.m_tTime[0], kT0);
    EXPECT_EQ(record.m_tTime[1], kT0 + 5);
    EXPECT_EQ(record.m_strTime[0], "04-15-07/10:20:30");
    EXPECT_EQ(record.m_strScreenTime[1], "04-15-07/10:20:35");
    EXPECT_EQ(record.m_strUnit[0], "C");
    EXPECT_EQ(record.m_strScreenUnit[1], "F");
    EXPECT_TRUE(record.m_bNewData);
    EXPECT_FALSE(record.m_bSamplePending);

    ASSERT_EQ(sink.rows.size(), 2u);
    EXPECT_EQ(sink.rows[0].index, 0);
    // List numbers count from 1 while the row index counts from 0.
    EXPECT_EQ(sink.rows[0].no, "1");
    EXPECT_EQ(sink.rows[0].data, "123.4");
    EXPECT_EQ(sink.rows[0].unit, "C");
    EXPECT_EQ(sink.rows[0].time, "04-15-07/10:20:30");
    EXPECT_EQ(sink.rows[1].no, "2");
    EXPECT_EQ(sink.rows[1].data, "-12.5");
    EXPECT_EQ(sink.rows[1].unit, "F");
    EXPECT_EQ(sink.committed, (std::vector<int>{0, 1}));
    // Each commit asks for one graph redraw.
    EXPECT_EQ(sink.graphRedraws, 2);

    // The panel texts always show the last frame, while max and min hold 123.4 and -12.5 across
    // both.
    EXPECT_EQ(state.m_strReading, "-12.5");
    EXPECT_EQ(state.m_strMode, "EMS");
    EXPECT_EQ(state.m_strEmissivity, "0.95");
    EXPECT_EQ(state.m_strUnitText, "F");
    EXPECT_TRUE(state.m_bNegative);
    EXPECT_FLOAT_EQ(record.m_fMax, 123.4f);
    EXPECT_FLOAT_EQ(record.m_fMin, -12.5f);
    EXPECT_EQ(state.m_strMaxText, "123.4");
    EXPECT_EQ(state.m_strMinText, "-12.5");
    EXPECT_FLOAT_EQ(state.m_fDisplayMax, 123.4f);
    EXPECT_FLOAT_EQ(state.m_fDisplayMin, -12.5f);
    EXPECT_EQ(acq.FramesApplied(), 2u);

    // In Auto nothing is pending, so ticks change nothing.
    acq.OnSampleTick();
    EXPECT_EQ(record.m_nTotalCount, 2);
    EXPECT_EQ(sink.rows.size(), 2u);
}

// Readings of one second share a time text; each still shows its own second,
// also when the clock is set back and forward again.
TEST_F(AcquisitionTest, EachReadingShowsTheTimeOfItsOwnSecond) {
    const TimeStamp start = clock.now;
    // Two readings per second, a step back of an hour and a return: each reading must get the text
    // of its own second, and entries 4 and 5 prove no earlier second's text is reused.
    const TimeStamp seconds[] = {start,        start,        start + 1, start + 1, start + 2,
                                 start - 3600, start - 3600, start + 2, start + 3};
    int n = 0;
    for (const TimeStamp t : seconds) {
        clock.now = t;
        Send(Frame(100 + n++));
    }
    ASSERT_EQ(record.m_nTotalCount, n);
    ASSERT_EQ(sink.rows.size(), static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(record.m_tTime[i], seconds[i]) << i;
        EXPECT_EQ(record.m_strTime[i], FormatTimeText(seconds[i])) << i;
        EXPECT_EQ(record.m_strScreenTime[i], record.m_strTime[i]) << i;
        EXPECT_EQ(sink.rows[i].time, record.m_strTime[i]) << i;
    }
    EXPECT_NE(record.m_strTime[4], record.m_strTime[5]);
}

TEST_F(AcquisitionTest, IntervalCommitsTheLastFrameOncePerTick) {
    acq.SelectInterval(3);  // "10s"
    EXPECT_EQ(state.m_nSampleInterval, 10000);
    // With a 10 s period the frame of each tenth second is the one committed: 10.0, 20.0 and 30.0
    // at kT0 + 9, + 19 and + 29, that is 10:20:39, :49 and :59; the other 27 frames are only
    // overwritten.
    for (int second = 1; second <= 30; ++second) {
        Send(Frame(second * 10));
        if (second % 10 == 0) acq.OnSampleTick();
        ++clock.now;
    }
    EXPECT_EQ(record.m_nTotalCount, 3);
    ASSERT_EQ(sink.rows.size(), 3u);
    const char* values[] = {"10.0", "20.0", "30.0"};
    const char* times[] = {"04-15-07/10:20:39", "04-15-07/10:20:49", "04-15-07/10:20:59"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sink.rows[i].no, std::to_string(i + 1));
        EXPECT_EQ(sink.rows[i].data, values[i]);
        EXPECT_EQ(sink.rows[i].unit, "C");
        EXPECT_EQ(sink.rows[i].time, times[i]);
        EXPECT_EQ(record.m_strTime[i], times[i]);
        EXPECT_FLOAT_EQ(record.m_fValue[i], (i + 1) * 10.0f);
    }
    // Extremes move only at the ticks.
    EXPECT_FLOAT_EQ(record.m_fMax, 30.0f);
    // The minimum is 10.0, not the 1.0 of the first frame, because only committed readings move
    // the extremes.
    EXPECT_FLOAT_EQ(record.m_fMin, 10.0f);
    EXPECT_EQ(state.m_strMaxText, "30.0");
    // A tick without a new frame commits nothing.
    acq.OnSampleTick();
    EXPECT_EQ(record.m_nTotalCount, 3);
}

TEST_F(AcquisitionTest, LoggedEntriesInAuto) {
    // Without kLogValue the list shows "----log" and kNoValueMarker is stored, yet the decoded
    // -12.5 still reaches the minimum; no kCelsius means the unit is F.
    Send(Frame(125, kLogEntry | kNegative, kLog));             // no value: -12.5 decoded
    Send(Frame(456, kLogEntry | kLogValue | kCelsius, kLog));  // with value 45.6
    ASSERT_EQ(sink.rows.size(), 2u);
    EXPECT_EQ(sink.rows[0].data, "----log");
    EXPECT_EQ(sink.rows[0].unit, "F");
    EXPECT_EQ(sink.rows[1].data, "45.6log");
    EXPECT_FLOAT_EQ(record.m_fValue[0], kNoValueMarker);
    EXPECT_FLOAT_EQ(record.m_fScreenValue[0], kNoValueMarker);
    EXPECT_FLOAT_EQ(record.m_fValue[1], 45.6f);
    // The extremes saw the decoded reading, never the marker.
    EXPECT_FLOAT_EQ(record.m_fMin, -12.5f);
    EXPECT_FLOAT_EQ(record.m_fMax, 45.6f);
    EXPECT_EQ(state.m_strMode, "LOG");
    EXPECT_TRUE(state.m_bLogRecord);
    EXPECT_TRUE(state.m_bLogHasValue);
}

TEST_F(AcquisitionTest, LoggedEntryUnderAnIntervalIsCommittedAtOnce) {
    acq.SelectInterval(3);
    // The first tick commits 10.0; Frame(200) then waits pending in the current slots one second
    // later.
    Send(Frame(100));
    acq.OnSampleTick();  // row 1: 10.0
    Send(Frame(200));
    ++clock.now;
    // The logged entry is committed without waiting for the tick, with the time of its own second,
    // 10:20:31, in the slots the pending frame had written.
    Send(Frame(777, kLogEntry | kLogValue | kCelsius, kLog));  // row 2, at once
    EXPECT_EQ(record.m_nTotalCount, 2);
    ASSERT_EQ(sink.rows.size(), 2u);
    EXPECT_EQ(sink.rows[1].data, "77.7log");
    EXPECT_EQ(sink.rows[1].time, "04-15-07/10:20:31");
    // The logged entry used the slots the pending reading wrote: nothing is left
    // for the tick (no phantom row with a stale value).
    EXPECT_FALSE(record.m_bSamplePending);
    acq.OnSampleTick();
    // The tick finds nothing pending, so the total stays at two.
    EXPECT_EQ(record.m_nTotalCount, 2);
    Send(Frame(300));
    acq.OnSampleTick();  // row 3: timed again
    ASSERT_EQ(sink.rows.size(), 3u);
    EXPECT_EQ(sink.rows[2].data, "30.0");
}

TEST_F(AcquisitionTest, NegativeSampleIndexRecordsOnlyLoggedEntries) {
    // A negative sample index leaves ordinary frames unpending and ticks idle; only logged entries
    // reach the record.
    state.m_nSampleIndex = -1;
    Send(Frame(100));
    EXPECT_FALSE(record.m_bSamplePending);
    acq.OnSampleTick();
    EXPECT_EQ(record.m_nTotalCount, 0);
    Send(Frame(100, kLogEntry | kLogValue, kLog));
    EXPECT_EQ(record.m_nTotalCount, 1);
    ASSERT_EQ(sink.rows.size(), 1u);
    EXPECT_EQ(sink.rows[0].data, "10.0log");
    // An empty interval selection gives the same.
    acq.SelectInterval(-1);
    EXPECT_EQ(state.m_nSampleIndex, -1);
    Send(Frame(100));
    acq.OnSampleTick();
    EXPECT_EQ(record.m_nTotalCount, 1);
}

TEST_F(AcquisitionTest, IndexBeyondTheIntervalTableRecordsOnlyLoggedEntries) {
    // Indices 12, 13 and 1000 lie past the 1 to 11 that SelectIntervalRules walks; switching on
    // copies them as the sample index but ordinary frames never become pending, and only logged
    // entries commit.
    for (int index : {12, 13, 1000}) {
        SCOPED_TRACE(index);
        MeasurementRecord rec;
        MeterState s;
        RecordingSink out;
        Acquisition a(rec, s, clock, out);
        s.m_nIntervalIndex = index;
        a.TakeIntervalOnSwitchOn();
        EXPECT_EQ(s.m_nSampleIndex, index);
        const Bytes f = Frame(100);
        a.OnReceive(f.data(), f.size());
        EXPECT_FALSE(rec.m_bSamplePending);
        a.OnSampleTick();
        EXPECT_EQ(rec.m_nTotalCount, 0);
        EXPECT_TRUE(out.rows.empty());
        const Bytes log = Frame(100, kLogEntry | kLogValue, kLog);
        a.OnReceive(log.data(), log.size());
        EXPECT_EQ(rec.m_nTotalCount, 1);
        a.OnSampleTick();
        EXPECT_EQ(rec.m_nTotalCount, 1);
        // Nothing chosen in the list: the index stays as it was read.
        EXPECT_EQ(s.m_nSampleIndex, index);
    }
}

TEST_F(AcquisitionTest, CapacityClosesThePortAfterTheLastCommit) {
    // After 3999 readings one slot is left: the 4000th frame commits its row, then closes the
    // port, takes the link offline, invalidates the display once and shows kCapacityMessage.
    state.m_bOnLine = true;
    FillAuto(3999);
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_EQ(sink.portCloses, 0);
    sink.Forget();

    Send(Frame(321));
    EXPECT_EQ(record.m_nTotalCount, 4000);
    EXPECT_EQ(record.m_nScreenCount, 4000);
    ASSERT_EQ(sink.rows.size(), 1u);
    EXPECT_EQ(sink.rows[0].no, "4000");
    EXPECT_EQ(sink.rows[0].index, 3999);
    EXPECT_EQ(sink.rows[0].data, "32.1");
    EXPECT_EQ(sink.portCloses, 1);
    EXPECT_FALSE(state.m_bOnLine);
    EXPECT_EQ(sink.displayInvalidations, 1);
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0], kCapacityMessage);
    EXPECT_STREQ(kCapacityMessage, "You have got the max data number,please restart!");
    EXPECT_STREQ(kSaveQuestion, "Do you want to save? ");

    // Bytes that hold no frame still report the full record.
    sink.Forget();
    const Bytes noise = {0x00, 0x55, 0x42};
    // Bytes that assemble no frame still repeat the capacity message, without closing the port
    // again or adding rows.
    Send(noise);
    EXPECT_EQ(sink.messages, std::vector<std::string>{kCapacityMessage});
    EXPECT_EQ(sink.portCloses, 1);
    EXPECT_TRUE(sink.rows.empty());

    // An ordinary frame while full overwrites the current slot, adds no row.
    sink.Forget();
    Send(Frame(999));
    EXPECT_EQ(record.m_nTotalCount, 4000);
    EXPECT_TRUE(sink.rows.empty());
    EXPECT_TRUE(sink.committed.empty());
    // The frame was written at index 4000, past the last committed reading, with no commit and no
    // row.
    EXPECT_FLOAT_EQ(record.m_fValue[4000], 99.9f);
    EXPECT_EQ(sink.messages, std::vector<std::string>{kCapacityMessage});

    // A logged entry while full is not recorded, and the message says so.
    sink.Forget();
    Send(Frame(555, kLogEntry | kLogValue | kCelsius, kLog));
    EXPECT_EQ(record.m_nTotalCount, 4000);
    EXPECT_TRUE(sink.rows.empty());
    EXPECT_TRUE(sink.committed.empty());
    // The refused logged entry is counted, and the message names it after the plain capacity text.
    EXPECT_EQ(acq.LostLogEntries(), 1u);
    ASSERT_EQ(sink.messages.size(), 1u);
    const std::string first = kCapacityMessage;
    EXPECT_EQ(sink.messages[0].substr(0, first.size()), first);
    EXPECT_NE(sink.messages[0].find("logged entry"), std::string::npos);
    // The next read without a lost entry shows the plain message again.
    sink.Forget();
    Send(noise);
    EXPECT_EQ(sink.messages, std::vector<std::string>{kCapacityMessage});
}

TEST_F(AcquisitionTest, SeveralFramesInOneRead) {
    // Three frames in one read make three rows and three graph redraws, but the data lamp's area
    // is requested once and its blink toggled once per read.
    Send(Concat({Frame(10), Frame(20), Frame(30)}));
    EXPECT_EQ(record.m_nTotalCount, 3);
    ASSERT_EQ(sink.rows.size(), 3u);
    EXPECT_EQ(sink.rows[2].data, "3.0");
    EXPECT_EQ(sink.Count(DisplayArea::DataInput), 1);
    EXPECT_TRUE(state.m_bDataBlink);
    EXPECT_EQ(sink.graphRedraws, 3);

    // Crossing the capacity inside one read: the lamp and the report happen once.
    FillAuto(3995);
    ASSERT_EQ(record.m_nTotalCount, 3998);
    sink.Forget();
    const bool blink = state.m_bDataBlink;
    // Starting at 3998, frames 1 and 2 commit and fill the record, frame 3 arrives after full and
    // the logged frame 4 is refused, so the port closes once and the message names the lost entry.
    Send(Concat({Frame(1), Frame(2), Frame(3), Frame(4, kLogEntry | kLogValue, kLog)}));
    EXPECT_EQ(record.m_nTotalCount, 4000);
    EXPECT_EQ(sink.rows.size(), 2u);
    EXPECT_EQ(sink.Count(DisplayArea::DataInput), 1);
    EXPECT_NE(state.m_bDataBlink, blink);
    EXPECT_EQ(sink.portCloses, 1);
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_NE(sink.messages[0], kCapacityMessage);  // the lost logged entry is named

    // A read that delivers no frame does not touch the lamp.
    sink.Forget();
    // The count is set below capacity so the record is not full; five bytes make no complete frame
    // and so must leave the lamp alone.
    record.m_nTotalCount = 10;
    const Bytes whole = Frame(5);
    acq.OnReceive(whole.data(), 5);
    EXPECT_EQ(sink.Count(DisplayArea::DataInput), 0);
}

TEST_F(AcquisitionTest, FrameAfterAFileLoadStartsAFreshRecord) {
    FillAuto(5);
    // A load leaves the screen count and m_bReloaded like this; FileLoaded marks the record so the
    // next frame starts over.
    record.m_nScreenCount = 40;  // as a data file load leaves it
    record.m_bReloaded = 1;
    acq.FileLoaded();
    sink.Forget();
    Send(Frame(777));
    // The first frame after the load clears m_bReloaded, clears the list, reports the record
    // emptied and numbers its row 1.
    EXPECT_EQ(record.m_bReloaded, 0);
    EXPECT_EQ(record.m_nTotalCount, 1);
    EXPECT_EQ(record.m_nScreenCount, 1);
    EXPECT_EQ(sink.listClears, 1);
    EXPECT_EQ(sink.emptied, 1);
    ASSERT_EQ(sink.rows.size(), 1u);
    EXPECT_EQ(sink.rows[0].no, "1");
    EXPECT_FLOAT_EQ(record.m_fScreenValue[0], 77.7f);
}

TEST_F(AcquisitionTest, ExtremesRules) {
    // The first reading is compared with -100 and 2000.
    Send(Frame(1500, kNegative));
    // -150.0 is not above the starting maximum -100, so m_fMax keeps -100, yet its text is set for
    // the first time; below 2000 it becomes the minimum.
    EXPECT_FLOAT_EQ(record.m_fMax, -100.0f);
    EXPECT_FLOAT_EQ(record.m_fMin, -150.0f);
    EXPECT_EQ(state.m_strMaxText, "-100.0");
    // The maximum kept its value but its text appeared: the MAX area is redrawn.
    EXPECT_EQ(sink.Count(DisplayArea::Max), 1);
    EXPECT_EQ(sink.Count(DisplayArea::Min), 1);

    Send(Frame(500));
    // 50.0 is above -100 and becomes the maximum.
    EXPECT_FLOAT_EQ(record.m_fMax, 50.0f);
    sink.Forget();
    Send(Frame(500));              // equal to the maximum: nothing changes or repaints
    Send(Frame(1500, kNegative));  // equal to the minimum
    EXPECT_EQ(sink.Count(DisplayArea::Max), 0);
    EXPECT_EQ(sink.Count(DisplayArea::Min), 0);

    // After Clear All the next event resets them, whatever its kind.
    acq.ClearAll();
    acq.OnOtherEvent();
    EXPECT_FLOAT_EQ(record.m_fMax, -100.0f);
    EXPECT_FLOAT_EQ(record.m_fMin, 2000.0f);
    // Not while the record holds readings.
    FillAuto(1, 300);
    // With a reading in the record an event keeps the extremes, even a value set by hand.
    record.m_fMax = 99.0f;
    acq.OnOtherEvent();
    EXPECT_FLOAT_EQ(record.m_fMax, 99.0f);
}

TEST_F(AcquisitionTest, SampleTickExtremesAndFullRecord) {
    // Under an interval the extremes move at the tick: 40.0 moves both away from their starting
    // values, so both areas are repainted once, along with one graph redraw.
    acq.SelectInterval(1);
    Send(Frame(400));
    sink.Forget();
    acq.OnSampleTick();
    EXPECT_EQ(sink.Count(DisplayArea::Max), 1);
    EXPECT_EQ(sink.Count(DisplayArea::Min), 1);
    EXPECT_EQ(sink.graphRedraws, 1);
    Send(Frame(400));
    sink.Forget();
    acq.OnSampleTick();  // equal value: no MAX/MIN repaint, but a row
    EXPECT_EQ(sink.Count(DisplayArea::Max), 0);
    EXPECT_EQ(sink.Count(DisplayArea::Min), 0);
    EXPECT_EQ(sink.rows.size(), 1u);

    // A tick that finds the record full commits nothing and adds no row.
    record.m_nTotalCount = record.m_nMaxCount;
    record.m_bSamplePending = true;
    sink.Forget();
    acq.OnSampleTick();
    EXPECT_EQ(record.m_nTotalCount, 4000);
    EXPECT_TRUE(sink.rows.empty());
    EXPECT_TRUE(sink.committed.empty());
    EXPECT_FALSE(record.m_bSamplePending);
    // Under an interval a full record sets nothing pending.
    Send(Frame(400));
    EXPECT_FALSE(record.m_bSamplePending);
}

TEST_F(AcquisitionTest, RubberBandHoldsGraphRedrawsButNotCommits) {
    // While m_bRubberBand is set the tick still commits and moves the maximum to 20.0, but the
    // graph is not redrawn.
    state.m_bRubberBand = true;
    Send(Frame(100));
    acq.SelectInterval(2);
    sink.Forget();
    Send(Frame(200));
    acq.OnSampleTick();
    EXPECT_EQ(sink.graphRedraws, 0);
    EXPECT_EQ(record.m_nTotalCount, 2);
    EXPECT_FLOAT_EQ(record.m_fMax, 20.0f);
}

TEST_F(AcquisitionTest, IdenticalFramesRequestNoTextRedraws) {
    // The first frame paints all five text areas; an identical second frame asks only for the data
    // lamp.
    const Bytes f = Frame(1234, kCelsius | kLocked, kMax, 95);
    Send(f);
    EXPECT_EQ(sink.Count(DisplayArea::Mode), 1);
    EXPECT_EQ(sink.Count(DisplayArea::Emissivity), 1);
    EXPECT_EQ(sink.Count(DisplayArea::Reading), 1);
    EXPECT_EQ(sink.Count(DisplayArea::Unit), 1);
    EXPECT_EQ(sink.Count(DisplayArea::Lock), 1);
    sink.Forget();
    Send(f);
    EXPECT_EQ(sink.areas, std::vector<DisplayArea>{DisplayArea::DataInput});

    // Each text repaints its own area when only it changes; a higher reading
    // also moves the maximum.
    using A = DisplayArea;
    // Each frame changes one thing from the previous row, and areas lists the requests in the
    // order they must arrive.
    struct Case {
        Bytes frame;
        std::vector<DisplayArea> areas;
    };
    const Case cases[] = {
        {Frame(1234, kCelsius | kLocked, kEms, 95), {A::DataInput, A::Mode}},
        {Frame(1234, kCelsius | kLocked, kEms, 90), {A::DataInput, A::Emissivity}},
        {Frame(1235, kCelsius | kLocked, kEms, 90), {A::DataInput, A::Reading, A::Max}},
        // The unit letter beside the reading is redrawn with the unit.
        {Frame(1235, kLocked, kEms, 90), {A::DataInput, A::Unit, A::Reading}},
        {Frame(1235, 0, kEms, 90), {A::DataInput, A::Lock}},
        // Reading and unit both changed: the reading area is asked for once.
        {Frame(1234, kCelsius, kEms, 90), {A::DataInput, A::Reading, A::Unit}},
    };
    for (const auto& c : cases) {
        sink.Forget();
        Send(c.frame);
        EXPECT_EQ(sink.areas, c.areas) << static_cast<int>(c.areas.back());
    }
}

TEST_F(AcquisitionTest, UnknownModeKeepsTheMode) {
    Send(Frame(100, kCelsius, kMax));
    Bytes f = Frame(100, kCelsius, kMax);
    // Byte 1 of a valid MAX frame is changed; the mode text stays MAX and is not repainted, yet
    // the frame is still recorded as a reading.
    f[1] = 0x29;
    sink.Forget();
    Send(f);
    EXPECT_EQ(state.m_strMode, "MAX");
    EXPECT_EQ(sink.Count(DisplayArea::Mode), 0);
    EXPECT_EQ(record.m_nTotalCount, 2);
}

TEST_F(AcquisitionTest, CorruptFramesAreNeverRecorded) {
    Bytes bad = Frame(999);
    bad[4] = 0x0F;  // offset 4 lost its tag
    Send(Concat({Frame(100), bad, Frame(200)}));
    EXPECT_EQ(record.m_nTotalCount, 2);
    EXPECT_FLOAT_EQ(record.m_fValue[0], 10.0f);
    EXPECT_FLOAT_EQ(record.m_fValue[1], 20.0f);
    // Exactly the corrupt frame's bytes were dropped, and the frames before and after it decoded.
    EXPECT_EQ(acq.Assembler().DroppedBytes(), kFrameSize);
    // A frame split over two reads is recorded once, when complete.
    const Bytes f = Frame(300);
    // The first four bytes alone commit nothing; the rest completes the frame and commits it once.
    acq.OnReceive(f.data(), 4);
    EXPECT_EQ(record.m_nTotalCount, 2);
    acq.OnReceive(f.data() + 4, f.size() - 4);
    EXPECT_EQ(record.m_nTotalCount, 3);
}

// Every way the current slots are committed or abandoned drops a pending reading,
// so the next tick cannot commit a slot no frame wrote.
TEST_F(AcquisitionTest, NoPhantomReadingAfterSlotsAreAbandoned) {
    // Each action runs while a 10 s interval holds a pending reading; afterwards the flag must be
    // clear and the following tick add no row.
    struct Case {
        const char* name;
        void (*action)(Acquisition&, MeasurementRecord&);
    };
    const Case cases[] = {
        {"clear screen", [](Acquisition& a, MeasurementRecord&) { a.ClearScreen(); }},
        {"clear all", [](Acquisition& a, MeasurementRecord&) { a.ClearAll(); }},
        {"restart full", [](Acquisition& a, MeasurementRecord&) { a.RestartFullRecord(); }},
        {"file loaded",
         [](Acquisition& a, MeasurementRecord& r) {
             r.m_nScreenCount = 3;
             r.m_bReloaded = 1;
             a.FileLoaded();
         }},
        {"other interval", [](Acquisition& a, MeasurementRecord&) { a.SelectInterval(4); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MeasurementRecord r;
        MeterState s;
        FakeClock clk;
        RecordingSink out;
        Acquisition a(r, s, clk, out);
        a.SelectInterval(3);
        const Bytes f = Frame(100);
        a.OnReceive(f.data(), f.size());
        ASSERT_TRUE(r.m_bSamplePending);
        const int total = r.m_nTotalCount;
        c.action(a, r);
        EXPECT_FALSE(r.m_bSamplePending);
        a.OnSampleTick();
        EXPECT_TRUE(out.rows.empty());
        // Less-or-equal, since the clearing actions may lower the total.
        EXPECT_LE(r.m_nTotalCount, total);
    }
}

TEST_F(AcquisitionTest, ClearScreenKeepsTheRecordAndNumbering) {
    FillAuto(3);
    // Clear Screen resets only the screen count: the total of 3 keeps the numbering, so the next
    // row is "4", and the list is not cleared.
    acq.ClearScreen();
    EXPECT_EQ(record.m_nScreenCount, 0);
    EXPECT_EQ(record.m_nTotalCount, 3);
    EXPECT_EQ(sink.listClears, 0);
    Send(Frame(100));
    EXPECT_EQ(record.m_nScreenCount, 1);
    EXPECT_EQ(sink.rows.back().no, "4");
}

TEST_F(AcquisitionTest, ClearAllBlanksTextsAndEmptiesTheRecord) {
    FillAuto(3);
    sink.Forget();
    acq.ClearAll();
    // Clear All empties both series and blanks the panel texts with spaces, eight for the reading
    // texts and nine for the extremes.
    EXPECT_EQ(record.m_nScreenCount, 0);
    EXPECT_EQ(record.m_nTotalCount, 0);
    EXPECT_EQ(state.m_strReading, "        ");
    EXPECT_EQ(state.m_strEmissivity, "        ");
    EXPECT_EQ(state.m_strMode, "        ");
    EXPECT_EQ(state.m_strUnitText, "        ");
    EXPECT_EQ(state.m_strMaxText, "         ");
    EXPECT_EQ(state.m_strMinText, "         ");
    EXPECT_EQ(sink.displayInvalidations, 1);
    EXPECT_EQ(sink.listClears, 1);
    EXPECT_EQ(sink.graphRedraws, 1);
    EXPECT_EQ(sink.emptied, 1);
    // The running extremes wait for the next event.
    EXPECT_FLOAT_EQ(record.m_fMax, 10.0f);
    Send(Frame(200));
    EXPECT_EQ(sink.rows.back().no, "1");
}

TEST_F(AcquisitionTest, RestartFullRecordEmptiesBothSeries) {
    FillAuto(4000);
    sink.Forget();
    // Restarting a full record empties both series, clears the list, redraws the graph once and
    // shows no capacity message.
    acq.RestartFullRecord();
    EXPECT_EQ(record.m_nScreenCount, 0);
    EXPECT_EQ(record.m_nTotalCount, 0);
    EXPECT_EQ(sink.listClears, 1);
    EXPECT_EQ(sink.graphRedraws, 1);
    EXPECT_EQ(sink.emptied, 1);
    EXPECT_TRUE(sink.messages.empty());
}

TEST_F(AcquisitionTest, TheCommitThatFillsTheRecordSaysSoOnce) {
    // Only the commit that reaches 4000 reports the record filled; later frames commit nothing and
    // report nothing.
    FillAuto(3999);
    EXPECT_EQ(sink.filled, 0);
    FillAuto(1);
    EXPECT_EQ(sink.filled, 1);
    FillAuto(2);  // nothing more is committed
    EXPECT_EQ(sink.filled, 1);
    EXPECT_EQ(record.m_nTotalCount, 4000);
}

// A sink that saves a full record away and restarts it, as an unattended
// recording in parts does.
class PartSink final : public IAcquisitionSink {
  public:
    // PartSink keeps the committed values when told the record is full and restarts it from inside
    // that callback; Attach must run before any frame, since RecordFilled uses the attached
    // Acquisition.
    explicit PartSink(const MeasurementRecord& record) : m_record(record) {}
    void Attach(Acquisition& acq) { m_acq = &acq; }
    std::vector<std::vector<float>> parts;
    int portCloses = 0;
    std::vector<std::string> messages;

    void InvalidateArea(DisplayArea) override {}
    void InvalidateDisplay() override {}
    void AppendListRow(const ListRow&) override {}
    void ClearList() override {}
    void ClosePort() override { ++portCloses; }
    void ShowCapacityMessage(const std::string& text) override { messages.push_back(text); }
    void RedrawGraph() override {}
    void RecordFilled() override {
        parts.emplace_back(m_record.m_fValue.begin(),
                           m_record.m_fValue.begin() + m_record.m_nTotalCount);
        m_acq->RestartFullRecord();
    }

  private:
    // The same record the Acquisition writes, read when RecordFilled is called.
    const MeasurementRecord& m_record;
    Acquisition* m_acq = nullptr;
};

TEST_F(AcquisitionTest, FramesAfterTheFillingOneInTheSameReadGoToTheRestartedRecord) {
    MeasurementRecord rec;
    MeterState st;
    PartSink parts(rec);
    Acquisition rotating(rec, st, clock, parts);
    parts.Attach(rotating);
    // 4000 + 3 frames in one read, each with its own value (raw n: n/10 degrees).
    Bytes all;
    // 4003 frames with raw values 0 to 4002 in one read, so the three after the filling one arrive
    // while the callback has already restarted the record.
    for (int n = 0; n < 4003; ++n) {
        const Bytes f = Frame(n);
        all.insert(all.end(), f.begin(), f.end());
    }
    rotating.OnReceive(all.data(), all.size());
    ASSERT_EQ(parts.parts.size(), 1u);
    ASSERT_EQ(parts.parts[0].size(), 4000u);
    for (int n = 0; n < 4000; ++n) {
        ASSERT_FLOAT_EQ(parts.parts[0][static_cast<std::size_t>(n)],
                        static_cast<float>(n * static_cast<double>(0.1f)))
            << n;
    }
    // Frames 4000 to 4002 land in the restarted record as 400.0, 400.1 and 400.2, numbered from
    // the start.
    ASSERT_EQ(rec.m_nTotalCount, 3);
    EXPECT_EQ(rec.m_nScreenCount, 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(rec.m_fValue[static_cast<std::size_t>(k)],
                        static_cast<float>((4000 + k) * static_cast<double>(0.1f)));
    }
    // Running extremes of the new record only.
    EXPECT_FLOAT_EQ(rec.m_fMin, 400.0f);
    // The restart emptied the record before the next frame, so no port was closed and no capacity
    // message shown.
    EXPECT_EQ(parts.portCloses, 0);
    EXPECT_TRUE(parts.messages.empty());
}

TEST_F(AcquisitionTest, SelectComCyclesAndGoesOffline) {
    // Without Shift the port counts up and wraps 16 to 1; with Shift it counts down and stops at
    // 1.
    struct Case {
        int from;
        bool shift;
        int to;
    };
    // A number outside 1..16 (from an edited settings file) goes to 1 either way;
    // 17 with Shift counts down into the range.
    const Case cases[] = {{3, false, 4},       {16, false, 1},      {1, true, 1},
                          {2, true, 1},        {16, true, 15},      {20, false, 1},
                          {0, false, 1},       {17, false, 1},      {17, true, 16},
                          {18, true, 1},       {INT_MAX, false, 1}, {INT_MAX, true, 1},
                          {0, true, 1},        {-1, false, 1},      {-1, true, 1},
                          {INT_MIN, false, 1}, {INT_MIN, true, 1},  {INT_MIN + 1, false, 1}};
    // The ends of the int range are included so stepping past them still lands on 1; every change
    // takes the link offline without closing the port and repaints ComPort, then OnLine.
    for (const auto& c : cases) {
        state.m_nComPort = c.from;
        state.m_bOnLine = true;
        sink.Forget();
        acq.SelectCom(c.shift);
        EXPECT_EQ(state.m_nComPort, c.to) << c.from << (c.shift ? " shift" : "");
        EXPECT_FALSE(state.m_bOnLine);
        EXPECT_EQ(sink.portCloses, 0);
        EXPECT_EQ(sink.areas,
                  (std::vector<DisplayArea>{DisplayArea::ComPort, DisplayArea::OnLine}));
    }
}

TEST_F(AcquisitionTest, SelectIntervalRules) {
    state.m_nSampleInterval = 1234;
    // Auto and an empty selection keep the stored period, neither restarts the timer nor redraws
    // the graph, and Auto clears m_bSampleIndexUnset.
    acq.SelectInterval(0);  // Auto: no period, no redraw
    EXPECT_EQ(state.m_nSampleIndex, 0);
    EXPECT_FALSE(state.m_bSampleIndexUnset);
    EXPECT_EQ(state.m_nSampleInterval, 1234);
    EXPECT_FALSE(state.m_bRestartSampleTimer);
    EXPECT_EQ(sink.graphRedraws, 0);
    acq.SelectInterval(-1);
    EXPECT_EQ(state.m_nSampleInterval, 1234);
    EXPECT_EQ(sink.graphRedraws, 0);
    // Each table entry 1 to 11 stores SampleIntervalMs of its index, asks for a timer restart and
    // redraws the graph once, 11 in all.
    for (int i = 1; i <= 11; ++i) {
        state.m_bRestartSampleTimer = false;
        acq.SelectInterval(i);
        EXPECT_EQ(state.m_nSampleIndex, i);
        EXPECT_EQ(state.m_nSampleInterval, SampleIntervalMs(i));
        EXPECT_TRUE(state.m_bRestartSampleTimer);
    }
    EXPECT_EQ(sink.graphRedraws, 11);
}

TEST_F(AcquisitionTest, SwitchOnTakesThePanelIntervalOnlyOnce) {
    // Without a list choice switching on copies the panel index, 5 giving 60000 ms, a timer
    // restart and one graph redraw.
    state.m_nSampleIndex = 0;
    state.m_nIntervalIndex = 5;
    acq.TakeIntervalOnSwitchOn();
    EXPECT_EQ(state.m_nSampleIndex, 5);
    EXPECT_EQ(state.m_nSampleInterval, 60000);
    EXPECT_TRUE(state.m_bRestartSampleTimer);
    EXPECT_EQ(sink.graphRedraws, 1);

    // Once the user chose in the list, switching on keeps that choice.
    acq.SelectInterval(2);
    state.m_nIntervalIndex = 7;
    acq.TakeIntervalOnSwitchOn();
    EXPECT_EQ(state.m_nSampleIndex, 2);
    EXPECT_EQ(state.m_nSampleInterval, 5000);

    // Auto or an index outside the table stores no period.
    for (int index : {0, 12, -3}) {
        // A fresh state per index, so the stored 777 shows whether a period was written.
        MeterState s;
        s.m_nSampleInterval = 777;
        s.m_nIntervalIndex = index;
        RecordingSink out;
        Acquisition a(record, s, clock, out);
        a.TakeIntervalOnSwitchOn();
        EXPECT_EQ(s.m_nSampleIndex, index);
        EXPECT_EQ(s.m_nSampleInterval, 777);
        EXPECT_FALSE(s.m_bRestartSampleTimer);
        EXPECT_EQ(out.graphRedraws, 0);
    }
}

TEST_F(AcquisitionTest, HalfAFrameBeforeTheLinkClosesNeverJoinsBytesAfterIt) {
    // Five bytes of one frame arrive, the link is reopened, then the last five bytes of another
    // frame: OnLinkOpenedOrClosed discards the head, the tail alone is no frame, and only 100.0
    // and 25.7 are recorded.
    const Bytes first = Frame(1000), half = Frame(255), other = Frame(256), last = Frame(257);
    Send(first);
    acq.OnReceive(half.data(), 5);       // the head of 25.5
    acq.OnLinkOpenedOrClosed();          // Off, On
    acq.OnReceive(other.data() + 5, 5);  // the tail of 25.6
    Send(last);
    ASSERT_EQ(record.m_nTotalCount, 2);
    EXPECT_FLOAT_EQ(record.m_fValue[0], 100.0f);
    EXPECT_FLOAT_EQ(record.m_fValue[1], 25.7f);
    ASSERT_EQ(sink.rows.size(), 2u);
    EXPECT_EQ(sink.rows[1].data, "25.7");
    // Both halves, five bytes each, count as dropped.
    EXPECT_EQ(acq.Assembler().DroppedBytes(), 10u);
}

TEST_F(AcquisitionTest, TheFullRecordStopDropsAPartialFrame) {
    state.m_bOnLine = true;
    FillAuto(3999);
    // The 4000th reading and the head of another frame in one read.
    Bytes read = Frame(400);
    const Bytes next = Frame(401);
    read.insert(read.end(), next.begin(), next.begin() + 4);
    Send(read);
    EXPECT_EQ(record.m_nTotalCount, 4000);
    EXPECT_EQ(acq.Assembler().PendingBytes(), 0u);
    EXPECT_EQ(acq.Assembler().DroppedBytes(), 4u);
}

// The frame that fills the record ends what a read can change: the original took
// one frame per receive event and the port was closed before the next.
TEST_F(AcquisitionTest, FramesAfterTheOneThatFilledTheRecordChangeNothing) {
    state.m_bOnLine = true;
    // 3999 readings of 10.0, then four frames in one read: only the first commits, and the later
    // three change neither extremes nor panel texts.
    FillAuto(3999, 100);
    sink.Forget();
    Send(Concat({Frame(4000),                                          // 400.0: the 4000th
                 Frame(4005, kCelsius, kMax, 80),                      // higher, other mode
                 Frame(9999, kLogEntry | kLogValue | kCelsius, kLog),  // logged, refused
                 Frame(3000, kNegative)}));                            // lower, other unit
    EXPECT_EQ(record.m_nTotalCount, 4000);
    EXPECT_FLOAT_EQ(record.m_fValue[3999], 400.0f);
    // Neither the extremes nor the panel saw the frames after it.
    EXPECT_FLOAT_EQ(record.m_fMax, 400.0f);
    EXPECT_FLOAT_EQ(record.m_fMin, 10.0f);
    EXPECT_EQ(state.m_strMaxText, "400.0");
    EXPECT_EQ(state.m_strMinText, "10.0");
    EXPECT_EQ(state.m_strReading, "400.0");
    EXPECT_EQ(state.m_strMode, "EMS");
    EXPECT_EQ(state.m_strEmissivity, "0.95");
    EXPECT_EQ(state.m_strUnitText, "C");
    EXPECT_FALSE(state.m_bLogRecord);
    // The current slot past the end is untouched.
    EXPECT_FLOAT_EQ(record.m_fValue[4000], 0.0f);
    EXPECT_EQ(record.m_strTime[4000], "");
    // All three later frames are counted, and the logged one among them also counts as lost.
    EXPECT_EQ(acq.FramesAfterFull(), 3u);
    EXPECT_EQ(acq.LostLogEntries(), 1u);
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_NE(sink.messages[0].find("logged entry"), std::string::npos);
    EXPECT_EQ(sink.rows.size(), 1u);

    // The data file holds the record's own extremes.
    MeterState panel;
    // SetPanelExtremes takes the texts from the record's own extremes, so a saved file shows
    // 400.0.
    SetPanelExtremes(record, panel);
    EXPECT_EQ(panel.m_strMaxText, "400.0");

    // A logged entry in a later read while full is refused and moves no extreme.
    Send(Frame(9999, kLogEntry | kLogValue | kCelsius, kLog));
    // A later logged entry while full is refused too: the extremes stay and the lost count grows
    // to 2.
    EXPECT_FLOAT_EQ(record.m_fMax, 400.0f);
    EXPECT_EQ(state.m_strMaxText, "400.0");
    EXPECT_EQ(acq.LostLogEntries(), 2u);
}

TEST_F(AcquisitionTest, ReadingsAboveTheMarkerAreReadingsAndNegativeZeroKeepsItsSign) {
    // Raw values at and above 30000 stay ordinary readings, while the no-value marker appears only
    // for a logged entry without kLogValue.
    struct Case {
        int raw, status;
        const char* listed;
        float stored;
    };
    const Case cases[] = {
        {30000, kCelsius, "3000.0", 3000.0f},  // a live reading of exactly 3000.0 lists as read
        {30001, kCelsius, "3000.1", 3000.1f},
        {65535, kCelsius, "6553.5", 6553.5f},
        {0, kCelsius | kNegative, "-0.0", -0.0f},
        {31000, kLogEntry | kCelsius, "----log", kNoValueMarker},  // logged, no value
        {31000, kLogEntry | kLogValue | kCelsius, "3100.0log", 3100.0f},
    };
    for (const Case& c : cases) {
        const int before = record.m_nTotalCount;
        Send(Frame(c.raw, c.status, (c.status & kLogEntry) ? kLog : kEms));
        ASSERT_EQ(record.m_nTotalCount, before + 1);
        EXPECT_EQ(sink.rows.back().data, c.listed) << c.raw;
        EXPECT_FLOAT_EQ(record.m_fValue[before], c.stored) << c.raw;
        // EXPECT_FLOAT_EQ treats 0 and -0 alike, so signbit checks that -0.0 kept its sign.
        EXPECT_EQ(std::signbit(record.m_fValue[before]), std::signbit(c.stored)) << c.raw;
    }
    EXPECT_EQ(ValueText(record.m_fValue[1]), "3000.1");
    EXPECT_EQ(ValueText(record.m_fValue[3]), "-0.0");
    EXPECT_FLOAT_EQ(record.m_fMax, 6553.5f);
}

TEST_F(AcquisitionTest, AFrameAfterALoadStartsFreshExtremes) {
    // 99.0 and 20.0 make the running maximum 99.0 before the load.
    Send(Frame(990));
    Send(Frame(200));
    EXPECT_FLOAT_EQ(record.m_fMax, 99.0f);
    // A file is loaded: the panel shows its extremes.
    DataFileContents file;
    file.count = 1;
    file.values = {123.4f};
    file.units = {"C"};
    file.times = {"04-15-07/10:20:30"};
    file.maxText = file.minText = "123.4";
    file.displayMax = file.displayMin = 123.4f;
    // The loaded file's extremes of 123.4 go to the panel through ApplyDataFile.
    ApplyDataFile(file, record, state);
    acq.FileLoaded();
    EXPECT_EQ(state.m_strMaxText, "123.4");
    sink.Forget();

    // The first frame after the load starts a new record: max and min both become 25.0 and are not
    // compared with the file's 123.4 or the earlier 99.0.
    Send(Frame(250));
    EXPECT_EQ(record.m_nTotalCount, 1);
    EXPECT_FLOAT_EQ(record.m_fMax, 25.0f);
    EXPECT_FLOAT_EQ(record.m_fMin, 25.0f);
    EXPECT_EQ(state.m_strMaxText, "25.0");
    EXPECT_EQ(state.m_strMinText, "25.0");
    EXPECT_GE(sink.Count(DisplayArea::Max), 1);
    EXPECT_GE(sink.Count(DisplayArea::Min), 1);
    MeterState saved;
    SetPanelExtremes(record, saved);
    EXPECT_EQ(saved.m_strMaxText, "25.0");
    EXPECT_EQ(saved.m_strMinText, "25.0");
}

TEST_F(AcquisitionTest, UnderAnIntervalALoadedFilesExtremesLeaveWithTheFirstFrame) {
    // Under a 10 s interval, a file is loaded with extreme texts of 77.7 and no readings.
    acq.SelectInterval(3);
    Send(Frame(500));
    acq.OnSampleTick();
    DataFileContents file;
    file.count = 0;
    file.maxText = file.minText = "77.7";
    ApplyDataFile(file, record, state);
    acq.FileLoaded();
    sink.Forget();
    Send(Frame(300));  // pending, not committed yet
    EXPECT_EQ(record.m_nTotalCount, 0);
    // Even a pending frame blanks the file's extreme texts to spaces and repaints MAX at once,
    // before any commit.
    EXPECT_EQ(state.m_strMaxText.find_first_not_of(' '), std::string::npos) << state.m_strMaxText;
    EXPECT_EQ(sink.Count(DisplayArea::Max), 1);
    // The tick commits 30.0 and sets both extremes from it.
    acq.OnSampleTick();
    EXPECT_EQ(state.m_strMaxText, "30.0");
    EXPECT_EQ(state.m_strMinText, "30.0");
}

TEST_F(AcquisitionTest, UnsavedFromTheFirstCommitUntilTheRecordIsEmptied) {
    // m_bUnsaved is set by the first commit, not by a pending reading; Clear Screen keeps it,
    // while Clear All and restarting a full record clear it.
    EXPECT_FALSE(record.m_bUnsaved);
    acq.SelectInterval(3);
    Send(Frame(100));
    EXPECT_FALSE(record.m_bUnsaved) << "a pending reading is not yet in the record";
    acq.OnSampleTick();
    EXPECT_TRUE(record.m_bUnsaved);
    acq.ClearScreen();
    EXPECT_TRUE(record.m_bUnsaved) << "Clear Screen keeps the record";
    acq.ClearAll();
    EXPECT_FALSE(record.m_bUnsaved);
    acq.SelectInterval(0);
    Send(Frame(100));
    EXPECT_TRUE(record.m_bUnsaved);
    acq.RestartFullRecord();
    EXPECT_FALSE(record.m_bUnsaved);
}

TEST(DisplayAreaRect, EveryArea) {
    struct Case {
        DisplayArea area;
        AreaRect rect;
    };
    // Each area's rectangle as left, top, right and bottom, compared field by field.
    const Case cases[] = {
        {DisplayArea::DataInput, {342, 13, 359, 30}}, {DisplayArea::Mode, {65, 104, 163, 142}},
        {DisplayArea::Emissivity, {16, 68, 166, 98}}, {DisplayArea::Reading, {172, 68, 554, 128}},
        {DisplayArea::Unit, {322, 134, 556, 153}},    {DisplayArea::Lock, {150, 132, 240, 158}},
        {DisplayArea::Max, {641, 73, 849, 108}},      {DisplayArea::Min, {641, 115, 849, 150}},
        {DisplayArea::OnLine, {116, 10, 216, 33}},    {DisplayArea::ComPort, {16, 10, 111, 33}},
    };
    for (const auto& c : cases) {
        const AreaRect r = DisplayAreaRect(c.area);
        EXPECT_EQ(r.left, c.rect.left) << static_cast<int>(c.area);
        EXPECT_EQ(r.top, c.rect.top) << static_cast<int>(c.area);
        EXPECT_EQ(r.right, c.rect.right) << static_cast<int>(c.area);
        EXPECT_EQ(r.bottom, c.rect.bottom) << static_cast<int>(c.area);
    }
}

}  // namespace
}  // namespace mivora
