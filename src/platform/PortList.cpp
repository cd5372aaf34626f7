/*
 * Lists the serial ports the system reports, with their descriptive fields and, where there is
 * one, the by-id link that resolves to the same node. Ports() reads each port from QSerialPortInfo
 * and looks up its stable name with StableNameFor. It then sorts the list with DeviceLess, so
 * numbered devices come in numeric order.
 */
#include "platform/PortList.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <algorithm>
#include <utility>

namespace mivora {

namespace {

// "/dev/ttyS2" before "/dev/ttyS10".
bool DeviceLess(const QString& a, const QString& b) {
    // Cuts off the trailing run of digits: "/dev/ttyS10" becomes ("/dev/ttyS", "10"). A name that
    // ends in no digit gets an empty number, which sorts before any number of the same stem.
    auto split = [](const QString& s) {
        qsizetype digits = s.size();
        while (digits > 0 && s[digits - 1].isDigit()) --digits;
        return std::make_pair(s.left(digits), s.mid(digits));
    };
    const auto [stemA, numberA] = split(a);
    const auto [stemB, numberB] = split(b);
    if (stemA != stemB) return stemA < stemB;
    // With equal stems, the shorter digit run is the smaller number, so "2" comes before "10".
    // Runs of equal length then compare as text, which for digits is numeric order.
    if (numberA.size() != numberB.size()) return numberA.size() < numberB.size();
    return numberA < numberB;
}

}  // namespace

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
    std::sort(ports.begin(), ports.end(),
              [](const PortInfo& a, const PortInfo& b) { return DeviceLess(a.device, b.device); });
    return ports;
}

QString StableNameFor(const QString& device, const QString& byIdDir) {
    // canonicalFilePath resolves every link and is empty when the device does not exist, so a
    // missing device is never matched against a by-id entry.
    const QString target = QFileInfo(device).canonicalFilePath();
    if (target.isEmpty()) return QString();
    const QFileInfoList entries = QDir(byIdDir).entryInfoList(
        QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        // Entries come sorted by name, so when several links lead to the same node, the first name
        // wins. absoluteFilePath keeps the link's own path, not its target.
        if (entry.canonicalFilePath() == target) return entry.absoluteFilePath();
    }
    return QString();
}

}  // namespace mivora
