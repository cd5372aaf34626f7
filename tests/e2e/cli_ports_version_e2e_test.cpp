// mivora-cli --version, ports, and the options --rotate brings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace mivora::e2e {
namespace {

// The program under test is the MIVORA_CLI environment variable when it is set and non-empty, and
// otherwise the path compiled in as MIVORA_CLI_PATH.
std::string Cli() {
    const char* env = std::getenv("MIVORA_CLI");
    return env != nullptr && *env != '\0' ? env : MIVORA_CLI_PATH;
}

RunResult RunCliWith(std::vector<std::string> args) {
    // The program path is put in front as argv[0], so callers pass only the options.
    args.insert(args.begin(), Cli());
    return RunToEnd(args);
}

TEST(CliVersion, LongAndShortPrintTheWholeVersion) {
    // Both spellings must give exactly the same single stdout line, status 0 and an empty stderr.
    for (const char* option : {"--version", "-V"}) {
        const RunResult r = RunCliWith({option});
        EXPECT_EQ(r.status, 0) << option;
        EXPECT_EQ(r.out, "mivora-cli 1.0.0\n") << option;
        EXPECT_TRUE(r.err.empty()) << r.err;
    }
    const RunResult help = RunCliWith({"--help"});
    EXPECT_NE(help.out.find("--version"), std::string::npos);
    EXPECT_NE(help.out.find("ports"), std::string::npos);
}

TEST(CliPorts, OneLineOfFiveTabSeparatedFieldsPerPort) {
    const RunResult r = RunCliWith({"ports"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::istringstream in(r.out);
    int ports = 0;
    // ports counts the lines read, so after the loop it tells whether stdout listed any port.
    for (std::string line; std::getline(in, line); ++ports) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        // getline with a tab delimiter yields no empty field after a trailing tab, so a line
        // ending in a tab gives four fields and fails the size check.
        for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
        ASSERT_EQ(fields.size(), 5u) << line;
        EXPECT_EQ(fields[0].rfind("/dev/", 0), 0u) << line;
        for (const std::string& f : fields) EXPECT_FALSE(f.empty()) << line;
        // The fifth field is either "-" or a path starting with /dev/serial/by-id/.
        EXPECT_TRUE(fields[4] == "-" || fields[4].rfind("/dev/serial/by-id/", 0) == 0) << line;
    }
    // No port at all is said on stderr, not as a line of stdout.
    if (ports == 0) {
        EXPECT_NE(r.err.find("No serial port"), std::string::npos) << r.err;
    }

    // The subcommand's own --help must succeed, and its stdout must start with the ports usage
    // line.
    const RunResult help = RunCliWith({"ports", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: mivora-cli ports", 0), 0u) << help.out;
}

TEST(CliPorts, WrongUseExitsTwo) {
    // Each case is a misuse: a surplus argument, an unknown option, a misspelled --version,
    // --count 0 together with --rotate, and --rotate given a value.
    const std::vector<std::vector<std::string>> cases = {
        {"ports", "extra"},
        {"ports", "--bogus"},
        {"--versions"},
        {"record", "--device", "/dev/null", "--rotate", "--count", "0"},
        {"record", "--device", "/dev/null", "--rotate=yes"},
    };
    for (const auto& args : cases) {
        const RunResult r = RunCliWith(args);
        // args.back() tells in the failure message which case broke.
        EXPECT_EQ(r.status, 2) << args.back() << "\n" << r.err;
        EXPECT_FALSE(r.err.empty());
    }
}

}  // namespace
}  // namespace mivora::e2e
