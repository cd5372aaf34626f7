#pragma once
// An exclusive lock on a file for as long as this object holds it. It belongs to
// the open file, not to the process, so it drops only with this object or when
// the program ends, however it ends. Running programs mark their recovery
// journals with it: a journal that nobody holds is one left behind.
#include <string>

namespace mivora {

class FileLock {
  public:
    enum class Result { Locked, HeldElsewhere, Failed };

    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Locks `path`, creating an empty file there if none exists. A FIFO, a device
    // or anything else but a regular file is refused (Failed, with the reason).
    Result Lock(const std::string& path, std::string& error);
    void Unlock();
    bool IsLocked() const;
    const std::string& Path() const { return m_path; }

  private:
#ifdef _WIN32
    void* m_handle = nullptr;
#else
    int m_fd = -1;
#endif
    std::string m_path;
};

// Whether a running program holds `path` (false when nobody does or it is missing).
bool IsLockedElsewhere(const std::string& path);

}  // namespace mivora
