/*
 * Opens the meter's serial port read-only at fixed line settings, forwards the bytes that arrive,
 * and turns failed opens and lost links into messages for the user. When Open fails, it asks the
 * inspector (the system one unless SetInspector set another) about the device node.
 * ClassifyOpenFailure then maps the port error, its text and the node status to a Kind, and
 * SerialOpenErrorMessage words that Kind for the window or the command line. While the port is
 * open, readyRead emits BytesReceived, and errorOccurred closes the port and emits
 * OpenStateChanged(false) and then LinkLost. m_bOpening keeps that handler quiet during Open.
 */
#include "platform/SerialLink.h"

#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <vector>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif
#include <filesystem>
#include <system_error>

#include "app/Settings.h"

namespace mivora {
namespace {

// Appended only to the window's NotFound and NoUart messages, the two kinds for which
// OpenErrorPointsAtPortDialog is true.
const char* const kPortDialogHint = "choose the meter's port with Tools > Port...";

// What a device that answers no serial-port request is, in the user's words.
QString NotASerialPortReason(const QString& device) {
    std::error_code ec;
    // The error_code overload does not throw. A failed status leaves a not-found or unknown type,
    // which falls to the default text.
    const auto type = std::filesystem::status(QFile::encodeName(device).toStdString(), ec).type();
    switch (type) {
        case std::filesystem::file_type::regular:
            return QStringLiteral("it is not a serial port but a plain file");
        case std::filesystem::file_type::directory:
            return QStringLiteral("it is not a serial port but a folder");
        case std::filesystem::file_type::fifo:
            return QStringLiteral("it is not a serial port but a named pipe (FIFO)");
        case std::filesystem::file_type::socket:
            return QStringLiteral("it is not a serial port but a socket");
        default:
            return QStringLiteral("it is not a serial port");
    }
}

}  // namespace

QString LostLinkMessage(const QString& device) {
    // Existence is checked when the message is built: a node that is gone is reported as removed,
    // and any other loss as a hang-up or read failure.
    if (!QFileInfo::exists(device)) {
        return QStringLiteral("The connection to %1 was lost: the device was removed.").arg(device);
    }
    return QStringLiteral(
               "The connection to %1 was lost: the device stopped answering (it hung up or "
               "could not be read).")
        .arg(device);
}

DeviceNodeStatus SystemDeviceInspector::Inspect(const QString& device) {
    DeviceNodeStatus node;
#ifdef Q_OS_UNIX
    const QByteArray path = QFile::encodeName(device);
    struct stat st {};
    // stat follows links. When it fails, every field keeps its default (exists is false), so
    // ClassifyOpenFailure returns NotFound.
    if (::stat(path.constData(), &st) != 0) return node;
    node.exists = true;
    node.readable = ::access(path.constData(), R_OK) == 0;
    // Tests only the group read bit of the mode, not whether the user belongs to that group.
    node.groupCanRead = (st.st_mode & S_IRGRP) != 0;
    struct group entry {};
    struct group* found = nullptr;
    // When the lookup fails or the entry does not fit the 16384-byte buffer, the group is given by
    // its number instead, for example "20".
    std::vector<char> buffer(16384);
    if (::getgrgid_r(st.st_gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
        node.group = QString::fromLocal8Bit(found->gr_name);
    } else {
        node.group = QString::number(st.st_gid);
    }
    // The open Qt tried, without its lock file and settings: its errno tells a
    // missing UART (EIO, ENXIO) from a busy or forbidden node.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // On success the descriptor is closed at once and openErrno stays 0, which matches no case of
    // the errno switch in ClassifyOpenFailure.
    if (fd < 0) {
        node.openErrno = errno;
    } else {
        ::close(fd);
    }
#else
    // Off Unix only existence is known: readable simply follows it, and the group stays empty, so
    // an AccessDenied message uses its group-less text.
    node.exists = QFileInfo::exists(device);
    node.readable = node.exists;
#endif
    return node;
}

SerialOpenResult::Kind ClassifyOpenFailure(int serialPortError, const QString& reason,
                                           const DeviceNodeStatus& node) {
    using Kind = SerialOpenResult::Kind;
    // The tests go from most to least certain: the node's existence, then the lock text, then the
    // errno of the inspector's own open, and only then Qt's error code.
    if (!node.exists) return Kind::NotFound;
    // QSerialPort's lock file held by another program.
    if (reason.contains(QLatin1String("lock"), Qt::CaseInsensitive)) return Kind::InUse;
#ifdef Q_OS_UNIX
    switch (node.openErrno) {
        case EACCES:
        case EPERM:
            return Kind::AccessDenied;
        case EBUSY:
            return Kind::InUse;
        case EIO:
        case ENXIO:
        case ENODEV:
            return Kind::NoUart;
        case ENOENT:
            return Kind::NotFound;
        default:
            break;
    }
#endif
    // The error code arrives as an int and is cast back. Codes not listed here give Other.
    switch (static_cast<QSerialPort::SerialPortError>(serialPortError)) {
        case QSerialPort::DeviceNotFoundError:
            return Kind::NotFound;
        case QSerialPort::PermissionError:
            // TIOCEXCL of another program reports the same error as missing rights.
            return node.readable ? Kind::InUse : Kind::AccessDenied;
        case QSerialPort::OpenError:
            return Kind::InUse;
        case QSerialPort::ResourceError:
        case QSerialPort::UnsupportedOperationError:
            return Kind::NoUart;
        default:
            return Kind::Other;
    }
}

bool OpenErrorPointsAtPortDialog(const SerialOpenResult& result) {
    return result.kind == SerialOpenResult::Kind::NotFound ||
           result.kind == SerialOpenResult::Kind::NoUart;
}

QString SerialOpenErrorMessage(const SerialOpenResult& result, OpenErrorAudience audience) {
    // An empty device shows as "(no device)". The reason is either " (text)" or nothing, so the
    // messages read, for example, "access denied (Permission denied)."
    const QString device = result.device.isEmpty() ? QStringLiteral("(no device)") : result.device;
    const QString reason =
        result.reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(result.reason);
    const bool window = audience == OpenErrorAudience::Window;
    switch (result.kind) {
        case SerialOpenResult::Kind::None:
            return QString();
        case SerialOpenResult::Kind::AccessDenied:
            // The group is empty when the inspector did not fill it in, as off Unix, so only
            // general advice is possible.
            if (result.group.isEmpty()) {
                return QStringLiteral(
                           "Cannot open %1: access denied%2. Your user must be a member of the "
                           "group that owns the device (ls -l %1 shows it); add yourself to it "
                           "and log in again.")
                    .arg(device, reason);
            }
            // Joining the group cannot help when the group has no read right or is root, so the
            // advice here is a udev rule.
            if (!result.groupCanRead || result.group == QLatin1String("root")) {
                return QStringLiteral(
                           "Cannot open %1: access denied%2. The device belongs to the group "
                           "%3, whose members may not read it: a udev rule must give it to a "
                           "group of users (for example dialout); then add yourself to that "
                           "group and log in again.")
                    .arg(device, reason, result.group);
            }
            // For a device of the group dialout, this ends with "sudo usermod -aG dialout $USER".
            return QStringLiteral(
                       "Cannot open %1: access denied%2. The device belongs to the group %3: add "
                       "yourself to the group %3 and log in again (sudo usermod -aG %3 $USER).")
                .arg(device, reason, result.group);
        case SerialOpenResult::Kind::InUse:
            return QStringLiteral(
                       "Cannot open %1: it is in use by another program%2. Close that program "
                       "and try again.")
                .arg(device, reason);
        case SerialOpenResult::Kind::NoUart:
            if (window) {
                return QStringLiteral(
                           "Cannot open %1: no serial port answers behind this device%2. It is "
                           "probably not the meter's port: %3")
                    .arg(device, reason, QLatin1String(kPortDialogHint));
            }
            return QStringLiteral(
                       "Cannot open %1: no serial port answers behind this device%2. It is "
                       "probably not the meter's port: give the meter's device with --device.")
                .arg(device, reason);
        case SerialOpenResult::Kind::NotFound:
            if (window) {
                return QStringLiteral(
                           "Cannot open %1: there is no such device%2. Plug in the meter's "
                           "cable, or %3")
                    .arg(device, reason, QLatin1String(kPortDialogHint));
            }
#ifdef Q_OS_WIN
            return QStringLiteral(
                       "Cannot open %1: no such device%2. Port number n is the device COM<n>, "
                       "unless [COMDevices] COM<n>=... in %3 names another.")
                .arg(device, reason, QString::fromStdString(SettingsFilePath()));
#else
            // On the command line a port is a number. The text explains how a number maps to a
            // device and names the settings file that can remap it.
            return QStringLiteral(
                       "Cannot open %1: no such device%2. Port number n is the device "
                       "/dev/ttyS<n-1> (COM1 = /dev/ttyS0), unless a line COM<n>=/dev/... in the "
                       "section [COMDevices] of %3 names another (for example COM3=/dev/ttyUSB0).")
                .arg(device, reason, QString::fromStdString(SettingsFilePath()));
#endif
        case SerialOpenResult::Kind::Other:
            break;
    }
    // Reached by Other and by any kind that breaks out of the switch. None has already returned an
    // empty string above.
    return QStringLiteral("Cannot open %1%2.").arg(device, reason);
}

SerialLink::SerialLink(QObject* parent) : QObject(parent), m_port(new QSerialPort(this)) {
    // readAll drains everything waiting; an empty read is not emitted.
    connect(m_port, &QSerialPort::readyRead, this, [this] {
        const QByteArray bytes = m_port->readAll();
        if (!bytes.isEmpty()) {
            emit BytesReceived(bytes);
        }
    });
    connect(m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        // The handler ignores errors raised during Open (they become its result), NoError from
        // clearError, timeouts, and errors on a port that is already closed. So one loss gives one
        // LinkLost.
        if (m_bOpening || error == QSerialPort::NoError || error == QSerialPort::TimeoutError ||
            !m_port->isOpen()) {
            return;
        }
        // The port is closed before the signals go out, so their slots already see IsOpen() as
        // false.
        m_port->close();
        emit OpenStateChanged(false);
        emit LinkLost(LostLinkMessage(m_device));
    });
}

SerialLink::~SerialLink() = default;

SerialOpenResult SerialLink::Open(const QString& device) {
    // Close emits OpenStateChanged(false) only if a port was open.
    Close();
    SerialOpenResult result;
    result.device = device;
    m_device = device;
    // Set before any open attempt, so errorOccurred during the attempts is not taken for a lost
    // link.
    m_bOpening = true;
    m_port->setPortName(device);
    m_port->setBaudRate(2400);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    bool opened = m_port->open(QIODevice::ReadOnly);
    if (!opened) {
        // The second attempt uses the same settings. Its error and text are the ones that get
        // classified.
        opened = m_port->open(QIODevice::ReadOnly);
    }
    // Even a failed attempt ends the stretch of bytes read before it.
    emit OpenStateChanged(opened);
    if (!opened) {
        result.reason = m_port->errorString();
        const QSerialPort::SerialPortError error = m_port->error();
        // Classification uses Qt's original text, so the lock check still sees it, before the
        // reason is replaced below.
        const DeviceNodeStatus node = m_inspector->Inspect(device);
        result.kind = ClassifyOpenFailure(error, result.reason, node);
        result.group = node.group;
        result.groupCanRead = node.groupCanRead;
        // Qt's text for this is the system's "Inappropriate ioctl for device".
        if (error == QSerialPort::UnsupportedOperationError)
            result.reason = NotASerialPortReason(device);
        // clearError can emit errorOccurred(NoError), which the handler ignores; m_bOpening is
        // also still true at this point.
        m_port->clearError();
        m_bOpening = false;
        return result;
    }
    // What waited before the switch-on belongs to no reading of this run.
    m_port->clear(QSerialPort::Input);
    m_port->clearError();
    m_bOpening = false;
    result.ok = true;
    return result;
}

void SerialLink::Close() {
    if (m_port->isOpen()) {
        m_port->close();
        emit OpenStateChanged(false);
    }
}

bool SerialLink::IsOpen() const {
    return m_port->isOpen();
}

QString SerialLink::Device() const {
    return m_device;
}

void SerialLink::SetInspector(IDeviceInspector* inspector) {
    // The inspector is not owned, so one passed in must outlive its use. nullptr points back at
    // the member system inspector.
    m_inspector = inspector ? inspector : &m_systemInspector;
}

}  // namespace mivora
