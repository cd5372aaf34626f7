/*
 * Reads and writes the binary data file. Its layout is a 32-bit count, that many floats, then the
 * unit strings, the time strings, the MAX and MIN texts and two floats, all little-endian, with
 * length-prefixed strings. EncodeDataFile and DecodeDataFile convert between bytes and contents,
 * and ApplyDataFile copies decoded contents into the record's screen series and the meter state.
 * SaveRecording writes a text listing and the data file in one WriteAll call on IFileSystem.
 * LoadDataFile reads and decodes a file and puts the path in front of any error.
 */
#include "record/DataFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

#include "record/Counted.h"
#include "record/LittleEndian.h"
#include "record/TextListing.h"

namespace mivora {

namespace stdfs = std::filesystem;

// ---------------------------------------------------------------------------
// Byte layout
// ---------------------------------------------------------------------------

namespace {

using le::PutFloat;
using le::PutU16;
using le::PutU32;
using le::PutU8;

// Reads the layout from a byte range. Every read checks what is left first, so
// no length taken from the file is trusted before it has been compared with it.
class Reader {
  public:
    Reader(const std::uint8_t* p, std::size_t n) : m_p(p), m_n(n) {}

    // m_pos never passes m_n as long as Take is only called after its size was compared with
    // Left().
    std::size_t Left() const { return m_n - m_pos; }

    bool U8(std::uint32_t& v) {
        if (Left() < 1) return false;
        v = m_p[m_pos++];
        return true;
    }
    bool U16(std::uint32_t& v) {
        if (Left() < 2) return false;
        v = le::GetU16(m_p + m_pos);
        m_pos += 2;
        return true;
    }
    bool U32(std::uint32_t& v) {
        if (Left() < 4) return false;
        v = le::GetU32(m_p + m_pos);
        m_pos += 4;
        return true;
    }
    bool U64(std::uint64_t& v) {
        if (Left() < 8) return false;
        v = le::GetU64(m_p + m_pos);
        m_pos += 8;
        return true;
    }
    bool Float(float& f) {
        if (Left() < 4) return false;
        f = le::GetFloat(m_p + m_pos);
        m_pos += 4;
        return true;
    }
    // Take does no check of its own; its caller must compare the size with Left() first, as
    // ReadArchiveString does.
    const std::uint8_t* Take(std::size_t n) {
        const std::uint8_t* p = m_p + m_pos;
        m_pos += n;
        return p;
    }

  private:
    const std::uint8_t* m_p;
    std::size_t m_n;
    std::size_t m_pos = 0;
};

enum class StringStatus { Ok, Truncated, TooLong };

// One length prefix: 1 byte below 0xFF; 0xFF + 16 bits below 0xFFFF; 0xFFFF +
// 32 bits below 0xFFFFFFFF; else 64 bits. `wideMark` reports 0xFF 0xFFFE,
// which is only a mark where `allowMark` is set (the first prefix of a string).
bool ReadLength(Reader& r, bool allowMark, std::uint64_t& length, bool& wideMark) {
    wideMark = false;
    std::uint32_t v = 0;
    if (!r.U8(v)) return false;
    // For example, 0x05 is 5; 0xFF then the 16 bits 0x0100 is 256; 0xFF, 0xFFFF, then the 32 bits
    // 0x00010000 is 65536.
    if (v < 0xFFu) {
        length = v;
        return true;
    }
    if (!r.U16(v)) return false;
    // In a second prefix, where no mark is allowed, 0xFFFE is an ordinary length of 65534.
    if (v == 0xFFFEu && allowMark) {
        wideMark = true;
        return true;
    }
    if (v < 0xFFFFu) {
        length = v;
        return true;
    }
    if (!r.U32(v)) return false;
    if (v < 0xFFFFFFFFu) {
        length = v;
        return true;
    }
    return r.U64(length);
}

// A 16-bit character string becomes single-byte text: ASCII is kept, anything
// else (a surrogate pair counting once) becomes '?'.
std::string NarrowUtf16(const std::uint8_t* p, std::size_t nChars) {
    std::string s;
    s.reserve(nChars);
    for (std::size_t i = 0; i < nChars; ++i) {
        const unsigned c = le::GetU16(p + 2 * i);
        if (c < 0x80u) {
            s.push_back(static_cast<char>(c));
        } else if (c >= 0xD800u && c < 0xDC00u && i + 1 < nChars) {
            const unsigned next = le::GetU16(p + 2 * i + 2);
            if (next >= 0xDC00u && next < 0xE000u) ++i;
            s.push_back('?');
        } else {
            s.push_back('?');
        }
    }
    return s;
}

StringStatus ReadArchiveString(Reader& r, std::string& out, std::uint64_t& claimed) {
    std::uint64_t length = 0;
    bool wide = false;
    if (!ReadLength(r, true, length, wide)) return StringStatus::Truncated;
    bool ignored = false;
    // After the wide mark, a second prefix gives the number of 16-bit characters; a mark inside
    // that prefix is not recognised.
    if (wide && !ReadLength(r, false, length, ignored)) return StringStatus::Truncated;
    claimed = length;
    const std::uint64_t charSize = wide ? 2 : 1;
    // Divides instead of multiplying, so a huge 64-bit length cannot overflow. For example, 10
    // wide characters with 15 bytes left: 15 / 2 = 7 < 10, so TooLong.
    if (length > r.Left() / charSize) return StringStatus::TooLong;
    // The cast cannot lose anything, because length is now at most Left().
    const auto n = static_cast<std::size_t>(length);
    const std::uint8_t* p = r.Take(n * charSize);
    if (wide) {
        out = NarrowUtf16(p, n);
    } else {
        out.assign(reinterpret_cast<const char*>(p), n);
    }
    return StringStatus::Ok;
}

std::string ReadingField(const char* what, int index) {
    return std::string(what) + " of reading " + std::to_string(index + 1);
}

bool StringError(StringStatus status, std::uint64_t claimed, std::size_t left,
                 const std::string& field, std::string& error) {
    if (status == StringStatus::Truncated) {
        error = "the file is truncated (in the length of the " + field + ")";
    } else {
        // For example, "the file is truncated (the unit text of reading 3 claims 40 characters,
        // only 1 byte is left)".
        error = "the file is truncated (the " + field + " claims " + Counted(claimed, "character") +
                ", only " + Counted(left, "byte") + (left == 1 ? " is" : " are") + " left)";
    }
    // Always false, so callers can return its result directly.
    return false;
}

}  // namespace

void AppendArchiveString(std::vector<std::uint8_t>& out, const std::string& text) {
    const std::size_t n = text.size();
    // Never writes 0xFFFE as a 16-bit length. Lengths 0xFFFE and 0xFFFF go on to the 32-bit form,
    // because the reader would take 0xFF 0xFFFE as the wide mark.
    if (n < 0xFFu) {
        PutU8(out, static_cast<std::uint32_t>(n));
    } else if (n < 0xFFFEu) {
        PutU8(out, 0xFFu);
        PutU16(out, static_cast<std::uint32_t>(n));
    } else {
        PutU8(out, 0xFFu);
        PutU16(out, 0xFFFFu);
        if (static_cast<std::uint64_t>(n) < 0xFFFFFFFFull) {
            PutU32(out, static_cast<std::uint32_t>(n));
        } else {
            // The 64-bit length is written as two 32-bit halves, low half first, which is the
            // little-endian 64-bit value that ReadLength reads.
            PutU32(out, 0xFFFFFFFFu);
            PutU32(out, static_cast<std::uint32_t>(static_cast<std::uint64_t>(n) & 0xFFFFFFFFu));
            PutU32(out, static_cast<std::uint32_t>(static_cast<std::uint64_t>(n) >> 32));
        }
    }
    out.insert(out.end(), text.begin(), text.end());
}

std::vector<std::uint8_t> EncodeDataFile(const MeasurementRecord& record, const MeterState& state) {
    const int count = record.TotalInSeries();
    const auto n = static_cast<std::size_t>(count);
    std::vector<std::uint8_t> out;
    // Only an estimate of the size; longer texts simply make the vector grow.
    out.reserve(4 + n * (4 + 2 + 18) + 32);
    // The sections must stay in exactly the order DecodeDataFile reads them.
    PutU32(out, static_cast<std::uint32_t>(count));
    for (std::size_t i = 0; i < n; ++i) PutFloat(out, record.m_fValue[i]);
    for (std::size_t i = 0; i < n; ++i) AppendArchiveString(out, record.m_strUnit[i]);
    for (std::size_t i = 0; i < n; ++i) AppendArchiveString(out, record.m_strTime[i]);
    AppendArchiveString(out, state.m_strMaxText);
    AppendArchiveString(out, state.m_strMinText);
    PutFloat(out, state.m_fDisplayMax);
    PutFloat(out, state.m_fDisplayMin);
    return out;
}

bool DecodeDataFile(const std::uint8_t* pBytes, std::size_t nCount, DataFileContents& out,
                    std::string& error) {
    // A null pointer is read as zero bytes and reported as an empty file.
    if (pBytes == nullptr) nCount = 0;
    Reader r(pBytes, nCount);
    // Resets the contents, so no field left from an earlier call survives.
    out = DataFileContents{};

    std::uint32_t rawCount = 0;
    if (!r.U32(rawCount)) {
        error =
            nCount == 0 ? "the file is empty" : "the file is truncated (in the count of readings)";
        return false;
    }
    // Read as signed, so 0xFFFFFFFF becomes -1 and is reported as negative.
    const auto count = static_cast<std::int32_t>(rawCount);
    if (count < 0) {
        error = "the count of readings is negative (" + std::to_string(count) + ")";
        return false;
    }
    // The count is checked against kMaxCount before the vectors are resized, so the file's count
    // cannot request an unbounded allocation.
    if (count > kMaxCount) {
        error = "the count of readings (" + std::to_string(count) + ") is more than " +
                std::to_string(kMaxCount);
        return false;
    }
    const auto n = static_cast<std::size_t>(count);
    out.count = count;
    out.values.resize(n);
    out.units.resize(n);
    out.times.resize(n);

    for (std::size_t i = 0; i < n; ++i) {
        if (!r.Float(out.values[i])) {
            error = "the file is truncated (in the value of reading " + std::to_string(i + 1) + ")";
            return false;
        }
    }
    std::uint64_t claimed = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const StringStatus st = ReadArchiveString(r, out.units[i], claimed);
        if (st != StringStatus::Ok)
            return StringError(st, claimed, r.Left(),
                               ReadingField("unit text", static_cast<int>(i)), error);
    }
    for (std::size_t i = 0; i < n; ++i) {
        const StringStatus st = ReadArchiveString(r, out.times[i], claimed);
        if (st != StringStatus::Ok)
            return StringError(st, claimed, r.Left(),
                               ReadingField("time text", static_cast<int>(i)), error);
    }
    StringStatus st = ReadArchiveString(r, out.maxText, claimed);
    if (st != StringStatus::Ok) return StringError(st, claimed, r.Left(), "MAX text", error);
    st = ReadArchiveString(r, out.minText, claimed);
    if (st != StringStatus::Ok) return StringError(st, claimed, r.Left(), "MIN text", error);
    if (!r.Float(out.displayMax)) {
        error = "the file is truncated (in the MAX value)";
        return false;
    }
    if (!r.Float(out.displayMin)) {
        error = "the file is truncated (in the MIN value)";
        return false;
    }
    // Bytes after the MIN value are not read, as files were always read: the
    // readings before them are intact. Callers may warn.
    out.trailingBytes = r.Left();
    return true;
}

void ApplyDataFile(const DataFileContents& contents, MeasurementRecord& record, MeterState& state) {
    // n is the smallest of the count and every vector, including the record's screen arrays, so a
    // file with more readings than screen slots is cut to fit them.
    const std::size_t n = std::min<std::size_t>(
        {static_cast<std::size_t>(std::max(contents.count, 0)), contents.values.size(),
         contents.units.size(), contents.times.size(), record.m_fScreenValue.size(),
         record.m_strScreenUnit.size(), record.m_strScreenTime.size()});
    // The value 1 makes FormatExportCsv and HasExportRows use the screen series.
    record.m_bReloaded = 1;
    for (std::size_t i = 0; i < n; ++i) {
        record.m_fScreenValue[i] = contents.values[i];
        record.m_strScreenUnit[i] = contents.units[i];
        record.m_strScreenTime[i] = contents.times[i];
    }
    record.m_nScreenCount = static_cast<int>(n);
    // The current slots now belong to the loaded file; nothing is left to commit.
    record.m_bSamplePending = false;
    state.m_strMaxText = contents.maxText;
    state.m_strMinText = contents.minText;
    state.m_fDisplayMax = contents.displayMax;
    state.m_fDisplayMin = contents.displayMin;
}

// ---------------------------------------------------------------------------
// Save and load
// ---------------------------------------------------------------------------

std::string ProposedDataFileName(TimeStamp saveTime) {
    return FormatLocalTime(saveTime, "%y-%m-%d %H.%M.%S.Mvrlog");
}

namespace {
std::vector<std::uint8_t> EncodeRecord(const MeasurementRecord& record) {
    MeterState panel;
    // MAX and MIN are derived from the record itself, so the saved extremes match the readings
    // that are saved with them.
    SetPanelExtremes(record, panel);
    return EncodeDataFile(record, panel);
}
}  // namespace

FileResult SaveRecording(IFileSystem& fs, const std::string& dataPath, TimeStamp saveTime,
                         const MeasurementRecord& record) {
    FileResult result;
    result.dataPath = dataPath;
    const stdfs::path folder = stdfs::path(dataPath).parent_path();
    // Another save of the same second keeps its listing: this one takes a number.
    constexpr int kMaxCopies = 1000;
    // Copy numbers start at 1, and the first listing name that does not exist yet is used; once
    // 1000 names are taken, the save fails.
    for (int copy = 1;; ++copy) {
        const std::string name = ListingFileName(saveTime, copy);
        result.listingPath = folder.empty() ? name : (folder / name).string();
        // Only Missing counts as free: an existing file, folder or other entry makes the loop try
        // the next number.
        if (fs.KindOf(result.listingPath) == IFileSystem::Kind::Missing) break;
        if (copy == kMaxCopies) {
            result.error = result.listingPath + ": cannot be written: too many listings of " +
                           "the same second";
            return result;
        }
    }
    // A purely lexical comparison after normalising, so "a/./x" equals "a/x"; links are not
    // resolved.
    if (stdfs::path(result.listingPath).lexically_normal() ==
        stdfs::path(dataPath).lexically_normal()) {
        result.error = dataPath + ": cannot be used: the text listing has the same name";
        return result;
    }
    const std::string listing = FormatListing(record);
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
    // The listing and the data file go to a single WriteAll call, listing first.
    files.emplace_back(result.listingPath,
                       std::vector<std::uint8_t>(listing.begin(), listing.end()));
    files.emplace_back(dataPath, EncodeRecord(record));
    result.ok = fs.WriteAll(files, result.error);
    return result;
}

FileResult SaveDataFileOnly(IFileSystem& fs, const std::string& dataPath,
                            const MeasurementRecord& record) {
    FileResult result;
    result.dataPath = dataPath;
    // Writes only the data file, with no text listing.
    result.ok = fs.WriteAll({{dataPath, EncodeRecord(record)}}, result.error);
    return result;
}

FileResult LoadDataFile(IFileSystem& fs, const std::string& path, DataFileContents& out) {
    FileResult result;
    result.dataPath = path;
    std::vector<std::uint8_t> bytes;
    std::string reason;
    // The decoder runs only when the read succeeded; reason holds the text of whichever step
    // failed.
    if (!fs.ReadAll(path, bytes, reason) ||
        !DecodeDataFile(bytes.data(), bytes.size(), out, reason)) {
        result.error = path + ": " + reason;
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace mivora
