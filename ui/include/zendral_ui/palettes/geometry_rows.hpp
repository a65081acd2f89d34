// The Geometry rows of a single selected object in the Properties palette:
// what each kind shows under the "Geometry" band, in order, and what an edit
// sends. Number rows are `distance_row`s; lines add their end coordinates and
// deltas, polylines their length, area and closed flag, texts their contents,
// block references their name and position, dimensions their text override
// and style, hatches their pattern. Edits only record `properties.set`
// arguments for the palette to run after its last row.
//
//   RowSets rows;   // rows.geometry is geometry_rows
//   for (const GeometryRow& r : geometry_layout(entity.kind, units, std::nullopt)) ...
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zendral_model {
struct EntityKind;
}

namespace zendral_ui::palettes {

struct RowFrame;
struct UnitPair;

// How a Geometry row shows and edits its value.
enum class GeometryEditor : std::uint8_t {
    Number,     // a `distance_row` sending {key: the typed number}
    Coordinate, // one coordinate of a line's end point: {key: [x, y]}
    Text,       // a string sent as typed: {key: the text}
    ReadOnly,   // shown only
    Closed,     // the polyline's check box: {closed: the new flag}
    DimStyle,   // a pick menu of the drawing's dimension styles
    Pattern,    // a menu of the hatch patterns
};

struct GeometryRow {
    std::string label;
    std::string text; // the value shown: a menu's caption, a check box's "Yes" or "No"
    GeometryEditor editor = GeometryEditor::ReadOnly;
    std::string key;  // what an edit sends; empty for a read-only row
    std::string salt; // the edit buffer's name of a coordinate or text row
    // A coordinate row: the point's current x and y, and which one is typed.
    std::array<double, 2> point{};
    int axis = 0;
    bool checked = false; // the closed flag
    friend bool operator==(const GeometryRow&, const GeometryRow&) = default;
};

// The rows of an object's kind, in the order they are laid out; none for a
// kind without Geometry rows. `dynamic_block` names a dynamic block
// reference's definition, shown in place of the block it points to.
std::vector<GeometryRow> geometry_layout(const zendral_model::EntityKind& kind, UnitPair units,
                                         const std::optional<std::string>& dynamic_block);

// The rows of the frame's representative object, under "Geometry".
void geometry_rows(RowFrame& frame);

} // namespace zendral_ui::palettes
