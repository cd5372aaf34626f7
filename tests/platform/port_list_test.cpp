// The serial ports the system lists, and their stable names under /dev/serial/by-id.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/PortList.h"

namespace mivora {
namespace {

// StableNameFor returns the by-id link whose target resolves to the given device, with relative
// targets resolved against the by-id folder. A device no link names, a device that was never
// created, and a by-id folder that does not exist each give an empty string.
TEST(PortList, StableNameIsTheByIdLinkToTheDevice) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir root(dir.path());
    ASSERT_TRUE(root.mkpath("dev"));
    ASSERT_TRUE(root.mkpath("by-id"));
    for (const char* name : {"dev/ttyUSB0", "dev/ttyUSB1", "dev/ttyACM0"}) {
        QFile f(root.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Relative links, as udev makes them.
    const QString byId = root.filePath("by-id");
    ASSERT_TRUE(QFile::link("../dev/ttyUSB1", byId + "/usb-FTDI_FT232R_USB_UART_A1-if00-port0"));
    ASSERT_TRUE(QFile::link("../dev/ttyUSB0", byId + "/usb-Prolific_PL2303-if00-port0"));
    // This link points at a device that is never created, so it resolves to nothing.
    ASSERT_TRUE(QFile::link("../dev/ttyUSB9", byId + "/usb-gone-if00-port0"));

    EXPECT_EQ(StableNameFor(root.filePath("dev/ttyUSB0"), byId),
              byId + "/usb-Prolific_PL2303-if00-port0");
    EXPECT_EQ(StableNameFor(root.filePath("dev/ttyUSB1"), byId),
              byId + "/usb-FTDI_FT232R_USB_UART_A1-if00-port0");
    EXPECT_EQ(StableNameFor(root.filePath("dev/ttyACM0"), byId), QString());
    EXPECT_EQ(StableNameFor(root.filePath("dev/ttyUSB9"), byId), QString());
    EXPECT_EQ(StableNameFor(root.filePath("dev/ttyUSB0"), root.filePath("no-such-dir")), QString());
}

// With a by-id folder that does not exist, every listed port keeps its device but has no stable
// name. With the default folder, every stable name found must canonicalise to the same file as its
// device. The system may list no ports, in which case both loops check nothing.
TEST(PortList, SystemPortsAreConsistent) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Without a by-id folder no port has a stable name.
    for (const PortInfo& p : SystemPortLister(dir.filePath("none")).Ports()) {
        EXPECT_FALSE(p.device.isEmpty());
        EXPECT_TRUE(p.byIdPath.isEmpty()) << p.byIdPath.toStdString();
    }
    for (const PortInfo& p : SystemPortLister().Ports()) {
        if (p.byIdPath.isEmpty()) continue;
        EXPECT_EQ(QFileInfo(p.byIdPath).canonicalFilePath(),
                  QFileInfo(p.device).canonicalFilePath());
    }
}

}  // namespace
}  // namespace mivora
