// The parameters of an associative array, kept on the block that holds the
// array's items: the layout (rectangular or polar), levels, replaced items and
// the source block, with their JSON form, their validation, the placement of
// every item and the re-synchronisation of block names against the item
// references an array block really holds.
//
//   auto params = array_params_from_json_text(text);   // Result<ArrayParams>
//   if (params && params->is_valid() && params->sync_names(block.entities)) ...
//   for (const ArrayItem& it : *params->items()) ...
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zendral_base/result.hpp"
#include "zendral_model/handle.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_model {

class EntityStore;
struct Drawing;
struct Entity;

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
    HandleMark opened; // the drawing's counter once the copies were placed
    std::uint32_t i = 0;
    std::uint32_t j = 0;
    std::uint32_t level = 0;
    friend bool operator==(const SourceEdit&, const SourceEdit&) = default;
};

// Where one item goes, in the array block's coordinates: a point p of the
// item's block, measured from that block's base point, lands at
// R(rotation)·p + (x, y) at elevation z. Computed, never stored.
//
// The address: for a rectangular array `i` is the column and `j` the row;
// for a polar array `i` is the position around the ring (0 is the source's
// own) and `j` the ring (0 is the source's own, higher rings lie farther
// out). Item (0, 0, 0) sits at the origin without rotation.
struct ArrayItem {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double rotation = 0.0; // radians
    std::uint32_t i = 0;
    std::uint32_t j = 0;
    std::uint32_t level = 0;
    friend bool operator==(const ArrayItem&, const ArrayItem&) = default;
};

// The largest number of items, and of replaced items, that usable
// parameters may stand for.
inline constexpr std::uint64_t kMaxArrayItems = 10'000'000;

struct ArrayParams {
    std::string source;
    ArrayKind kind;
    std::uint32_t levels = 1;
    double level_spacing = 0.0;
    std::vector<ReplacedItem> replaced;
    std::optional<SourceEdit> source_edit;

    // Non-zero counts standing for at most kMaxArrayItems items, a source
    // name that is not blank, finite numbers and at most kMaxArrayItems
    // replaced items. `rotate`, the contents of `replaced` and `source_edit`
    // are not checked.
    bool is_valid() const;

    // The number of items: the two counts of the kind times the levels, the
    // largest 64-bit value when the product overflows.
    std::uint64_t item_count() const;

    // Every item in item order (level by level, within a level row by row or
    // ring by ring, within a row by `i`), which is also the order of the
    // item references in the array block; none when the parameters are not
    // valid.
    std::optional<std::vector<ArrayItem>> items() const;

    // One block reference per item, in item order, for the caller to put into
    // the array block: layer "0", colour, linetype and lineweight ByBlock, the
    // item's block (the last `replaced` entry for its address, else `source`)
    // at the item's place and turn, scale 1. Each takes a new handle of the
    // drawing (`Drawing::take_handles`), the n-th reference the n-th. None
    // when the parameters are not valid or too few handles are left; the
    // counter is then left alone.
    std::optional<std::vector<Entity>> item_entities(Drawing& drawing) const;
    // The same references appended straight to `store` (the array block's),
    // without listing them first; false, with nothing appended and the
    // counter left alone, when the parameters are not valid or too few
    // handles are left. A store that already holds one of the handles has
    // that entity replaced.
    bool put_item_entities(Drawing& drawing, EntityStore& store) const;

    // Checks the array block's entities (in stored order) against the items
    // and takes the block names from them: each replaced item gets the name
    // its reference spells, and `source` the name of the first reference
    // that is not a replaced item. False when the number of entities is not
    // the item count, an entity is no block reference, the parameters are
    // not valid, or the references that are not replaced name different
    // blocks (ignoring ASCII letter case). On false some replaced names may
    // already be changed: callers drop the parameters then.
    bool sync_names(const EntityStore& entities);

    friend bool operator==(const ArrayParams&, const ArrayParams&) = default;

  private:
    template <class Put>
    void each_item(Put&& put) const;
    template <class Put>
    bool each_item_entity(Drawing& drawing, Put&& put) const;
};

// The JSON form, compact and in field order: "source", "kind" (an object
// whose first key "type" is "rect" or "polar", then the kind's own fields),
// "levels", "levelSpacing", and "replaced" only when the list is not empty;
// `source_edit` is never written. Non-finite numbers are written as null.
void append_json(std::string& out, const ArrayParams& params);

// Reads the object form (keys in any order, unknown keys skipped, optional
// keys defaulted) or the array of the values [source, kind, levels,
// levelSpacing, replaced], the last three optional. A missing required key, a
// value of the wrong type, a count outside 32 bits or a "type" other than
// exactly "rect" or "polar" fails the read. The values are not validated.
zendral_base::Result<ArrayParams> array_params_from_json(const nlohmann::json& value);
// As above from text; malformed text and a key repeated within one object
// fail too.
zendral_base::Result<ArrayParams> array_params_from_json_text(std::string_view text);

} // namespace zendral_model
