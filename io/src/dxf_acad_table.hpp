// The reader of ACAD_TABLE records.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "zendral_model/entity.hpp"
#include "zendral_dxf/tag.hpp"

namespace zendral_io::dxf_read {

// The table of one record's groups: its size, row heights, column widths,
// cells (texts, merges, text heights), insertion point, and the style, text
// height, title and header row from the system's own TABLE list in the
// extended data, and the row styles, cell styles and formulas, breaks and
// data link of its TABLEX document. Never fails; a size that the record
// cannot back with cells, or more than a million cells, gives a table without
// rows or columns.
zendral_model::Table acad_table(std::span<const zendral_dxf::Tag> groups);

// What the drawing's notes say of a record whose size acad_table refuses:
// the size it asked for and why it was read without cells; none when its
// size is kept (or it asks for no cells).
std::optional<std::string> refused_size(std::span<const zendral_dxf::Tag> groups);

} // namespace zendral_io::dxf_read
