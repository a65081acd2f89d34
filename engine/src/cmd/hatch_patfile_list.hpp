// The list behind the hatch pattern lookups, for the code that fills it.
#pragma once

#include <mutex>
#include <string_view>
#include <vector>

#include "zendral_model/library_files.hpp"

namespace zendral_engine::cmd::hatch::patfile::detail {

// The lock to hold while reading or changing the list.
std::mutex& list_mutex();
// The loaded patterns in loading order.
std::vector<zendral_model::library::files::UserPattern>& list();
// The pattern of that name, ASCII case ignored; nothing when there is none.
zendral_model::library::files::UserPattern*
find(std::vector<zendral_model::library::files::UserPattern>& patterns, std::string_view name);

} // namespace zendral_engine::cmd::hatch::patfile::detail
