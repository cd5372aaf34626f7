// Why a serial port did not open, and what the message tells the user to do.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QFile>
#include <QSerialPort>
#include <QTemporaryDir>
#include <cerrno>

#include "platform/SerialLink.h"

namespace mivora {
namespace {

using Kind = SerialOpenResult::Kind;

// Node builds the status of a node that exists, with the errno a plain open of it gave; the
// defaults describe a readable node of group dialout whose group may read, so each case states
// only what differs from that.
DeviceNodeStatus Node(int openErrno, bool readable = true, const char* group = "dialout",
                      bool groupCanRead = true) {
    DeviceNodeStatus n;
    n.exists = true;
    n.readable = readable;
    n.group = group;
    n.groupCanRead = groupCanRead;
    n.openErrno = openErrno;
    return n;
}

// Each row pairs Qt's error code and reason text with what inspecting the node found; where the
// two disagree the node decides, so UnknownError becomes NotFound for a missing node and NoUart
// for ENXIO or ENODEV.
TEST(SerialDiagnostics, FailuresAreToldApartByWhatTheNodeSays) {
    // A default DeviceNodeStatus stands for a node that is absent: exists is never set here,
    // unlike in Node's result.
    const DeviceNodeStatus missing;
    struct Case {
        const char* name;
        QSerialPort::SerialPortError error;
        const char* reason;
        DeviceNodeStatus node;
        Kind kind;
    };
    // A PermissionError is told apart by errno and readability: EACCES or EPERM give AccessDenied,
    // EBUSY gives InUse, and with errno 0 a readable node gives InUse while an unreadable one
    // gives AccessDenied.
    const Case cases[] = {
        {"no node", QSerialPort::DeviceNotFoundError, "No such file or directory", missing,
         Kind::NotFound},
        {"dangling link seen by Qt as another error", QSerialPort::UnknownError, "", missing,
         Kind::NotFound},
        {"node gone between the two opens", QSerialPort::ResourceError, "", Node(ENOENT),
         Kind::NotFound},
        {"no UART: EIO", QSerialPort::ResourceError, "Input/output error", Node(EIO), Kind::NoUart},
        {"no UART: ENXIO", QSerialPort::UnknownError, "No such device or address", Node(ENXIO),
         Kind::NoUart},
        {"no driver: ENODEV", QSerialPort::UnknownError, "No such device", Node(ENODEV),
         Kind::NoUart},
        {"not a terminal", QSerialPort::UnsupportedOperationError, "Inappropriate ioctl for device",
         Node(0), Kind::NoUart},
        {"no permission", QSerialPort::PermissionError, "Permission denied",
         Node(EACCES, false, "uucp"), Kind::AccessDenied},
        {"no permission: EPERM", QSerialPort::PermissionError, "Operation not permitted",
         Node(EPERM, false), Kind::AccessDenied},
        {"exclusive use by another program", QSerialPort::PermissionError,
         "Device or resource busy", Node(EBUSY), Kind::InUse},
        {"exclusive use, the plain open passes", QSerialPort::PermissionError, "", Node(0),
         Kind::InUse},
        {"lock file of another program", QSerialPort::PermissionError,
         "Permission error while locking the device", Node(0), Kind::InUse},
        {"open error", QSerialPort::OpenError, "", Node(0), Kind::InUse},
        {"unreadable without errno", QSerialPort::PermissionError, "", Node(0, false),
         Kind::AccessDenied},
        {"anything else", QSerialPort::UnknownError, "Something", Node(0), Kind::Other},
    };
    for (const Case& c : cases) {
        // The row's name is streamed into the failure message so a failing row can be found in the
        // table.
        EXPECT_EQ(ClassifyOpenFailure(c.error, c.reason, c.node), c.kind) << c.name;
    }
}

// Failed fills the fields the message builder reads for a failed open: kind, device, reason, the
// node's group and whether that group may read, with an empty group and a readable group as
// defaults.
SerialOpenResult Failed(Kind kind, const char* device, const char* reason, const char* group = "",
                        bool groupCanRead = true) {
    SerialOpenResult r;
    r.kind = kind;
    r.device = device;
    r.reason = reason;
    r.group = group;
    r.groupCanRead = groupCanRead;
    return r;
}

TEST(SerialDiagnostics, EveryMessageNamesTheDeviceAndItsFix) {
    // The window audience gets this port-dialog hint for NotFound and NoUart; the command-line
    // audience gets hints about loggerconfig.ini, /dev/ttyS<n-1> or --device instead.
    const QString portDialog = "choose the meter's port with Tools > Port...";
    // says lists substrings the message must contain and never those it must not;
    // pointsAtPortDialog is checked against OpenErrorPointsAtPortDialog, which takes the result
    // alone and no audience.
    struct Case {
        const char* name;
        SerialOpenResult result;
        OpenErrorAudience audience;
        QStringList says;
        QStringList never;
        bool pointsAtPortDialog;
    };
    // The AccessDenied rows show three kinds of advice: a group that may read gets "add yourself
    // to the group ... and log in again", a group without read permission such as root or tty gets
    // a udev rule instead, and an empty group falls back to an ls -l of the device.
    const Case cases[] = {
        {"missing, window",
         Failed(Kind::NotFound, "/dev/ttyUSB0", "No such file or directory"),
         OpenErrorAudience::Window,
         {"/dev/ttyUSB0", "no such device", portDialog},
         {"loggerconfig.ini"},
         true},
        {"missing, command line",
         Failed(Kind::NotFound, "/dev/ttyUSB0", "No such file or directory"),
         OpenErrorAudience::CommandLine,
         {"/dev/ttyUSB0", "/dev/ttyS<n-1>", "loggerconfig.ini"},
         {"Tools > Port"},
         true},
        {"no UART, window",
         Failed(Kind::NoUart, "/dev/ttyS2", "Input/output error"),
         OpenErrorAudience::Window,
         {"/dev/ttyS2", "(Input/output error)", "no serial port answers", portDialog},
         {},
         true},
        {"no UART, command line",
         Failed(Kind::NoUart, "/dev/ttyS2", "No such device or address"),
         OpenErrorAudience::CommandLine,
         {"/dev/ttyS2", "no serial port answers", "--device"},
         {"Tools > Port"},
         true},
        {"group uucp",
         Failed(Kind::AccessDenied, "/dev/ttyUSB0", "Permission denied", "uucp"),
         OpenErrorAudience::Window,
         {"/dev/ttyUSB0", "add yourself to the group uucp and log in again",
          "sudo usermod -aG uucp $USER"},
         {"dialout", "Tools > Port"},
         false},
        {"group dialout",
         Failed(Kind::AccessDenied, "/dev/ttyACM0", "", "dialout"),
         OpenErrorAudience::CommandLine,
         {"/dev/ttyACM0", "add yourself to the group dialout and log in again"},
         {},
         false},
        {"only root may read",
         Failed(Kind::AccessDenied, "/dev/ttyS0", "Permission denied", "root", false),
         OpenErrorAudience::Window,
         {"/dev/ttyS0", "group root", "udev rule"},
         {"add yourself to the group root"},
         false},
        {"group without read permission",
         Failed(Kind::AccessDenied, "/dev/ttyS0", "Permission denied", "tty", false),
         OpenErrorAudience::Window,
         {"/dev/ttyS0", "group tty", "udev rule"},
         {"add yourself to the group tty"},
         false},
        {"group unknown",
         Failed(Kind::AccessDenied, "/dev/ttyS0", "Permission denied"),
         OpenErrorAudience::Window,
         {"/dev/ttyS0", "ls -l /dev/ttyS0", "log in again"},
         {},
         false},
        {"in use",
         Failed(Kind::InUse, "/dev/pts/3", "Permission error while locking the device"),
         OpenErrorAudience::Window,
         {"/dev/pts/3", "in use by another program", "Close that program"},
         {"Tools > Port"},
         false},
        {"other",
         Failed(Kind::Other, "/dev/x", "Unknown error"),
         OpenErrorAudience::Window,
         {"Cannot open /dev/x (Unknown error)."},
         {},
         false},
    };
    for (const Case& c : cases) {
        // The text is built once per row and then checked for each required and each forbidden
        // part.
        const QString text = SerialOpenErrorMessage(c.result, c.audience);
        for (const QString& part : c.says) {
            // On failure the whole message is printed along with the missing part, so the wording
            // can be compared directly.
            EXPECT_TRUE(text.contains(part))
                << c.name << ": " << text.toStdString() << "\n  lacks " << part.toStdString();
        }
        for (const QString& part : c.never) {
            EXPECT_FALSE(text.contains(part)) << c.name << ": " << text.toStdString();
        }
        // Only NotFound and NoUart point at the port dialog, whatever the audience.
        EXPECT_EQ(OpenErrorPointsAtPortDialog(c.result), c.pointsAtPortDialog) << c.name;
    }
}

// FakeInspector returns whatever status a test set and records every device it is asked about, so
// a test can check that Open inspected exactly the path it opened and how often.
class FakeInspector : public IDeviceInspector {
  public:
    DeviceNodeStatus Inspect(const QString& device) override {
        asked << device;
        return status;
    }
    DeviceNodeStatus status;
    QStringList asked;
};

TEST(SerialDiagnostics, OpenReportsWhatTheNodeSays) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SerialLink link;

    // Real nodes: a missing one, and a plain file, which is no terminal.
    SerialOpenResult r = link.Open(dir.filePath("ttyNone"));
    // No inspector has been set yet, so the real file system is inspected; a path that does not
    // exist gives NotFound.
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.kind, Kind::NotFound) << r.reason.toStdString();
    const QString plain = dir.filePath("plain");
    {
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A regular file exists but is no terminal, so the open fails as NoUart.
    r = link.Open(plain);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.kind, Kind::NoUart) << r.reason.toStdString();
    // A failed open must leave the link closed.
    EXPECT_FALSE(link.IsOpen());

    // Injected stat and open results.
    FakeInspector fake;
    // The fake reports EACCES, an unreadable node and group uucp for a path that does not exist,
    // so the AccessDenied result shows the classification used the injected status and not the
    // real one.
    fake.status = Node(EACCES, false, "uucp");
    link.SetInspector(&fake);
    r = link.Open(dir.filePath("ttyUSB9"));
    EXPECT_EQ(r.kind, Kind::AccessDenied);
    EXPECT_EQ(r.group, "uucp");
    // Exactly one inspection for the one Open, with the very path that was passed in.
    EXPECT_EQ(fake.asked, QStringList({dir.filePath("ttyUSB9")}));
    EXPECT_TRUE(SerialOpenErrorMessage(r, OpenErrorAudience::Window)
                    .contains("add yourself to the group uucp and log in again"));
    // The same kind of missing path now classifies as NoUart, because the fake says EIO.
    fake.status = Node(EIO);
    EXPECT_EQ(link.Open(dir.filePath("ttyS7")).kind, Kind::NoUart);
    // Clearing the inspector goes back to real inspection: the missing path is NotFound again.
    link.SetInspector(nullptr);
    EXPECT_EQ(link.Open(dir.filePath("ttyS7")).kind, Kind::NotFound);
    // The fake was not asked by the last Open, so asked still holds two paths.
    EXPECT_EQ(fake.asked.size(), 2);
}

// A real character node of the serial driver whose UART is absent (ttyS31).
TEST(SerialDiagnostics, ANodeWithoutAUartIsToldApart) {
    // The node is made inside a temporary folder, so no real device entry is touched and it is
    // removed with the folder.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString node = dir.filePath("ttyS31");
    const QByteArray path = QFile::encodeName(node);
    // Mode 0666 keeps permissions out of the way, so only the absent port can make the open fail;
    // an unprivileged user cannot make the node, and the test skips rather than fails.
    if (::mknod(path.constData(), S_IFCHR | 0666, makedev(4, 64 + 31)) != 0) {
        GTEST_SKIP() << "making a device node needs root";
    }
    // O_NONBLOCK keeps the open from waiting on the line and O_NOCTTY keeps the node from becoming
    // the controlling terminal; if the open succeeds the expected failure cannot happen here.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
        ::close(fd);
        GTEST_SKIP() << "this machine has a UART behind ttyS31";
    }
    SystemDeviceInspector inspector;
    const DeviceNodeStatus status = inspector.Inspect(node);
    EXPECT_TRUE(status.exists);
    // Any of EIO, ENXIO and ENODEV is accepted, and all three classify as NoUart in the first
    // test's table.
    EXPECT_TRUE(status.openErrno == EIO || status.openErrno == ENXIO || status.openErrno == ENODEV)
        << status.openErrno;
    SerialLink link;
    const SerialOpenResult r = link.Open(node);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.kind, Kind::NoUart) << r.reason.toStdString();
    // A NoUart result in the window points the user at the port dialog.
    EXPECT_TRUE(SerialOpenErrorMessage(r, OpenErrorAudience::Window)
                    .contains("choose the meter's port with Tools > Port..."));
}

TEST(SerialDiagnostics, SystemInspectorReadsTheNode) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SystemDeviceInspector inspector;
    // A path that does not exist reports exists as false.
    EXPECT_FALSE(inspector.Inspect(dir.filePath("none")).exists);
    const QString plain = dir.filePath("plain");
    {
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Owner read and write plus group read: the inspector should see a readable node whose
        // group may read and whose open gives errno 0.
        ASSERT_TRUE(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    }
    DeviceNodeStatus n = inspector.Inspect(plain);
    EXPECT_TRUE(n.exists);
    EXPECT_TRUE(n.readable);
    EXPECT_TRUE(n.groupCanRead);
    EXPECT_EQ(n.openErrno, 0);
    // The group name is read from the file's owning group, which is never empty for a file the
    // test created.
    EXPECT_FALSE(n.group.isEmpty());
    // Dropping group read turns groupCanRead false while the owner can still read.
    ASSERT_TRUE(QFile::setPermissions(plain, QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_FALSE(inspector.Inspect(plain).groupCanRead);
    // A link is followed to its target.
    ASSERT_TRUE(QFile::link(plain, dir.filePath("link")));
    EXPECT_TRUE(inspector.Inspect(dir.filePath("link")).exists);
    // Links are followed, so a link whose target is missing counts as a missing node even though
    // the link itself exists.
    ASSERT_TRUE(QFile::link(dir.filePath("gone"), dir.filePath("dangling")));
    EXPECT_FALSE(inspector.Inspect(dir.filePath("dangling")).exists);
}

}  // namespace
}  // namespace mivora
