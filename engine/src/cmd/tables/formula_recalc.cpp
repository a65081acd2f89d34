// Recalculation of one table: every formula cell evaluated from scratch in
// dependency order (a queue-based topological sort), cells on or behind a
// reference cycle left without a result, and the results written into the
// cells' texts in their effective cell styles.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/tables/formula.hpp"

namespace zendral_engine::formula {

namespace {

namespace utf8 = zendral_base::utf8;

using zendral_model::CellFormat;
using zendral_model::CellStyle;
using zendral_model::Table;
using zendral_model::TableStyle;

// A node of the dependency graph. Its number is its position in `fcells`, and `dependents` holds
// such numbers. If A3 reads the formula cells A1 and A2, A3 has `pending` 2, and A1 and A2 each
// list A3 as a dependent.
struct FormulaCell {
    std::uint32_t row = 0;
    std::uint32_t col = 0;
    // A cell without an expression already has its error in `values` and keeps `pending` at 0, so
    // it still passes through the queue and releases its readers.
    std::optional<Expr> expr;              // none when it failed before evaluation
    std::size_t pending = 0;               // formula cells it reads that have no result yet
    std::vector<std::uint32_t> dependents; // formula cells that read it
};

} // namespace

// The first non-blank name wins: the cell's own style, then the row's, then one chosen by
// position. Rows and cells beyond the stored ones are allowed and simply fall through to the next
// choice.
std::string effective_style_name(const Table& table, std::size_t row, std::size_t col) {
    if (row < table.cells.size() && col < table.cells[row].size()) {
        const std::string_view own = utf8::trim(table.cells[row][col].style);
        if (!own.empty()) return std::string(own);
    }
    if (row < table.rowStyles.size()) {
        const std::string_view by_row = utf8::trim(table.rowStyles[row]);
        if (!by_row.empty()) return std::string(by_row);
    }
    if (table.title && row == 0) return "Title";
    // The header stands at row 1 below a title and at row 0 without one.
    if (table.header && row == (table.title ? 1u : 0u)) return "Header";
    return "Data";
}

// Returns true only when some cell's text changed. Texts are written in the last loop, after all
// evaluation, so no formula is evaluated against a half-updated table.
bool recalc(Table& table, const TableStyle& style) {
    Values values(table);
    const std::size_t rows = values.rows;
    const std::size_t cols = values.cols;

    std::vector<FormulaCell> fcells;
    for (std::size_t r = 0; r < rows; ++r) {
        const auto& row = table.cells[r];
        const std::size_t n = std::min(cols, row.size());
        for (std::size_t c = 0; c < n; ++c)
            if (row[c].formula)
                fcells.push_back(
                    {static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(c), {}, 0, {}});
    }
    if (fcells.empty()) return false;

    // Maps a cell position to its number in `fcells`, so that a scanned range can be turned into
    // graph edges without searching.
    CellSlots index(rows, cols);
    for (std::size_t k = 0; k < fcells.size(); ++k)
        index.set(fcells[k].row, fcells[k].col, static_cast<std::uint32_t>(k));

    // Above the limit no formula is even parsed: each one gets the limit error.
    const bool too_many = fcells.size() > kMaxFormulaCells;
    // One budget for the whole run, not per formula. Plain cells count too, and a cell read by
    // several ranges counts once for each.
    std::uint64_t visits = 0;
    std::vector<Rect> rects;
    std::vector<std::uint32_t> deps;
    for (std::size_t k = 0; k < fcells.size(); ++k) {
        FormulaCell& f = fcells[k];
        if (too_many) {
            values.set_result(f.row, f.col, FormulaError::Limit);
            continue;
        }
        auto parsed = parse(*table.cells[f.row][f.col].formula);
        if (!parsed) {
            values.set_result(f.row, f.col, parsed.error());
            continue;
        }
        rects.clear();
        // Once the run has visited too many cells, every later formula is
        // refused, also one that reads nothing.
        if (!refs(*parsed, rects) || visits > kMaxVisits) {
            values.set_result(f.row, f.col, FormulaError::Limit);
            continue;
        }
        deps.clear();
        bool over = false;
        for (const Rect& rect : rects) {
            // Range ends are inclusive and may lie past the grid. In a table of 5 rows a range
            // with `row1` 99 is cut to `last_row` 4. The test for zero keeps `rows - 1` from
            // wrapping around.
            const std::uint64_t last_row =
                std::min<std::uint64_t>(rect.row1, rows == 0 ? 0 : rows - 1);
            const std::uint64_t last_col =
                std::min<std::uint64_t>(rect.col1, cols == 0 ? 0 : cols - 1);
            // A range starting outside the grid reads nothing and costs no visits.
            if (last_row < rect.row0 || last_col < rect.col0) continue;
            for (std::uint64_t r = rect.row0; r <= last_row && !over; ++r) {
                const auto& row = table.cells[r];
                for (std::uint64_t c = rect.col0; c <= last_col; ++c) {
                    // This break leaves only the column loop; `over` ends the row and range loops.
                    // `visits` stays above the limit, which is what makes the check before the
                    // scan refuse the later formulas.
                    if (++visits > kMaxVisits) {
                        over = true;
                        break;
                    }
                    // Stored rows can be shorter than the grid. A formula found here lies within
                    // `cols`, so the first pass has indexed it and the lookup can be dereferenced.
                    if (c < row.size() && row[c].formula)
                        deps.push_back(*index.get(static_cast<std::uint32_t>(r),
                                                  static_cast<std::uint32_t>(c)));
                }
            }
            if (over) break;
        }
        if (over) {
            values.set_result(f.row, f.col, FormulaError::Limit);
            continue;
        }
        // Overlapping ranges name a cell more than once, as in a sum over A1:A3 plus A2; each
        // source is kept once.
        std::sort(deps.begin(), deps.end());
        deps.erase(std::unique(deps.begin(), deps.end()), deps.end());
        // `pending` must equal the number of `dependents` entries made for this cell, since each
        // entry takes one off it. A cell inside its own range waits for itself and is never
        // released.
        f.pending = deps.size();
        for (const std::uint32_t d : deps)
            fcells[d].dependents.push_back(static_cast<std::uint32_t>(k));
        f.expr = std::move(*parsed);
    }

    std::vector<std::uint32_t> queue;
    queue.reserve(fcells.size());
    for (std::size_t k = 0; k < fcells.size(); ++k)
        if (fcells[k].pending == 0) queue.push_back(static_cast<std::uint32_t>(k));
    // The queue grows while it is walked, hence the index instead of an iterator. A cell enters at
    // most once, when its last source is done.
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const FormulaCell& f = fcells[queue[head]];
        if (f.expr) values.set_result(f.row, f.col, values.eval(*f.expr));
        for (const std::uint32_t d : f.dependents) {
            FormulaCell& dep = fcells[d];
            if (dep.pending == 0) continue;
            if (--dep.pending == 0) queue.push_back(d);
        }
    }
    // Whatever never entered the queue lies on a cycle or reads one.

    std::map<std::string, CellStyle, std::less<>> styles;
    bool changed = false;
    for (const FormulaCell& f : fcells) {
        const std::string name = effective_style_name(table, f.row, f.col);
        auto it = styles.find(name);
        // Each style name is resolved once per run, however many formula cells share it.
        if (it == styles.end()) it = styles.emplace(name, style.cell_style(name)).first;
        const CellStyle& cs = it->second;
        auto& cell = table.cells[f.row][f.col];
        std::string text;
        // The text format shows the formula's source, even when its evaluation failed or it is on
        // a cycle.
        if (cs.format == CellFormat::text) {
            text = *cell.formula;
        } else if (const FormulaResult* r = values.result(f.row, f.col)) {
            if (const auto* e = std::get_if<FormulaError>(r))
                text = error_text(*e);
            else
                text = cs.format_number(std::get<double>(*r));
        } else {
            // Every queued cell has a result by now, so a missing one means a cycle. With A1
            // reading B1, B1 reading A1 and C1 reading A1, all three start with `pending` 1 and
            // none is queued.
            text = error_text(FormulaError::Cycle);
        }
        if (text != cell.text) {
            cell.text = std::move(text);
            changed = true;
        }
    }
    return changed;
}

} // namespace zendral_engine::formula
