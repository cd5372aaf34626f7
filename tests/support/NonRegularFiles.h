#pragma once
// Things that are not regular files, for tests of code that must refuse them.
//
// A named pipe for tests of code that must refuse it at once. A reader that
// blocks on the pipe would hang the test: after a grace period a guard thread
// releases it (opens the writing end and closes it again, so the reader sees an
// empty file) and remembers that it had to. Blocked() then fails the test.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace mivora::testsupport {

class GuardedFifo {
  public:
    // The grace period is a guard against hanging, never a measured time.
    explicit GuardedFifo(std::string path, int graceMs = 15000) : m_path(std::move(path)) {
        m_made = ::mkfifo(m_path.c_str(), 0600) == 0;
        if (m_made) m_guard = std::thread([this, graceMs] { Guard(graceMs); });
    }
    ~GuardedFifo() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_guard.joinable()) m_guard.join();
        if (m_made) ::unlink(m_path.c_str());
    }
    GuardedFifo(const GuardedFifo&) = delete;
    GuardedFifo& operator=(const GuardedFifo&) = delete;

    bool Made() const { return m_made; }
    const std::string& Path() const { return m_path; }
    // Something opened the pipe for reading and waited on it.
    bool Blocked() const { return m_blocked; }

  private:
    void Guard(int graceMs) {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_wake.wait_for(lock, std::chrono::milliseconds(graceMs), [this] { return m_stop; }))
            return;
        while (!m_stop) {
            // Succeeds only while a reader has the pipe open.
            const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                m_blocked = true;
                ::close(fd);
            }
            m_wake.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_stop; });
        }
    }

    std::string m_path;
    bool m_made = false;
    std::atomic<bool> m_blocked{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_guard;
};

// A Unix-domain socket bound to a path, for as long as it lives.
class BoundSocket {
  public:
    explicit BoundSocket(std::string path) : m_path(std::move(path)) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        if (m_path.size() >= sizeof addr.sun_path) return;
        std::memcpy(addr.sun_path, m_path.c_str(), m_path.size() + 1);
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        m_made =
            m_fd >= 0 && ::bind(m_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~BoundSocket() {
        if (m_fd >= 0) ::close(m_fd);
        if (m_made) ::unlink(m_path.c_str());
    }
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;
    bool Made() const { return m_made; }

  private:
    std::string m_path;
    int m_fd = -1;
    bool m_made = false;
};

}  // namespace mivora::testsupport
