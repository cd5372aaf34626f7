#pragma once
// The serial ports the system knows, for the user to pick the meter's.
#include <QString>
#include <vector>

namespace mivora {

struct PortInfo {
    QString device;  // "/dev/ttyUSB0"
    QString description;
    QString manufacturer;
    QString serialNumber;
    QString byIdPath;  // its stable name under /dev/serial/by-id, empty when none
};

class IPortLister {
  public:
    virtual ~IPortLister() = default;
    virtual std::vector<PortInfo> Ports() const = 0;
};

// The ports QSerialPortInfo finds, sorted by device path. Pseudo-terminals are
// not among them.
class SystemPortLister final : public IPortLister {
  public:
    explicit SystemPortLister(QString byIdFolder = QStringLiteral("/dev/serial/by-id"));
    std::vector<PortInfo> Ports() const override;

  private:
    QString m_byIdFolder;
};

}  // namespace mivora
