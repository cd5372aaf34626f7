// The window program's command line, run as a user would, without a display.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace mivora::e2e {
namespace {

// Each test runs the built program as a child process with the arguments given and checks its exit
// status, stdout and stderr. A fresh temporary folder is made per test, and Run passes it along to
// RunToEnd.
class WindowCommandLineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // No display and no Qt platform chosen: what a terminal without X has.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            ::unsetenv(name);
        }
        // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable array
        // rather than a string literal. If mkdtemp returns null, the ASSERT ends SetUp before
        // m_dir is set.
        char pattern[] = "/tmp/mivora-window-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override {
        // The single quotes keep the folder as one shell word. The shell must exit 0, or the test
        // is marked failed after its body.
        std::string command = "rm -rf '" + m_dir + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    RunResult Run(std::vector<std::string> args) {
        // The program path goes first, as argv[0]. The --config test expects a relative folder to
        // come out under m_dir.
        args.insert(args.begin(), MIVORA_APP_PATH);
        return RunToEnd(args, m_dir);
    }
    std::string m_dir;
};

// rfind(prefix, 0) == 0 means "starts with". Help must carry the usage line, the --config option
// and the manual line, while version output is exactly one line.
TEST_F(WindowCommandLineTest, HelpAndVersionPrintToStdoutAndExitZero) {
    for (const char* option : {"--help", "-h"}) {
        const RunResult r = Run({option});
        EXPECT_EQ(r.status, 0) << option << "\n" << r.err;
        EXPECT_EQ(r.out.rfind("Usage: mivora", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("--config DIR"), std::string::npos);
        EXPECT_NE(r.out.find("Manual: "), std::string::npos);
    }
    for (const char* option : {"--version", "-v"}) {
        const RunResult r = Run({option});
        EXPECT_EQ(r.status, 0) << option << "\n" << r.err;
        EXPECT_EQ(r.out, "mivora 1.0.0\n");
    }
}

TEST_F(WindowCommandLineTest, WrongUsePrintsTheUsageToStderrAndExitsTwo) {
    // The cases are an unknown long option, an unknown short option, two files where at most one
    // is taken, --config without its folder, and a value given to a flag that takes none.
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"}, {"-x"}, {"a.Mvrlog", "b.Mvrlog"}, {"--config"}, {"--version=2"},
    };
    for (const auto& args : cases) {
        const RunResult r = Run(args);
        // Only args[0] is printed, so the two-file case shows up as "a.Mvrlog".
        EXPECT_EQ(r.status, 2) << args[0] << "\n" << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_EQ(r.err.rfind("mivora: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("Usage: mivora"), std::string::npos) << r.err;
    }
}

// The same printed settings path is reached in two ways: by a relative folder on the command line
// and by an absolute one in MIVORA_CONFIG_DIR. --help prints it, so no window is needed.
TEST_F(WindowCommandLineTest, ConfigNamesTheSettingsFolderAsTheEnvironmentDoes) {
    const RunResult viaOption = Run({"--config", "meter-two", "--help"});
    EXPECT_EQ(viaOption.status, 0);
    EXPECT_NE(viaOption.out.find("Settings file: " + m_dir + "/meter-two/loggerconfig.ini\n"),
              std::string::npos)
        << viaOption.out;
    ::setenv("MIVORA_CONFIG_DIR", (m_dir + "/meter-one").c_str(), 1);
    // The variable is set in this process just before Run so that the child inherits it. It is
    // unset right after, so later tests start without it.
    const RunResult viaEnvironment = Run({"--help"});
    ::unsetenv("MIVORA_CONFIG_DIR");
    EXPECT_NE(viaEnvironment.out.find("Settings file: " + m_dir + "/meter-one/loggerconfig.ini\n"),
              std::string::npos)
        << viaEnvironment.out;
}

// The program is run with no arguments and with one data file. With the display variables unset,
// both must end with status 1 and a "no display" message instead of a crash.
TEST_F(WindowCommandLineTest, TheWindowWithoutADisplaySaysSoInsteadOfAborting) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"some.Mvrlog"}}) {
        const RunResult r = Run(args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("no display"), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace mivora::e2e
