// The window where a file is expected but something else is there (a named pipe,
// a device, a file far too large), and what it says when a link or a save fails.
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../support/NonRegularFiles.h"
#include "GuiFixture.h"
#include "platform/SerialLink.h"
#include "ui/CMivoraApp.h"

namespace mivora::ui::test {
namespace {

namespace stdfs = std::filesystem;

using OddFiles = FrameFixture;

// The same pipe goes through both the menu Open and the standard open. Each route must give
// exactly one error naming the pipe, and must leave the one reading already on screen in place:
// one row, one screen count, and no reload flag.
TEST_F(OddFiles, OpenRefusesAPipeAtOnce) {
    SwitchOn();
    SendAndWait(100);
    testsupport::GuardedFifo fifo(m_dir.filePath("pipe.Mvrlog").toStdString());
    ASSERT_TRUE(fifo.Made());
    for (const bool standard : {false, true}) {
        SCOPED_TRACE(standard ? "standard open" : "Open");
        // Errors are cleared on each pass, so the count of one is checked per route and not summed
        // over both.
        m_prompts.errors.clear();
        m_prompts.openPath = QString::fromStdString(fifo.Path());
        if (standard) {
            m_frame->OnStandardOpen();
        } else {
            m_frame->OnOpen();
        }
        ASSERT_EQ(m_prompts.errors.size(), 1);
        EXPECT_TRUE(m_prompts.errors[0].contains(m_prompts.openPath + ": it is a named pipe"))
            << m_prompts.errors[0].toStdString();
        EXPECT_EQ(View().ListBar().RowCount(), 1);
        EXPECT_EQ(Record().m_nScreenCount, 1);
        EXPECT_EQ(Record().m_bReloaded, 0);
    }
    // This is checked once after both routes, so a blocking attempt by either route fails the
    // test.
    EXPECT_FALSE(fifo.Blocked());
}

TEST_F(OddFiles, AFailedSaveNamesTheChosenFile) {
    SwitchOn();
    SendAndWait(100);
    // The listing would go first; the user chose the data file's name.
    m_prompts.savePath = m_dir.filePath("no/such/folder/x.Mvrlog");
    EXPECT_EQ(m_frame->OnSave(), CMainFrame::SaveOutcome::Failed);
    ASSERT_EQ(m_prompts.errors.size(), 1);
    const QString& text = m_prompts.errors[0];
    EXPECT_TRUE(text.contains(m_prompts.savePath)) << text.toStdString();
    EXPECT_TRUE(text.contains("No such file or directory")) << text.toStdString();
    // The message must point at the path the user typed, not at any other file the save writes.
    EXPECT_FALSE(text.contains(".txt")) << text.toStdString();
}

TEST_F(OddFiles, ALostLinkGivesItsOwnReason) {
    SwitchOn();
    SendAndWait(100);
    const QString device = QString::fromStdString(m_pty.SlavePath());
    m_pty.Close();  // the cable pulled: the device node goes away
    // The test polls until the loss is reported. The exact list match below then also requires
    // that only one error arrived, with the "removed" reason, since the node is gone.
    ASSERT_TRUE(WaitFor([&] { return !m_prompts.errors.isEmpty(); }));
    EXPECT_EQ(
        m_prompts.errors,
        QStringList{QString("The connection to %1 was lost: the device was removed.").arg(device)});
}

// LostLinkMessage chooses its reason by whether the path still exists. A plain file created here
// stands for a node still present and gives "stopped answering". A path never created gives "was
// removed".
TEST(LostLinkMessage, SaysWhetherTheDeviceIsStillThere) {
    QTemporaryDir dir;
    const QString there = dir.filePath("ttyThere");
    QFile(there).open(QIODevice::WriteOnly);
    EXPECT_EQ(mivora::LostLinkMessage(there),
              QString("The connection to %1 was lost: the device stopped answering (it hung up "
                      "or could not be read).")
                  .arg(there));
    EXPECT_EQ(mivora::LostLinkMessage(dir.filePath("ttyGone")),
              QString("The connection to %1 was lost: the device was removed.")
                  .arg(dir.filePath("ttyGone")));
}

// Each case maps a new COM number in the settings file to something that is not a serial port,
// then switches on. The error must name the path and what was found there, with no raw ioctl
// wording. For /dev/null only the bare reason is checked.
TEST_F(OddFiles, WhatIsNoSerialPortIsCalledSo) {
    const QString plain = m_dir.filePath("plain.txt");
    QFile(plain).open(QIODevice::WriteOnly);
    testsupport::GuardedFifo fifo(m_dir.filePath("pipe").toStdString());
    ASSERT_TRUE(fifo.Made());
    struct Case {
        QString device;
        QString reason;
    };
    const std::vector<Case> cases = {
        {plain, "it is not a serial port but a plain file"},
        {QString::fromStdString(fifo.Path()), "it is not a serial port but a named pipe (FIFO)"},
        {m_dir.path(), "it is not a serial port but a folder"},
        {"/dev/null", "it is not a serial port"},
    };
    // Numbers start at 4 and rise once per case, so the four cases use COM4 to COM7, and each
    // appends its own line without clashing with an earlier one.
    int port = 4;
    for (const Case& c : cases) {
        QFile ini(SettingsPath());
        // Append keeps the fixture's settings and earlier cases' lines intact.
        ASSERT_TRUE(ini.open(QIODevice::Append));
        ini.write(QString("COM%1=%2\n").arg(port).arg(c.device).toUtf8());
        ini.close();
        m_prompts.errors.clear();
        State().m_nComPort = port++;
        m_frame->OnOnOff();
        EXPECT_FALSE(State().m_bOnLine);
        ASSERT_EQ(m_prompts.errors.size(), 1) << c.device.toStdString();
        EXPECT_TRUE(m_prompts.errors[0].contains(c.device)) << m_prompts.errors[0].toStdString();
        EXPECT_TRUE(m_prompts.errors[0].contains(c.reason)) << m_prompts.errors[0].toStdString();
        EXPECT_FALSE(m_prompts.errors[0].contains("ioctl")) << m_prompts.errors[0].toStdString();
    }
    EXPECT_FALSE(fifo.Blocked());
}

// The whole start through the application object, with the settings folder of
// its own and scripted answers.
class OddStart : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        qputenv("MIVORA_CONFIG_DIR", m_dir.path().toLocal8Bit());
        qputenv("TZ", "UTC");
    }
    void TearDown() override {
        // The app is destroyed before the variable is unset, so anything it does on teardown still
        // finds the temporary folder.
        m_app.reset();
        qunsetenv("MIVORA_CONFIG_DIR");
    }
    std::string SettingsPath() const { return m_dir.filePath("loggerconfig.ini").toStdString(); }

    QTemporaryDir m_dir;
    ScriptedPrompts m_prompts;
    std::unique_ptr<CMivoraApp> m_app = std::make_unique<CMivoraApp>();
};

// With a pipe at the settings path, the start still shows the window with one error and falls back
// to port 3. Setting port 7 makes close try to write settings. That attempt gives a second error
// naming the pipe, yet close still succeeds and the pipe stays a pipe.
TEST_F(OddStart, ASettingsFileThatIsNoFileIsNeitherReadNorRewritten) {
    testsupport::GuardedFifo fifo(SettingsPath());
    ASSERT_TRUE(fifo.Made());
    ASSERT_TRUE(m_app->InitInstance({}, &m_prompts));
    CMainFrame* frame = m_app->MainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    ASSERT_EQ(m_prompts.errors.size(), 1);
    EXPECT_TRUE(m_prompts.errors[0].contains(QString::fromStdString(SettingsPath()) +
                                             ": it is a named pipe"))
        << m_prompts.errors[0].toStdString();
    EXPECT_EQ(frame->State().m_nComPort, 3);

    frame->State().m_nComPort = 7;
    EXPECT_TRUE(frame->close());
    ASSERT_EQ(m_prompts.errors.size(), 2);
    EXPECT_TRUE(m_prompts.errors[1].startsWith("The settings were not saved: "))
        << m_prompts.errors[1].toStdString();
    EXPECT_TRUE(m_prompts.errors[1].contains("named pipe")) << m_prompts.errors[1].toStdString();
    EXPECT_TRUE(stdfs::is_fifo(SettingsPath()));
    EXPECT_FALSE(fifo.Blocked());
}

TEST_F(OddStart, ASettingsFileThatIsTooLargeOrADeviceIsRefused) {
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* reason;
    };
    const std::string big = SettingsPath();
    const std::vector<Case> cases = {
        {"over 1 MiB",
         [&] {
             QFile f(QString::fromStdString(big));
             f.open(QIODevice::WriteOnly);
             f.write("[COMInfo]\nCOM num=5\n");
             // This makes the file 2^20 + 1 = 1048577 bytes, one byte over the limit, with a
             // valid-looking start.
             f.resize((qint64{1} << 20) + 1);
         },
         "larger than 1 MiB"},
        {"/dev/zero", [&] { stdfs::create_symlink("/dev/zero", big); }, "it is a device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // Each case starts from nothing at the path. The error code absorbs the failure when no
        // file exists yet.
        stdfs::remove(big, ec);
        c.make();
        m_prompts.errors.clear();
        // If the size cannot be read, file_size with an error code returns the same error value
        // before and after, so the comparison below still holds for the device case.
        const std::uintmax_t sizeBefore = stdfs::file_size(big, ec);
        m_app = std::make_unique<CMivoraApp>();
        ASSERT_TRUE(m_app->InitInstance({}, &m_prompts));
        ASSERT_EQ(m_prompts.errors.size(), 1);
        EXPECT_TRUE(m_prompts.errors[0].contains(c.reason)) << m_prompts.errors[0].toStdString();
        EXPECT_EQ(m_app->MainFrame()->State().m_nComPort, 3);
        // Close must still succeed, with a second error giving the same refusal reason instead of
        // overwriting the file.
        EXPECT_TRUE(m_app->MainFrame()->close());
        ASSERT_EQ(m_prompts.errors.size(), 2);
        EXPECT_TRUE(m_prompts.errors[1].contains(c.reason)) << m_prompts.errors[1].toStdString();
        EXPECT_EQ(stdfs::file_size(big, ec), sizeBefore);
    }
    // The last case's link survives, so close did not replace it with a regular file.
    EXPECT_TRUE(stdfs::is_symlink(big));
}

// A pipe given as the file to open ends the start: InitInstance returns false, no main frame is
// made, and one error names the pipe.
TEST_F(OddStart, APipeOnTheCommandLineEndsWithoutAWindow) {
    testsupport::GuardedFifo fifo(m_dir.filePath("pipe.Mvrlog").toStdString());
    ASSERT_TRUE(fifo.Made());
    EXPECT_FALSE(m_app->InitInstance({QString::fromStdString(fifo.Path())}, &m_prompts));
    EXPECT_EQ(m_app->MainFrame(), nullptr);
    ASSERT_EQ(m_prompts.errors.size(), 1);
    EXPECT_TRUE(m_prompts.errors[0].contains("named pipe")) << m_prompts.errors[0].toStdString();
    EXPECT_FALSE(fifo.Blocked());
}

}  // namespace
}  // namespace mivora::ui::test
