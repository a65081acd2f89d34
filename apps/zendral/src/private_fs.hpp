// Folders and files the application creates in the configuration directory
// are private to the user: folders 0700, files 0600.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "zendral_base/result.hpp"

namespace zendral::detail {

// The system's text for an error number ("No such file or directory").
std::string errno_text(int err);

// Creates the folder and every missing folder above it with permission bits
// 0700; a folder that exists already is fine. The error is the system's text.
zendral_base::Result<void> make_private_dirs(const std::filesystem::path& folder);

// Writes the text to a new temporary file (0600, named as every temporary
// file of the program, zendral_base::disk::temporary_name) in the target's
// folder, which is created private when missing, flushes it to disk and
// renames it over the target; the temporary files that ended processes left
// in that folder are deleted first. On failure the temporary file is
// removed, the target is left as it was, and the error is the system's text
// (prefixed with the folder when the folder could not be made).
zendral_base::Result<void> write_private_file(const std::filesystem::path& target,
                                              std::string_view text);

} // namespace zendral::detail
