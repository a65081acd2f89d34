// The one way an existing table changes: table::edit finds the table, works
// on a private copy whose grid it first makes consistent, runs the command's
// own change on it, recomputes its formula cells and stores it back. Beside
// it, the small grid operations the table commands share.
//
// Rows and columns count from 0 over the whole grid (title and header rows
// included). A merged range is held by its top-left cell; commands that move
// or change ranges list them as anchors, change the list and write it back.
//
//   table::edit(session, args, "table.merge", [](Table& t, const json& a) -> ChangeResult {
//       ...; return {};            // or a message: the command fails, nothing changes
//   });                             // {"handle": "2A"}
//   table::cell_at(args, 4, 3);     // (row, col), or "`row` is required" ...
//   auto list = table::anchors(t.cells);
//   table::apply_anchors(t.cells, list, rows, cols);
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_model/entity/table.hpp"
#include "zendral_model/handle.hpp"
#include "zendral_model/table_style.hpp"

namespace zendral_model {
struct Drawing;
}

namespace zendral_engine::formula {
// 0 row inserted, 1 row deleted, 2 column inserted, 3 column deleted
// (formula.hpp defines it).
enum class Change : std::uint8_t;
} // namespace zendral_engine::formula

namespace zendral_engine::cmd::table {

using Grid = std::vector<std::vector<zendral_model::TableCell>>;

// The largest table any table command leaves: larger ones are cut on edit.
inline constexpr std::size_t kEditMaxRows = 2000;
inline constexpr std::size_t kEditMaxCols = 200;

// A merged range: its top-left cell and its span, each span at least 1.
struct Anchor {
    std::uint32_t row = 0;
    std::uint32_t col = 0;
    std::uint32_t rows = 1;
    std::uint32_t cols = 1;
    friend bool operator==(const Anchor&, const Anchor&) = default;
};

// A change step's answer: nothing on success, else the message the command
// fails with.
using ChangeResult = std::optional<std::string>;
using ChangeStep = std::function<ChangeResult(zendral_model::Table&, const nlohmann::json&)>;

// The non-negative JSON integer under `key`; none when it is absent,
// negative, fractional (1.0 included) or of another type.
std::optional<std::uint64_t> index_arg(const nlohmann::json& args, const char* key);

// The handle the arguments name: `handle` as hexadecimal text or as a
// non-negative JSON integer; none for anything else.
std::optional<zendral_model::Handle> handle_arg(const nlohmann::json& args);

// The table payload of the entity with that handle, model space first, then
// each layout in order; null when none has it or it is not a table.
const zendral_model::Table* table_entity(const zendral_model::Drawing& drawing,
                                         zendral_model::Handle handle);

// The table a command works on: the handle of the arguments, else the first
// handle of the selection, in selection order, whose entity is a table. None
// when neither gives one (the caller says "`handle` of a table is required").
// The handle from the arguments is not checked to be a table.
std::optional<zendral_model::Handle> target_table(const Session& session,
                                                  const nlohmann::json& args);

// Brings the grid into the shape of its size lists: at most 2000 row heights
// and 200 column widths, then exactly one row of cells per row height and one
// cell per column width (missing ones added empty, extra ones dropped).
void normalize(zendral_model::Table& table);

// Finds the target table, normalises a copy, runs `change` on it, recomputes
// its formula cells and stores it in one step; answers {handle}. Every
// message is the invalid-parameters error of `command`, and nothing in the
// drawing changes unless the copy is stored.
EngineResult<JsonValue> edit(Session& session, const nlohmann::json& args, std::string_view command,
                             const ChangeStep& change);

// (row, col) from the arguments' `row` and `col` (non-negative integers),
// inside a grid of `rows` × `cols`; else the message to fail with.
std::variant<std::pair<std::uint32_t, std::uint32_t>, std::string>
cell_at(const nlohmann::json& args, std::size_t cols, std::size_t rows);

// The merged ranges of the grid, row by row and left to right.
std::vector<Anchor> anchors(const Grid& grid);

// Clears every span and writes the anchors in list order, each clipped to the
// grid; an anchor that starts outside it or clips to one cell is dropped, and
// a later anchor on the same cell wins.
void apply_anchors(Grid& grid, const std::vector<Anchor>& list, std::size_t rows, std::size_t cols);

// Rewrites every formula of the grid for one inserted or deleted row or
// column at `index`; cells without a formula are left alone.
void shift_formulas(Grid& grid, formula::Change change, std::uint32_t index);

// The style a new table takes: CTABLESTYLE (else "Standard") among the
// drawing's table styles, ASCII case ignored; else the drawing's first table
// style; else (and without a drawing) the default "Standard".
zendral_model::TableStyle style_of(const Session& session);

} // namespace zendral_engine::cmd::table
