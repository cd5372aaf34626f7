#include "platform/PortList.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <algorithm>
#include <utility>

namespace mivora {

namespace {

// The link in `folder` that resolves to `device`; the first by name when several do.
QString StableName(const QString& folder, const QString& device) {
    const QString target = QFileInfo(device).canonicalFilePath();
    if (target.isEmpty()) return QString();
    const QDir dir(folder);
    const QFileInfoList links = dir.entryInfoList(QDir::System | QDir::Files, QDir::Name);
    for (const QFileInfo& link : links) {
        if (link.canonicalFilePath() == target) return link.absoluteFilePath();
    }
    return QString();
}

// "/dev/ttyS2" before "/dev/ttyS10".
bool DeviceLess(const QString& a, const QString& b) {
    auto split = [](const QString& s) {
        qsizetype digits = s.size();
        while (digits > 0 && s[digits - 1].isDigit()) --digits;
        return std::make_pair(s.left(digits), s.mid(digits));
    };
    const auto [stemA, numberA] = split(a);
    const auto [stemB, numberB] = split(b);
    if (stemA != stemB) return stemA < stemB;
    if (numberA.size() != numberB.size()) return numberA.size() < numberB.size();
    return numberA < numberB;
}

}  // namespace

SystemPortLister::SystemPortLister(QString byIdFolder) : m_byIdFolder(std::move(byIdFolder)) {}

std::vector<PortInfo> SystemPortLister::Ports() const {
    std::vector<PortInfo> ports;
    const QList<QSerialPortInfo> found = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : found) {
        PortInfo port;
        port.device = info.systemLocation();
        port.description = info.description();
        port.manufacturer = info.manufacturer();
        port.serialNumber = info.serialNumber();
        port.byIdPath = StableName(m_byIdFolder, port.device);
        ports.push_back(port);
    }
    std::sort(ports.begin(), ports.end(),
              [](const PortInfo& a, const PortInfo& b) { return DeviceLess(a.device, b.device); });
    return ports;
}

}  // namespace mivora
