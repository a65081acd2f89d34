// The file commands' own disk access: reading a whole drawing file, and
// replacing a file through a temporary one so that a failed save never leaves
// half a file.
#include "../file_detail.hpp"

#include <optional>
#include <utility>

#include "zendral_base/disk_file.hpp"

namespace zendral_engine::cmd::file::detail {

using zendral_base::fail;

zendral_base::Result<std::string, std::string> read_whole_file(const std::string& path,
                                                               std::uint64_t limit) {
    auto bytes = zendral_base::disk::read_regular_file(path, limit);
    if (!bytes) return fail(bytes.error().text);
    return std::move(*bytes);
}

zendral_base::Result<StampedBytes, std::string> read_stamped(const std::string& path) {
    const std::optional<zendral_base::disk::FileId> before = zendral_base::disk::file_id(path);
    auto bytes = read_whole_file(path);
    if (!bytes) return fail(std::move(bytes.error()));
    zendral_base::disk::Stamp stamp = zendral_base::disk::stamp_read(path, before, *bytes);
    return StampedBytes{std::move(*bytes), std::move(stamp)};
}

zendral_base::Result<void, std::string> replace_file(const std::string& target,
                                                     std::string_view bytes) {
    return zendral_base::disk::replace_file(target, bytes);
}

} // namespace zendral_engine::cmd::file::detail
