// The recovery journal of the window: readings committed before an unclean end
// are offered at the next start; a clean close leaves nothing to recover.
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QStatusTipEvent>
#include <QTest>

#include "GuiFixture.h"
#include "support/MemoryFileSystem.h"
#include "ui/CMivoraApp.h"
#include "ui/CNoticeLabel.h"

namespace mivora::ui::test {
namespace {

class JournalWindowTest : public FrameFixture {
  protected:
    // Records readings with the journal on, then ends without the close step,
    // as a kill or a crash would: the window is simply gone.
    void RecordAndVanish(const std::vector<int>& raws) {
        m_frame->StartJournal();
        SwitchOn();
        for (int raw : raws) SendAndWait(raw);
        ASSERT_EQ(Record().m_nTotalCount, static_cast<int>(raws.size()));
        m_frame.reset();
        m_doc.reset();
        ASSERT_TRUE(QFileInfo::exists(CMainFrame::FirstJournalPath()));
    }
};

TEST_F(JournalWindowTest, YesRestoresEveryCommittedReadingAfterAnUncleanEnd) {
    RecordAndVanish({234, 250, 1017});
    ScriptedPrompts prompts;
    prompts.answerYes = true;
    CMivoraApp app;
    ASSERT_TRUE(app.InitInstance({}, &prompts));
    ASSERT_EQ(prompts.questions.size(), 1);
    EXPECT_TRUE(prompts.questions[0].startsWith("Recover 3 readings ("));
    EXPECT_TRUE(prompts.questions[0].endsWith(") of an interrupted recording? No discards them."));
    const MeasurementRecord& r = app.Document().Record();
    ASSERT_EQ(r.m_nTotalCount, 3);
    EXPECT_EQ(r.m_nScreenCount, 3);
    EXPECT_FLOAT_EQ(r.m_fValue[0], 23.4f);
    EXPECT_FLOAT_EQ(r.m_fValue[2], 101.7f);
    EXPECT_FLOAT_EQ(r.m_fScreenValue[1], 25.0f);
    EXPECT_EQ(r.m_strUnit[2], "C");
    EXPECT_EQ(app.MainFrame()->View().ListBar().RowCount(), 3);
    // The panel and a Save show what the readings hold, as recover writes them.
    const MeterState& s = app.MainFrame()->State();
    EXPECT_EQ(s.m_strMaxText, "101.7");
    EXPECT_EQ(s.m_strMinText, "23.4");
    EXPECT_FLOAT_EQ(s.m_fDisplayMax, 101.7f);
    EXPECT_EQ(s.m_strUnitText, "C");
    EXPECT_TRUE(r.m_bUnsaved);
    prompts.savePath = m_dir.filePath("recovered.Mvrlog");
    ASSERT_EQ(app.MainFrame()->OnSave(), CMainFrame::SaveOutcome::Saved);
    DataFileContents c;
    ASSERT_TRUE(LoadDataFile(RealFileSystem(), prompts.savePath.toStdString(), c).ok);
    EXPECT_EQ(c.maxText, "101.7");
    EXPECT_EQ(c.minText, "23.4");
    EXPECT_FLOAT_EQ(c.displayMin, 23.4f);
    // The restored readings stay journaled: a second unclean end keeps them.
    app.MainFrame()->hide();
}

TEST_F(JournalWindowTest, NoDiscardsTheJournal) {
    RecordAndVanish({100, 200});
    {
        ScriptedPrompts prompts;  // answers No
        CMivoraApp app;
        ASSERT_TRUE(app.InitInstance({}, &prompts));
        ASSERT_EQ(prompts.questions.size(), 1);
        EXPECT_EQ(app.Document().Record().m_nTotalCount, 0);
    }
    ScriptedPrompts again;
    CMivoraApp app;
    ASSERT_TRUE(app.InitInstance({}, &again));
    EXPECT_TRUE(again.questions.isEmpty()) << "a discarded journal is not offered twice";
}

TEST_F(JournalWindowTest, CleanCloseRemovesTheJournalAndClearAllEmptiesIt) {
    m_frame->StartJournal();
    SwitchOn();
    SendAndWait(300);
    SendAndWait(310);
    m_frame->OnClearAll();
    SendAndWait(320);
    JournalContents c;
    std::string error;
    ASSERT_TRUE(ReadJournal(CMainFrame::FirstJournalPath().toStdString(), c, error)) << error;
    ASSERT_EQ(c.entries.size(), 1u) << "Clear All empties the journal";
    EXPECT_FLOAT_EQ(c.entries[0].value, 32.0f);
    m_frame->close();  // the save question is answered No
    EXPECT_FALSE(QFileInfo::exists(CMainFrame::FirstJournalPath()));
}

// Two windows on one settings folder, as two users of one account might run them.
TEST_F(JournalWindowTest, ASecondWindowKeepsItsOwnJournalAndNeverTouchesTheFirsts) {
    m_frame->StartJournal();
    EXPECT_EQ(m_frame->JournalPath(), CMainFrame::FirstJournalPath());
    SwitchOn();
    for (int raw : {100, 200, 300}) SendAndWait(raw);

    {
        ScriptedPrompts prompts;
        prompts.answerYes = true;  // would recover anything it were offered
        CMVDoc doc;
        CMainFrame second(doc);
        second.SetPrompts(&prompts);
        second.StartJournal();
        EXPECT_TRUE(prompts.questions.isEmpty()) << "a live journal is never offered";
        EXPECT_TRUE(second.JournalPath().endsWith("/recording-2.journal"))
            << second.JournalPath().toStdString();
        EXPECT_EQ(doc.Record().m_nTotalCount, 0);
        second.close();
    }
    // The second window's close left the first window's journal whole.
    SendAndWait(400);
    JournalContents c;
    std::string error;
    ASSERT_TRUE(ReadJournal(CMainFrame::FirstJournalPath().toStdString(), c, error)) << error;
    EXPECT_EQ(c.entries.size(), 4u);
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath("recording-2.journal")));

    // Killed, the first window's readings are offered to the next start, once.
    m_frame.reset();
    m_doc.reset();
    ScriptedPrompts prompts;
    prompts.answerYes = true;
    CMivoraApp app;
    ASSERT_TRUE(app.InitInstance({}, &prompts));
    ASSERT_EQ(prompts.questions.size(), 1);
    EXPECT_TRUE(prompts.questions[0].startsWith("Recover 4 readings ("))
        << prompts.questions[0].toStdString();
    EXPECT_EQ(app.Document().Record().m_nTotalCount, 4);
    app.MainFrame()->hide();
}

TEST_F(JournalWindowTest, ADamagedJournalGivesEveryIntactReadingAndKeepsACopy) {
    // 600 readings with one flipped bit in the 101st.
    std::vector<std::uint8_t> bytes(kJournalSignature,
                                    kJournalSignature + sizeof kJournalSignature);
    std::size_t at = 0, size = 0;
    for (int i = 0; i < 600; ++i) {
        const std::vector<std::uint8_t> e =
            EncodeJournalEntry({static_cast<float>(i), 1700000000 + i, "C", "11-14-23/22:13:20"});
        if (i == 100) {
            at = bytes.size();
            size = e.size();
        }
        bytes.insert(bytes.end(), e.begin(), e.end());
    }
    bytes[at + 6] ^= 0x10;
    const QString journal = CMainFrame::FirstJournalPath();
    {
        QFile f(journal);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    }
    m_prompts.answerYes = true;
    m_frame->StartJournal();
    ASSERT_EQ(m_prompts.questions.size(), 1);
    EXPECT_TRUE(m_prompts.questions[0].startsWith("Recover 599 readings ("));
    EXPECT_EQ(Record().m_nTotalCount, 599);
    EXPECT_FLOAT_EQ(Record().m_fValue[100], 101.0f);
    EXPECT_EQ(View().ListBar().RowCount(), 599);
    // The damaged journal is kept; the window goes on in a clean one.
    QFile damaged(journal + ".damaged");
    ASSERT_TRUE(damaged.open(QIODevice::ReadOnly));
    EXPECT_EQ(damaged.size(), static_cast<qint64>(bytes.size()));
    ASSERT_EQ(m_prompts.notices.size(), 1);
    EXPECT_TRUE(m_prompts.notices[0].contains(QString("%1 damaged bytes skipped").arg(size)))
        << m_prompts.notices[0].toStdString();
    JournalContents c;
    std::string error;
    ASSERT_TRUE(ReadJournal(journal.toStdString(), c, error)) << error;
    EXPECT_EQ(c.entries.size(), 599u);
    EXPECT_EQ(c.skippedBytes, 0u);
    EXPECT_EQ(c.damagedBytes, 0u);
}

TEST_F(JournalWindowTest, AJournalThatCannotBeWrittenNeverStopsTheRecording) {
    mivora::test::MemoryFileSystem disk;
    m_frame->SetFileSystem(&disk);
    m_frame->StartJournal();
    ASSERT_TRUE(m_frame->NoticeLabel()->text().isEmpty());
    disk.failOps["append"] = "No space left on device";
    SwitchOn();
    for (int raw : {100, 200, 300}) SendAndWait(raw);
    EXPECT_EQ(Record().m_nTotalCount, 3);
    EXPECT_EQ(View().ListBar().RowCount(), 3);
    // No box stopped anything; one message that stays out of the way, and a lasting
    // notice that menu prompts do not write over.
    EXPECT_TRUE(m_prompts.errors.isEmpty()) << m_prompts.errors.join("\n").toStdString();
    ASSERT_EQ(m_prompts.notices.size(), 1);
    EXPECT_TRUE(m_prompts.notices[0].contains("No space left on device"));
    QLabel* notice = m_frame->NoticeLabel();
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(notice->text().contains("No space left on device"));
    QStatusTipEvent tip("Open a data file for viewing");
    QCoreApplication::sendEvent(m_frame.get(), &tip);
    EXPECT_TRUE(notice->text().contains("No space left on device"));
    EXPECT_EQ(m_frame->StatusPane(0)->text(), "Open a data file for viewing");
}

TEST_F(JournalWindowTest, APipeInTheJournalsPlaceIsRefusedAndRecordingGoesOn) {
    const QByteArray fifo = QFile::encodeName(CMainFrame::FirstJournalPath());
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    m_frame->StartJournal();  // returns at once: nothing opens the pipe for good
    EXPECT_TRUE(m_frame->JournalPath().isEmpty());
    ASSERT_EQ(m_prompts.notices.size(), 1);
    EXPECT_TRUE(m_prompts.notices[0].contains("not a regular file"))
        << m_prompts.notices[0].toStdString();
    SwitchOn();
    SendAndWait(100);
    EXPECT_EQ(Record().m_nTotalCount, 1);
    EXPECT_TRUE(m_frame->NoticeLabel()->text().contains("No recovery journal"));
    m_frame->close();
    struct stat st {};
    ASSERT_EQ(::stat(fifo.constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe is left alone";
}

TEST_F(JournalWindowTest, TheJournalGoesOnlyAfterTheSavedFilesAreOnTheDisk) {
    mivora::test::MemoryFileSystem disk;
    disk.failOps["syncdir"] = "Input/output error";
    m_frame->SetFileSystem(&disk);
    m_frame->StartJournal();
    const std::string journal = m_frame->JournalPath().toStdString();
    SwitchOn();
    SendAndWait(100);
    SendAndWait(200);
    m_prompts.answerYes = true;
    m_prompts.savePath = "/data/run.Mvrlog";
    // A save that cannot be made durable keeps the window, and the journal with it.
    EXPECT_FALSE(m_frame->close());
    EXPECT_EQ(disk.Count("remove " + journal), 0u);
    EXPECT_EQ(m_prompts.errors.size(), 1);

    disk.failOps.clear();
    disk.log.clear();
    EXPECT_TRUE(m_frame->close());
    const std::size_t renamed = disk.IndexOf("rename /data/run.Mvrlog.tmp");
    const std::size_t synced = disk.IndexOf("syncdir /data");
    const std::size_t removed = disk.IndexOf("remove " + journal);
    ASSERT_LT(renamed, disk.log.size());
    EXPECT_LT(disk.IndexOf("sync /data/run.Mvrlog.tmp"), renamed);
    EXPECT_LT(renamed, synced);
    ASSERT_LT(removed, disk.log.size());
    EXPECT_LT(synced, removed);
}

}  // namespace
}  // namespace mivora::ui::test
