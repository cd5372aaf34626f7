// Choosing the meter's port: the Port dialog on a list of our own, the mapping
// used at the next On/Off and kept at close, open errors and their fixes, and
// the notice of a link without data.
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTableWidget>
#include <QTimer>
#include <cerrno>

#include "GuiFixture.h"
#include "platform/PortList.h"
#include "platform/SerialLink.h"
#include "ui/CNoticeLabel.h"
#include "ui/CPortDialog.h"

namespace mivora::ui::test {
namespace {

class FakePorts : public mivora::IPortLister {
  public:
    QList<mivora::PortInfo> Ports() const override {
        ++calls;
        return ports;
    }
    QList<mivora::PortInfo> ports;
    mutable int calls = 0;
};

mivora::PortInfo Port(const QString& device, const QString& description,
                      const QString& manufacturer, const QString& serial, const QString& byId) {
    return {device, description, manufacturer, serial, byId};
}

class FakeInspector : public mivora::IDeviceInspector {
  public:
    mivora::DeviceNodeStatus Inspect(const QString&) override { return status; }
    mivora::DeviceNodeStatus status;
};

QPoint RowCentre(QTableWidget& table, int row) {
    return table.visualItemRect(table.item(row, 0)).center();
}

class PortTest : public FrameFixture {
  protected:
    QString ExtraSettings() const override {
        return QString("COM6=%1\nCOM7=%2\n").arg(GonePath(), PlainPath());
    }
    QString GonePath() const { return m_dir.filePath("ttyGone"); }
    QString PlainPath() const { return m_dir.filePath("plain-file"); }

    void SetUp() override {
        FrameFixture::SetUp();
        if (HasFatalFailure()) return;
        m_frame->SetPortLister(&m_ports);
        // The meter's adapter, seen through a stable name.
        ASSERT_TRUE(QDir(m_dir.path()).mkpath("by-id"));
        m_meterLink = m_dir.filePath("by-id/usb-Meter_Cable_0042-if00-port0");
        ASSERT_TRUE(QFile::link(Slave(), m_meterLink));
        m_ports.ports = {
            Port("/dev/ttyS0", "", "", "", ""),
            Port(Slave(), "USB-Serial Controller", "Prolific Technology Inc.", "0042", m_meterLink),
        };
    }
    void TearDown() override {
        if (m_answer) m_answer->stop();
        FrameFixture::TearDown();
    }

    QString Slave() const { return QString::fromStdString(m_pty.SlavePath()); }

    // Answers the next Port dialog with `answer` once it is on screen.
    void AnswerPortDialog(std::function<void(CPortDialog&)> answer) {
        m_dialogSeen = false;
        m_answer = std::make_unique<QTimer>();
        m_answer->setInterval(20);
        QObject::connect(m_answer.get(), &QTimer::timeout, [this, answer] {
            auto* dialog = qobject_cast<CPortDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            m_answer->stop();
            m_dialogSeen = true;
            m_heading = dialog->PathLabel()->text();
            m_shownPath = dialog->PathEdit()->text();
            answer(*dialog);
        });
        m_answer->start();
    }
    // Picks the table row of `device` and presses OK.
    static void ChooseRow(CPortDialog& dialog, int row) {
        QTest::mouseClick(dialog.Table()->viewport(), Qt::LeftButton, {},
                          RowCentre(*dialog.Table(), row));
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    }

    FakePorts m_ports;
    QString m_meterLink;
    std::unique_ptr<QTimer> m_answer;
    bool m_dialogSeen = false;
    QString m_heading, m_shownPath;
};

TEST_F(PortTest, DialogListsThePortsAndTakesARowOrATypedPath) {
    m_ports.ports.append(Port("/dev/ttyACM0", "Meter, \"B\"", "Maker", "", ""));
    CPortDialog dialog(3, "/dev/ttyS2", m_ports);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.PathLabel()->text(), "COM 3 reads from:");
    EXPECT_EQ(dialog.PathEdit()->text(), "/dev/ttyS2");
    QTableWidget& table = *dialog.Table();
    ASSERT_EQ(table.rowCount(), 3);
    ASSERT_EQ(table.columnCount(), 5);
    QStringList headers;
    for (int c = 0; c < 5; ++c) headers << table.horizontalHeaderItem(c)->text();
    EXPECT_EQ(headers, QStringList({"Device", "Description", "Manufacturer", "Serial number",
                                    "Name in /dev/serial/by-id"}));
    const QStringList row1 = {Slave(), "USB-Serial Controller", "Prolific Technology Inc.", "0042",
                              "usb-Meter_Cable_0042-if00-port0"};
    for (int c = 0; c < 5; ++c) EXPECT_EQ(table.item(1, c)->text(), row1[c]) << c;
    EXPECT_EQ(table.item(1, 4)->toolTip(), m_meterLink);
    EXPECT_EQ(table.item(0, 0)->text(), "/dev/ttyS0");
    EXPECT_TRUE(table.selectedItems().isEmpty()) << "the current device is not listed";
    EXPECT_FALSE(dialog.EmptyNote()->isVisible());

    // A row with a stable name gives that name, one without gives the device.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, RowCentre(table, 1));
    EXPECT_EQ(dialog.ChosenPath(), m_meterLink);
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, RowCentre(table, 0));
    EXPECT_EQ(dialog.ChosenPath(), "/dev/ttyS0");

    // Any path can be typed; an empty field cannot be confirmed.
    dialog.PathEdit()->clear();
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    QTest::keyClicks(dialog.PathEdit(), "  /dev/ttyUSB3 ");
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    EXPECT_EQ(dialog.ChosenPath(), "/dev/ttyUSB3");

    // Refresh lists what is there now; nothing found says what to do.
    m_ports.ports.clear();
    QTest::mouseClick(dialog.RefreshButton(), Qt::LeftButton);
    EXPECT_EQ(table.rowCount(), 0);
    EXPECT_TRUE(dialog.EmptyNote()->isVisible());
    EXPECT_TRUE(dialog.EmptyNote()->text().contains("Refresh"));
    EXPECT_EQ(dialog.ChosenPath(), "/dev/ttyUSB3");
}

TEST_F(PortTest, TheCurrentDeviceIsSelectedWithoutRewritingTheField) {
    // The adapter chosen earlier by its device path, and by its stable name.
    for (const QString& current : {Slave(), m_meterLink}) {
        CPortDialog dialog(4, current, m_ports);
        EXPECT_EQ(dialog.PathLabel()->text(), "COM 4 reads from:");
        ASSERT_EQ(dialog.Table()->selectedItems().size(), 5) << current.toStdString();
        EXPECT_EQ(dialog.Table()->selectedItems().first()->row(), 1);
        EXPECT_EQ(dialog.ChosenPath(), current);
    }
}

TEST_F(PortTest, TheMappingIsUsedAtTheNextOnOffAndWrittenAtClose) {
    // "Port..." follows Select COM in the Tools menu.
    QMenu* tools = nullptr;
    for (QAction* a : m_frame->menuBar()->actions()) {
        if (a->menu() && a->text().remove('&') == "Tools") tools = a->menu();
    }
    ASSERT_NE(tools, nullptr);
    const QList<QAction*> items = tools->actions();
    const int selectCom = static_cast<int>(items.indexOf(m_frame->SelectComAction()));
    ASSERT_GE(selectCom, 0);
    ASSERT_LT(selectCom + 1, items.size());
    EXPECT_EQ(items[selectCom + 1], m_frame->PortAction());
    EXPECT_EQ(m_frame->PortAction()->text().remove('&'), "Port...");

    State().m_nComPort = 5;  // not in the settings file: /dev/ttyS4
    AnswerPortDialog([](CPortDialog& d) { ChooseRow(d, 1); });
    m_frame->PortAction()->trigger();
    ASSERT_TRUE(m_dialogSeen);
    EXPECT_EQ(m_heading, "COM 5 reads from:");
    EXPECT_EQ(m_shownPath, "/dev/ttyS4");
    EXPECT_EQ(m_frame->ComDevice(5), m_meterLink);
    EXPECT_FALSE(ReadSettingsText().contains("COM5=")) << "written at close, not before";

    SwitchOn();
    EXPECT_EQ(m_frame->Link().Device(), m_meterLink);
    SendAndWait(215);
    EXPECT_EQ(Record().m_nTotalCount, 1);
    EXPECT_EQ(State().m_nComPort, 5) << "the panel keeps its port number";

    // A new choice while the link is on waits for the next On/Off.
    AnswerPortDialog([this](CPortDialog& d) {
        d.PathEdit()->setText(GonePath());
        QTest::mouseClick(d.OkButton(), Qt::LeftButton);
    });
    m_frame->OnPortDialog();
    EXPECT_EQ(m_shownPath, m_meterLink);
    EXPECT_EQ(m_frame->Link().Device(), m_meterLink);
    EXPECT_TRUE(m_frame->Link().IsOpen());
    // Cancel changes nothing.
    AnswerPortDialog([](CPortDialog& d) { d.reject(); });
    m_frame->OnPortDialog();
    EXPECT_EQ(m_frame->ComDevice(5), GonePath());
    // Back to the meter before closing.
    AnswerPortDialog([](CPortDialog& d) { ChooseRow(d, 1); });
    m_frame->OnPortDialog();

    m_frame->OnOnOff();  // off
    m_frame->close();
    const QString text = ReadSettingsText();
    EXPECT_TRUE(text.contains("COM5=" + m_meterLink + "\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("COM3=" + Slave() + "\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("COM6=" + GonePath() + "\n")) << text.toStdString();
    // Written into the [COMDevices] section, before the next section starts.
    EXPECT_LT(text.indexOf("COM5="), text.indexOf("[COMInfo]")) << text.toStdString();

    // The next run reads it from the file.
    CMVDoc doc;
    CMainFrame next(doc);
    EXPECT_EQ(next.ComDevice(5), m_meterLink);
}

TEST_F(PortTest, OpenErrorsSayTheirFixAndOfferThePortDialog) {
    const QString portDialogHint = "choose the meter's port with Tools > Port...";
    struct Case {
        const char* name;
        int comPort;
        QString device;
        QString says;
        bool offersPortDialog;
    };
    const Case cases[] = {
        {"no device node", 6, GonePath(), "there is no such device", true},
        {"no serial port behind the node", 7, PlainPath(), "no serial port answers", true},
        {"no device node, default name", 12, "/dev/ttyS11", "", true},
    };
    {
        QFile plain(PlainPath());
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    }
    for (const Case& c : cases) {
        if (c.comPort == 12 && QFileInfo::exists(c.device)) continue;  // a machine that has it
        SCOPED_TRACE(c.name);
        m_prompts.errors.clear();
        m_prompts.offeredActions.clear();
        State().m_nComPort = c.comPort;
        m_frame->OnOnOff();
        EXPECT_FALSE(State().m_bOnLine);
        ASSERT_EQ(m_prompts.errors.size(), 1);
        const QString text = m_prompts.errors[0];
        EXPECT_TRUE(text.contains(c.device)) << text.toStdString();
        EXPECT_TRUE(text.contains(c.says)) << text.toStdString();
        EXPECT_TRUE(text.contains(portDialogHint)) << text.toStdString();
        EXPECT_EQ(m_prompts.offeredActions, QStringList({"Port..."}));
    }
    EXPECT_EQ(m_ports.calls, 0) << "declined: no dialog";

    // Taking the offer opens the dialog for that port; the choice works at once
    // with the next On/Off.
    m_prompts.takeOfferedAction = true;
    State().m_nComPort = 6;
    AnswerPortDialog([](CPortDialog& d) { ChooseRow(d, 1); });
    m_frame->OnOnOff();
    ASSERT_TRUE(m_dialogSeen);
    EXPECT_EQ(m_heading, "COM 6 reads from:");
    EXPECT_EQ(m_shownPath, GonePath());
    EXPECT_FALSE(State().m_bOnLine);
    SwitchOn();
    EXPECT_EQ(m_frame->Link().Device(), m_meterLink);
    m_frame->OnOnOff();
}

TEST_F(PortTest, NoPermissionNamesTheDevicesOwnGroupInUseSaysSo) {
    // Injected stat and open results: the device belongs to uucp.
    FakeInspector inspector;
    inspector.status.exists = true;
    inspector.status.readable = false;
    inspector.status.group = "uucp";
    inspector.status.groupCanRead = true;
    inspector.status.openErrno = EACCES;
    m_frame->Link().SetInspector(&inspector);
    State().m_nComPort = 6;
    m_frame->OnOnOff();
    EXPECT_FALSE(State().m_bOnLine);
    ASSERT_EQ(m_prompts.errors.size(), 1);
    EXPECT_TRUE(m_prompts.errors[0].contains(GonePath()));
    EXPECT_TRUE(m_prompts.errors[0].contains("add yourself to the group uucp and log in again"))
        << m_prompts.errors[0].toStdString();
    EXPECT_FALSE(m_prompts.errors[0].contains("dialout"));
    EXPECT_TRUE(m_prompts.offeredActions.isEmpty()) << "the Port dialog is no fix for this";
    m_frame->Link().SetInspector(nullptr);

    // Another program has the meter's port.
    mivora::SerialLink other;
    ASSERT_TRUE(other.Open(Slave()).ok);
    State().m_nComPort = 3;
    m_frame->OnOnOff();
    EXPECT_FALSE(State().m_bOnLine);
    ASSERT_EQ(m_prompts.errors.size(), 2);
    EXPECT_TRUE(m_prompts.errors[1].contains("in use by another program"))
        << m_prompts.errors[1].toStdString();
    EXPECT_TRUE(m_prompts.offeredActions.isEmpty());
}

TEST_F(PortTest, NoDataNoticeUntilAFrameArrives) {
    CNoticeLabel* notice = m_frame->NoticeLabel();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->objectName(), "StatusNotice");
    EXPECT_EQ(notice->parentWidget(), m_frame->statusBar());
    EXPECT_TRUE(notice->isVisible());
    QLabel* scrl = m_frame->findChild<QLabel*>("StatusScrl");
    ASSERT_NE(scrl, nullptr);
    EXPECT_GT(notice->geometry().left(), scrl->geometry().right());
    EXPECT_GT(notice->width(), 200);
    EXPECT_TRUE(notice->text().isEmpty());

    m_frame->SetNoDataTimeout(100);
    const QString expected =
        "No data from " + Slave() + " for 5 s: is the meter on, and is this its port?";
    SwitchOn();
    ASSERT_TRUE(WaitFor([&] { return notice->text() == expected; }))
        << notice->text().toStdString();
    EXPECT_EQ(notice->toolTip(), expected);

    // Menu prompts land in pane 0 and leave the notice alone.
    QStatusTipEvent tip(m_frame->OnOffAction()->statusTip());
    QApplication::sendEvent(m_frame.get(), &tip);
    EXPECT_EQ(m_frame->StatusPane(0)->text(), m_frame->OnOffAction()->statusTip());
    EXPECT_EQ(notice->text(), expected);
    // Bytes that make no frame are no data either.
    std::string error;
    const std::uint8_t garbage[] = {0x00, 0x55, 0x20};
    ASSERT_TRUE(m_pty.Write(garbage, sizeof garbage, error)) << error;
    QTest::qWait(150);
    EXPECT_EQ(notice->text(), expected);

    SendAndWait(250);
    EXPECT_TRUE(notice->text().isEmpty());
    // Silence again: the notice comes back.
    ASSERT_TRUE(WaitFor([&] { return notice->text() == expected; }));

    // Off: the notice goes and does not return.
    m_frame->OnOnOff();
    EXPECT_TRUE(notice->text().isEmpty());
    QTest::qWait(300);
    EXPECT_TRUE(notice->text().isEmpty());

    // Another notice is not the frame's to clear.
    SwitchOn();
    m_frame->SetNotice(CMainFrame::Notice::Journal, "The recovery journal cannot be written.");
    SendAndWait(260);
    EXPECT_EQ(notice->text(), "The recovery journal cannot be written.");
    m_frame->OnOnOff();
    EXPECT_EQ(notice->text(), "The recovery journal cannot be written.");
}

TEST_F(PortTest, ALongNoticeIsDrawnSmallerThenShortenedAroundItsDevice) {
    const QFont font = m_frame->NoticeLabel()->font();
    const QString usb = CMainFrame::NoDataNotice("/dev/ttyUSB0");
    const int full = QFontMetrics(font).horizontalAdvance(usb);
    // Room enough: as it is.
    FittedText fit = FitNotice(usb, font, full);
    EXPECT_EQ(fit.text, usb);
    EXPECT_EQ(fit.font, font);
    // A little short: all of it, a little smaller.
    fit = FitNotice(usb, font, full * 9 / 10);
    EXPECT_EQ(fit.text, usb);
    EXPECT_LE(QFontMetrics(fit.font).horizontalAdvance(usb), full * 9 / 10);
    EXPECT_NE(fit.font, font);
    // A long stable name: the sentence stays whole, the path is cut in its middle.
    const QString path = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    const QString text = CMainFrame::NoDataNotice(path);
    fit = FitNotice(text, font, full * 9 / 10);
    EXPECT_NE(fit.text, text);
    EXPECT_TRUE(fit.text.startsWith("No data from /dev")) << fit.text.toStdString();
    EXPECT_TRUE(fit.text.endsWith("port0 for 5 s: is the meter on, and is this its port?"))
        << fit.text.toStdString();
    EXPECT_LE(QFontMetrics(fit.font).horizontalAdvance(fit.text), full * 9 / 10);
    // No room for the sentence either: both of its ends stay.
    fit = FitNotice(text, font, full / 3);
    EXPECT_TRUE(fit.text.startsWith("No data")) << fit.text.toStdString();
    EXPECT_TRUE(fit.text.endsWith("port?")) << fit.text.toStdString();
    EXPECT_LE(QFontMetrics(fit.font).horizontalAdvance(fit.text), full / 3);

    // In the window: what the label draws is what it was given, within its width.
    m_frame->SetNotice(CMainFrame::Notice::Journal, text);
    const FittedText shown = m_frame->NoticeLabel()->Shown();
    EXPECT_LE(QFontMetrics(shown.font).horizontalAdvance(shown.text),
              m_frame->NoticeLabel()->contentsRect().width());
    EXPECT_TRUE(shown.text.endsWith("its port?")) << shown.text.toStdString();
    EXPECT_EQ(m_frame->NoticeLabel()->toolTip(), text);
    // Its pixels: text drawn at the left of the label.
    const QImage image = m_frame->NoticeLabel()->grab().toImage();
    const QColor background = image.pixelColor(image.width() - 1, image.height() / 2);
    int inked = 0;
    for (int x = 0; x < image.width() / 4; ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(x, y) != background) ++inked;
    EXPECT_GT(inked, 20);
}

TEST_F(PortTest, TheNoticeWaitsFiveSecondsByDefault) {
    // The watch is armed at switch-on with the real interval; no 5 s sleep here.
    auto* timer = m_frame->findChild<QTimer*>("NoDataTimer");
    ASSERT_NE(timer, nullptr);
    EXPECT_FALSE(timer->isActive());
    SwitchOn();
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 5000);
    EXPECT_TRUE(timer->isSingleShot());
    m_frame->OnOnOff();
    EXPECT_FALSE(timer->isActive());
}

TEST_F(PortTest, TheNoticeGoesWhenTheLinkIsLost) {
    m_frame->SetNoDataTimeout(50);
    SwitchOn();
    ASSERT_TRUE(WaitFor([&] { return !m_frame->NoticeLabel()->text().isEmpty(); }));
    m_pty.Close();
    ASSERT_TRUE(WaitFor([&] { return !State().m_bOnLine; }));
    EXPECT_TRUE(m_frame->NoticeLabel()->text().isEmpty());
}

}  // namespace
}  // namespace mivora::ui::test
