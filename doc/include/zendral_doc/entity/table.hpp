// Tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zendral_doc/entity/common.hpp"
#include "zendral_doc/table_break.hpp"

namespace zendral_doc {

struct TableCell {
    std::string text;
    // On the top-left cell of a merged block: (rows, columns) spanned.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> merged;
    std::string style;
    std::optional<std::string> formula;
    std::optional<double> textHeight;
    friend bool operator==(const TableCell&, const TableCell&) = default;
};

struct Table {
    Vec3 insert; // top-left corner; columns run to +x, rows to −y
    std::vector<double> colWidths;
    std::vector<double> rowHeights;
    std::vector<std::vector<TableCell>> cells;
    std::string style = "Standard";
    double textHeight = 0.18;
    bool title = false;
    bool header = false;
    std::vector<std::string> rowStyles;
    std::optional<TableBreak> breaks;
    std::optional<DataLink> dataLink;
    friend bool operator==(const Table&, const Table&) = default;
};

} // namespace zendral_doc
