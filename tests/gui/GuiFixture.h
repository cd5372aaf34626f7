/*
 * Builds a gtest fixture that starts the main window over a fresh settings folder and a
 * pseudo-terminal, and answers every message box and file dialog from preset fields. SetUp runs in
 * a fixed order: it sets the time zone, points MIVORA_CONFIG_DIR at the temporary folder, opens
 * the pty, and writes the settings file mapping COM3 to the pty's slave path. Only after that does
 * it build the document and then the frame over it, so both read that file. Tests feed meter
 * frames through the pty with Send or SendAndWait, then read results back through View, Record,
 * State and the prompt lists. WaitFor polls a condition while the event loop runs, and CountColour
 * counts exact-colour pixels.
 */
#pragma once
// A main window on a settings folder of its own, COM3 mapped to a
// pseudo-terminal, and scripted answers for every box and dialog.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <functional>
#include <memory>

#include "meter/FrameEncoder.h"
#include "platform/Pty.h"
#include "platform/gui/Prompts.h"
#include "ui/CMVDoc.h"
#include "ui/CMVView.h"
#include "ui/CMainFrame.h"

namespace mivora::ui::test {

// Each override appends the shown text to its list and returns the matching preset field. A test
// sets the answers before an action and inspects the lists after it. The lists are never cleared,
// so tests compare their sizes.
class ScriptedPrompts : public mivora::IPrompts {
  public:
    void Inform(QWidget*, const QString& text) override { informs << text; }
    void Error(QWidget*, const QString& text) override { errors << text; }
    void Notify(QWidget*, const QString& text) override { notices << text; }
    // The error text and the offered button text both go on record. The return value says whether
    // the user took the action.
    bool ErrorOffering(QWidget*, const QString& text, const QString& actionText) override {
        errors << text;
        offeredActions << actionText;
        return takeOfferedAction;
    }
    bool AskYesNo(QWidget*, const QString& text) override {
        questions << text;
        return answerYes;
    }
    Answer AskYesNoCancel(QWidget*, const QString& text) override {
        questions << text;
        return threeWayAnswer;
    }
    // The fourth argument is ignored. Returning an empty savePath is read by the program as a
    // cancelled dialog.
    QString SaveFileName(QWidget*, const QString& proposed, const QString& filter,
                         const QString&) override {
        proposedSaves << proposed;
        filters << filter;
        return savePath;
    }
    // The filter and the start folder are recorded, so tests can check which folder the dialog
    // would open in.
    QString OpenFileName(QWidget*, const QString& filter, const QString& folder) override {
        filters << filter;
        openFolders << folder;
        return openPath;
    }

    QStringList informs, errors, notices, questions, proposedSaves, filters, offeredActions,
        openFolders;
    // The default answer is No to yes/no questions.
    bool answerYes = false;
    bool takeOfferedAction = false;
    // Three-way questions default to Cancel.
    Answer threeWayAnswer = Answer::Cancel;
    QString savePath;  // empty: the user cancels
    QString openPath;
};

// The condition is checked every 10 ms. qWait keeps processing events, so the program's slots and
// timers run meanwhile. With the default 5000 ms that is up to 500 waits, plus one last check
// after the timeout.
inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000) {
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        if (condition()) return true;
        QTest::qWait(10);
    }
    return condition();
}

class FrameFixture : public ::testing::Test {
  protected:
    // Extra settings lines written before the window is built.
    virtual QString ExtraSettings() const { return QString(); }

    void SetUp() override {
        // The time zone is set before the window exists, so the time texts the program makes agree
        // with the UTC conversions the tests do.
        qputenv("TZ", "UTC");
        ASSERT_TRUE(m_dir.isValid());
        // The variable is set before the frame is built, so the program reads and writes its
        // settings only inside the temporary folder.
        qputenv("MIVORA_CONFIG_DIR", m_dir.path().toLocal8Bit());
        std::string error;
        ASSERT_TRUE(m_pty.Open(error)) << error;
        QFile ini(SettingsPath());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // The file holds a [COMDevices] section mapping COM3 to the pty's slave path, followed by
        // whatever ExtraSettings returns. It is closed before the document and frame are built.
        ini.write(QString("[COMDevices]\nCOM3=%1\n%2")
                      .arg(QString::fromStdString(m_pty.SlavePath()), ExtraSettings())
                      .toUtf8());
        ini.close();
        m_doc = std::make_unique<CMVDoc>();
        m_frame = std::make_unique<CMainFrame>(*m_doc);
        // From here on, every box and dialog the frame opens is answered by m_prompts, which lives
        // as long as the fixture.
        m_frame->SetPrompts(&m_prompts);
        m_frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
    }

    void TearDown() override {
        // The frame is built over a reference to the document, so it is destroyed first.
        m_frame.reset();
        m_doc.reset();
        qunsetenv("MIVORA_CONFIG_DIR");
    }

    QString SettingsPath() const { return m_dir.filePath("loggerconfig.ini"); }
    QString ReadSettingsText() const {
        QFile f(SettingsPath());
        if (!f.open(QIODevice::ReadOnly)) return QString();
        return QString::fromUtf8(f.readAll());
    }

    CMVView& View() { return m_frame->View(); }
    MeasurementRecord& Record() { return m_doc->Record(); }
    MeterState& State() { return m_frame->State(); }

    void SwitchOn() {
        m_frame->OnOnOff();
        // On failure, every error the program reported is printed, which usually names the device
        // that could not be opened.
        ASSERT_TRUE(State().m_bOnLine) << m_prompts.errors.join("\n").toStdString();
    }

    // One frame from the "meter": raw tenths, status bits, mode, emissivity.
    void Send(int raw, std::uint8_t status = kStatusCelsius, int mode = 0, int emissivity = 95) {
        // The encoded frame is written through m_pty, so the program reads it on the slave side
        // that COM3 maps to, as from a serial line.
        const RawFrame f = EncodeMeterFrame(mode, emissivity, raw, status);
        std::string error;
        ASSERT_TRUE(m_pty.Write(f.data(), f.size(), error)) << error;
    }
    // Sends a frame and waits until it has been applied.
    void SendAndWait(int raw, std::uint8_t status = kStatusCelsius, int mode = 0) {
        // The counter is read before sending, so a frame applied before WaitFor starts still
        // counts, and an older frame cannot satisfy the wait.
        const std::uint64_t before = m_frame->Acquisition().FramesApplied();
        Send(raw, status, mode);
        ASSERT_TRUE(WaitFor([&] { return m_frame->Acquisition().FramesApplied() > before; }));
        // What the frame set off (repaints, the link's notice) is done before the next step.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    QImage GrabDisplay() { return View().DisplayBar().grab().toImage(); }

    QTemporaryDir m_dir;
    mivora::Pty m_pty;
    ScriptedPrompts m_prompts;
    std::unique_ptr<CMVDoc> m_doc;
    std::unique_ptr<CMainFrame> m_frame;
};

// Number of pixels of exactly `colour` inside `rect` of `image`.
inline int CountColour(const QImage& image, const QRect& rect, const QColor& colour) {
    // rgb() drops alpha before comparing. The bounds are inclusive because QRect's right() and
    // bottom() name the last pixel, so a full match equals width times height.
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.pixelColor(x, y).rgb() == colour.rgb()) ++n;
    return n;
}

}  // namespace mivora::ui::test
