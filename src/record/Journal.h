#pragma once
// Recovery journal of the readings committed since the record was last emptied.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "record/Counted.h"
#include "record/FileSyncer.h"
#include "record/FileSystem.h"
#include "record/MeasurementRecord.h"

namespace mivora {

struct JournalEntry {
    float value = 0.0f;
    TimeStamp time = 0;
    std::string unit;
    std::string timeText;
};

struct JournalContents {
    std::vector<JournalEntry> entries;
    std::size_t validBytes = 0;    // end of the last intact entry
    std::size_t damagedBytes = 0;  // a torn tail after it (a write cut short)
    std::size_t skippedBytes = 0;  // damage before intact entries, skipped over
    // Damage that is more than a write cut short: keep the journal for a look.
    bool DamagedInside() const { return skippedBytes > 0; }
};

// Parses journal bytes. False only when the bytes are not a journal at all (wrong
// signature). Damage is skipped: reading goes on at the next intact entry, so one
// bad byte costs one reading, not every reading after it.
bool ParseJournal(const std::uint8_t* pBytes, std::size_t nCount, JournalContents& out,
                  std::string& error);
// Reads a journal file; false with `error` when it cannot be read or is no journal.
bool ReadJournal(const std::string& path, JournalContents& out, std::string& error);
bool ReadJournal(IFileSystem& fs, const std::string& path, JournalContents& out,
                 std::string& error);
// The whole record as the journal holds it; the screen series shows the same readings.
// The panel gets the record's MAX/MIN and the unit of its last reading. The record
// counts as unsaved.
void RestoreFromJournal(const JournalContents& contents, MeasurementRecord& record,
                        MeterState& state);
// "Recover 358 readings (12-12-26/13:02:11 to 12-12-26/13:04:40) of an interrupted
// recording? No discards them."
std::string RecoveryQuestion(const JournalContents& contents);
// The window's journals in its settings folder: "recording.journal" for the first
// running window, "recording-2.journal", "recording-3.journal", ... for others.
std::string WindowJournalName(int n);
// The n of a window journal's file name; 0 when `name` is none.
int WindowJournalNumber(const std::string& name);
constexpr int kMaxWindowJournals = 99;
std::vector<std::uint8_t> EncodeJournalEntry(const JournalEntry& entry);
extern const char kJournalSignature[8];

// Every committed reading is written to the file at once, so a crash or a kill
// loses at most the reading being written: the system keeps what was written. A
// durable journal forces it to the disk within a second, on a thread of its own
// where the file allows it, so a power cut may lose the last second of readings.
class Journal {
  public:
    explicit Journal(IFileSystem& fs = RealFileSystem()) : m_fs(&fs) {}
    ~Journal() { Close(); }
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // Starts the journal at `path` empty (created or emptied), then holds `entries`
    // (readings already in the record). `durable` forces the new journal to the disk
    // at once and every entry within kSyncInterval.
    bool Open(const std::string& path, bool durable, std::string& error,
              const std::vector<JournalEntry>& entries = {});
    bool IsOpen() const { return m_file != nullptr; }
    // The files it goes through from its next Open on.
    void SetFileSystem(IFileSystem& fs) { m_fs = &fs; }
    const std::string& Path() const { return m_path; }
    // Appends one reading; false when it cannot be written, or when forcing earlier
    // ones to the disk failed since the last call.
    bool Append(const JournalEntry& entry, std::string& error);
    // Appends entry `index` of the whole record.
    bool AppendReading(const MeasurementRecord& record, int index, std::string& error);
    // Empties the journal (the record was emptied).
    bool Clear(std::string& error);
    // Closes and deletes the journal file (the readings are safe elsewhere).
    bool Remove(std::string& error);
    void Remove();
    // A durable journal forces what it holds to the disk first.
    void Close();

    static constexpr std::chrono::milliseconds kSyncInterval{1000};

  private:
    void Close(bool syncPending);

    IFileSystem* m_fs;
    std::unique_ptr<IAppendFile> m_file;
    // Forces m_file to the disk off the writer's thread; none when not durable or
    // when the file cannot be synced beside its writes (then each entry is synced).
    std::unique_ptr<FileSyncer> m_syncer;
    std::string m_path;
    bool m_bDurable = true;
};

}  // namespace mivora
