// Grip dimensions: while a grip is dragged with dynamic input on, boxes next
// to it show the distances and angles the drag changes, and typed values fix
// them. The text typed at the command line goes to the focused box; Tab
// stores it and moves the focus on, Enter turns the stored values into the
// grip's new position and sends it to the grip command. The command line
// offers them Tab and Enter first; the canvas asks them for the point the
// typed values hold the cursor to, and draws the boxes.
//
// The state (`GripDyn`, grip_dyn_state.hpp) lives in the canvas state and
// follows the grip the current prompt names: another grip, or none, starts
// it afresh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zendral_engine/grips/grip_dims.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_ui/canvas/canvas_overlays.hpp"
#include "zendral_ui/canvas/grip_dyn_state.hpp"

namespace zendral_ui {

struct CadApp;

namespace grip_dyn {

using zendral_engine::grip_dims::GripDim;
using Typed = std::vector<std::pair<std::size_t, double>>;

// The boxes to show now; brings `GripDyn` in step with the grip the current
// prompt drags (none without a dynamic-input frame or a dragged grip).
std::vector<GripDim> dims(CadApp& app);
// The typed values for `grip_dims::resolve`: the stored ones in the order
// stored (the focused box's replaced by what is being typed), then the text
// being typed for the focused box.
Typed values(CadApp& app, const std::vector<GripDim>& boxes);
// A trimmed text read for a box of that kind: a direction with the drawing's
// angle settings, an angle change in its angle units, else a distance; none
// when it does not read or is not finite.
std::optional<double> read(const zendral_engine::Session& session, const GripDim& box,
                           std::string_view text);

// Tab for the boxes; true when they took it.
bool tab(CadApp& app);
// Enter for the boxes; true when they took it.
bool submit(CadApp& app);
// The point the typed grip dimensions give for the cursor point; none when
// no dimension is typed or the point is not finite.
std::optional<zendral_geom::Vec2> constrain(CadApp& app, zendral_geom::Vec2 cursor);

// The text a box shows with nothing typed, for the cursor point: distances
// in the drawing's length units, angles in degrees.
std::string live_text(const GripDim& box, zendral_geom::Vec2 cursor,
                      std::pair<std::int64_t, std::int64_t> length_units);

// Paints the boxes around the grip, with their dimension lines and arcs;
// false, with nothing painted, without a view, a cursor point or a box.
bool draw(CadApp& app, canvas::Shapes& out, const canvas::TextMeasure& measure);

} // namespace grip_dyn
} // namespace zendral_ui
