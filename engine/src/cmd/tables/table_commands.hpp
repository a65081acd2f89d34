// TABLE and TABLE.SET: a new table placed in the current space, typed or by
// JSON, and the text or formula of one cell of an existing table written.
//
//   run_table(session, {{"at", {0, 0}}, {"cols", 3}, {"title", "Parts"}});
//   // {"handle": "2A"}: a title row and one data row of three columns
//   run_set(session, {{"handle", "2A"}, {"row", 1}, {"col", 0}, {"text", "=A1*2"}});
//   // the cell holds the formula "=A1*2" and shows its value
#pragma once

#include <cstddef>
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
#include "zendral_model/table_style.hpp"

namespace zendral_engine::cmd::table {

// TABLE by JSON: {at, rows?, cols?, rowHeight?, colWidth?, cells?, title?,
// header?} → {handle}. Nothing is added when an argument is refused.
EngineResult<JsonValue> run_table(Session& session, const nlohmann::json& args);

// The typed TABLE: the number of columns, the number of data rows, the
// column width (Enter takes the style's default width), then the insertion
// point, with the table to be placed following the cursor once the counts
// and the width are known. The style is the one current when it started.
class TableM final : public Interactive {
  public:
    std::optional<std::size_t> cols;
    std::optional<std::size_t> rows; // data rows
    std::optional<double> col_width;
    zendral_model::TableStyle style;

    explicit TableM(zendral_model::TableStyle s) : style(std::move(s)) {}

    std::string name() const override { return "TABLE"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    std::vector<zendral_model::Entity> preview(const Session& session,
                                               zendral_geom::Vec2 cursor) override;

    // The table the insertion point `at` makes: the entered counts and
    // width, the style's row heights, an empty title and header row when the
    // style has them. Both counts must be known.
    zendral_model::Table table_at(zendral_geom::Vec2 at) const;
};

// Starts TableM with the current table style.
EngineResult<std::unique_ptr<Interactive>> start_table(const Session& session);

// TABLE.SET: {handle, row, col, text?, formula?} → {handle}. A `formula`, or
// a `text` beginning with "=", makes the cell a formula cell whose text the
// recalculation fills in; otherwise the cell holds the text and no formula.
// A cell under a merged range writes the range's top-left cell.
EngineResult<JsonValue> run_set(Session& session, const nlohmann::json& args);

} // namespace zendral_engine::cmd::table
