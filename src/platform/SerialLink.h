#pragma once
// The serial link to the meter: one object owns the QSerialPort. It only
// listens; an error on an open port closes it.
#include <QByteArray>
#include <QObject>
#include <QString>

class QSerialPort;

namespace mivora {

struct SerialOpenResult {
    // NoUart: a device node that answers no serial line (no UART behind it, or not a tty).
    enum class Kind { None, AccessDenied, InUse, NotFound, NoUart, Other };
    bool ok = false;
    Kind kind = Kind::None;
    QString device;
    QString reason;  // the port's own error text
    QString group;   // the device node's group, when known
    bool groupCanRead = true;
};

// What the file system says about a device node that failed to open.
struct DeviceNodeStatus {
    bool exists = false;  // stat() found it (through links)
    bool readable = false;
    QString group;  // owning group's name, or its number
    bool groupCanRead = false;
    int openErrno = 0;  // errno of a plain read-only open() of the node; 0 when it opened
};

class IDeviceInspector {
  public:
    virtual ~IDeviceInspector() = default;
    virtual DeviceNodeStatus Inspect(const QString& device) = 0;
};

// stat(), the group database and one open() of the node.
class SystemDeviceInspector final : public IDeviceInspector {
  public:
    DeviceNodeStatus Inspect(const QString& device) override;
};

// Why an open failed: the serial port's error code (QSerialPort::SerialPortError)
// and text, told apart by what the node itself says.
SerialOpenResult::Kind ClassifyOpenFailure(int serialPortError, const QString& reason,
                                           const DeviceNodeStatus& node);

// Who reads the message: the window points at its Port dialog, the command line
// at its own options.
enum class OpenErrorAudience { CommandLine, Window };

// A message for the user naming the device, the reason and what to do.
QString SerialOpenErrorMessage(const SerialOpenResult& result,
                               OpenErrorAudience audience = OpenErrorAudience::CommandLine);
// The message's fix is a choice in the Port dialog.
bool OpenErrorPointsAtPortDialog(const SerialOpenResult& result);

// Why an open link to `device` was lost, told by what is left of the device: the
// port's own error text then is often a stale one from an earlier call.
QString LostLinkMessage(const QString& device);

class SerialLink : public QObject {
    Q_OBJECT
  public:
    explicit SerialLink(QObject* parent = nullptr);
    ~SerialLink() override;

    // Closes a port already open, opens `device` at 2400 baud 8N1, retries once,
    // and discards what was waiting.
    SerialOpenResult Open(const QString& device);
    void Close();
    bool IsOpen() const;
    QString Device() const;
    // Explains failed opens; nullptr restores the system's.
    void SetInspector(IDeviceInspector* inspector);

  signals:
    // Every read of waiting bytes, in arrival order.
    void BytesReceived(const QByteArray& bytes);
    // The open port failed (device gone, read error); it has been closed.
    void LinkLost(const QString& message);
    // The port was opened or closed (by a call or because it was lost): bytes from
    // before belong to another stretch of the line than bytes from after.
    void OpenStateChanged(bool open);

  private:
    QSerialPort* m_port;  // owned through Qt parenting
    SystemDeviceInspector m_systemInspector;
    IDeviceInspector* m_inspector = &m_systemInspector;
    QString m_device;
    bool m_bOpening = false;  // errors during Open are its result, not a lost link
};

}  // namespace mivora
