// TABLE.CELLSTYLE: which cell style a block of cells, or whole rows, of a
// table use. The name must be one the table's style knows; "" falls back to
// the next rule (row style, then the row's position).
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../machine_detail.hpp"
#include "cmd/tables/table_cells.hpp"
#include "cmd/tables/table_edit.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/table_style.hpp"

namespace zendral_engine::cmd::table::cells {

namespace {

using nlohmann::json;
using zendral_base::fail;
namespace utf8 = zendral_base::utf8;

constexpr std::string_view kUse = "table.cellstyle";

// How many rows or columns from `first` a count key asks for: 0 and any
// value that is no count mean 1, and the count stops at the table's edge.
std::size_t span(const json& args, const char* key, std::size_t first, std::size_t size) {
    const auto n = index_arg(args, key);
    if (!n || *n == 0) return 1;
    return static_cast<std::size_t>(std::min<std::uint64_t>(*n, size - first));
}

using zendral_engine::cmd::detail::comma_joined;

} // namespace

EngineResult<JsonValue> run_cellstyle_use(Session& session, const json& args) {
    const json* given = member(args, "style");
    if (given == nullptr) return fail(bad(kUse, "`style` (cell style name) is required"));
    std::string name;
    if (given->is_string()) {
        name = std::string(utf8::trim(given->get_ref<const std::string&>()));
    } else if (!given->is_null()) {
        return fail(bad(kUse, "`style` must be a cell style name"));
    }

    auto state = session.state();
    if (!state) return fail(EngineError::no_document());
    // A copy: the edit below takes the drawing for writing.
    const std::vector<zendral_model::TableStyle> styles((*state)->drawing->table_styles.begin(),
                                                        (*state)->drawing->table_styles.end());

    return edit(session, args, kUse,
                [&](zendral_model::Table& t, const json& a) -> std::optional<std::string> {
                    zendral_model::TableStyle style;
                    for (const zendral_model::TableStyle& s : styles) {
                        if (utf8::ascii_iequal(s.name, t.style)) {
                            style = s;
                            break;
                        }
                    }
                    if (!name.empty() && !zendral_model::CellStyle::is_builtin(name) &&
                        std::none_of(style.cellStyles.begin(), style.cellStyles.end(),
                                     [&](const zendral_model::CellStyle& c) {
                                         return utf8::ascii_iequal(c.name, name);
                                     })) {
                        return "table style " + style.name + " has no cell style " + name +
                               " (it has " + comma_joined(style.cell_style_names()) + ")";
                    }

                    const std::size_t rows = t.rowHeights.size();
                    const std::size_t cols = t.colWidths.size();
                    const std::uint64_t row = index_arg(a, "row").value_or(0);
                    if (row >= rows) return "row " + std::to_string(row) + " is outside the table";
                    const std::size_t r0 = static_cast<std::size_t>(row);
                    const std::size_t nrows = span(a, "rows", r0, rows);

                    if (const auto col = index_arg(a, "col")) {
                        if (*col >= cols)
                            return "column " + std::to_string(*col) + " is outside the table";
                        const std::size_t c0 = static_cast<std::size_t>(*col);
                        const std::size_t ncols = span(a, "cols", c0, cols);
                        for (std::size_t r = r0; r < r0 + nrows; ++r)
                            for (std::size_t c = c0; c < c0 + ncols; ++c)
                                t.cells[r][c].style = name;
                        return std::nullopt;
                    }

                    // Whole rows: the row style, and no cell of them keeps its own.
                    if (t.rowStyles.size() < r0 + nrows) t.rowStyles.resize(r0 + nrows);
                    for (std::size_t r = r0; r < r0 + nrows; ++r) {
                        t.rowStyles[r] = name;
                        for (zendral_model::TableCell& c : t.cells[r]) c.style.clear();
                    }
                    while (!t.rowStyles.empty() && t.rowStyles.back().empty())
                        t.rowStyles.pop_back();
                    return std::nullopt;
                });
}

} // namespace zendral_engine::cmd::table::cells
