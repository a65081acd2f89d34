/*
 * Builds a new table from a style, a size and optional texts, and works out the sizes the caller
 * left open. The counts are settled first, because the title, header and body rows are all made as
 * blank rows of the same column count. Rows then go in from top to bottom, each with its height
 * pushed right after it, so the cell rows and the row heights stay the same length.
 */
#include "cmd/tables/table.hpp"

#include <algorithm>
#include <cmath>

namespace zendral_engine::cmd::table {

double default_column_width(const zendral_model::TableStyle& style) {
    // Written as the change from the imperial sizes, so that those give
    // exactly 2.5.
    constexpr double kImperialWidth = 2.5;
    constexpr double kImperialText = 0.18;
    constexpr double kImperialMargin = 0.06;
    constexpr double kPerTextHeight = 119.0 / 9.0; // (2.5 - 2 x 0.06) / 0.18
    // At text height 0.18 and margin 0.06 both differences are zero and the result is exactly 2.5.
    // Doubling the text height to 0.36 gives 2.5 + 2.38 = 4.88.
    const double width = kImperialWidth + kPerTextHeight * (style.textHeight - kImperialText) +
                         2.0 * (style.margin - kImperialMargin);
    return std::isfinite(width) && width > 0.0 ? width : kImperialWidth;
}

zendral_model::Table make_table(const zendral_model::TableStyle& style, std::size_t rows,
                                std::size_t cols, std::optional<double> row_height,
                                std::optional<double> col_width, zendral_geom::Vec2 at,
                                const std::optional<std::string>& title,
                                const std::optional<std::vector<std::string>>& header,
                                const std::vector<std::vector<std::string>>& cells) {
    // Zero columns become one, which the title relies on when it writes to the first cell of its
    // row.
    cols = std::clamp<std::size_t>(cols, 1, kMaxTableCols);
    rows = std::min(rows, kMaxTableRows);
    // A table needs at least one row of some kind.
    if (rows == 0 && !title && !header) rows = 1;

    const double text_height = style.textHeight;
    const double margin = style.margin;
    // With text height 0.18 and margin 0.06 this is 0.3 + 0.12 = 0.42.
    const double height = row_height.value_or(5.0 * text_height / 3.0 + 2.0 * margin);
    const double width = col_width.value_or(default_column_width(style));

    zendral_model::Table t;
    t.colWidths.assign(cols, width);
    t.style = style.name;
    t.insert = {at.x, at.y, 0.0};
    t.textHeight = text_height;
    t.title = title.has_value();
    t.header = header.has_value();

    const auto blank_row = [cols] { return std::vector<zendral_model::TableCell>(cols); };
    if (title) {
        std::vector<zendral_model::TableCell> row = blank_row();
        row[0].text = *title;
        // The title spans the whole width, even of a single column.
        row[0].merged =
            std::pair<std::uint32_t, std::uint32_t>{1, static_cast<std::uint32_t>(cols)};
        t.cells.push_back(std::move(row));
        // The title is 1.4 times as tall as the other texts, so its row gets 0.54 where they get
        // 0.42; a given row height doesn't apply to it.
        t.rowHeights.push_back(2.0 * margin + (text_height * 1.4) * 5.0 / 3.0);
    }
    if (header) {
        std::vector<zendral_model::TableCell> row = blank_row();
        // Texts beyond the last column are dropped, and columns without a text stay blank.
        for (std::size_t i = 0; i < std::min(cols, header->size()); ++i) row[i].text = (*header)[i];
        t.cells.push_back(std::move(row));
        t.rowHeights.push_back(height);
    }
    // Only body rows count here, so title and header come on top of the row limit.
    for (std::size_t i = 0; i < rows; ++i) {
        std::vector<zendral_model::TableCell> row = blank_row();
        if (i < cells.size()) {
            const std::vector<std::string>& texts = cells[i];
            for (std::size_t j = 0; j < std::min(cols, texts.size()); ++j) row[j].text = texts[j];
        }
        t.cells.push_back(std::move(row));
        t.rowHeights.push_back(height);
    }
    return t;
}

} // namespace zendral_engine::cmd::table
