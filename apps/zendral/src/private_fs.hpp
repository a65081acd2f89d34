// Folders and files the application creates in the configuration directory
// are private to the user: folders 0700, files 0600.
#pragma once

#include <filesystem>
#include <string>

#include "zendral_base/result.hpp"

namespace zendral::detail {

// The system's text for an error number ("No such file or directory").
std::string errno_text(int err);

// Creates the folder and every missing folder above it with permission bits
// 0700; a folder that exists already is fine. The error is the system's text.
zendral_base::Result<void> make_private_dirs(const std::filesystem::path& folder);

} // namespace zendral::detail
