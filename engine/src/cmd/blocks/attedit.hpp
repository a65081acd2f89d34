// Reading attribute values given by tag, shared by INSERT and the attribute
// editing commands.
//
//   value_for({{"tag", 12}}, "TAG");   // "12": tags match ignoring ASCII case
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::blocks::attedit {

// The value given for `tag` in the JSON object `values`: the key equal to the
// tag exactly, else the first equal ignoring ASCII case. A string gives its
// text, a number its JSON text, a boolean "true" or "false"; null, arrays,
// objects, a missing tag or `values` that is no object give none.
std::optional<std::string> value_for(const nlohmann::json& values, std::string_view tag);

// Adds "unknownTags" to `result`: the keys of `values` (in the object's key
// order) that match no attribute tag of the reference `ref` ignoring ASCII
// case. Added only when there is at least one; a reference that cannot be
// found, or that is no block reference, counts as carrying no attributes.
void with_unknown_tags(const Session& session, zendral_model::Handle ref,
                       const nlohmann::json& values, nlohmann::json& result);

} // namespace zendral_engine::cmd::blocks::attedit
