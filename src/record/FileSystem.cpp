/*
 * Implements IFileSystem on the real disk, plus the shared all-or-nothing save sequence.
 * WriteFilesDurably resolves each target through symbolic links, checks that every target is a
 * plain file or absent, writes each file completely to a temporary sibling, renames the
 * temporaries over their targets in order, and then syncs each folder touched once. RealFs
 * supplies those steps: temporaries are created exclusively, keep a replaced file's owner and
 * mode, and are synced before the rename. Reads go through ReadRegularFile with a 64 MiB limit,
 * and OpenAppend returns a per-platform append handle whose errors name the path.
 */
#include "record/FileSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "record/FileKind.h"

namespace mivora {

namespace stdfs = std::filesystem;

namespace {

// An errno of zero would print as success, so the caller's fallback text is used instead.
std::string ErrnoText(int err, const char* fallback) {
    if (err == 0) return fallback;
    return std::strerror(err);
}

// A bare name such as "log.Mvrlog" has an empty parent; "." gives SyncFolder a folder it can open.
std::string FolderOf(const std::string& path) {
    const stdfs::path folder = stdfs::path(path).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

}  // namespace

// The default WriteAll runs the generic sequence through this object's own virtual steps.
bool IFileSystem::WriteAll(const std::vector<std::pair<std::string, FileBytes>>& files,
                           std::string& error) {
    return WriteFilesDurably(*this, files, error);
}

bool WriteFilesDurably(IFileSystem& fs, const std::vector<std::pair<std::string, FileBytes>>& files,
                       std::string& error) {
    std::vector<std::string> targets;
    targets.reserve(files.size());
    for (const auto& file : files) {
        // Saving over a symbolic link writes the file it points to and keeps the link.
        const std::string target = fs.LinkTarget(file.first);
        // Anything but a plain file in a target's place would make its rename fail
        // after the others were done: check them all first.
        if (fs.KindOf(target) == IFileSystem::Kind::Other) {
            error = file.first + ": cannot be written: something other than a file is in its place";
            return false;
        }
        targets.push_back(target);
    }
    std::vector<std::string> temps;
    // Removes the temporaries from index `from` on; a failed Remove is ignored because the save
    // has already failed.
    auto removeTemps = [&fs, &temps](std::size_t from) {
        for (std::size_t i = from; i < temps.size(); ++i) {
            std::string ignored;
            fs.Remove(temps[i], ignored);
        }
    };
    // All temporaries are written before any rename, so a failed write leaves every target
    // untouched.
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::string temp;
        if (!fs.WriteTemp(targets[i], files[i].second, temp, error)) {
            removeTemps(0);
            return false;
        }
        temps.push_back(temp);
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::string reason;
        // When rename i fails, the files before i are already replaced; only the temporaries from
        // i on still exist and are removed.
        if (!fs.Rename(temps[i], targets[i], reason)) {
            error = files[i].first + ": cannot be written: " + reason;
            removeTemps(i);
            return false;
        }
    }
    // The set syncs a folder shared by several targets only once; the folder sync is what makes
    // the renames themselves survive a crash.
    std::set<std::string> folders;
    for (const std::string& target : targets) folders.insert(FolderOf(target));
    for (const std::string& folder : folders) {
        std::string reason;
        if (!fs.SyncFolder(folder, reason)) {
            // The error names the first file, whichever folder failed.
            error = files.front().first + ": cannot be made durable: " + reason;
            return false;
        }
    }
    return true;
}

namespace {

// 64 MiB, so ReadAll refuses larger files as "larger than 64 MiB".
constexpr std::size_t kMaxReadBytes = std::size_t{64} << 20;

#ifndef _WIN32
// Loops because write may store only part of the buffer; EINTR retries, and any other error stops
// with err set.
bool WriteFd(int fd, const std::uint8_t* p, std::size_t n, int& err) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// Owns the descriptor from OpenAppend and closes it on destruction.
class PosixAppendFile final : public IAppendFile {
  public:
    PosixAppendFile(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}
    ~PosixAppendFile() override { ::close(m_fd); }
    PosixAppendFile(const PosixAppendFile&) = delete;
    PosixAppendFile& operator=(const PosixAppendFile&) = delete;

    bool Write(const std::uint8_t* p, std::size_t n, std::string& error) override {
        int err = 0;
        if (WriteFd(m_fd, p, n, err)) return true;
        error = m_path + ": " + ErrnoText(err, "write error");
        return false;
    }
    bool Sync(std::string& error) override {
        if (::fsync(m_fd) == 0) return true;
        error = m_path + ": " + ErrnoText(errno, "sync error");
        return false;
    }
    // write(2) and fsync(2) on one descriptor may run side by side.
    bool SyncsConcurrently() const override { return true; }

  private:
    int m_fd;
    std::string m_path;
};
#else
class StdioAppendFile final : public IAppendFile {
  public:
    StdioAppendFile(std::FILE* f, std::string path) : m_f(f), m_path(std::move(path)) {}
    ~StdioAppendFile() override { std::fclose(m_f); }
    StdioAppendFile(const StdioAppendFile&) = delete;
    StdioAppendFile& operator=(const StdioAppendFile&) = delete;

    bool Write(const std::uint8_t* p, std::size_t n, std::string& error) override {
        // Each write is flushed so that Sync's _commit sees all data written so far.
        if (std::fwrite(p, 1, n, m_f) == n && std::fflush(m_f) == 0) return true;
        error = m_path + ": " + ErrnoText(errno, "write error");
        return false;
    }
    bool Sync(std::string& error) override {
        if (_commit(_fileno(m_f)) == 0) return true;
        error = m_path + ": " + ErrnoText(errno, "sync error");
        return false;
    }

  private:
    std::FILE* m_f;
    std::string m_path;
};
#endif

class RealFs final : public IFileSystem {
  public:
    bool ReadAll(const std::string& path, FileBytes& out, std::string& error) override {
        // A pipe, a device or a socket is refused before anything waits on it.
        return ReadRegularFile(path, kMaxReadBytes, out, error) == ReadOutcome::Read;
    }

    Kind KindOf(const std::string& path) override {
        std::error_code ec;
        const stdfs::file_status st = stdfs::status(path, ec);
        // A status error counts as Missing, not as Other.
        if (ec || !stdfs::exists(st)) return Kind::Missing;
        return stdfs::is_regular_file(st) ? Kind::File : Kind::Other;
    }

    std::string LinkTarget(const std::string& path) override {
        std::error_code ec;
        // A path that is not a link, or cannot be examined, is written as given.
        if (!stdfs::is_symlink(stdfs::symlink_status(path, ec))) return path;
        // A dangling link: its target is created where it points.
        const stdfs::path resolved = stdfs::weakly_canonical(path, ec);
        return ec ? path : resolved.string();
    }

    bool WriteTemp(const std::string& target, const FileBytes& bytes, std::string& temp,
                   std::string& error) override {
        const stdfs::path targetPath(target);
        if (!targetPath.has_filename()) {
            error = target + ": cannot be written: no file name";
            return false;
        }
        std::error_code ec;
        const stdfs::path folder = targetPath.parent_path();
        // One generator, seeded once, serves every temporary name.
        static std::mt19937_64 rng{std::random_device{}()};
        for (int attempt = 0;; ++attempt) {
            // Shortened so that a long target name still leaves room for the suffix.
            const stdfs::path name = "." + targetPath.filename().string().substr(0, 100) + "." +
                                     std::to_string(rng() % 1000000000u) + ".tmp";
            // For target "data/log.Mvrlog" this gives "data/.log.Mvrlog.<random number below
            // 10^9>.tmp", hidden and in the same folder as the target so the rename stays within
            // one file system.
            temp = (folder.empty() ? name : folder / name).string();
            if (!stdfs::exists(temp, ec)) break;
            // Up to 102 names are tried before giving up.
            if (attempt > 100) {
                error = target + ": cannot be written: no free temporary name";
                return false;
            }
        }
        const stdfs::file_status old = stdfs::status(target, ec);
        const bool replacing = !ec && stdfs::is_regular_file(old);
#ifndef _WIN32
        // O_EXCL makes the open fail if the same name was created after the exists check, so no
        // existing file is written into.
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            error = target + ": cannot be created: " + ErrnoText(errno, "open failed");
            return false;
        }
        int err = 0;
        bool ok = WriteFd(fd, bytes.data(), bytes.size(), err);
        // Only when a regular file is being replaced are its owner and mode copied onto the
        // temporary that takes its place.
        if (ok && replacing) {
            struct stat st {};
            if (::stat(target.c_str(), &st) == 0) {
                // Another user's file keeps its owner where we may set it; its mode always.
                if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
                    const int groupKept = ::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
                    static_cast<void>(groupKept);  // else the file becomes ours
                }
                // The mask keeps the permission bits, including setuid, setgid and sticky, and
                // drops the file-type bits.
                if (::fchmod(fd, st.st_mode & 07777) != 0) {
                    ok = false;
                    err = errno;
                }
            }
        }
        // The data must be on disk before the rename exposes it under the target's name.
        if (ok && ::fsync(fd) != 0) {
            ok = false;
            err = errno;
        }
        // A close error can report a failed delayed write, so it also fails the save.
        if (::close(fd) != 0 && ok) {
            ok = false;
            err = errno;
        }
        if (!ok) {
            error = target + ": cannot be written: " + ErrnoText(err, "write error");
            // The temporary is removed so a failed save leaves nothing behind.
            stdfs::remove(temp, ec);
            return false;
        }
#else
        {
            std::ofstream out(temp, std::ios::binary | std::ios::out | std::ios::trunc);
            if (!out) {
                error = target + ": cannot be created: " + ErrnoText(errno, "open failed");
                return false;
            }
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
            out.flush();
            if (!out) {
                error = target + ": cannot be written: " + ErrnoText(errno, "write error");
                out.close();
                stdfs::remove(temp, ec);
                return false;
            }
        }
        // Only the permissions are copied here, and a failure to copy them is ignored.
        if (replacing) stdfs::permissions(temp, old.permissions(), ec);
#endif
        return true;
    }

    bool Rename(const std::string& from, const std::string& to, std::string& error) override {
        std::error_code ec;
        stdfs::rename(from, to, ec);
        if (ec) error = ec.message();
        return !ec;
    }

    bool SyncFolder(const std::string& folder, std::string& error) override {
#ifndef _WIN32
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            error = folder + ": " + ErrnoText(errno, "open failed");
            return false;
        }
        // Some file systems cannot sync a folder (EINVAL): nothing more can be done there.
        const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
        // errno is captured before close can change it.
        const int err = errno;
        ::close(fd);
        if (!ok) error = folder + ": " + ErrnoText(err, "sync error");
        return ok;
#else
        (void)folder;
        (void)error;
        // No folder sync is done on Windows; this always reports success.
        return true;
#endif
    }

    bool Remove(const std::string& path, std::string& error) override {
        std::error_code ec;
        stdfs::remove(path, ec);
        if (ec) error = path + ": " + ec.message();
        return !ec;
    }

    std::unique_ptr<IAppendFile> OpenAppend(const std::string& path, bool truncate,
                                            std::string& error) override {
#ifndef _WIN32
        // Non-blocking, so a FIFO in the file's place cannot hold the program.
        int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK;
        const int fd = ::open(path.c_str(), flags, 0644);
        if (fd < 0) {
            error = path + ": " + ErrnoText(errno, "open failed");
            return nullptr;
        }
        struct stat st {};
        // The kind is checked on the opened descriptor, and before truncating, so only a regular
        // file is ever emptied.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            error = path + ": it is not a regular file";
            return nullptr;
        }
        if (truncate && ::ftruncate(fd, 0) != 0) {
            error = path + ": " + ErrnoText(errno, "cannot be emptied");
            ::close(fd);
            return nullptr;
        }
        // Blocking mode is restored so later writes behave as ordinary blocking writes.
        flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        return std::make_unique<PosixAppendFile>(fd, path);
#else
        // "wb" empties the file, "ab" appends to it.
        std::FILE* f = std::fopen(path.c_str(), truncate ? "wb" : "ab");
        if (!f) {
            error = path + ": " + ErrnoText(errno, "open failed");
            return nullptr;
        }
        return std::make_unique<StdioAppendFile>(f, path);
#endif
    }
};

}  // namespace

// One shared instance, created on first use.
IFileSystem& RealFileSystem() {
    static RealFs instance;
    return instance;
}

}  // namespace mivora
