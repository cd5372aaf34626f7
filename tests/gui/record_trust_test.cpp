// The window never shows, lists or saves a reading or an extreme that the meter
// did not send for this record, and never drops unsaved readings without asking.
#include <QFile>
#include <QScreen>

#include "GuiFixture.h"
#include "record/DataFile.h"

namespace mivora::ui::test {
namespace {

// What reached the screen under `w`: the top-level window's backing store, which
// keeps stale pixels that a fresh grab() would paint over.
QImage OnScreen(QWidget& w) {
    QWidget* top = w.window();
    const QPoint at = w.mapTo(top, QPoint(0, 0));
    return top->screen()->grabWindow(top->winId(), at.x(), at.y(), w.width(), w.height()).toImage();
}

// Loads the file through the real file system. A failed load records a non-fatal failure with the
// loader's error but still returns whatever `c` holds, so the caller's own checks still run and
// report.
DataFileContents ReadBack(const QString& path) {
    DataFileContents c;
    const FileResult r = LoadDataFile(RealFileSystem(), path.toStdString(), c);
    EXPECT_TRUE(r.ok) << r.error;
    return c;
}

// Writes a data file whose MAX and MIN texts come from the arguments and not from `values`, so a
// test can give a file extremes that its readings do not bear. Every reading is in C.
void WriteDataFile(const QString& path, const std::vector<float>& values,
                   const std::string& maxText, const std::string& minText) {
    MeasurementRecord r;
    MeterState panel;
    for (std::size_t i = 0; i < values.size(); ++i) {
        r.m_fValue[i] = values[i];
        r.m_strUnit[i] = "C";
        // The last digit of the time cycles with the index: reading 12 gets "12-12-26/13:01:22".
        r.m_strTime[i] = "12-12-26/13:01:2" + std::to_string(i % 10);
    }
    // Only the total count is set; the screen copy of the record stays empty.
    r.m_nTotalCount = static_cast<int>(values.size());
    panel.m_strMaxText = maxText;
    panel.m_strMinText = minText;
    // The extremes are taken from the panel state, so they must be set on `panel` before encoding.
    const std::vector<std::uint8_t> bytes = EncodeDataFile(r, panel);
    QFile f(path);
    // ASSERT in a void helper returns from the helper only; the calling test goes on and fails at
    // its own open.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

class RecordTrustTest : public FrameFixture {
  protected:
    // COM4 reaches the same meter, so Select COM and On/Off reopen the line.
    QString ExtraSettings() const override {
        return QString("COM4=%1\n").arg(QString::fromStdString(m_pty.SlavePath()));
    }
    void WriteBytes(const std::uint8_t* p, std::size_t n) {
        std::string error;
        ASSERT_TRUE(m_pty.Write(p, n, error)) << error;
    }
    // Texts of one list column, top row first. Column 0 holds the row number ("4000") and column 1
    // the reading ("100.0").
    QStringList ListColumn(int column) {
        QStringList out;
        for (int r = 0; r < View().ListBar().RowCount(); ++r)
            out << View().ListBar().CellText(r, column);
        return out;
    }
};

TEST_F(RecordTrustTest, HalfAFrameBeforeTheLinkWasReopenedIsNeverCompleted) {
    // Off then On, and Select COM then On/Off: both reopen the port mid-frame.
    const std::vector<std::function<void()>> reopen = {
        [&] {
            m_frame->OnOnOff();
            m_frame->OnOnOff();
        },
        [&] {
            m_frame->OnSelectCom();
            m_frame->OnOnOff();
        },
    };
    for (std::size_t k = 0; k < reopen.size(); ++k) {
        SCOPED_TRACE(k);
        // Each pass starts from an empty record, so the expected list below holds only this pass's
        // readings.
        m_frame->OnClearAll();
        State().m_nComPort = 3;
        SwitchOn();
        // Raw values are tenths: 1000 is shown as 100.0.
        SendAndWait(1000);  // 100.0
        // The two frames differ only in their raw value (255 and 256). Joining head's first five
        // bytes to other's last five would make a frame that the meter never sent.
        const RawFrame head = EncodeMeterFrame(0, 95, 255, kStatusCelsius);
        const RawFrame other = EncodeMeterFrame(0, 95, 256, kStatusCelsius);
        WriteBytes(head.data(), 5);
        ASSERT_TRUE(
            WaitFor([&] { return m_frame->Acquisition().Assembler().PendingBytes() == 5; }));
        // Baseline, so the later check counts only the bytes dropped by this pass.
        const std::uint64_t dropped = m_frame->Acquisition().Assembler().DroppedBytes();
        reopen[k]();
        ASSERT_TRUE(State().m_bOnLine) << m_prompts.errors.join("\n").toStdString();
        // The orphan tail. If the assembler had kept the head across the reopen, the two halves
        // would be joined into a reading.
        WriteBytes(other.data() + 5, 5);
        SendAndWait(257);
        QTest::qWait(50);
        // Only the two whole frames are listed: 1000 and then 257, with nothing in between.
        EXPECT_EQ(ListColumn(1), QStringList({"100.0", "25.7"}));
        EXPECT_EQ(Record().m_nTotalCount, 2);
        // Ten bytes are dropped: the five pending head bytes discarded by the reopen and the five
        // tail bytes that start no valid frame.
        EXPECT_EQ(m_frame->Acquisition().Assembler().DroppedBytes(), dropped + 10);
        // Switches off, so the next pass's SwitchOn opens the port afresh.
        m_frame->OnOnOff();
    }
}

TEST_F(RecordTrustTest, HalfAFrameIsDroppedWhenTheDeviceIsLost) {
    SwitchOn();
    SendAndWait(1000);
    const RawFrame head = EncodeMeterFrame(0, 95, 255, kStatusCelsius);
    WriteBytes(head.data(), 5);
    ASSERT_TRUE(WaitFor([&] { return m_frame->Acquisition().Assembler().PendingBytes() == 5; }));
    const std::uint64_t dropped = m_frame->Acquisition().Assembler().DroppedBytes();
    // Closing the terminal side ends the line while five bytes of a frame are pending.
    m_pty.Close();  // the cable pulled mid-frame
    ASSERT_TRUE(WaitFor([&] { return !State().m_bOnLine; }));
    EXPECT_EQ(m_frame->Acquisition().Assembler().PendingBytes(), 0u);
    // The five pending bytes are counted as dropped, and the count stays at the single whole
    // reading.
    EXPECT_EQ(m_frame->Acquisition().Assembler().DroppedBytes(), dropped + 5);
    EXPECT_EQ(Record().m_nTotalCount, 1);
}

TEST_F(RecordTrustTest, FramesInTheReadThatFilledTheRecordChangeNothing) {
    MeasurementRecord& r = Record();
    // 3999 readings cycling 10.0 to 19.0, one short of a full record, with extremes to match: max
    // 19.0, min 10.0.
    for (int i = 0; i < 3999; ++i) {
        r.m_fValue[i] = r.m_fScreenValue[i] = 10.0f + static_cast<float>(i % 10);
        r.m_strUnit[i] = r.m_strScreenUnit[i] = "C";
        r.m_strTime[i] = r.m_strScreenTime[i] = "12-12-26/13:00:00";
    }
    r.m_nTotalCount = r.m_nScreenCount = 3999;
    r.m_fMax = 19.0f;
    r.m_fMin = 10.0f;
    SwitchOn();
    // The 4000th reading, 400.0, then a higher one, a refused logged entry and a
    // lower one in other units, all in one write.
    std::vector<std::uint8_t> burst;
    // After 4000 (400.0) come 4005 (400.5, in mode 1 with emissivity 80), a logged entry in mode
    // 8, and 3000 without the Celsius flag (a negative reading in F). None of the last three may
    // touch the record or the panel.
    for (const RawFrame& f :
         {EncodeMeterFrame(0, 95, 4000, kStatusCelsius),
          EncodeMeterFrame(1, 80, 4005, kStatusCelsius),
          EncodeMeterFrame(8, 95, 9999, kStatusCelsius | kStatusLogRecord | kStatusLogHasValue),
          EncodeMeterFrame(0, 95, 3000, kStatusNegative)})
        burst.insert(burst.end(), f.begin(), f.end());
    WriteBytes(burst.data(), burst.size());
    // Waits for the inform prompt, which comes only after the burst has been read.
    ASSERT_TRUE(WaitFor([&] { return !m_prompts.informs.isEmpty(); }));
    QTest::qWait(50);
    EXPECT_EQ(r.m_nTotalCount, 4000);
    const int last = View().ListBar().RowCount() - 1;
    EXPECT_EQ(View().ListBar().CellText(last, 0), "4000");
    EXPECT_EQ(View().ListBar().CellText(last, 1), "400.0");
    // MAX is 400.0 and not 400.5, and MIN stays 10.0 and not the later negative reading. Mode EMS
    // and unit C come from the 4000th frame, not the last.
    EXPECT_EQ(State().m_strMaxText, "400.0");
    EXPECT_EQ(State().m_strMinText, "10.0");
    EXPECT_EQ(State().m_strReading, "400.0");
    EXPECT_EQ(State().m_strMode, "EMS");
    EXPECT_EQ(State().m_strUnitText, "C");

    const QString path = m_dir.filePath("full.Mvrlog");
    m_prompts.savePath = path;
    // The saved file carries the same 4000 readings and extremes as the screen.
    ASSERT_EQ(m_frame->OnSave(), CMainFrame::SaveOutcome::Saved);
    const DataFileContents c = ReadBack(path);
    EXPECT_EQ(c.count, 4000);
    EXPECT_EQ(c.maxText, "400.0");
    EXPECT_EQ(c.minText, "10.0");
    EXPECT_FLOAT_EQ(c.displayMax, 400.0f);
}

TEST_F(RecordTrustTest, ListAfterOpenShowsOnlyTheExactMarkerAsMissing) {
    const QString path = m_dir.filePath("marks.Mvrlog");
    // The texts "6553.5" and "-0.0" sit next to the marker value 3000.0, so a loose comparison or
    // a formatting rule would give itself away.
    WriteDataFile(path, {3000.0f, 3000.5f, 6553.5f, -0.0f, 2999.9f}, "6553.5", "-0.0");
    m_prompts.openPath = path;
    m_frame->OnOpen();
    ASSERT_TRUE(m_prompts.errors.isEmpty()) << m_prompts.errors.join("").toStdString();
    // Only exactly 3000.0 becomes "----". Its neighbours 3000.5 and 2999.9, and also 6553.5 and
    // negative zero, are listed as stored.
    EXPECT_EQ(ListColumn(1), QStringList({"----", "3000.5", "6553.5", "-0.0", "2999.9"}));
}

TEST_F(RecordTrustTest, AFreshRecordAfterAnOpenSavesItsOwnExtremes) {
    SwitchOn();
    // 99.0 and 20.0 are held unsaved when the file is opened.
    SendAndWait(990);
    SendAndWait(200);
    const QString loaded = m_dir.filePath("loaded.Mvrlog");
    WriteDataFile(loaded, {123.4f, 50.0f}, "123.4", "50.0");
    m_prompts.openPath = loaded;
    // No: the held readings are given up without saving.
    m_prompts.threeWayAnswer = IPrompts::Answer::No;
    m_frame->OnOpen();
    EXPECT_EQ(State().m_strMaxText, "123.4") << "the loaded file's while it is shown";

    // A live 25.0 starts a new record. Its extremes must come from this reading alone, not from
    // the loaded 123.4 or the earlier 99.0 and 20.0.
    SendAndWait(250);
    EXPECT_EQ(Record().m_nTotalCount, 1);
    EXPECT_EQ(State().m_strMaxText, "25.0");
    EXPECT_EQ(State().m_strMinText, "25.0");
    const QString path = m_dir.filePath("fresh.Mvrlog");
    m_prompts.savePath = path;
    ASSERT_EQ(m_frame->OnSave(), CMainFrame::SaveOutcome::Saved);
    const DataFileContents c = ReadBack(path);
    // The saved texts and the display extremes both show the new record's own 25.0.
    EXPECT_EQ(c.maxText, "25.0");
    EXPECT_EQ(c.minText, "25.0");
    EXPECT_FLOAT_EQ(c.displayMax, 25.0f);
    EXPECT_FLOAT_EQ(c.displayMin, 25.0f);
}

TEST_F(RecordTrustTest, TheCloseStepRightAfterAnOpenSavesTheRecordHeldBefore) {
    SwitchOn();
    // Readings 50.0 and 60.0 are held when the file is opened.
    SendAndWait(500);
    SendAndWait(600);
    const QString loaded = m_dir.filePath("loaded.Mvrlog");
    WriteDataFile(loaded, {123.4f}, "123.4", "123.4");
    m_prompts.openPath = loaded;
    m_prompts.threeWayAnswer = IPrompts::Answer::No;
    m_frame->OnOpen();
    // The loaded file is now shown in place of the held record.
    ASSERT_EQ(Record().m_bReloaded, 1);

    const QString path = m_dir.filePath("before.Mvrlog");
    m_prompts.savePath = path;
    // Yes on close with a save path: the close step saves, and close() returns true.
    m_prompts.answerYes = true;
    EXPECT_TRUE(m_frame->close());
    const DataFileContents c = ReadBack(path);
    // The close step writes the two readings held before the open, with their own extremes, not
    // the shown file's 123.4.
    ASSERT_EQ(c.count, 2);
    EXPECT_FLOAT_EQ(c.values[1], 60.0f);
    EXPECT_EQ(c.maxText, "60.0");
    EXPECT_EQ(c.minText, "50.0");
}

TEST_F(RecordTrustTest, MaxAppearsOnTheScreenWhenOnlyItsTextChanged) {
    SwitchOn();
    SendAndWait(500);
    m_frame->OnClearAll();
    QTest::qWait(50);
    // Panel pixels of the MAX text. Right after Clear All this box is entirely white.
    const QRect maxBox(641, 73, 208, 35);
    ASSERT_EQ(CountColour(OnScreen(View().DisplayBar()), maxBox, Qt::white),
              maxBox.width() * maxBox.height());
    // -150.0: the maximum stays at its start, -100.0, and its text appears.
    SendAndWait(1500, kStatusCelsius | kStatusNegative);
    QTest::qWait(50);
    EXPECT_EQ(State().m_strMaxText, "-100.0");
    const QImage screen = OnScreen(View().DisplayBar());
    // More than 20 black pixels mean the text "-100.0" was actually drawn on screen, even though
    // the maximum's value did not change.
    EXPECT_GT(CountColour(screen, maxBox, Qt::black), 20);
    // What reached the screen is what a full repaint shows.
    const QImage fresh = View().DisplayBar().grab().toImage();
    // Compared against the backing store, which keeps stale pixels where a partial redraw was
    // skipped.
    EXPECT_EQ(screen.copy(maxBox), fresh.copy(maxBox));
}

TEST_F(RecordTrustTest, OpenAsksBeforeUnsavedReadingsWouldBeDiscarded) {
    const QString other = m_dir.filePath("other.Mvrlog");
    WriteDataFile(other, {1.0f, 2.0f, 3.0f}, "3.0", "1.0");
    m_prompts.openPath = other;
    SwitchOn();
    SendAndWait(100);
    SendAndWait(200);

    // Cancel: nothing is loaded, nothing saved.
    m_prompts.threeWayAnswer = IPrompts::Answer::Cancel;
    m_frame->OnOpen();
    // Exactly one question, asked with this text.
    EXPECT_EQ(m_prompts.questions, QStringList({"Do you want to save? "}));
    EXPECT_EQ(Record().m_bReloaded, 0);
    EXPECT_EQ(ListColumn(1), QStringList({"10.0", "20.0"}));
    EXPECT_TRUE(m_prompts.proposedSaves.isEmpty());

    // Yes, then the save dialog is cancelled: the Open is cancelled too.
    m_prompts.threeWayAnswer = IPrompts::Answer::Yes;
    m_frame->OnOpen();
    // The save is proposed once. With no save made, the record stays as it was.
    EXPECT_EQ(m_prompts.proposedSaves.size(), 1);
    EXPECT_EQ(Record().m_bReloaded, 0);

    // Yes with a failing save: cancelled, and the failure is reported.
    m_prompts.savePath = m_dir.filePath("no/such/folder/x.Mvrlog");
    m_frame->OnOpen();
    EXPECT_EQ(m_prompts.errors.size(), 1);
    EXPECT_EQ(Record().m_bReloaded, 0);

    // Yes and saved: then the file is shown.
    const QString saved = m_dir.filePath("saved.Mvrlog");
    m_prompts.savePath = saved;
    m_frame->OnOpen();
    // The two held readings were saved before the file replaced them.
    EXPECT_EQ(ReadBack(saved).count, 2);
    EXPECT_EQ(Record().m_bReloaded, 1);
    EXPECT_EQ(ListColumn(1), QStringList({"1.0", "2.0", "3.0"}));

    // Nothing unsaved now: no question.
    m_prompts.questions.clear();
    m_frame->OnOpen();
    EXPECT_TRUE(m_prompts.questions.isEmpty());

    // No: the file is shown, the readings go with the next frame.
    SendAndWait(300);
    ASSERT_TRUE(Record().m_bUnsaved);
    m_prompts.threeWayAnswer = IPrompts::Answer::No;
    m_frame->OnOpen();
    EXPECT_EQ(m_prompts.questions.size(), 1);
    // The file is shown at once. The unsaved readings stay held until the next frame arrives.
    EXPECT_EQ(Record().m_bReloaded, 1);
    EXPECT_EQ(ListColumn(1), QStringList({"1.0", "2.0", "3.0"})) << "the list shows the file";
}

TEST_F(RecordTrustTest, CloseAsksForASingleUnsavedReadingButNotForASavedRecord) {
    SwitchOn();
    SendAndWait(100);
    // Answering No lets the window close without saving.
    m_prompts.answerYes = false;
    EXPECT_TRUE(m_frame->close());
    EXPECT_EQ(m_prompts.questions, QStringList({"Do you want to save? "}));

    // Shows the window again so that the same frame can be closed a second time.
    m_frame->show();
    m_prompts.questions.clear();
    m_prompts.savePath = m_dir.filePath("one.Mvrlog");
    ASSERT_EQ(m_frame->OnSave(), CMainFrame::SaveOutcome::Saved);
    // Once saved, nothing is unsaved, so close asks no question.
    EXPECT_TRUE(m_frame->close());
    EXPECT_TRUE(m_prompts.questions.isEmpty());
}

}  // namespace
}  // namespace mivora::ui::test
