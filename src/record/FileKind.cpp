/*
 * Checks what stands at a path and reads it whole only when it is a regular file within a size
 * limit, turning each refusal into a short reason in the user's words. CheckKind looks at the path
 * through std::filesystem without opening it. ReadRegularFile runs that check, then on POSIX opens
 * without blocking and checks the opened descriptor again with fstat, so the kind and size are
 * judged on what is actually read. KindText and TooLargeText word the reasons, and TypeOfMode maps
 * a stat mode onto the same kinds.
 */
#include "record/FileKind.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#define MIVORA_POSIX_FILES 1
#else
#include <fstream>
#endif

namespace mivora {

namespace stdfs = std::filesystem;

namespace {

// A kind with no case of its own, such as an unknown one, reads "it is not a regular file".
std::string KindText(stdfs::file_type type) {
    switch (type) {
        case stdfs::file_type::directory:
            return "it is a folder";
        case stdfs::file_type::fifo:
            return "it is a named pipe (FIFO), not a file";
        case stdfs::file_type::character:
        case stdfs::file_type::block:
            return "it is a device, not a file";
        case stdfs::file_type::socket:
            return "it is a socket, not a file";
        default:
            return "it is not a regular file";
    }
}

// Whole mebibytes are shown as such: 64 << 20 gives "larger than 64 MiB", while 1000 gives "larger
// than 1000 bytes".
std::string TooLargeText(std::size_t maxBytes) {
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    const std::string limit = maxBytes % kMiB == 0 ? std::to_string(maxBytes / kMiB) + " MiB"
                                                   : std::to_string(maxBytes) + " bytes";
    return "cannot be read: it is larger than " + limit;
}

// What is at `path`, without opening it. False with `why` when it is not a regular file.
bool CheckKind(const std::string& path, bool& absent, std::string& why) {
    absent = false;
    std::error_code ec;
    const stdfs::file_status st = stdfs::status(path, ec);
    // not_found is tested before ec, so a missing path is reported as absent whatever ec holds.
    if (st.type() == stdfs::file_type::not_found) {
        absent = true;
        why = "cannot be opened: " +
              std::make_error_code(std::errc::no_such_file_or_directory).message();
        return false;
    }
    if (ec) {
        why = "cannot be opened: " + ec.message();
        return false;
    }
    if (st.type() != stdfs::file_type::regular) {
        why = KindText(st.type());
        return false;
    }
    return true;
}

#ifdef MIVORA_POSIX_FILES
// Maps a stat mode onto std::filesystem kinds so that what fstat finds gets the same KindText
// wording; a regular file never reaches here.
stdfs::file_type TypeOfMode(mode_t mode) {
    if (S_ISDIR(mode)) return stdfs::file_type::directory;
    if (S_ISFIFO(mode)) return stdfs::file_type::fifo;
    if (S_ISCHR(mode)) return stdfs::file_type::character;
    if (S_ISBLK(mode)) return stdfs::file_type::block;
    if (S_ISSOCK(mode)) return stdfs::file_type::socket;
    return stdfs::file_type::unknown;
}

// Closes the descriptor whatever way the reading ends.
class Descriptor {
  public:
    // Copying is deleted so one descriptor is closed only once; a negative value from a failed
    // open is never closed.
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }

  private:
    int m_fd;
};
#endif

}  // namespace

// A missing path is accepted here; only something present that is not a regular file, or that
// cannot be examined, gives false with its reason.
bool IsRegularOrAbsent(const std::string& path, std::string& why) {
    bool absent = false;
    std::string reason;
    if (CheckKind(path, absent, reason) || absent) return true;
    why = reason;
    return false;
}

ReadOutcome ReadRegularFile(const std::string& path, std::size_t maxBytes,
                            std::vector<std::uint8_t>& out, std::string& why) {
    out.clear();
    bool absent = false;
    // CheckKind has already filled `why`; Absent tells the caller that nothing is there.
    if (!CheckKind(path, absent, why)) return absent ? ReadOutcome::Absent : ReadOutcome::Refused;
#ifdef MIVORA_POSIX_FILES
    // Without O_NONBLOCK a pipe put here since the check would hold the open
    // until a writer comes; the kind is checked again on what was opened.
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0) {
        const int err = errno;
        why = std::string("cannot be opened: ") + std::strerror(err);
        // The file may have been removed between the check and the open, so ENOENT still maps to
        // Absent.
        return err == ENOENT ? ReadOutcome::Absent : ReadOutcome::Refused;
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) {
        why = std::string("cannot be read: ") + std::strerror(errno);
        return ReadOutcome::Refused;
    }
    if (!S_ISREG(st.st_mode)) {
        why = KindText(TypeOfMode(st.st_mode));
        return ReadOutcome::Refused;
    }
    // A size over the limit is refused before any byte is read.
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        why = TooLargeText(maxBytes);
        return ReadOutcome::Refused;
    }
    std::uint8_t buf[65536];
    for (;;) {
        const ssize_t got = ::read(fd.Get(), buf, sizeof buf);
        if (got < 0) {
            // A read interrupted by a signal is retried.
            if (errno == EINTR) continue;
            why = std::string("cannot be read: ") + std::strerror(errno);
            // On every failure `out` is left empty, never partly filled.
            out.clear();
            return ReadOutcome::Refused;
        }
        if (got == 0) break;
        // The file may have grown since fstat.
        if (out.size() + static_cast<std::size_t>(got) > maxBytes) {
            out.clear();
            why = TooLargeText(maxBytes);
            return ReadOutcome::Refused;
        }
        out.insert(out.end(), buf, buf + got);
    }
    return ReadOutcome::Read;
#else
    // Here CheckKind alone guards the kind, and a file that vanished after it is reported as
    // Refused.
    std::ifstream in(path, std::ios::binary | std::ios::in);
    if (!in) {
        why = "cannot be opened";
        return ReadOutcome::Refused;
    }
    char buf[65536];
    while (in) {
        in.read(buf, sizeof buf);
        const std::streamsize got = in.gcount();
        if (got <= 0) break;
        if (out.size() + static_cast<std::size_t>(got) > maxBytes) {
            out.clear();
            why = TooLargeText(maxBytes);
            return ReadOutcome::Refused;
        }
        out.insert(out.end(), buf, buf + got);
    }
    // Reading to the end sets eof and fail but not bad, so only a real read error is refused here.
    if (in.bad()) {
        out.clear();
        why = "cannot be read";
        return ReadOutcome::Refused;
    }
    return ReadOutcome::Read;
#endif
}

}  // namespace mivora
