/*
 * Tests the recovery journal: entries appended through Journal can be read back by ReadJournal or
 * ParseJournal even without a close, and damage is handled at the tail or inside the file. The
 * tests also cover opening with seed entries, the recovery question text, and write and sync
 * failures through in-memory file systems. A sync that runs on another thread must not hold up
 * appends, and restored contents must fill a MeasurementRecord and a MeterState. The fixture gives
 * each test its own temporary directory and journal path, deleted again after the test.
 */
#include "record/Journal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <thread>

#include "support/MemoryFileSystem.h"

namespace mivora {
namespace {

namespace fs = std::filesystem;

class JournalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The directory name joins the run's random seed and the test name, so no two tests of a
        // run share one file.
        dir =
            fs::temp_directory_path() /
            ("mivora-journal-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Leftovers from an aborted earlier run are removed, so each test starts without a journal
        // file.
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "recording.journal").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    // Builds a repeatable entry with value 1.5 * i - 20, unit "F" for odd i and "C" for even i,
    // and seconds 10 + i % 50. For example, Entry(3) is -15.5, "F", "04-15-07/10:20:13". Every
    // entry's strings have the same lengths, so every entry encodes to the same size.
    static JournalEntry Entry(int i) {
        return {static_cast<float>(i) * 1.5f - 20.0f, 1176632430 + i, i % 2 ? "F" : "C",
                "04-15-07/10:20:" + std::to_string(10 + i % 50)};
    }
    std::vector<std::uint8_t> Bytes() const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Truncates first, so the file holds exactly the given bytes.
    void WriteBytes(const std::vector<std::uint8_t>& b) const {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }

    fs::path dir;
    std::string path;
};

TEST_F(JournalTest, AppendedEntriesReadBackInOrder) {
    std::string err;
    {
        Journal j;
        ASSERT_TRUE(j.Open(path, false, err)) << err;
        for (int i = 0; i < 50; ++i) ASSERT_TRUE(j.Append(Entry(i), err)) << err;
        // No close: the entries must already be in the file, as after a kill.
        JournalContents c;
        ASSERT_TRUE(ReadJournal(path, c, err)) << err;
        ASSERT_EQ(c.entries.size(), 50u);
        EXPECT_EQ(c.damagedBytes, 0u);
        for (int i = 0; i < 50; ++i) {
            EXPECT_FLOAT_EQ(c.entries[i].value, Entry(i).value);
            EXPECT_EQ(c.entries[i].time, Entry(i).time);
            EXPECT_EQ(c.entries[i].unit, Entry(i).unit);
            EXPECT_EQ(c.entries[i].timeText, Entry(i).timeText);
        }
    }
}

TEST_F(JournalTest, DamagedTailIsCutAtEveryLength) {
    std::string err;
    {
        Journal j;
        ASSERT_TRUE(j.Open(path, false, err));
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(j.Append(Entry(i), err));
    }
    std::vector<std::uint8_t> full = Bytes();
    // Entry(0) to Entry(2) encode to equal sizes, so cutting fewer than entrySize bytes only ever
    // damages the third entry.
    std::size_t entrySize = EncodeJournalEntry(Entry(2)).size();
    for (std::size_t cut = 1; cut < entrySize; ++cut) {
        std::vector<std::uint8_t> b(full.begin(), full.end() - static_cast<std::ptrdiff_t>(cut));
        JournalContents c;
        ASSERT_TRUE(ParseJournal(b.data(), b.size(), c, err));
        EXPECT_EQ(c.entries.size(), 2u) << "cut " << cut;
        // Whatever is left of the torn third entry counts as damaged. With cut = 1, entrySize - 1
        // bytes remain and all of them are damaged.
        EXPECT_EQ(c.damagedBytes, entrySize - cut);
    }
    // A flipped byte inside the last entry fails its checksum: only that entry goes.
    std::vector<std::uint8_t> b = full;
    // XOR with 0x5A changes a byte that lies inside the last entry's encoding.
    b[b.size() - 6] ^= 0x5A;
    JournalContents c;
    ASSERT_TRUE(ParseJournal(b.data(), b.size(), c, err));
    EXPECT_EQ(c.entries.size(), 2u);
}

TEST_F(JournalTest, OpenStartsEmptyAndHoldsTheReadingsGivenToIt) {
    std::string err;
    {
        Journal j;
        ASSERT_TRUE(j.Open(path, false, err));
        ASSERT_TRUE(j.Append(Entry(0), err));
    }
    {
        // A recovered record goes on in a clean journal holding just its readings.
        Journal j;
        // The entries passed here replace what the file held before, so Entry(0) is gone. The file
        // then holds Entry(3), Entry(4) and the appended Entry(7).
        ASSERT_TRUE(j.Open(path, false, err, {Entry(3), Entry(4)})) << err;
        ASSERT_TRUE(j.Append(Entry(7), err));
    }
    JournalContents c;
    ASSERT_TRUE(ReadJournal(path, c, err));
    ASSERT_EQ(c.entries.size(), 3u);
    EXPECT_EQ(c.entries[0].time, Entry(3).time);
    EXPECT_EQ(c.entries[2].time, Entry(7).time);
    EXPECT_EQ(c.damagedBytes, 0u);
    EXPECT_EQ(c.skippedBytes, 0u);
}

// Builds a valid journal in memory: the signature, then n equally sized entries whose value is
// their index. A gap in the values read back shows which entry was lost, and entry k starts at sig
// + k * entry.
std::vector<std::uint8_t> JournalOf(int n) {
    std::vector<std::uint8_t> b(kJournalSignature, kJournalSignature + sizeof kJournalSignature);
    for (int i = 0; i < n; ++i) {
        const std::vector<std::uint8_t> e =
            EncodeJournalEntry({static_cast<float>(i), 1176632430 + i, "C", "04-15-07/10:20:30"});
        b.insert(b.end(), e.begin(), e.end());
    }
    return b;
}

TEST(JournalResync, DamageCostsOnlyTheDamagedEntries) {
    // Uses the same string lengths as JournalOf, so this size is the stride between entries.
    const std::size_t entry = EncodeJournalEntry({0, 0, "C", "04-15-07/10:20:30"}).size();
    const std::size_t sig = sizeof kJournalSignature;
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        std::size_t entries, skipped, torn;
        int firstMissing;  // -1: none
    };
    // Bit damage inside an entry fails its checksum, and the parser resyncs after it: one entry is
    // lost and its bytes are counted as skipped. Junk inserted between entries costs no entry,
    // only the 37 skipped bytes. Damage at the end of the file is counted as torn (damagedBytes)
    // rather than skipped. b[sig + 1] lies in the first entry, so firstMissing is 0.
    const Case cases[] = {
        {"a flipped bit in entry 101 of 600", [&](auto& b) { b[sig + 100 * entry + 10] ^= 0x08; },
         599, entry, 0, 100},
        {"a flipped length in entry 1", [&](auto& b) { b[sig + 1] ^= 0x40; }, 599, entry, 0, 0},
        {"garbage between entries 300 and 301",
         [&](auto& b) {
             const std::vector<std::uint8_t> junk(37, 0x10);
             b.insert(b.begin() + static_cast<std::ptrdiff_t>(sig + 300 * entry), junk.begin(),
                      junk.end());
         },
         600, 37, 0, -1},
        {"two damaged entries far apart",
         [&](auto& b) {
             b[sig + 5 * entry + 20] ^= 0xFF;
             b[sig + 500 * entry + 20] ^= 0xFF;
         },
         598, 2 * entry, 0, 5},
        {"a torn last entry", [&](auto& b) { b.resize(b.size() - 7); }, 599, 0, entry - 7, 599},
        {"a damaged last entry", [&](auto& b) { b[b.size() - 3] ^= 1; }, 599, 0, entry, 599},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh copy, so no case sees another's damage.
        std::vector<std::uint8_t> b = JournalOf(600);
        c.damage(b);
        JournalContents out;
        std::string err;
        ASSERT_TRUE(ParseJournal(b.data(), b.size(), out, err)) << c.name;
        EXPECT_EQ(out.entries.size(), c.entries) << c.name;
        EXPECT_EQ(out.skippedBytes, c.skipped) << c.name;
        EXPECT_EQ(out.damagedBytes, c.torn) << c.name;
        // Only skipped bytes in the middle of the file count as inside damage; a torn tail alone
        // does not.
        EXPECT_EQ(out.DamagedInside(), c.skipped > 0) << c.name;
        // validBytes covers everything before the torn tail, skipped bytes included, so together
        // with damagedBytes it accounts for every byte. For example, the junk case has
        // damagedBytes 0, so validBytes equals the whole size.
        EXPECT_EQ(out.validBytes + out.damagedBytes, b.size()) << c.name;
        // Every intact reading is there, in order, and nothing else.
        float expect = 0.0f;
        for (const JournalEntry& e : out.entries) {
            // The expected value jumps over firstMissing, and over 500 as well for the two-damage
            // case. For example, with firstMissing = 100 the values run 0..99, then 101..599.
            if (static_cast<int>(expect) == c.firstMissing) expect += 1.0f;
            if (c.firstMissing == 5 && expect == 500.0f) expect += 1.0f;
            EXPECT_FLOAT_EQ(e.value, expect) << c.name;
            expect += 1.0f;
        }
    }
}

// The count uses the singular form for one reading. The range runs from the first entry's time
// text to the last entry's.
TEST(JournalResync, TheQuestionNamesWhatIsAtStake) {
    JournalContents c;
    c.entries = {{1.0f, 0, "C", "12-12-26/13:02:11"}};
    EXPECT_EQ(RecoveryQuestion(c),
              "Recover 1 reading (12-12-26/13:02:11 to 12-12-26/13:02:11) of an interrupted "
              "recording? No discards them.");
    c.entries.push_back({2.0f, 0, "C", "12-12-26/13:04:40"});
    EXPECT_EQ(RecoveryQuestion(c),
              "Recover 2 readings (12-12-26/13:02:11 to 12-12-26/13:04:40) of an interrupted "
              "recording? No discards them.");
    EXPECT_EQ(Counted(0, "byte", "bytes"), "0 bytes");
}

TEST(JournalFiles, WritesThatFailAreReportedAndNothingHangs) {
    test::MemoryFileSystem fs;
    Journal j(fs);
    std::string err;
    ASSERT_TRUE(j.Open("/cfg/recording.journal", true, err)) << err;
    ASSERT_TRUE(j.Append({1.0f, 1, "C", "t"}, err));
    // The file system counts sync calls: one when Open writes the signature and one for the
    // appended entry.
    EXPECT_EQ(fs.Count("syncfile"), 2u) << "the signature and the entry are synced";
    // From here on, writes to this path fail, and the failure's text must reach err.
    fs.failPath = "/cfg/recording.journal";
    EXPECT_FALSE(j.Append({2.0f, 2, "C", "t"}, err));
    EXPECT_NE(err.find("No space left on device"), std::string::npos) << err;
    Journal refused(fs);
    // While writes fail, a second journal cannot open the file and is left closed.
    EXPECT_FALSE(refused.Open("/cfg/recording.journal", true, err));
    EXPECT_FALSE(refused.IsOpen());
}

// Journal files that may be synced from another thread while they are written,
// as real files may: every sync after the journal opened can be held at a gate
// or made to fail, and it notes how much of the file it covered.
class SlowDisk : public test::MemoryFileSystem {
  public:
    // Wraps every file the base file system opens in File, so that all its writes and syncs are
    // counted and syncs can be gated or failed.
    std::unique_ptr<IAppendFile> OpenAppend(const std::string& path, bool truncate,
                                            std::string& error) override {
        std::unique_ptr<IAppendFile> inner = MemoryFileSystem::OpenAppend(path, truncate, error);
        if (!inner) return nullptr;
        return std::make_unique<File>(*this, std::move(inner));
    }
    // From now on syncs wait at the gate (at most ten seconds each).
    void CloseGate() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bGated = true;
    }
    // Wakes any sync waiting at the gate.
    void OpenGate() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bGated = false;
        m_changed.notify_all();
    }
    void FailSyncs(const std::string& reason) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failure = reason;
    }
    // Waits up to ten seconds for at least n syncs to have started, not finished, and returns
    // false on timeout.
    bool WaitForSyncs(int n) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_nSyncs >= n; });
    }
    struct Seen {
        int syncs = 0;
        std::size_t written = 0, synced = 0;
        bool heldTooLong = false;
        bool otherThread = false;
    };
    // Takes every counter under one lock, so the fields are consistent with each other.
    Seen Now() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return {m_nSyncs, m_nWritten, m_nSynced, m_bHeldTooLong, m_bOtherThread};
    }

  private:
    class File final : public IAppendFile {
      public:
        File(SlowDisk& disk, std::unique_ptr<IAppendFile> inner)
            : m_disk(disk), m_inner(std::move(inner)) {}
        // The write and its count happen under the disk mutex, so a sync's snapshot of m_nWritten
        // matches what the inner file holds.
        bool Write(const std::uint8_t* p, std::size_t n, std::string& error) override {
            std::lock_guard<std::mutex> lock(m_disk.m_mutex);
            if (!m_inner->Write(p, n, error)) return false;
            m_disk.m_nWritten += n;
            return true;
        }
        // Counts as covered only the bytes written before this sync began. It notifies waiters
        // before gating, so WaitForSyncs sees a sync that is being held. wait_for releases the
        // mutex, so writes go on while the sync waits. For example, with 40 bytes written at the
        // start and 20 more during the gate, m_nSynced becomes 40.
        bool Sync(std::string& error) override {
            std::unique_lock<std::mutex> lock(m_disk.m_mutex);
            const std::size_t covered = m_disk.m_nWritten;
            ++m_disk.m_nSyncs;
            if (std::this_thread::get_id() != m_disk.m_writer) m_disk.m_bOtherThread = true;
            m_disk.m_changed.notify_all();
            if (m_disk.m_bGated) {
                m_disk.m_changed.wait_for(lock, std::chrono::seconds(10),
                                          [this] { return !m_disk.m_bGated; });
                // Still gated after the wait means the ten-second limit ran out.
                if (m_disk.m_bGated) m_disk.m_bHeldTooLong = true;
            }
            if (!m_disk.m_failure.empty()) {
                error = m_disk.m_failure;
                return false;
            }
            m_disk.m_nSynced = covered;
            return true;
        }
        bool SyncsConcurrently() const override { return true; }

      private:
        SlowDisk& m_disk;
        std::unique_ptr<IAppendFile> m_inner;
    };

    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Holds the thread that constructed the disk, the test thread, so a sync from any other thread
    // sets m_bOtherThread.
    const std::thread::id m_writer = std::this_thread::get_id();
    bool m_bGated = false;
    bool m_bHeldTooLong = false;
    bool m_bOtherThread = false;
    std::string m_failure;
    int m_nSyncs = 0;
    std::size_t m_nWritten = 0, m_nSynced = 0;
};

TEST(JournalSync, AppendsAreWrittenAtOnceAndSyncedOnAThreadOfTheirOwn) {
    SlowDisk disk;
    Journal j(disk);
    std::string err;
    ASSERT_TRUE(j.Open("/cfg/recording.journal", true, err)) << err;
    // Open syncs once, covering all it wrote.
    EXPECT_EQ(disk.Now().syncs, 1) << "the new journal is on the disk before the first reading";
    EXPECT_EQ(disk.Now().synced, disk.Now().written);
    // The next sync is held at the gate until OpenGate.
    disk.CloseGate();
    ASSERT_TRUE(j.Append({1.0f, 1, "C", "t"}, err)) << err;
    ASSERT_TRUE(disk.WaitForSyncs(2)) << "the reading was never synced";
    // While the disk holds that sync, readings go on being written, each at once.
    for (int i = 2; i <= 50; ++i) ASSERT_TRUE(j.Append({1.0f * i, i, "C", "t"}, err)) << err;
    JournalContents c;
    ASSERT_TRUE(ReadJournal(disk, "/cfg/recording.journal", c, err)) << err;
    EXPECT_EQ(c.entries.size(), 50u);
    disk.OpenGate();
    // Closing syncs what the thread has not synced yet.
    j.Close();
    const SlowDisk::Seen seen = disk.Now();
    EXPECT_FALSE(seen.heldTooLong) << "an append waited for the disk";
    EXPECT_TRUE(seen.otherThread);
    EXPECT_EQ(seen.synced, seen.written);
    // Allows the sync from Open, the held sync and one more that covers the rest.
    EXPECT_LE(seen.syncs, 3);
}

TEST(JournalSync, AFailedSyncIsReportedByTheNextAppend) {
    SlowDisk disk;
    Journal j(disk);
    std::string err;
    ASSERT_TRUE(j.Open("/cfg/recording.journal", true, err)) << err;
    // Only syncs after Open fail; Open's own sync already succeeded.
    disk.FailSyncs("/cfg/recording.journal: sync error: Input/output error");
    ASSERT_TRUE(j.Append({1.0f, 1, "C", "t"}, err)) << err;
    ASSERT_TRUE(disk.WaitForSyncs(2));
    // The failed sync has ended once a later one starts, or the journal is closed.
    bool reported = false;
    // Polls for up to about four seconds, since the failure shows up only on an append made after
    // the failed sync has ended.
    for (int i = 2; i < 400 && !reported; ++i) {
        reported = !j.Append({1.0f, i, "C", "t"}, err);
        if (!reported) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(reported);
    EXPECT_NE(err.find("Input/output error"), std::string::npos) << err;
    // Remove still deletes the file after a failed sync.
    j.Remove();
    EXPECT_EQ(disk.files.count("/cfg/recording.journal"), 0u);
}

TEST_F(JournalTest, ClearEmptiesAndRemoveDeletes) {
    std::string err;
    Journal j;
    ASSERT_TRUE(j.Open(path, true, err));
    ASSERT_TRUE(j.Append(Entry(0), err));
    // After Clear, only entries appended later remain in the file.
    ASSERT_TRUE(j.Clear(err)) << err;
    ASSERT_TRUE(j.Append(Entry(5), err));
    JournalContents c;
    ASSERT_TRUE(ReadJournal(path, c, err));
    ASSERT_EQ(c.entries.size(), 1u);
    EXPECT_EQ(c.entries[0].time, Entry(5).time);
    j.Remove();
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(JournalTest, RejectsAFileThatIsNoJournal) {
    // Eight bytes that do not begin with the journal signature.
    WriteBytes({1, 0, 0, 0, 0xCD, 0xCC, 0xF6, 0x42});
    JournalContents c;
    std::string err;
    EXPECT_FALSE(ReadJournal(path, c, err));
    EXPECT_NE(err.find("not a recovery journal"), std::string::npos) << err;
    // A missing file fails as well.
    EXPECT_FALSE(ReadJournal((dir / "missing").string(), c, err));
}

TEST_F(JournalTest, RestoreFillsBothSeriesAndExtremes) {
    JournalContents c;
    // The values are -20, -18.5, the marker and -15.5, so the extremes are -15.5 and -20.0, and
    // "F" comes from Entry(3), the last entry.
    c.entries = {Entry(0), Entry(1), {3000.0f, 5, "C", "t"}, Entry(3)};
    MeasurementRecord r;
    // Set beforehand so the test shows that restoring clears it.
    r.m_bSamplePending = true;
    MeterState panel;
    RestoreFromJournal(c, r, panel);
    EXPECT_EQ(r.m_nTotalCount, 4);
    EXPECT_EQ(r.m_nScreenCount, 4);
    EXPECT_FALSE(r.m_bSamplePending);
    EXPECT_FLOAT_EQ(r.m_fValue[1], Entry(1).value);
    EXPECT_FLOAT_EQ(r.m_fScreenValue[3], Entry(3).value);
    EXPECT_EQ(r.m_strUnit[1], "F");
    EXPECT_EQ(r.m_strScreenTime[2], "t");
    EXPECT_EQ(r.m_tTime[3], Entry(3).time);
    EXPECT_FLOAT_EQ(r.m_fMax, Entry(3).value);  // the marker is no reading
    EXPECT_FLOAT_EQ(r.m_fMin, Entry(0).value);
    EXPECT_TRUE(r.m_bUnsaved);
    // The panel shows what the record holds: its extremes and the last unit.
    EXPECT_EQ(panel.m_strMaxText, "-15.5");
    EXPECT_EQ(panel.m_strMinText, "-20.0");
    EXPECT_EQ(panel.m_strUnitText, "F");
}

// What the window shows and what recover writes after a restore come from here.
TEST(RestoreFromJournal, PanelExtremesFromTheRestoredReadings) {
    struct Case {
        std::vector<float> values;
        std::string maxText, minText;
        float max, min;
    };
    // The marker never becomes an extreme. With only markers or no entries, the texts stay empty
    // and both extremes are 0. Signed zero keeps its sign in the text.
    const Case cases[] = {
        {{12.3f, -4.56f, 7.0f}, "12.3", "-4.6", 12.3f, -4.56f},
        {{25.0f}, "25.0", "25.0", 25.0f, 25.0f},
        // The no-value marker of a logged entry is no extreme.
        {{kNoValueMarker, 99.94f, kNoValueMarker}, "99.9", "99.9", 99.94f, 99.94f},
        {{kNoValueMarker}, "", "", 0.0f, 0.0f},
        {{}, "", "", 0.0f, 0.0f},
        // Readings above the marker are real readings.
        {{3000.5f, 6553.5f}, "6553.5", "2000.0", 6553.5f, 2000.0f},
        {{-0.0f}, "-0.0", "-0.0", -0.0f, -0.0f},
    };
    for (const Case& c : cases) {
        JournalContents contents;
        for (float v : c.values) {
            JournalEntry e;
            e.value = v;
            e.unit = "C";
            contents.entries.push_back(e);
        }
        MeasurementRecord record;
        MeterState state;
        RestoreFromJournal(contents, record, state);
        EXPECT_EQ(state.m_strMaxText, c.maxText) << c.values.size();
        EXPECT_EQ(state.m_strMinText, c.minText) << c.values.size();
        EXPECT_FLOAT_EQ(state.m_fDisplayMax, c.max) << c.maxText;
        EXPECT_FLOAT_EQ(state.m_fDisplayMin, c.min) << c.minText;
        // The unit text is empty only when there are no entries; entries holding just the marker
        // still set it.
        EXPECT_EQ(state.m_strUnitText, c.values.empty() ? "" : "C");
        // Only a restore that brought back at least one entry marks the record unsaved.
        EXPECT_EQ(record.m_bUnsaved, !c.values.empty());
    }
}

}  // namespace
}  // namespace mivora
