// mivora-cli: decode frames, list data files, record headless, simulate a meter,
// recover an interrupted recording, list the serial ports.
#include <cstdio>
#include <string>
#include <vector>

#include "app/Version.h"
#include "cli/CliSupport.h"
#include "cli/Commands.h"

namespace mivora::cli {

// Prints the error and a pointer to the command's help on stderr and returns kExitUsage, exit
// status 2 by the usage text.
int UsageError(const std::string& command, const std::string& message) {
    std::fprintf(stderr, "mivora-cli %s: %s\nTry 'mivora-cli %s --help'.\n", command.c_str(),
                 message.c_str(), command.c_str());
    return kExitUsage;
}

// Like UsageError without the help hint; returns kExitBadInput, exit status 1.
int InputError(const std::string& command, const std::string& message) {
    std::fprintf(stderr, "mivora-cli %s: %s\n", command.c_str(), message.c_str());
    return kExitBadInput;
}

}  // namespace mivora::cli

namespace {

const char* const kUsage =
    "Usage: mivora-cli COMMAND [OPTIONS]\n"
    "       mivora-cli --help | --version\n"
    "\n"
    "Commands:\n"
    "  decode HEX...         decode one ten-byte meter frame\n"
    "  dump FILE.Mvrlog      print the text listing of a data file (--csv for CSV)\n"
    "  record --device PATH  record readings from the meter until stopped\n"
    "  simulate --pty        simulate a meter on a pseudo-terminal (or --device PATH)\n"
    "  recover JOURNAL --out FILE.Mvrlog\n"
    "                        save the readings of an interrupted recording\n"
    "  ports                 list the serial ports, to find the meter's\n"
    "\n"
    "Run 'mivora-cli COMMAND --help' for the options of a command.\n"
    "Exit status: 0 success, 1 bad input, 2 usage error.\n";

}  // namespace

int main(int argc, char** argv) {
    using namespace mivora::cli;
    // With no command, the usage goes to stderr and the exit is a usage error; an asked-for help
    // goes to stdout with success.
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    const std::string command = argv[1];
    // Each command gets only the arguments after its name.
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    if (command == "--version" || command == "-V") {
        std::printf("mivora-cli %s\n", mivora::kVersion);
        return kExitOk;
    }
    if (command == "decode") return RunDecode(args);
    if (command == "dump") return RunDump(args);
    // record alone also gets argc and argv, which it needs to create QCoreApplication.
    if (command == "record") return RunRecord(argc, argv, args);
    if (command == "simulate") return RunSimulate(args);
    if (command == "recover") return RunRecover(args);
    if (command == "ports") return RunPorts(args);
    // An unknown command prints its name followed by the full usage.
    std::fprintf(stderr, "mivora-cli: unknown command \"%s\"\n\n%s", command.c_str(), kUsage);
    return kExitUsage;
}
