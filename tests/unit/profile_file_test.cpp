/*
 * Unit tests for ProfileFile, a store for sectioned key=value text. Tests parse text with Parse,
 * then check lookups through GetString and GetInt and check the exact bytes through Text. Setters
 * must rewrite or append single lines and leave every other byte as it was. A fixture gives each
 * disk test its own temporary folder, where Save, Load and Read are checked against missing
 * folders, wrong file kinds and a size limit.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../support/NonRegularFiles.h"
#include "app/ProfileFile.h"

namespace mivora {
namespace {

namespace stdfs = std::filesystem;

// Covers the hard cases in one CRLF text: a comment, a blank line, a padded header and entry,
// quotes that match and quotes that don't, an empty value, a line without '=', a commented-out
// key, a duplicate key, and a later header that repeats an earlier section in another case.
const char* const kSample =
    "; written by hand\r\n"
    "[COMInfo]\r\n"
    "COM num=5\r\n"
    "\r\n"
    "  [ alarmloinfo ]  \r\n"
    "  ALARMLO  =   -50   \r\n"
    "[Names]\r\n"
    "Plain=hello world\r\n"
    "Quoted=\"  padded  \"\r\n"
    "Single='x'\r\n"
    "Mismatched=\"x'\r\n"
    "Empty=\r\n"
    "NoEquals\r\n"
    ";Hidden=1\r\n"
    "Dup=first\r\n"
    "Dup=second\r\n"
    "[Later]\r\n"
    "Plain=other section\r\n"
    "[names]\r\n"
    "OnlyHere=2\r\n";

// Sections and keys match without regard to case or surrounding spaces. A duplicate key yields its
// first value. Matching outer quotes are stripped, but mismatched ones stay as part of the value.
TEST(ProfileFile, StringLookup) {
    const ProfileFile p = ProfileFile::Parse(kSample);
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"COMInfo", "COM num", "5"},
        {"cominfo", "com NUM", "5"},
        {"ALARMLOInfo", "alarmlo", "-50"},
        {"Names", "Plain", "hello world"},
        {"Names", "Quoted", "  padded  "},
        {"Names", "Single", "x"},
        {"Names", "Mismatched", "\"x'"},
        {"Names", "Empty", ""},
        {"Names", "Dup", "first"},
        {"Later", "Plain", "other section"},
        // Missing: no such key, key in another section, a comment, a line without '=',
        // a repeated section (only the first counts), no such section.
        {"Names", "Absent", "<default>"},
        {"COMInfo", "Plain", "<default>"},
        {"Names", ";Hidden", "<default>"},
        {"Names", "Hidden", "<default>"},
        {"Names", "NoEquals", "<default>"},
        {"Names", "OnlyHere", "<default>"},
        {"Nowhere", "Plain", "<default>"},
    };
    // The section/key pair streamed after the check names the case that failed.
    for (const auto& c : cases)
        EXPECT_EQ(p.GetString(c.section, c.key, "<default>"), c.expected)
            << c.section << "/" << c.key;
}

// The value is trimmed, an optional sign and leading decimal digits are read, and the rest is
// ignored: "12abc" gives 12, and "0x10" gives 0 because reading stops at 'x'. Text with no digits
// gives 0 rather than the default, and out-of-range numbers clamp to INT_MAX or INT_MIN. Only an
// empty value falls back to the default.
TEST(ProfileFile, IntegerLookup) {
    struct Case {
        const char* value;
        int expected;
    };
    const Case cases[] = {
        {"3", 3},
        {"-50", -50},
        {"+7", 7},
        {"  42  ", 42},
        {"12abc", 12},
        {"0x10", 0},
        {"abc", 0},
        {"-", 0},
        {"1 2", 1},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"99999999999999999999", INT_MAX},
        {"-99999999999999999999", INT_MIN},
        {"", 77},  // an empty value gives the default
    };
    for (const auto& c : cases) {
        // Each value is wrapped as the only key of section S, so the parse itself cannot affect
        // the outcome.
        const ProfileFile p = ProfileFile::Parse(std::string("[S]\nK=") + c.value + "\n");
        EXPECT_EQ(p.GetInt("S", "K", 77), c.expected) << "'" << c.value << "'";
    }
    // A missing key or a missing section both give the caller's default.
    const ProfileFile p = ProfileFile::Parse("[S]\nK=1\n");
    EXPECT_EQ(p.GetInt("S", "Other", -9), -9);
    EXPECT_EQ(p.GetInt("T", "K", 14), 14);
}

// A last line without an ending still parses, and Text then ends it with "\n", the ending the LF
// input uses. CRLF input keeps CRLF, and a UTF-8 byte-order mark before the first header does not
// hide that header.
TEST(ProfileFile, LineEndsAndLastLine) {
    const ProfileFile lf = ProfileFile::Parse("[A]\nx=1\n[B]\ny=2");
    EXPECT_EQ(lf.GetInt("A", "x", 0), 1);
    EXPECT_EQ(lf.GetInt("B", "y", 0), 2);
    EXPECT_EQ(lf.Text(), "[A]\nx=1\n[B]\ny=2\n");
    const ProfileFile crlf = ProfileFile::Parse("[A]\r\nx=1\r\n");
    EXPECT_EQ(crlf.GetString("A", "x", ""), "1");
    EXPECT_EQ(crlf.Text(), "[A]\r\nx=1\r\n");
    const ProfileFile bom = ProfileFile::Parse("\xEF\xBB\xBF[A]\nx=1\n");
    EXPECT_EQ(bom.GetInt("A", "x", 0), 1);
    EXPECT_EQ(ProfileFile::Parse("").Text(), "");
}

// With no edits, Text must give back kSample byte for byte, including its comment, padding and
// blank line.
TEST(ProfileFile, UnchangedTextStaysAsItWas) {
    EXPECT_EQ(ProfileFile::Parse(kSample).Text(), kSample);
}

// A set rewrites only the matching line, as plain key=value with the key spelled as passed to the
// setter ("dup" replaces "Dup"). The 21 is the length of "  ALARMLO  =   -50   ", and the 9 is the
// length of "Dup=first". Only the first Dup line changes, so "Dup=second" stays in the text.
TEST(ProfileFile, SetReplacesTheKeysLineInPlace) {
    ProfileFile p = ProfileFile::Parse(kSample);
    p.SetString("alarmloinfo", "ALARMLO", "-60");
    p.SetString("Names", "dup", "third");
    std::string expected = kSample;
    expected.replace(expected.find("  ALARMLO  =   -50   "), 21, "ALARMLO=-60");
    expected.replace(expected.find("Dup=first"), 9, "dup=third");
    EXPECT_EQ(p.Text(), expected);
    EXPECT_EQ(p.GetInt("ALARMLOInfo", "ALARMLO", 0), -60);
    EXPECT_EQ(p.GetString("Names", "Dup", ""), "third");
}

// A new key lands after the last entry of its section and before any blank line. An unknown
// section is appended at the end, and both use the file's own CRLF ending.
TEST(ProfileFile, SetAppendsToTheSectionOrAddsIt) {
    ProfileFile p = ProfileFile::Parse("[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
    p.SetString("a", "z", "3");     // after the section's last entry, before the blank line
    p.SetInt("C", "COM num", -50);  // a new section at the end
    p.SetInt("B", "w", 4);
    EXPECT_EQ(p.Text(), "[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\nw=4\r\n[C]\r\nCOM num=-50\r\n");
    EXPECT_EQ(p.GetInt("C", "com num", 0), -50);

    // A default-constructed profile behaves as an empty file, and a header-only file gets the key
    // right after the header with its LF ending.
    ProfileFile empty;
    empty.SetString("S", "K", "v");
    EXPECT_EQ(empty.GetString("S", "K", ""), "v");
    ProfileFile headerOnly = ProfileFile::Parse("[S]\n");
    headerOnly.SetString("S", "K", "v");
    EXPECT_EQ(headerOnly.Text(), "[S]\nK=v\n");
}

// Each CR and each LF in a value becomes a space, so "1\r\n[Evil]\nX=2" stays on one line with two
// spaces after the 1, and no section Evil appears.
TEST(ProfileFile, LineBreaksCannotInjectLines) {
    ProfileFile p;
    p.SetString("S", "K", "1\r\n[Evil]\nX=2");
    EXPECT_EQ(p.GetString("Evil", "X", "none"), "none");
    EXPECT_EQ(p.GetString("S", "K", ""), "1  [Evil] X=2");
}

// Each test's folder is named after the test. It is removed in SetUp so leftovers from an earlier
// run cannot change the outcome, and removed again in TearDown.
class ProfileFileOnDisk : public ::testing::Test {
  protected:
    void SetUp() override {
        m_dir = stdfs::temp_directory_path() /
                ("mivora-profile-" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        stdfs::remove_all(m_dir);
    }
    void TearDown() override { stdfs::remove_all(m_dir); }
    stdfs::path m_dir;
};

// Loading a missing path gives empty text, and Save creates the missing "deeper" folder. The final
// check looks only at the first folder entry.
TEST_F(ProfileFileOnDisk, SaveCreatesTheFolderAndLoadReadsItBack) {
    const std::string path = (m_dir / "deeper" / "loggerconfig.ini").string();
    EXPECT_EQ(ProfileFile::Load(path).Text(), "");
    ProfileFile p;
    p.SetInt("ALARMLOInfo", "ALARMLO", -50);
    p.SetString("COMDevices", "COM3", "/dev/pts/7");
    std::string error;
    ASSERT_TRUE(p.Save(path, error)) << error;
    const ProfileFile back = ProfileFile::Load(path);
    EXPECT_EQ(back.Text(), p.Text());
    EXPECT_EQ(back.GetInt("alarmloinfo", "alarmlo", 0), -50);
    EXPECT_EQ(back.GetString("COMDevices", "COM3", ""), "/dev/pts/7");
    EXPECT_EQ(stdfs::directory_iterator(m_dir / "deeper")->path().filename(), "loggerconfig.ini");
}

// Save must fail and fill the error when a parent path is a regular file, and also when the target
// itself is a folder; in that case the message names the file. Load of a folder gives empty text.
TEST_F(ProfileFileOnDisk, SaveFailureIsReported) {
    stdfs::create_directories(m_dir);
    std::ofstream(m_dir / "file") << "x";
    const std::string path = (m_dir / "file" / "loggerconfig.ini").string();
    std::string error;
    EXPECT_FALSE(ProfileFile().Save(path, error));
    EXPECT_FALSE(error.empty());
    // A folder where the file should be.
    stdfs::create_directories(m_dir / "loggerconfig.ini");
    error.clear();
    EXPECT_FALSE(ProfileFile().Save((m_dir / "loggerconfig.ini").string(), error));
    EXPECT_NE(error.find("loggerconfig.ini"), std::string::npos) << error;
    EXPECT_EQ(ProfileFile::Load((m_dir / "loggerconfig.ini").string()).Text(), "");
}

// Read accepts only regular files of at most 1 MiB: a file of exactly 1 << 20 = 1048576 bytes is
// read, and one byte more is refused. resize_file pads with zero bytes after the two written
// lines.
TEST_F(ProfileFileOnDisk, OnlyARegularFileOfAtMostOneMiBIsRead) {
    stdfs::create_directories(m_dir / "folder");
    testsupport::GuardedFifo fifo((m_dir / "pipe.ini").string());
    ASSERT_TRUE(fifo.Made());
    const testsupport::BoundSocket socket((m_dir / "socket.ini").string());
    ASSERT_TRUE(socket.Made());
    const stdfs::path big = m_dir / "big.ini";
    std::ofstream(big) << "[COMInfo]\nCOM num=5\n";
    stdfs::resize_file(big, (std::uintmax_t{1} << 20) + 1);
    const stdfs::path full = m_dir / "full.ini";
    std::ofstream(full) << "[COMInfo]\nCOM num=5\n";
    stdfs::resize_file(full, std::uintmax_t{1} << 20);
    struct Case {
        std::string path;
        // A nullptr reason marks a case that must be read. Any other text is a word the failure
        // message must contain.
        const char* reason;  // nullptr: read
    };
    std::vector<Case> cases = {
        {fifo.Path(), "named pipe"},
        {(m_dir / "socket.ini").string(), "socket"},
        {(m_dir / "folder").string(), "folder"},
        {big.string(), "larger than 1 MiB"},
        {full.string(), nullptr},
    };
    // The device case is only added where /dev/zero exists.
    if (stdfs::exists("/dev/zero")) cases.push_back({"/dev/zero", "device"});
    for (const auto& c : cases) {
        ProfileFile p;
        // A stale key is set first, so the empty Text after a failed Read shows that Read clears
        // its target.
        p.SetInt("Stale", "X", 1);
        std::string why;
        const bool read = ProfileFile::Read(c.path, p, why);
        if (c.reason == nullptr) {
            EXPECT_TRUE(read) << c.path << ": " << why;
            EXPECT_EQ(p.GetInt("COMInfo", "COM num", 3), 5) << c.path;
        } else {
            EXPECT_FALSE(read) << c.path;
            // rfind at position 0 returning 0 means the message starts with the path and ": ".
            EXPECT_EQ(why.rfind(c.path + ": ", 0), 0u) << why;
            EXPECT_NE(why.find(c.reason), std::string::npos) << why;
            EXPECT_EQ(p.Text(), "") << c.path;
            EXPECT_EQ(ProfileFile::Load(c.path).Text(), "") << c.path;
        }
    }
    // A missing file is no failure: every key has its default.
    ProfileFile p;
    std::string why;
    // A missing file reads as success with empty text, so every key keeps its default.
    EXPECT_TRUE(ProfileFile::Read((m_dir / "missing.ini").string(), p, why)) << why;
    EXPECT_EQ(p.Text(), "");
    EXPECT_FALSE(fifo.Blocked());
}

}  // namespace
}  // namespace mivora
