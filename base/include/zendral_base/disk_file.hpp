// Reading and replacing files on disk, for every reader and writer of the
// program's files.
//
// Only regular files are read: a FIFO, a device node or a folder is refused
// at once (the open never waits for a FIFO's writer), and a read stops one
// byte past its size limit so that /dev/zero or a huge file is never held
// whole.
//
// A replacement goes to a new temporary file beside the target, which a
// rename puts in its place; the target is untouched until then and no
// temporary file is left behind when anything fails.
//
//   auto bytes = zendral_base::disk::read_regular_file(path, 8 * 1024 * 1024);
//   if (!bytes) return fail(path + ": " + bytes.error().text);
//   auto saved = zendral_base::disk::replace_file("plan.dxf", text);
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zendral_base/result.hpp"

namespace zendral_base::disk {

enum class ReadFault {
    system,      // the system refused the open or the read (`code` holds errno)
    not_regular, // a FIFO, device node, socket or folder
    too_large,   // more bytes than the limit
};

struct ReadError {
    ReadFault fault = ReadFault::system;
    int code = 0;     // errno for system faults and folders, else 0
    std::string text; // "No such file or directory", "not a regular file",
                      // "Is a directory", "larger than 8 MB"
};

// "larger than 8 MB", "larger than 64 KB" or "larger than 100 bytes": the
// text of a too-large fault for the limit.
std::string larger_than(std::uint64_t limit);

// Every byte of the regular file at `path`, when it holds at most `limit`
// bytes. At most `limit` + 1 bytes are ever read.
Result<std::string, ReadError> read_regular_file(const std::string& path, std::uint64_t limit);

// Writes `bytes` in place of the file at `target`. A symbolic link is
// followed and the file it names is replaced; an existing target must be a
// regular file that may be written, and keeps its permission bits (a new file
// gets 0666 less the umask). The bytes go to a temporary file created new
// beside that file ("<name>.zendral-tmp." and a unique suffix), are flushed to
// the disk, and the temporary file is renamed over the target. Errors are one
// short sentence without the path: the system's text ("Permission denied")
// or "not a regular file".
Result<void, std::string> replace_file(const std::string& target, std::string_view bytes);

} // namespace zendral_base::disk
