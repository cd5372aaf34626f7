/*
 * Builds the main window and wires it together. The constructor reads the settings file, creates
 * the actions, menus, toolbar and status bar, places the view in the centre, then connects the
 * serial link's signals to the acquisition and to the no-data watch. Menus, toolbar buttons and
 * key shortcuts share one set of QAction objects, so enabling an action in SetCommandStates
 * changes it everywhere it appears. Action prompts arrive as StatusTip events and are written into
 * the first status pane, while lasting notices have a label of their own. An application-wide
 * event filter swallows Escape and Enter for this window's widgets, and the Help viewer and About
 * box are built on demand.
 */
#include "ui/CMainFrame.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/Version.h"
#include "platform/gui/HelpViewer.h"
#include "record/CsvExport.h"
#include "ui/AppIcon.h"
#include "ui/CMVDoc.h"
#include "ui/CMVView.h"
#include "ui/CNoticeLabel.h"
#include "ui/UiFonts.h"

// The images are compiled into this static library: register them explicitly.
static void InitMivoraResources() {
    // Must run before any ":/icons/..." path is used, which is why the constructor calls it before
    // CreateActions loads the toolbar icons.
    Q_INIT_RESOURCE(mivora);
}

namespace mivora::ui {

// Shared by File > Save and File > Open, so both dialogs offer the same pattern. The header
// declares it so this class's other files can use it.
const char* const kDataFileFilter = "DataLogger Files (*.Mvrlog)";

namespace {

// Width in pixels of each of the three readout panes. Three panes of 150 plus the 40-pixel SCRL
// label take 490 of the 865 pixels, and the notice label stretches over the rest.
constexpr int kPaneWidth = 150;
// Pane 0's text whenever no prompt is shown, and also whenever a status tip arrives empty.
const char* const kReady = "Ready";
}  // namespace

// Members are built in their declaration order, so m_state and m_clock exist before m_acq keeps
// references to them. m_acq also reports its changes back to this window through the
// IAcquisitionSink interface. The journal starts on the real file system, and SetFileSystem can
// redirect it later.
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
    // The maximize button is left out; together with setFixedSize, the window cannot be resized.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(865, 700);
    move(50, 20);
    setWindowIcon(ApplicationIcon());

    // A refused file leaves the profile empty (all defaults) and says why.
    mivora::ProfileFile profile;
    // m_settingsRefused keeps the reason the file was refused. WriteSettingsFile later refuses to
    // overwrite such a file, and ReportUnreadSettingsFile uses the reason in its message.
    mivora::ProfileFile::Read(mivora::SettingsFilePath(), profile, m_settingsRefused);
    const mivora::AppSettings settings = mivora::ReadSettings(profile);
    m_state.m_nComPort = settings.nComPort;
    ReadLastFolder();

    // The order matters: the actions must exist before the menus and toolbar add them, and
    // CreateStatusBar creates m_noDataTimer, which the BytesReceived handler below starts.
    CreateActions();
    m_font = GraphTextFont();
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();

    m_state.m_bOnLine = false;
    m_state.m_bSampleIndexUnset = true;
    m_state.m_bDataBlink = false;
    // The interval list shows the settings file's choice until the user picks one.
    m_state.m_nIntervalIndex = settings.nSampleRate;

    ViewSettings vs;
    vs.nSampleRate = settings.nSampleRate;
    vs.nAlarmHigh = settings.nAlarmHigh;
    vs.nAlarmLow = settings.nAlarmLow;
    vs.nBgColor = settings.nBgColor;
    vs.nLineColor = settings.nLineColor;
    // Seeded from the file, so a close without any list choice writes back the same indices, even
    // out-of-range ones.
    m_nBgColor = settings.nBgColor;
    m_nLineColor = settings.nLineColor;
    // Built after the bars because it receives this window. Its panels may read the bars' sizes
    // and the graph font.
    m_view = new CMVView(*this, m_doc, vs);
    // The lists' choices; the indices read from the settings file stay as they
    // were until one is chosen.
    connect(&m_view->AlarmBar(), &CAlarmColorBar::BackgroundChosen, this,
            [this](int index) { m_nBgColor = index; });
    connect(&m_view->AlarmBar(), &CAlarmColorBar::LineChosen, this,
            [this](int index) { m_nLineColor = index; });
    setCentralWidget(m_view);

    // Qt calls the slots of one signal in connection order. This handler therefore feeds the bytes
    // to the acquisition before the handler connected below checks whether a frame came of them.
    connect(&m_comm, &mivora::SerialLink::BytesReceived, this, [this](const QByteArray& bytes) {
        // Going through Acquire makes whatever this step invalidates get shown once, at its end.
        Acquire([&bytes](mivora::Acquisition& acq) {
            acq.OnReceive(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                          static_cast<std::size_t>(bytes.size()));
        });
    });
    connect(&m_comm, &mivora::SerialLink::LinkLost, this, &CMainFrame::OnLinkLost);
    // The bool is ignored; the acquisition is only told that the open state changed.
    connect(&m_comm, &mivora::SerialLink::OpenStateChanged, this,
            [this](bool) { m_acq.OnLinkOpenedOrClosed(); });
    // After the acquisition has taken the bytes: did they make a frame?
    connect(&m_comm, &mivora::SerialLink::BytesReceived, this, [this] {
        // With no new frame since the last check, the timer is left running. For example, if
        // FramesApplied is 7 and m_nFramesSeen is 7, bytes that never complete a frame still let
        // the no-data notice appear.
        if (m_acq.FramesApplied() == m_nFramesSeen) return;
        m_nFramesSeen = m_acq.FramesApplied();
        // Only the exact no-data text for the current device is cleared; any other message in the
        // Link slot stays.
        if (m_notices[static_cast<int>(Notice::Link)] == NoDataNotice(m_comm.Device()))
            SetNotice(Notice::Link, QString());
        // start() on a running single-shot timer restarts it, so each frame pushes the timeout
        // another full interval away.
        if (m_comm.IsOpen()) m_noDataTimer->start();
    });
    // Installed on the application, so key presses aimed at any child widget pass through
    // eventFilter first.
    qApp->installEventFilter(this);

    // Runs last, once every connection and bar is in place.
    m_view->OnInitialUpdate();
}

CMainFrame::~CMainFrame() {
    // Removed first, so no key event reaches a frame that is partly destroyed.
    qApp->removeEventFilter(this);
    // The view's panels are its members but children of this window: the view
    // goes first so each panel leaves this window's child list exactly once.
    delete m_view;
    // Cleared because the menus outlive this body until the base destructor runs, and their
    // aboutToShow handler tests m_view.
    m_view = nullptr;
}

void CMainFrame::CreateActions() {
    // tip becomes the toolbar tooltip, and prompt becomes the status tip that event() writes into
    // pane 0. An empty icon string leaves the action without an icon.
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
    // "\tCtrl+P" only shows the key in the menu; the shortcut itself is set further down.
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
        // Adding the action to the window itself lets its shortcut fire whenever this window is
        // active, even when the action's menu or toolbar button is not shown.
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

    // OnSave's outcome is not needed here; closeEvent and MayReplaceRecord are the callers that
    // use it.
    connect(m_actSave, &QAction::triggered, this, [this] { OnSave(); });
    connect(m_actOpen, &QAction::triggered, this, &CMainFrame::OnOpen);
    connect(m_actPrint, &QAction::triggered, this, [this] { m_view->OnFilePrint(); });
    // Goes through close(), so Exit runs closeEvent's settings write and save question just as the
    // title bar's close does.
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
        // Just before a menu opens, the view recomputes the command states, so its items show the
        // current enabled state.
        connect(menu, &QMenu::aboutToShow, this, [this] {
            if (m_view) m_view->UpdateCommandStates();
        });
    }
}

void CMainFrame::CreateToolBar() {
    m_toolBar = new QToolBar("Toolbar", this);
    m_toolBar->setObjectName("ToolBar");
    // Icon size for the toolbar buttons; the toolbar's height is fixed by FitToolBar.
    m_toolBar->setIconSize(QSize(32, 22));
    // A gripper; docked at the top, and dockable on every side.
    m_toolBar->setMovable(true);
    m_toolBar->setAllowedAreas(Qt::AllToolBarAreas);
    // Applied once here for the initial top dock, then again on every orientation change that
    // follows a re-dock.
    FitToolBar(Qt::Horizontal);
    connect(m_toolBar, &QToolBar::orientationChanged, this, &CMainFrame::FitToolBar);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_toolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    // Export CSV, Port, About and Exit are reached from the menus only.
    const QAction* buttons[] = {m_actSave,        m_actOpen,     m_actPrint,
                                m_actSelectCom,   m_actOnOff,    m_actUndoZoom,
                                m_actClearScreen, m_actClearAll, m_actContents};
    // Puts a separator between each pair of buttons: nine buttons get eight separators.
    bool first = true;
    for (const QAction* a : buttons) {
        if (!first) m_toolBar->addSeparator();
        // The array holds const pointers; the actions themselves are modifiable members.
        m_toolBar->addAction(const_cast<QAction*>(a));
        first = false;
    }
    addToolBar(Qt::TopToolBarArea, m_toolBar);
}

void CMainFrame::FitToolBar(Qt::Orientation orientation) {
    if (orientation == Qt::Horizontal) {
        m_toolBar->setMinimumWidth(0);
        m_toolBar->setMaximumWidth(QWIDGETSIZE_MAX);
        // Docked horizontally, the toolbar is exactly kToolBarHeight (33) rows high, as the
        // header's layout assumes. A vertical dock lifts that height limit again and leaves the
        // width free.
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
    // Three panes, matching the size of m_panes and the range that StatusPane accepts.
    for (int i = 0; i < 3; ++i) {
        m_panes[i] = new QLabel(bar);
        m_panes[i]->setObjectName(QString("StatusPane%1").arg(i));
        m_panes[i]->setFixedWidth(kPaneWidth);
        m_panes[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        bar->addWidget(m_panes[i]);
    }
    // Pane 0 is where event() writes the action prompts.
    m_panes[0]->setText(kReady);
    // The Scroll Lock state cannot be read portably: the indicator is shown as off.
    m_scrl = new QLabel("SCRL", bar);
    m_scrl->setObjectName("StatusScrl");
    // Disabled so it is drawn greyed out.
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
    // kNoDataSeconds is 5, so this is 5000 ms until SetNoDataTimeout changes it. Because the timer
    // is single-shot, a silent link fires it once, not every 5 seconds.
    m_noDataTimer->setInterval(kNoDataSeconds * 1000);
    connect(m_noDataTimer, &QTimer::timeout, this, &CMainFrame::OnNoData);
}

QRect CMainFrame::ClientRect() const {
    const QWidget* menu = menuWidget();
    int top = 0;
    // A hidden menu bar contributes its size hint, so the result does not depend on whether the
    // window has been shown yet. For a 21-pixel menu in the 865x700 window, the rect is (0, 21,
    // 865, 679), which still includes the toolbar and the status bar.
    if (menu) top = menu->isVisible() ? menu->height() : menu->sizeHint().height();
    return QRect(0, top, width(), height() - top);
}

QLabel* CMainFrame::StatusPane(int index) const {
    // Any index outside 0..2, such as -1 or 3, gives nullptr.
    return index >= 0 && index < 3 ? m_panes[index] : nullptr;
}

void CMainFrame::SetFileSystem(mivora::IFileSystem* fs) {
    // Passing null restores the real file system, and the journal is switched along with it, so
    // both always write through the same one.
    m_fs = fs ? fs : &mivora::RealFileSystem();
    m_journal.SetFileSystem(*m_fs);
}

void CMainFrame::SetPrompts(mivora::IPrompts* prompts) {
    // Passing null restores the real dialogs.
    m_prompts = prompts ? prompts : &m_dialogPrompts;
}

void CMainFrame::SetCommandStates(bool save, bool print, bool undoZoom) {
    m_actSave->setEnabled(save);
    // The save flag governs both File > Save and the key-only standard save. Export CSV ignores
    // the arguments and follows whether the record has rows to export.
    m_actStdSave->setEnabled(save);
    m_actPrint->setEnabled(print);
    m_actUndoZoom->setEnabled(undoZoom);
    m_actExportCsv->setEnabled(mivora::HasExportRows(m_doc.Record()));
}

bool CMainFrame::event(QEvent* e) {
    if (e->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent*>(e)->tip();
        // Handled here and reported as done, so QMainWindow never shows the tip as a temporary
        // status-bar message over the panes and the notice. An empty tip, as when the pointer
        // leaves an item, brings back "Ready".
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
        // Dialogs are windows of their own, so w->window() is the dialog and not this frame. Enter
        // and Escape therefore still work there, for example on the About box's default OK button.
        // Objects that are not widgets pass through unchanged.
        if (w && w->window() == this &&
            (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter)) {
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

// --- Help menu -----------------------------------------------------------------

void CMainFrame::OnHelpContents() {
    // Created once with this window as its parent. The help file is reloaded on every call, and
    // the same viewer is reused.
    if (!m_help) m_help = new mivora::HelpViewer(this);
    m_help->Load(mivora::HelpFilePath());
    m_help->show();
    // Brings an already open viewer to the front.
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
    // Plain text, so the version string is never interpreted as markup.
    text->setTextFormat(Qt::PlainText);
    text->setText(
        QStringLiteral("Mivora Version %1").arg(QLatin1String(mivora::kVersionMajorMinor)));
    text->setObjectName("AboutText");
    text->setGeometry(80, 20, 238, 16);
    auto* ok = new QPushButton("OK", box.get());
    // As the default button, OK is pressed by Enter inside the box.
    ok->setDefault(true);
    ok->setGeometry(356, 14, 100, 28);
    connect(ok, &QPushButton::clicked, box.get(), &QDialog::accept);
    return box;
}

void CMainFrame::OnAbout() {
    std::unique_ptr<QDialog> box = CreateAboutBox();
    // Modal. The box is destroyed when the pointer leaves scope after exec returns.
    box->exec();
}

}  // namespace mivora::ui
