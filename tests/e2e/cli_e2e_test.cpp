// mivora-cli end to end: real pseudo-terminals, real files in a temp folder, the
// built program run as a user would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../support/NonRegularFiles.h"
#include "ChildProcess.h"
#include "meter/FrameEncoder.h"
#include "meter/MeterFrame.h"
#include "platform/Pty.h"
#include "record/DataFile.h"
#include "record/Journal.h"

namespace mivora::e2e {
namespace {

namespace fs = std::filesystem;

// Milliseconds, given to every wait on a started program below and to the deadline in ReadBytes,
// so a program that stops answering fails its test after 20 s instead of stalling the whole run.
constexpr int kTimeoutMs = 20000;  // a guard against hanging, never a measured time

// The program under test is the MIVORA_CLI environment variable when it is set and not empty, and
// otherwise the path fixed at build time in MIVORA_CLI_PATH; an empty variable counts as unset.
std::string Cli() {
    const char* env = std::getenv("MIVORA_CLI");
    return env != nullptr && *env != '\0' ? env : MIVORA_CLI_PATH;
}

// Puts the program path in front as argv[0], the form that RunToEnd and ChildProcess::Start take;
// `args` is taken by value, so the caller's vector is left as it was.
std::vector<std::string> CliArgs(std::vector<std::string> args) {
    args.insert(args.begin(), Cli());
    return args;
}

// Runs the program to its end and returns its status and captured output, for one-shot commands; a
// record that must be watched while it runs goes through ChildProcess instead.
RunResult RunCli(const std::vector<std::string>& args) {
    return RunToEnd(CliArgs(args));
}

// Splits on '\n' only, so a '\r' before it stays at the end of the line, as the plain dump listing
// shows; a final newline adds no empty last line, so "a\nb\n" gives two lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The whole file as bytes, read in binary mode; a missing file gives an empty string, because the
// failed stream yields no characters.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates or truncates the file and writes the bytes unchanged; an empty vector leaves an empty
// file, which the empty.Mvrlog case needs.
void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Gives each test a new folder of its own and removes it afterwards; the record children are
// started with this folder as their working folder, so their default files land in it.
class CliTest : public ::testing::Test {
  protected:
    // TZ=UTC is set for this process before any program is started, and children that inherit its
    // environment read times in the same zone.
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        // mkdtemp replaces the six X's in place with a unique name and creates the folder; it
        // returns null on failure, and ASSERT_NE then makes SetUp fail.
        char pattern[] = "/tmp/mivora-e2e-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    // The error_code overload of remove_all does not throw, so a folder that is already gone does
    // not fail the test at teardown.
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    // Looks only at the folder's top level, matching the extension with its dot (for example
    // ".txt"); the order is that of the directory, so callers count the matches or take the only
    // one.
    std::vector<fs::path> FilesWithExtension(const std::string& ext) const {
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(m_dir)) {
            if (e.path().extension() == ext) found.push_back(e.path());
        }
        return found;
    }
    // The folder made by SetUp; every file a test writes is placed in it.
    fs::path m_dir;
};

// The 48-byte file of one reading of 123.4 C at 04-15-07/10:20:30.
std::vector<std::uint8_t> ExampleFile() {
    // The leading eight bytes are taken as they stand; after them come the unit, the time and two
    // value texts, and the trailing loop appends the same four-byte group as bytes 4 to 7 twice.
    std::vector<std::uint8_t> b = {0x01, 0x00, 0x00, 0x00, 0xCD, 0xCC, 0xF6, 0x42};
    AppendArchiveString(b, "C");
    AppendArchiveString(b, "04-15-07/10:20:30");
    AppendArchiveString(b, "123.4");
    AppendArchiveString(b, "123.4");
    for (int i = 0; i < 2; ++i) b.insert(b.end(), {0xCD, 0xCC, 0xF6, 0x42});
    return b;
}

// ---- decode ----------------------------------------------------------------

TEST_F(CliTest, DecodeWorkedExamples) {
    // Each case is one ten-byte frame, given as ten arguments, as one argument of space-separated
    // bytes, or as one unbroken hex string. decode must accept all three forms and print one field
    // per line.
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    };
    const Case cases[] = {
        {{"10", "20", "35", "4F", "5D", "62", "70", "84", "90", "A4"},
         "nModeCode: 0\nstrMode: EMS\nnEmissivity: 95\nstrEmissivity: 0.95\nnRawReading: 1234\n"
         "fReading: 123.4\nbyStatus: 0x04\nbNegative: false\nbCelsius: true\nbLocked: false\n"
         "bLogHasValue: false\nbLogRecord: false\n"},
        {{"10 28 35 4F 57 6D 70 80 94 A1"},
         "nModeCode: 8\nstrMode: LOG\nnEmissivity: 95\nstrEmissivity: 0.95\nnRawReading: 125\n"
         "fReading: -12.5\nbyStatus: 0x41\nbNegative: true\nbCelsius: false\nbLocked: false\n"
         "bLogHasValue: false\nbLogRecord: true\n"},
        {{"10213A4F5F6F7F8F9FAF"},
         "nModeCode: 1\nstrMode: MAX\nnEmissivity: 175\nstrEmissivity: 1.75\nnRawReading: 65535\n"
         "fReading: -6553.5\nbyStatus: 0xFF\nbNegative: true\nbCelsius: true\nbLocked: true\n"
         "bLogHasValue: true\nbLogRecord: true\n"},
    };
    // Every case runs as its own process and must exit 0 with exactly the expected text, including
    // the newline after the last field.
    for (const Case& c : cases) {
        std::vector<std::string> args = {"decode"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = RunCli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.expected) << c.args[0];
    }
}

// A bad frame exits with 1, unlike the usage errors below, which exit with 2; stdout stays empty,
// and stderr must name the fault with a fixed phrase.
TEST_F(CliTest, DecodeRejectsBadInput) {
    struct Case {
        std::vector<std::string> args;
        std::string inMessage;
    };
    // In order: a first byte of 0x11 where the good frames have 0x10, three bytes, eleven bytes, a
    // byte with a digit that is not hex, and three hex digits, an odd count that makes no whole
    // byte.
    const Case cases[] = {
        {{"11", "20", "35", "4F", "5D", "62", "70", "84", "90", "A4"}, "start byte"},
        {{"10", "20", "35"}, "10 bytes"},
        {{"10 20 35 4F 5D 62 70 84 90 A4 B0"}, "10 bytes"},
        {{"10", "2G", "35", "4F", "5D", "62", "70", "84", "90", "A4"}, "not hexadecimal"},
        {{"102"}, "hex bytes"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"decode"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = RunCli(args);
        EXPECT_EQ(r.status, 1) << c.args[0];
        EXPECT_NE(r.err.find(c.inMessage), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

// ---- usage -----------------------------------------------------------------

TEST_F(CliTest, UsageErrorsExitTwo) {
    // Every case is a malformed command line: no command, an unknown command, a missing or extra
    // operand, an unknown option, or a value the command rejects (count 0 or 4001, count "12x",
    // interval "3s", rate 0). /dev/null used as a device fails with status 1 elsewhere, so the
    // status 2 expected here shows that the command line is checked before any device is opened.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"decode"},
        {"decode", "--bogus", "10"},
        {"dump"},
        {"dump", "a.Mvrlog", "b.Mvrlog"},
        {"dump", "a.Mvrlog", "--csv=yes"},
        {"record"},
        {"record", "--device"},
        {"record", "--device", "/dev/null", "--interval", "3s"},
        {"record", "--device", "/dev/null", "--count", "0"},
        {"record", "--device", "/dev/null", "--count", "4001"},
        {"record", "--device", "/dev/null", "--count", "12x"},
        {"record", "--device", "/dev/null", "stray"},
        {"simulate"},
        {"simulate", "--pty", "--device", "/dev/null"},
        {"simulate", "--pty", "--unit", "K"},
        {"simulate", "--pty", "--rate", "0"},
        {"simulate", "--pty", "--pattern", "zigzag"},
        {"simulate", "--pty", "--log-every", "-1"},
        {"recover"},
        {"recover", "x.journal"},
        {"recover", "--out", "x.Mvrlog"},
        {"recover", "x.journal", "--out"},
        {"recover", "x.journal", "y.journal", "--out", "x.Mvrlog"},
        {"recover", "x.journal", "--out", "x.Mvrlog", "--bogus"},
    };
    // The joined arguments label a failing case; the empty case shows up as an empty label.
    for (const auto& args : cases) {
        const RunResult r = RunCli(args);
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        EXPECT_EQ(r.status, 2) << joined << "\n" << r.err;
        EXPECT_FALSE(r.err.empty()) << joined;
    }
}

// rfind(prefix, 0) == 0 checks that stdout starts with "Usage: mivora-cli <command>". The bare
// --help must name the commands, and two of them are looked for.
TEST_F(CliTest, EveryCommandHasHelp) {
    for (const char* command : {"decode", "dump", "record", "simulate", "recover"}) {
        const RunResult r = RunCli({command, "--help"});
        EXPECT_EQ(r.status, 0) << command;
        EXPECT_EQ(r.out.rfind(std::string("Usage: mivora-cli ") + command, 0), 0u) << r.out;
    }
    const RunResult r = RunCli({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("simulate"), std::string::npos);
    EXPECT_NE(r.out.find("recover"), std::string::npos);
}

// ---- dump ------------------------------------------------------------------

TEST_F(CliTest, DumpListsTheExampleFile) {
    // The plain listing pads its columns with spaces and ends each line in "\r\n". --csv uses a
    // bare '\n' and adds an ISO timestamp built from the MM-DD-YY time text, so 04-15-07/10:20:30
    // becomes 2007-04-15T10:20:30.
    const fs::path file = m_dir / "example.Mvrlog";
    WriteFile(file, ExampleFile());
    RunResult r = RunCli({"dump", file.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "      NO              DATA              UNIT           TIME  \r\n"
              "      1              123.4                 C           04-15-07/10:20:30  \r\n");
    r = RunCli({"dump", file.string(), "--csv"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "no,value,unit,time,timestamp\n1,123.4,C,04-15-07/10:20:30,2007-04-15T10:20:30\n");
}

// A file of two readings, -12.5 and 3000.0, whose floats are copied from memory in the host's byte
// order. The strings follow grouped by kind (both units, both times, then two texts), and eight
// zero bytes close the file.
TEST_F(CliTest, DumpCsvLeavesTheValueOfALoggedEntryWithoutValueEmpty) {
    std::vector<std::uint8_t> b = {0x02, 0x00, 0x00, 0x00};
    const float values[] = {-12.5f, 3000.0f};
    for (float v : values) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
        b.insert(b.end(), p, p + 4);
    }
    AppendArchiveString(b, "F");
    AppendArchiveString(b, "F");
    AppendArchiveString(b, "04-15-07/10:20:30");
    AppendArchiveString(b, "04-15-07/10:20:31");
    AppendArchiveString(b, "-12.5");
    AppendArchiveString(b, "-12.5");
    for (int i = 0; i < 8; ++i) b.push_back(0);
    const fs::path file = m_dir / "logged.Mvrlog";
    WriteFile(file, b);
    RunResult r = RunCli({"dump", "--csv", file.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    // The second reading, 3000.0, gets an empty value column in the CSV, while its unit and time
    // are kept.
    EXPECT_EQ(r.out,
              "no,value,unit,time,timestamp\n1,-12.5,F,04-15-07/10:20:30,2007-04-15T10:20:30\n"
              "2,,F,04-15-07/10:20:31,2007-04-15T10:20:31\n");
    // Three lines: the header and two readings. Lines keeps the '\r' of the "\r\n" ending, so the
    // expected third line ends in '\r', and the value shows as "----".
    r = RunCli({"dump", file.string()});
    ASSERT_EQ(Lines(r.out).size(), 3u);
    EXPECT_EQ(Lines(r.out)[2],
              "      2               ----                 F           04-15-07/10:20:31  \r");
}

// Each malformed file must fail both the plain dump and the CSV dump with status 1, the file's
// path in stderr and nothing on stdout, even where some readings come before the fault.
TEST_F(CliTest, DumpOfAMalformedFileExitsOneNamingTheFile) {
    const std::vector<std::uint8_t> good = ExampleFile();
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty.Mvrlog", {}});
    // The first 30 of the example's 48 bytes: the file ends partway through its strings.
    cases.push_back(
        {"truncated.Mvrlog", std::vector<std::uint8_t>(good.begin(), good.begin() + 30)});
    cases.push_back({"cut-in-count.Mvrlog", {0x01, 0x00}});
    cases.push_back({"negative.Mvrlog", {0xFF, 0xFF, 0xFF, 0xFF}});
    cases.push_back({"huge.Mvrlog", {0x88, 0x13, 0x00, 0x00}});  // 5000
    cases.push_back({"enormous.Mvrlog", {0xFF, 0xFF, 0xFF, 0x7F}});
    // The example's first eight bytes, followed by seven bytes where the unit string should begin.
    std::vector<std::uint8_t> badPrefix = {0x01, 0x00, 0x00, 0x00, 0xCD, 0xCC, 0xF6, 0x42,
                                           0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0xFF};
    cases.push_back({"bad-prefix.Mvrlog", badPrefix});
    // The example's first eight bytes, then one byte and a single character where the unit string
    // should be.
    std::vector<std::uint8_t> shortString = {0x01, 0x00, 0x00, 0x00, 0xCD,
                                             0xCC, 0xF6, 0x42, 0x40, 'C'};
    cases.push_back({"short-string.Mvrlog", shortString});
    for (const Case& c : cases) {
        const fs::path file = m_dir / c.name;
        WriteFile(file, c.bytes);
        for (bool csv : {false, true}) {
            std::vector<std::string> args = {"dump", file.string()};
            if (csv) args.push_back("--csv");
            const RunResult r = RunCli(args);
            EXPECT_EQ(r.status, 1) << c.name << "\n" << r.err;
            EXPECT_NE(r.err.find(file.string()), std::string::npos) << c.name << ": " << r.err;
            EXPECT_TRUE(r.out.empty()) << c.name << ": " << r.out;
        }
    }
    // A path that does not exist fails the same way; only the plain dump is tried.
    const fs::path missing = m_dir / "missing.Mvrlog";
    const RunResult r = RunCli({"dump", missing.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(missing.string()), std::string::npos) << r.err;
}

// Under POSIX, opening a FIFO that has no writer for reading blocks, so these refusals must come
// from the file's type, before any open. Each message gives the path, then ": ", then the reason.
// Blocked() is asked at the end.
TEST_F(CliTest, DumpAndRecoverRefuseWhatIsNoFileAtOnce) {
    testsupport::GuardedFifo fifo((m_dir / "pipe.Mvrlog").string());
    ASSERT_TRUE(fifo.Made());
    const std::string out = (m_dir / "out.Mvrlog").string();
    struct Case {
        std::vector<std::string> args;
        std::string path;
        const char* reason;
    };
    std::vector<Case> cases = {
        {{"dump", fifo.Path()}, fifo.Path(), "it is a named pipe (FIFO), not a file"},
        {{"dump", "--csv", fifo.Path()}, fifo.Path(), "named pipe"},
        {{"recover", fifo.Path(), "--out", out}, fifo.Path(), "named pipe"},
        {{"dump", m_dir.string()}, m_dir.string(), "it is a folder"},
    };
    // /dev/zero is tried only where it exists; it is a character device whose reads never end.
    if (fs::exists("/dev/zero")) {
        cases.push_back({{"dump", "/dev/zero"}, "/dev/zero", "it is a device, not a file"});
        cases.push_back({{"recover", "/dev/zero", "--out", out}, "/dev/zero", "device"});
    }
    for (const Case& c : cases) {
        const RunResult r = RunCli(c.args);
        EXPECT_EQ(r.status, 1) << c.args[0] << " " << c.path << ": " << r.err;
        EXPECT_NE(r.err.find(c.path + ": "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
        // The output path is shared by every case, so after each one the check confirms that no
        // refused recover created it.
        EXPECT_FALSE(fs::exists(out));
    }
    // Nothing refused is removed.
    EXPECT_TRUE(fs::is_fifo(fifo.Path()));
    EXPECT_FALSE(fifo.Blocked());
}

// ---- record ----------------------------------------------------------------

struct SentFrame {
    // The encoded frame, written to the pty as it is.
    RawFrame bytes;
    std::string data;  // the list text record prints
    std::string unit;
    // The value column of dump --csv. It is empty for a logged entry without a value, whose list
    // text is "----log".
    std::string csvValue;
};

// Builds the frame and, from the same inputs, the texts that record and dump should give. Raw 1234
// gives "123.4", and "-123.4" with the negative bit; a logged entry with a value gets "log" added,
// and one without a value shows "----log". Emissivity is always 95.
SentFrame Frame(int mode, int raw, std::uint8_t status) {
    SentFrame f;
    f.bytes = EncodeMeterFrame(mode, 95, raw, status);
    char buf[32];
    double value = raw / 10.0;
    if (status & kStatusNegative) value = -value;  // raw 0 gives "-0.0", as the meter shows
    std::snprintf(buf, sizeof buf, "%.1f", value);
    f.unit = (status & kStatusCelsius) ? "C" : "F";
    f.data = buf;
    f.csvValue = buf;
    if (status & kStatusLogRecord) {
        if (status & kStatusLogHasValue) {
            f.data += "log";
        } else {
            f.data = "----log";
            f.csvValue.clear();
        }
    }
    return f;
}

// "MM-DD-YY/hh:mm:ss" of this century as "20YY-MM-DDThh:mm:ss".
std::string IsoOfRecentTimeText(const std::string& t) {
    // A text of the wrong length returns a marker that cannot equal a real timestamp, so the
    // comparison fails where it is made and substr cannot throw.
    if (t.size() != 17) return "bad time text: " + t;
    // "04-15-07/10:20:30" gives "2007-04-15T10:20:30": the year is taken at offset 6, the month at
    // 0, the day at 3, and the time from offset 9 to the end.
    return "20" + t.substr(6, 2) + "-" + t.substr(0, 2) + "-" + t.substr(3, 2) + "T" + t.substr(9);
}

// Starts record on a fresh pseudo-terminal and waits until it listens.
class RecordTest : public CliTest {
  protected:
    // Each call opens m_pty again and replaces m_record with a new child. The wait for "Recording
    // from" on stderr makes sure record has the device open before Send writes to it.
    void StartRecord(std::vector<std::string> extra) {
        std::string error;
        ASSERT_TRUE(m_pty.Open(error)) << error;
        std::vector<std::string> args = {"record", "--device", m_pty.SlavePath()};
        args.insert(args.end(), extra.begin(), extra.end());
        m_record = std::make_unique<ChildProcess>();
        ASSERT_TRUE(m_record->Start(CliArgs(args), m_dir.string()));
        ASSERT_TRUE(m_record->WaitForStderr("Recording from", kTimeoutMs)) << m_record->Err();
    }
    // A fatal assertion in a helper only returns from the helper, so the test goes on after a
    // failed write, with the failure recorded.
    void Send(const std::vector<std::uint8_t>& bytes) {
        std::string error;
        ASSERT_TRUE(m_pty.Write(bytes.data(), bytes.size(), error)) << error;
        // Separate writes so the reader sees separate chunks (not relied upon).
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    // The CSV rows of a data file, without the header.
    std::vector<std::string> CsvRows(const fs::path& file) {
        // The file is read back through dump itself; a failed dump records a failure and gives no
        // rows, and the header line is dropped.
        const RunResult r = RunCli({"dump", "--csv", file.string()});
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<std::string> rows = Lines(r.out);
        if (!rows.empty()) rows.erase(rows.begin());
        return rows;
    }
    // The pseudo-terminal record reads from; AHangUp... closes it to cut the link.
    Pty m_pty;
    std::unique_ptr<ChildProcess> m_record;
};

// Splits a printed reading line into number, data, unit and time.
std::vector<std::string> Words(const std::string& line) {
    // Splits on any run of whitespace, so the padded columns collapse into four words; data texts
    // such as "----log" and "33.3log" contain no spaces.
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Eight frames are sent among garbage, a false start, splits across writes, a corrupt frame and
// frames sent back to back. record must print and save exactly those eight, in order, and report
// every other byte as dropped.
TEST_F(RecordTest, RecordsExactlyTheWellFormedFramesOfAStream) {
    const std::vector<SentFrame> frames = {
        Frame(0, 1234, kStatusCelsius),
        Frame(0, 125, kStatusNegative),
        Frame(8, 250, kStatusCelsius | kStatusLogRecord | kStatusLogHasValue),
        Frame(8, 0, kStatusCelsius | kStatusLogRecord),
        Frame(1, 29999, kStatusCelsius | kStatusLocked),  // 3000.0 and up mark "no value"
        Frame(2, 0, kStatusNegative),
        Frame(4, 999, kStatusCelsius),
        Frame(0, 1, kStatusCelsius),
    };
    // Copies a RawFrame into a vector, so that pieces of it can be cut out with iterators.
    auto bytesOf = [&](std::size_t i) {
        return std::vector<std::uint8_t>(frames[i].bytes.begin(), frames[i].bytes.end());
    };
    std::vector<std::vector<std::uint8_t>> writes;
    writes.push_back(bytesOf(0));
    // Garbage, then a false start (0x10 0x20) right before a real frame.
    std::vector<std::uint8_t> w = {0x00, 0xFF, 0x37, 0x10, 0x20};
    auto f1 = bytesOf(1);
    w.insert(w.end(), f1.begin(), f1.end());
    writes.push_back(w);
    // A frame split over three writes.
    auto f2 = bytesOf(2);
    writes.push_back({f2.begin(), f2.begin() + 3});
    writes.push_back({f2.begin() + 3, f2.begin() + 7});
    writes.push_back({f2.begin() + 7, f2.end()});
    // A frame with a corrupt tag (byte 6 says 0x6 instead of 0x7), then two frames in one write.
    RawFrame corrupt = EncodeMeterFrame(0, 95, 777, kStatusCelsius);
    // Keeps the low four bits of byte 6 and replaces the high four with 6, so only that tag is
    // wrong; all of this frame's bytes are then counted as dropped.
    corrupt[6] = static_cast<std::uint8_t>(0x60 | (corrupt[6] & 0x0F));
    w.assign(corrupt.begin(), corrupt.end());
    auto f3 = bytesOf(3), f4 = bytesOf(4);
    w.insert(w.end(), f3.begin(), f3.end());
    w.insert(w.end(), f4.begin(), f4.end());
    writes.push_back(w);
    // Frame 5 split with garbage after it, the last frames back to back.
    auto f5 = bytesOf(5);
    // Frame 5 is split after its ninth byte. The rest of it shares a write with 0x10 0x10 0xA4,
    // which begins like a frame but never completes one.
    writes.push_back({f5.begin(), f5.begin() + 9});
    w.assign(f5.begin() + 9, f5.end());
    w.insert(w.end(), {0x10, 0x10, 0xA4});
    writes.push_back(w);
    w = bytesOf(6);
    auto f7 = bytesOf(7);
    w.insert(w.end(), f7.begin(), f7.end());
    writes.push_back(w);

    // Every byte sent that belongs to none of the eight frames: the leading garbage, the false
    // start, the whole corrupt frame and the three trailing bytes. stderr must give exactly this
    // number, since the search includes the space after it.
    std::size_t total = 0;
    for (const auto& b : writes) total += b.size();
    const std::size_t dropped = total - frames.size() * kFrameSize;

    const fs::path out = m_dir / "stream.Mvrlog";
    // --count makes record stop by itself after the eighth reading, so the Wait below ends without
    // a signal.
    StartRecord({"--count", std::to_string(frames.size()), "--out", out.string()});
    for (const auto& b : writes) Send(b);
    ASSERT_TRUE(m_record->Wait(kTimeoutMs)) << m_record->Out() << m_record->Err();
    EXPECT_EQ(m_record->Status(), 0) << m_record->Err();

    const std::vector<std::string> lines = m_record->OutLines();
    // At least eight lines, because record prints more after the readings, such as the saved path
    // that is looked for below.
    ASSERT_GE(lines.size(), frames.size()) << m_record->Out();
    std::vector<std::string> times;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const std::vector<std::string> words = Words(lines[i]);
        ASSERT_EQ(words.size(), 4u) << lines[i];
        EXPECT_EQ(words[0], std::to_string(i + 1));
        EXPECT_EQ(words[1], frames[i].data) << "reading " << i + 1;
        EXPECT_EQ(words[2], frames[i].unit) << "reading " << i + 1;
        // The time column is the 17-character MM-DD-YY/hh:mm:ss text. It is taken from the
        // printout, since the arrival time is only known to record.
        EXPECT_EQ(words[3].size(), 17u) << lines[i];
        times.push_back(words[3]);
    }
    EXPECT_NE(m_record->Out().find(out.string()), std::string::npos) << m_record->Out();
    EXPECT_NE(m_record->Err().find("Dropped " + std::to_string(dropped) + " byte"),
              std::string::npos)
        << m_record->Err();

    const std::vector<std::string> rows = CsvRows(out);
    ASSERT_EQ(rows.size(), frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Each CSV row must repeat the printed number, unit and time, with the ISO form of that
        // time; csvValue is empty where the list shows "----log".
        EXPECT_EQ(rows[i], std::to_string(i + 1) + "," + frames[i].csvValue + "," + frames[i].unit +
                               "," + times[i] + "," + IsoOfRecentTimeText(times[i]));
    }
    // The listing lies beside the data file and lists the same readings.
    const std::vector<fs::path> listings = FilesWithExtension(".txt");
    ASSERT_EQ(listings.size(), 1u);
    EXPECT_EQ(Lines(ReadFile(listings[0])).size(), frames.size() + 1);
    // A clean stop leaves no recovery journal behind.
    EXPECT_NE(m_record->Err().find(out.string() + ".journal"), std::string::npos)
        << m_record->Err();
    // stderr named the journal while recording ran, and the clean stop removed it.
    EXPECT_FALSE(fs::exists(out.string() + ".journal"));
}

// SIGTERM and SIGINT must both end record with status 0 after saving raw 200, 201 and 202 as 20.0,
// 20.1 and 20.2 C. Each signal gets its own file, pty and child, so the two rounds do not mix.
TEST_F(RecordTest, SigtermStopsAndSavesEveryCommittedReading) {
    for (int sig : {SIGTERM, SIGINT}) {
        const fs::path out = m_dir / ("stop-" + std::to_string(sig) + ".Mvrlog");
        StartRecord({"--out", out.string()});
        for (int i = 0; i < 3; ++i) {
            const RawFrame f = EncodeMeterFrame(0, 95, 200 + i, kStatusCelsius);
            Send({f.begin(), f.end()});
        }
        // Waiting for three printed lines makes sure all three frames were read before the signal
        // is sent.
        ASSERT_TRUE(m_record->WaitForStdoutLines(3, kTimeoutMs)) << m_record->Out();
        m_record->Signal(sig);
        ASSERT_TRUE(m_record->Wait(kTimeoutMs));
        EXPECT_EQ(m_record->Status(), 0) << m_record->Err();
        const std::vector<std::string> rows = CsvRows(out);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0].substr(0, 9), "1,20.0,C,");
        EXPECT_EQ(rows[2].substr(0, 9), "3,20.2,C,");
        EXPECT_FALSE(fs::exists(out.string() + ".journal"));
    }
}

// CloseStdout closes the pipe that record's stdout goes to, so record's later prints meet a closed
// pipe; the readings must still be saved and the exit status stay 0.
TEST_F(RecordTest, AClosedOutputPipeDoesNotLoseTheRecording) {
    const fs::path out = m_dir / "pipe.Mvrlog";
    StartRecord({"--out", out.string()});
    m_record->CloseStdout();
    for (int i = 0; i < 3; ++i) {
        const RawFrame f = EncodeMeterFrame(0, 95, 500 + i, kStatusCelsius);
        Send({f.begin(), f.end()});
    }
    // Without stdout there is no reading line to wait for; the saved file tells.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    m_record->Signal(SIGTERM);
    ASSERT_TRUE(m_record->Wait(kTimeoutMs));
    EXPECT_EQ(m_record->Status(), 0) << m_record->Err();
    EXPECT_EQ(CsvRows(out).size(), 3u) << m_record->Err();
}

// /dev/null would also be refused as a device, but the message must name the missing folder.
TEST_F(CliTest, RecordRefusesAnOutputFolderThatDoesNotExist) {
    const std::string out = (m_dir / "no-such-folder" / "x.Mvrlog").string();
    const RunResult r = RunCli({"record", "--device", "/dev/null", "--out", out});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no-such-folder"), std::string::npos) << r.err;
}

// Garbage with no complete frame gives no reading. record reports "Nothing recorded" and leaves
// the folder empty: no data file, no listing and no default journal.
TEST_F(RecordTest, StopWithoutReadingsWritesNothing) {
    StartRecord({});
    // Garbage only: no reading.
    Send({0x00, 0x10, 0x20, 0x30});
    m_record->Signal(SIGTERM);
    ASSERT_TRUE(m_record->Wait(kTimeoutMs));
    EXPECT_EQ(m_record->Status(), 0) << m_record->Err();
    EXPECT_NE(m_record->Out().find("Nothing recorded"), std::string::npos) << m_record->Out();
    EXPECT_TRUE(fs::is_empty(m_dir));
}

// Closing the test's pty ends the link while record reads from it. The one reading, raw 421, is
// saved as 42.1 C, and record exits with 1 and says the device was removed.
TEST_F(RecordTest, AHangUpSavesWhatWasRecordedAndReportsTheLostLink) {
    const fs::path out = m_dir / "hangup.Mvrlog";
    StartRecord({"--out", out.string()});
    const RawFrame f = EncodeMeterFrame(0, 95, 421, kStatusCelsius);
    Send({f.begin(), f.end()});
    ASSERT_TRUE(m_record->WaitForStdoutLines(1, kTimeoutMs));
    const std::string device = m_pty.SlavePath();
    m_pty.Close();
    ASSERT_TRUE(m_record->Wait(kTimeoutMs));
    EXPECT_EQ(m_record->Status(), 1);
    EXPECT_NE(
        m_record->Err().find("The connection to " + device + " was lost: the device was removed."),
        std::string::npos)
        << m_record->Err();
    const std::vector<std::string> rows = CsvRows(out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].substr(0, 9), "1,42.1,C,");
}

// While the first record holds the device, a second one on the same path must exit 1, naming the
// device and the words "in use"; the first is then stopped cleanly.
TEST_F(RecordTest, ASecondRecordOnTheSameDeviceIsToldItIsInUse) {
    StartRecord({});
    const RunResult second = RunCli({"record", "--device", m_pty.SlavePath()});
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find(m_pty.SlavePath()), std::string::npos) << second.err;
    EXPECT_NE(second.err.find("in use"), std::string::npos) << second.err;
    m_record->Signal(SIGTERM);
    ASSERT_TRUE(m_record->Wait(kTimeoutMs));
    EXPECT_EQ(m_record->Status(), 0);
}

// With --interval 2s and --count 2, the logged 33.3 becomes reading 1 as soon as it arrives. Of
// the plain frames 10.0 and 15.0, only the later one is taken at the tick and becomes reading 2,
// which reaches the count and ends record.
TEST_F(RecordTest, IntervalSamplingCommitsLoggedEntriesAtOnceAndTheLatestFrameOnTheTick) {
    const fs::path out = m_dir / "interval.Mvrlog";
    StartRecord({"--interval", "2s", "--count", "2", "--out", out.string()});
    // A logged entry does not wait for the tick.
    const RawFrame logged =
        EncodeMeterFrame(8, 95, 333, kStatusCelsius | kStatusLogRecord | kStatusLogHasValue);
    Send({logged.begin(), logged.end()});
    // Of two plain frames only the newer one is committed, when the interval ends.
    for (int raw : {100, 150}) {
        const RawFrame f = EncodeMeterFrame(0, 95, raw, kStatusCelsius);
        Send({f.begin(), f.end()});
    }
    ASSERT_TRUE(m_record->Wait(kTimeoutMs)) << m_record->Out() << m_record->Err();
    EXPECT_EQ(m_record->Status(), 0) << m_record->Err();
    const std::vector<std::string> lines = m_record->OutLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(Words(lines[0]).at(1), "33.3log");
    EXPECT_EQ(Words(lines[1]).at(1), "15.0");
    const std::vector<std::string> rows = CsvRows(out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].substr(0, 9), "1,33.3,C,");
    EXPECT_EQ(rows[1].substr(0, 9), "2,15.0,C,");
}

TEST_F(CliTest, RecordOnAMissingDeviceSpeaksOfTheDeviceOnly) {
    // record takes a device, not a port number: the port map is none of its business.
    const std::string device = (m_dir / "ttyNone").string();
    const RunResult r = RunCli({"record", "--device", device});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(device), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("no such device"), std::string::npos) << r.err;
    // None of the names that belong to the window's port settings may appear in record's message.
    for (const char* unrelated : {"loggerconfig.ini", "COM", "/dev/ttyS", "Port number"})
        EXPECT_EQ(r.err.find(unrelated), std::string::npos) << unrelated << " in: " << r.err;
}

// Each device that is not a serial port must be named together with its kind, and no raw "ioctl"
// wording may reach the message.
TEST_F(CliTest, RecordOnWhatIsNoSerialPortSaysSo) {
    testsupport::GuardedFifo fifo((m_dir / "pipe").string());
    ASSERT_TRUE(fifo.Made());
    const fs::path plain = m_dir / "plain.txt";
    WriteFile(plain, {'x'});
    struct Case {
        std::string device;
        const char* reason;
    };
    const Case cases[] = {
        {plain.string(), "it is not a serial port but a plain file"},
        {fifo.Path(), "it is not a serial port but a named pipe (FIFO)"},
        {m_dir.string(), "it is not a serial port but a folder"},
        {"/dev/null", "it is not a serial port"},
    };
    for (const Case& c : cases) {
        const RunResult r = RunCli({"record", "--device", c.device});
        EXPECT_EQ(r.status, 1) << c.device;
        EXPECT_NE(r.err.find(c.device), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("ioctl"), std::string::npos) << r.err;
    }
    // The refusal neither wrote to nor truncated the plain file, and it did not block on the FIFO.
    EXPECT_EQ(ReadFile(plain), "x");
    EXPECT_FALSE(fifo.Blocked());
}

// ---- recovery journal and recover ------------------------------------------

// The CSV row dump gives for a reading record printed as `line`.
std::string CsvRowOfPrintedLine(const std::string& line) {
    // Turns a printed line into the CSV row dump should give. "----log" becomes an empty value, a
    // trailing "log" is cut ("25.0log" gives "25.0"), and the ISO form of the time is appended. A
    // bare "log", only three characters, is left as it is.
    std::vector<std::string> w = Words(line);
    if (w.size() != 4) return "bad line: " + line;
    std::string value = w[1];
    if (value == "----log") {
        value.clear();
    } else if (value.size() > 3 && value.compare(value.size() - 3, 3, "log") == 0) {
        value.resize(value.size() - 3);
    }
    return w[0] + "," + value + "," + w[2] + "," + w[3] + "," + IsoOfRecentTimeText(w[3]);
}

// Readings with and without the logged-entry marks, both units.
std::vector<RawFrame> JournalTestFrames() {
    return {
        EncodeMeterFrame(0, 95, 1234, kStatusCelsius),
        EncodeMeterFrame(0, 95, 125, kStatusNegative),
        EncodeMeterFrame(8, 95, 250, kStatusCelsius | kStatusLogRecord | kStatusLogHasValue),
        EncodeMeterFrame(8, 95, 0, kStatusCelsius | kStatusLogRecord),
        EncodeMeterFrame(4, 95, 999, kStatusCelsius | kStatusLocked),
        EncodeMeterFrame(0, 95, 7, kStatusCelsius),
    };
}

// SIGKILL gives record no chance to save, so the data file must not exist and the journal alone
// holds the readings; 128 + SIGKILL is the status expected for a child killed that way.
TEST_F(RecordTest, AKilledRecordingIsRecoveredWithEveryPrintedReading) {
    const fs::path out = m_dir / "killed.Mvrlog";
    const std::string journal = out.string() + ".journal";
    StartRecord({"--out", out.string()});
    // stderr names the journal as "journal <path>", where the path is the data path with
    // ".journal" added.
    EXPECT_NE(m_record->Err().find("journal " + journal), std::string::npos) << m_record->Err();
    const std::vector<RawFrame> frames = JournalTestFrames();
    for (const RawFrame& f : frames) Send({f.begin(), f.end()});
    ASSERT_TRUE(m_record->WaitForStdoutLines(frames.size(), kTimeoutMs)) << m_record->Out();
    m_record->Signal(SIGKILL);
    ASSERT_TRUE(m_record->Wait(kTimeoutMs));
    EXPECT_EQ(m_record->Status(), 128 + SIGKILL);
    EXPECT_FALSE(fs::exists(out));
    const std::vector<std::string> printed = m_record->OutLines();
    ASSERT_EQ(printed.size(), frames.size()) << m_record->Out();

    // The journal holds every printed reading.
    JournalContents contents;
    std::string error;
    ASSERT_TRUE(ReadJournal(journal, contents, error)) << error;
    EXPECT_EQ(contents.damagedBytes, 0u);
    ASSERT_EQ(contents.entries.size(), frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const std::vector<std::string> w = Words(printed[i]);
        ASSERT_EQ(w.size(), 4u) << printed[i];
        EXPECT_EQ(contents.entries[i].unit, w[2]);
        EXPECT_EQ(contents.entries[i].timeText, w[3]);
        // The printed data, without a trailing "log", must equal ValueText of the journal's float,
        // so that the journal and the printout agree on every digit; "----log" is compared as
        // "----".
        std::string data = w[1];
        if (data.size() > 3 && data.compare(data.size() - 3, 3, "log") == 0)
            data.resize(data.size() - 3);
        EXPECT_EQ(ValueText(contents.entries[i].value), data) << printed[i];
    }

    // A new recording to the same file refuses and says how to recover.
    const RunResult again =
        RunCli({"record", "--device", m_pty.SlavePath(), "--out", out.string()});
    EXPECT_EQ(again.status, 1) << again.err;
    EXPECT_NE(again.err.find("mivora-cli recover " + journal + " --out " + out.string()),
              std::string::npos)
        << again.err;
    EXPECT_TRUE(fs::exists(journal));

    // recover writes the data file and the listing, prints the file and the count, and removes the
    // journal.
    const RunResult recovered = RunCli({"recover", journal, "--out", out.string()});
    EXPECT_EQ(recovered.status, 0) << recovered.err;
    EXPECT_NE(recovered.out.find(out.string()), std::string::npos) << recovered.out;
    EXPECT_NE(recovered.out.find(std::to_string(frames.size()) + " reading"), std::string::npos)
        << recovered.out;
    EXPECT_FALSE(fs::exists(journal));
    const std::vector<std::string> rows = CsvRows(out);
    ASSERT_EQ(rows.size(), frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(rows[i], CsvRowOfPrintedLine(printed[i]));
    }
    // The listing beside it, and MAX/MIN from the recovered readings.
    const std::vector<fs::path> listings = FilesWithExtension(".txt");
    ASSERT_EQ(listings.size(), 1u);
    EXPECT_EQ(Lines(ReadFile(listings[0])).size(), frames.size() + 1);
    DataFileContents file;
    // MAX and MIN are computed again from the recovered values: 123.4 and -12.5 among the six
    // frames.
    ASSERT_TRUE(LoadDataFile(RealFileSystem(), out.string(), file).ok);
    EXPECT_EQ(file.maxText, "123.4");
    EXPECT_EQ(file.minText, "-12.5");

    // With the journal gone, recording starts again.
    StartRecord({"--out", out.string(), "--count", "1"});
    const RawFrame f = frames[0];
    Send({f.begin(), f.end()});
    ASSERT_TRUE(m_record->Wait(kTimeoutMs)) << m_record->Err();
    EXPECT_EQ(m_record->Status(), 0) << m_record->Err();
    EXPECT_FALSE(fs::exists(journal));
}

// Without --out, the journal is mivora-record.journal in the working folder, and stderr names it
// by that relative name. After a kill, the next plain record refuses and offers a recover command
// with the FILE.Mvrlog placeholder.
TEST_F(RecordTest, WithoutOutTheJournalLiesInTheCurrentFolder) {
    StartRecord({});
    const fs::path journal = m_dir / "mivora-record.journal";
    EXPECT_NE(m_record->Err().find("journal mivora-record.journal"), std::string::npos)
        << m_record->Err();
    EXPECT_TRUE(fs::exists(journal));
    const RawFrame f = EncodeMeterFrame(0, 95, 321, kStatusCelsius);
    Send({f.begin(), f.end()});
    ASSERT_TRUE(m_record->WaitForStdoutLines(1, kTimeoutMs)) << m_record->Out();
    m_record->Signal(SIGKILL);
    ASSERT_TRUE(m_record->Wait(kTimeoutMs));

    ChildProcess again;
    ASSERT_TRUE(again.Start(CliArgs({"record", "--device", m_pty.SlavePath()}), m_dir.string()));
    ASSERT_TRUE(again.Wait(kTimeoutMs));
    EXPECT_EQ(again.Status(), 1);
    EXPECT_NE(again.Err().find("mivora-cli recover mivora-record.journal --out FILE.Mvrlog"),
              std::string::npos)
        << again.Err();

    // A clean stop after recovery removes the journal and saves under the time-based name.
    const fs::path out = m_dir / "default.Mvrlog";
    const RunResult r = RunCli({"recover", journal.string(), "--out", out.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(CsvRows(out).size(), 1u);
    StartRecord({"--count", "1"});
    EXPECT_TRUE(fs::exists(journal));
    Send({f.begin(), f.end()});
    ASSERT_TRUE(m_record->Wait(kTimeoutMs)) << m_record->Err();
    EXPECT_EQ(m_record->Status(), 0) << m_record->Err();
    EXPECT_FALSE(fs::exists(journal));
    // Two data files: default.Mvrlog from recover and the one the last record saved under its own
    // name.
    EXPECT_EQ(FilesWithExtension(".Mvrlog").size(), 2u);
}

// A journal of `count` readings of 10.0, 10.1, ... C as record writes it.
std::vector<std::uint8_t> JournalBytes(int count) {
    // The signature comes first, then one encoded entry per reading; with a count of 0 the result
    // is the signature alone, a journal without readings.
    std::vector<std::uint8_t> bytes(kJournalSignature,
                                    kJournalSignature + sizeof kJournalSignature);
    for (int i = 0; i < count; ++i) {
        JournalEntry e;
        e.value = 10.0f + 0.1f * static_cast<float>(i);
        e.time = 1700000000 + i;
        e.unit = "C";
        char text[32];
        std::snprintf(text, sizeof text, "11-14-23/22:13:%02d", 20 + i);
        e.timeText = text;
        const std::vector<std::uint8_t> entry = EncodeJournalEntry(e);
        bytes.insert(bytes.end(), entry.begin(), entry.end());
    }
    return bytes;
}

// Three intact entries followed by one damaged tail from each case. recover must keep the three,
// give the tail's size in bytes on stderr, exit 0 and remove the journal.
TEST_F(CliTest, RecoverCutsADamagedTailAndKeepsTheIntactReadings) {
    const std::vector<std::uint8_t> intact = JournalBytes(3);
    const std::vector<std::uint8_t> four = JournalBytes(4);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> tail;
    };
    std::vector<Case> cases;
    // The fourth entry cut after its length, in its payload, and one byte short.
    for (std::size_t cut :
         {std::size_t{2}, std::size_t{4}, std::size_t{15}, four.size() - intact.size() - 1}) {
        cases.push_back(
            {"half-written",
             std::vector<std::uint8_t>(four.begin() + static_cast<long>(intact.size()),
                                       four.begin() + static_cast<long>(intact.size() + cut))});
    }
    // A whole fourth entry with a bad checksum, and a run of zeros (a power cut
    // after the file grew but before the data reached the disk).
    std::vector<std::uint8_t> badCrc(four.begin() + static_cast<long>(intact.size()), four.end());
    // Flipping bits in the last byte of the fourth entry must make that whole entry count as
    // damaged.
    badCrc.back() ^= 0x5A;
    cases.push_back({"bad checksum", badCrc});
    // Sixty-four zero bytes, which must be reported as a damaged tail of 64 bytes.
    cases.push_back({"zeros", std::vector<std::uint8_t>(64, 0)});
    int n = 0;
    for (const Case& c : cases) {
        const fs::path journal = m_dir / ("tail" + std::to_string(n) + ".journal");
        const fs::path out = m_dir / ("tail" + std::to_string(n) + ".Mvrlog");
        ++n;
        std::vector<std::uint8_t> bytes = intact;
        bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
        WriteFile(journal, bytes);
        const RunResult r = RunCli({"recover", journal.string(), "--out", out.string()});
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find("damaged tail of " + std::to_string(c.tail.size()) + " byte"),
                  std::string::npos)
            << c.name << ": " << r.err;
        EXPECT_NE(r.out.find("3 reading"), std::string::npos) << r.out;
        EXPECT_FALSE(fs::exists(journal)) << c.name;
        const RunResult dump = RunCli({"dump", "--csv", out.string()});
        EXPECT_EQ(dump.out,
                  "no,value,unit,time,timestamp\n1,10.0,C,11-14-23/22:13:20,2023-11-14T22:13:20\n"
                  "2,10.1,C,11-14-23/22:13:21,2023-11-14T22:13:21\n"
                  "3,10.2,C,11-14-23/22:13:22,2023-11-14T22:13:22\n")
            << c.name;
    }
    // An intact journal reports no damage.
    const fs::path journal = m_dir / "intact.journal";
    WriteFile(journal, four);
    const RunResult r =
        RunCli({"recover", journal.string(), "--out", (m_dir / "i.Mvrlog").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    // An intact journal leaves stderr completely empty.
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("4 reading"), std::string::npos) << r.out;
}

// One flipped bit among 600 entries. recover keeps the 599 readings around it, exits 1 because of
// the damage, reports the skipped entry's exact size, and keeps every byte of the journal under
// the name with ".damaged" added.
TEST_F(CliTest, RecoverKeepsEveryIntactReadingAroundDamageAndTheDamagedJournal) {
    std::vector<std::uint8_t> bytes = JournalBytes(600);
    // `at` is the offset of the entry with index 100. Its length comes from the difference of two
    // journal sizes, so no entry layout is written out in the test.
    const std::size_t at = JournalBytes(100).size();  // where entry 101 starts
    const std::size_t entry = JournalBytes(101).size() - at;
    bytes[at + 9] ^= 0x04;  // one bit in entry 101
    const fs::path journal = m_dir / "flipped.journal";
    const fs::path out = m_dir / "flipped.Mvrlog";
    WriteFile(journal, bytes);
    const RunResult r = RunCli({"recover", journal.string(), "--out", out.string()});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("skipped " + std::to_string(entry) +
                         " damaged bytes, recovered 599 "
                         "readings"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find("Recovered 599 readings"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(journal));
    EXPECT_EQ(ReadFile(journal.string() + ".damaged").size(), bytes.size());
    DataFileContents file;
    ASSERT_TRUE(LoadDataFile(RealFileSystem(), out.string(), file).ok);
    ASSERT_EQ(file.count, 599);
    // Index 99 holds i = 99, index 100 holds i = 101, and the last index, 598, holds i = 599: the
    // later readings move down one place.
    EXPECT_FLOAT_EQ(file.values[99], 10.0f + 0.1f * 99.0f);
    EXPECT_FLOAT_EQ(file.values[100], 10.0f + 0.1f * 101.0f);  // 101 is the one lost
    EXPECT_FLOAT_EQ(file.values[598], 10.0f + 0.1f * 599.0f);
}

// The journal's path is made a FIFO before record starts. Under POSIX, opening a FIFO that has no
// reader for writing blocks, and record must refuse at once with status 1.
TEST_F(RecordTest, APipeWhereTheJournalGoesIsRefusedAtOnce) {
    const fs::path out = m_dir / "piped.Mvrlog";
    ASSERT_EQ(::mkfifo((out.string() + ".journal").c_str(), 0600), 0);
    std::string error;
    ASSERT_TRUE(m_pty.Open(error)) << error;
    const RunResult r = RunCli({"record", "--device", m_pty.SlavePath(), "--out", out.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot keep the recovery journal"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("pipe"), std::string::npos) << r.err;
}

// A journal whose recording is still running is told apart from a leftover one. While it runs, a
// second record and recover both refuse and leave the journal alone; once the recording is killed,
// the same commands treat the journal as left over, and recover succeeds.
TEST_F(RecordTest, ALiveJournalIsToldFromALeftoverOne) {
    const fs::path out = m_dir / "live.Mvrlog";
    const std::string journal = out.string() + ".journal";
    StartRecord({"--out", out.string()});
    const RawFrame f = EncodeMeterFrame(0, 95, 321, kStatusCelsius);
    Send({f.begin(), f.end()});
    ASSERT_TRUE(m_record->WaitForStdoutLines(1, kTimeoutMs)) << m_record->Out();

    // While it runs: neither another record nor recover touches its journal.
    RunResult second = RunCli({"record", "--device", m_pty.SlavePath(), "--out", out.string()});
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find("a recording that is still running"), std::string::npos)
        << second.err;
    RunResult recover = RunCli({"recover", journal, "--out", (m_dir / "x.Mvrlog").string()});
    EXPECT_EQ(recover.status, 1);
    EXPECT_NE(recover.err.find("still running"), std::string::npos) << recover.err;
    EXPECT_TRUE(fs::exists(journal));
    // The refused recover wrote no output file.
    EXPECT_FALSE(fs::exists(m_dir / "x.Mvrlog"));

    // Killed, it leaves the journal behind, and that is what the next one says.
    m_record->Signal(SIGKILL);
    ASSERT_TRUE(m_record->Wait(kTimeoutMs));
    second = RunCli({"record", "--device", m_pty.SlavePath(), "--out", out.string()});
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find("left by an interrupted recording"), std::string::npos) << second.err;
    EXPECT_EQ(second.err.find("still running"), std::string::npos) << second.err;
    recover = RunCli({"recover", journal, "--out", (m_dir / "x.Mvrlog").string()});
    EXPECT_EQ(recover.status, 0) << recover.err;
    EXPECT_NE(recover.out.find("Recovered 1 reading to"), std::string::npos) << recover.out;
}

// The journal must stay in place when recover fails: the output folder does not exist, the output
// is the journal itself, or the input is not a journal.
TEST_F(CliTest, RecoverFailuresKeepTheJournal) {
    const fs::path journal = m_dir / "keep.journal";
    WriteFile(journal, JournalBytes(2));
    // The data file cannot be written: the journal stays, and the message says so.
    const std::string badOut = (m_dir / "no-such-folder" / "x.Mvrlog").string();
    RunResult r = RunCli({"recover", journal.string(), "--out", badOut});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no-such-folder"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("is kept"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(journal));
    EXPECT_TRUE(r.out.empty()) << r.out;
    // Nor may the data file replace the journal itself.
    for (const fs::path& same : {journal, m_dir / "." / "keep.journal"}) {
        r = RunCli({"recover", journal.string(), "--out", same.string()});
        EXPECT_EQ(r.status, 1) << same;
        EXPECT_NE(r.err.find("journal itself"), std::string::npos) << r.err;
        JournalContents kept;
        std::string error;
        ASSERT_TRUE(ReadJournal(journal.string(), kept, error)) << error;
        EXPECT_EQ(kept.entries.size(), 2u);
    }

    // Not a journal, or no file at all: exit 1 naming the file, nothing written.
    const fs::path notJournal = m_dir / "file.Mvrlog";
    WriteFile(notJournal, ExampleFile());
    const fs::path missing = m_dir / "missing.journal";
    // ExampleFile's data file is not a journal, and missing.journal does not exist. Both exit 1
    // naming the input, and neither leaves never.Mvrlog behind.
    for (const fs::path& p : {notJournal, missing}) {
        const fs::path out = m_dir / "never.Mvrlog";
        r = RunCli({"recover", p.string(), "--out", out.string()});
        EXPECT_EQ(r.status, 1) << p;
        EXPECT_NE(r.err.find(p.string()), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(out));
    }
    EXPECT_TRUE(fs::exists(notJournal));

    // A journal without readings (killed before the first one): nothing to write.
    const fs::path empty = m_dir / "empty.journal";
    // The signature alone gives exit 0 with "no readings", writes no data file and removes the
    // journal.
    WriteFile(empty, JournalBytes(0));
    r = RunCli({"recover", empty.string(), "--out", (m_dir / "e.Mvrlog").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("no readings"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(m_dir / "e.Mvrlog"));
    EXPECT_FALSE(fs::exists(empty));
}

// No "1 readings", "1 bytes" or "(s)" in what the commands print.
void ExpectSingulars(const std::string& text) {
    EXPECT_EQ(text.find("(s)"), std::string::npos) << text;
    // The leading space keeps "11 readings" from matching, while " 1 readings" is still caught.
    EXPECT_EQ(text.find(" 1 readings"), std::string::npos) << text;
    EXPECT_EQ(text.find(" 1 bytes"), std::string::npos) << text;
}

// One reading, one dropped noise byte and one recovered reading, so every count printed is 1; the
// messages must use the singular form, and none may contain "(s)".
TEST_F(RecordTest, OneReadingAndOneByteAreSingulars) {
    const fs::path out = m_dir / "one.Mvrlog";
    StartRecord({"--count", "1", "--out", out.string()});
    EXPECT_NE(m_record->Err().find("up to 1 reading,"), std::string::npos) << m_record->Err();
    const RawFrame f = EncodeMeterFrame(0, 95, 421, kStatusCelsius);
    std::vector<std::uint8_t> bytes = {0x00};  // one byte of noise before the frame
    bytes.insert(bytes.end(), f.begin(), f.end());
    Send(bytes);
    ASSERT_TRUE(m_record->Wait(kTimeoutMs)) << m_record->Err();
    EXPECT_EQ(m_record->Status(), 0) << m_record->Err();
    EXPECT_NE(m_record->Err().find("Dropped 1 byte that formed no frame."), std::string::npos)
        << m_record->Err();
    EXPECT_NE(m_record->Out().find("Saved 1 reading to " + out.string()), std::string::npos)
        << m_record->Out();
    ExpectSingulars(m_record->Out() + m_record->Err());

    const fs::path journal = m_dir / "one.journal";
    std::vector<std::uint8_t> journalBytes = JournalBytes(1);
    // A one-byte tail after one intact entry, which recover reports as a damaged tail of 1 byte.
    journalBytes.push_back(0x07);  // a write cut short after its first byte
    WriteFile(journal, journalBytes);
    const RunResult r =
        RunCli({"recover", journal.string(), "--out", (m_dir / "back.Mvrlog").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Recovered 1 reading to "), std::string::npos) << r.out;
    ExpectSingulars(r.out + r.err);
}

// ---- frame latency ---------------------------------------------------------

// The time from the write of a frame's last byte until record prints the reading
// (its stdout is flushed per line), for single frames with room between them.
// Printed for the record, never asserted.
TEST_F(RecordTest, FrameLatencyIsPrinted) {
    // Thirty frames at a steady pace of 100 ms. sleep_until on a deadline that moves forward keeps
    // the time spent waiting from adding drift.
    constexpr int kLatencyFrames = 30;
    const fs::path out = m_dir / "latency.Mvrlog";
    StartRecord({"--count", std::to_string(kLatencyFrames), "--out", out.string()});
    std::vector<double> ms;
    auto next = std::chrono::steady_clock::now();
    for (int i = 0; i < kLatencyFrames; ++i) {
        next += std::chrono::milliseconds(100);
        std::this_thread::sleep_until(next);
        const RawFrame f = EncodeMeterFrame(0, 95, 100 + i, kStatusCelsius);
        std::string error;
        ASSERT_TRUE(m_pty.Write(f.data(), f.size(), error)) << error;
        // The time is measured from just after the write returns until the (i+1)-th line is seen,
        // so it includes how long WaitForStdoutLines takes to notice the line.
        const auto written = std::chrono::steady_clock::now();
        ASSERT_TRUE(m_record->WaitForStdoutLines(static_cast<std::size_t>(i + 1), kTimeoutMs))
            << "frame " << i + 1 << " never arrived\n"
            << m_record->Out() << m_record->Err();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - written)
                .count());
    }
    ASSERT_TRUE(m_record->Wait(kTimeoutMs)) << m_record->Err();
    EXPECT_EQ(m_record->Status(), 0) << m_record->Err();
    const std::vector<std::string> lines = m_record->OutLines();
    // Raw 100 + i prints as 10.0, 10.1, and so on up to 12.9: every frame appears in order and
    // none is lost.
    for (int i = 0; i < kLatencyFrames; ++i) {
        char data[16];
        std::snprintf(data, sizeof data, "%.1f", (100 + i) / 10.0);
        EXPECT_EQ(Words(lines.at(static_cast<std::size_t>(i))).at(1), data);
    }
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    // With 30 values, the median is the mean of the 15th and 16th smallest, indices 14 and 15.
    const double median = (sorted[kLatencyFrames / 2 - 1] + sorted[kLatencyFrames / 2]) / 2;
    std::printf("frame latency: median %.2f ms, max %.2f ms (%d frames)\n", median, sorted.back(),
                kLatencyFrames);
    std::fflush(stdout);
}

// ---- simulate --------------------------------------------------------------

// Reads `count` bytes from a file descriptor, waiting at most kTimeoutMs.
std::vector<std::uint8_t> ReadBytes(int fd, std::size_t count) {
    // Polls in 200 ms steps until `count` bytes have come or the deadline passes; a read of 0 or
    // an error ends the loop early. Each read takes up to 256 bytes, so the result can be shorter
    // or longer than `count`, and callers compare its size.
    std::vector<std::uint8_t> bytes;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
    while (bytes.size() < count && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0) continue;
        std::uint8_t buf[256];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        bytes.insert(bytes.end(), buf, buf + n);
    }
    return bytes;
}

// Twelve Fahrenheit frames with --log-every 3. The logged entries are i = 2, 5, 8 and 11, four in
// all, and exactly two of them carry a value.
TEST_F(CliTest, SimulatorSendsWellFormedFramesWithLoggedEntries) {
    ChildProcess sim;
    ASSERT_TRUE(sim.Start(CliArgs({"simulate", "--pty", "--rate", "24", "--count", "12", "--unit",
                                   "F", "--pattern", "ramp", "--log-every", "3"})));
    ASSERT_TRUE(sim.WaitForStdoutLines(1, kTimeoutMs)) << sim.Err();
    // With --pty, the simulator prints the device path as its first stdout line. O_NOCTTY opens it
    // without making it this process's controlling terminal.
    const std::string device = sim.OutLines()[0];
    ASSERT_EQ(device.rfind("/dev/", 0), 0u) << device;
    const int fd = ::open(device.c_str(), O_RDONLY | O_NOCTTY);
    ASSERT_GE(fd, 0);
    const std::vector<std::uint8_t> bytes = ReadBytes(fd, 12 * kFrameSize);
    ::close(fd);
    ASSERT_EQ(bytes.size(), 12 * kFrameSize);
    int logged = 0, loggedWithValue = 0;
    for (std::size_t i = 0; i < 12; ++i) {
        const std::uint8_t* p = bytes.data() + i * kFrameSize;
        ASSERT_TRUE(IsWellFormedFrame(p)) << "frame " << i;
        MeterFrame frame;
        ASSERT_TRUE(DecodeMeterFrame(p, kFrameSize, frame));
        EXPECT_FALSE(frame.bCelsius);
        EXPECT_EQ(frame.bLogRecord, (i + 1) % 3 == 0) << "frame " << i;
        logged += frame.bLogRecord ? 1 : 0;
        loggedWithValue += frame.bLogRecord && frame.bLogHasValue ? 1 : 0;
    }
    EXPECT_EQ(logged, 4);
    EXPECT_EQ(loggedWithValue, 2);
    ASSERT_TRUE(sim.Wait(kTimeoutMs));
    EXPECT_EQ(sim.Status(), 0) << sim.Err();
}

// --device makes the simulator write to a terminal that already exists; the test reads the master
// side of its own pty. The steps pattern gives raw 200, 20.0 C, in all three frames.
TEST_F(CliTest, SimulatorWritesToANamedDevice) {
    Pty pty;
    std::string error;
    ASSERT_TRUE(pty.Open(error)) << error;
    ChildProcess sim;
    ASSERT_TRUE(sim.Start(CliArgs({"simulate", "--device", pty.SlavePath(), "--rate", "24",
                                   "--count", "3", "--pattern", "steps"})));
    const std::vector<std::uint8_t> bytes = ReadBytes(pty.MasterFd(), 3 * kFrameSize);
    ASSERT_EQ(bytes.size(), 3 * kFrameSize);
    for (std::size_t i = 0; i < 3; ++i) {
        MeterFrame frame;
        ASSERT_TRUE(IsWellFormedFrame(bytes.data() + i * kFrameSize)) << "frame " << i;
        ASSERT_TRUE(DecodeMeterFrame(bytes.data() + i * kFrameSize, kFrameSize, frame));
        EXPECT_EQ(frame.nRawReading, 200);  // the first step is 20.0
        EXPECT_TRUE(frame.bCelsius);
    }
    ASSERT_TRUE(sim.Wait(kTimeoutMs));
    EXPECT_EQ(sim.Status(), 0) << sim.Err();
}

// The simulator feeds a real record through its pty. Five readings, numbered 1 to 5, are printed
// and saved, and the dump has the header and five rows, six lines. The simulator has no --count,
// so SIGTERM stops it afterwards.
TEST_F(CliTest, SimulatorFeedsRecord) {
    ChildProcess sim;
    ASSERT_TRUE(sim.Start(CliArgs({"simulate", "--pty", "--rate", "20", "--log-every", "4"})));
    ASSERT_TRUE(sim.WaitForStdoutLines(1, kTimeoutMs)) << sim.Err();
    const std::string device = sim.OutLines()[0];
    const fs::path out = m_dir / "sim.Mvrlog";
    ChildProcess record;
    ASSERT_TRUE(
        record.Start(CliArgs({"record", "--device", device, "--count", "5", "--out", out.string()}),
                     m_dir.string()));
    ASSERT_TRUE(record.Wait(kTimeoutMs)) << record.Err();
    EXPECT_EQ(record.Status(), 0) << record.Err();
    const std::vector<std::string> lines = record.OutLines();
    ASSERT_GE(lines.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Words(lines[static_cast<std::size_t>(i)]).at(0), std::to_string(i + 1));
    }
    sim.Signal(SIGTERM);
    // The simulator's exit status is not checked; only the recording is.
    sim.Wait(kTimeoutMs);
    const RunResult dump = RunCli({"dump", "--csv", out.string()});
    EXPECT_EQ(dump.status, 0) << dump.err;
    EXPECT_EQ(Lines(dump.out).size(), 6u) << dump.out;
}

}  // namespace
}  // namespace mivora::e2e
