// Files a user wants from the window: Export CSV read back as a spreadsheet
// would, the folder the file dialogs remember, and the F1 and Ctrl+Q keys.
#include <QMenu>
#include <QMenuBar>
#include <QTextBrowser>

#include "../support/Rfc4180Reader.h"
#include "GuiFixture.h"
#include "platform/gui/HelpViewer.h"
#include "record/CsvExport.h"

namespace mivora::ui::test {
namespace {

using CsvRows = std::vector<mivora::test::Row>;

CsvRows ReadCsv(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = f.readAll();
    CsvRows rows;
    if (!mivora::test::ParseCsv(bytes.toStdString(), rows)) return {{"not RFC 4180"}};
    return rows;
}

QMenu* MenuNamed(CMainFrame& frame, const QString& name) {
    for (QAction* a : frame.menuBar()->actions()) {
        if (a->menu() && a->text().remove('&') == name) return a->menu();
    }
    return nullptr;
}

class FilesTest : public FrameFixture {
  protected:
    void SetUp() override {
        FrameFixture::SetUp();
        if (HasFatalFailure()) return;
        m_cwd = QDir::currentPath();
        ASSERT_TRUE(m_work.isValid());
        QDir::setCurrent(m_work.path());
    }
    void TearDown() override {
        QDir::setCurrent(m_cwd);
        FrameFixture::TearDown();
    }
    // A folder of the temporary tree, made on demand.
    QString Folder(const QString& name) {
        QDir(m_dir.path()).mkpath(name);
        return QDir(m_dir.filePath(name)).absolutePath();
    }
    void RecordThree() {
        SwitchOn();
        SendAndWait(234);
        SendAndWait(0, kStatusCelsius | kStatusLogRecord, 8);  // logged, no value
        SendAndWait(125, kStatusNegative);
        m_frame->OnOnOff();
    }

    QTemporaryDir m_work;  // the current folder of the run
    QString m_cwd;
};

TEST_F(FilesTest, ExportCsvWritesTheRecordAsSaveWouldAndReadsBack) {
    QMenu* file = MenuNamed(*m_frame, "File");
    ASSERT_NE(file, nullptr);
    const QList<QAction*> items = file->actions();
    ASSERT_GE(items.indexOf(m_frame->ExportCsvAction()), 0);
    EXPECT_EQ(items.indexOf(m_frame->ExportCsvAction()), items.indexOf(m_frame->OpenAction()) + 1);
    EXPECT_EQ(m_frame->ExportCsvAction()->text().remove('&'), "Export CSV...");
    emit file->aboutToShow();
    EXPECT_FALSE(m_frame->ExportCsvAction()->isEnabled()) << "nothing to export";

    RecordThree();
    emit file->aboutToShow();
    ASSERT_TRUE(m_frame->ExportCsvAction()->isEnabled());
    const QString path = m_dir.filePath("run.csv");
    m_prompts.savePath = path;
    m_frame->ExportCsvAction()->trigger();
    ASSERT_EQ(m_prompts.proposedSaves.size(), 1);
    EXPECT_EQ(QFileInfo(m_prompts.proposedSaves[0]).absolutePath(), m_work.path())
        << "the first time: the current folder";
    EXPECT_TRUE(m_prompts.proposedSaves[0].endsWith(".csv"));
    EXPECT_EQ(m_prompts.filters.last(), "CSV Files (*.csv)");
    EXPECT_TRUE(m_prompts.errors.isEmpty()) << m_prompts.errors.join('\n').toStdString();

    const CsvRows rows = ReadCsv(path);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (mivora::test::Row{"no", "value", "unit", "time", "timestamp"}));
    const char* values[] = {"23.4", "", "-12.5"};
    const char* units[] = {"C", "C", "F"};
    for (std::size_t i = 0; i < 3; ++i) {
        const mivora::test::Row& row = rows[i + 1];
        ASSERT_EQ(row.size(), 5u);
        EXPECT_EQ(row[0], std::to_string(i + 1));
        EXPECT_EQ(row[1], values[i]) << i;
        EXPECT_EQ(row[2], units[i]);
        EXPECT_EQ(row[3], Record().m_strTime[i]);
        // TZ=UTC: the stamp's own date and time, as a spreadsheet reads it.
        EXPECT_EQ(row[4], QDateTime::fromSecsSinceEpoch(Record().m_tTime[i], Qt::UTC)
                              .toString("yyyy-MM-ddTHH:mm:ss")
                              .toStdString());
        EXPECT_EQ(QString::fromStdString(row[3]),
                  View().ListBar().CellText(static_cast<int>(i), 3));
    }
    // Nothing but the CSV file was written.
    EXPECT_EQ(QDir(m_dir.path()).entryList({"*.txt", "*.Mvrlog"}, QDir::Files).size(), 0);
}

TEST_F(FilesTest, ExportCsvOfALoadedFileUsesItsTimeTexts) {
    RecordThree();
    const QString data = m_dir.filePath("run.Mvrlog");
    m_prompts.savePath = data;
    ASSERT_EQ(m_frame->OnSave(), CMainFrame::SaveOutcome::Saved);
    const CsvRows live = [&] {
        m_prompts.savePath = m_dir.filePath("live.csv");
        m_frame->OnExportCsv();
        return ReadCsv(m_dir.filePath("live.csv"));
    }();
    m_frame->OnClearAll();
    m_prompts.openPath = data;
    m_frame->OnOpen();
    ASSERT_EQ(Record().m_bReloaded, 1);
    m_prompts.savePath = m_dir.filePath("loaded.csv");
    m_frame->OnExportCsv();
    const CsvRows loaded = ReadCsv(m_dir.filePath("loaded.csv"));
    ASSERT_EQ(loaded.size(), 4u);
    // The same rows: timestamps made from the time texts match those of the stamps.
    EXPECT_EQ(loaded, live);
}

TEST_F(FilesTest, AFailedExportIsReportedNamingTheFile) {
    RecordThree();
    m_prompts.savePath = m_dir.filePath("no/such/folder/x.csv");
    m_frame->OnExportCsv();
    ASSERT_EQ(m_prompts.errors.size(), 1);
    EXPECT_TRUE(m_prompts.errors[0].contains("x.csv")) << m_prompts.errors[0].toStdString();
    // A cancelled dialog writes nothing and says nothing.
    m_prompts.savePath.clear();
    m_frame->OnExportCsv();
    EXPECT_EQ(m_prompts.errors.size(), 1);
}

TEST_F(FilesTest, DialogsStartInTheLastFolderUsedAcrossRuns) {
    RecordThree();
    // First time: the current folder, for Save and Open alike.
    m_prompts.savePath.clear();
    m_frame->OnSave();
    EXPECT_EQ(QFileInfo(m_prompts.proposedSaves.last()).absolutePath(), m_work.path());
    m_frame->OnOpen();
    EXPECT_EQ(m_prompts.openFolders.last(), m_work.path());

    // Save into a folder: the next dialogs start there.
    const QString saved = Folder("saved");
    m_prompts.savePath = saved + "/a.Mvrlog";
    ASSERT_EQ(m_frame->OnSave(), CMainFrame::SaveOutcome::Saved);
    m_prompts.savePath.clear();
    m_frame->OnExportCsv();
    EXPECT_EQ(QFileInfo(m_prompts.proposedSaves.last()).absolutePath(), saved);
    m_frame->OnOpen();
    EXPECT_EQ(m_prompts.openFolders.last(), saved);
    m_frame->OnStandardOpen();
    EXPECT_EQ(m_prompts.openFolders.last(), saved);

    // Export into another: Save follows it.
    const QString exported = Folder("exported");
    m_prompts.savePath = exported + "/b.csv";
    m_frame->OnExportCsv();
    ASSERT_TRUE(QFile::exists(exported + "/b.csv"));
    m_prompts.savePath.clear();
    m_frame->OnSave();
    EXPECT_EQ(QFileInfo(m_prompts.proposedSaves.last()).absolutePath(), exported);

    // Open from a third: that is where the next Save starts.
    const QString opened = Folder("opened");
    ASSERT_TRUE(QFile::copy(saved + "/a.Mvrlog", opened + "/c.Mvrlog"));
    m_prompts.openPath = opened + "/c.Mvrlog";
    m_frame->OnOpen();
    ASSERT_EQ(Record().m_bReloaded, 1);
    m_prompts.savePath.clear();
    m_frame->OnExportCsv();
    EXPECT_EQ(QFileInfo(m_prompts.proposedSaves.last()).absolutePath(), opened);

    // Kept in the settings file at close, and read by the next run.
    m_prompts.answerYes = false;
    m_frame->close();
    EXPECT_TRUE(ReadSettingsText().contains("[Folders]\nLast=" + opened + "\n"))
        << ReadSettingsText().toStdString();
    CMVDoc doc;
    CMainFrame next(doc);
    EXPECT_EQ(next.LastFolder(), opened);
    // A folder that is gone gives the current folder again.
    ASSERT_TRUE(QDir(opened).removeRecursively());
    EXPECT_EQ(next.LastFolder(), m_work.path());
    EXPECT_TRUE(next.RememberedFolder().isEmpty());
}

TEST_F(FilesTest, F1OpensTheManualCtrlQRunsTheCloseStep) {
    m_frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    EXPECT_EQ(m_frame->ContentsAction()->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(m_frame->ExitAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    QTest::keyClick(m_frame.get(), Qt::Key_F1);
    auto* viewer = m_frame->findChild<mivora::HelpViewer*>();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    // The manual explains the port dialog and the CSV export.
    const QString manual = viewer->Browser()->toPlainText();
    for (const char* part : {"Choosing the meter's port: Tools > Port...",
                             "COM 3 reads from:", "add yourself to the group uucp and log in again",
                             "Export CSV (*.csv)", "no,value,unit,time,timestamp"}) {
        EXPECT_TRUE(manual.contains(part)) << part;
    }
    viewer->close();
    m_frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));

    // Two readings: the close step asks; a cancelled save keeps the window.
    SwitchOn();
    SendAndWait(100);
    SendAndWait(200);
    m_prompts.answerYes = true;
    m_prompts.savePath.clear();
    QTest::keyClick(m_frame.get(), Qt::Key_Q, Qt::ControlModifier);
    ASSERT_EQ(m_prompts.questions.size(), 1);
    EXPECT_EQ(m_prompts.questions[0], "Do you want to save? ");
    EXPECT_TRUE(m_frame->isVisible());
    EXPECT_TRUE(ReadSettingsText().contains("[COMInfo]")) << "the settings are written first";
    // Answered No: the window closes.
    m_prompts.answerYes = false;
    QTest::keyClick(m_frame.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(m_prompts.questions.size(), 2);
    EXPECT_FALSE(m_frame->isVisible());
    EXPECT_FALSE(m_frame->Link().IsOpen());
}

}  // namespace
}  // namespace mivora::ui::test
