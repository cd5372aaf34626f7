#include "ui/CMainFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/Version.h"
#include "platform/gui/HelpViewer.h"
#include "record/CsvExport.h"
#include "ui/AppIcon.h"
#include "ui/CMVDoc.h"
#include "ui/CMVView.h"
#include "ui/CNoticeLabel.h"
#include "ui/CPortDialog.h"
#include "ui/UiFonts.h"

// The images are compiled into this static library: register them explicitly.
static void InitMivoraResources() {
    Q_INIT_RESOURCE(mivora);
}

namespace mivora::ui {

const char* const kDataFileFilter = "DataLogger Files (*.Mvrlog)";

namespace {

constexpr int kPaneWidth = 150;
const char* const kReady = "Ready";
constexpr int kNoDataSeconds = 5;
const char* const kCsvFilter = "CSV Files (*.csv)";

// Shows the wait cursor for as long as it lives.
class WaitCursor {
  public:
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
        if (!file.empty() && reason.rfind(file + ": ", 0) == 0) {
            reason.erase(0, file.size() + 2);
            break;
        }
    }
    return QString::fromStdString("The recording was not saved as " + result.dataPath + ": " +
                                  reason);
}

}  // namespace

CMainFrame::CMainFrame(CMVDoc& doc, QWidget* parent)
    : QMainWindow(parent),
      m_doc(doc),
      m_acq(doc.Record(), m_state, m_clock, *this),
      m_comm(this),
      m_fs(&mivora::RealFileSystem()),
      m_journal(mivora::RealFileSystem()) {
    InitMivoraResources();
    // Fixed size, title exactly the program name.
    setWindowTitle("Mivora");
    setObjectName("MainFrame");
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(865, 700);
    move(50, 20);
    setWindowIcon(ApplicationIcon());

    // A refused file leaves the profile empty (all defaults) and says why.
    mivora::ProfileFile profile;
    mivora::ProfileFile::Read(mivora::SettingsFilePath(), profile, m_settingsRefused);
    const mivora::AppSettings settings = mivora::ReadSettings(profile);
    m_state.m_nComPort = settings.nComPort;
    ReadLastFolder();

    CreateActions();
    m_font = GraphTextFont();
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();

    m_state.m_bOnLine = false;
    m_state.m_bSampleIndexUnset = true;
    m_state.m_bDataBlink = false;

    ViewSettings vs;
    vs.nSampleRate = settings.nSampleRate;
    vs.nAlarmHigh = settings.nAlarmHigh;
    vs.nAlarmLow = settings.nAlarmLow;
    vs.nBgColor = settings.nBgColor;
    vs.nLineColor = settings.nLineColor;
    m_nBgColor = settings.nBgColor;
    m_nLineColor = settings.nLineColor;
    m_view = new CMVView(*this, m_doc, vs);
    // The lists' choices; the indices read from the settings file stay as they
    // were until one is chosen.
    connect(&m_view->AlarmBar(), &CAlarmColorBar::BackgroundChosen, this,
            [this](int index) { m_nBgColor = index; });
    connect(&m_view->AlarmBar(), &CAlarmColorBar::LineChosen, this,
            [this](int index) { m_nLineColor = index; });
    setCentralWidget(m_view);

    connect(&m_comm, &mivora::SerialLink::BytesReceived, this, [this](const QByteArray& bytes) {
        Acquire([&bytes](mivora::Acquisition& acq) {
            acq.OnReceive(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                          static_cast<std::size_t>(bytes.size()));
        });
    });
    connect(&m_comm, &mivora::SerialLink::LinkLost, this, &CMainFrame::OnLinkLost);
    connect(&m_comm, &mivora::SerialLink::OpenStateChanged, this,
            [this](bool) { m_acq.OnLinkOpenedOrClosed(); });
    // After the acquisition has taken the bytes: did they make a frame?
    connect(&m_comm, &mivora::SerialLink::BytesReceived, this, [this] {
        if (m_acq.FramesApplied() == m_nFramesSeen) return;
        m_nFramesSeen = m_acq.FramesApplied();
        if (m_notices[static_cast<int>(Notice::Link)] == NoDataNotice(m_comm.Device()))
            SetNotice(Notice::Link, QString());
        if (m_comm.IsOpen()) m_noDataTimer->start();
    });
    qApp->installEventFilter(this);

    m_view->OnInitialUpdate();
}

CMainFrame::~CMainFrame() {
    qApp->removeEventFilter(this);
    // The view's panels are its members but children of this window: the view
    // goes first so each panel leaves this window's child list exactly once.
    delete m_view;
    m_view = nullptr;
}

void CMainFrame::CreateActions() {
    auto make = [this](const QString& text, const QString& icon, const QString& tip,
                       const QString& prompt) {
        auto* action = new QAction(text, this);
        if (!icon.isEmpty()) action->setIcon(QIcon(icon));
        action->setToolTip(tip);
        action->setStatusTip(prompt);
        return action;
    };
    m_actSave = make("&Save", ":/icons/save.png", "Save",
                     "Save the recording as a data file and a text listing");
    m_actOpen = make("&Open...", ":/icons/open.png", "Open", "Open a data file for viewing");
    m_actPrint = make("&Print...\tCtrl+P", ":/icons/print.png", "Print", "Print the test report");
    m_actExit = make("E&xit", "", "Exit", "Quit the program");
    m_actSelectCom = make("Select &COM", ":/icons/selectcom.png", "Select COM",
                          "Next serial port number (with Shift: previous)");
    m_actOnOff =
        make("&On/Off", ":/icons/onoff.png", "On/Off", "Switch the link to the meter on or off");
    m_actUndoZoom =
        make("&UndoZoom", ":/icons/undozoom.png", "UndoZoom", "Show the whole series again");
    m_actClearScreen = make("Clear &Screen", ":/icons/clearscreen.png", "Clear Screen",
                            "Clear the graph; the record is kept");
    m_actClearAll = make("Clear &All", ":/icons/clearall.png", "Clear All",
                         "Clear the graph, the record and the list");
    m_actAbout = make("&About Mivora...", "", "About", "Display program information and version");
    m_actContents = make("&Contents", ":/icons/contents.png", "Help Contents", "Open the manual");
    m_actPort =
        make("&Port...", "", "Port", "Choose the device the current port number reads from");
    m_actExportCsv = make("&Export CSV...", "", "Export CSV",
                          "Write the readings as a CSV file for spreadsheets");
    m_actContents->setShortcut(QKeySequence(Qt::Key_F1));
    m_actExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Reached by key even with the toolbar hidden and no menu open.
    for (QAction* a : {m_actContents, m_actExit}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }

    // New, Open and Save of the standard file commands, reached by keys only.
    m_actStdNew = make("New", "", "New", "");
    m_actStdNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    m_actStdOpen = make("Open", "", "Open", "");
    m_actStdOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    m_actStdSave = make("Save", "", "Save", "");
    m_actStdSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    m_actPrint->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    for (QAction* a : {m_actStdNew, m_actStdOpen, m_actStdSave}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }

    connect(m_actSave, &QAction::triggered, this, [this] { OnSave(); });
    connect(m_actOpen, &QAction::triggered, this, &CMainFrame::OnOpen);
    connect(m_actPrint, &QAction::triggered, this, [this] { m_view->OnFilePrint(); });
    connect(m_actExit, &QAction::triggered, this, &QWidget::close);
    connect(m_actSelectCom, &QAction::triggered, this, &CMainFrame::OnSelectCom);
    connect(m_actOnOff, &QAction::triggered, this, &CMainFrame::OnOnOff);
    connect(m_actUndoZoom, &QAction::triggered, this, [this] { m_view->OnUndoZoom(); });
    connect(m_actClearScreen, &QAction::triggered, this, &CMainFrame::OnClearScreen);
    connect(m_actClearAll, &QAction::triggered, this, &CMainFrame::OnClearAll);
    connect(m_actAbout, &QAction::triggered, this, &CMainFrame::OnAbout);
    connect(m_actContents, &QAction::triggered, this, &CMainFrame::OnHelpContents);
    connect(m_actStdNew, &QAction::triggered, this, &CMainFrame::OnStandardNew);
    connect(m_actStdOpen, &QAction::triggered, this, &CMainFrame::OnStandardOpen);
    connect(m_actStdSave, &QAction::triggered, this, &CMainFrame::OnStandardSave);
    connect(m_actPort, &QAction::triggered, this, &CMainFrame::OnPortDialog);
    connect(m_actExportCsv, &QAction::triggered, this, &CMainFrame::OnExportCsv);
}

void CMainFrame::CreateMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    file->addAction(m_actSave);
    file->addAction(m_actOpen);
    file->addAction(m_actExportCsv);
    file->addAction(m_actPrint);
    file->addSeparator();
    file->addAction(m_actExit);
    QMenu* tools = menuBar()->addMenu("&Tools");
    tools->addAction(m_actSelectCom);
    tools->addAction(m_actPort);
    tools->addAction(m_actOnOff);
    tools->addAction(m_actUndoZoom);
    tools->addAction(m_actClearScreen);
    tools->addAction(m_actClearAll);
    QMenu* help = menuBar()->addMenu("&Help");
    help->addAction(m_actContents);
    help->addSeparator();
    help->addAction(m_actAbout);
    for (QMenu* menu : {file, tools, help}) {
        connect(menu, &QMenu::aboutToShow, this, [this] {
            if (m_view) m_view->UpdateCommandStates();
        });
    }
}

void CMainFrame::CreateToolBar() {
    m_toolBar = new QToolBar("Toolbar", this);
    m_toolBar->setObjectName("ToolBar");
    m_toolBar->setIconSize(QSize(32, 22));
    // A gripper; docked at the top, and dockable on every side.
    m_toolBar->setMovable(true);
    m_toolBar->setAllowedAreas(Qt::AllToolBarAreas);
    FitToolBar(Qt::Horizontal);
    connect(m_toolBar, &QToolBar::orientationChanged, this, &CMainFrame::FitToolBar);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_toolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    const QAction* buttons[] = {m_actSave,        m_actOpen,     m_actPrint,
                                m_actSelectCom,   m_actOnOff,    m_actUndoZoom,
                                m_actClearScreen, m_actClearAll, m_actContents};
    bool first = true;
    for (const QAction* a : buttons) {
        if (!first) m_toolBar->addSeparator();
        m_toolBar->addAction(const_cast<QAction*>(a));
        first = false;
    }
    addToolBar(Qt::TopToolBarArea, m_toolBar);
}

void CMainFrame::FitToolBar(Qt::Orientation orientation) {
    if (orientation == Qt::Horizontal) {
        m_toolBar->setMinimumWidth(0);
        m_toolBar->setMaximumWidth(QWIDGETSIZE_MAX);
        m_toolBar->setFixedHeight(kToolBarHeight);
    } else {
        m_toolBar->setMinimumHeight(0);
        m_toolBar->setMaximumHeight(QWIDGETSIZE_MAX);
        m_toolBar->setMinimumWidth(0);
        m_toolBar->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

void CMainFrame::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setSizeGripEnabled(false);
    bar->setFixedHeight(kStatusBarHeight);
    for (int i = 0; i < 3; ++i) {
        m_panes[i] = new QLabel(bar);
        m_panes[i]->setObjectName(QString("StatusPane%1").arg(i));
        m_panes[i]->setFixedWidth(kPaneWidth);
        m_panes[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        bar->addWidget(m_panes[i]);
    }
    m_panes[0]->setText(kReady);
    // The Scroll Lock state cannot be read portably: the indicator is shown as off.
    m_scrl = new QLabel("SCRL", bar);
    m_scrl->setObjectName("StatusScrl");
    m_scrl->setEnabled(false);
    m_scrl->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_scrl->setAlignment(Qt::AlignCenter);
    m_scrl->setFixedWidth(40);
    bar->addWidget(m_scrl);
    // Lasting notices: a label of its own, so menu prompts never cover it.
    m_notice = new CNoticeLabel(bar);
    m_notice->setObjectName("StatusNotice");
    bar->addWidget(m_notice, 1);
    // Restarted by every frame while the link is on; its timeout fills the notice.
    m_noDataTimer = new QTimer(this);
    m_noDataTimer->setObjectName("NoDataTimer");
    m_noDataTimer->setSingleShot(true);
    m_noDataTimer->setInterval(kNoDataSeconds * 1000);
    connect(m_noDataTimer, &QTimer::timeout, this, &CMainFrame::OnNoData);
}

QRect CMainFrame::ClientRect() const {
    const QWidget* menu = menuWidget();
    int top = 0;
    if (menu) top = menu->isVisible() ? menu->height() : menu->sizeHint().height();
    return QRect(0, top, width(), height() - top);
}

QLabel* CMainFrame::StatusPane(int index) const {
    return index >= 0 && index < 3 ? m_panes[index] : nullptr;
}

void CMainFrame::SetFileSystem(mivora::IFileSystem* fs) {
    m_fs = fs ? fs : &mivora::RealFileSystem();
    m_journal.SetFileSystem(*m_fs);
}

void CMainFrame::SetPrompts(mivora::IPrompts* prompts) {
    m_prompts = prompts ? prompts : &m_dialogPrompts;
}

void CMainFrame::SetCommandStates(bool save, bool print, bool undoZoom) {
    m_actSave->setEnabled(save);
    m_actStdSave->setEnabled(save);
    m_actPrint->setEnabled(print);
    m_actUndoZoom->setEnabled(undoZoom);
    m_actExportCsv->setEnabled(mivora::HasExportRows(m_doc.Record()));
}

bool CMainFrame::event(QEvent* e) {
    if (e->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent*>(e)->tip();
        m_panes[0]->setText(tip.isEmpty() ? QString(kReady) : tip);
        return true;
    }
    return QMainWindow::event(e);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* e) {
    // Escape and Enter do nothing anywhere in the window.
    if (e->type() == QEvent::KeyPress) {
        auto* w = qobject_cast<QWidget*>(watched);
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (w && w->window() == this &&
            (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter)) {
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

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
    ++m_nAcquiring;
    step(m_acq);
    --m_nAcquiring;
    if (m_nAcquiring == 0) ShowChanges();
}

void CMainFrame::MarkChanged(bool graph) {
    m_bChangePending = true;
    m_bGraphPending = m_bGraphPending || graph;
    if (m_nAcquiring == 0) ShowChanges();
}

void CMainFrame::ShowChanges() {
    if (!m_bChangePending || !m_view) return;
    const bool graph = m_bGraphPending;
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
    m_state.m_bOnLine = false;
    InvalidateArea(mivora::DisplayArea::OnLine);
    m_prompts->Error(this, message);
}

// --- Tools menu ------------------------------------------------------------

void CMainFrame::OnOnOff() {
    Acquire([](mivora::Acquisition& acq) { acq.TakeIntervalOnSwitchOn(); });
    m_view->ArmSampleTimer();
    if (m_doc.Record().IsFull()) {
        if (m_prompts->AskYesNo(this, mivora::kSaveQuestion)) {
            // Without a saved file the full record would be thrown away: keep
            // it, and keep the link off.
            if (OnSave() != SaveOutcome::Saved) return;
        }
        Acquire([](mivora::Acquisition& acq) { acq.RestartFullRecord(); });
    }
    if (!m_state.m_bOnLine) {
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

// --- File menu ---------------------------------------------------------------

CMainFrame::SaveOutcome CMainFrame::OnSave() {
    const mivora::TimeStamp now = m_clock.Now();
    const QString proposed =
        QDir(LastFolder()).filePath(QString::fromStdString(mivora::ProposedDataFileName(now)));
    const QString path = m_prompts->SaveFileName(this, proposed, kDataFileFilter, "Mvrlog");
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
    m_doc.Record().m_bUnsaved = false;
    RememberFolder(path);
    return SaveOutcome::Saved;
}

bool CMainFrame::ReadDataFile(const QString& path, mivora::DataFileContents& contents) {
    mivora::FileResult result;
    {
        const WaitCursor wait;
        result = mivora::LoadDataFile(*m_fs, path.toStdString(), contents);
    }
    if (!result.ok) m_prompts->Error(this, QString::fromStdString(result.error));
    return result.ok;
}

bool CMainFrame::MayReplaceRecord() {
    // The first frame after a load empties the record: it must be saved or given up now.
    if (!m_doc.Record().m_bUnsaved) return true;
    switch (m_prompts->AskYesNoCancel(this, mivora::kSaveQuestion)) {
        case mivora::IPrompts::Answer::Yes:
            return OnSave() == SaveOutcome::Saved;
        case mivora::IPrompts::Answer::No:
            return true;
        case mivora::IPrompts::Answer::Cancel:
            break;
    }
    return false;
}

void CMainFrame::ShowLoadedFile(const mivora::DataFileContents& contents, bool fillList) {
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
    if (!ReadDataFile(path, contents) || !MayReplaceRecord()) return;
    ShowLoadedFile(contents, true);
}

bool CMainFrame::OpenDataFile(const QString& path, QString& error) {
    mivora::DataFileContents contents;
    mivora::FileResult result;
    {
        const WaitCursor wait;
        result = mivora::LoadDataFile(*m_fs, path.toStdString(), contents);
    }
    if (!result.ok) {
        error = QString::fromStdString(result.error);
        return false;
    }
    ShowLoadedFile(contents, true);
    return true;
}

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
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const int n = mivora::WindowJournalNumber(entry.path().filename().string());
        if (n > 0) found.emplace_back(n, entry.path().string());
    }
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
        if (path != own && probe.Lock(path, ignored) != mivora::FileLock::Result::Locked) continue;
        mivora::JournalContents left;
        const bool readable = mivora::ReadJournal(*m_fs, path, left, ignored);
        if (readable && !left.entries.empty() && !recoveredFrom.empty()) {
            continue;  // one recording at a time: the next start offers this one
        }
        if (readable && !left.entries.empty() &&
            m_prompts->AskYesNo(this, QString::fromStdString(mivora::RecoveryQuestion(left)))) {
            if (left.DamagedInside()) KeepDamagedJournal(path, left);
            mivora::MeasurementRecord& r = m_doc.Record();
            mivora::RestoreFromJournal(left, r, m_state);
            m_view->ListBar().DeleteAllItems();
            FillList(r.m_fValue, r.m_strUnit, r.m_strTime, r.m_nTotalCount);
            InvalidateDisplay();
            RedrawGraph();
            recovered = left.entries;
            recoveredFrom = path;
        } else if (path != own) {
            m_fs->Remove(path, ignored);
        }
    }

    if (own.empty()) {
        ReportJournalProblem(
            QString::fromStdString(error.empty() ? "no free journal name in " + folder : error));
    } else if (!m_journal.Open(own, true, error, recovered)) {
        ReportJournalProblem(QString::fromStdString(error));
    } else if (!recoveredFrom.empty() && recoveredFrom != own) {
        // The readings are in this window's journal now.
        std::string ignored;
        m_fs->Remove(recoveredFrom, ignored);
    }
}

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
                          mivora::CountOf(contents.entries.size(), "reading was", "readings were") +
                          " recovered and " +
                          mivora::CountOf(contents.skippedBytes, "damaged byte", "damaged bytes") +
                          " skipped. A copy is kept as " + copy + "."));
}

void CMainFrame::ReportJournalProblem(const QString& reason) {
    // Recording goes on: readings are stamped when they arrive, never held by a box.
    SetNotice(Notice::Journal, "No recovery journal: " + reason);
    if (m_bJournalWarned) return;
    m_bJournalWarned = true;
    m_prompts->Notify(this, "The recovery journal cannot be written: " + reason +
                                "\nRecording goes on; save the readings before closing.");
}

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
    if (!m_journal.IsOpen()) return;
    std::string error;
    if (!m_journal.AppendReading(m_doc.Record(), index, error))
        ReportJournalProblem(QString::fromStdString(error));
}

void CMainFrame::RecordEmptied() {
    std::string error;
    if (m_journal.IsOpen() && !m_journal.Clear(error))
        ReportJournalProblem(QString::fromStdString(error));
}

void CMainFrame::RefillList() {
    m_view->ListBar().DeleteAllItems();
    const mivora::MeasurementRecord& r = m_doc.Record();
    if (r.m_bReloaded != 1) return;
    FillList(r.m_fScreenValue, r.m_strScreenUnit, r.m_strScreenTime, r.m_nScreenCount);
}

void CMainFrame::FillList(const std::vector<float>& values, const std::vector<std::string>& units,
                          const std::vector<std::string>& times, int count) {
    CReadingListBar& list = m_view->ListBar();
    list.List().setUpdatesEnabled(false);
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
    mivora::FileResult result;
    {
        const WaitCursor wait;
        result = mivora::LoadDataFile(*m_fs, path.toStdString(), contents);
    }
    if (!result.ok) {
        error = QString::fromStdString(result.error);
        return false;
    }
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

// --- Help menu -----------------------------------------------------------------

void CMainFrame::OnHelpContents() {
    if (!m_help) m_help = new mivora::HelpViewer(this);
    m_help->Load(mivora::HelpFilePath());
    m_help->show();
    m_help->raise();
}

std::unique_ptr<QDialog> CMainFrame::CreateAboutBox() {
    auto box = std::make_unique<QDialog>(this);
    box->setWindowTitle("About Mivora");
    box->setObjectName("AboutBox");
    box->setFixedSize(470, 110);
    auto* icon = new QLabel(box.get());
    icon->setPixmap(ApplicationIcon().pixmap(32, 32));
    icon->setGeometry(22, 34, 40, 40);
    auto* text = new QLabel(box.get());
    text->setTextFormat(Qt::PlainText);
    text->setText(
        QStringLiteral("Mivora Version %1").arg(QLatin1String(mivora::kVersionMajorMinor)));
    text->setObjectName("AboutText");
    text->setGeometry(80, 20, 238, 16);
    auto* ok = new QPushButton("OK", box.get());
    ok->setDefault(true);
    ok->setGeometry(356, 14, 100, 28);
    connect(ok, &QPushButton::clicked, box.get(), &QDialog::accept);
    return box;
}

void CMainFrame::OnAbout() {
    std::unique_ptr<QDialog> box = CreateAboutBox();
    box->exec();
}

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

// --- port, notices, folders, export -------------------------------------------

void CMainFrame::ReadLastFolder() {
    const mivora::ProfileFile profile = mivora::ProfileFile::Load(mivora::SettingsFilePath());
    m_lastFolder = QString::fromStdString(mivora::LastFolder(profile));
}

QString CMainFrame::ComDevice(int comPort) const {
    const auto it = m_portMap.find(comPort);
    if (it != m_portMap.end()) return it->second;
    // Read at every switch-on, so a hand edit of the file counts without a restart.
    const mivora::ProfileFile profile = mivora::ProfileFile::Load(mivora::SettingsFilePath());
    return QString::fromStdString(mivora::ComDevicePath(profile, comPort));
}

void CMainFrame::SetPortLister(const mivora::IPortLister* lister) {
    m_portLister = lister ? lister : &m_systemPorts;
}

void CMainFrame::OnPortDialog() {
    const int port = m_state.m_nComPort;
    CPortDialog dialog(port, ComDevice(port), *m_portLister, this);
    if (dialog.exec() != QDialog::Accepted) return;
    const QString path = dialog.ChosenPath();
    if (!path.isEmpty()) m_portMap[port] = path;
}

void CMainFrame::ReportOpenFailure(const mivora::SerialOpenResult& result) {
    const QString text = mivora::SerialOpenErrorMessage(result, mivora::OpenErrorAudience::Window);
    if (!mivora::OpenErrorPointsAtPortDialog(result)) {
        m_prompts->Error(this, text);
        return;
    }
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
    m_nFramesSeen = m_acq.FramesApplied();
    m_noDataTimer->start();
}

void CMainFrame::StopWatchingForData() {
    m_noDataTimer->stop();
    if (m_notices[static_cast<int>(Notice::Link)] == NoDataNotice(m_comm.Device()))
        SetNotice(Notice::Link, QString());
}

void CMainFrame::OnNoData() {
    if (m_state.m_bOnLine && m_comm.IsOpen())
        SetNotice(Notice::Link, NoDataNotice(m_comm.Device()));
}

QString CMainFrame::RememberedFolder() const {
    return !m_lastFolder.isEmpty() && QFileInfo(m_lastFolder).isDir() ? m_lastFolder : QString();
}

QString CMainFrame::LastFolder() const {
    const QString folder = RememberedFolder();
    return folder.isEmpty() ? QDir::currentPath() : folder;
}

void CMainFrame::RememberFolder(const QString& filePath) {
    if (!filePath.isEmpty()) m_lastFolder = QFileInfo(filePath).absolutePath();
}

void CMainFrame::OnExportCsv() {
    const mivora::MeasurementRecord& record = m_doc.Record();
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
