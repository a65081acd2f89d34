// ACAD_TABLE records: the table's own groups, the system's TABLE list and its
// TABLEX extras.

#include "dxf_acad_table.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "dxf_entity_groups.hpp"
#include "zendral_io/dxf_ext.hpp"
#include "zendral_io/dxf_table.hpp"

namespace zendral_io::dxf_read {

using zendral_model::Table;
using zendral_model::TableCell;

namespace {

// Each of rows and columns is limited to this many.
constexpr std::int64_t kMaxSide = 10'000;
// Never more cells than this, however the size is given.
constexpr std::uint64_t kMaxCells = 1'000'000;
// From this many cells on, the record must hold a 171 group for every cell
// before the cells are allocated.
constexpr std::uint64_t kCheckedCells = 10'001;

constexpr double kRowHeight = 0.27;
constexpr double kColWidth = 2.5;
constexpr double kTableTextHeight = 0.18;
constexpr double kMaxTextHeight = 1e9;

std::size_t index_of(std::span<const Tag> groups, std::int32_t code, std::size_t from = 0) {
    std::size_t i = from;
    while (i < groups.size() && groups[i].code != code) ++i;
    return i;
}

// The table's own groups: from the AcDbTable subclass marker on, or the whole
// record when it has none.
std::span<const Tag> table_part(std::span<const Tag> groups) {
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (groups[i].code == 100 && groups[i].str() == "AcDbTable") return groups.subspan(i);
    }
    return groups;
}

std::int64_t side(const T& header, std::int32_t code) {
    return std::clamp<std::int64_t>(header.i(code), 0, kMaxSide);
}

// All values of the code, the first `count` kept, each one that is not a
// positive number replaced by the fallback, padded with it to `count`.
std::vector<double> sizes(const T& header, std::int32_t code, std::size_t count, double fallback) {
    std::vector<double> out = header.all_f(code);
    if (out.size() > count) out.resize(count);
    for (double& v : out) {
        if (!(std::isfinite(v) && v > 0.0)) v = fallback;
    }
    out.resize(count, fallback);
    return out;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> merge(const T& cell) {
    const Tag* rows = cell.first(176);
    const Tag* cols = cell.first(175);
    if (!rows || !cols) return std::nullopt;
    const std::int64_t r = rows->value.as_i64();
    const std::int64_t c = cols->value.as_i64();
    constexpr std::int64_t kMax = 0xFFFFFFFF;
    if (r <= 0 || c <= 0 || r > kMax || c > kMax) return std::nullopt;
    if (r == 1 && c == 1) return std::nullopt; // a block of one cell is no merge
    return std::pair{static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(c)};
}

// The cell's own text height. A 140 group also follows other cell data (a
// 301 value block, a repeated height) where it means something else: only a
// 140 met with the skip flag clear is the height, and a 304 group (the end of
// a value block) clears the flag again. The last height read decides.
std::optional<double> cell_text_height(std::span<const Tag> cell) {
    std::optional<double> height;
    bool skip = false;
    for (const Tag& t : cell) {
        if (t.code == 140) {
            if (!skip) height = t.f64();
            skip = true;
        } else if (t.code == 301) {
            skip = true;
        } else if (t.code == 304) {
            skip = false;
        }
    }
    if (height && std::isfinite(*height) && *height > 0.0 && *height < kMaxTextHeight)
        return height;
    return std::nullopt;
}

TableCell read_cell(std::span<const Tag> cell) {
    TableCell out;
    // A long text comes in chunks of 2 and 3 groups before its last piece in 1.
    for (const Tag& t : cell) {
        if (t.code == 2 || t.code == 3) out.text += t.str();
    }
    const T g{cell};
    if (const Tag* last = g.first(1)) out.text += last->str();
    out.merged = merge(g);
    out.textHeight = cell_text_height(cell);
    return out;
}

// The cells of the cell part, at most `limit` of them: each starts at a 171
// group and runs to the next one.
std::vector<TableCell> read_cells(std::span<const Tag> cell_part, std::uint64_t limit) {
    std::vector<TableCell> out;
    std::size_t i = index_of(cell_part, 171);
    while (i < cell_part.size() && out.size() < limit) {
        const std::size_t end = index_of(cell_part, 171, i + 1);
        out.push_back(read_cell(cell_part.subspan(i, end - i)));
        i = end;
    }
    return out;
}

// The system's TABLE list in the ZENDRAL extended data: title and header
// flags, text height and style. False when the record has no such list.
bool read_table_list(std::span<const Tag> groups, Table& table) {
    const std::vector<Tag> ours = dxf_ext::xdata(groups, dxf_ext::kApp);
    std::size_t start = 0;
    while (start < ours.size() && !(ours[start].code == 1000 && ours[start].str() == "TABLE"))
        ++start;
    if (start == ours.size()) return false;

    std::vector<std::int64_t> flags;
    std::optional<double> height;
    std::optional<std::string> style;
    for (std::size_t i = start + 1; i < ours.size(); ++i) {
        const Tag& t = ours[i];
        if (t.code == 1070) {
            flags.push_back(t.value.as_i64());
        } else if (t.code == 1040 && !height) {
            height = t.f64();
        } else if (t.code == 1000 && !style) {
            style = t.str();
        }
    }
    table.title = flags.size() > 0 && flags[0] != 0;
    table.header = flags.size() > 1 && flags[1] != 0;
    table.textHeight =
        height && std::isfinite(*height) && *height > 0.0 ? *height : kTableTextHeight;
    table.style = style.value_or(kDefaultStyle);
    return true;
}

} // namespace

namespace {

// The size a record asks for and what of it is kept: rows and columns each
// limited to kMaxSide; both 0 when the cells would be more than kMaxCells or
// more than the record's 171 groups back.
struct Size {
    std::int64_t asked_rows = 0;
    std::int64_t asked_cols = 0;
    std::int64_t rows = 0;
    std::int64_t cols = 0;
    std::uint64_t present = 0; // 171 groups counted, as far as needed
};

Size size_of(std::span<const Tag> part, std::size_t first_cell) {
    const T header{part.first(first_cell)};
    Size s;
    s.asked_rows = std::max<std::int64_t>(header.i(91), 0);
    s.asked_cols = std::max<std::int64_t>(header.i(92), 0);
    s.rows = side(header, 91);
    s.cols = side(header, 92);
    const std::uint64_t n = static_cast<std::uint64_t>(s.rows) * static_cast<std::uint64_t>(s.cols);
    if (n >= kCheckedCells) {
        // Count the 171 groups only as far as needed to back the size.
        for (std::size_t i = first_cell; i < part.size() && s.present < n; ++i)
            s.present += part[i].code == 171 ? 1 : 0;
        if (n > kMaxCells || s.present < n) s.rows = s.cols = 0;
    }
    return s;
}

} // namespace

std::optional<std::string> refused_size(std::span<const Tag> groups) {
    const std::span<const Tag> part = table_part(groups);
    const Size s = size_of(part, index_of(part, 171));
    if (s.asked_rows == 0 || s.asked_cols == 0) return std::nullopt;
    if (s.rows == s.asked_rows && s.cols == s.asked_cols) return std::nullopt;
    const std::string size = std::to_string(s.asked_rows) + " x " + std::to_string(s.asked_cols);
    if (s.rows != 0 && s.cols != 0)
        return "a table of " + size + " cells was read as " + std::to_string(s.rows) + " x " +
               std::to_string(s.cols) + ": a table holds at most 10,000 rows and 10,000 columns";
    const auto asked = static_cast<std::uint64_t>(s.asked_rows) * static_cast<std::uint64_t>(s.asked_cols);
    if (s.asked_rows > kMaxSide || s.asked_cols > kMaxSide || asked > kMaxCells)
        return "a table of " + size +
               " cells was read without its cells: a table holds at most 10,000 rows, 10,000 "
               "columns and 1,000,000 cells";
    return "a table of " + size + " cells was read without its cells: its record holds only " +
           std::to_string(s.present) + " cells";
}

Table acad_table(std::span<const Tag> groups) {
    const std::span<const Tag> part = table_part(groups);
    const std::size_t first_cell = index_of(part, 171);
    const T header{part.first(first_cell)};

    const Size size = size_of(part, first_cell);
    const std::int64_t rows = size.rows;
    const std::int64_t cols = size.cols;
    const std::uint64_t n = static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(cols);
    const auto row_count = static_cast<std::size_t>(rows);
    const auto col_count = static_cast<std::size_t>(cols);

    Table table;
    table.rowHeights = sizes(header, 141, row_count, kRowHeight);
    table.colWidths = sizes(header, 142, col_count, kColWidth);

    // The cells end where the extended data begins.
    std::size_t cells_end = first_cell;
    while (cells_end < part.size() && part[cells_end].code < 1000) ++cells_end;
    std::vector<TableCell> cells = read_cells(part.subspan(first_cell, cells_end - first_cell), n);
    cells.resize(static_cast<std::size_t>(n));

    table.cells.resize(row_count);
    for (std::size_t r = 0; r < row_count; ++r) {
        auto from = cells.begin() + static_cast<std::ptrdiff_t>(r * col_count);
        table.cells[r].assign(
            std::make_move_iterator(from),
            std::make_move_iterator(from + static_cast<std::ptrdiff_t>(col_count)));
    }

    if (!read_table_list(groups, table)) {
        table.style = kDefaultStyle;
        table.textHeight = 0.0;
        table.header = false;
        // A first row that is one cell across the whole table is its title.
        const std::pair<std::uint32_t, std::uint32_t> across{1, static_cast<std::uint32_t>(cols)};
        table.title = cols >= 2 && rows >= 1 && table.cells[0][0].merged == across;
    }

    table.insert = T{groups}.p(10);
    dxf_table::read_table_xdata(groups, table);
    return table;
}

} // namespace zendral_io::dxf_read
