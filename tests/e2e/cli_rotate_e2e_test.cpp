// record --rotate end to end: a stream of more than 4000 frames in large writes on
// a pseudo-terminal, saved as numbered parts with their listings.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "meter/FrameEncoder.h"
#include "platform/Pty.h"
#include "record/DataFile.h"
#include "record/Journal.h"

namespace mivora::e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kTimeoutMs = 60000;  // a guard against hanging, never a measured time
// With a part of 4000 readings, 4000 + kExtra frames make one full part and a second part of
// kExtra readings.
constexpr int kExtra = 37;         // readings after the first full part

std::string Cli() {
    const char* env = std::getenv("MIVORA_CLI");
    return env != nullptr && *env != '\0' ? env : MIVORA_CLI_PATH;
}

// Each test gets a fresh temporary folder and pseudo-terminal. record reads the slave side while a
// writer thread feeds the master side, and TearDown stops that thread before the folder is
// removed.
class RotateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        // mkdtemp fills in the XXXXXX in place, so afterwards pattern holds the name of the folder
        // it created.
        char pattern[] = "/tmp/mivora-rotate-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
        std::string error;
        // The pty is opened here so that SlavePath is valid when Start builds record's arguments.
        ASSERT_TRUE(m_pty.Open(error)) << error;
    }
    void TearDown() override {
        // The writer checks m_stop after every poll, which times out at 100 ms, so the join ends
        // even when nobody reads the pty any more.
        m_stop = true;
        if (m_writer.joinable()) m_writer.join();
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        fs::remove_all(m_dir, ec);
    }

    // record runs in the temporary folder, writing run.Mvrlog there. Start waits for "Recording
    // from" on stderr so that no frame is sent before record has opened the device.
    void Start(std::vector<std::string> extra) {
        std::vector<std::string> args = {Cli(),
                                         "record",
                                         "--device",
                                         m_pty.SlavePath(),
                                         "--rotate",
                                         "--out",
                                         (m_dir / "run.Mvrlog").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_TRUE(m_record.Start(args, m_dir.string()));
        ASSERT_TRUE(m_record.WaitForStderr("Recording from", kTimeoutMs)) << m_record.Err();
    }

    // Frames 0..n-1, frame k reading k tenths of a degree, written in large chunks
    // that do not end on frame boundaries, so reads hold many frames and split
    // some. A thread writes: record's output must be read meanwhile.
    void SendFrames(int n) {
        // The whole stream is encoded up front and copied into the thread by the lambda capture.
        std::vector<std::uint8_t> stream;
        for (int k = 0; k < n; ++k) {
            const RawFrame f = EncodeMeterFrame(0, 95, k, kStatusCelsius);
            stream.insert(stream.end(), f.begin(), f.end());
        }
        m_writer = std::thread([this, stream] {
            const int fd = m_pty.MasterFd();
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            constexpr std::size_t kChunk = 4096 + 3;
            std::size_t at = 0;
            while (at < stream.size() && !m_stop) {
                pollfd out{fd, POLLOUT, 0};
                // On a timeout or a poll error the loop goes round again, and the while condition
                // rechecks m_stop.
                if (::poll(&out, 1, 100) <= 0) continue;
                const ssize_t n =
                    ::write(fd, stream.data() + at, std::min(kChunk, stream.size() - at));
                // A partial write only moves at forward by what was taken. EAGAIN and EINTR are
                // retried, and any other error is kept and ends the thread.
                if (n > 0) {
                    at += static_cast<std::size_t>(n);
                } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                    m_writeError = std::strerror(errno);
                    return;
                }
            }
        });
    }
    void JoinWriter() {
        if (m_writer.joinable()) m_writer.join();
        // m_writeError is written only by the writer thread, so it is read only after the join.
        EXPECT_TRUE(m_writeError.empty()) << m_writeError;
    }

    // The readings of a data file as the raw tenths the frames carried.
    std::vector<long> RawReadings(const fs::path& file) {
        DataFileContents contents;
        const FileResult loaded = LoadDataFile(RealFileSystem(), file.string(), contents);
        EXPECT_TRUE(loaded.ok) << loaded.error;
        std::vector<long> raws;
        for (int i = 0; i < contents.count; ++i) {
            // Scaling by 10 and rounding undoes float error, so a stored 400.0 comes back as 4000,
            // the frame's raw count.
            raws.push_back(std::lround(contents.values[static_cast<std::size_t>(i)] * 10.0));
        }
        return raws;
    }

    // The listing is not recursive and matches the extension exactly, including its case. Sorting
    // puts run-0001 before run-0002.
    std::vector<fs::path> Files(const std::string& ext) const {
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(m_dir)) {
            if (e.path().extension() == ext) found.push_back(e.path());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    // Two parts, 0..3999 and 4000..4000+kExtra-1: nothing lost, nothing doubled.
    void ExpectTwoPartsOfEveryFrame() {
        const fs::path first = m_dir / "run-0001.Mvrlog";
        const fs::path second = m_dir / "run-0002.Mvrlog";
        // Only the two numbered parts may exist; no file named plain run.Mvrlog.
        EXPECT_EQ(Files(".Mvrlog"), (std::vector<fs::path>{first, second}));
        const std::vector<long> a = RawReadings(first);
        const std::vector<long> b = RawReadings(second);
        ASSERT_EQ(a.size(), 4000u);
        ASSERT_EQ(b.size(), static_cast<std::size_t>(kExtra));
        // Reading k must equal its index across the seam, so a frame lost or doubled between the
        // parts shifts every later value and fails.
        for (long k = 0; k < 4000; ++k) ASSERT_EQ(a[static_cast<std::size_t>(k)], k);
        for (long k = 0; k < kExtra; ++k) ASSERT_EQ(b[static_cast<std::size_t>(k)], 4000 + k);

        // Each part has its own listing beside it, naming its readings.
        const std::vector<fs::path> listings = Files(".txt");
        ASSERT_EQ(listings.size(), 2u);
        std::vector<std::size_t> lines;
        for (const fs::path& listing : listings) {
            std::ifstream in(listing, std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
            // Each listing has one line more than its part has readings, so 4001 and kExtra + 1.
            // The counts are sorted so the listings' file names do not matter.
            lines.push_back(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
        }
        std::sort(lines.begin(), lines.end());
        EXPECT_EQ(lines, (std::vector<std::size_t>{kExtra + 1, 4000 + 1}));
        EXPECT_NE(m_record.Out().find("Saved 4000 readings to " + first.string()),
                  std::string::npos);
        EXPECT_NE(m_record.Out().find("Saved " + std::to_string(kExtra) + " readings to " +
                                      second.string()),
                  std::string::npos)
            << m_record.Out();
        // After a clean end the journal file must be gone.
        EXPECT_FALSE(fs::exists(m_dir / "run.Mvrlog.journal"));
    }

    fs::path m_dir;
    Pty m_pty;
    ChildProcess m_record;
    std::thread m_writer;
    // Atomic because the test thread writes it and the writer thread reads it.
    std::atomic<bool> m_stop{false};
    std::string m_writeError;
};

TEST_F(RotateTest, CountEndsItAfterAllReadingsOfAllParts) {
    // A --count of the whole total makes record stop by itself after the last reading of the
    // second part.
    Start({"--count", std::to_string(4000 + kExtra)});
    SendFrames(4000 + kExtra);
    ASSERT_TRUE(m_record.Wait(kTimeoutMs)) << m_record.Err();
    // Joining comes after record has ended, since record must keep reading the pty until the
    // writer has sent everything.
    JoinWriter();
    EXPECT_EQ(m_record.Status(), 0) << m_record.Err();
    ExpectTwoPartsOfEveryFrame();
}

TEST_F(RotateTest, SigtermSavesThePartBeingRecordedWhichTheJournalHolds) {
    // Without --count, record runs until it is signalled.
    Start({});
    SendFrames(4000 + kExtra);
    // One line per reading and two for the saved first part.
    ASSERT_TRUE(m_record.WaitForStdoutLines(4000 + kExtra + 2, kTimeoutMs)) << m_record.Err();
    JoinWriter();
    JournalContents journal;
    std::string error;
    // By now the first part has been saved, so the journal must hold just the second part's kExtra
    // readings, the first being 4000 (400.0 times 10).
    ASSERT_TRUE(ReadJournal((m_dir / "run.Mvrlog.journal").string(), journal, error)) << error;
    ASSERT_EQ(journal.entries.size(), static_cast<std::size_t>(kExtra));
    EXPECT_EQ(std::lround(journal.entries[0].value * 10.0), 4000);
    // SIGTERM must save the journalled part as run-0002 and exit 0, leaving the same files as the
    // count test.
    m_record.Signal(SIGTERM);
    ASSERT_TRUE(m_record.Wait(kTimeoutMs)) << m_record.Err();
    EXPECT_EQ(m_record.Status(), 0) << m_record.Err();
    ExpectTwoPartsOfEveryFrame();
}

}  // namespace
}  // namespace mivora::e2e
