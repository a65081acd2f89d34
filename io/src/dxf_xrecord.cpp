// The text of the system's own extension records, found by the dictionary
// name that lists them.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "zendral_io/dxf_objects.hpp"

namespace zendral_io::dxf_read {

namespace {

// Past this size no further group is added, so a hostile record costs at most
// one group more than this.
constexpr std::size_t kMaxXrecordText = 64u * 1024u * 1024u;

} // namespace

std::optional<std::string> xrecord_text(const Objects& objects, std::string_view entry_name) {
    if (objects.xrecords.empty()) return std::nullopt;
    const std::string* handle = nullptr;
    for (const auto& [key, name] : objects.entry_names) {
        if (name == entry_name) {
            handle = &key;
            break;
        }
    }
    if (handle == nullptr) return std::nullopt;
    const auto it = objects.xrecords.find(*handle);
    if (it == objects.xrecords.end()) return std::nullopt;
    std::string text;
    for (const auto& t : it->second) {
        if (t.code != 1 && t.code != 3) continue;
        if (text.size() > kMaxXrecordText) break;
        text += t.str();
    }
    return text;
}

} // namespace zendral_io::dxf_read
