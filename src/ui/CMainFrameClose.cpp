#include <QCloseEvent>
#include <QCoreApplication>

#include "platform/gui/HelpViewer.h"
#include "ui/CMVDoc.h"
#include "ui/CMVView.h"
#include "ui/CMainFrame.h"

// The close step: settings written, unsaved readings offered for saving.
namespace mivora::ui {

// --- closing -------------------------------------------------------------------

void CMainFrame::WriteSettingsFile() {
    if (m_state.m_bSampleIndexUnset) m_state.m_nSampleIndex = m_state.m_nIntervalIndex;
    mivora::AppSettings s;
    s.nComPort = m_state.m_nComPort;
    s.nSampleRate = m_state.m_nSampleIndex;
    s.nAlarmHigh = m_view->AlarmHigh();
    s.nAlarmLow = m_view->AlarmLow();
    s.nBgColor = m_nBgColor;
    s.nLineColor = m_nLineColor;
    const std::string path = mivora::SettingsFilePath();
    // Keys of other sections (the port map) are kept; a file that was not read is
    // not replaced by one without them.
    mivora::ProfileFile profile;
    std::string why = m_settingsRefused;
    if (!why.empty() || !mivora::ProfileFile::Read(path, profile, why)) {
        m_prompts->Error(this, QString::fromStdString("The settings were not saved: " + why + "."));
        return;
    }
    mivora::WriteSettings(profile, s);
    for (const auto& [port, device] : m_portMap) {
        mivora::SetComDevicePath(profile, port, device.toStdString());
    }
    if (!m_lastFolder.isEmpty()) mivora::SetLastFolder(profile, m_lastFolder.toStdString());
    std::string error;
    if (!profile.Save(path, error)) m_prompts->Error(this, QString::fromStdString(error));
}

void CMainFrame::ReportUnreadSettingsFile() {
    if (m_settingsRefused.empty()) return;
    m_prompts->Error(
        this, QString::fromStdString("The settings file is not used: " + m_settingsRefused +
                                     ". The program runs with the default settings and leaves the "
                                     "file as it is at close."));
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    WriteSettingsFile();
    // Any unsaved reading is asked for, a single one too.
    if (m_doc.Record().m_bUnsaved && m_prompts->AskYesNo(this, mivora::kSaveQuestion)) {
        if (OnSave() != SaveOutcome::Saved) {
            // Nothing was written: closing now would lose the readings.
            event->ignore();
            return;
        }
    }
    m_comm.Close();
    if (m_help) m_help->close();
    // A clean end: nothing to recover at the next start. The saved files are on
    // the disk by now (a save returns only then).
    std::string ignored;
    m_journal.Remove(ignored);
    m_journalLock.Unlock();
    event->accept();
    QCoreApplication::quit();
}
}  // namespace mivora::ui
