// How a table is broken into parts, and its link to outside data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zendral_geom/vec.hpp"

namespace zendral_doc {

enum class BreakDirection : std::uint8_t { right, left, down };

struct TableBreak {
    bool enabled = false;
    BreakDirection direction = BreakDirection::right;
    bool repeatTop = false;
    bool repeatBottom = false;
    double height = 0.0;
    std::vector<double> heights;
    double spacing = 0.0;
    std::vector<zendral_geom::Vec2> offsets;
    friend bool operator==(const TableBreak&, const TableBreak&) = default;
};

struct DataLink {
    std::string path;
    std::uint64_t startRow = 0;
    friend bool operator==(const DataLink&, const DataLink&) = default;
};

} // namespace zendral_doc
