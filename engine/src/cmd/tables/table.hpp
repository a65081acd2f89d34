// The one builder of new table payloads: TABLE, attribute extraction and
// the block count table all give it a style, the sizes and their texts.
//
//   zendral_model::Table t = table::make_table(style, 2, 3, std::nullopt, std::nullopt,
//                                              {0, 0}, "Parts", {{"Name", "Qty"}},
//                                              {{"Bolt", "4"}, {"Nut", "8"}});
//   // a title row, a header row and two data rows of three columns
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "zendral_geom/vec.hpp"
#include "zendral_model/entity/table.hpp"
#include "zendral_model/table_style.hpp"

namespace zendral_engine::cmd::table {

// The most data rows and columns a new table takes; larger counts are cut.
inline constexpr std::size_t kMaxTableRows = 2000;
inline constexpr std::size_t kMaxTableCols = 200;

// The width of a new table's columns when none is given: 2.5 with the
// imperial style's 0.18 text and 0.06 margins, and growing with the style's
// text height (119/9 of it) and with both margins, so that a metric style's
// table gets columns in proportion to its text rather than a width in inches.
// 2.5 when the style's sizes give no positive finite width.
double default_column_width(const zendral_model::TableStyle& style);

// A table in `style` with its top-left corner at `at`. Columns: 0 counts as
// 1. Data rows: 0 counts as 1 when there is neither a title nor a header.
// Rows are `row_height` high (default 5/3 of the style's text height plus
// both margins) except a title row (2 margins plus 5/3 of 1.4 text heights);
// every column is `col_width` wide (default `default_column_width`). Texts
// beyond the counts are dropped and missing ones leave empty cells. Never
// fails.
zendral_model::Table make_table(const zendral_model::TableStyle& style, std::size_t rows,
                                std::size_t cols, std::optional<double> row_height,
                                std::optional<double> col_width, zendral_geom::Vec2 at,
                                const std::optional<std::string>& title,
                                const std::optional<std::vector<std::string>>& header,
                                const std::vector<std::vector<std::string>>& cells);

} // namespace zendral_engine::cmd::table
