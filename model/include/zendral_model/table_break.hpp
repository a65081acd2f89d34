// How a table is broken into parts, and its link to outside data.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "zendral_base/result.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_model {

// Where each further part goes relative to the one before.
enum class BreakDirection : std::uint8_t { right, left, down };

struct TableBreak {
    bool enabled = false;
    BreakDirection direction = BreakDirection::right;
    bool repeatTop = true;       // later parts repeat the title and header rows
    bool repeatBottom = false;   // the last row is repeated at the bottom of every part
    double height = 0.0;         // largest part height; not positive and finite: no limit
    std::vector<double> heights; // entry k, when positive and finite, replaces height for part k
    double spacing = 0.5;
    std::vector<zendral_geom::Vec2> offsets; // entry k shifts part k + 1
    // Numbers compare as numbers: a NaN is unequal to itself, 0 equals -0.
    friend bool operator==(const TableBreak&, const TableBreak&) = default;
};

struct DataLink {
    std::string path;
    std::uint64_t startRow = 0; // first table row filled from the file
    friend bool operator==(const DataLink&, const DataLink&) = default;
};

// "right", "left", "down".
const char* break_direction_name(BreakDirection direction);

// Compact JSON text with the keys in field order; non-finite numbers are null.
void append_json(std::string& out, const TableBreak& brk);
void append_json(std::string& out, const DataLink& link);
nlohmann::json to_json_value(const TableBreak& brk);
nlohmann::json to_json_value(const DataLink& link);

// Every key optional, unknown keys skipped; the array of the values in field
// order is read too. null reads as none.
zendral_base::Result<std::optional<TableBreak>> table_break_from_json(const nlohmann::json& value);
zendral_base::Result<std::optional<DataLink>> data_link_from_json(const nlohmann::json& value);

} // namespace zendral_model
