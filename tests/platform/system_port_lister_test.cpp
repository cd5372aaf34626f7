// The system's serial ports with their stable names from a by-id folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/PortList.h"

namespace mivora {
namespace {

TEST(SystemPortLister, NamesTheStableLinkOfAPortAndOfNoOther) {
    // A by-id folder that does not exist gives the plain listing with no stable names; it is the
    // baseline for the second listing, and a machine with no port leaves nothing to compare.
    const QList<PortInfo> plain = SystemPortLister(QStringLiteral("/nonexistent")).Ports();
    if (plain.empty()) GTEST_SKIP() << "this machine has no serial port to list";
    for (const PortInfo& port : plain) {
        EXPECT_TRUE(port.device.startsWith("/dev/")) << port.device.toStdString();
        EXPECT_TRUE(port.byIdPath.isEmpty());
    }

    QTemporaryDir byId;
    ASSERT_TRUE(byId.isValid());
    const QString stable = byId.filePath("usb-Maker_Meter_A1-if00-port0");
    // Only this link points at a listed port; the others point at a device that is no port and at
    // nothing, and must attach no name to any port.
    ASSERT_TRUE(QFile::link(plain.front().device, stable));
    ASSERT_TRUE(QFile::link("/dev/null", byId.filePath("usb-Not_A_Port-if00")));
    ASSERT_TRUE(QFile::link(byId.filePath("gone"), byId.filePath("usb-Dangling-if00")));

    // The same devices in the same order, with only the first port gaining a by-id path, the full
    // path of its link.
    const QList<PortInfo> ports = SystemPortLister(byId.path()).Ports();
    ASSERT_EQ(ports.size(), plain.size());
    for (qsizetype i = 0; i < ports.size(); ++i) {
        EXPECT_EQ(ports[i].device, plain[i].device);
        EXPECT_EQ(ports[i].byIdPath, i == 0 ? stable : QString()) << ports[i].device.toStdString();
    }
}

// "/dev/ttyS2" before "/dev/ttyS10": numbers in device names sort as numbers.
TEST(SystemPortLister, SortsByNameWithNumbersAsNumbers) {
    const QList<PortInfo> ports = SystemPortLister().Ports();
    for (qsizetype i = 1; i < ports.size(); ++i) {
        const QString& a = ports[i - 1].device;
        const QString& b = ports[i].device;
        // Trailing digits are split off each name; equal prefixes compare the digits as numbers,
        // so "/dev/ttyS2" precedes "/dev/ttyS10", and different prefixes compare as text.
        qsizetype da = a.size(), db = b.size();
        while (da > 0 && a[da - 1].isDigit()) --da;
        while (db > 0 && b[db - 1].isDigit()) --db;
        if (a.left(da) != b.left(db)) {
            EXPECT_LT(a.left(da), b.left(db));
        } else {
            EXPECT_LT(a.mid(da).toLongLong(), b.mid(db).toLongLong())
                << a.toStdString() << " " << b.toStdString();
        }
    }
}

}  // namespace
}  // namespace mivora
