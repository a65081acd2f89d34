/*
 * Keeps preferences as text values under text keys, in memory and in one JSON file. Opening reads
 * the file and falls back to an empty map with a warning when it cannot be used; get looks only at
 * the map. Each set changes the map and then writes all of it to disk.
 */
#include "zendral_app/prefs_store.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <nlohmann/json.hpp>

#include "private_fs.hpp"
#include "zendral_base/disk_file.hpp"
#include "zendral_base/log.hpp"

namespace zendral::prefs {

namespace {

namespace fs = std::filesystem;
namespace zlog = zendral_base::log;
using nlohmann::json;
using zendral_base::fail;
using zendral_base::Result;

constexpr std::string_view kTarget = "zendral";

// The file's bytes; none when it does not exist. Reading stops one byte past
// the cap so that an oversized file is never held whole.
Result<std::optional<std::string>> read_capped(const fs::path& path) {
    auto read = zendral_base::disk::read_regular_file(path.string(), kMaxBytes);
    if (!read) {
        const zendral_base::disk::ReadError& e = read.error();
        // A missing file is the normal first start, so it becomes an empty optional and open gives
        // no warning.
        if (e.fault == zendral_base::disk::ReadFault::system && e.code == ENOENT)
            return std::optional<std::string>();
        if (e.fault == zendral_base::disk::ReadFault::too_large)
            return fail(std::string("the file is larger than 1 MiB"));
        return fail(e.text);
    }
    return std::optional<std::string>(std::move(*read));
}

// All or nothing: {"a": "x", "b": 1} is refused whole because of b, and "a" is not kept either.
Result<std::map<std::string, std::string, std::less<>>> parse_values(const std::string& bytes) {
    // The last argument turns exceptions off; bad JSON gives a discarded value, tested next.
    const json doc = json::parse(bytes, nullptr, false);
    if (doc.is_discarded()) return fail(std::string("the file is not valid JSON"));
    if (!doc.is_object()) return fail(std::string("the file does not hold a JSON object"));
    std::map<std::string, std::string, std::less<>> values;
    for (const auto& [key, value] : doc.items()) {
        if (!value.is_string()) return fail("the value of \"" + key + "\" is not a string");
        values.emplace(key, value.get<std::string>());
    }
    return values;
}

} // namespace

Store Store::open(const fs::path& config_dir) {
    Store store{config_dir / "prefs.json", {}};
    const auto warn = [&](const std::string& why) {
        zlog::warn(kTarget, store.file.string() + ": stored preferences could not be read (" + why +
                                "); the defaults apply and the file is kept until a "
                                "preference is saved");
    };
    auto bytes = read_capped(store.file);
    if (!bytes) {
        warn(bytes.error());
        return store;
    }
    // The read succeeded but there was no file: the outer result holds an empty optional.
    if (!*bytes) return store;
    auto values = parse_values(**bytes);
    if (!values) {
        warn(values.error());
        return store;
    }
    store.values = std::move(*values);
    return store;
}

std::optional<std::string> Store::get(std::string_view key) const {
    const auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

// The map is changed before anything is written, so after a failed save get still returns the new
// value, and the next successful set writes it too.
Result<void> Store::set(std::string_view key, std::string text) {
    values.insert_or_assign(std::string(key), std::move(text));

    json doc = json::object();
    for (const auto& [k, v] : values) doc[k] = v;
    // Bytes that are not valid UTF-8 are written as replacement characters; the default handler
    // would throw. The map keeps the original bytes.
    const std::string bytes = doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";

    const fs::path folder = file.parent_path();
    if (auto made = detail::make_private_dirs(folder); !made)
        return fail(folder.string() + ": " + made.error());
    if (auto written = detail::write_private_file(file, bytes); !written) {
        return fail(file.string() + ": preferences could not be saved: " + written.error());
    }
    return {};
}

} // namespace zendral::prefs
