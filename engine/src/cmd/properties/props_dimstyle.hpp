// The dimension style commands: making and changing styles by field or DIM*
// variable name, listing, renaming, deleting and choosing the current style,
// and the per-dimension overrides.
//
// Style names are matched ignoring ASCII case. Every runner answers with the
// style listing {current, styles}:
//
//   run_dimstyle(session, {{"name", "Arch"}, {"DIMASZ", 0.25}, {"DIMFOO", 1}});
//   // {"current":"Arch","ignored":["DIMFOO"],"styles":["Standard","ISO-25","Arch"]}
//   dim_override(session, {{"handles", {"2F"}}, {"DIMTXT", 0.2}});
//   // {"changed":1,"ignored":[]}
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_model/handle.hpp"
#include "zendral_model/space.hpp"

namespace zendral_model {
struct Drawing;
}

namespace zendral_engine::cmd::props {

// {current: DIMSTYLE as the header holds it (else "Standard"), styles: the
// style names in table order}.
nlohmann::json dimstyles_json(const zendral_model::Drawing& drawing);

// The dimensions, leaders and tolerances of model space, then of each
// layout's paper space, whose style is `style` (ASCII case ignored), in store
// order.
std::vector<std::pair<zendral_model::Space, zendral_model::Handle>>
dims_using(const zendral_model::Drawing& drawing, std::string_view style);

// The same inside block definitions: (block name, handle), blocks in name
// order.
std::vector<std::pair<std::string, zendral_model::Handle>>
block_dims_using(const zendral_model::Drawing& drawing, std::string_view style);

// DIMSTYLE and its Dimension-menu twin: {name, current?, <fields or DIM*
// variables>} creates the style (a copy of the current one) or changes it,
// and makes it current unless `current` is false.
EngineResult<JsonValue> run_dimstyle(Session& session, const nlohmann::json& args);
// {name?}: the listing, with `style` and `variables` for a named style.
EngineResult<JsonValue> run_dimstyle_list(Session& session, const nlohmann::json& args);
// {from, to}: renames a style and the entities and header that name it.
EngineResult<JsonValue> run_dimstyle_rename(Session& session, const nlohmann::json& args);
// {name}: removes a style that is not Standard, current or in use.
EngineResult<JsonValue> run_dimstyle_delete(Session& session, const nlohmann::json& args);
// {name}: makes a style current and copies it into the DIM* variables.
EngineResult<JsonValue> run_dimstyle_current(Session& session, const nlohmann::json& args);

// {handles?, clear?, <fields or DIM* variables>}: writes per-dimension
// overrides into the target dimensions → {changed, ignored}. Every target is
// checked before the first one is written.
EngineResult<JsonValue> dim_override(Session& session, const nlohmann::json& args);

} // namespace zendral_engine::cmd::props
