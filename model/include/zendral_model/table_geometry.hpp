// How a table is laid out into parts when its break settings split it, and
// the grips, cell picking and bounds built on that layout (the members
// Table::parts, grip_points, cell_at_point and bounds).
//
// Widths, heights and the spacing count only when finite and above zero;
// anything else counts as 0. At most the first 10000 rows are laid out and
// at most 1000 parts made. Nothing is cached: every call lays the table out
// again from its fields.
#pragma once

#include <cstddef>
#include <vector>

#include "zendral_model/entity/table.hpp"

namespace zendral_model {

// One part of a table: the rows it shows, top to bottom (title, header and a
// repeated bottom row may appear in several parts), and its top-left corner.
// Every part shows all columns.
struct TablePart {
    std::vector<std::size_t> rows;
    Vec2 origin;
    friend bool operator==(const TablePart&, const TablePart&) = default;
};

} // namespace zendral_model
