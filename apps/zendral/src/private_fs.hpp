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

// Replaces the target with the text as every file of the program is
// replaced (zendral_base::disk::replace_file, the file 0600 whatever it was),
// in the target's folder, which is created private when missing: a link is
// written through, a FIFO, device, folder or read-only file is refused. On
// failure no temporary file is left, the target is as it was, and the error
// is the system's text or "not a regular file" (prefixed with the folder
// when the folder could not be made).
zendral_base::Result<void> write_private_file(const std::filesystem::path& target,
                                              std::string_view text);

} // namespace zendral::detail
