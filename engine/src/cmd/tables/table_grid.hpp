// The commands that change a table's grid: one row or column inserted or
// deleted, a rectangle of cells merged, a merged range dissolved. Each runs
// through table::edit and answers {handle}; the size lists, the per-row
// styles, the merged ranges and the cell references of formulas follow the
// change.
//
//   run_insert_row(session, {{"handle", "2A"}, {"row", 1}});   // before row 1
//   run_delete_col(session, {{"handle", "2A"}, {"col", 0}});
//   run_merge(session, {{"handle", "2A"}, {"row", 1}, {"col", 0}, {"rows", 2}, {"cols", 3}});
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"

namespace zendral_engine::cmd::table {

// TABLE.INSERTROW {handle, row? (insert before; default: append), height?}
EngineResult<JsonValue> run_insert_row(Session& session, const nlohmann::json& args);
// TABLE.DELETEROW {handle, row}; a table keeps at least one row.
EngineResult<JsonValue> run_delete_row(Session& session, const nlohmann::json& args);
// TABLE.INSERTCOL {handle, col? (insert before; default: append), width?}
EngineResult<JsonValue> run_insert_col(Session& session, const nlohmann::json& args);
// TABLE.DELETECOL {handle, col}; a table keeps at least one column.
EngineResult<JsonValue> run_delete_col(Session& session, const nlohmann::json& args);
// TABLE.MERGE {handle, row, col, rows, cols}: the texts of the rectangle
// joined by spaces in its top-left cell; ranges it overlaps are dissolved.
EngineResult<JsonValue> run_merge(Session& session, const nlohmann::json& args);
// TABLE.UNMERGE {handle, row, col}: the range covering the cell dissolved,
// texts left where they are.
EngineResult<JsonValue> run_unmerge(Session& session, const nlohmann::json& args);

} // namespace zendral_engine::cmd::table
