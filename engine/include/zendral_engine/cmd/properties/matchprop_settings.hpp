// Which property groups MATCHPROP copies: one flag per group, all set by
// default. The session keeps one of these for the typed command; the JSON
// command builds its own from its `properties` argument.
//
//   MatchProps p;                 // every group
//   p.set("LAyer", false);        // true: matched the layer group
//   p.set("la", false);           // false: abbreviations are for the prompt only
#pragma once

#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/session/error.hpp"

namespace zendral_engine::cmd::props::matchprop {

struct MatchProps {
    bool color = true;
    bool layer = true;
    bool linetype = true;
    bool ltscale = true;
    bool lineweight = true;
    bool transparency = true;
    bool thickness = true;
    bool plotStyle = true;
    bool dimension = true;
    bool text = true;
    bool hatch = true;
    bool polyline = true;
    bool viewport = true;
    bool table = true;
    bool multileader = true;

    // The flags from the `properties` argument: a list of group names turns
    // on only those, an object {name: bool} starts from all and applies each
    // entry in key order. Fails with the invalid-parameters error of
    // `matchprop` for any other value or an unknown name.
    static EngineResult<MatchProps> from_json(const nlohmann::json& value);

    // Sets the flag of the first group whose name or keyword label equals
    // `name` ignoring ASCII case; false when none does.
    bool set(std::string_view name, bool flag);

    friend bool operator==(const MatchProps&, const MatchProps&) = default;
};

} // namespace zendral_engine::cmd::props::matchprop
