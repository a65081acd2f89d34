// Tables and table styles in written DXF: the cell types of a TABLESTYLE
// object, the custom cell styles and the further table data that travel as
// extended data.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_model/entity/table.hpp"
#include "zendral_model/table_style.hpp"
#include "zendral_dxf/tag.hpp"
#include "zendral_io/dxf_write.hpp"

namespace zendral_io::dxf_table {

// The longest piece of extended-data text, in bytes.
inline constexpr std::size_t kPieceBytes = 250;

// The text cut into pieces of at most kPieceBytes bytes, never inside a UTF-8
// character; none for an empty text.
std::vector<std::string> chunks(std::string_view text);

// The groups of one cell type of a TABLESTYLE object, from 7 (the text-style
// name) on.
std::vector<zendral_dxf::Tag> cell_type_tags(const dxf_write::Ctx& ctx,
                                             const zendral_model::CellStyle& style,
                                             std::string_view text_style);

// "CELLSTYLES" followed by the JSON of the custom cell styles in pieces of at
// most 250 bytes; empty when the style has none.
std::vector<std::string> cell_styles_xdata(const zendral_model::TableStyle& style);

// The table's further data (row styles, cell details, breaks, data link) as
// JSON texts, each written as one 1000 group.
std::vector<std::string> table_xdata(const zendral_model::Table& table);

} // namespace zendral_io::dxf_table
