// Entity properties as the property commands and the queries show them.
//
//   transparency_value(Transparency::of_percent(40));   // 40
//   transparency_value(Transparency::by_block());        // "ByBlock"
//   entity_props(drawing, circle);   // {"area":3.14…,"color":"ByLayer",…,"type":"Circle"}
//   session.execute("properties.set", {{"handles", {"1A2"}}, {"color", "red"}});
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_model/entity/common.hpp"

namespace zendral_model {
struct Drawing;
struct Entity;
} // namespace zendral_model

namespace zendral_engine::cmd::props {

// The JSON form of an entity transparency: the whole number of a percentage,
// else its display text ("ByLayer" or "ByBlock"). Never fails.
nlohmann::json transparency_value(zendral_model::Transparency transparency);

// The property record of one entity: handle, type, the common properties by
// their display texts, the kind's own JSON under `geometry`, the displayed
// bounds when not empty, the annotation scales of the kinds that can carry
// them, and the measures of lines, circles, arcs and polylines. The drawing
// only supplies the current annotation scale for the bounds.
nlohmann::json entity_props(const zendral_model::Drawing& drawing,
                            const zendral_model::Entity& entity);

// `properties`: {count, objects} for the targets found in model space or a
// layout, or the drawing's current defaults for new objects when there are
// no targets. Only reads.
EngineResult<JsonValue> run_get(Session& session, const nlohmann::json& args);

// `properties.set`: common properties and the geometry keys of the targets'
// kinds; every value is checked before the first change. {changed}.
EngineResult<JsonValue> run_set(Session& session, const nlohmann::json& args);

// The format commands: each checks its arguments, then writes header
// variables of the current drawing.
EngineResult<JsonValue> run_color(Session& session, const nlohmann::json& args);   // CECOLOR
EngineResult<JsonValue> run_lweight(Session& session, const nlohmann::json& args); // CELWEIGHT
EngineResult<JsonValue> run_ltscale(Session& session, const nlohmann::json& args); // LTSCALE
EngineResult<JsonValue> run_units(Session& session, const nlohmann::json& args);   // LUNITS ...
EngineResult<JsonValue> run_limits(Session& session, const nlohmann::json& args);  // LIMMIN/MAX
EngineResult<JsonValue> run_ptype(Session& session, const nlohmann::json& args);   // PDMODE/SIZE

} // namespace zendral_engine::cmd::props
