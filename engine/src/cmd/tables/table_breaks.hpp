// TABLE.BREAK: the settings that split a long table into parts placed side by
// side or one below the other (TableBreak), changed by JSON or typed. The
// parts themselves are never stored: Table::parts derives them from the
// settings whenever the table is drawn, picked or measured.
//
// A table without settings behaves as if it had the base ones (a default
// TableBreak: off, to the right, title and header repeated, no height limit,
// spacing 0.5); settings that come back to the base are dropped from the
// table altogether.
//
//   run_break(session, {{"handle", "2A"}, {"height", 10}});  // {handle: "2A", parts: 3}
//   run_break(session, {{"handle", "2A"}, {"enabled", false}});  // {handle: "2A", parts: 1}
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_model/handle.hpp"
#include "zendral_model/table_break.hpp"

namespace zendral_model {
struct Table;
}

namespace zendral_engine::cmd::table::breaks {

// The largest height, spacing or part height accepted, and how many entries
// of `heights` are read.
inline constexpr double kMaxBreakLength = 1e12;
inline constexpr std::size_t kMaxPartHeights = 1000;

// What one call of table.break asks to change; none leaves a setting as it is.
struct BreakChange {
    std::optional<double> height;
    std::optional<double> spacing;
    std::optional<std::vector<double>> heights;
    std::optional<zendral_model::BreakDirection> direction;
    std::optional<bool> enabled;
    std::optional<bool> repeatTop;
    std::optional<bool> repeatBottom;
    bool resetPositions = false;
};

// The change the JSON arguments ask for, the values checked in the order
// height, spacing, heights, direction. Fails with the invalid-parameters
// error of table.break.
EngineResult<BreakChange> read_break_change(const nlohmann::json& args);

// The table's settings (or the base ones) with the change made; cleared when
// they come out equal to the base. Without a flag, `enabled` turns on when it
// was on or the change gives a height above 0.
void apply_break_change(zendral_model::Table& table, const BreakChange& change);

// The first step of the typed commands that work on one table: "Select a
// table", answered by a pick on one of its cells (the first table of the
// space the user works in with a cell there) or by a selection (the
// machine reads the picks itself), or Enter.
Prompt table_prompt();

// The table a pick or a selection at that step chooses: the table under a
// picked point, or the first table of a selection. When there is none it
// echoes "No table there." or "The object is not a table."; other inputs
// choose nothing and say nothing.
std::optional<zendral_model::Handle> chosen_table(Session& session, const Input& input);

// TABLE.BREAK by JSON → {handle, parts}: one undoable edit of one table.
EngineResult<JsonValue> run_break(Session& session, const nlohmann::json& args);

// The typed TABLEBREAK: a table by a pick on one of its cells or by
// selection, then a largest part height, or Off.
class BreakM final : public Interactive {
  public:
    std::optional<zendral_model::Handle> table; // none until one is chosen

    std::string name() const override { return "TABLEBREAK"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
};

EngineResult<std::unique_ptr<Interactive>> start_break(const Session& session);

} // namespace zendral_engine::cmd::table::breaks
