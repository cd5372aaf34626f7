/*
 * Keeps a recovery journal of the record's readings on disk. At start the window locks the first
 * free journal name in the settings folder, then reads each journal that no running program holds.
 * It offers one recording to the user, restores it into the record and the window, and deletes the
 * journals it does not keep. Its own journal is then opened, seeded with the restored readings.
 * Each committed reading is appended to it, and emptying the record clears it. Journal failures go
 * to a notice slot and to a single warning box.
 */
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "ui/CMVDoc.h"
#include "ui/CMVView.h"
#include "ui/CMainFrame.h"
#include "ui/CNoticeLabel.h"

// The recovery journal: offered at start, written with every committed reading.
namespace mivora::ui {

// Always the journal numbered 1, whichever number this window holds; JournalPath gives the one
// actually held.
QString CMainFrame::FirstJournalPath() {
    return QString::fromStdString(mivora::SettingsDirectory() + "/" + mivora::WindowJournalName(1));
}

QString CMainFrame::JournalPath() const {
    return QString::fromStdString(m_journal.Path());
}

namespace {

// The window journals left in `folder`, in the order of their numbers.
std::vector<std::string> WindowJournalsIn(const std::string& folder) {
    std::vector<std::pair<int, std::string>> found;
    // A folder that cannot be opened gives an empty list rather than an exception.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        // Names that WindowJournalNumber does not recognise give 0 or less and are skipped.
        const int n = mivora::WindowJournalNumber(entry.path().filename().string());
        if (n > 0) found.emplace_back(n, entry.path().string());
    }
    // Pairs sort by number first, so journal 2 comes before journal 10 whatever their text order.
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    for (const auto& f : found) paths.push_back(f.second);
    return paths;
}

}  // namespace

void CMainFrame::StartJournal() {
    const std::string folder = mivora::SettingsDirectory();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);

    // This window's journal: the first name no running program holds.
    std::string own, error;
    // Stops at the first name it locks. A Failed result ends the search and leaves `error` set for
    // the report below; a name held by another program moves on to the next number.
    for (int n = 1; n <= mivora::kMaxWindowJournals && own.empty(); ++n) {
        const std::string path = folder + "/" + mivora::WindowJournalName(n);
        const mivora::FileLock::Result r = m_journalLock.Lock(path, error);
        if (r == mivora::FileLock::Result::Locked) own = path;
        if (r == mivora::FileLock::Result::Failed) break;
    }

    // Journals that no running program holds were left by one that ended uncleanly.
    std::vector<mivora::JournalEntry> recovered;
    std::string recoveredFrom;
    for (const std::string& path : WindowJournalsIn(folder)) {
        mivora::FileLock probe;
        std::string ignored;
        // A journal is read only if it is this window's own or the probe can lock it, so journals
        // held by other running programs are skipped.
        if (path != own && probe.Lock(path, ignored) != mivora::FileLock::Result::Locked) continue;
        mivora::JournalContents left;
        const bool readable = mivora::ReadJournal(*m_fs, path, left, ignored);
        // Once a recording has been restored, further non-empty journals are neither offered nor
        // deleted.
        if (readable && !left.entries.empty() && !recoveredFrom.empty()) {
            continue;  // one recording at a time: the next start offers this one
        }
        // The question is asked only for readable, non-empty journals. A declined, unreadable or
        // empty journal falls to the branch below and is deleted, unless it is this window's own.
        if (readable && !left.entries.empty() &&
            m_prompts->AskYesNo(this, QString::fromStdString(mivora::RecoveryQuestion(left)))) {
            // The damaged copy is made before the journal's contents are restored.
            if (left.DamagedInside()) KeepDamagedJournal(path, left);
            mivora::MeasurementRecord& r = m_doc.Record();
            mivora::RestoreFromJournal(left, r, m_state);
            m_view->ListBar().DeleteAllItems();
            FillList(r.m_fValue, r.m_strUnit, r.m_strTime, r.m_nTotalCount);
            InvalidateDisplay();
            RedrawGraph();
            // Kept so that Open below writes these readings into this window's journal.
            recovered = left.entries;
            recoveredFrom = path;
        } else if (path != own) {
            m_fs->Remove(path, ignored);
        }
    }

    // `own` is empty when every number up to kMaxWindowJournals is held or a lock failed.
    if (own.empty()) {
        ReportJournalProblem(
            QString::fromStdString(error.empty() ? "no free journal name in " + folder : error));
    } else if (!m_journal.Open(own, true, error, recovered)) {
        ReportJournalProblem(QString::fromStdString(error));
    } else if (!recoveredFrom.empty() && recoveredFrom != own) {
        // The readings are in this window's journal now.
        std::string ignored;
        // The source is deleted only after Open succeeded, so a failed Open leaves the recording
        // on disk.
        m_fs->Remove(recoveredFrom, ignored);
    }
}

// Saves the raw bytes at path plus ".damaged" and tells the user how many readings came through
// and how many bytes were skipped. If the copy cannot be written, only the problem is reported.
void CMainFrame::KeepDamagedJournal(const std::string& path,
                                    const mivora::JournalContents& contents) {
    mivora::FileBytes bytes;
    std::string error;
    const std::string copy = path + ".damaged";
    if (!m_fs->ReadAll(path, bytes, error) || !m_fs->WriteAll({{copy, bytes}}, error)) {
        ReportJournalProblem(
            QString::fromStdString("the damaged journal cannot be kept: " + error));
        return;
    }
    m_prompts->Notify(this,
                      QString::fromStdString(
                          "The recovery journal was damaged: " +
                          mivora::Counted(contents.entries.size(), "reading was", "readings were") +
                          " recovered and " +
                          mivora::Counted(contents.skippedBytes, "damaged byte", "damaged bytes") +
                          " skipped. A copy is kept as " + copy + "."));
}

void CMainFrame::ReportJournalProblem(const QString& reason) {
    // Recording goes on: readings are stamped when they arrive, never held by a box.
    SetNotice(Notice::Journal, "No recovery journal: " + reason);
    // The notice changes on every call, but the box is shown once per window.
    if (m_bJournalWarned) return;
    m_bJournalWarned = true;
    m_prompts->Notify(this, "The recovery journal cannot be written: " + reason +
                                "\nRecording goes on; save the readings before closing.");
}

// Keeps one text per Notice kind and shows the non-empty ones joined. With a Journal and a Link
// text both set, the bar reads "journal text  |  link text"; an empty text removes its slot.
void CMainFrame::SetNotice(Notice kind, const QString& text) {
    m_notices[static_cast<int>(kind)] = text;
    QStringList shown;
    for (const QString& t : m_notices)
        if (!t.isEmpty()) shown << t;
    m_notice->setText(shown.join("  |  "));
    // The whole text even where the bar is too narrow for it.
    m_notice->setToolTip(m_notice->text());
}

void CMainFrame::ReadingCommitted(int index) {
    // With no journal open, readings go unjournalled without a further report; the reason was
    // already reported at start.
    if (!m_journal.IsOpen()) return;
    std::string error;
    if (!m_journal.AppendReading(m_doc.Record(), index, error))
        ReportJournalProblem(QString::fromStdString(error));
}

void CMainFrame::RecordEmptied() {
    std::string error;
    // Clearing the journal follows the record: an emptied record leaves no readings to offer at
    // the next start.
    if (m_journal.IsOpen() && !m_journal.Clear(error))
        ReportJournalProblem(QString::fromStdString(error));
}
}  // namespace mivora::ui
