#include "platform/PortList.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <utility>

namespace mivora {

SystemPortLister::SystemPortLister(QString byIdDir) : m_byIdDir(std::move(byIdDir)) {}

QList<PortInfo> SystemPortLister::Ports() const {
    QList<PortInfo> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        PortInfo port;
        port.device = info.systemLocation();
        port.description = info.description();
        port.manufacturer = info.manufacturer();
        port.serialNumber = info.serialNumber();
        port.byIdPath = StableNameFor(port.device, m_byIdDir);
        ports.append(port);
    }
    return ports;
}

QString StableNameFor(const QString& device, const QString& byIdDir) {
    const QString target = QFileInfo(device).canonicalFilePath();
    if (target.isEmpty()) return QString();
    const QFileInfoList entries = QDir(byIdDir).entryInfoList(
        QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.canonicalFilePath() == target) return entry.absoluteFilePath();
    }
    return QString();
}

}  // namespace mivora
