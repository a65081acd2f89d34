// The key-value storage for the application's stored preference strings:
// one JSON object file, prefs.json in the configuration directory, mapping
// keys to strings. Every `set` rewrites the whole file through a temporary
// name in the same folder (flushed, renamed, mode 0600).
//
//   auto store = zendral::prefs::Store::open(config_dir);
//   if (auto text = store.get("zendral.prefs")) app.load_prefs(*text);
//   store.set("zendral.prefs", app.prefs_json());
//
// A file that cannot be read, is not a JSON object or is larger than
// kMaxBytes reads as empty after one warning, and stays on disk untouched
// until something is stored.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "zendral_base/result.hpp"

namespace zendral::prefs {

inline constexpr std::size_t kMaxBytes = std::size_t{1} << 20; // 1 MiB

struct Store {
    std::filesystem::path file;
    std::map<std::string, std::string, std::less<>> values;

    // Reads prefs.json in the folder. A missing file is an empty store; a
    // broken one logs a warning and is an empty store too.
    static Store open(const std::filesystem::path& config_dir);

    std::optional<std::string> get(std::string_view key) const;
    // Records the value and writes the file (creating the folder private to
    // the user). On error the value is still held; the error names the file.
    zendral_base::Result<void> set(std::string_view key, std::string text);
};

} // namespace zendral::prefs
