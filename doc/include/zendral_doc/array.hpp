// The parameters of an associative array, kept on the block that holds the
// array's items. Only the records live here; computing the items from them
// belongs to the array code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zendral_doc/handle.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_doc {

struct RectArray {
    std::uint32_t cols = 0;
    std::uint32_t rows = 0;
    double col_spacing = 0.0;
    double row_spacing = 0.0;
    double axis_angle = 0.0; // radians, counter-clockwise from +X
    double row_elevation = 0.0;
    friend bool operator==(const RectArray&, const RectArray&) = default;
};

struct PolarArray {
    zendral_geom::Vec2 center;
    std::uint32_t items = 0;
    double fill = 0.0; // degrees; positive turns counter-clockwise
    bool rotate = false;
    std::uint32_t rows = 1;
    double row_spacing = 0.0;
    double row_elevation = 0.0;
    friend bool operator==(const PolarArray&, const PolarArray&) = default;
};

using ArrayKind = std::variant<RectArray, PolarArray>;

// An item whose reference uses another block than the source.
struct ReplacedItem {
    std::uint32_t i = 0;
    std::uint32_t j = 0;
    std::uint32_t level = 0;
    std::string block;
    friend bool operator==(const ReplacedItem&, const ReplacedItem&) = default;
};

// Present only while the array's source objects are open for editing.
struct SourceEdit {
    std::vector<Handle> copies;
    Handle array;
    std::uint64_t next_handle = 0;
    std::uint32_t i = 0;
    std::uint32_t j = 0;
    std::uint32_t level = 0;
    friend bool operator==(const SourceEdit&, const SourceEdit&) = default;
};

struct ArrayParams {
    std::string source;
    ArrayKind kind;
    std::uint32_t levels = 1;
    double level_spacing = 0.0;
    std::vector<ReplacedItem> replaced;
    std::optional<SourceEdit> source_edit;
    friend bool operator==(const ArrayParams&, const ArrayParams&) = default;
};

} // namespace zendral_doc
