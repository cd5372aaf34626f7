/*
 * Runs the caller's sync function on its own thread, batching Written calls into at most one sync
 * per interval. Written and Stop set flags under m_mutex and wake Run, which syncs with the lock
 * released and keeps only the first error for TakeError.
 */
#include "record/FileSyncer.h"

#include <utility>

namespace mivora {

FileSyncer::FileSyncer(SyncFunction sync, Clock::duration interval)
    : m_sync(std::move(sync)), m_interval(interval), m_thread([this] { Run(); }) {}

FileSyncer::~FileSyncer() {
    Stop(true);
}

void FileSyncer::Written() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A sync is already due; further calls neither reset the wait nor wake the thread.
        if (m_bPending) return;
        m_bPending = true;
    }
    m_wake.notify_one();
}

void FileSyncer::Stop(bool syncPending) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only the first call's syncPending counts.
        if (!m_bStopping) {
            m_bStopping = true;
            m_bSyncOnStop = syncPending;
        }
    }
    m_wake.notify_one();
    if (m_thread.joinable()) m_thread.join();
}

bool FileSyncer::TakeError(std::string& error) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_error.empty()) return false;
    error = std::move(m_error);
    m_error.clear();
    return true;
}

void FileSyncer::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    Clock::time_point lastSync = Clock::now();
    for (;;) {
        m_wake.wait(lock, [this] { return m_bPending || m_bStopping; });
        if (!m_bStopping) {
            // Writes that come meanwhile share this sync.
            m_wake.wait_until(lock, lastSync + m_interval, [this] { return m_bStopping; });
        }
        // With Stop(true) and a write pending, one last sync runs; the next pass finds nothing
        // pending and returns.
        if (m_bStopping && (!m_bPending || !m_bSyncOnStop)) return;
        m_bPending = false;
        lastSync = Clock::now();
        // Released so Written can go on while the disk is slow.
        lock.unlock();
        std::string error;
        const bool ok = m_sync(error);
        lock.lock();
        if (!ok && m_error.empty()) m_error = error.empty() ? "sync error" : error;
    }
}

}  // namespace mivora
