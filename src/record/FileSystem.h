#pragma once
// The files of the program go through this interface, so tests can put a
// double under the data file, the listing and the journal (failing writes, a
// full disk, the order of the steps that make a save durable).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace mivora {

using FileBytes = std::vector<std::uint8_t>;

// A file open for appending (the recovery journal).
class IAppendFile {
  public:
    virtual ~IAppendFile() = default;
    virtual bool Write(const std::uint8_t* pBytes, std::size_t nCount, std::string& error) = 0;
    // Forces what was written to the disk.
    virtual bool Sync(std::string& error) = 0;
    // True when Sync may run on another thread while Write goes on there, neither
    // waiting for the other.
    virtual bool SyncsConcurrently() const { return false; }
};

class IFileSystem {
  public:
    enum class Kind { Missing, File, Other };

    virtual ~IFileSystem() = default;
    // `error` gives the reason only ("cannot be opened: ..."); the caller adds the path.
    virtual bool ReadAll(const std::string& path, FileBytes& out, std::string& error) = 0;
    // Writes every file to a temporary beside its target and renames them into
    // place only when all were written; on failure no target is touched. `error`
    // names the file that failed and the reason. See WriteFilesDurably.
    virtual bool WriteAll(const std::vector<std::pair<std::string, FileBytes>>& files,
                          std::string& error);

    // What is at `path`, a symbolic link followed.
    virtual Kind KindOf(const std::string& path) = 0;
    // `path` with every symbolic link resolved; `path` itself when it is none.
    virtual std::string LinkTarget(const std::string& path) = 0;
    // Creates a new file beside `target` under a free temporary name, writes `bytes`
    // and forces them to the disk. The file takes the mode of an existing `target`,
    // and its owner and group where the process may set them.
    virtual bool WriteTemp(const std::string& target, const FileBytes& bytes, std::string& temp,
                           std::string& error) = 0;
    virtual bool Rename(const std::string& from, const std::string& to, std::string& error) = 0;
    // Forces the folder's entries (a rename) to the disk.
    virtual bool SyncFolder(const std::string& folder, std::string& error) = 0;
    // True when nothing is left at `path`, a missing file included.
    virtual bool Remove(const std::string& path, std::string& error) = 0;
    // Opens `path` for appending, created if missing; `truncate` empties it first.
    virtual std::unique_ptr<IAppendFile> OpenAppend(const std::string& path, bool truncate,
                                                    std::string& error) = 0;
};

// The real files.
IFileSystem& RealFileSystem();

// The steps that make a save survive a crash or a power cut right after it:
// every temporary written and synced, then renamed over its target (the target
// of a symbolic link, which stays), then the folders synced. Only after this
// returns true may anything that guarded the readings (the journal) go.
bool WriteFilesDurably(IFileSystem& fs, const std::vector<std::pair<std::string, FileBytes>>& files,
                       std::string& error);

}  // namespace mivora
