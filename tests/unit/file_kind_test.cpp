/*
 * Checks IsRegularOrAbsent and ReadRegularFile against a temporary folder holding a plain file, a
 * folder, symlinks, a named pipe, a socket and, where present, /dev/null. SetUp builds the files
 * and links, but each test makes the pipe and socket itself through the testsupport helpers, so
 * `link-to-pipe` dangles until then. Both tests walk the same Cases() table, which pairs every
 * path with its expected ReadOutcome and a piece of the refusal text. Only Refused paths fail the
 * check; Absent ones pass it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/NonRegularFiles.h"
#include "record/FileKind.h"

namespace mivora {
namespace {

namespace stdfs = std::filesystem;

class FileKind : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test name and a random suffix keep each test's folder apart, and remove_all clears
        // any folder of the same name left behind.
        m_dir = stdfs::temp_directory_path() /
                ("mivora-kind-" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                 "-" + std::to_string(std::rand()));
        stdfs::remove_all(m_dir);
        stdfs::create_directories(m_dir / "folder");
        std::ofstream(m_dir / "plain") << "abc";
        stdfs::create_symlink(m_dir / "plain", m_dir / "link-to-plain");
        // The pipe is not made here, so this link points at nothing until a test creates the FIFO.
        stdfs::create_symlink(m_dir / "pipe", m_dir / "link-to-pipe");
        // A link to nothing must count as Absent, like a missing path, not as Refused.
        stdfs::create_symlink(m_dir / "nowhere", m_dir / "dangling");
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        stdfs::remove_all(m_dir, ec);
    }
    std::string Path(const char* name) const { return (m_dir / name).string(); }

    struct Case {
        std::string path;
        ReadOutcome outcome;
        // A substring that must appear in `why` whenever the outcome is not Read. It is empty
        // where nothing is checked.
        const char* reason;  // in `why` when refused
    };
    std::vector<Case> Cases() const {
        std::vector<Case> cases = {
            {Path("plain"), ReadOutcome::Read, ""},
            {Path("link-to-plain"), ReadOutcome::Read, ""},
            {Path("missing"), ReadOutcome::Absent, "No such file"},
            {Path("dangling"), ReadOutcome::Absent, "No such file"},
            {Path("folder"), ReadOutcome::Refused, "it is a folder"},
            {Path("pipe"), ReadOutcome::Refused, "it is a named pipe (FIFO), not a file"},
            {Path("link-to-pipe"), ReadOutcome::Refused, "named pipe"},
            {Path("socket"), ReadOutcome::Refused, "it is a socket, not a file"},
        };
        // The device case is added only on systems that have /dev/null.
        if (stdfs::exists("/dev/null"))
            cases.push_back({"/dev/null", ReadOutcome::Refused, "it is a device, not a file"});
        return cases;
    }

    stdfs::path m_dir;
};

TEST_F(FileKind, OnlyRegularFilesAndNothingPass) {
    testsupport::GuardedFifo fifo(Path("pipe"));
    ASSERT_TRUE(fifo.Made());
    const testsupport::BoundSocket socket(Path("socket"));
    ASSERT_TRUE(socket.Made());
    for (const Case& c : Cases()) {
        // A sentinel value shows whether the check wrote to `why` when a path passed.
        std::string why = "unchanged";
        // Absent paths pass as well as regular ones.
        const bool passes = c.outcome != ReadOutcome::Refused;
        EXPECT_EQ(IsRegularOrAbsent(c.path, why), passes) << c.path;
        if (passes) {
            EXPECT_EQ(why, "unchanged") << c.path;
        } else {
            EXPECT_NE(why.find(c.reason), std::string::npos) << c.path << ": " << why;
        }
    }
    // Checked after the loop, so it covers every probe of the pipe and of the link to it.
    EXPECT_FALSE(fifo.Blocked());
}

TEST_F(FileKind, ReadingNeverWaitsAndStopsAtTheCap) {
    testsupport::GuardedFifo fifo(Path("pipe"));
    ASSERT_TRUE(fifo.Made());
    const testsupport::BoundSocket socket(Path("socket"));
    ASSERT_TRUE(socket.Made());
    for (const Case& c : Cases()) {
        // Starting with two bytes shows that a read replaces the contents and that any failure
        // leaves the vector empty.
        std::vector<std::uint8_t> out = {1, 2};
        std::string why;
        EXPECT_EQ(ReadRegularFile(c.path, 100, out, why), c.outcome) << c.path << ": " << why;
        if (c.outcome == ReadOutcome::Read) {
            EXPECT_EQ(out, (std::vector<std::uint8_t>{'a', 'b', 'c'})) << c.path;
        } else {
            EXPECT_TRUE(out.empty()) << c.path;
            EXPECT_NE(why.find(c.reason), std::string::npos) << c.path << ": " << why;
        }
    }
    EXPECT_FALSE(fifo.Blocked());

    // Exactly at the cap is read; one byte more is refused, whatever the unit.
    std::ofstream(Path("cap")) << std::string(100, 'x');
    std::vector<std::uint8_t> out;
    std::string why;
    EXPECT_EQ(ReadRegularFile(Path("cap"), 100, out, why), ReadOutcome::Read) << why;
    EXPECT_EQ(out.size(), 100u);
    // The same 100-byte file with a cap of 99 is refused, and `out`, which still held the 100
    // bytes, is emptied.
    EXPECT_EQ(ReadRegularFile(Path("cap"), 99, out, why), ReadOutcome::Refused);
    EXPECT_EQ(why, "cannot be read: it is larger than 99 bytes");
    EXPECT_TRUE(out.empty());
    // 2 << 20 is 2,097,152. The file is made one byte longer, and the message names the cap as "2
    // MiB", not as a byte count.
    stdfs::resize_file(Path("cap"), (std::uintmax_t{2} << 20) + 1);
    EXPECT_EQ(ReadRegularFile(Path("cap"), std::size_t{2} << 20, out, why), ReadOutcome::Refused);
    EXPECT_EQ(why, "cannot be read: it is larger than 2 MiB");
}

}  // namespace
}  // namespace mivora
