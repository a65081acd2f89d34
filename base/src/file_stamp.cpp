#include "zendral_base/file_stamp.hpp"

#include <sys/stat.h>

#include "zendral_base/disk_file.hpp"
#include "zendral_base/siphash.hpp"

namespace zendral_base::disk {

namespace {

std::int64_t nanoseconds(const struct timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + static_cast<std::int64_t>(t.tv_nsec);
}

} // namespace

std::optional<FileId> file_id(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                  static_cast<std::uint64_t>(st.st_size), nanoseconds(st.st_mtim),
                  nanoseconds(st.st_ctim)};
}

std::uint64_t content_hash(std::string_view bytes) {
    SipHasher h;
    h.bytes(bytes.data(), bytes.size());
    return h.finish();
}

Stamp stamp_read(const std::string& path, const std::optional<FileId>& before,
                 std::string_view bytes) {
    Stamp stamp{path, bytes.size(), content_hash(bytes), std::nullopt};
    const std::optional<FileId> after = file_id(path);
    if (before && after && *before == *after && after->size == bytes.size()) stamp.id = after;
    return stamp;
}

Stamp stamp_written(const std::string& path, std::string_view bytes, const FileId& placed) {
    Stamp stamp{path, bytes.size(), content_hash(bytes), std::nullopt};
    const std::optional<FileId> now = file_id(path);
    if (now && now->device == placed.device && now->inode == placed.inode &&
        now->size == bytes.size())
        stamp.id = now;
    return stamp;
}

OnDisk compare(const Stamp& stamp, std::uint64_t limit, Stamp* refreshed) {
    const std::optional<FileId> now = file_id(stamp.path);
    if (!now) {
        struct stat st {};
        // Something that is not a plain file stands there: not what was read.
        return ::stat(stamp.path.c_str(), &st) == 0 ? OnDisk::changed : OnDisk::gone;
    }
    if (stamp.id && *stamp.id == *now) return OnDisk::unchanged;
    if (now->size != stamp.size) return OnDisk::changed;
    const std::optional<FileId> before = now;
    auto bytes = read_regular_file(stamp.path, limit);
    if (!bytes || content_hash(*bytes) != stamp.hash || bytes->size() != stamp.size)
        return OnDisk::changed;
    if (refreshed != nullptr) *refreshed = stamp_read(stamp.path, before, *bytes);
    return OnDisk::unchanged;
}

} // namespace zendral_base::disk
