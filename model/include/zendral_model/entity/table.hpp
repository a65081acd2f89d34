// Tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zendral_model/entity/common.hpp"
#include "zendral_model/table_break.hpp"
#include "zendral_geom/bounds.hpp"

namespace zendral_model {

struct TablePart;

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

    // Layout into parts and what is built on it (table_geometry.hpp). A
    // default-constructed table is the default table payload.
    std::vector<TablePart> parts() const;
    std::vector<Vec2> grip_points() const;
    // (row, column) of the cell under the point, both from 0.
    std::optional<std::pair<std::size_t, std::size_t>> cell_at_point(Vec2 p) const;
    zendral_geom::Bounds2 bounds() const;

    friend bool operator==(const Table&, const Table&) = default;
};

} // namespace zendral_model
