// ports: the serial ports the system knows, one per line.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "platform/PortList.h"

namespace mivora::cli {

namespace {

// Printed only for --help; the tab-separated fields it describes come from FormatPortLine, so a
// change to the field order must be made in both places.
const char* const kPortsHelp =
    "Usage: mivora-cli ports\n"
    "Lists the serial ports the system knows, one per line, with tabs between the fields:\n"
    "  device path, description, manufacturer, serial number, stable name\n"
    "An empty field is shown as \"-\". The stable name (under /dev/serial/by-id) stays the\n"
    "same when a USB adapter moves to another socket: give it to record --device or the\n"
    "window's Tools > Port... Pseudo-terminals are not listed.\n";

}  // namespace

int RunPorts(const std::vector<std::string>& args) {
    ParsedArgs parsed;
    std::string error;
    // No value options and no flags are allowed, so any option other than help fails here as a
    // usage error.
    if (!ParseArgs(args, {}, {}, parsed, error)) return UsageError("ports", error);
    if (parsed.help) {
        std::fputs(kPortsHelp, stdout);
        return kExitOk;
    }
    if (!parsed.positional.empty()) {
        return UsageError("ports", "unexpected argument \"" + parsed.positional[0] + "\"");
    }
    // Each QString field is converted to std::string in the order the help text gives;
    // FormatPortLine joins them with tabs and puts "-" in empty ones.
    const QList<PortInfo> ports = SystemPortLister().Ports();
    for (const PortInfo& port : ports) {
        const std::string line =
            FormatPortLine({port.device.toStdString(), port.description.toStdString(),
                            port.manufacturer.toStdString(), port.serialNumber.toStdString(),
                            port.byIdPath.toStdString()});
        std::printf("%s\n", line.c_str());
    }
    // The notice goes to stderr, so a script reading stdout sees no lines, and the exit status
    // stays success.
    if (ports.empty()) std::fputs("No serial port found.\n", stderr);
    return kExitOk;
}

}  // namespace mivora::cli
