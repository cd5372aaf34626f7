/*
 * Implements FileLock with flock on POSIX and a one-byte LockFileEx lock on Windows. The lock
 * lives on the descriptor or handle the object keeps, so Unlock releases it by closing that
 * descriptor or handle. Unlock runs from the destructor and at the start of every Lock.
 * IsLockedElsewhere probes by trying to take the lock and dropping it at once.
 */
#include "platform/FileLock.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace mivora {

FileLock::~FileLock() {
    Unlock();
}

#ifndef _WIN32

FileLock::Result FileLock::Lock(const std::string& path, std::string& error) {
    // A second Lock releases the first, so one object never holds two files.
    Unlock();
    // Non-blocking open: a FIFO in the journal's place must not hold the program.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return Result::Failed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = path + ": it is not a regular file";
        return Result::Failed;
    }
    // With LOCK_NB, contention fails at once; only EWOULDBLOCK counts as HeldElsewhere, and any
    // other error is Failed.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) return Result::HeldElsewhere;
        error = path + ": cannot be locked: " + std::strerror(err);
        return Result::Failed;
    }
    m_fd = fd;
    m_path = path;
    return Result::Locked;
}

void FileLock::Unlock() {
    if (m_fd >= 0) ::close(m_fd);  // closing the last descriptor releases the lock
    m_fd = -1;
    m_path.clear();
}

bool FileLock::IsLocked() const {
    return m_fd >= 0;
}

bool IsLockedElsewhere(const std::string& path) {
    // Without O_CREAT, a missing path gives false and creates no file. Because flock locks belong
    // to the open file, a lock this same process holds through a FileLock also reads as held.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    bool held = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            held = errno == EWOULDBLOCK;
        } else {
            ::flock(fd, LOCK_UN);
        }
    }
    ::close(fd);
    return held;
}

#else

FileLock::Result FileLock::Lock(const std::string& path, std::string& error) {
    Unlock();
    HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = path + ": cannot be opened";
        return Result::Failed;
    }
    OVERLAPPED ov{};
    // Locks byte 0 without waiting; any failure here is reported as HeldElsewhere.
    if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &ov)) {
        ::CloseHandle(h);
        return Result::HeldElsewhere;
    }
    m_handle = h;
    m_path = path;
    return Result::Locked;
}

void FileLock::Unlock() {
    if (m_handle) ::CloseHandle(static_cast<HANDLE>(m_handle));
    m_handle = nullptr;
    m_path.clear();
}

bool FileLock::IsLocked() const {
    return m_handle != nullptr;
}

bool IsLockedElsewhere(const std::string& path) {
    // The probe opens with OPEN_ALWAYS, so a missing path is created here; its destructor drops
    // the lock at once.
    FileLock probe;
    std::string ignored;
    return probe.Lock(path, ignored) == FileLock::Result::HeldElsewhere;
}

#endif

}  // namespace mivora
