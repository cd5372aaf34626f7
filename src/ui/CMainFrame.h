#pragma once
// The program's one top-level window: menus, toolbar, status bar, the serial
// link and the commands of the File and Tools menus. The core's acquisition
// tells it what to redraw; it forwards that to the view's panels.
#include <QAction>
#include <QFont>
#include <QLabel>
#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Settings.h"
#include "meter/Acquisition.h"
#include "platform/FileLock.h"
#include "platform/PortList.h"
#include "platform/SerialLink.h"
#include "platform/gui/Prompts.h"
#include "record/DataFile.h"
#include "record/Journal.h"
#include "record/MeasurementRecord.h"

class QDialog;
class QTimer;
class QToolBar;

namespace mivora {
class HelpViewer;
}

namespace mivora::ui {

class CMVDoc;
class CMVView;
class CNoticeLabel;

extern const char* const kDataFileFilter;  // "DataLogger Files (*.Mvrlog)"

class CMainFrame : public QMainWindow, public mivora::IAcquisitionSink {
    Q_OBJECT
  public:
    enum class SaveOutcome { Saved, Cancelled, Failed };

    // The toolbar's thickness and the status bar's height: the panels are placed
    // as if the toolbar took the top 33 rows of the client area.
    static constexpr int kToolBarHeight = 33;
    static constexpr int kStatusBarHeight = 20;

    // Reads the settings file, builds the bars, the view and its panels.
    explicit CMainFrame(CMVDoc& doc, QWidget* parent = nullptr);
    ~CMainFrame() override;

    mivora::MeterState& State() { return m_state; }
    const mivora::MeterState& State() const { return m_state; }
    const mivora::Acquisition& Acquisition() const { return m_acq; }
    // Runs one step of the acquisition. What it changed is shown once, at its
    // end: the panels have updated themselves, the graph is redrawn and the
    // command states follow.
    void Acquire(const std::function<void(mivora::Acquisition&)>& step);
    CMVView& View() { return *m_view; }
    CMVDoc& Document() { return m_doc; }
    mivora::SerialLink& Link() { return m_comm; }
    // The frame's client area (below the menu bar) in window coordinates.
    QRect ClientRect() const;
    QLabel* StatusPane(int index) const;
    QToolBar* ToolBar() const { return m_toolBar; }

    // Message boxes and file dialogs go through this; tests answer them.
    void SetPrompts(mivora::IPrompts* prompts);
    mivora::IPrompts& Prompts() { return *m_prompts; }
    // Before StartJournal, so the journal goes through it too.
    void SetFileSystem(mivora::IFileSystem* fs);

    // Commands.
    void OnOnOff();
    void OnSelectCom();
    void OnClearScreen();
    void OnClearAll();
    SaveOutcome OnSave();
    void OnOpen();
    void OnStandardNew();
    void OnStandardOpen();
    void OnStandardSave();
    void OnHelpContents();
    void OnAbout();
    // Tools > Port...: maps the current port number to a device for this run and
    // the settings file.
    void OnPortDialog();
    // File > Export CSV...
    void OnExportCsv();
    std::unique_ptr<QDialog> CreateAboutBox();
    // Loads a data file the way the standard open does (no list refill).
    bool OpenDocumentFile(const QString& path, QString& error);
    // Loads a data file as File > Open does, the reading list included.
    bool OpenDataFile(const QString& path, QString& error);
    // The close step's first part: the six settings, in their order.
    void WriteSettingsFile();
    // Says so when the settings file was not read at start (it is not a file, or
    // too large): the defaults apply and the file is left alone at close.
    void ReportUnreadSettingsFile();

    void SetCommandStates(bool save, bool print, bool undoZoom);

    // The device port number `comPort` reads from: the Port dialog's choice of this
    // run, else [COMDevices] of the settings file, else the default.
    QString ComDevice(int comPort) const;
    // The ports the Port dialog lists; nullptr restores the system's.
    void SetPortLister(const mivora::IPortLister* lister);

    // How long an open link may stay without a frame before the notice says so.
    void SetNoDataTimeout(int ms);
    static QString NoDataNotice(const QString& device);

    // The folder the file dialogs start in: the last one used, else the current one.
    QString LastFolder() const;
    // The remembered folder only; empty when none is (or it is gone).
    QString RememberedFolder() const;
    void RememberFolder(const QString& filePath);

    // The commands, for the toolbar, the menus and the tests.
    QAction* SaveAction() const { return m_actSave; }
    QAction* OpenAction() const { return m_actOpen; }
    QAction* PrintAction() const { return m_actPrint; }
    QAction* ExitAction() const { return m_actExit; }
    QAction* SelectComAction() const { return m_actSelectCom; }
    QAction* OnOffAction() const { return m_actOnOff; }
    QAction* UndoZoomAction() const { return m_actUndoZoom; }
    QAction* ClearScreenAction() const { return m_actClearScreen; }
    QAction* ClearAllAction() const { return m_actClearAll; }
    QAction* AboutAction() const { return m_actAbout; }
    QAction* ContentsAction() const { return m_actContents; }
    QAction* StdNewAction() const { return m_actStdNew; }
    QAction* StdOpenAction() const { return m_actStdOpen; }
    QAction* StdSaveAction() const { return m_actStdSave; }
    QAction* PortAction() const { return m_actPort; }
    QAction* ExportCsvAction() const { return m_actExportCsv; }

    // The font the trend graph writes its value labels and reading numbers with:
    // 13 pixels of a monospaced face (GraphTextFont).
    const QFont& GraphFont() const { return m_font; }

    // The colour indices written to the settings file: as read until a list's
    // choice (an index read may be 14 or out of range).
    int BgColorIndex() const { return m_nBgColor; }
    int LineColorIndex() const { return m_nLineColor; }

    // IAcquisitionSink
    void InvalidateArea(mivora::DisplayArea area) override;
    void InvalidateDisplay() override;
    void AppendListRow(const mivora::ListRow& row) override;
    void ClearList() override;
    void ClosePort() override;
    void ShowCapacityMessage(const std::string& text) override;
    void RedrawGraph() override;
    void ReadingCommitted(int index) override;
    void RecordEmptied() override;

    // The recovery journal in the settings folder: offers the readings an unclean
    // end left behind, then journals every committed reading.
    void StartJournal();
    // The first window's journal; later windows number theirs.
    static QString FirstJournalPath();
    // This window's journal; empty before StartJournal or when there is none.
    QString JournalPath() const;

    // Lasting notices in the status bar, beside the readouts.
    enum class Notice { Journal, Link, Count };
    void SetNotice(Notice kind, const QString& text);
    CNoticeLabel* NoticeLabel() const { return m_notice; }

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    // Fixes the toolbar's thickness for its orientation.
    void FitToolBar(Qt::Orientation orientation);
    void CreateStatusBar();
    void RefillList();
    // Rows 1..count of the reading list from one series.
    void FillList(const std::vector<float>& values, const std::vector<std::string>& units,
                  const std::vector<std::string>& times, int count);
    void OnLinkLost(const QString& message);
    void ReportJournalProblem(const QString& reason);
    void KeepDamagedJournal(const std::string& path, const mivora::JournalContents& contents);
    // Reads a data file without showing it; a failure is reported.
    bool ReadDataFile(const QString& path, mivora::DataFileContents& contents);
    // Reads a data file without showing it or reporting a failure.
    bool LoadFile(const QString& path, mivora::DataFileContents& contents, QString& error);
    // Unsaved readings would be lost to what replaces them: asks, and saves on Yes.
    // False when the user cancels or the save does not happen.
    bool MayReplaceRecord();
    // Puts a read data file on the screen (graph, panel, and the list when asked).
    void ShowLoadedFile(const mivora::DataFileContents& contents, bool fillList);
    void ReadLastFolder();
    void ReportOpenFailure(const mivora::SerialOpenResult& result);
    void WatchForData();
    void StopWatchingForData();
    void OnNoData();
    // A change the acquisition reported: shown now, or at the end of its step.
    void MarkChanged(bool graph);
    void ShowChanges();

    CMVDoc& m_doc;
    QAction* m_actSave = nullptr;
    QAction* m_actOpen = nullptr;
    QAction* m_actPrint = nullptr;
    QAction* m_actExit = nullptr;
    QAction* m_actSelectCom = nullptr;
    QAction* m_actOnOff = nullptr;
    QAction* m_actUndoZoom = nullptr;
    QAction* m_actClearScreen = nullptr;
    QAction* m_actClearAll = nullptr;
    QAction* m_actAbout = nullptr;
    QAction* m_actContents = nullptr;
    QAction* m_actStdNew = nullptr;
    QAction* m_actStdOpen = nullptr;
    QAction* m_actStdSave = nullptr;
    QAction* m_actPort = nullptr;
    QAction* m_actExportCsv = nullptr;
    QFont m_font;
    int m_nBgColor = 14;
    int m_nLineColor = 2;
    mivora::MeterState m_state;
    mivora::SystemClock m_clock;
    mivora::Acquisition m_acq;
    mivora::SerialLink m_comm;
    mivora::DialogPrompts m_dialogPrompts;
    mivora::IPrompts* m_prompts = &m_dialogPrompts;
    mivora::IFileSystem* m_fs = nullptr;
    QToolBar* m_toolBar = nullptr;
    QLabel* m_panes[3] = {nullptr, nullptr, nullptr};
    QLabel* m_scrl = nullptr;
    CMVView* m_view = nullptr;
    mivora::HelpViewer* m_help = nullptr;
    mivora::FileLock m_journalLock;
    mivora::Journal m_journal;
    bool m_bJournalWarned = false;
    QString m_notices[static_cast<int>(Notice::Count)];
    std::map<int, QString> m_portMap;  // chosen in the Port dialog during this run
    mivora::SystemPortLister m_systemPorts;
    const mivora::IPortLister* m_portLister = &m_systemPorts;
    CNoticeLabel* m_notice = nullptr;
    QTimer* m_noDataTimer = nullptr;
    std::uint64_t m_nFramesSeen = 0;
    static constexpr int kNoDataSeconds = 5;
    int m_nAcquiring = 0;  // nested Acquire steps under way
    bool m_bChangePending = false;
    bool m_bGraphPending = false;
    QString m_lastFolder;
    std::string m_settingsRefused;  // why the settings file was not read; empty when it was
};

}  // namespace mivora::ui
