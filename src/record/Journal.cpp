/*
 * Writes and reads the recovery journal: a fixed signature, then framed entries, each a
 * little-endian payload length, the payload (value bits, 64-bit time, unit and time text each
 * behind a one-byte length) and a CRC-32 of the payload. EncodeJournalEntry frames one reading,
 * and Journal appends those frames to an IAppendFile from its IFileSystem, syncing each inline or
 * leaving that to a FileSyncer. ParseJournal and EntryAt walk the bytes back, resynchronising
 * after damage, and RestoreFromJournal turns the result into the record and panel. Append and
 * AppendReading need a successful Open first, and Close tears down the syncer before the file it
 * syncs.
 */
#include "record/Journal.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace mivora {

// Open writes these eight bytes before any entry, and ParseJournal refuses bytes that do not start
// with them.
const char kJournalSignature[8] = {'M', 'V', 'R', 'J', 'N', 'L', '1', '\n'};

namespace {

// A length read from damaged bytes is rejected at once; a real payload is at most 12 + 1 + 255 + 1
// + 255 = 524 bytes, since PutText caps each text.
constexpr std::size_t kMaxPayload = 1024;  // far above any real entry

std::uint32_t Crc32(const std::uint8_t* p, std::size_t n) {
    // The table is built once, on the first call, and static initialisation makes that safe if
    // threads race to it.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t GetU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The length is stored in one byte, so a text longer than 255 bytes is cut to its first 255, and
// ParsePayload gives back the cut text.
void PutText(std::vector<std::uint8_t>& out, const std::string& s) {
    std::size_t n = s.size() < 255 ? s.size() : 255;
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
}

// Decodes one payload; false when it is inconsistent.
bool ParsePayload(const std::uint8_t* p, std::size_t n, JournalEntry& e) {
    // This covers the 4 value bytes, the 8 time bytes and the unit's length byte; the time text's
    // length byte is checked once the unit length is known.
    if (n < 4 + 8 + 1) return false;
    std::uint32_t bits = GetU32(p);
    // The value travels as its raw bit pattern, so negative zero and the marker come back exactly.
    std::memcpy(&e.value, &bits, 4);
    std::uint64_t t =
        static_cast<std::uint64_t>(GetU32(p + 4)) | static_cast<std::uint64_t>(GetU32(p + 8)) << 32;
    e.time = static_cast<TimeStamp>(t);
    std::size_t pos = 12;
    std::size_t unitLen = p[pos++];
    // The +1 keeps room for the time text's length byte read next.
    if (pos + unitLen + 1 > n) return false;
    e.unit.assign(reinterpret_cast<const char*>(p + pos), unitLen);
    pos += unitLen;
    std::size_t textLen = p[pos++];
    // The time text must end exactly at the payload's end. Example: unit "C" and a 17-byte time
    // text give 12 + 2 + 18 = 32 payload bytes.
    if (pos + textLen != n) return false;
    e.timeText.assign(reinterpret_cast<const char*>(p + pos), textLen);
    return true;
}

}  // namespace

std::vector<std::uint8_t> EncodeJournalEntry(const JournalEntry& entry) {
    std::vector<std::uint8_t> payload;
    std::uint32_t bits = 0;
    std::memcpy(&bits, &entry.value, 4);
    PutU32(payload, bits);
    auto t = static_cast<std::uint64_t>(entry.time);
    PutU32(payload, static_cast<std::uint32_t>(t));
    PutU32(payload, static_cast<std::uint32_t>(t >> 32));
    PutText(payload, entry.unit);
    PutText(payload, entry.timeText);
    // The frame is 4 length bytes, the payload and 4 CRC bytes, so a 32-byte payload becomes a
    // 40-byte entry.
    std::vector<std::uint8_t> out;
    out.reserve(payload.size() + 8);
    PutU32(out, static_cast<std::uint32_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    PutU32(out, Crc32(payload.data(), payload.size()));
    return out;
}

namespace {

// The entry at `pos`, if an intact one starts there; its size in `size`.
bool EntryAt(const std::uint8_t* p, std::size_t n, std::size_t pos, JournalEntry& e,
             std::size_t& size) {
    // pos is always below n here, so the subtraction cannot wrap; fewer than 8 bytes cannot hold a
    // length and a CRC.
    if (n - pos < 8) return false;
    const std::size_t len = GetU32(p + pos);
    // The second test checks that payload and CRC both fit in what is left, without computing pos
    // + len.
    if (len > kMaxPayload || n - pos - 8 < len) return false;
    const std::uint8_t* payload = p + pos + 4;
    if (!ParsePayload(payload, len, e) || GetU32(payload + len) != Crc32(payload, len))
        return false;
    size = 4 + len + 4;
    return true;
}

}  // namespace

bool ParseJournal(const std::uint8_t* pBytes, std::size_t nCount, JournalContents& out,
                  std::string& error) {
    // Reset first, so nothing from an earlier call survives, even when this returns false.
    out = JournalContents{};
    if (pBytes == nullptr || nCount < sizeof kJournalSignature ||
        std::memcmp(pBytes, kJournalSignature, sizeof kJournalSignature) != 0) {
        error = "not a recovery journal (wrong signature)";
        return false;
    }
    std::size_t pos = sizeof kJournalSignature;
    out.validBytes = pos;
    JournalEntry e;
    std::size_t size = 0;
    // Parsing stops after kMaxCount entries, what the record can take; bytes left then count as
    // damaged.
    while (pos < nCount && out.entries.size() < static_cast<std::size_t>(kMaxCount)) {
        if (EntryAt(pBytes, nCount, pos, e, size)) {
            out.entries.push_back(std::move(e));
            pos += size;
            out.validBytes = pos;
            continue;
        }
        // Damage: look for the next intact entry; if none follows, it is a torn tail.
        std::size_t next = pos + 1;
        while (next < nCount && !EntryAt(pBytes, nCount, next, e, size)) ++next;
        // The scan moves one byte at a time; the intact entry it finds is parsed again at the
        // loop's top. With none found, the bytes from pos on stay past validBytes as a torn tail.
        if (next >= nCount) break;
        // Example: 40-byte entries after the 8-byte signature and one bad byte at offset 60 break
        // the entry at 48; the next is found at 88, skippedBytes grows by 40 and one reading is
        // lost.
        out.skippedBytes += next - pos;
        pos = next;
    }
    out.damagedBytes = nCount - out.validBytes;
    return true;
}

bool ReadJournal(const std::string& path, JournalContents& out, std::string& error) {
    return ReadJournal(RealFileSystem(), path, out, error);
}

bool ReadJournal(IFileSystem& fs, const std::string& path, JournalContents& out,
                 std::string& error) {
    std::vector<std::uint8_t> bytes;
    std::string reason;
    // Both ReadAll and ParseJournal give the reason only, so the path is added here once for
    // either failure.
    if (!fs.ReadAll(path, bytes, reason) ||
        !ParseJournal(bytes.data(), bytes.size(), out, reason)) {
        error = path + ": " + reason;
        return false;
    }
    return true;
}

std::string WindowJournalName(int n) {
    // Any n of 1 or less, 0 and negatives included, gives the first window's name.
    return n <= 1 ? std::string("recording.journal")
                  : "recording-" + std::to_string(n) + ".journal";
}

int WindowJournalNumber(const std::string& name) {
    if (name == "recording.journal") return 1;
    const std::string head = "recording-", tail = ".journal";
    if (name.size() <= head.size() + tail.size() || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
        return 0;
    const std::string digits = name.substr(head.size(), name.size() - head.size() - tail.size());
    // At most two digits and no leading zero, so each number has one spelling:
    // "recording-07.journal" gives 0, and "recording-1.journal" fails the range test, since 1 has
    // only the plain name.
    if (digits.size() > 2 || digits[0] == '0') return 0;
    for (char c : digits)
        if (c < '0' || c > '9') return 0;
    // stoi cannot throw here: digits holds one or two decimal digits.
    const int n = std::stoi(digits);
    return n >= 2 && n <= kMaxWindowJournals ? n : 0;
}

std::string RecoveryQuestion(const JournalContents& contents) {
    std::string text = "Recover " + Counted(contents.entries.size(), "reading", "readings");
    if (!contents.entries.empty()) {
        text += " (" + contents.entries.front().timeText + " to " +
                contents.entries.back().timeText + ")";
    }
    return text + " of an interrupted recording? No discards them.";
}

void RestoreFromJournal(const JournalContents& contents, MeasurementRecord& record,
                        MeterState& state) {
    int n = static_cast<int>(contents.entries.size());
    // This cap keeps contents not built by ParseJournal within the record's slots too.
    if (n > kMaxCount) n = kMaxCount;
    for (int i = 0; i < n; ++i) {
        const JournalEntry& e = contents.entries[static_cast<std::size_t>(i)];
        record.m_fValue[i] = record.m_fScreenValue[i] = e.value;
        record.m_tTime[i] = e.time;
        record.m_strTime[i] = record.m_strScreenTime[i] = e.timeText;
        record.m_strUnit[i] = record.m_strScreenUnit[i] = e.unit;
    }
    record.m_nTotalCount = record.m_nScreenCount = n;
    record.m_bReloaded = 0;
    record.m_bSamplePending = false;
    // The extremes restart from the empty record's values; with no reading or only markers they
    // stay crossed, and SetPanelExtremes blanks the panel texts.
    record.m_fMax = kMaxStart;
    record.m_fMin = kMinStart;
    for (int i = 0; i < n; ++i) {
        // The live extremes saw a marker's decoded reading, which the journal does not
        // keep: a marker moves nothing here.
        const float v = record.m_fValue[i];
        if (IsNoValueMarker(v)) continue;
        if (v > record.m_fMax) record.m_fMax = v;
        if (v < record.m_fMin) record.m_fMin = v;
    }
    record.m_bUnsaved = n > 0;
    SetPanelExtremes(record, state);
    // With no reading restored, the panel keeps its unit text.
    if (n > 0) state.m_strUnitText = record.m_strUnit[static_cast<std::size_t>(n - 1)];
}

bool Journal::Open(const std::string& path, bool durable, std::string& error,
                   const std::vector<JournalEntry>& entries) {
    // Any file already open is dropped first without the final sync that Close() asks for.
    Close(false);
    m_path = path;
    m_bDurable = durable;
    std::error_code ec;
    const std::filesystem::path p(path);
    // A failure here is ignored: OpenAppend then fails and reports it.
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    m_file = m_fs->OpenAppend(path, true, error);
    if (!m_file) return false;
    // The signature and the starting entries go out in one Write and, when durable, one Sync, so a
    // durable Open returns true only after all of them were forced to the disk.
    std::vector<std::uint8_t> bytes(kJournalSignature,
                                    kJournalSignature + sizeof kJournalSignature);
    for (const JournalEntry& e : entries) {
        const std::vector<std::uint8_t> one = EncodeJournalEntry(e);
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    if (!m_file->Write(bytes.data(), bytes.size(), error) || (m_bDurable && !m_file->Sync(error))) {
        // m_path stays set after a failure, so Remove can still delete a half-written file.
        Close(false);
        return false;
    }
    if (m_bDurable && m_file->SyncsConcurrently()) {
        // The lambda keeps a raw pointer; Close resets the syncer before the file, so the pointer
        // is never used after the file goes.
        IAppendFile* file = m_file.get();
        m_syncer = std::make_unique<FileSyncer>(
            [file](std::string& reason) { return file->Sync(reason); }, kSyncInterval);
    }
    return true;
}

bool Journal::Append(const JournalEntry& entry, std::string& error) {
    if (!m_file) {
        error = "the recovery journal is not open";
        return false;
    }
    const std::vector<std::uint8_t> bytes = EncodeJournalEntry(entry);
    if (!m_file->Write(bytes.data(), bytes.size(), error)) return false;
    if (m_syncer) {
        m_syncer->Written();
        return !m_syncer->TakeError(error);
    }
    // Without a syncer, a durable journal forces each entry before returning, and one that is not
    // durable never syncs.
    return !m_bDurable || m_file->Sync(error);
}

bool Journal::AppendReading(const MeasurementRecord& record, int index, std::string& error) {
    if (index < 0 || index >= kRecordSlots) {
        error = "reading index out of range";
        return false;
    }
    JournalEntry e;
    // The entry comes from the whole record, not the screen series.
    e.value = record.m_fValue[index];
    e.time = record.m_tTime[index];
    e.unit = record.m_strUnit[index];
    e.timeText = record.m_strTime[index];
    return Append(e, error);
}

bool Journal::Clear(std::string& error) {
    // When the journal is not open there is nothing to empty, and this still succeeds.
    if (!m_file) return true;
    // Reopening truncates the file to the signature alone and keeps the same durability.
    return Open(m_path, m_bDurable, error);
}

bool Journal::Remove(std::string& error) {
    // The file goes: what is not yet on the disk need not go there.
    Close(false);
    // An empty path means Open was never called, so there is no file to delete.
    if (m_path.empty()) return true;
    return m_fs->Remove(m_path, error);
}

void Journal::Remove() {
    std::string ignored;
    Remove(ignored);
}

void Journal::Close() {
    Close(true);
}

void Journal::Close(bool syncPending) {
    // The syncer goes first: it uses the file.
    if (m_syncer) m_syncer->Stop(syncPending);
    m_syncer.reset();
    m_file.reset();
}

}  // namespace mivora
