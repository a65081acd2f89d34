// Recalculation of the formula cells of a drawing's tables: on demand
// (TABLE.RECALC), when the drawing is regenerated, and after a cell style of
// a table style changes.
//
//   table::cells::recalc(session, std::nullopt);   // every table with a formula
//   table::cells::recalc(session, {{h}});          // one table; 1 when its texts changed
//   session.execute("table.recalc", {});           // {"changed": n}
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_model {
struct Drawing;
}

namespace zendral_engine::cmd::table::cells {

// Recalculates the given tables, or without a list every table of the
// current drawing that holds a formula (model space, then each layout), and
// stores those whose texts changed; answers how many did. Handles that are
// not found or are not tables are skipped. Fails only without a drawing.
EngineResult<std::size_t> recalc(Session& session,
                                 const std::optional<std::vector<zendral_model::Handle>>& handles);

// Recalculates in place every table of the drawing whose style is that table
// style (ASCII case ignored), formatted by that style.
void recalc_tables_of(zendral_model::Drawing& drawing, std::string_view style_name);

// TABLE.RECALC: {handle?} → {changed}; a `handle` that is no hexadecimal text
// recalculates every table.
EngineResult<JsonValue> run_recalc(Session& session, const nlohmann::json& args);

// The session's table recalculation for REGEN: no handles means every table.
EngineResult<void> recalc_for_session(Session& session,
                                      std::span<const zendral_model::Handle> handles);

} // namespace zendral_engine::cmd::table::cells
