#pragma once
// The serial ports the system knows, behind an interface so the window can be
// tested with a list of its own.
#include <QList>
#include <QString>

namespace mivora {

struct PortInfo {
    QString device;  // /dev/ttyUSB0
    QString description;
    QString manufacturer;
    QString serialNumber;
    QString byIdPath;  // /dev/serial/by-id/... linking to the device; empty when none does
};

class IPortLister {
  public:
    virtual ~IPortLister() = default;
    virtual QList<PortInfo> Ports() const = 0;
};

// QSerialPortInfo's ports, each with its stable name under `byIdDir`.
class SystemPortLister final : public IPortLister {
  public:
    explicit SystemPortLister(QString byIdDir = QStringLiteral("/dev/serial/by-id"));
    QList<PortInfo> Ports() const override;

  private:
    QString m_byIdDir;
};

// The entry of `byIdDir` whose link resolves to `device`, as a full path; empty
// when there is none.
QString StableNameFor(const QString& device, const QString& byIdDir);

}  // namespace mivora
