// Entity properties as the property commands and the queries show them.
//
//   transparency_value(Transparency::of_percent(40));   // 40
//   transparency_value(Transparency::by_block());        // "ByBlock"
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "zendral_model/entity/common.hpp"

namespace zendral_engine::cmd::props {

// The JSON form of an entity transparency: the whole number of a percentage,
// else its display text ("ByLayer" or "ByBlock"). Never fails.
nlohmann::json transparency_value(zendral_model::Transparency transparency);

} // namespace zendral_engine::cmd::props
