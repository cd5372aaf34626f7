// recover: turns the recovery journal of an interrupted recording into a data
// file and its listing.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "platform/FileLock.h"
#include "record/Counted.h"
#include "record/DataFile.h"
#include "record/Journal.h"
#include "record/MeasurementRecord.h"
#include "record/TimeText.h"

namespace mivora::cli {

namespace {

const char* const kRecoverHelp =
    "Usage: mivora-cli recover JOURNAL --out FILE.Mvrlog\n"
    "Writes the readings of an interrupted recording, kept in the recovery journal\n"
    "that record leaves beside its output file, to a data file and its text listing.\n"
    "A half-written entry at the end of the journal (the reading being written when\n"
    "the recording was killed) is cut and reported; the journal is removed once the\n"
    "data file was saved. Damage inside the journal is skipped: every intact reading\n"
    "is recovered, and the journal is kept as JOURNAL.damaged.\n"
    "  --out FILE      data file to write\n"
    "Exit status: 0 saved, 1 damage was skipped (the data file is written), the\n"
    "journal cannot be read, is still being written, or the file cannot be saved;\n"
    "2 usage error.\n";

}  // namespace

int RunRecover(const std::vector<std::string>& args) {
    ParsedArgs parsed;
    std::string error;
    // Only --out takes a value and no flags are accepted; the journal is the one positional
    // argument.
    if (!ParseArgs(args, {"out"}, {}, parsed, error)) return UsageError("recover", error);
    if (parsed.help) {
        std::fputs(kRecoverHelp, stdout);
        return kExitOk;
    }
    if (parsed.positional.size() != 1) return UsageError("recover", "give exactly one journal");
    if (parsed.values.count("out") == 0 || parsed.values["out"].empty()) {
        return UsageError("recover", "--out FILE.Mvrlog is required");
    }
    const std::string& journalPath = parsed.positional[0];
    const std::string& outPath = parsed.values["out"];

    // Checked before reading, so a journal still being appended to is never saved half-done or
    // removed under the running recording.
    if (IsLockedElsewhere(journalPath)) {
        return InputError("recover", journalPath +
                                         " is being written by a recording that is still "
                                         "running; stop it first");
    }
    JournalContents contents;
    // ReadJournal fills the entries and the damage counts; an unreadable journal ends here with
    // bad input.
    if (!ReadJournal(journalPath, contents, error)) return InputError("recover", error);
    {
        // Saving over the journal and then removing it would lose both.
        std::error_code ec;
        // Both paths are made absolute and then weakly canonical, so "./j" and "dir/../j" compare
        // equal even when --out does not exist yet.
        const auto canonical = [&ec](const std::string& p) {
            return std::filesystem::weakly_canonical(std::filesystem::absolute(p, ec), ec);
        };
        if (canonical(outPath) == canonical(journalPath)) {
            return InputError(
                "recover", "--out " + outPath + " is the journal itself; give another file name");
        }
    }
    // A cut tail is only reported; unlike damage inside, it does not keep the journal or change
    // the exit status.
    if (contents.damagedBytes > 0) {
        std::fprintf(stderr, "mivora-cli recover: %s: cut a damaged tail of %s after %s\n",
                     journalPath.c_str(), Counted(contents.damagedBytes, "byte", "bytes").c_str(),
                     Counted(contents.entries.size(), "intact reading", "intact readings").c_str());
    }
    if (contents.DamagedInside()) {
        std::fprintf(stderr,
                     "mivora-cli recover: %s is damaged: skipped %s, recovered %s; the journal "
                     "is kept as %s.damaged\n",
                     journalPath.c_str(),
                     Counted(contents.skippedBytes, "damaged byte", "damaged bytes").c_str(),
                     Counted(contents.entries.size(), "reading", "readings").c_str(),
                     journalPath.c_str());
    }
    // An empty journal is removed without writing a file, and the exit is success; a failed remove
    // is ignored.
    if (contents.entries.empty()) {
        std::printf("%s holds no readings; no file written.\n", journalPath.c_str());
        std::error_code ec;
        std::filesystem::remove(journalPath, ec);
        return kExitOk;
    }
    MeasurementRecord record;
    MeterState state;
    // Rebuilds the record and meter state from the journal entries before they are saved like a
    // finished recording.
    RestoreFromJournal(contents, record, state);
    const FileResult saved = SaveRecording(RealFileSystem(), outPath, SystemClock().Now(), record);
    // On failure the journal is neither renamed nor removed, so the command can be run again.
    if (!saved.ok) {
        return InputError("recover", "could not save " + Counted(record.m_nTotalCount, "reading") +
                                         ": " + saved.error + "\nThe journal " + journalPath +
                                         " is kept.");
    }
    std::error_code ec;
    int status = kExitOk;
    // The data file is written, but the exit status is 1 so a script can see that readings were
    // skipped.
    if (contents.DamagedInside()) {
        // Kept for a look at what was lost; the data file holds every intact reading.
        std::filesystem::rename(journalPath, journalPath + ".damaged", ec);
        status = kExitBadInput;
    } else {
        std::filesystem::remove(journalPath, ec);
    }
    // ec holds the error of the rename or remove just done; it only warns and leaves the status
    // unchanged.
    if (ec) {
        std::fprintf(stderr, "mivora-cli recover: warning: cannot move or remove %s: %s\n",
                     journalPath.c_str(), ec.message().c_str());
    }
    std::printf(
        "Recovered %s to %s\nListing: %s\n",
        Counted(static_cast<std::size_t>(record.m_nTotalCount), "reading", "readings").c_str(),
        saved.dataPath.c_str(), saved.listingPath.c_str());
    // A failed flush of the report turns a success into bad input.
    return std::fflush(stdout) == 0 ? status : kExitBadInput;
}

}  // namespace mivora::cli
