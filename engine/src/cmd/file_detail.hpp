// Whole-file reading and the safe replacement of a file, shared by the file
// commands. Errors are the system's own text ("No such file or directory").
#pragma once

#include <string>
#include <string_view>

#include "zendral_base/result.hpp"

namespace zendral_engine::cmd::file::detail {

// Every byte of the file.
zendral_base::Result<std::string, std::string> read_whole_file(const std::string& path);

// Writes the bytes to "<target>.zendral-tmp" in the target's folder, flushes
// them to the disk and renames that file over the target. The target is
// untouched until the rename; a failed write removes the temporary file.
zendral_base::Result<void, std::string> replace_file(const std::string& target,
                                                     std::string_view bytes);

} // namespace zendral_engine::cmd::file::detail
