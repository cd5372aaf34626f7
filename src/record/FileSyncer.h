#pragma once
// Forces a file to the disk on a thread of its own: whoever writes never waits
// for the disk. What was written is synced at most `interval` later, and the
// file is synced at most once per interval however often it is written; with
// nothing written, the thread sleeps.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace mivora {

class FileSyncer {
  public:
    using SyncFunction = std::function<bool(std::string& error)>;
    using Clock = std::chrono::steady_clock;

    // Starts the thread. The file counts as synced now.
    FileSyncer(SyncFunction sync, Clock::duration interval);
    // Stop(true).
    ~FileSyncer();
    FileSyncer(const FileSyncer&) = delete;
    FileSyncer& operator=(const FileSyncer&) = delete;

    // Something was written: it is synced within the interval.
    void Written();
    // Ends the thread, after syncing at once what was written since the last sync
    // when `syncPending`; a sync under way is waited for. Later calls do nothing.
    void Stop(bool syncPending);
    // The first failed sync since the last call, with its reason; false when none.
    bool TakeError(std::string& error);

  private:
    void Run();

    const SyncFunction m_sync;
    const Clock::duration m_interval;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_bPending = false;
    bool m_bStopping = false;
    bool m_bSyncOnStop = true;
    std::string m_error;
    std::thread m_thread;
};

}  // namespace mivora
