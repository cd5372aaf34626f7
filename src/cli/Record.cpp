// record: headless logging with the window's acquisition rules.
#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "meter/Acquisition.h"
#include "platform/FileLock.h"
#include "platform/SerialLink.h"
#include "platform/StopSignals.h"
#include "record/Counted.h"
#include "record/DataFile.h"
#include "record/FileKind.h"
#include "record/Journal.h"
#include "record/MeasurementRecord.h"
#include "record/TimeText.h"

namespace mivora::cli {

namespace {

const char* const kRecordHelp =
    "Usage: mivora-cli record --device PATH [--interval I] [--count N] [--out FILE.Mvrlog]\n"
    "                         [--rotate]\n"
    "Records the meter's readings from a serial device (2400 baud, 8N1) and prints one\n"
    "line per committed reading: number, value, unit, time.\n"
    "  --device PATH   the serial device, e.g. /dev/ttyUSB0\n"
    "  --interval I    auto (every frame, default) or one reading per interval:\n"
    "                  2s 5s 10s 30s 1min 2min 5min 10min 30min 45min 60min\n"
    "                  (logged entries of the meter are always recorded at once)\n"
    "  --count N       stop after N readings (1..4000; default: at 4000; with --rotate\n"
    "                  any number, counting the readings of all parts)\n"
    "  --out FILE      data file to write (default: the time-based name in this folder)\n"
    "  --rotate        go on past 4000 readings: each full record of 4000 is saved as a\n"
    "                  part, NAME-0001.Mvrlog, NAME-0002.Mvrlog, ... (NAME from --out),\n"
    "                  with its listing, and recording goes on without losing a frame\n"
    "Stops at N readings, when the record is full, or on Ctrl+C / SIGTERM; then writes\n"
    "the data file and its text listing beside it and says where (with --rotate: the\n"
    "last part).\n"
    "Every committed reading is also written at once to a recovery journal beside the\n"
    "data file (FILE.journal, or mivora-record.journal without --out), removed when\n"
    "the data file was saved; with --rotate it holds the part being recorded. If a\n"
    "kill or a power cut ends the recording, the journal is left behind; record then\n"
    "refuses to start until it was recovered with\n"
    "  mivora-cli recover JOURNAL --out FILE.Mvrlog\n";

// What the acquisition asks of a window, for a terminal. Each committed reading
// goes to the journal before its line is printed, so a printed reading is never
// lost to a kill.
class PrintingSink final : public IAcquisitionSink {
  public:
    // Both references must outlive the sink; in RecordSession the record and journal members are
    // declared before m_sink, so they are built first.
    PrintingSink(const MeasurementRecord& record, Journal& journal)
        : m_record(record), m_journal(journal) {}
    // The committed reading is appended to the journal by its index; a failed write only warns
    // (once) and recording goes on.
    void ReadingCommitted(int index) override {
        std::string error;
        if (!m_journal.AppendReading(m_record, index, error)) JournalFailed(error);
    }
    // Clearing the journal when the record is emptied keeps the journal holding the readings of
    // the current record only.
    void RecordEmptied() override {
        std::string error;
        if (!m_journal.Clear(error)) JournalFailed(error);
    }
    // The display hooks of a window have nothing to draw in a terminal and do nothing.
    void InvalidateArea(DisplayArea) override {}
    void InvalidateDisplay() override {}
    void AppendListRow(const ListRow& row) override {
        // The flush makes each reading visible at once even when stdout is a pipe or file.
        std::printf("%s\n", FormatReadingLine(row).c_str());
        std::fflush(stdout);
    }
    void ClearList() override {}
    // Only a flag is set; CheckStop reads it after the current receive or tick and stops the
    // session from there.
    void ClosePort() override { m_bPortClosed = true; }
    // Kept for Finish, which prints it only when the default-size record filled without --rotate.
    void ShowCapacityMessage(const std::string& text) override { m_capacityText = text; }
    void RedrawGraph() override {}
    // m_onFilled is set only under --rotate; otherwise a full record is noticed by CheckStop and
    // ends the recording.
    void RecordFilled() override {
        if (m_onFilled) m_onFilled();
    }

    // These fields are public so RecordSession can set the callback and read the flags and text
    // after recording.
    std::function<void()> m_onFilled;
    bool m_bPortClosed = false;
    std::string m_capacityText;
    bool m_bJournalFailed = false;

  private:
    // Called from both ReadingCommitted and RecordEmptied; m_bJournalFailed makes the warning
    // print once and is also read by Finish to word its message.
    void JournalFailed(const std::string& error) {
        // Recording goes on (the readings are still saved at the end), only no
        // longer crash-safe; say it once.
        if (m_bJournalFailed) return;
        m_bJournalFailed = true;
        std::fprintf(stderr,
                     "mivora-cli record: warning: the recovery journal cannot be written (%s); "
                     "a crash now would lose the readings\n",
                     error.c_str());
        std::fflush(stderr);
    }

    const MeasurementRecord& m_record;
    Journal& m_journal;
};

// Used both before start (an existing locked journal) and after opening the port (a lock held
// elsewhere).
std::string JournalInUseMessage(const std::string& journal) {
    return journal +
           " is the recovery journal of a recording that is still running; give another "
           "--out, or stop that recording first";
}

// The window's text for a missing device explains its port numbers and their
// map; record is given the device itself.
std::string OpenErrorMessage(const SerialOpenResult& result) {
    // A missing device gets its own text; every other open failure uses the shared
    // SerialOpenErrorMessage.
    if (result.kind == SerialOpenResult::Kind::NotFound) {
        return "Cannot open " + result.device.toStdString() +
               ": no such device. Give the meter's serial device, for example --device "
               "/dev/ttyUSB0.";
    }
    return SerialOpenErrorMessage(result).toStdString();
}

// intervalIndex indexes IntervalNames and SampleIntervalMs; count defaults to kMaxCount, and
// RunRecord sets it to LLONG_MAX for an unlimited --rotate; journalPath comes from
// RecordJournalPath.
struct RecordOptions {
    std::string device;
    int intervalIndex = 0;
    long long count = kMaxCount;  // with rotate: of all parts together
    std::string outPath;          // empty: proposed name at save time
    std::string journalPath;
    bool rotate = false;
};

// NAME.Mvrlog -> NAME-0001.Mvrlog, in the same folder.
std::string PartPath(const std::string& path, int part) {
    // Example: "logs/run.Mvrlog" with part 3 gives "logs/run-0003.Mvrlog"; a bare "run.Mvrlog"
    // gives "run-0003.Mvrlog"; parts past 9999 just get more digits.
    const std::filesystem::path p(path);
    char number[16];
    std::snprintf(number, sizeof number, "-%04d", part);
    const std::string name = p.stem().string() + number + p.extension().string();
    return p.has_parent_path() ? (p.parent_path() / name).string() : name;
}

// Owns the serial link, record, journal and acquisition for one recording; members are initialised
// in declaration order, so m_record, m_state, m_clock and m_sink exist before m_acquisition is
// built from them.
class RecordSession {
  public:
    explicit RecordSession(const RecordOptions& options)
        : m_options(options),
          m_sink(m_record, m_journal),
          m_acquisition(m_record, m_state, m_clock, m_sink) {
        // A smaller --count is a smaller capacity: the record then stops exactly at
        // N readings even when one read delivers several frames.
        m_record.m_nMaxCount = static_cast<int>(std::min<long long>(kMaxCount, m_options.count));
        if (m_options.rotate) {
            // The lambda captures this, so the session must stay where it was built (it is never
            // copied or moved in RunRecord).
            m_sink.m_onFilled = [this] { SavePartAndGoOn(); };
            // One name for all parts, even without --out.
            m_partsPath =
                m_options.outPath.empty() ? ProposedDataFileName(m_clock.Now()) : m_options.outPath;
        }
        // The interval is given both to the acquisition and to the meter state, so both agree from
        // the first frame.
        m_acquisition.SelectInterval(m_options.intervalIndex);
        m_state.m_nIntervalIndex = m_options.intervalIndex;
        m_state.m_nSampleIndex = m_options.intervalIndex;
        m_state.m_nSampleInterval = SampleIntervalMs(m_options.intervalIndex);
        m_state.m_bSampleIndexUnset = false;
    }

    int Run(QCoreApplication& app) {
        // The port is opened before anything touches the journal, so a wrong device leaves no file
        // behind.
        const SerialOpenResult opened = m_link.Open(QString::fromStdString(m_options.device));
        if (!opened.ok) return InputError("record", OpenErrorMessage(opened));
        std::string error;
        // Held for the whole recording: another record, or recover, can tell this
        // journal from one left behind.
        const FileLock::Result locked = m_journalLock.Lock(m_options.journalPath, error);
        if (locked == FileLock::Result::HeldElsewhere) {
            m_link.Close();
            return InputError("record", JournalInUseMessage(m_options.journalPath));
        }
        if (locked != FileLock::Result::Locked ||
            !m_journal.Open(m_options.journalPath, true, error)) {
            m_link.Close();
            return InputError("record", "cannot create the recovery journal: " + error);
        }
        // Marks the meter as on line before any bytes can arrive through the connections below.
        m_state.m_bOnLine = true;
        // Each received chunk is fed to the acquisition, then CheckStop ends the session if the
        // port was closed or the record filled.
        QObject::connect(&m_link, &SerialLink::BytesReceived, &app, [this](const QByteArray& b) {
            m_acquisition.OnReceive(reinterpret_cast<const std::uint8_t*>(b.constData()),
                                    static_cast<std::size_t>(b.size()));
            CheckStop();
        });
        // The lost-link text is kept for Finish, which prints it and returns bad input but still
        // saves what was recorded.
        QObject::connect(&m_link, &SerialLink::LinkLost, &app, [this](const QString& message) {
            m_linkLost = message.toStdString();
            Stop();
        });
        QObject::connect(&m_signals, &StopSignals::StopRequested, &app, [this](int) { Stop(); });
        const int intervalMs = SampleIntervalMs(m_options.intervalIndex);
        // Without a positive interval no timer runs and readings come only from received frames.
        if (intervalMs > 0) {
            QObject::connect(&m_sampleTimer, &QTimer::timeout, &app, [this] {
                m_acquisition.OnSampleTick();
                CheckStop();
            });
            m_sampleTimer.start(intervalMs);
        }
        // Examples: no --rotate with count 4000 gives "up to 4000 readings"; --rotate alone gives
        // "in parts of 4000 readings"; --rotate --count 9000 gives "up to 9000 readings in parts
        // of 4000".
        const std::string limit =
            !m_options.rotate ? "up to " + Counted(m_options.count, "reading")
            : m_options.count == LLONG_MAX
                ? "in parts of 4000 readings"
                : "up to " + std::to_string(m_options.count) + " readings in parts of 4000";
        std::fprintf(stderr, "Recording from %s (interval %s, %s, journal %s); Ctrl+C stops.\n",
                     m_options.device.c_str(), IntervalNames()[m_options.intervalIndex].c_str(),
                     limit.c_str(), m_options.journalPath.c_str());
        std::fflush(stderr);
        // Blocks until Stop calls quit; Finish then saves whatever the record holds.
        app.exec();
        return Finish();
    }

  private:
    // The record just filled: unless that was the last reading wanted, save it as
    // a part and empty it (list and journal too) for the frames still to come.
    void SavePartAndGoOn() {
        // Once stopping, the full record is left for Finish to save as the last part.
        if (m_bStopping) return;
        // When the saved parts plus this record reach --count, the record stays full and CheckStop
        // stops. Example --count 9000: parts 1 and 2 save 8000, the capacity drops to 1000, and
        // part 3 is saved by Finish.
        if (m_nSavedReadings + m_record.m_nTotalCount >= m_options.count) return;
        const TimeStamp now = SaveTime();
        const std::string path = PartPath(m_partsPath, m_nPart);
        const FileResult saved = SaveRecording(RealFileSystem(), path, now, m_record);
        // On failure the record is not emptied and the journal keeps it, so Finish retries the
        // same part path and, with --out, falls back to the current folder.
        if (!saved.ok) {
            // Ends the recording; the last save tries another folder and keeps the journal.
            std::fprintf(stderr, "mivora-cli record: %s\n", saved.error.c_str());
            Stop();
            return;
        }
        m_lastSaveTime = now;
        std::printf("Saved %s to %s\nListing: %s\n",
                    Counted(m_record.m_nTotalCount, "reading").c_str(), saved.dataPath.c_str(),
                    saved.listingPath.c_str());
        std::fflush(stdout);
        m_nSavedReadings += m_record.m_nTotalCount;
        ++m_nPart;
        // Example: with --count 9000 after 8000 saved, the new capacity is min(kMaxCount, 1000) =
        // 1000.
        m_record.m_nMaxCount =
            static_cast<int>(std::min<long long>(kMaxCount, m_options.count - m_nSavedReadings));
        // Empties the record for the next part while the port stays open, so no incoming frame is
        // lost between parts.
        m_acquisition.RestartFullRecord();
    }

    // Listings are named after the second of their save: parts saved within one
    // second must not share one.
    TimeStamp SaveTime() {
        const TimeStamp now = m_clock.Now();
        // Zero means nothing saved yet. Example: last save at second 100 and now is also 100 gives
        // 101, so the two listing names differ.
        return m_lastSaveTime > 0 ? std::max(now, m_lastSaveTime + 1) : now;
    }

    void CheckStop() {
        // Runs after every receive and timer tick; a full record here also covers rotation, since
        // SavePartAndGoOn either emptied it or left it full on purpose.
        if (m_sink.m_bPortClosed || m_record.IsFull()) Stop();
    }

    void Stop() {
        // Ctrl+C, a lost link, a full record and a failed part save can all call Stop; the flag
        // makes only the first one act.
        if (m_bStopping) return;
        m_bStopping = true;
        m_sampleTimer.stop();
        m_link.Close();
        QCoreApplication::quit();
    }

    int Finish() {
        // Closing the port again covers the paths that leave exec without Stop having run.
        m_link.Close();
        std::fprintf(stderr, "Dropped %s that formed no frame.\n",
                     Counted(m_acquisition.Assembler().DroppedBytes(), "byte").c_str());
        // The capacity message applies only when the default-size record filled without --rotate;
        // a smaller --count reaching its limit is an ordinary end.
        if (m_record.IsFull() && m_options.count == kMaxCount && !m_options.rotate &&
            !m_sink.m_capacityText.empty()) {
            std::fprintf(stderr, "%s\n", m_sink.m_capacityText.c_str());
        }
        int status = kExitOk;
        if (!m_linkLost.empty()) {
            std::fprintf(stderr, "mivora-cli record: %s\n", m_linkLost.c_str());
            status = kExitBadInput;
        }
        // With an empty record the journal is removed; under --rotate the readings were already
        // saved in parts, so the nothing-recorded line is printed only when no part was saved.
        if (m_record.m_nTotalCount == 0) {
            m_journal.Remove();
            if (m_nPart == 1) std::printf("Nothing recorded; no file written.\n");
            return status;
        }
        const TimeStamp now = SaveTime();
        // Under --rotate the last part takes the next number; otherwise --out or a time-based name
        // in the current folder.
        const std::string path = m_options.rotate            ? PartPath(m_partsPath, m_nPart)
                                 : m_options.outPath.empty() ? ProposedDataFileName(now)
                                                             : m_options.outPath;
        FileResult saved = SaveRecording(RealFileSystem(), path, now, m_record);
        // Without --out the first attempt was already in the current folder, so there is no
        // fallback; a successful fallback still exits with bad input.
        if (!saved.ok && !m_options.outPath.empty()) {
            // The readings exist only in memory: try the current folder before giving up.
            std::fprintf(stderr, "mivora-cli record: %s\n", saved.error.c_str());
            const std::string fallback = ProposedDataFileName(now);
            std::fprintf(stderr, "mivora-cli record: saving to %s instead\n", fallback.c_str());
            saved = SaveRecording(RealFileSystem(), fallback, now, m_record);
            status = kExitBadInput;
        }
        // The journal is closed but not removed, so its readings can still be recovered; the
        // message says whether the journal is complete.
        if (!saved.ok) {
            m_journal.Close();
            std::string message =
                "could not save " + Counted(m_record.m_nTotalCount, "reading") + ": " + saved.error;
            message += m_sink.m_bJournalFailed
                           ? "\nThe recovery journal " + m_options.journalPath +
                                 " may not hold all of them."
                           : "\nThey are kept in the recovery journal " + m_options.journalPath +
                                 "; recover them with: mivora-cli recover " +
                                 m_options.journalPath + " --out " +
                                 (m_options.rotate ? path : std::string("FILE.Mvrlog"));
            return InputError("record", message);
        }
        // The journal is removed only after a successful save.
        m_journal.Remove();
        std::printf("Saved %s to %s\nListing: %s\n",
                    Counted(m_record.m_nTotalCount, "reading").c_str(), saved.dataPath.c_str(),
                    saved.listingPath.c_str());
        std::fflush(stdout);
        return status;
    }

    // Declaration order matters: the constructor builds m_sink and m_acquisition from members
    // declared above them.
    RecordOptions m_options;
    MeasurementRecord m_record;
    MeterState m_state;
    SystemClock m_clock;
    FileLock m_journalLock;
    Journal m_journal;
    PrintingSink m_sink;
    Acquisition m_acquisition;
    SerialLink m_link;
    StopSignals m_signals;
    QTimer m_sampleTimer;
    bool m_bStopping = false;
    std::string m_linkLost;
    // --rotate: parts are named after m_partsPath; m_nPart is the one being recorded.
    std::string m_partsPath;
    // Starts at 1, so Finish can tell from it whether any part was saved.
    int m_nPart = 1;
    long long m_nSavedReadings = 0;
    TimeStamp m_lastSaveTime = 0;
};

}  // namespace

// Every check runs before QCoreApplication is created, so a bad option never opens the port or the
// journal.
int RunRecord(int argc, char** argv, const std::vector<std::string>& args) {
    ParsedArgs parsed;
    std::string error;
    if (!ParseArgs(args, {"device", "interval", "count", "out"}, {"rotate"}, parsed, error)) {
        return UsageError("record", error);
    }
    if (parsed.help) {
        std::fputs(kRecordHelp, stdout);
        return kExitOk;
    }
    if (!parsed.positional.empty()) {
        return UsageError("record", "unexpected argument \"" + parsed.positional[0] + "\"");
    }
    RecordOptions options;
    if (parsed.values.count("device") == 0 || parsed.values["device"].empty()) {
        return UsageError("record", "--device PATH is required");
    }
    options.device = parsed.values["device"];
    if (parsed.values.count("interval") &&
        !ParseIntervalIndex(parsed.values["interval"], options.intervalIndex)) {
        return UsageError("record",
                          "--interval is auto, 2s, 5s, 10s, 30s, 1min, 2min, 5min, "
                          "10min, 30min, 45min or 60min");
    }
    options.rotate = parsed.flags.count("rotate") != 0;
    // LLONG_MAX stands for no limit; an explicit --count under --rotate stops at LLONG_MAX - 1, so
    // it can never be mistaken for that.
    if (options.rotate) options.count = LLONG_MAX;
    if (parsed.values.count("count")) {
        long long count = 0;
        const long long most = options.rotate ? LLONG_MAX - 1 : kMaxCount;
        if (!ParseBoundedInt(parsed.values["count"], 1, most, count)) {
            return UsageError("record", options.rotate
                                            ? "--count needs a whole number from 1 up"
                                            : "--count needs a whole number from 1 to 4000");
        }
        options.count = count;
    }
    if (parsed.values.count("out")) {
        options.outPath = parsed.values["out"];
        if (options.outPath.empty()) return UsageError("record", "--out needs a file name");
        // Find out now, not after hours of recording, that the file cannot go there.
        std::error_code ec;
        const std::filesystem::path folder = std::filesystem::path(options.outPath).parent_path();
        // A bare file name has an empty parent and means the current folder, so it is not checked;
        // an error while checking counts as a missing folder.
        if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
            return InputError("record", "cannot write " + options.outPath + ": the folder " +
                                            folder.string() + " does not exist");
        }
        if (std::filesystem::is_directory(options.outPath, ec)) {
            return InputError("record", "cannot write " + options.outPath + ": it is a folder");
        }
    }
    // The journal is named from --out, or from a fixed default name when --out is not given.
    options.journalPath = RecordJournalPath(options.outPath);
    {
        // A journal left behind holds the readings of an interrupted recording;
        // starting over would mix them with new ones or throw them away.
        std::error_code ec;
        std::string why;
        // Rejects a journal path that exists but is not a regular file before exists() is relied
        // on below.
        if (!IsRegularOrAbsent(options.journalPath, why)) {
            return InputError(
                "record", "cannot keep the recovery journal " + options.journalPath + ": " + why);
        }
        if (std::filesystem::exists(options.journalPath, ec)) {
            // A locked journal belongs to a recording still running; an unlocked one was left
            // behind and must be recovered first.
            if (IsLockedElsewhere(options.journalPath)) {
                return InputError("record", JournalInUseMessage(options.journalPath));
            }
            return InputError(
                "record",
                "a recovery journal was found: " + options.journalPath +
                    " (left by an interrupted recording)\nRecover its readings first with: "
                    "mivora-cli recover " +
                    options.journalPath + " --out " +
                    (options.outPath.empty() ? std::string("FILE.Mvrlog") : options.outPath));
        }
    }
    // argc and argv are passed on because QCoreApplication needs them for the event loop that Run
    // starts.
    QCoreApplication app(argc, argv);
    RecordSession session(options);
    return session.Run(app);
}

}  // namespace mivora::cli
