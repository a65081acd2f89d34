// Row and column insertion and deletion, merging and unmerging: change steps
// handed to table::edit, each on the normalised copy of the table.
#include "cmd/tables/table_grid.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/tables/table_edit.hpp"
#include "zendral_engine/cmd/tables/formula.hpp"
#include "zendral_model/entity/table.hpp"

namespace zendral_engine::cmd::table {

using json = nlohmann::json;
using zendral_model::Table;
using zendral_model::TableCell;

namespace {

// Spans are 32-bit counts; one more never wraps to 0.
std::uint32_t plus_one(std::uint32_t n) {
    return n == std::numeric_limits<std::uint32_t>::max() ? n : n + 1;
}

// Whether `i` lies strictly inside the range starting at `start` spanning
// `span`, past its first entry: start < i < start + span.
bool strictly_inside(std::uint32_t start, std::uint32_t span, std::uint64_t i) {
    // The sum is taken in 64 bits so that a large span cannot wrap. For start 2 and span 3,
    // entries 3 and 4 are inside; 2 and 5 are not, since inserting there moves the range or leaves
    // it alone instead of widening it.
    return start < i && i < std::uint64_t{start} + span;
}

// A positive finite size from the arguments, else none (texts, booleans,
// zero, negatives and non-finite numbers all fall back to the default).
std::optional<double> size_arg(const json& args, const char* key) {
    if (!args.is_object()) return std::nullopt;
    const auto it = args.find(key);
    if (it == args.end() || !it->is_number()) return std::nullopt;
    const double v = it->get<double>();
    if (!std::isfinite(v) || v <= 0.0) return std::nullopt;
    return v;
}

bool usable(double v) {
    return std::isfinite(v) && v > 0.0;
}

// The insertion point: before `key`'s row or column, appending past the end
// or without one.
std::size_t insert_position(const json& args, const char* key, std::size_t count) {
    // The minimum is taken in 64 bits before narrowing, so a huge index cannot wrap to a small
    // one. In a table of 4 rows, 99 gives 4, which appends; a negative or fractional index counts
    // as absent and appends too.
    const auto at = index_arg(args, key);
    return at ? static_cast<std::size_t>(std::min<std::uint64_t>(*at, count)) : count;
}

ChangeResult insert_row(Table& t, const json& args) {
    const std::size_t rows = t.rowHeights.size();
    const std::size_t cols = t.colWidths.size();
    if (rows >= kEditMaxRows) return "too many rows";
    const std::size_t p = insert_position(args, "row", rows);

    // The default height repeats the last row; a stored height that is not a
    // positive number is not repeated.
    double height = 5.0 * t.textHeight / 3.0;
    if (!usable(height)) height = 5.0 * zendral_model::TableStyle{}.textHeight / 3.0;
    if (rows > 0 && usable(t.rowHeights.back())) height = t.rowHeights.back();
    // The order of preference is the argument, the last row's height, five thirds of the table's
    // text height, then the same from the default style. A text height of 0.18 gives 0.3.
    height = size_arg(args, "height").value_or(height);

    // Read before the row goes in: afterwards the anchor cells would already have moved, and the
    // loop would shift them a second time.
    std::vector<Anchor> list = anchors(t.cells);
    for (Anchor& a : list) {
        // With p = 2, a range starting at row 2 moves to row 3, one over rows 1 to 3 grows from 3
        // rows to 4, and one ending at row 1 stays as it is.
        if (a.row >= p)
            ++a.row;
        else if (strictly_inside(a.row, a.rows, p))
            a.rows = plus_one(a.rows);
    }
    const auto at = static_cast<std::ptrdiff_t>(p);
    // Heights and cells change together, which keeps one row of cells per height; the new row
    // starts with one empty cell per column.
    t.rowHeights.insert(t.rowHeights.begin() + at, height);
    t.cells.insert(t.cells.begin() + at, std::vector<TableCell>(cols));
    // The style list may be shorter than the grid. An insertion at or past its end shifts none of
    // its entries, so it is left alone.
    if (p < t.rowStyles.size()) t.rowStyles.insert(t.rowStyles.begin() + at, std::string());
    // The new row count is needed here; with the old one, a range reaching the last row would be
    // clipped.
    apply_anchors(t.cells, list, rows + 1, cols);
    shift_formulas(t.cells, formula::Change::RowInserted, static_cast<std::uint32_t>(p));
    return {};
}

ChangeResult delete_row(Table& t, const json& args) {
    const std::size_t rows = t.rowHeights.size();
    const std::size_t cols = t.colWidths.size();
    const auto row = index_arg(args, "row");
    if (!row) return "`row` is required";
    // The first test also keeps the index small enough for the narrowing below.
    if (*row >= rows || rows < 2) return "no such row (a table keeps at least one row)";
    const auto d = static_cast<std::uint32_t>(*row);

    std::vector<Anchor> kept;
    for (Anchor a : anchors(t.cells)) {
        if (a.row == d) {
            // A range lying in this row alone disappears with it.
            if (a.rows <= 1) continue;
            // The range survives on the row below, which takes its text.
            if (d + 1 < rows) t.cells[d + 1][a.col].text = t.cells[d][a.col].text;
            // a.row stays as it is: once row d is erased, the row below sits at index d. Deleting
            // row 2 from a range over rows 2 to 4 leaves a range at row 2 spanning 2 rows.
            --a.rows;
        } else if (a.row > d) {
            // The range lies wholly below the deleted row and moves up with its cells.
            --a.row;
        } else if (strictly_inside(a.row, a.rows, d)) {
            --a.rows;
        }
        kept.push_back(a);
    }
    // Comes after the loop, which still needs row d for its text and the old row numbers for the
    // anchors.
    t.rowHeights.erase(t.rowHeights.begin() + d);
    t.cells.erase(t.cells.begin() + d);
    if (d < t.rowStyles.size()) t.rowStyles.erase(t.rowStyles.begin() + d);
    // The title flag goes with the top row, so the row that moves up into its place is not marked
    // as the title.
    if (d == 0) t.title = false;
    // A range shrunk to a single cell is still in the list; apply_anchors drops it.
    apply_anchors(t.cells, kept, rows - 1, cols);
    shift_formulas(t.cells, formula::Change::RowDeleted, d);
    return {};
}

ChangeResult insert_col(Table& t, const json& args) {
    const std::size_t rows = t.rowHeights.size();
    const std::size_t cols = t.colWidths.size();
    if (cols >= kEditMaxCols) return "too many columns";
    const std::size_t p = insert_position(args, "col", cols);

    double width = 2.5;
    if (cols > 0 && usable(t.colWidths.back())) width = t.colWidths.back();
    // A width of 0 or a text is not accepted by size_arg, so the last column's width, or 2.5,
    // applies.
    width = size_arg(args, "width").value_or(width);

    // Same order as in insert_row: read the anchors, adjust them, widen the grid, write them back,
    // and only then rewrite the formulas.
    std::vector<Anchor> list = anchors(t.cells);
    for (Anchor& a : list) {
        if (a.col >= p)
            ++a.col;
        else if (strictly_inside(a.col, a.cols, p))
            a.cols = plus_one(a.cols);
    }
    t.colWidths.insert(t.colWidths.begin() + static_cast<std::ptrdiff_t>(p), width);
    for (auto& row : t.cells)
        row.insert(row.begin() + static_cast<std::ptrdiff_t>(std::min(p, row.size())), TableCell{});
    apply_anchors(t.cells, list, rows, cols + 1);
    shift_formulas(t.cells, formula::Change::ColInserted, static_cast<std::uint32_t>(p));
    return {};
}

ChangeResult delete_col(Table& t, const json& args) {
    const std::size_t rows = t.rowHeights.size();
    const std::size_t cols = t.colWidths.size();
    const auto col = index_arg(args, "col");
    if (!col) return "`col` is required";
    if (*col >= cols || cols < 2) return "no such column (a table keeps at least one column)";
    const auto d = static_cast<std::uint32_t>(*col);

    std::vector<Anchor> kept;
    for (Anchor a : anchors(t.cells)) {
        if (a.col == d) {
            if (a.cols <= 1) continue;
            auto& row = t.cells[a.row];
            // The column to the right becomes the anchor column and takes the text; a.col stays,
            // because that column slides into index d.
            if (d + 1 < row.size()) row[d + 1].text = row[d].text;
            --a.cols;
        } else if (a.col > d) {
            --a.col;
        } else if (strictly_inside(a.col, a.cols, d)) {
            --a.cols;
        }
        kept.push_back(a);
    }
    t.colWidths.erase(t.colWidths.begin() + d);
    for (auto& row : t.cells)
        if (d < row.size()) row.erase(row.begin() + d);
    // The spans are written anew for the narrower grid, replacing those the remaining cells still
    // carry from before the deletion.
    apply_anchors(t.cells, kept, rows, cols - 1);
    shift_formulas(t.cells, formula::Change::ColDeleted, d);
    return {};
}

// A rectangle's extent: the argument raised to at least 1 (1 when absent or
// not a non-negative integer), then cut to what is left of the grid.
std::size_t extent(const json& args, const char* key, std::size_t left) {
    // `left` is at least 1, because cell_at has already placed the cell inside the grid. At row 2
    // of 4, a request for 10 rows is cut to 2, and one for 0 is raised to 1.
    const std::uint64_t wanted = std::max<std::uint64_t>(index_arg(args, key).value_or(1), 1);
    return static_cast<std::size_t>(std::min<std::uint64_t>(wanted, left));
}

bool overlaps(const Anchor& a, std::size_t row, std::size_t col, std::size_t rows,
              std::size_t cols) {
    // Two half-open intervals meet on each axis. A range over rows 0 and 1 does not overlap a
    // rectangle starting at row 2, since 2 < 0 + 2 is false; ranges that only touch are therefore
    // left alone.
    return a.row < row + rows && row < std::uint64_t{a.row} + a.rows && a.col < col + cols &&
           col < std::uint64_t{a.col} + a.cols;
}

ChangeResult merge(Table& t, const json& args) {
    const std::size_t rows = t.rowHeights.size();
    const std::size_t cols = t.colWidths.size();
    // cell_at takes the column count before the row count.
    const auto cell = cell_at(args, cols, rows);
    if (const auto* message = std::get_if<std::string>(&cell)) return *message;
    const auto [row, col] = std::get<0>(cell);
    const std::size_t span_rows = extent(args, "rows", rows - row);
    const std::size_t span_cols = extent(args, "cols", cols - col);
    // Tested after cutting, so a request for 3 by 3 at the bottom right cell is refused as well.
    if (span_rows == 1 && span_cols == 1) return "merge at least two cells (`rows` / `cols`)";

    std::vector<Anchor> list = anchors(t.cells);
    // A range that only partly overlaps the rectangle is dissolved whole, its cells outside the
    // rectangle included, so no two ranges in the list share a cell.
    std::erase_if(list,
                  [&](const Anchor& a) { return overlaps(a, row, col, span_rows, span_cols); });

    std::string joined;
    // Texts are joined row by row with one space between them, and empty cells add none: A, empty,
    // B, C gives "A B C".
    for (std::size_t r = row; r < row + span_rows; ++r) {
        for (std::size_t c = col; c < col + span_cols; ++c) {
            std::string& text = t.cells[r][c].text;
            if (text.empty()) continue;
            if (!joined.empty()) joined += ' ';
            joined += text;
            text.clear();
        }
    }
    // Has to follow the loop, which clears the top-left cell along with the others.
    t.cells[row][col].text = std::move(joined);
    list.push_back(
        {row, col, static_cast<std::uint32_t>(span_rows), static_cast<std::uint32_t>(span_cols)});
    // No cell changes its place in a merge, so there are no references to shift.
    apply_anchors(t.cells, list, rows, cols);
    return {};
}

ChangeResult unmerge(Table& t, const json& args) {
    const std::size_t rows = t.rowHeights.size();
    const std::size_t cols = t.colWidths.size();
    const auto cell = cell_at(args, cols, rows);
    if (const auto* message = std::get_if<std::string>(&cell)) return *message;
    const auto [row, col] = std::get<0>(cell);
    std::vector<Anchor> list = anchors(t.cells);
    // Any cell of a merged range will do, not just its top-left one. The joined text stays in the
    // top-left cell and is not spread out again.
    std::erase_if(list, [&](const Anchor& a) { return overlaps(a, row, col, 1, 1); });
    apply_anchors(t.cells, list, rows, cols);
    return {};
}

} // namespace

EngineResult<JsonValue> run_insert_row(Session& session, const json& args) {
    // edit normalises the copy before the step runs, which is why the steps can index the cells by
    // the size lists, and it recalculates after the step has shifted the formulas.
    return edit(session, args, "table.insertrow", insert_row);
}

EngineResult<JsonValue> run_delete_row(Session& session, const json& args) {
    return edit(session, args, "table.deleterow", delete_row);
}

EngineResult<JsonValue> run_insert_col(Session& session, const json& args) {
    return edit(session, args, "table.insertcol", insert_col);
}

EngineResult<JsonValue> run_delete_col(Session& session, const json& args) {
    return edit(session, args, "table.deletecol", delete_col);
}

EngineResult<JsonValue> run_merge(Session& session, const json& args) {
    return edit(session, args, "table.merge", merge);
}

EngineResult<JsonValue> run_unmerge(Session& session, const json& args) {
    // A cell outside any merged range is no error: the list stays the same, and edit still
    // recalculates and stores the table.
    return edit(session, args, "table.unmerge", unmerge);
}

} // namespace zendral_engine::cmd::table
