#pragma once
// Only regular files are read: a named pipe blocks its reader until a writer
// comes, a device such as /dev/zero never ends, a socket cannot be read at all.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mivora {

// True when `path` names a regular file (through symbolic links) or nothing at
// all. Otherwise false, and `why` says what is there, in the user's words:
// "it is a named pipe (FIFO), not a file".
bool IsRegularOrAbsent(const std::string& path, std::string& why);

enum class ReadOutcome { Read, Absent, Refused };

// Reads the whole regular file at `path`, at most `maxBytes` of it. Absent when
// nothing is there; Refused with `why` (the reason only, without the path) when
// it is no regular file, is larger than `maxBytes` or cannot be read. Never waits
// for a writer: a pipe put in the file's place after the check is refused too.
ReadOutcome ReadRegularFile(const std::string& path, std::size_t maxBytes,
                            std::vector<std::uint8_t>& out, std::string& why);

}  // namespace mivora
