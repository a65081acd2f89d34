// The process-wide list of loaded hatch patterns and its lookups.
#include <mutex>

#include "../hatch_patfile_list.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/hatch/hatch_patfile.hpp"
#include "zendral_engine/sysvars/process_settings.hpp"
#include "zendral_model/library.hpp"

namespace zendral_engine::cmd::hatch::patfile {

using zendral_model::library::files::UserPattern;

namespace detail {

std::mutex& list_mutex() {
    static std::mutex m;
    return m;
}

std::vector<UserPattern>& list() {
    static std::vector<UserPattern> patterns;
    return patterns;
}

UserPattern* find(std::vector<UserPattern>& patterns, std::string_view name) {
    for (UserPattern& p : patterns)
        if (zendral_base::utf8::ascii_iequal(p.name, name)) return &p;
    return nullptr;
}

} // namespace detail

std::optional<UserPattern> user_pattern(std::string_view name) {
    std::lock_guard lock(detail::list_mutex());
    if (const UserPattern* p = detail::find(detail::list(), name)) return *p;
    return std::nullopt;
}

std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const auto& p : zendral_model::library::standard_patterns()) out.push_back(p.name);
    std::lock_guard lock(detail::list_mutex());
    for (const UserPattern& p : detail::list()) out.push_back(p.name);
    return out;
}

std::vector<zendral_model::PatternLine> lines_for(std::string_view name) {
    // A built-in name never reaches the list, so only the list is asked.
    if (zendral_model::library::pattern(name)) return {};
    std::lock_guard lock(detail::list_mutex());
    if (const UserPattern* p = detail::find(detail::list(), name)) return p->lines;
    return {};
}

bool known(std::string_view name) {
    // SOLID is the first built-in pattern, so the library answers for it.
    if (zendral_model::library::pattern(name)) return true;
    std::lock_guard lock(detail::list_mutex());
    return detail::find(detail::list(), name) != nullptr;
}

void install_lookup() {
    set_pattern_lookup(&known);
}

void clear() {
    std::lock_guard lock(detail::list_mutex());
    detail::list().clear();
}

} // namespace zendral_engine::cmd::hatch::patfile
