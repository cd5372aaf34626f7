/*
 * Carries out the core's requests on the window: invalidating display areas, adding and clearing
 * list rows, closing the port and redrawing the graph. View refreshes are batched: MarkChanged
 * only flags work while an Acquire step runs, and ShowChanges applies it once the outermost step
 * returns. The Tools menu handlers drive the Acquisition and open or close the serial link. A port
 * chosen in the dialog overrides the settings file for this session. While online, a no-data timer
 * puts a Link notice in the notice bar.
 */
#include <QGuiApplication>
#include <QTimer>

#include "ui/CMVDoc.h"
#include "ui/CMVView.h"
#include "ui/CMainFrame.h"
#include "ui/CPortDialog.h"

// The window's side of the link: the core's requests, the Tools menu, the port
// and the notice of a link without data.
namespace mivora::ui {

// --- the core's requests -------------------------------------------------

void CMainFrame::InvalidateArea(mivora::DisplayArea area) {
    if (m_view) m_view->DisplayBar().InvalidateArea(area);
}

void CMainFrame::InvalidateDisplay() {
    if (m_view) m_view->DisplayBar().update();
}

void CMainFrame::AppendListRow(const mivora::ListRow& row) {
    if (!m_view) return;
    m_view->ListBar().AppendRow(row);
    MarkChanged(false);
}

void CMainFrame::ClearList() {
    if (!m_view) return;
    m_view->ListBar().DeleteAllItems();
    MarkChanged(false);
}

void CMainFrame::Acquire(const std::function<void(mivora::Acquisition&)>& step) {
    // The counter allows nested Acquire calls. If a step appends three rows, the three MarkChanged
    // calls only set flags, and one UpdateCommandStates follows when the count returns to 0.
    ++m_nAcquiring;
    step(m_acq);
    --m_nAcquiring;
    if (m_nAcquiring == 0) ShowChanges();
}

void CMainFrame::MarkChanged(bool graph) {
    m_bChangePending = true;
    // The graph flag stays set until shown, so a list change after a graph change still gets the
    // full OnUpdate.
    m_bGraphPending = m_bGraphPending || graph;
    if (m_nAcquiring == 0) ShowChanges();
}

void CMainFrame::ShowChanges() {
    if (!m_bChangePending || !m_view) return;
    const bool graph = m_bGraphPending;
    // The flags are cleared before the view is called, so a change marked during that update is
    // flagged again rather than lost.
    m_bChangePending = m_bGraphPending = false;
    if (graph)
        m_view->OnUpdate();
    else
        m_view->UpdateCommandStates();
}

void CMainFrame::ClosePort() {
    m_comm.Close();
    StopWatchingForData();
}

void CMainFrame::ShowCapacityMessage(const std::string& text) {
    m_prompts->Inform(this, QString::fromStdString(text));
}

void CMainFrame::RedrawGraph() {
    MarkChanged(true);
}

void CMainFrame::OnLinkLost(const QString& message) {
    StopWatchingForData();
    // The link is marked off and its display area redrawn before the error box blocks.
    m_state.m_bOnLine = false;
    InvalidateArea(mivora::DisplayArea::OnLine);
    m_prompts->Error(this, message);
}

// --- Tools menu ------------------------------------------------------------

void CMainFrame::OnOnOff() {
    // The interval is taken and the sample timer armed before the full-record check and the link
    // switch.
    Acquire([](mivora::Acquisition& acq) { acq.TakeIntervalOnSwitchOn(); });
    m_view->ArmSampleTimer();
    if (m_doc.Record().IsFull()) {
        if (m_prompts->AskYesNo(this, mivora::kSaveQuestion)) {
            // Without a saved file the full record would be thrown away: keep
            // it, and keep the link off.
            if (OnSave() != SaveOutcome::Saved) return;
        }
        // Reached when the user declined saving or the save succeeded; either way the full record
        // restarts.
        Acquire([](mivora::Acquisition& acq) { acq.RestartFullRecord(); });
    }
    if (!m_state.m_bOnLine) {
        // On failure m_bOnLine stays false and the no-data watch is not started.
        const mivora::SerialOpenResult result = m_comm.Open(ComDevice(m_state.m_nComPort));
        if (result.ok) {
            m_state.m_bOnLine = true;
            WatchForData();
        } else {
            ReportOpenFailure(result);
        }
    } else {
        m_comm.Close();
        m_state.m_bOnLine = false;
        StopWatchingForData();
    }
    InvalidateArea(mivora::DisplayArea::OnLine);
}

void CMainFrame::OnSelectCom() {
    // Shift as it is now: a release seen by a menu or another window counts too.
    const bool shift = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
    Acquire([shift](mivora::Acquisition& acq) { acq.SelectCom(shift); });
}

void CMainFrame::OnClearScreen() {
    Acquire([](mivora::Acquisition& acq) { acq.ClearScreen(); });
}

void CMainFrame::OnClearAll() {
    Acquire([](mivora::Acquisition& acq) { acq.ClearAll(); });
}

// --- port, notices, folders, export -------------------------------------------

void CMainFrame::ReadLastFolder() {
    const mivora::ProfileFile profile = mivora::ProfileFile::Load(mivora::SettingsFilePath());
    m_lastFolder = QString::fromStdString(mivora::LastFolder(profile));
}

QString CMainFrame::ComDevice(int comPort) const {
    // A device chosen in the port dialog this session takes precedence over the settings file.
    const auto it = m_portMap.find(comPort);
    if (it != m_portMap.end()) return it->second;
    // Read at every switch-on, so a hand edit of the file counts without a restart.
    const mivora::ProfileFile profile = mivora::ProfileFile::Load(mivora::SettingsFilePath());
    return QString::fromStdString(mivora::ComDevicePath(profile, comPort));
}

void CMainFrame::SetPortLister(const mivora::IPortLister* lister) {
    // Passing null returns to the system's port lister.
    m_portLister = lister ? lister : &m_systemPorts;
}

void CMainFrame::OnPortDialog() {
    const int port = m_state.m_nComPort;
    CPortDialog dialog(port, ComDevice(port), *m_portLister, this);
    if (dialog.exec() != QDialog::Accepted) return;
    const QString path = dialog.ChosenPath();
    // Cancelling or choosing nothing leaves the earlier mapping for this port in place.
    if (!path.isEmpty()) m_portMap[port] = path;
}

void CMainFrame::ReportOpenFailure(const mivora::SerialOpenResult& result) {
    const QString text = mivora::SerialOpenErrorMessage(result, mivora::OpenErrorAudience::Window);
    if (!mivora::OpenErrorPointsAtPortDialog(result)) {
        m_prompts->Error(this, text);
        return;
    }
    // The dialog is offered only when the failure points at the port choice; the port is not
    // reopened here.
    if (m_prompts->ErrorOffering(this, text, "Port...")) OnPortDialog();
}

void CMainFrame::SetNoDataTimeout(int ms) {
    m_noDataTimer->setInterval(ms);
}

QString CMainFrame::NoDataNotice(const QString& device) {
    return QString("No data from %1 for %2 s: is the meter on, and is this its port?")
        .arg(device)
        .arg(kNoDataSeconds);
}

void CMainFrame::WatchForData() {
    // Records how many frames had been applied when watching began, then starts the no-data timer.
    m_nFramesSeen = m_acq.FramesApplied();
    m_noDataTimer->start();
}

void CMainFrame::StopWatchingForData() {
    m_noDataTimer->stop();
    // Only the no-data text for the current device is cleared, so a different Link notice stays.
    if (m_notices[static_cast<int>(Notice::Link)] == NoDataNotice(m_comm.Device()))
        SetNotice(Notice::Link, QString());
}

void CMainFrame::OnNoData() {
    // A tick after the link went off or closed sets nothing.
    if (m_state.m_bOnLine && m_comm.IsOpen())
        SetNotice(Notice::Link, NoDataNotice(m_comm.Device()));
}
}  // namespace mivora::ui
