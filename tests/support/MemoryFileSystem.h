#pragma once
// A file system in memory for tests: every call is logged in order, and any
// operation on a chosen path can be made to fail, as on a full or read-only disk.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "record/FileSystem.h"

namespace mivora::test {

class MemoryFileSystem : public IFileSystem {
  public:
    // "op path" lines: "write TEMP", "sync TEMP", "rename TEMP TARGET", "syncdir FOLDER",
    // "remove PATH", "open PATH", "append PATH", "syncfile PATH".
    std::vector<std::string> log;
    std::map<std::string, FileBytes> files;
    std::map<std::string, std::string> links;  // link -> target
    // Operations ("write", "rename", "append", ...) that fail, with the reason.
    std::map<std::string, std::string> failOps;
    // A path whose every operation fails (say, a journal on a full disk).
    std::string failPath;
    std::string failReason = "No space left on device";

    bool ReadAll(const std::string& path, FileBytes& out, std::string& error) override {
        const auto it = files.find(LinkTarget(path));
        if (it == files.end()) {
            error = "cannot be opened: No such file or directory";
            return false;
        }
        out = it->second;
        return true;
    }
    Kind KindOf(const std::string& path) override {
        return files.count(LinkTarget(path)) ? Kind::File : Kind::Missing;
    }
    std::string LinkTarget(const std::string& path) override {
        const auto it = links.find(path);
        return it == links.end() ? path : it->second;
    }
    bool WriteTemp(const std::string& target, const FileBytes& bytes, std::string& temp,
                   std::string& error) override {
        temp = target + ".tmp" + std::to_string(++m_nTemps);
        log.push_back("write " + temp);
        if (Fails("write", target, error)) return false;
        files[temp] = bytes;
        log.push_back("sync " + temp);
        return true;
    }
    bool Rename(const std::string& from, const std::string& to, std::string& error) override {
        log.push_back("rename " + from + " " + to);
        if (Fails("rename", to, error)) return false;
        files[to] = files[from];
        files.erase(from);
        return true;
    }
    bool SyncFolder(const std::string& folder, std::string& error) override {
        log.push_back("syncdir " + folder);
        return !Fails("syncdir", folder, error);
    }
    bool Remove(const std::string& path, std::string& error) override {
        log.push_back("remove " + path);
        if (Fails("remove", path, error)) return false;
        files.erase(path);
        return true;
    }
    std::unique_ptr<IAppendFile> OpenAppend(const std::string& path, bool truncate,
                                            std::string& error) override {
        log.push_back("open " + path);
        if (Fails("open", path, error)) return nullptr;
        if (truncate) files[path].clear();
        files[path];
        return std::make_unique<File>(*this, path);
    }

    std::size_t Count(const std::string& prefix) const {
        std::size_t n = 0;
        for (const auto& line : log) n += line.rfind(prefix, 0) == 0;
        return n;
    }
    // Position of the first log line starting with `prefix`; log.size() if none.
    std::size_t IndexOf(const std::string& prefix) const {
        for (std::size_t i = 0; i < log.size(); ++i)
            if (log[i].rfind(prefix, 0) == 0) return i;
        return log.size();
    }

  private:
    class File final : public IAppendFile {
      public:
        File(MemoryFileSystem& fs, std::string path) : m_fs(fs), m_path(std::move(path)) {}
        bool Write(const std::uint8_t* p, std::size_t n, std::string& error) override {
            m_fs.log.push_back("append " + m_path);
            if (m_fs.Fails("append", m_path, error)) return false;
            FileBytes& f = m_fs.files[m_path];
            f.insert(f.end(), p, p + n);
            return true;
        }
        bool Sync(std::string& error) override {
            m_fs.log.push_back("syncfile " + m_path);
            return !m_fs.Fails("syncfile", m_path, error);
        }

      private:
        MemoryFileSystem& m_fs;
        std::string m_path;
    };

    bool Fails(const std::string& op, const std::string& path, std::string& error) const {
        const auto it = failOps.find(op);
        if (it != failOps.end()) {
            error = path + ": " + it->second;
            return true;
        }
        if (!failPath.empty() && path == failPath) {
            error = path + ": " + failReason;
            return true;
        }
        return false;
    }

    int m_nTemps = 0;
};

}  // namespace mivora::test
