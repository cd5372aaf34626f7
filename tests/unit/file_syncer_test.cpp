#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "record/FileSyncer.h"

namespace mivora {
namespace {

using namespace std::chrono_literals;

// A sync that counts its calls, can be held at a gate and can fail.
class SyncProbe {
  public:
    FileSyncer::SyncFunction Function() {
        return [this](std::string& error) {
            std::unique_lock<std::mutex> lock(m_mutex);
            ++calls;
            thread = std::this_thread::get_id();
            m_changed.notify_all();
            if (gated) {
                // Bounded, so a writer stuck behind the sync shows as a failure, not a hang.
                m_changed.wait_for(lock, 10s, [this] { return !gated; });
                if (gated) heldTooLong = true;
            }
            if (!failure.empty()) error = failure;
            return failure.empty();
        };
    }
    // Waits (bounded) until the sync was called `n` times; false if it was not.
    bool WaitForCalls(int n) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, 10s, [&] { return calls >= n; });
    }
    int Calls() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return calls;
    }
    void Open() {
        std::lock_guard<std::mutex> lock(m_mutex);
        gated = false;
        m_changed.notify_all();
    }

    int calls = 0;
    bool gated = false;
    bool heldTooLong = false;
    std::string failure;
    std::thread::id thread;

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

TEST(FileSyncer, WhatIsWrittenIsSyncedOnItsOwnThreadAndNothingElse) {
    SyncProbe probe;
    FileSyncer syncer(probe.Function(), 10ms);
    syncer.Written();
    ASSERT_TRUE(probe.WaitForCalls(1));
    EXPECT_NE(probe.thread, std::this_thread::get_id());
    // Nothing new written: the thread sleeps however long it is left alone.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(probe.Calls(), 1);
    syncer.Written();
    ASSERT_TRUE(probe.WaitForCalls(2));
    syncer.Stop(true);
    EXPECT_EQ(probe.Calls(), 2) << "nothing was pending at the stop";
    std::string error;
    EXPECT_FALSE(syncer.TakeError(error));
}

TEST(FileSyncer, ManyWritesShareOneSyncPerInterval) {
    SyncProbe probe;
    const auto interval = 50ms;
    const auto start = FileSyncer::Clock::now();
    {
        FileSyncer syncer(probe.Function(), interval);
        while (FileSyncer::Clock::now() - start < 300ms) {
            syncer.Written();
            std::this_thread::sleep_for(1ms);
        }
        syncer.Stop(true);
    }
    const auto elapsed = FileSyncer::Clock::now() - start;
    // Syncs are an interval apart, the first an interval after the start; the one
    // at the stop may follow the last one sooner.
    EXPECT_GE(probe.Calls(), 1);
    EXPECT_LE(probe.Calls(), elapsed / interval + 1) << "in " << (elapsed / 1ms) << " ms";
}

TEST(FileSyncer, AStopSyncsWhatIsPendingAtOnceUnlessToldNotTo) {
    struct Case {
        const char* how;
        bool written;
        int stop;  // 1: Stop(true), 0: Stop(false), -1: only the destructor
        int syncs;
    };
    const Case cases[] = {
        {"written, Stop(true)", true, 1, 1},
        {"written, Stop(false)", true, 0, 0},
        {"written, destroyed", true, -1, 1},
        {"nothing written, Stop(true)", false, 1, 0},
    };
    for (const Case& c : cases) {
        SyncProbe probe;
        {
            // An interval far beyond the test: only the stop can sync.
            FileSyncer syncer(probe.Function(), 1h);
            if (c.written) syncer.Written();
            if (c.stop >= 0) {
                syncer.Stop(c.stop == 1);
                EXPECT_EQ(probe.Calls(), c.syncs) << c.how;
            }
            syncer.Stop(true);  // a second stop does nothing
        }
        EXPECT_EQ(probe.Calls(), c.syncs) << c.how;
    }
}

TEST(FileSyncer, WritesNeverWaitForASyncUnderWay) {
    SyncProbe probe;
    probe.gated = true;
    FileSyncer syncer(probe.Function(), 1ms);
    syncer.Written();
    ASSERT_TRUE(probe.WaitForCalls(1));
    for (int i = 0; i < 1000; ++i) syncer.Written();
    std::string error;
    EXPECT_FALSE(syncer.TakeError(error));
    probe.Open();
    syncer.Stop(true);
    EXPECT_FALSE(probe.heldTooLong) << "a write waited for the sync";
    EXPECT_EQ(probe.Calls(), 2) << "the writes during the sync are synced after it";
}

TEST(FileSyncer, AFailedSyncIsReportedOnce) {
    SyncProbe probe;
    probe.failure = "recording.journal: sync error: Input/output error";
    FileSyncer syncer(probe.Function(), 1ms);
    syncer.Written();
    ASSERT_TRUE(probe.WaitForCalls(1));
    syncer.Stop(false);
    std::string error;
    ASSERT_TRUE(syncer.TakeError(error));
    EXPECT_EQ(error, probe.failure);
    EXPECT_FALSE(syncer.TakeError(error));
}

}  // namespace
}  // namespace mivora
