/*
 * Carries out the File menu commands against the document's record through the replaceable file
 * system and prompts. Save proposes a time-based name in the last folder, writes the recording,
 * and clears the unsaved flag only when the write succeeded. The open paths all follow the same
 * steps: LoadFile reads the file, MayReplaceRecord asks about unsaved readings, and ShowLoadedFile
 * applies the contents. They differ in the file filter, in whether errors are shown or returned,
 * and in whether the reading list is refilled. Each successful dialog choice updates the
 * remembered folder that the next dialog starts in.
 */
#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include "record/CsvExport.h"
#include "ui/CMVDoc.h"
#include "ui/CMVView.h"
#include "ui/CMainFrame.h"

// The File menu: save, open, the standard commands, the last folder, export.
namespace mivora::ui {

namespace {

// Shows the wait cursor for as long as it lives.
class WaitCursor {
  public:
    // Override cursors stack, so each object pairs one set with exactly one restore, including
    // when its scope is left early.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// A failed Save names the file the user chose, whichever of the data file and
// its listing could not be written; the reason is kept.
QString SaveErrorText(const mivora::FileResult& result) {
    std::string reason = result.error;
    for (const std::string& file : {result.listingPath, result.dataPath}) {
        // rfind(x, 0) == 0 tests for a prefix. For example, a reason "/d/a.txt: disk full" with
        // listing path "/d/a.txt" becomes "disk full". The listing path is tried first, and at
        // most one prefix is removed.
        if (!file.empty() && reason.rfind(file + ": ", 0) == 0) {
            reason.erase(0, file.size() + 2);
            break;
        }
    }
    return QString::fromStdString("The recording was not saved as " + result.dataPath + ": " +
                                  reason);
}

const char* const kCsvFilter = "CSV Files (*.csv)";

}  // namespace

// --- File menu ---------------------------------------------------------------

CMainFrame::SaveOutcome CMainFrame::OnSave() {
    // One timestamp serves both the proposed name and the save itself, so the two agree.
    const mivora::TimeStamp now = m_clock.Now();
    const QString proposed =
        QDir(LastFolder()).filePath(QString::fromStdString(mivora::ProposedDataFileName(now)));
    const QString path = m_prompts->SaveFileName(this, proposed, kDataFileFilter, "Mvrlog");
    // An empty path means the dialog was cancelled.
    if (path.isEmpty()) return SaveOutcome::Cancelled;
    mivora::FileResult result;
    {
        const WaitCursor wait;
        result = mivora::SaveRecording(*m_fs, path.toStdString(), now, m_doc.Record());
    }
    if (!result.ok) {
        m_prompts->Error(this, SaveErrorText(result));
        return SaveOutcome::Failed;
    }
    // Cleared only after a successful write. A failed save keeps the flag, so closing still asks.
    m_doc.Record().m_bUnsaved = false;
    RememberFolder(path);
    return SaveOutcome::Saved;
}

// error is only written on failure; on success it keeps whatever the caller passed in.
bool CMainFrame::LoadFile(const QString& path, mivora::DataFileContents& contents, QString& error) {
    mivora::FileResult result;
    {
        const WaitCursor wait;
        result = mivora::LoadDataFile(*m_fs, path.toStdString(), contents);
    }
    if (!result.ok) error = QString::fromStdString(result.error);
    return result.ok;
}

bool CMainFrame::ReadDataFile(const QString& path, mivora::DataFileContents& contents) {
    QString error;
    if (LoadFile(path, contents, error)) return true;
    m_prompts->Error(this, error);
    return false;
}

bool CMainFrame::MayReplaceRecord() {
    // The first frame after a load empties the record: it must be saved or given up now.
    if (!m_doc.Record().m_bUnsaved) return true;
    switch (m_prompts->AskYesNoCancel(this, mivora::kSaveQuestion)) {
        case mivora::IPrompts::Answer::Yes:
            // Yes counts only when the save actually happened; a cancelled or failed save refuses
            // the replacement.
            return OnSave() == SaveOutcome::Saved;
        case mivora::IPrompts::Answer::No:
            return true;
        case mivora::IPrompts::Answer::Cancel:
            break;
    }
    return false;
}

void CMainFrame::ShowLoadedFile(const mivora::DataFileContents& contents, bool fillList) {
    // The record and state are replaced before the acquisition is told and before anything is
    // redrawn from them.
    mivora::ApplyDataFile(contents, m_doc.Record(), m_state);
    m_acq.FileLoaded();
    InvalidateDisplay();
    if (fillList) RefillList();
    m_view->OnUpdate();
}

void CMainFrame::OnOpen() {
    const QString path = m_prompts->OpenFileName(this, kDataFileFilter, LastFolder());
    if (path.isEmpty()) return;
    RememberFolder(path);
    mivora::DataFileContents contents;
    // The file is read before the question is asked, so a file that cannot be read never triggers
    // the save prompt. The folder is remembered even then.
    if (!ReadDataFile(path, contents) || !MayReplaceRecord()) return;
    ShowLoadedFile(contents, true);
}

// Unlike OnOpen, this neither asks about unsaved readings nor shows the error; the caller receives
// it in error.
bool CMainFrame::OpenDataFile(const QString& path, QString& error) {
    mivora::DataFileContents contents;
    if (!LoadFile(path, contents, error)) return false;
    ShowLoadedFile(contents, true);
    return true;
}

void CMainFrame::RefillList() {
    m_view->ListBar().DeleteAllItems();
    const mivora::MeasurementRecord& r = m_doc.Record();
    // The list is always emptied, but it is refilled only when m_bReloaded equals 1.
    if (r.m_bReloaded != 1) return;
    FillList(r.m_fScreenValue, r.m_strScreenUnit, r.m_strScreenTime, r.m_nScreenCount);
}

void CMainFrame::FillList(const std::vector<float>& values, const std::vector<std::string>& units,
                          const std::vector<std::string>& times, int count) {
    CReadingListBar& list = m_view->ListBar();
    // Updates are suspended during the bulk append and restored at the end.
    list.List().setUpdatesEnabled(false);
    // Reads element i of each vector for every i below count. With count 3, rows 0..2 are numbered
    // "1" to "3", and only the last gets true as AppendRow's second argument.
    for (int i = 0; i < count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        mivora::ListRow row;
        row.index = i;
        row.no = std::to_string(i + 1);
        row.data = mivora::ValueText(values[k]);
        row.unit = units[k];
        row.time = times[k];
        list.AppendRow(row, i == count - 1);
    }
    list.List().setUpdatesEnabled(true);
}

bool CMainFrame::OpenDocumentFile(const QString& path, QString& error) {
    mivora::DataFileContents contents;
    if (!LoadFile(path, contents, error)) return false;
    ShowLoadedFile(contents, false);
    return true;
}

void CMainFrame::OnStandardNew() {
    // The document is never modified: nothing is asked and nothing cleared.
    m_view->OnInitialUpdate();
}

void CMainFrame::OnStandardOpen() {
    const QString path = m_prompts->OpenFileName(this, "All Files (*)", LastFolder());
    if (path.isEmpty()) return;
    RememberFolder(path);
    mivora::DataFileContents contents;
    if (!ReadDataFile(path, contents) || !MayReplaceRecord()) return;
    ShowLoadedFile(contents, false);
}

// With a known path, the file is rewritten without a dialog. Only the data file is written, with
// no listing. The path is stored afterwards, so the next Ctrl+S goes to the same file.
void CMainFrame::OnStandardSave() {
    if (!m_view->CanSave()) return;
    QString path = m_doc.PathName();
    if (path.isEmpty()) {
        path = m_prompts->SaveFileName(this, QDir(LastFolder()).filePath("Untitled"),
                                       "All Files (*)", QString());
        if (path.isEmpty()) return;
    }
    mivora::FileResult result;
    {
        const WaitCursor wait;
        result = mivora::SaveDataFileOnly(*m_fs, path.toStdString(), m_doc.Record());
    }
    if (!result.ok) {
        m_prompts->Error(this, QString::fromStdString(result.error));
        return;
    }
    m_doc.Record().m_bUnsaved = false;
    m_doc.SetPathName(path);
    RememberFolder(path);
}

QString CMainFrame::RememberedFolder() const {
    // A remembered folder that no longer is a directory is treated as none.
    return !m_lastFolder.isEmpty() && QFileInfo(m_lastFolder).isDir() ? m_lastFolder : QString();
}

QString CMainFrame::LastFolder() const {
    const QString folder = RememberedFolder();
    return folder.isEmpty() ? QDir::currentPath() : folder;
}

void CMainFrame::RememberFolder(const QString& filePath) {
    // Keeps the file's folder, not the file itself.
    if (!filePath.isEmpty()) m_lastFolder = QFileInfo(filePath).absolutePath();
}

void CMainFrame::OnExportCsv() {
    const mivora::MeasurementRecord& record = m_doc.Record();
    // Does nothing when the record has no rows to export.
    if (!mivora::HasExportRows(record)) return;
    const QString name =
        QString::fromStdString(mivora::FormatLocalTime(m_clock.Now(), "%y-%m-%d %H.%M.%S.csv"));
    const QString path =
        m_prompts->SaveFileName(this, QDir(LastFolder()).filePath(name), kCsvFilter, "csv");
    if (path.isEmpty()) return;
    const std::string text = mivora::FormatExportCsv(record);
    std::string error;
    bool ok = false;
    {
        const WaitCursor wait;
        // The CSV text is written byte for byte as a single file. The folder is remembered only if
        // the write succeeded.
        ok = m_fs->WriteAll(
            {{path.toStdString(), std::vector<std::uint8_t>(text.begin(), text.end())}}, error);
    }
    if (!ok) {
        m_prompts->Error(this, QString::fromStdString(error));
        return;
    }
    RememberFolder(path);
}
}  // namespace mivora::ui
