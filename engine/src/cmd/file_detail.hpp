// Whole-file reading and the safe replacement of a file, shared by the file
// commands. Errors are the system's own text ("No such file or directory"),
// "not a regular file" or "larger than 1024 MB".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zendral_base/file_stamp.hpp"
#include "zendral_base/result.hpp"

namespace zendral_engine::cmd::file::detail {

// The largest drawing file read: the largest DXF text the reader takes (a DWG
// file is held to its own, smaller limit when it is converted).
inline constexpr std::uint64_t kDrawingFileLimit = std::uint64_t{1} << 30;

// Every byte of the regular file, when it holds at most `limit` bytes. A FIFO
// or device is refused without waiting on it.
zendral_base::Result<std::string, std::string> read_whole_file(
    const std::string& path, std::uint64_t limit = kDrawingFileLimit);

// A drawing file's bytes and the stamp of what was read (a later save over
// the file tells by it whether someone else wrote the file since).
struct StampedBytes {
    std::string bytes;
    zendral_base::disk::Stamp stamp;
};
zendral_base::Result<StampedBytes, std::string> read_stamped(const std::string& path);

// Writes the bytes to a new temporary file ("<target>.zendral-tmp." and a
// unique suffix) beside the file the target names (a symbolic link is
// followed), flushes them to the disk and renames that file over it. The
// target must be absent or a regular file that may be written, and keeps its
// permission bits. The target is untouched until the rename; a failure
// removes the temporary file. Every file a command writes (a drawing, a plot,
// an export, a plot style table) goes this way.
zendral_base::Result<void, std::string> replace_file(const std::string& target,
                                                     std::string_view bytes);

} // namespace zendral_engine::cmd::file::detail
