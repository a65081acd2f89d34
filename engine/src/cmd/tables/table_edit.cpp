// The grid operations every table command shares: which table the arguments
// or the selection name, the shape every edit starts from, cell addresses,
// merged ranges as anchors, and the style of a new table.
#include "cmd/tables/table_edit.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_engine::cmd::table {

using json = nlohmann::json;
using zendral_model::Handle;
using zendral_model::Table;
using zendral_model::TableCell;

namespace {

// A non-negative JSON integer; fractions (1.0 included), negatives and other
// types are none.
std::optional<std::uint64_t> whole(const json& v) {
    // The unsigned case comes first because is_number_integer is also true for unsigned values,
    // and one above the signed 64-bit maximum would not survive being read as signed. The second
    // case serves non-negative numbers that are stored as signed, as when the JSON is built from a
    // C++ int.
    if (v.is_number_unsigned()) return v.get<std::uint64_t>();
    if (v.is_number_integer()) {
        const auto i = v.get<std::int64_t>();
        if (i >= 0) return static_cast<std::uint64_t>(i);
    }
    return std::nullopt;
}

} // namespace

// A missing key and a value that is no count give the same empty result, so callers cannot tell
// them apart: cell_at answers "`row` is required" for a row of -1 too.
std::optional<std::uint64_t> index_arg(const json& args, const char* key) {
    if (!args.is_object()) return std::nullopt;
    const auto it = args.find(key);
    return it == args.end() ? std::nullopt : whole(*it);
}

// A string is read as hexadecimal and a number by its value, so "2A" and 42 name the same handle.
std::optional<Handle> handle_arg(const json& args) {
    if (!args.is_object()) return std::nullopt;
    const auto it = args.find("handle");
    if (it == args.end()) return std::nullopt;
    if (it->is_string()) return Handle::parse_hex(it->get_ref<const std::string&>());
    if (const auto v = whole(*it)) return Handle{*v};
    return std::nullopt;
}

// Null covers an unknown handle, an empty entry and an entity of another kind. The pointer refers
// into the drawing, so it must not outlive it.
const Table* table_entity(const zendral_model::Drawing& drawing, Handle handle) {
    const zendral_model::EntityPtr* e = drawing.entity(handle);
    if (e == nullptr || *e == nullptr) return nullptr;
    return (*e)->kind.get<Table>();
}

// A handle in the arguments wins and is returned without checking that it names a table, so the
// caller still has to look it up. Otherwise the first table in the selection is taken, and other
// selected entities are skipped.
std::optional<Handle> target_table(const Session& session, const json& args) {
    if (const auto h = handle_arg(args)) return h;
    auto state = session.state();
    if (!state || (*state)->drawing == nullptr) return std::nullopt;
    const zendral_model::Drawing& drawing = *(*state)->drawing;
    for (Handle h : session.selection())
        if (table_entity(drawing, h) != nullptr) return h;
    return std::nullopt;
}

// The height and width lists decide the shape, so they are capped before the cells are fitted to
// them. With 3 heights and 2 widths, ragged rows become exactly 3 by 2: missing cells are added
// empty and surplus ones dropped. Afterwards any row and column within the lists can be indexed
// directly.
void normalize(Table& table) {
    if (table.rowHeights.size() > kEditMaxRows) table.rowHeights.resize(kEditMaxRows);
    if (table.colWidths.size() > kEditMaxCols) table.colWidths.resize(kEditMaxCols);
    table.cells.resize(table.rowHeights.size());
    for (auto& row : table.cells) row.resize(table.colWidths.size());
}

// The pair is row first, then column, although the size parameters come as columns, then rows. The
// string alternative is the error text.
std::variant<std::pair<std::uint32_t, std::uint32_t>, std::string>
cell_at(const json& args, std::size_t cols, std::size_t rows) {
    const auto row = index_arg(args, "row");
    if (!row) return std::string("`row` is required");
    const auto col = index_arg(args, "col");
    if (!col) return std::string("`col` is required");
    // The comparison is made on the 64-bit values, before narrowing: 4294967296 would otherwise
    // turn into row 0.
    if (*row >= rows || *col >= cols)
        return "cell (" + std::to_string(*row) + ", " + std::to_string(*col) + ") is outside the " +
               std::to_string(rows) + "\u00d7" + std::to_string(cols) + " table";
    return std::pair{static_cast<std::uint32_t>(*row), static_cast<std::uint32_t>(*col)};
}

// Lists merged ranges row by row, left to right, in a form that can be altered and handed back to
// apply_anchors.
std::vector<Anchor> anchors(const Grid& grid) {
    std::vector<Anchor> out;
    for (std::size_t r = 0; r < grid.size(); ++r)
        for (std::size_t c = 0; c < grid[r].size(); ++c)
            if (const auto& m = grid[r][c].merged)
                out.push_back({static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(c),
                               std::max<std::uint32_t>(m->first, 1),
                               std::max<std::uint32_t>(m->second, 1)});
    return out;
}

void apply_anchors(Grid& grid, const std::vector<Anchor>& list, std::size_t rows,
                   std::size_t cols) {
    // Old spans are cleared first because the list replaces every merge; a range left out of it
    // would otherwise survive.
    for (auto& row : grid)
        for (TableCell& cell : row) cell.merged.reset();
    for (const Anchor& a : list) {
        // The grid may be shorter than `rows` when a caller passes the counts
        // of its size lists; a cell that is not there takes no span.
        if (a.row >= rows || a.row >= grid.size()) continue;
        // A span of 0 is taken as 1, as every anchor spans its own cell.
        const std::size_t span_rows =
            std::min<std::size_t>(std::max<std::uint32_t>(a.rows, 1), rows - a.row);
        // Both spans are cut at the table's edge: an anchor in column 3 of 5 spanning 4 keeps 2. A
        // column past the edge yields 0, since the unsigned subtraction would wrap to a huge span.
        const std::size_t span_cols =
            a.col >= cols ? 0
                          : std::min<std::size_t>(std::max<std::uint32_t>(a.cols, 1), cols - a.col);
        // A range cut down to a single cell is no merge, so the cell stays without a span.
        if (span_rows <= 1 && span_cols <= 1) continue;
        auto& row = grid[a.row];
        if (a.col >= row.size()) continue;
        // Rows come first in the pair, the order anchors reads back. If two anchors name the same
        // cell, the later one wins.
        row[a.col].merged =
            std::pair{static_cast<std::uint32_t>(span_rows), static_cast<std::uint32_t>(span_cols)};
    }
}

// Tries the style named by CTABLESTYLE, then the drawing's first style, then a default-built one,
// so the caller gets a style even without a document. The result is a copy that later changes to
// the drawing do not touch.
zendral_model::TableStyle style_of(const Session& session) {
    auto state = session.state();
    if (!state || (*state)->drawing == nullptr) return zendral_model::TableStyle{};
    const zendral_model::Drawing& drawing = *(*state)->drawing;
    const std::string name = drawing.header.str("CTABLESTYLE", "Standard");
    if (const auto* found = drawing.table_styles.find(name)) return *found;
    if (!drawing.table_styles.empty()) return *drawing.table_styles.begin();
    return zendral_model::TableStyle{};
}

} // namespace zendral_engine::cmd::table
